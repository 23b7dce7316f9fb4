// The progress bar as a terminal shows it (the program runs on a
// pseudo-terminal): drawn after half a second with percent, rate and time
// left, erased at the end, never in redirected output, never on a line with
// the table, and a plain counter for a stream of unknown length. No test
// counts on a run lasting long enough: each waits for the bar to show, on a
// run it then stops with Ctrl-C, or on a stream it holds open.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <regex>
#include <string>
#include <signal.h>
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
    LiveProgram program({"decode", "--duration", "24h", "--quiet"},
                        {Stream::Pipe, Stream::Terminal, 100});
    ASSERT_TRUE(program.ReadUntil(" left")) << program.Terminal().substr(0, 300);
    program.Signal(SIGINT);
    ASSERT_EQ(program.Finish(), 130);
    const std::string& shown = program.Terminal();
    for (const char* part : {"decoding [", "%", " s of 86400 s", "samples/s", " left"}) {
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
    LiveProgram program({"timing", "--duration", "24h"}, {Stream::Pipe, Stream::Terminal});
    ASSERT_TRUE(program.ReadUntil("decoding [")) << program.Terminal().substr(0, 300);
    program.Signal(SIGINT);
    ASSERT_EQ(program.Finish(), 130);
    const std::string& shown = program.Terminal();
    EXPECT_NE(shown.find(" s of 86400 s"), std::string::npos) << shown.substr(0, 300);
    EXPECT_EQ(TerminalLines(shown).back(), "");
    EXPECT_EQ(program.Out().rfind("timing of the simulated signal\n", 0), 0u) << program.Out();
}

TEST(ProgramProgress, RowsAndBarOnOneTerminalNeverShareALine) {
    LiveProgram program({"decode", "--duration", "24h"}, {Stream::Terminal, Stream::Terminal});
    // Rows, then the bar drawn between them, then more rows.
    ASSERT_TRUE(program.ReadUntil("decoding [")) << "the bar was never drawn";
    const std::size_t drawn = program.Terminal().size();
    ASSERT_TRUE(program.ReadUntil([&] {
        return program.Terminal().find("  Preamble  ", drawn) != std::string::npos;
    }));
    program.Signal(SIGINT);
    ASSERT_EQ(program.Finish(), 130);
    const std::string& shown = program.Terminal();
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
    // Half the signal, then the input held open until the bar shows.
    program.Write(samples.substr(0, samples.size() / 2));
    ASSERT_TRUE(program.ReadUntil(" s of signal  ")) << program.Terminal();
    program.Write(samples.substr(samples.size() / 2));
    ASSERT_EQ(program.Finish(), 0);
    const std::string& shown = program.Terminal();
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
    // Half the signal, the input held open until the bar shows, then the rest.
    program.Write(samples.substr(0, samples.size() / 2));
    ASSERT_TRUE(program.ReadUntil("reading  ")) << "the bar was never drawn";
    const std::size_t drawn = program.Terminal().size();
    program.Write(samples.substr(samples.size() / 2));
    program.CloseInput();
    ASSERT_EQ(program.Finish(), 0);
    const std::string& shown = program.Terminal();
    EXPECT_NE(shown.find("  loco 55 ", drawn), std::string::npos) << "no line after the bar";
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
