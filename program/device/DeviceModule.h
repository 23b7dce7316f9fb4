// The device code and libsigrok sit in a module of their own,
// libRailsnoopDevice.so beside the program (in lib/railsnoop/ once
// installed), loaded on the first device asked for: libsigrok loads some
// twenty libraries as it starts, a cost every other command would pay.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "capture/CaptureReader.h"
#include "device/DeviceRequest.h"

namespace device {

// The module's entry points, found by these names.
using OpenDeviceEntry = capture::CaptureReader* (*)(const DeviceRequest& request);
using ListDevicesEntry = int (*)(const std::string& driverSpec, std::ostream& out,
                                 std::ostream& err);
inline constexpr const char* kOpenDeviceName = "RailsnoopOpenDevice";
inline constexpr const char* kListDevicesName = "RailsnoopListDevices";
inline constexpr const char* kDeviceModuleFile = "libRailsnoopDevice.so";

// Both load the module once and throw capture::CaptureError saying what to
// build or install when it (or libsigrok) cannot be loaded; past that, they
// throw what the device code throws.
// A reader of the device (see DeviceReader.h).
std::unique_ptr<capture::CaptureReader> OpenDeviceReader(const DeviceRequest& request);
// The devices found (see DeviceListing.h).
int ShowDevices(const std::string& driverSpec, std::ostream& out, std::ostream& err);

}  // namespace device
