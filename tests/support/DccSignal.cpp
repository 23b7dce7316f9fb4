/*
 * Every bit, byte and packet is reduced to half-bits, appended in call order, each ending in one
 * edge. A sampleRateHz of 0 selects exact times, where only timesUs grows. With a rate, edges
 * grows too and nowUs is derived from it. A finished signal leaves through Sampled(), which works
 * from timesUs, or through ToCapture(), which works from edges.
 */
#include "support/DccSignal.h"

#include <cmath>
#include <random>
#include <stdexcept>
#include <string>

// The end of the lead-in counts as an edge, so EdgeCount() is already 1 before the first half-bit.
DccSignal::DccSignal() : nowUs(LeadInUs), timesUs{LeadInUs} {}

DccSignal::DccSignal(U32 sampleRateHz) : sampleRateHz(sampleRateHz) {}

DccSignal& DccSignal::OneHalfUs(double us) {
    oneHalfUs = us;
    return *this;
}

DccSignal& DccSignal::ZeroHalfUs(double us) {
    zeroHalfUs = us;
    return *this;
}

void DccSignal::NeedsGrid(const char* what) const {
    if (sampleRateHz == 0) {
        throw std::logic_error(std::string("DccSignal: ") + what +
                               " needs a sample grid; build the signal with DccSignal(rate)");
    }
}

U64 DccSignal::SamplesFor(double us) const {
    NeedsGrid("SamplesFor");
    // At 25 kHz a width of 58 us is 1.45 samples and becomes 1; 39 us is 0.975 and becomes 0,
    // which Half() refuses.
    return static_cast<U64>(std::floor(static_cast<double>(sampleRateHz) * us / 1e6));
}

DccSignal& DccSignal::Half(double us) {
    if (sampleRateHz == 0) {
        nowUs += us;
        timesUs.push_back(nowUs);
        return *this;
    }
    const U64 samples = SamplesFor(us);
    if (samples == 0) {
        throw std::invalid_argument("DccSignal: " + std::to_string(us) + " us is 0 samples at " +
                                    std::to_string(sampleRateHz) +
                                    " Hz; use a longer width or a higher rate");
    }
    return HalfInSamples(samples);
}

DccSignal& DccSignal::Halves(std::initializer_list<double> us) {
    for (double width : us) Half(width);
    return *this;
}

DccSignal& DccSignal::HalfInSamples(U64 samples) {
    NeedsGrid("HalfInSamples");
    if (samples == 0) {
        throw std::invalid_argument("DccSignal: a half-bit needs at least one sample");
    }
    // Each width is truncated before it is added, and the lost fraction is not carried over: two
    // halves of 58 us at 25 kHz end at sample 2, which is 80 us, not 116.
    edges.push_back(Here() + samples);
    nowUs = static_cast<double>(edges.back()) * 1e6 / sampleRateHz;
    timesUs.push_back(nowUs);
    return *this;
}

DccSignal& DccSignal::HalvesInSamples(std::initializer_list<U64> samples) {
    for (U64 width : samples) HalfInSamples(width);
    return *this;
}

DccSignal& DccSignal::One() {
    return Half(oneHalfUs).Half(oneHalfUs);
}

DccSignal& DccSignal::Ones(unsigned count) {
    for (unsigned i = 0; i < count; ++i) One();
    return *this;
}

DccSignal& DccSignal::Zero() {
    return Half(zeroHalfUs).Half(zeroHalfUs);
}

DccSignal& DccSignal::Zeros(unsigned count) {
    for (unsigned i = 0; i < count; ++i) Zero();
    return *this;
}

DccSignal& DccSignal::Bit(bool one) {
    return one ? One() : Zero();
}

DccSignal& DccSignal::Byte(U8 value) {
    for (int bit = 7; bit >= 0; --bit) Bit(((value >> bit) & 1) != 0);
    return *this;
}

DccSignal& DccSignal::Packet(unsigned preambleBits, std::initializer_list<U8> bytes) {
    return Packet(preambleBits, std::vector<U8>(bytes));
}

DccSignal& DccSignal::Packet(unsigned preambleBits, const std::vector<U8>& bytes) {
    Ones(preambleBits);
    // The zero before the first byte is the packet start bit, the later ones are separators. Three
    // bytes after 14 preamble bits give 14 + 3 * 9 + 1 = 42 bits, or 84 edges.
    for (U8 value : bytes) Zero().Byte(value);
    return One();
}

DccSignal& DccSignal::Inverted() {
    // ToCapture() starts at BitHigh whatever initialHigh says, so an inverted grid signal would be
    // captured with the wrong level.
    if (sampleRateHz != 0) {
        throw std::logic_error("DccSignal: a signal on a sample grid starts high");
    }
    initialHigh = !initialHigh;
    return *this;
}

std::vector<U64> DccSignal::Sampled(U32 rate, Sampling sampling, unsigned seed) const {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> fraction(0.0, 1.0);
    std::bernoulli_distribution early(0.5);
    // Drawn once, so the whole signal shifts together and the widths keep their relation to each
    // other.
    const double phase = fraction(random);  // where the grid falls against the signal
    std::vector<U64> sampled;
    sampled.reserve(timesUs.size());
    for (double us : timesUs) {
        const double at = us * rate / 1e6 + phase;
        double sample = std::ceil(at);
        if (sampling == Sampling::LateOrEarly && early(random)) sample = std::floor(at);
        U64 edge = static_cast<U64>(sample);
        // Keeps the result strictly rising. At 25 kHz with phase 0.2, edges at 300 and 310 us fall
        // at 7.7 and 7.95; both round up to 8, so the second moves to 9.
        if (!sampled.empty() && edge <= sampled.back()) edge = sampled.back() + 1;
        sampled.push_back(edge);
    }
    return sampled;
}

DccSignal& DccSignal::Mark(U64& sample) {
    sample = Here();
    return *this;
}

U64 DccSignal::Here() const {
    NeedsGrid("Here");
    return edges.empty() ? 0 : edges.back();
}

const std::vector<U64>& DccSignal::Edges() const {
    NeedsGrid("Edges");
    return edges;
}

std::shared_ptr<hostside::Capture> DccSignal::ToCapture() const {
    NeedsGrid("ToCapture");
    auto capture = std::make_shared<hostside::Capture>(sampleRateHz, BitHigh);
    if (!edges.empty()) capture->AppendEdges(edges.data(), edges.size());
    // Samples count from 0, so an edge at sample n needs n + 1 samples; without edges the capture
    // is one sample long.
    capture->ExtendTo(Here() + 1);
    capture->Complete();
    return capture;
}

// For {0x37, 0x74} the appended byte is 0x43; an empty list gives a single 0.
std::vector<U8> WithChecksum(std::initializer_list<U8> data) {
    std::vector<U8> bytes(data);
    U8 sum = 0;
    for (U8 value : bytes) sum ^= value;
    bytes.push_back(sum);
    return bytes;
}
