// What the bit tracker hands on: whole bits with their place in the capture,
// and the places where the signal stops making sense as DCC.
#pragma once

#include <cstdint>

namespace coarse {

enum class BitValue : std::uint8_t {
    Zero = 0,
    One = 1,
    OneThenGap = 2,  // a one whose second half runs on into a cutout or a pause
    // A first half that may be a one's or a zero's at this resolution, and a
    // second half that runs on long: a one followed by a gap, or a zero
    // stretched in its second half. Which, the packet around it tells.
    ZeroOrGap = 3,
};

struct BitEvent {
    BitValue value = BitValue::One;
    std::uint64_t start = 0;   // the edge that opens the bit
    std::uint64_t middle = 0;  // the edge between its halves
    std::uint64_t end = 0;     // the edge that closes it (for OneThenGap: where the gap ends)
};

class BitListener {
public:
    virtual ~BitListener() = default;
    virtual void Bit(const BitEvent& bit) = 0;
    // No reading of these two halves fits the signal (value is meaningless).
    virtual void Invalid(const BitEvent& halves) = 0;
};

}  // namespace coarse
