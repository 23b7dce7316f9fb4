// Preloaded into the program by DeviceSourceTest: libsigrok's sr_dev_open as
// it answers for a device another program holds open (libusb reports it
// busy, libsigrok returns its generic error), so that the busy path runs on
// a machine without an analyzer. Every other call reaches libsigrok itself.
extern "C" __attribute__((visibility("default"))) int sr_dev_open(void* /*device*/) {
    return -1;  // SR_ERR
}
