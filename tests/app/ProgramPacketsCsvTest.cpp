// --packets-csv: one row per packet for a spreadsheet, beside the run's own
// output; whole even when the run is interrupted.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/LiveProgram.h"
#include "support/ProgramRun.h"

namespace {

// Cells of one CSV row, quotes undone.
std::vector<std::string> Cells(const std::string& row) {
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            cells.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

}  // namespace

TEST(ProgramPacketsCsv, OneRowPerPacketWithBytesChecksumFaultsAndMeaning) {
    ScratchDir dir;
    WriteFile(dir / "short.raw", RawSamples(*ShortSignal().ToCapture()));
    const std::string csv = dir / "packets.csv";
    const Outcome run = RunProgram({"decode", dir / "short.raw", "--samplerate", "1M", "--channel",
                                    "0", "--json", "--packets-csv", csv});
    ASSERT_EQ(run.status, 0) << run.err;
    // The run's own output is as without the option.
    EXPECT_EQ(JsonFrames(run.out).size(), 8u);
    const std::vector<std::string> rows = Lines(ReadFile(csv));
    ASSERT_EQ(rows.size(), 3u) << ReadFile(csv);
    EXPECT_EQ(rows[0],
              "start [s],end [s],preamble bits,bytes,checksum,faults,address,meaning,cutout [µs]");
    EXPECT_EQ(rows[1], "0.000001,0.006074,14,37 74 43,ok,,loco 55,speed 6/28 forward,");
    const std::vector<std::string> bad = Cells(rows[2]);
    ASSERT_EQ(bad.size(), 9u) << rows[2];
    EXPECT_EQ(bad[0], "0.006133");
    EXPECT_EQ(bad[2], "14");
    EXPECT_EQ(bad[3], "03 3F 3D");
    EXPECT_EQ(bad[4], "bad (expected 0x3C)");
    EXPECT_NE(bad[5].find("checksum"), std::string::npos) << bad[5];
    EXPECT_EQ(bad[6], "") << "a packet with a bad checksum has no meaning";
}

TEST(ProgramPacketsCsv, InterruptedRunLeavesAWholeFile) {
    ScratchDir dir;
    const std::string csv = dir / "packets.csv";
    // The packet lines on standard output show how far the run has come: it
    // is stopped once more than 100 packets are out.
    LiveProgram program({"decode", "--duration", "3h", "--packets", "--packets-csv", csv}, {});
    ASSERT_TRUE(program.ReadUntil([&] {
        return std::count(program.Out().begin(), program.Out().end(), '\n') > 101;
    })) << program.Err();
    program.Signal(SIGINT);
    EXPECT_EQ(program.Finish(), 130) << program.Err();
    EXPECT_EQ(program.EndedBySignal(), 0);
    const std::string text = ReadFile(csv);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "the last row is whole";
    const std::vector<std::string> rows = Lines(text);
    ASSERT_GT(rows.size(), 100u);
    for (const std::string& row : rows) {
        ASSERT_EQ(Cells(row).size(), 9u) << row;
    }
    // Every packet the summary counts has its row (the last one may be the
    // packet the stop cut, listed as broken).
    const std::size_t summary = program.Out().rfind("\npackets: ");
    ASSERT_NE(summary, std::string::npos) << program.Out();
    const std::string packets =
        program.Out().substr(summary + 1, program.Out().find('\n', summary + 1) - summary - 1);
    const unsigned long counted = std::stoul(packets.substr(packets.find_last_of(' ') + 1));
    EXPECT_GE(rows.size() - 1, counted) << packets;
    EXPECT_LE(rows.size() - 1, counted + 1) << packets;
}
