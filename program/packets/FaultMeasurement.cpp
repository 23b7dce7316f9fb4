#include "packets/FaultMeasurement.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace packets {
namespace {

// Four digits for a half-bit's fraction of a microsecond; whole microseconds
// from 1000 on, so that a long zero or a pause reads 50060, not 5.006e+04.
void AddUs(ShortText& text, double us) {
    char number[32];
    std::snprintf(number, sizeof number, us >= 1000 ? "%.0f" : "%.4g", us);
    text.Add(number);
}

// The numbers of a limit text, in order: "one 52-64, zero 90-10000 µs" has four.
std::vector<double> NumbersOf(std::string_view limit) {
    std::vector<double> numbers;
    const std::string text(limit);
    for (const char* at = text.c_str(); *at;) {
        char* end = nullptr;
        if (*at >= '0' && *at <= '9') {
            numbers.push_back(std::strtod(at, &end));
            at = end;
        } else {
            ++at;
        }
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
    const std::vector<double> edges = NumbersOf(fault.Limit());
    const double us = fault.us[0];
    const char* where = "outside the windows";
    if (edges.size() == 4) {
        where = us < edges[0]   ? "below the windows"
                : us > edges[3] ? "above the windows"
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
            const std::vector<double> limit = NumbersOf(fault.Limit());
            text.Add("preamble ").Number(preambleBits).Add(" bits");
            if (!limit.empty()) text.Add(" < ").Number(static_cast<std::int64_t>(limit[0]));
            return;
        }
        case 1:
            // One window ("one 52-64 µs") the half-bit missed, or both.
            if (NumbersOf(fault.Limit()).size() <= 2) {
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
