// The progress bar as a terminal shows it (the program runs on a
// pseudo-terminal): drawn after half a second with percent, rate and time
// left, erased at the end, never in redirected output, never on a line with
// the table, and a plain counter for a stream of unknown length.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/LiveProgram.h"
#include "support/ProgramRun.h"

using namespace std::chrono_literals;

namespace {

using Stream = LiveProgram::Stream;

bool NoLineHas(const std::vector<std::string>& lines, const std::string& text) {
    return std::none_of(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(text) != std::string::npos;
    });
}

}  // namespace

TEST(ProgramProgress, BarOnTheTerminalOnlyAndErasedAtTheEnd) {
    // Standard output redirected, standard error a terminal 100 columns wide.
    LiveProgram program({"decode", "--duration", "6h", "--quiet"},
                        {Stream::Pipe, Stream::Terminal, 100});
    ASSERT_EQ(program.Finish(), 0);
    const std::string& shown = program.Terminal();
    ASSERT_NE(shown.find("decoding ["), std::string::npos) << shown.substr(0, 300);
    for (const char* part : {"%", " s of 21600 s", "samples/s", " left"}) {
        EXPECT_NE(shown.find(part), std::string::npos) << part;
    }
    // Erased: what stays on the screen is empty, and no drawing ever wrapped.
    for (const std::string& line : TerminalLines(shown)) {
        EXPECT_EQ(line, "");
    }
    for (const std::string& drawn : TerminalLines([&] {
             std::string each = shown;
             std::replace(each.begin(), each.end(), '\r', '\n');
             return each;
         }())) {
        EXPECT_LT(drawn.size(), 100u) << drawn;
    }
    EXPECT_EQ(program.Out().rfind("packets:", 0), 0u) << program.Out();
    EXPECT_EQ(program.Out().find_first_of("\r\033"), std::string::npos) << program.Out();
}

TEST(ProgramProgress, TimingShowsTheBarToo) {
    LiveProgram program({"timing", "--duration", "2h"}, {Stream::Pipe, Stream::Terminal});
    ASSERT_EQ(program.Finish(), 0);
    const std::string& shown = program.Terminal();
    ASSERT_NE(shown.find("decoding ["), std::string::npos) << shown.substr(0, 300);
    EXPECT_NE(shown.find(" s of 7200 s"), std::string::npos) << shown.substr(0, 300);
    EXPECT_EQ(TerminalLines(shown).back(), "");
    EXPECT_EQ(program.Out().rfind("timing of the simulated signal\n", 0), 0u) << program.Out();
}

TEST(ProgramProgress, RowsAndBarOnOneTerminalNeverShareALine) {
    LiveProgram program({"decode", "--duration", "1h"}, {Stream::Terminal, Stream::Terminal});
    ASSERT_EQ(program.Finish(), 0);
    const std::string& shown = program.Terminal();
    ASSERT_NE(shown.find("decoding ["), std::string::npos) << "the bar was never drawn";
    const std::vector<std::string> lines = TerminalLines(shown);
    EXPECT_TRUE(NoLineHas(lines, "decoding")) << "a bar was left on a line of the table";
    // Every row is whole (index, start time, kind), and every preamble the
    // summary counts has its row.
    const std::regex row(R"( *\d+  \d+\.\d{6}  +Preamble  .*)");
    std::size_t rows = 0;
    std::string frames;
    for (const std::string& line : lines) {
        if (line.find("  Preamble  ") != std::string::npos) {
            ++rows;
            EXPECT_TRUE(std::regex_match(line, row)) << line;
        }
        if (line.rfind("frames:", 0) == 0) frames = line;
    }
    EXPECT_NE(frames.find("(" + std::to_string(rows) + " Preamble"), std::string::npos)
        << rows << " rows; " << frames;
    EXPECT_EQ(lines.back(), "");
}

TEST(ProgramProgress, StreamOfUnknownLengthCountsSamples) {
    LiveProgram program({"decode", "-", "--samplerate", "1M", "--quiet"},
                        {Stream::Pipe, Stream::Terminal});
    const std::string samples = RawSamples(*SimulatedCapture(1'000'000, 1'000'000));
    // A tenth of a second of signal every 100 ms, for a second.
    for (std::size_t at = 0; at < samples.size(); at += samples.size() / 10) {
        program.Write(samples.substr(at, samples.size() / 10));
        program.ReadFor(100ms);
    }
    ASSERT_EQ(program.Finish(), 0);
    const std::string& shown = program.Terminal();
    EXPECT_NE(shown.find(" s of signal  "), std::string::npos) << shown;
    EXPECT_NE(shown.find("samples/s"), std::string::npos);
    EXPECT_EQ(shown.find('%'), std::string::npos) << "no percent without a length";
    EXPECT_EQ(TerminalLines(shown).back(), "");
}

TEST(ProgramProgress, NoProgressDrawsNothing) {
    LiveProgram program({"decode", "--duration", "6h", "--quiet", "--no-progress"},
                        {Stream::Pipe, Stream::Terminal});
    ASSERT_EQ(program.Finish(), 0);
    EXPECT_EQ(program.Terminal(), "");
}

TEST(ProgramProgress, CoarseReadingShowsItsBarApartFromItsLines) {
    // A second of signal at 50 kHz, below the plug-in's rate, a tenth every
    // 100 ms through standard input, its packet lines on the same terminal.
    LiveProgram program({"decode", "-", "--samplerate", "50k", "--channel", "0", "--packets"},
                        {Stream::Terminal, Stream::Terminal});
    const std::string fast = RawSamples(*SimulatedCapture(1'000'000, 1'000'000));
    std::string samples;
    for (std::size_t i = 0; i < fast.size(); i += 20) samples += fast[i];
    for (std::size_t at = 0; at < samples.size(); at += samples.size() / 10) {
        program.Write(samples.substr(at, samples.size() / 10));
        program.ReadFor(100ms);
    }
    program.CloseInput();
    ASSERT_EQ(program.Finish(), 0);
    const std::string& shown = program.Terminal();
    ASSERT_NE(shown.find("reading  "), std::string::npos) << "the bar was never drawn";
    const std::vector<std::string> lines = TerminalLines(shown);
    EXPECT_TRUE(NoLineHas(lines, "reading  ")) << "a bar was left on a line of the output";
    const std::regex row(R"(\d+\.\d+  \S.*)");
    std::size_t rows = 0;
    for (const std::string& line : lines) {
        if (line.find("  loco 55 ") != std::string::npos && line.rfind("  ", 0) != 0 &&
            line.rfind("addresses:", 0) != 0) {
            ++rows;
            EXPECT_TRUE(std::regex_match(line, row)) << line;
        }
    }
    EXPECT_GE(rows, 20u);
}
