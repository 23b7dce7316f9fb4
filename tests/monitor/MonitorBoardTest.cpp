// The live screen's board and its drawing, fed packets without a run: the
// refresh of each address, the packets of the last second, faults with
// their numbers, clearing, and a screen that fits its terminal.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "monitor/MonitorBoard.h"
#include "monitor/MonitorScreen.h"
#include "packets/PacketBuilder.h"
#include "packets/PacketReader.h"

namespace {

constexpr std::uint32_t Rate = 1'000'000;

// Reads the packet as the run does, then gives it to the board.
void Take(monitor::MonitorBoard& board, packets::PacketReader& reader,
          const packets::Packet& packet) {
    board.Take(packet, reader.Read(packet));
}

std::string Screen(const monitor::MonitorBoard& board) {
    std::string all;
    for (const std::string& line :
         monitor::ScreenLines(board, {"test", 0, "following the input"})) {
        all += line + "\n";
    }
    return all;
}

}  // namespace

TEST(MonitorBoard, RefreshPerAddressAndPacketsInTheLastSecond) {
    monitor::MonitorBoard board(Rate);
    packets::PacketReader reader({}, Rate);
    // Loco 3 every 20 ms for 2 s, one gap of 100 ms; loco 10 once.
    std::uint64_t at = 0;
    for (int i = 0; i < 100; ++i) {
        at += (i == 50 ? 100'000 : 20'000);
        Take(board, reader, WholePacket("03 74", at));
    }
    Take(board, reader, WholePacket("0A 60", at + 1000));
    const std::string screen = Screen(board);
    EXPECT_NE(screen.find("  loco 3              100 packets, every 20.8 ms, widest gap 100.0 ms"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("  loco 10             1 packets\n"), std::string::npos) << screen;
    // The last second holds the last 50 of loco 3 (20 ms apart) and loco 10's.
    EXPECT_GE(board.PacketsLastSecond(), 50u);
    EXPECT_LE(board.PacketsLastSecond(), 52u);
    EXPECT_EQ(board.Packets(), 101u);
}

TEST(MonitorBoard, FaultsByKindWithTheLastNumbersAndClearingKeepsTheLayout) {
    monitor::MonitorBoard board(Rate);
    packets::PacketReader reader({}, Rate);
    packets::Packet bad = WholePacket("03 74", 1000);
    bad.bytes[2] ^= 1;  // the checksum no longer fits
    bad.checksum = packets::ChecksumVerdict::Bad;
    packets::Fault timing{.type = packets::FaultType::OutOfProfile, .byte = 1, .sample = 2'500'000};
    timing.AddMicroseconds(86);
    timing.SetLimit("zero 90-10000 µs");
    packets::Packet slow = WholePacket("03 74", 2'500'000);
    slow.AddFault(timing);
    packets::Packet sum;
    sum.start = 1'200'000;
    sum.end = 1'205'000;
    sum.preambleBits = 14;
    sum.AddByte(0x03);  // two bytes, then a checksum that does not fit them
    sum.AddByte(0x74);
    sum.AddByte(0x00);
    sum.checksum = packets::ChecksumVerdict::Bad;
    sum.expectedChecksum = 0x77;
    sum.AddFault({.type = packets::FaultType::Checksum, .byte = 2, .sample = 1'204'000});
    // Counted apart, as decode's summary counts them: one the signal broke
    // off, one the end of the input cut off.
    packets::Packet brokenOff = WholePacket("03 74", 2'600'000);
    brokenOff.broken = true;
    packets::Packet cutOff = WholePacket("03 74", 2'700'000);
    cutOff.broken = true;
    cutOff.cutOff = true;
    Take(board, reader, bad);
    Take(board, reader, sum);
    Take(board, reader, slow);
    Take(board, reader, brokenOff);
    Take(board, reader, cutOff);
    std::string screen = Screen(board);
    EXPECT_NE(screen.find("incomplete:     1 broken off, 1 cut off by the end of the capture\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("  checksum        1       last at 1.204 s: sent 0x00, expected 0x77\n"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("packets:        3, 1 in the last second; 2 without meaning"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("  out-of-profile  1       last at 2.500 s: 86.0 µs against zero "
                          "90-10000 µs"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("  loco 3                speed"), std::string::npos) << screen;

    board.ClearCounts();
    screen = Screen(board);
    EXPECT_NE(screen.find("packets:        0, 0 in the last second; 0 without meaning"),
              std::string::npos)
        << screen;
    EXPECT_NE(screen.find("faults:         none"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("incomplete:"), std::string::npos) << screen;
    EXPECT_NE(screen.find("  loco 3                speed"), std::string::npos)
        << "kept: " << screen;
}

TEST(MonitorScreen, DrawingFitsTheTerminalAndNeverEndsTheLastRow) {
    const std::vector<std::string> lines{"short", std::string(30, 'x'), "µµµµµµµµµµµµ", "four",
                                         "five"};
    struct Case {
        unsigned rows, columns;
        const char* says;  // the last row shown
    };
    for (const Case each : {Case{10, 10, "five"}, Case{5, 10, "five"}, Case{3, 10, "... 3 more"}}) {
        const std::string drawn = monitor::DrawInPlace(lines, each.rows, each.columns);
        ASSERT_EQ(drawn.rfind("\x1b[H", 0), 0u);
        EXPECT_EQ(drawn.substr(drawn.size() - 3), "\x1b[J");
        // Fewer line ends than rows: the cursor never goes below the last one.
        const auto ends = std::count(drawn.begin(), drawn.end(), '\n');
        EXPECT_LT(ends, static_cast<long>(each.rows)) << each.rows;
        EXPECT_EQ(drawn.find(std::string(11, 'x')), std::string::npos) << "cut to the width";
        EXPECT_NE(drawn.find(each.says), std::string::npos) << each.rows;
        if (each.rows >= 3 && each.rows < 5) continue;
        // Characters, not bytes: ten µ fit in ten columns.
        EXPECT_NE(drawn.find(std::string("µ") + "µµµµµµµµµ\x1b[K"), std::string::npos) << each.rows;
    }
}
