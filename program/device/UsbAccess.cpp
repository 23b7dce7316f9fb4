/*
 * Walks the USB device nodes, tests whether this user may open each one, and words the result as
 * one of three notes: no bus, none closed, or some closed.
 */
#include "device/UsbAccess.h"

#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace device {

std::string UsbAccessNote(const std::string& usbRoot) {
    namespace fs = std::filesystem;
    // The error_code overloads report a failure here and do not throw; one while stepping through
    // the tree ends the walk with the counts so far.
    std::error_code error;
    if (!fs::is_directory(usbRoot, error)) {
        return "this machine shows no USB bus (no " + usbRoot +
               "): in a container or virtual machine, pass the analyzer's USB device through";
    }
    unsigned all = 0;
    unsigned closed = 0;
    for (fs::recursive_directory_iterator it(usbRoot, error), end; !error && it != end;
         it.increment(error)) {
        // Passes over the bus directories, so that only device nodes are counted.
        if (!it->is_character_file(error)) continue;
        ++all;
        // Both directions are asked for, so a node that can only be read counts as closed.
        if (access(it->path().c_str(), R_OK | W_OK) != 0) ++closed;
    }
    if (closed == 0) {
        return "this user may open all " + std::to_string(all) +
               " USB devices: no analyzer libsigrok knows is plugged in (serial ones are found "
               "only with --driver NAME:conn=/dev/ttyUSB0)";
    }
    return std::to_string(closed) + " of the " + std::to_string(all) +
           " USB devices may not be opened by this user: install libsigrok's udev rules "
           "(60-libsigrok.rules, in Debian's libsigrok4 package) or join the group that owns "
           "them (often plugdev), then plug the analyzer in again";
}

}  // namespace device
