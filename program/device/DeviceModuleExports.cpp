// The module's entry points (see DeviceModule.h), with C names so the
// program finds them with dlsym. Exceptions pass through them to the
// program, which is built with the same compiler.
#include <type_traits>

#include "device/DeviceListing.h"
#include "device/DeviceModule.h"
#include "device/DeviceReader.h"

extern "C" {

__attribute__((visibility("default"))) capture::CaptureReader* RailsnoopOpenDevice(
    const device::DeviceRequest& request) {
    return new device::DeviceReader(request);
}

__attribute__((visibility("default"))) int RailsnoopListDevices(const std::string& driverSpec,
                                                                std::ostream& out,
                                                                std::ostream& err) {
    return device::ListDevices(driverSpec, out, err);
}

}  // extern "C"

static_assert(std::is_same_v<decltype(&RailsnoopOpenDevice), device::OpenDeviceEntry>);
static_assert(std::is_same_v<decltype(&RailsnoopListDevices), device::ListDevicesEntry>);
