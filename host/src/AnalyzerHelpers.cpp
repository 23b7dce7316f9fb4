/*
 * Turns sample values and sample times into text for a caller's fixed-size buffer, and converts a
 * sample number from one rate to another. The number helpers build their text in a local
 * NumberText and return a view of it, so a view must not outlive its buffer; CopyOut then makes
 * the one bounded copy to the caller. GetTimeString joins two decimal texts around a point.
 * Arithmetic stays in integers throughout, with 128 bits where a product may not fit in 64.
 */
#include "analyzer/AnalyzerHelpers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

// Products of a 64-bit and a 32-bit number need more than 64 bits.
__extension__ using U128 = unsigned __int128;

// Longest text any number can take: "'x' (0x" + 16 digits + ")" or "0b" + 64 bits.
using NumberText = std::array<char, 80>;

// Copies text into the caller's buffer, cut to fit, always NUL-terminated.
void CopyOut(std::string_view text, char* out, U32 capacity) {
    if (out == nullptr || capacity == 0) return;
    // One place is kept for the NUL: with capacity 5, "0x1234" comes out as "0x12".
    const std::size_t length = std::min<std::size_t>(text.size(), capacity - 1);
    std::memcpy(out, text.data(), length);
    out[length] = '\0';
}

// Digits of number in base 2^bitsPerDigit, at least minDigits of them, after prefix.
std::string_view PowerOfTwoText(U64 number, unsigned bitsPerDigit, U32 numDataBits,
                                std::string_view prefix, NumberText& buffer) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    // A 64-bit value has no more than 64 bits to pad to.
    const unsigned padBits = std::min<U32>(numDataBits, 64);
    const unsigned valueBits = static_cast<unsigned>(std::bit_width(number));
    // Padding never cuts a value: with 8 data bits in hexadecimal, 0x5 gives 2 digits, "0x05",
    // while 0x1FF needs 9 bits and gives 3, "0x1FF". The floor of 1 makes zero with no data bits
    // print one digit, as its bit width is 0.
    const unsigned bits = std::max({padBits, valueBits, 1u});
    const unsigned digits = (bits + bitsPerDigit - 1) / bitsPerDigit;
    std::size_t length = prefix.size() + digits;
    std::memcpy(buffer.data(), prefix.data(), prefix.size());
    const U64 mask = (U64{1} << bitsPerDigit) - 1;
    for (unsigned i = 0; i < digits; ++i) {
        const unsigned shift = i * bitsPerDigit;
        const U64 digit = shift < 64 ? (number >> shift) & mask : 0;
        buffer[length - 1 - i] = Digits[digit];
    }
    return std::string_view(buffer.data(), length);
}

std::string_view DecimalText(U64 number, NumberText& buffer) {
    std::size_t begin = buffer.size();
    // Fills the buffer from its end, lowest digit first, so nothing needs reversing. The test
    // comes last so that 0 still yields "0".
    do {
        buffer[--begin] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    return std::string_view(buffer.data() + begin, buffer.size() - begin);
}

bool IsPrintable(U64 number) {
    // Tests the whole 64-bit number, so the later casts to char lose nothing: 0x141 is refused
    // although its low byte is a letter.
    return number >= 0x20 && number <= 0x7E;
}

std::string_view AsciiHexText(U64 number, U32 numDataBits, NumberText& buffer) {
    // The digits need a buffer of their own because the quoted character is written at the start
    // of the caller's. For 0x41 with 8 data bits the result is "'A' (0x41)".
    NumberText hexBuffer;
    const std::string_view hex = PowerOfTwoText(number, 4, numDataBits, "0x", hexBuffer);
    std::size_t length = 0;
    for (char c : {'\'', static_cast<char>(number), '\'', ' ', '('}) buffer[length++] = c;
    std::memcpy(buffer.data() + length, hex.data(), hex.size());
    length += hex.size();
    buffer[length++] = ')';
    return std::string_view(buffer.data(), length);
}

std::string_view NumberTextOf(U64 number, DisplayBase base, U32 numDataBits, NumberText& buffer) {
    switch (base) {
        case Binary:
            return PowerOfTwoText(number, 1, numDataBits, "0b", buffer);
        case Decimal:
            return DecimalText(number, buffer);
        case Ascii:
            if (IsPrintable(number)) {
                buffer[0] = static_cast<char>(number);
                return std::string_view(buffer.data(), 1);
            }
            // An unprintable number falls through to hexadecimal below: 0x0A with 8 data bits
            // reads "0x0A".
            break;
        case AsciiHex:
            if (IsPrintable(number)) return AsciiHexText(number, numDataBits, buffer);
            break;
        case Hexadecimal:
        default:
            break;
    }
    return PowerOfTwoText(number, 4, numDataBits, "0x", buffer);
}

// Digits needed so that one sample at sampleRate shows: smallest d with 10^d >= rate.
unsigned DecimalsFor(U32 sampleRate, U64& scale) {
    unsigned decimals = 0;
    scale = 1;
    // A rate of 48,000 stops at scale 100,000 with 5 decimals; a rate of 1 gives none, and the
    // time is then written without a point.
    while (scale < sampleRate) {
        scale *= 10;
        ++decimals;
    }
    return decimals;
}

}  // namespace

void AnalyzerHelpers::GetNumberString(U64 number, DisplayBase displayBase, U32 numDataBits,
                                      char* resultString, U32 resultStringMaxLength) {
    NumberText buffer;
    CopyOut(NumberTextOf(number, displayBase, numDataBits, buffer), resultString,
            resultStringMaxLength);
}

void AnalyzerHelpers::GetTimeString(U64 sample, U64 triggerSample, U32 sampleRateHz,
                                    char* resultString, U32 resultStringMaxLength) {
    if (sampleRateHz == 0) {
        CopyOut("0", resultString, resultStringMaxLength);
        return;
    }
    const bool negative = sample < triggerSample;
    // The samples are unsigned, so the smaller is taken from the larger and the sign is kept
    // apart.
    const U64 distance = negative ? triggerSample - sample : sample - triggerSample;
    U64 scale = 1;
    const unsigned decimals = DecimalsFor(sampleRateHz, scale);
    const U64 seconds = distance / sampleRateHz;
    // remainder < 2^32 and scale <= 10^10: the product can need more than 64
    // bits, though at the common rates (scale below 2^32) it never does.
    const U64 remainder = distance % sampleRateHz;
    // The division tests whether the product fits before multiplying. The result is rounded down
    // and stays below scale, because remainder is below the rate, so it never has more than
    // decimals digits.
    const U64 fraction = remainder <= std::numeric_limits<U64>::max() / scale
                             ? remainder * scale / sampleRateHz
                             : static_cast<U64>(U128{remainder} * scale / sampleRateHz);

    NumberText wholeBuffer;
    NumberText fractionBuffer;
    const std::string_view whole = DecimalText(seconds, wholeBuffer);
    const std::string_view fractionDigits = DecimalText(fraction, fractionBuffer);
    // Room for the longest case: a sign, 20 whole digits, a point and 10 decimals make 32.
    std::array<char, 48> text;
    std::size_t length = 0;
    if (negative) text[length++] = '-';
    std::memcpy(text.data() + length, whole.data(), whole.size());
    length += whole.size();
    if (decimals > 0) {
        text[length++] = '.';
        // Restores the leading zeros that DecimalText does not write. Sample 1,500 with the
        // trigger at 2,000 and a rate of 1,000,000 has fraction 500 and 6 decimals, giving
        // "-0.000500".
        for (std::size_t i = fractionDigits.size(); i < decimals; ++i) text[length++] = '0';
        std::memcpy(text.data() + length, fractionDigits.data(), fractionDigits.size());
        length += fractionDigits.size();
    }
    CopyOut(std::string_view(text.data(), length), resultString, resultStringMaxLength);
}

U64 AnalyzerHelpers::AdjustSimulationTargetSample(U64 targetSample, U32 sampleRate,
                                                  U32 simulationSampleRate) {
    if (sampleRate == 0) return 0;
    // Multiplies before dividing to keep precision, then rounds down: target 1,000 at a rate of
    // 1,000,000 becomes 4,000 at a simulation rate of 4,000,000.
    const U128 scaled = static_cast<U128>(targetSample) * simulationSampleRate / sampleRate;
    constexpr U64 Max = std::numeric_limits<U64>::max();
    // A result beyond 64 bits is held at the maximum, as a plain cast would wrap to a much earlier
    // sample.
    return scaled > Max ? Max : static_cast<U64>(scaled);
}
