/*
 * Fills the capture header from the plan and its source, which must still be in the plan; an empty
 * format stands for a simulated capture.
 */
#include "run/CaptureDescription.h"

namespace app {

CaptureHeader DescribeCapture(const RunPlan& plan) {
    CaptureHeader header;
    const capture::CaptureReader& source = *plan.source;
    header.source = plan.format.empty() ? "simulated" : source.Name();
    header.format = plan.format.empty() ? "simulated" : plan.format;
    header.sampleRateHz = plan.rateHz;
    header.samples = source.ExpectedSamples();
    const std::vector<std::string> names = source.ChannelNames();
    const unsigned dcc = plan.channels.dcc;
    // A source may name fewer channels than the index, which then gets an empty name.
    header.channels.push_back({"dcc", dcc, dcc < names.size() ? names[dcc] : ""});
    header.reader = plan.Coarse() ? "coarse" : "plug-in";
    return header;
}

}  // namespace app
