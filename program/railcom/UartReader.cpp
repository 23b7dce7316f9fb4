#include "railcom/UartReader.h"

namespace railcom {

UartReader::UartReader(std::uint32_t sampleRateHz, bool markHigh)
    : rate(sampleRateHz),
      markHigh(markHigh) {}

void UartReader::Reset(bool levelNow) {
    lineMark = levelNow == markHigh;
    state = lineMark ? State::Idle : State::WaitMark;
}

void UartReader::Begin(std::uint64_t sample) {
    state = State::Byte;
    startSample = sample;
    bitsKnown = 0;
    bits = 0;
}

std::uint64_t UartReader::BoundaryAt(std::uint64_t sample) const {
    const std::uint64_t elapsed = sample - startSample;
    return (elapsed * std::uint64_t{BaudRate} * 2 + rate) / (2 * std::uint64_t{rate});
}

bool UartReader::Fill(std::uint64_t sample) {
    const std::uint64_t boundary = BoundaryAt(sample);
    const unsigned upTo = boundary >= 10 ? 10U : static_cast<unsigned>(boundary);
    for (unsigned k = bitsKnown; k < upTo; ++k) {
        if (lineMark) bits |= 1U << k;
    }
    if (upTo > bitsKnown) bitsKnown = upTo;
    return bitsKnown == 10;
}

}  // namespace railcom
