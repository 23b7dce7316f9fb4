/*
 * Splits the text at its colons into a driver name and key=value options, kept in the order given:
 * "demo:logic_channels=4" gives the driver demo and the pair logic_channels, 4.
 */
#include "device/DeviceSpec.h"

#include "capture/CaptureError.h"

namespace device {

DeviceSpec ParseDeviceSpec(const std::string& text) {
    DeviceSpec spec;
    std::size_t start = 0;
    bool first = true;
    for (;;) {
        const std::size_t end = text.find(':', start);
        const std::string part = text.substr(start, end == std::string::npos ? end : end - start);
        if (first) {
            spec.driver = part;
            first = false;
        } else {
            // Cuts at the first '=', so a value may hold more of them. A trailing colon, as in
            // "fx2lafw:", leaves an empty part, which is refused here.
            const std::size_t equals = part.find('=');
            if (equals == std::string::npos || equals == 0) {
                throw capture::CaptureError(
                    "--device " + text + ": '" + part +
                    "' is no option; give driver options as key=value, e.g. fx2lafw:conn=1.5");
            }
            spec.scanOptions.emplace_back(part.substr(0, equals), part.substr(equals + 1));
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    // Both an empty text and ":conn=1.5" get this far without a driver.
    if (spec.driver.empty()) {
        throw capture::CaptureError("--device " + text +
                                    ": name a driver first, e.g. --device fx2lafw ('railsnoop "
                                    "devices' lists what is plugged in)");
    }
    return spec;
}

}  // namespace device
