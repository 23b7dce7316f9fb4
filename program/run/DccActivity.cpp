#include "run/DccActivity.h"

namespace app {

namespace {

// Half-bit windows in microseconds, as the plug-in reads them: its relaxed
// windows (one: 46-70, zero: 80-15000), so a station a little outside what
// decoders must accept is still found, as the plug-in still decodes it.
constexpr double OneLow = 46, OneHigh = 70;
constexpr double ZeroLow = 80, ZeroHigh = 15000;
// Too few widths say nothing either way.
constexpr std::size_t FewestWidths = 30;

}  // namespace

bool LooksLikeDcc(std::span<const std::uint64_t> edges, std::uint32_t sampleRateHz) {
    if (edges.size() < FewestWidths + 1 || sampleRateHz == 0) {
        return false;
    }
    // A width is known to within one sample: widen each window by one.
    const double microsecondsPerSample = 1e6 / sampleRateHz;
    std::size_t ones = 0;
    std::size_t zeros = 0;
    for (std::size_t i = 1; i < edges.size(); ++i) {
        const double width = static_cast<double>(edges[i] - edges[i - 1]) * microsecondsPerSample;
        if (width >= OneLow - microsecondsPerSample && width <= OneHigh + microsecondsPerSample) {
            ++ones;
        } else if (width >= ZeroLow - microsecondsPerSample &&
                   width <= ZeroHigh + microsecondsPerSample) {
            ++zeros;
        }
    }
    // Preambles make ones the most common width; every packet has zeros (its
    // start bit and byte separators). Noise and cutouts may take some widths.
    const std::size_t widths = edges.size() - 1;
    return (ones + zeros) * 10 >= widths * 8 && ones * 10 >= widths * 3 && zeros * 50 >= widths;
}

}  // namespace app
