/*
 * Turns a MonitorBoard and a ScreenStatus into the text of a live screen, in two steps.
 * ScreenLines builds the whole report as plain lines without regard to the terminal's size; its
 * helpers append their blocks to one vector, so the order of the calls is the order on screen.
 * DrawInPlace then fits such lines to the rows and columns and adds the escape codes that paint
 * over the previous picture. Times are worked out from sample counts by the board's sample rate.
 */
#include "monitor/MonitorScreen.h"

#include <cstdio>
#include <sstream>

#include "packets/LayoutText.h"

namespace monitor {
namespace {

// A rate of 0 gives "0.000 s" in place of a division by zero; the conditional turns the plain 0
// into a double, as %.3f needs.
std::string Seconds(std::uint64_t samples, std::uint32_t rateHz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", rateHz ? static_cast<double>(samples) / rateHz : 0);
    return text;
}

std::string Milliseconds(std::uint64_t samples, std::uint32_t rateHz) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f ms",
                  rateHz ? 1000.0 * static_cast<double>(samples) / rateHz : 0);
    return text;
}

// Counts bytes and never shortens: text at or beyond the width comes back whole.
std::string Padded(std::string text, std::size_t width) {
    if (text.size() < width) text.append(width - text.size(), ' ');
    return text;
}

void AddLayout(const MonitorBoard& board, std::vector<std::string>& lines) {
    // The same block decode ends with, line for line.
    std::ostringstream layout;
    // PrintLayout writes to a stream, so its text is caught and split again, because DrawInPlace
    // counts and cuts one row per entry.
    packets::PrintLayout(board.Layout(), layout);
    std::string line;
    std::istringstream block(layout.str());
    while (std::getline(block, line)) lines.push_back(line);
}

void AddRefresh(const MonitorBoard& board, std::vector<std::string>& lines) {
    const std::uint32_t rate = board.SampleRate();
    lines.push_back("refresh:");
    if (board.RefreshByAddress().empty()) {
        // Goes onto the heading's own line; the eight spaces make the text start after 16
        // characters, in line with the other headings' values.
        lines.back() += "        no address seen yet";
        return;
    }
    for (const auto& [key, refresh] : board.RefreshByAddress()) {
        std::string line =
            "  " + Padded(refresh.who, 20) + std::to_string(refresh.packets) + " packets";
        // n packets have n - 1 gaps, so a single packet has no interval to show, and the test
        // keeps the divisor above 0. Four packets ending from sample 1000 to 301000 give 300000 /
        // 3 = 100000 samples, at 1 MHz "every 100.0 ms".
        if (refresh.packets > 1) {
            line +=
                ", every " +
                Milliseconds((refresh.lastEnd - refresh.firstEnd) / (refresh.packets - 1), rate) +
                ", widest gap " + Milliseconds(refresh.widestGap, rate);
        }
        lines.push_back(line);
    }
}

void AddFaults(const MonitorBoard& board, std::vector<std::string>& lines) {
    if (board.FaultsByKind().empty()) {
        lines.push_back("faults:         none");
        return;
    }
    lines.push_back("faults:");
    for (const auto& [kind, tally] : board.FaultsByKind()) {
        std::string line = "  " + Padded(kind, 16) + Padded(std::to_string(tally.count), 8) +
                           "last at " + Seconds(tally.lastSample, board.SampleRate());
        // A fault that came without numbers ends after its time, with no colon.
        if (!tally.lastNumbers.empty()) line += ": " + tally.lastNumbers;
        lines.push_back(line);
    }
}

std::string Microseconds(std::uint64_t samples, std::uint32_t rateHz) {
    // %g keeps the fraction of a short pulse and drops trailing zeros: at 24 MHz, 3 samples give
    // "0.125 µs" and 48 give "2 µs".
    char text[32];
    std::snprintf(text, sizeof text, "%g µs",
                  rateHz ? 1e6 * static_cast<double>(samples) / rateHz : 0);
    return text;
}

void AddGlitches(const MonitorBoard& board, const ScreenStatus& status,
                 std::vector<std::string>& lines) {
    const TimingSoFar& timing = board.Timing();
    const std::uint32_t rate = board.SampleRate();
    std::string line = "glitches:       ";
    // Keeps three kinds of nothing apart: timing is not measured at this rate, nothing has been
    // measured yet, or measuring has found no short pulse.
    if (!status.timingMeasured) {
        line += "not measured at this sample rate";
    } else if (timing.glitches == 0) {
        line += timing.measured ? "no pulse under 20 µs" : "none yet";
    } else {
        line += std::to_string(timing.glitches) + (timing.glitches == 1 ? " pulse" : " pulses") +
                " under 20 µs, widest " + Microseconds(timing.widestGlitch, rate) + "; last at " +
                Seconds(timing.lastGlitch.sample, rate) + ", " +
                Microseconds(timing.lastGlitch.width, rate);
    }
    lines.push_back(line);
}

// Each standard's verdict in the words `timing` ends with, one a line.
void AddTiming(const MonitorBoard& board, const ScreenStatus& status,
               std::vector<std::string>& lines) {
    const TimingSoFar& timing = board.Timing();
    // Tested before timing.measured, so that a rate at which timing is not judged does not look
    // like one still waiting for data.
    if (!status.timingMeasured) {
        lines.push_back("timing:         bit timing not judged at this sample rate");
        return;
    }
    if (!timing.measured) {
        lines.push_back("timing:         nothing measured yet");
        return;
    }
    lines.push_back("timing:         as measured up to " +
                    Seconds(timing.reached, board.SampleRate()));
    for (const std::string& verdict : timing.verdicts) lines.push_back("  " + verdict);
}

// Characters, not bytes: a UTF-8 sequence counts once.
std::string CutToWidth(const std::string& line, unsigned columns) {
    unsigned shown = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        // UTF-8 continuation bytes have the form 10xxxxxx. "µs" is three bytes but counts as two
        // characters, and the cut falls before a byte that starts a character, so no sequence is
        // split.
        const bool continuation = (static_cast<unsigned char>(line[i]) & 0xC0) == 0x80;
        if (!continuation && ++shown > columns) return line.substr(0, i);
    }
    return line;
}

}  // namespace

std::vector<std::string> ScreenLines(const MonitorBoard& board, const ScreenStatus& status) {
    const std::uint32_t rate = board.SampleRate();
    std::vector<std::string> lines;
    lines.push_back("railsnoop monitor: " + status.source);
    std::string where = "at " + Seconds(board.LatestSample(), rate);
    if (status.totalSamples) where += " of " + Seconds(status.totalSamples, rate);
    where += ", " + (status.paused ? std::string("PAUSED") : status.pace);
    lines.push_back(Padded(where, 48) + (status.keys ? "keys: p pause, c clear counts, q quit"
                                                     : "Ctrl-C quits (no terminal to read keys)"));
    lines.push_back("");
    lines.push_back("packets:        " + std::to_string(board.Packets()) + ", " +
                    std::to_string(board.PacketsLastSecond()) + " in the last second; " +
                    std::to_string(board.WithoutMeaning()) + " without meaning");
    // Left out while both counts are 0, so the number of lines can change from one picture to the
    // next.
    if (board.BrokenOff() != 0 || board.CutOff() != 0) {
        lines.push_back("incomplete:     " + std::to_string(board.BrokenOff()) + " broken off, " +
                        std::to_string(board.CutOff()) + " cut off by the end of the capture");
    }
    // A detector's channel finds every cutout; else those measured after packets.
    const auto measured = board.FaultsByKind().find("cutout");
    // The kind has no entry until its first fault is tallied, so the end iterator has to be ruled
    // out before the count is read; it stands for 0.
    const std::uint64_t cutouts = board.RailcomAnswers().detector ? board.RailcomAnswers().cutouts
                                  : measured == board.FaultsByKind().end() ? 0
                                                                           : measured->second.count;
    lines.push_back("cutouts:        " + std::to_string(cutouts));
    AddGlitches(board, status, lines);
    if (!status.input.empty()) lines.push_back("input:          " + status.input);
    AddFaults(board, lines);
    const MonitorBoard::Answers& answers = board.RailcomAnswers();
    if (answers.detector) {
        std::string line = "railcom:        " + std::to_string(answers.cutouts) + " cutouts, " +
                           std::to_string(answers.answered) + " answered, " +
                           std::to_string(answers.datagrams) + " datagrams";
        // Cutouts can be counted well before the first datagram comes, and until then there is no
        // last one to show.
        if (!answers.last.empty()) {
            line += "; last at " + Seconds(answers.lastSample, rate) + ": " + answers.last;
        }
        lines.push_back(line);
    }
    lines.push_back("");
    AddTiming(board, status, lines);
    lines.push_back("");
    AddLayout(board, lines);
    lines.push_back("");
    AddRefresh(board, lines);
    return lines;
}

std::string DrawInPlace(const std::vector<std::string>& lines, unsigned rows, unsigned columns) {
    // Falls back to the classic terminal size; 0 rows would also make rows - 1 wrap below.
    rows = rows ? rows : 24;
    columns = columns ? columns : 80;
    std::size_t shown = lines.size();
    std::string more;
    if (shown > rows) {
        // Gives up one row for the note: 30 lines on 24 rows show 23 and "... 7 more lines", while
        // exactly 24 lines fit without it.
        shown = rows - 1;
        more = "... " + std::to_string(lines.size() - shown) +
               " more lines (a taller terminal shows them)";
    }
    // Moves to the top left without clearing the screen, which would flicker; each line then
    // erases what the old one left to its right.
    std::string out = "\x1b[H";
    for (std::size_t i = 0; i < shown; ++i) {
        out += CutToWidth(lines[i], columns) + "\x1b[K";
        // No line break follows the last row, since on the bottom row it would scroll the picture
        // up. The carriage return is needed where the terminal does not add one itself, as in raw
        // mode.
        if (i + 1 < shown || !more.empty()) out += "\r\n";
    }
    if (!more.empty()) out += CutToWidth(more, columns) + "\x1b[K";
    // Erases the rows below, left over when the previous picture had more lines.
    out += "\x1b[J";
    return out;
}

}  // namespace monitor
