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

// Boundary k is reached once elapsed * baud >= (k - 1/2) * rate: in whole
// numbers, elapsed * 2 * baud >= (2k - 1) * rate. Compared so, no edge divides.
bool UartReader::Reached(std::uint64_t sample, unsigned boundary) const {
    const std::uint64_t elapsed = sample - startSample;
    return elapsed * std::uint64_t{BaudRate} * 2 >= (2 * std::uint64_t{boundary} - 1) * rate;
}

bool UartReader::Fill(std::uint64_t sample) {
    while (bitsKnown < 10 && Reached(sample, bitsKnown + 1)) {
        if (lineMark) bits |= 1U << bitsKnown;
        ++bitsKnown;
    }
    return bitsKnown == 10;
}

}  // namespace railcom
