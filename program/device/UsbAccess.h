// Why a scan may find no USB analyzer: no USB bus visible at all (a
// container), or device nodes this user may not open (no udev rule).
#pragma once

#include <string>

namespace device {

// A sentence on the USB devices this machine shows and which of them this
// user cannot open, with what to do; usbRoot is normally /dev/bus/usb.
std::string UsbAccessNote(const std::string& usbRoot = "/dev/bus/usb");

}  // namespace device
