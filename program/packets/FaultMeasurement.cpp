#include "packets/FaultMeasurement.h"

#include <array>
#include <charconv>
#include <string_view>

namespace packets {
namespace {

// Four digits for a half-bit's fraction of a microsecond; whole microseconds
// from 1000 on, so that a long zero or a pause reads 50060, not 5.006e+04.
// std::to_chars writes what printf's %.4g and %.0f write, without the format
// string's parsing and the locale.
void AddUs(ShortText& text, double us) {
    char number[32];
    const auto written =
        us >= 1000
            ? std::to_chars(number, number + sizeof number, us, std::chars_format::fixed, 0)
            : std::to_chars(number, number + sizeof number, us, std::chars_format::general, 4);
    text.Add(std::string_view(number, static_cast<std::size_t>(written.ptr - number)));
}

// The numbers of a limit text, in order: "one 52-64, zero 90-10000 µs" has four.
struct LimitNumbers {
    std::array<double, 8> values{};
    std::size_t count = 0;
};

LimitNumbers NumbersOf(std::string_view limit) {
    LimitNumbers numbers;
    const char* at = limit.data();
    const char* const end = limit.data() + limit.size();
    while (at < end) {
        if (*at < '0' || *at > '9') {
            ++at;
            continue;
        }
        double value = 0;
        at = std::from_chars(at, end, value).ptr;
        if (numbers.count < numbers.values.size()) numbers.values[numbers.count] = value;
        ++numbers.count;
    }
    return numbers;
}

void AddHalves(ShortText& text, const Fault& fault) {
    text.Add("halves ");
    AddUs(text, fault.us[0]);
    text.Add(" and ");
    AddUs(text, fault.us[1]);
    text.Add(" µs");
}

// A half-bit that neither window holds: below both, between them or above.
void AddNoClass(ShortText& text, const Fault& fault) {
    const LimitNumbers edges = NumbersOf(fault.Limit());
    const double us = fault.us[0];
    const char* where = "outside the windows";
    if (edges.count == 4) {
        where = us < edges.values[0]   ? "below the windows"
                : us > edges.values[3] ? "above the windows"
                                       : "between the windows";
    }
    text.Add("half-bit ");
    AddUs(text, us);
    text.Add(" µs ").Add(where).Add(" (").Add(fault.Limit()).Add(")");
}

}  // namespace

bool HasMeasurement(const Fault& fault) {
    return fault.usCount != 0 || !fault.Limit().empty();
}

void AddMeasurement(ShortText& text, const Fault& fault, std::uint32_t preambleBits) {
    if (!HasMeasurement(fault)) return;
    // The cutout's own length, no window missed.
    if (fault.type == FaultType::Cutout && fault.usCount == 1 && fault.Limit().empty()) {
        text.Add("level ");
        AddUs(text, fault.us[0]);
        text.Add(" µs");
        return;
    }
    switch (fault.usCount) {
        case 0: {  // a preamble: its limit is a count of bits
            const LimitNumbers limit = NumbersOf(fault.Limit());
            text.Add("preamble ").Number(preambleBits).Add(" bits");
            if (limit.count > 0) {
                text.Add(" < ").Number(static_cast<std::int64_t>(limit.values[0]));
            }
            return;
        }
        case 1:
            // One window ("one 52-64 µs") the half-bit missed, or both.
            if (NumbersOf(fault.Limit()).count <= 2) {
                text.Add("half-bit ");
                AddUs(text, fault.us[0]);
                text.Add(" µs outside ").Add(fault.Limit());
            } else {
                AddNoClass(text, fault);
            }
            return;
        case 2:
            AddHalves(text, fault);
            text.Add(", not of one class");
            return;
        default: {
            // A bit: its two halves, then their skew or, for a zero bit, their sum.
            AddHalves(text, fault);
            const bool length = fault.us[2] > fault.us[0] && fault.us[2] > fault.us[1];
            text.Add(length ? ", bit " : ", skew ");
            AddUs(text, fault.us[2]);
            text.Add(" µs > ").Add(fault.Limit());
            return;
        }
    }
}

}  // namespace packets
