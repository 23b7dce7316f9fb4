/*
 * Passes the driver text to the device module and returns its status unchanged.
 */
#include "commands/DevicesCommand.h"

#include <iostream>

#include "device/DeviceModule.h"

namespace app {

int RunDevices(const DevicesOptions& options, std::ostream& out) {
    return device::ShowDevices(options.driver, out, std::cerr);
}

}  // namespace app
