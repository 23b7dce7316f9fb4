/*
 * Chooses the name an output is written under and later renames it into place. When the target
 * exists and is not a regular file, both names stay equal and pending stays false, so Commit() and
 * the destructor do nothing. Otherwise pending is true from the making of the temporary file until
 * the rename succeeds.
 */
#include "output/TemporaryOutput.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "terminal/InterruptWatch.h"
#include "commands/UserError.h"

namespace app {

TemporaryOutput::TemporaryOutput(const std::string& target) : finalPath(target), path(target) {
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return;
    const std::filesystem::path final(target);
    const std::filesystem::path folder = final.has_parent_path() ? final.parent_path() : ".";
    // For out/a.svg this gives out/.a.svg.partial- plus six characters that mkstemp fills in.
    path = (folder / ("." + final.filename().string() + ".partial-XXXXXX")).string();
    const int fd = ::mkstemp(path.data());
    if (fd < 0) {
        const std::string reason = std::strerror(errno);
        path = target;
        throw UserError(target + ": cannot write: " + reason +
                        "; choose a path in a folder you can write");
    }
    // mkstemp makes the file private; give it the mode a new file gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    ::close(fd);
    pending = true;
    InterruptWatch::RemoveIfKilled(path.c_str());
}

TemporaryOutput::~TemporaryOutput() {
    if (!pending) return;
    InterruptWatch::RemoveIfKilled(nullptr);
    std::remove(path.c_str());
}

void TemporaryOutput::Commit() {
    if (!pending) return;
    if (std::rename(path.c_str(), finalPath.c_str()) != 0) {
        throw UserError(finalPath + ": cannot put the finished file in place: " +
                        std::strerror(errno) + "; check that the name is free to write");
    }
    // Reached only after a successful rename; a failed one leaves pending true, so the destructor
    // still removes the file.
    InterruptWatch::RemoveIfKilled(nullptr);
    pending = false;
}

}  // namespace app
