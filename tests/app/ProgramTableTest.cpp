// The table reads in time order, markers among the frames they fall in, and a
// preamble's value is its bit count in every base.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

// The start column of each row, in samples at 1 MHz.
std::vector<long> RowStarts(const std::string& out) {
    static const std::regex row(R"( *\d*  (\d+\.\d{6})  .*)");
    std::vector<long> starts;
    std::smatch match;
    for (const std::string& line : Lines(out)) {
        if (std::regex_match(line, match, row)) {
            starts.push_back(std::lround(std::stod(match[1].str()) * 1e6));
        }
    }
    return starts;
}

}  // namespace

TEST(ProgramTable, RowsWithMarkersAreInTimeOrder) {
    ScratchDir dir;
    // The second packet's wrong checksum: the plug-in places its error marker
    // (inside the checksum byte) after the checksum frame's start.
    WriteFile(dir / "short.raw", RawSamples(*ShortSignal().ToCapture()));
    const Outcome run = RunProgram(
        {"decode", dir / "short.raw", "--samplerate", "1M", "--channel", "0", "--markers"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<long> starts = RowStarts(run.out);
    ASSERT_EQ(starts.size(), 8u + 9u) << run.out;
    EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end())) << run.out;
    const std::size_t checksum = run.out.find("0.010885      Checksum");
    const std::size_t error = run.out.find("0.011474      marker    9");
    ASSERT_NE(checksum, std::string::npos) << run.out;
    EXPECT_LT(checksum, error) << run.out;

    // A real capture starting inside a preamble: its error marker too.
    const std::string real = std::string(EXAMPLE_CAPTURES_DIR) + "/decoder_133.sr";
    const Outcome captured = RunProgram({"decode", real, "--markers"});
    ASSERT_EQ(captured.status, 0) << captured.err;
    const std::vector<long> realStarts = RowStarts(captured.out);
    EXPECT_GT(realStarts.size(), 5000u);
    EXPECT_TRUE(std::is_sorted(realStarts.begin(), realStarts.end()));
}

TEST(ProgramTable, PreambleValueIsItsBitCountInEveryBase) {
    for (const char* base : {"hex", "bin", "dec", "ascii", "asciihex"}) {
        SCOPED_TRACE(base);
        const Outcome run = RunProgram({"decode", "--duration", "10ms", "--base", base});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("      0  0.000001      Preamble  14          Preamble (14)\n"),
                  std::string::npos)
            << run.out;
    }
}
