/*
 * Prints a run's totals as a block of labelled lines. PrintSummary fixes their order and hands the
 * longer parts to helpers; optional parts appear only when their pointer, text or value in the
 * Summary is set. The labels written here are padded to sixteen characters so that the values line
 * up, and a new one should keep to that width.
 */
#include "output/SummaryText.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "capture/QuotedText.h"
#include "output/AnswerSummary.h"
#include "capture/SampleRateText.h"
#include "packets/LayoutText.h"

namespace app {

namespace {

// A rate of 0 gives 0.000000 s instead of a division by zero. The cast keeps the fraction that
// whole-number division would drop.
std::string Seconds(U64 samples, U32 rate) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f s", rate ? static_cast<double>(samples) / rate : 0.0);
    return text;
}

void PrintMarkers(const Summary& summary, std::ostream& out) {
    out << "markers:        ";
    if (summary.markersByType.empty()) {
        out << "none\n";
        return;
    }
    // Empty before the first entry and a comma after it, so no comma leads or trails the list.
    const char* separator = "";
    for (const auto& [type, count] : summary.markersByType) {
        out << separator << count << " " << MarkerName(type) << " (" << type << ")";
        separator = ", ";
    }
    out << "\n";
}

// Seconds with at most three decimals, trailing zeros dropped: 600 s, 4.2 s.
std::string ShortSeconds(U64 samples, U32 rate) {
    char text[64];
    std::snprintf(text, sizeof text, "%.3f", rate ? static_cast<double>(samples) / rate : 0.0);
    std::string seconds = text;
    // The text always has a decimal point here, which stops the erasing before the whole seconds:
    // 600.000 becomes "600." and then loses the point, while 4.200 becomes 4.2.
    seconds.erase(seconds.find_last_not_of('0') + 1);
    if (seconds.back() == '.') seconds.pop_back();
    return seconds + " s";
}

// The kinds in the order of their words' list, the addresses most packets first.
void PrintTally(const packets::PacketTally& tally, std::ostream& out) {
    out << "kinds:          ";
    const char* separator = "";
    for (std::size_t i = 0; i < packets::KindCount; ++i) {
        // The index is the numeric value of the kind, and kinds that did not occur are left out.
        if (tally.byKind[i] == 0) continue;
        out << separator << tally.byKind[i] << " "
            << packets::KindWord(static_cast<packets::Kind>(i));
        separator = ", ";
    }
    if (tally.faulty != 0) out << separator << tally.faulty << " without meaning";
    out << (*separator ? "\n" : "none\n");
    if (tally.byAddress.empty()) return;
    // Copied out of the tally because the order wanted is by count. The stable sort leaves
    // addresses with equal counts in the tally's own order.
    std::vector<std::pair<std::string, U64>> addresses(tally.byAddress.begin(),
                                                       tally.byAddress.end());
    std::stable_sort(addresses.begin(), addresses.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    constexpr std::size_t Shown = 10;
    out << "addresses:      ";
    for (std::size_t i = 0; i < addresses.size() && i < Shown; ++i) {
        out << (i ? ", " : "") << addresses[i].first << " (" << addresses[i].second << ")";
    }
    // With 13 addresses, ten are listed and the line ends in "and 3 more".
    if (addresses.size() > Shown) out << " and " << addresses.size() - Shown << " more";
    out << "\n";
}

void PrintFrameCounts(const Summary& summary, std::ostream& out) {
    out << "frames:         " << summary.Frames() << " (" << summary.preambles << " Preamble, "
        << summary.dataFrames << " Data, " << summary.checksums << " Checksum";
    // Unknown frames are part of the total above, so they are named whenever there are any;
    // otherwise the listed kinds would not add up to it.
    if (summary.unknownFrames) {
        out << ", " << summary.unknownFrames << " Unknown";
    }
    out << ")\n";
    out << "flagged frames: " << summary.flaggedFrames << "\n";
    PrintMarkers(summary, out);
}

}  // namespace

void PrintInterruption(const Interruption& stop, U32 rate, std::ostream& out) {
    out << "interrupted at " << ShortSeconds(stop.atSample, rate);
    // A length of 0 means it is not known, and the line then gives only where the run stopped.
    if (stop.ofSamples) {
        out << " of " << ShortSeconds(stop.ofSamples, rate);
    }
    out << "\n";
}

void PrintSummary(const Summary& summary, std::ostream& out) {
    out << "packets:        " << summary.Packets() << "\n";
    // One nonzero count is enough to show the line, and both are then printed, even if the other
    // is 0.
    if (summary.tally && (summary.tally->broken != 0 || summary.tally->cutOff != 0)) {
        out << "incomplete:     " << summary.tally->broken << " broken off, " << summary.tally->cutOff
            << " cut off by the end of the capture\n";
    }
    // The coarse reader delivers no frames or markers, so its notice stands where the frame counts
    // would all be zero.
    if (summary.Coarse()) {
        out << "reader:         " << summary.coarseNotice << "\n";
    } else {
        PrintFrameCounts(summary, out);
    }
    out << "capture:        " << Seconds(summary.samples, summary.sampleRateHz) << ", "
        << summary.samples << (summary.samples == 1 ? " sample at " : " samples at ")
        << capture::SigrokRateText(summary.sampleRateHz) << ", " << summary.edges
        << (summary.edges == 1 ? " edge\n" : " edges\n");
    if (summary.dropped) {
        // Converts samples to microseconds: 12 samples at 24 MHz are 12 * 1e6 / 24e6 = 0.5. A rate
        // of 0 gives 0.
        const auto us = [&](U64 samples) {
            char text[32];
            std::snprintf(text, sizeof text, "%g",
                          summary.sampleRateHz ? samples * 1e6 / summary.sampleRateHz : 0.0);
            return std::string(text);
        };
        out << "pulses dropped: " << summary.dropped->count << " (up to "
            << us(summary.dropped->maxSamples) << " µs";
        // When nothing was dropped there is no widest pulse to report, only the limit.
        if (summary.dropped->count)
            out << ", widest " << us(summary.dropped->widestSamples) << " µs";
        out << ")\n";
    }
    if (!summary.damage.empty()) {
        out << "damaged:        " << capture::EscapedMessage(summary.damage) << "\n";
    }
    if (!summary.noPacketNote.empty()) {
        out << "note:           " << capture::EscapedMessage(summary.noPacketNote) << "\n";
    }
    if (summary.tally) PrintTally(*summary.tally, out);
    if (summary.answers) PrintAnswerSummary(*summary.answers, out);
    if (summary.layout) packets::PrintLayout(*summary.layout, out);
    // Needs both parts, and follows the layout printed just above.
    if (summary.answers && summary.layout) PrintAnswerLayout(*summary.answers, out);
    // Last, where it is read: what came before is all there is.
    if (summary.interrupted) {
        PrintInterruption(*summary.interrupted, summary.sampleRateHz, out);
    }
}

}  // namespace app
