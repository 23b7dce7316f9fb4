// An output file written under a temporary name beside its final one and
// renamed into place once complete, so that the final name never holds half
// a file: an error, an interrupt or a crash leaves at most the hidden
// temporary file, and the first two remove it.
//
// A final name that is not a regular file (a device, a pipe) is written
// directly: renaming over it would replace the device.
#pragma once

#include <string>

namespace app {

class TemporaryOutput {
public:
    // Throws UserError when the temporary file cannot be made beside finalPath.
    explicit TemporaryOutput(const std::string& finalPath);
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;
    // Removes the temporary file unless Commit() put it in place.
    ~TemporaryOutput();

    // The name to write to.
    const std::string& Path() const { return path; }
    // Renames the written file to its final name; throws UserError on failure.
    void Commit();

private:
    std::string finalPath;
    std::string path;
    bool pending = false;
};

}  // namespace app
