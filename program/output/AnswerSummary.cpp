/*
 * Prints the run's answer totals for people: PrintAnswerSummary gives the counts in a few labelled
 * lines, and PrintAnswerLayout tells what was learned about each loco address. Both only read the
 * totals, and a section with nothing to tell prints nothing. The layout lines share a 24-column
 * label so that their texts line up.
 */
#include "output/AnswerSummary.h"

#include <algorithm>
#include <cstdio>

#include "capture/SampleRateText.h"
#include "railcom/UartReader.h"

namespace app {

namespace {

// Joins the counts as "2 a, 1 b" in the map's order; an empty map gives empty text.
std::string Counts(const std::map<std::string, std::uint64_t>& counts) {
    std::string text;
    for (const auto& [word, count] : counts) {
        text += text.empty() ? "" : ", ";
        text += std::to_string(count) + " " + word;
    }
    return text;
}

}  // namespace

void PrintAnswerSummary(const AnswerTotals& t, std::ostream& out) {
    if (t.detector || t.rails) {
        out << "railcom:        " << t.cutouts << (t.cutouts == 1 ? " cutout" : " cutouts");
        if (!t.detector) {
            out << " (no detector channel: the answers are not seen)\n";
        } else if (!t.readable) {
            // The text says "more than", so it needs the highest rate that does not suffice, one
            // below the minimum.
            out << "; the answers cannot be read at this rate (a 4 µs UART bit needs more than "
                << capture::SigrokRateText(railcom::MinimumReadableRateHz - 1) << ")\n";
        } else {
            out << ", " << t.answered << " answered, " << t.bytes << " bytes, " << t.datagrams
                << " datagrams, " << t.Faults() << (t.Faults() == 1 ? " fault" : " faults")
                << "\n";
        }
        // The cutouts' own faults (timing, none after an end bit) are seen
        // without the answers too.
        if (!t.faults.empty()) out << "railcom faults: " << Counts(t.faults) << "\n";
        if (!t.quirks.empty()) out << "railcom quirks: " << Counts(t.quirks) << "\n";
    }
    if (t.ackSense) {
        out << "acks:           " << t.pulses << (t.pulses == 1 ? " pulse" : " pulses") << " ("
            << t.pulsesInLength << " of 5-7 ms), " << t.operations << " service-mode "
            << (t.operations == 1 ? "operation, " : "operations, ") << t.acknowledged
            << " acknowledged\n";
    }
}

void PrintAnswerLayout(const AnswerTotals& t, std::ostream& out) {
    auto label = [&out](std::uint32_t address) {
        std::string text = "  loco " + std::to_string(address);
        // "  loco 3" has 8 characters and gets 16 spaces. Taking at least the size plus one keeps
        // resize from cutting a longer label and leaves a space after it.
        text.resize(std::max<std::size_t>(text.size() + 1, 24), ' ');
        out << text;
    };
    for (const auto& [address, count] : t.addresses) {
        label(address);
        out << "answered in RailCom " << count << (count == 1 ? " time" : " times");
        if (auto speed = t.lastSpeed.find(address); speed != t.lastSpeed.end()) {
            out << ", last reported " << speed->second;
        }
        out << "\n";
    }
    for (const auto& [address, speed] : t.lastSpeed) {
        // Addresses that answered in channel 1 had their speed printed in the loop above; this one
        // adds those known only by a reported speed.
        if (t.addresses.count(address)) continue;
        label(address);
        out << "reported " << speed << "\n";
    }
    // The key is the address and then the CV, so one loco's values come out together, in CV order.
    for (const auto& [key, value] : t.cvs) {
        label(key.first);
        out << "CV" << key.second << " = " << value << " (read back in RailCom)\n";
    }
    // What a decoder on the programming track acknowledged: the CVs read back
    // by a verify it answered, the writes it took.
    for (const auto& [operation, outcome] : t.acknowledgedOperations) {
        // The fixed label is padded by hand to the width that label() gives the loco lines; change
        // both together.
        out << "  service mode          " << operation << ": " << outcome << "\n";
    }
}

}  // namespace app
