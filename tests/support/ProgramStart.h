// ProgramStart: the one place where a test starts a child process. RunProgram
// (a run to its end, output through files) and LiveProgram (a run the test
// talks to while it goes) both start the program through StartChild.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct ChildStart {
    // argv[0] is the path of what is run.
    std::vector<std::string> argv;
    // The child's standard input, output and error: open descriptors of the
    // test, or UseTerminal for the pseudo-terminal at terminalPath.
    int in = -1;
    int out = -1;
    int err = -1;
    std::string terminalPath;
    // The child leads a session of its own (always so with a terminal), so
    // that a signal the test sends reaches it alone.
    bool newSession = false;
    // NAME=value entries that are added to the test's environment, replacing
    // one of the same name.
    std::vector<std::string> environment;
    // Runs in the child just before exec (limits, signal dispositions).
    std::function<void()> setup;
};

constexpr int UseTerminal = -2;

// The built program and its arguments, as argv for ChildStart.
std::vector<std::string> ProgramArgv(const std::vector<std::string>& args);

// Forks and execs; the child keeps no other descriptor of the test. Throws
// std::runtime_error when no process can be made.
pid_t StartChild(const ChildStart& start);

// A status from waitpid as a shell shows it: the exit status, or 128 + n for
// a process ended by signal n.
int ShellStatus(int raw);
