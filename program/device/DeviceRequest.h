// What a run asks of a device: which one, at what rate, for how long, and
// where to keep its samples.
#pragma once

#include <string>

#include "analyzer/AnalyzerTypes.h"

namespace device {

struct DeviceRequest {
    std::string spec;      // "fx2lafw", "demo:logic_channels=4", ...
    U64 sampleRateHz = 0;  // 0: the device's lowest rate from 1 MHz up
    double seconds = 0;    // 0: until the capture is ended
    std::string keepPath;  // a .sr file to keep the samples in; empty: none
};

}  // namespace device
