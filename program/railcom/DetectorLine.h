// The detector's line while decoders send bytes: idle high, each byte a start
// bit low for 4 us, eight data bits least significant first (1 high), and a
// stop bit high (low for a byte sent with a framing error). Times in whole
// microseconds, turned into samples at the capture's rate.
#pragma once

#include <cstdint>

namespace railcom {

inline constexpr unsigned UartBitUs = 4;
inline constexpr unsigned UartByteUs = 10 * UartBitUs;

// Calls change(sample, level) at each level change of one byte that starts at
// startUs; the line is high before and after it.
template <typename Change>
void SendByte(std::uint64_t startUs, std::uint8_t code, bool framingError,
              std::uint32_t sampleRateHz, Change&& change) {
    auto sample = [sampleRateHz](std::uint64_t us) { return us * sampleRateHz / 1'000'000; };
    bool level = true;
    for (unsigned bit = 0; bit < 10; ++bit) {
        bool next = true;
        if (bit == 0) next = false;
        if (bit >= 1 && bit <= 8) next = ((code >> (bit - 1)) & 1U) != 0;
        if (bit == 9) next = !framingError;
        if (next != level) {
            change(sample(startUs + bit * UartBitUs), next);
            level = next;
        }
    }
    if (!level) change(sample(startUs + UartByteUs), true);
}

}  // namespace railcom
