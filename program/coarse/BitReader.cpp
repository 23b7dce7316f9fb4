#include "coarse/BitReader.h"

#include <algorithm>
#include <cmath>

namespace coarse {

namespace {

// How quickly the mean widths follow the bits read: over a few dozen bits,
// so that one bit read wrong moves them little.
constexpr double Learning = 1.0 / 8;

}  // namespace

BitReader::BitReader(const HalfBitClasses& classes, BitListener& listener)
    : classes(classes),
      listener(listener),
      oneBit(classes.oneBitNominal),
      zeroBit(classes.zeroBitNominal) {}

void BitReader::Half(std::uint64_t edge, bool firstHalf) {
    if (!started) {
        started = true;
        lastEdge = edge;
        return;
    }
    const std::uint64_t from = lastEdge;
    lastEdge = edge;
    if (firstHalf) {
        bitStart = from;
        inBit = true;
        return;
    }
    if (inBit) {  // else the second half of a bit whose first half came before the capture
        inBit = false;
        ReadBit(bitStart, from, edge);
    }
}

bool BitReader::SurelyOneHalf(double width) const {
    return width <= classes.oneHalfMax + classes.slack &&
           width < classes.zeroHalfMin - classes.slack;
}

bool BitReader::SurelyZeroHalf(double width) const {
    return width >= classes.zeroHalfMin - classes.slack &&
           width > classes.oneHalfMax + classes.slack;
}

void BitReader::ReadBit(std::uint64_t start, std::uint64_t middle, std::uint64_t end) {
    const double first = static_cast<double>(middle - start);
    const double second = static_cast<double>(end - middle);
    const double width = first + second;
    const BitEvent bit{BitValue::One, start, middle, end};
    if (second >= classes.gapFrom && !SurelyZeroHalf(first)) {
        const bool couldBeZero = !SurelyOneHalf(first) && second <= classes.zeroHalfMax;
        listener.Bit({couldBeZero ? BitValue::ZeroOrGap : BitValue::OneThenGap, start, middle, end});
        return;
    }
    const bool mixed = (SurelyOneHalf(first) && SurelyZeroHalf(second)) ||
                       (SurelyZeroHalf(first) && SurelyOneHalf(second));
    if (width < classes.bitMin || mixed || first > classes.zeroHalfMax ||
        second > classes.zeroHalfMax) {
        misfit += 1;  // fits neither width at all
        listener.Invalid(bit);
        return;
    }
    const BitValue value = width < classes.bitSplit ? BitValue::One : BitValue::Zero;
    if (width <= classes.zeroBitHigh + classes.slack) {
        const double distance =
            std::min(std::abs(width - oneBit), std::abs(width - zeroBit)) / (zeroBit - oneBit);
        misfit += distance * distance;
    }
    Learn(value, width);
    listener.Bit({value, bit.start, bit.middle, bit.end});
}

// The mean of many measured widths is the true width, wherever the sample
// grid falls; stretched zeros say nothing about the usual zero.
void BitReader::Learn(BitValue value, double width) {
    if (value == BitValue::One) {
        oneBit += Learning * (std::clamp(width, classes.oneBitLow, classes.oneBitHigh) - oneBit);
    } else if (width <= classes.zeroBitHigh + classes.slack) {
        zeroBit +=
            Learning * (std::clamp(width, classes.zeroBitLow, classes.zeroBitHigh) - zeroBit);
    }
}

}  // namespace coarse
