/*
 * Keeps a signal as a growing list of absolute edge positions in samples. Bits, bytes and packets
 * break down into Half, which converts microseconds and passes on to HalfInSamples, where edges
 * are appended. As widths of 0 are refused there, the positions strictly increase.
 */
#include "support/DccSignal.h"

#include <stdexcept>
#include <string>

DccSignal::DccSignal(U32 sampleRateHz) : sampleRateHz(sampleRateHz) {}

DccSignal& DccSignal::OneHalfUs(U64 us) {
    oneHalfUs = us;
    return *this;
}

DccSignal& DccSignal::ZeroHalfUs(U64 us) {
    zeroHalfUs = us;
    return *this;
}

U64 DccSignal::SamplesFor(U64 us) const {
    // Multiplied in 64 bits, as 1 MHz times 5,000 us no longer fits 32. The division truncates: 58
    // us is 87 samples at 1.5 MHz but 57 at 999,999 Hz.
    return U64{sampleRateHz} * us / 1'000'000;
}

DccSignal& DccSignal::Half(U64 us) {
    const U64 samples = SamplesFor(us);
    if (samples == 0) {
        throw std::invalid_argument("DccSignal: " + std::to_string(us) + " us is 0 samples at " +
                                    std::to_string(sampleRateHz) +
                                    " Hz; use a longer width or a higher rate");
    }
    return HalfInSamples(samples);
}

DccSignal& DccSignal::Halves(std::initializer_list<U64> us) {
    for (U64 width : us) Half(width);
    return *this;
}

DccSignal& DccSignal::HalfInSamples(U64 samples) {
    if (samples == 0) {
        throw std::invalid_argument("DccSignal: a half-bit needs at least one sample");
    }
    edges.push_back(Here() + samples);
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
    // The counter is signed so that it can pass below 0 and end the loop.
    for (int bit = 7; bit >= 0; --bit) Bit(((value >> bit) & 1) != 0);
    return *this;
}

DccSignal& DccSignal::Packet(unsigned preambleBits, std::initializer_list<U8> bytes) {
    Ones(preambleBits);
    // The zero before the first byte is the packet start bit. Three bytes after 14 preamble bits
    // make 14 + 3 * 9 + 1 = 42 bits, or 84 edges.
    for (U8 value : bytes) Zero().Byte(value);
    return One();
}

DccSignal& DccSignal::Mark(U64& sample) {
    sample = Here();
    return *this;
}

U64 DccSignal::Here() const {
    return edges.empty() ? 0 : edges.back();
}

std::shared_ptr<hostside::Capture> DccSignal::ToCapture() const {
    auto capture = std::make_shared<hostside::Capture>(sampleRateHz, BitHigh);
    if (!edges.empty()) capture->AppendEdges(edges.data(), edges.size());
    // Without edges Here() is 0, which gives a capture of one sample.
    capture->ExtendTo(Here() + 1);
    capture->Complete();
    return capture;
}
