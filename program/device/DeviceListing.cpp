/*
 * Scans either the one driver named or the logic analyzer drivers in turn, and prints each device
 * as soon as its driver reports it. The names of the drivers tried are gathered along the way and
 * printed only if the whole pass finds nothing. A single libsigrok context serves the entire call,
 * so the driver and device pointers are used only while it lives.
 */
#include "device/DeviceListing.h"

#include <libsigrok/libsigrok.h>

#include <vector>

#include "device/DeviceScan.h"
#include "device/DeviceSpec.h"
#include "device/SigrokContext.h"
#include "device/UsbAccess.h"

namespace device {
namespace {

std::string Joined(const std::vector<std::string>& names) {
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

void Show(const DeviceDescription& found, std::ostream& out) {
    out << found.driver << "  " << found.vendor << (found.vendor.empty() ? "" : " ") << found.model
        << (found.connection.empty() ? "" : "  at " + found.connection) << "\n"
        << "  channels: " << Joined(found.logicChannels) << "\n"
        << "  rates:    " << found.rates.Text() << "\n";
    if (found.driver == "demo") {
        out << "  (libsigrok's demo device sends test patterns, not a DCC signal)\n";
    }
}

// Wrapped to lines of about 100 columns, indented.
std::string Wrapped(const std::vector<std::string>& names) {
    std::string text = " ";
    // Counts the columns used, starting with the indent; each name costs its length plus one
    // blank. At 90, a name of 9 letters reaches exactly 100 and stays, while one of 10 moves to
    // the next line.
    std::size_t line = 1;
    for (const std::string& name : names) {
        if (line + name.size() + 1 > 100) {
            text += "\n ";
            line = 1;
        }
        text += " " + name;
        line += name.size() + 1;
    }
    return text + "\n";
}

}  // namespace

int ListDevices(const std::string& driverSpec, std::ostream& out, std::ostream& err) {
    SigrokContext context;
    std::vector<sr_dev_driver*> drivers;
    DeviceSpec spec;
    if (!driverSpec.empty()) {
        spec = ParseDeviceSpec(driverSpec);
        drivers.push_back(FindDriver(context.Get(), spec.driver));
    } else {
        // The demo driver always finds its device: it is no analyzer. Meters
        // and power supplies are no use for a track signal.
        for (sr_dev_driver* driver : AllDrivers(context.Get())) {
            if (std::string(driver->name) != "demo" && IsLogicAnalyzer(driver)) {
                drivers.push_back(driver);
            }
        }
    }
    std::vector<std::string> tried;
    unsigned found = 0;
    for (sr_dev_driver* driver : drivers) {
        tried.push_back(driver->name);
        // Only drivers taken from the full list are initialised here. One that fails is skipped
        // without ending the search, but is already in the list of those tried.
        if (driverSpec.empty() && sr_driver_init(context.Get(), driver) != SR_OK) continue;
        for (sr_dev_inst* each : ScanDriver(driver, spec)) {
            Show(Describe(each), out);
            ++found;
        }
    }
    // One device is enough for success: drivers that failed or found nothing then go unmentioned.
    if (found > 0) return 0;
    err << "railsnoop: no logic analyzer found: " << UsbAccessNote() << ".\n"
        << (driverSpec.empty()
                ? "'railsnoop devices --driver demo' shows libsigrok's demo device (test "
                  "patterns, not DCC). "
                : "")
        << "Logic analyzer drivers tried (" << tried.size() << "):\n"
        << Wrapped(tried);
    std::string library = SigrokContext::TakeLastError();
    if (!library.empty()) err << "libsigrok said: " << library << "\n";
    return 1;
}

}  // namespace device
