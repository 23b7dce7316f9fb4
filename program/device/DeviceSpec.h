// What names a device on the command line: a libsigrok driver and the
// options its scan takes, "driver[:key=value]...", as in "fx2lafw",
// "fx2lafw:conn=1.5" or "demo:logic_channels=4".
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace device {

struct DeviceSpec {
    std::string driver;
    std::vector<std::pair<std::string, std::string>> scanOptions;
};

// Throws capture::CaptureError when the text names no driver or an option
// has no value.
DeviceSpec ParseDeviceSpec(const std::string& text);

}  // namespace device
