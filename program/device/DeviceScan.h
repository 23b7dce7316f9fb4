// Finding devices through libsigrok's drivers, and what each one offers:
// its channels and sample rates.
#pragma once

#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"
#include "device/DeviceSpec.h"

struct sr_context;
struct sr_dev_driver;
struct sr_dev_inst;

namespace device {

// The sample rates a device offers: a list, or a range in steps.
struct SampleRates {
    std::vector<U64> list;
    U64 low = 0, high = 0, step = 0;  // a range when list is empty and high > 0

    bool Offers(U64 hz) const;
    // The lowest rate from `atLeast` up, else the highest there is; 0 when
    // the device states none.
    U64 LowestFrom(U64 atLeast) const;
    // "1 MHz, 2 MHz, 4 MHz" or "1 Hz to 1 GHz in steps of 1 Hz".
    std::string Text() const;
};

struct DeviceDescription {
    std::string driver;
    std::string vendor;
    std::string model;
    std::string connection;  // USB bus.address or port, when it has one
    std::vector<std::string> logicChannels;
    SampleRates rates;
};

// The driver by name, initialised; throws capture::CaptureError naming the
// nearest driver there is.
sr_dev_driver* FindDriver(sr_context* context, const std::string& name);
// Whether the driver drives logic analyzers (others: meters, supplies...).
bool IsLogicAnalyzer(const sr_dev_driver* driver);
// Every driver libsigrok was built with, demo last.
std::vector<sr_dev_driver*> AllDrivers(sr_context* context);

// Devices a driver finds with the scan options of the --device text (throws
// capture::CaptureError for an option the driver has no use for).
std::vector<sr_dev_inst*> ScanDriver(sr_dev_driver* driver, const DeviceSpec& spec);

DeviceDescription Describe(sr_dev_inst* device);
SampleRates RatesOf(sr_dev_inst* device);

}  // namespace device
