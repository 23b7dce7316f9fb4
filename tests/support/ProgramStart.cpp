#include "support/ProgramStart.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace {

std::string NameOf(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

// The test's environment with the start's entries put in, built before the
// fork so that the child only execs.
std::vector<std::string> EnvironmentFor(const ChildStart& start) {
    std::vector<std::string> entries;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry(*e);
        bool replaced = false;
        for (const std::string& wanted : start.environment) {
            replaced = replaced || NameOf(wanted) == NameOf(entry);
        }
        if (!replaced) entries.push_back(entry);
    }
    entries.insert(entries.end(), start.environment.begin(), start.environment.end());
    return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child, after setsid: the slave becomes the controlling terminal; no
// echo and no new-line translation, so the test reads the bytes as the
// program wrote them.
int OpenTerminal(const std::string& path) {
    const int slave = open(path.c_str(), O_RDWR);
    termios mode{};
    tcgetattr(slave, &mode);
    cfmakeraw(&mode);
    tcsetattr(slave, TCSANOW, &mode);
    return slave;
}

}  // namespace

std::vector<std::string> ProgramArgv(const std::vector<std::string>& args) {
    std::vector<std::string> argv{RAILSNOOP_PROGRAM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

pid_t StartChild(const ChildStart& start) {
    std::vector<std::string> argvStrings = start.argv;
    std::vector<std::string> envStrings = EnvironmentFor(start);
    std::vector<char*> argv = Pointers(argvStrings);
    std::vector<char*> envp = Pointers(envStrings);
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed: too many processes?");
    if (child > 0) return child;

    if (start.newSession || !start.terminalPath.empty()) setsid();
    const int slave = start.terminalPath.empty() ? -1 : OpenTerminal(start.terminalPath);
    const int wanted[3] = {start.in, start.out, start.err};
    for (int fd = 0; fd < 3; ++fd) {
        const int from = wanted[fd] == UseTerminal ? slave : wanted[fd];
        if (from >= 0) dup2(from, fd);
    }
    // Nothing of the test's beyond the three: a pipe end left open here would
    // keep the test from seeing the program close its output.
    close_range(3, ~0U, 0);
    if (start.setup) start.setup();
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
}

int ShellStatus(int raw) {
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
}
