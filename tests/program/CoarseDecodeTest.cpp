// railsnoop decode and timing of captures below the plug-in's 1 MHz: the coarse reader's
// packets in every output, the line that says so, what is refused and why,
// and the notes for a rate that contradicts the file or a run without packets.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "writers/SrWriter.h"
#include "support/ProgramRun.h"
#include "support/DccSignal.h"

namespace {

// One sample at 50 kHz lasts 1/50,000 s, which is the 20 µs named here. The tests look for this
// one text on standard error, in the table's reader line and in the JSON notice, so a change of
// wording in the program is followed here once.
const std::string Notice50k =
    "50 kHz is below the plug-in's 1 MHz: packets read by the coarse reader (resolution 20 µs); "
    "bit timing not judged";

// The last byte of a packet is the XOR of those before it: 03 ^ 3F ^ 9D = A1 and 03 ^ 90 = 93. The
// third packet ends in 94 instead of 93, so it is whole but wrong. Tests expect a count of 4, the
// bad one included, and find it by its place as the third.
DccSignal Traffic() {
    DccSignal signal;
    signal.Packet(14, {0x03, 0x3F, 0x9D, 0xA1});     // loco 3, 128 steps forward
    signal.Packet(14, {0x03, 0x90, 0x93});           // loco 3, F0 on
    signal.Packet(14, {0x03, 0x90, 0x94});           // a bad checksum
    signal.Packet(16, {0xFF, 0x00, 0xFF}).Ones(12);  // idle
    return signal;
}

// The signal must have at least one edge, because the end is taken from edges.back(). Edges say
// only when the level changes, so the starting level is handed over separately. The end lies 100
// samples after the last edge, 2 ms at 50 kHz, which gives the final level a length.
void WriteSession(const std::filesystem::path& path, const DccSignal& signal, U32 rate) {
    const std::vector<U64> edges = signal.Sampled(rate, Sampling::Late, 7);
    capture::SrWriter writer(path.string(), rate, signal.InitialHigh() ? BitHigh : BitLow, "DCC");
    writer.AddEdges(edges.data(), edges.size());
    writer.Finish(edges.back() + 100);
}

// Counts lines, not occurrences: a line that holds the part twice adds one. An expected 1u
// therefore also fails when a packet is listed on two lines.
std::size_t Count(const std::vector<std::string>& lines, const std::string& part) {
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(part) != std::string::npos;
    });
}

class CoarseDecode : public ::testing::Test {
protected:
    // Each test gets its own 50 kHz session file, so a test may write more files into the folder
    // without touching another's input.
    void SetUp() override { WriteSession(session, Traffic(), 50'000); }
    // Must stay declared before session: members are initialised in declaration order, and the
    // path below is built from this folder.
    ScratchDir dir;
    std::filesystem::path session = dir / "track-50k.sr";
};

TEST_F(CoarseDecode, PacketsAndTheNoticeInTableAndPacketLines) {
    // The empty list runs the default table, the other the packet lines; both must pass the same
    // checks.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{}, std::vector<std::string>{"--packets"}}) {
        std::vector<std::string> args{"decode", session.string()};
        args.insert(args.end(), extra.begin(), extra.end());
        const Outcome run = RunProgram(args);
        EXPECT_EQ(run.status, 0) << run.err;
        // Compared whole, so an extra warning on standard error fails the test as well as a
        // missing notice.
        EXPECT_EQ(run.err, Notice50k + "\n");
        const std::vector<std::string> lines = Lines(run.out);
        EXPECT_EQ(Count(lines, "03 3F 9D A1"), 1u) << run.out;
        EXPECT_EQ(Count(lines, "03 90 93"), 1u) << run.out;
        EXPECT_EQ(Count(lines, "FF 00 FF"), 1u) << run.out;
        EXPECT_EQ(Count(lines, "03 90 94"), 1u) << run.out;
        EXPECT_EQ(Count(lines, "packets:        4"), 1u) << run.out;
        EXPECT_EQ(Count(lines, "reader:         " + Notice50k), 1u) << run.out;
        EXPECT_EQ(Count(lines, "frames:"), 0u) << "no plug-in frames: " << run.out;
        EXPECT_EQ(Count(lines, "markers:"), 0u) << run.out;
    }
}

TEST_F(CoarseDecode, JsonHasPacketObjectsAndACoarseSummary) {
    const Outcome run = RunProgram({"decode", session.string(), "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    // Six lines are one capture object, four packets and one summary. This has to be an ASSERT,
    // since the fixed indexes below would run past a shorter list.
    ASSERT_EQ(lines.size(), 6u) << run.out;
    // The capture first, read at its own rate by the coarse reader.
    EXPECT_NE(lines[0].find("{\"capture\":{"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("\"sampleRate\":50000,"), std::string::npos) << lines[0];
    // The two closing braces pin the reader as the last field of the capture object.
    EXPECT_NE(lines[0].find("\"reader\":\"coarse\"}}"), std::string::npos) << lines[0];
    // With the capture line gone, index 0 is the first packet and index 2 the third, the one with
    // the bad checksum. The summary reference below is taken after this erase, which would
    // otherwise invalidate it.
    lines.erase(lines.begin());
    // JSON gives the bytes in decimal: 03 3F 9D A1 is 3, 63, 157, 161.
    EXPECT_NE(lines[0].find("\"bytes\":[3,63,157,161]"), std::string::npos) << lines[0];
    EXPECT_NE(lines[2].find("\"checksum\":\"bad\""), std::string::npos) << lines[2];
    EXPECT_EQ(Count(lines, "{\"frame\""), 0u);
    EXPECT_EQ(Count(lines, "{\"marker\""), 0u);
    const std::string& summary = lines.back();
    EXPECT_NE(summary.find("\"reader\":\"coarse\""), std::string::npos) << summary;
    EXPECT_NE(summary.find("\"notice\":\"" + Notice50k + "\""), std::string::npos) << summary;
    EXPECT_EQ(Field(summary, "packets"), 4u);
    EXPECT_EQ(Field(summary, "sampleRate"), 50'000u);
}

// A refusal has three parts here: status 2, nothing on standard output, and no export file left
// behind, not even an empty one.
TEST_F(CoarseDecode, ExportIsRefusedWithTheReason) {
    const Outcome run =
        RunProgram({"decode", session.string(), "--export", (dir / "out.csv").string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("--export runs the plug-in's own export, and the plug-in reads "
                           "nothing at 50 kHz (it needs 1 MHz or more)"),
              std::string::npos)
        << run.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "out.csv"));
}

// Unlike --export, these options do not stop the run: the packets are still decoded and the status
// stays 0. The exact comparison also fixes the order, notice first and warning second.
TEST_F(CoarseDecode, PluginOptionsAreNamedAsLeftOut) {
    const Outcome run =
        RunProgram({"decode", session.string(), "--strict", "--markers"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, Notice50k +
                           "\nrailsnoop: warning: --strict and --markers are for the plug-in, "
                           "which reads nothing at 50 kHz: left out\n");
    EXPECT_EQ(Count(Lines(run.out), "packets:        4"), 1u) << run.out;
}

TEST_F(CoarseDecode, RawSamplesAtAGivenRate) {
    // The lambda is called on the spot and its shared pointer dereferenced. That temporary lives
    // until the end of the whole statement, so the capture is still there while RawSamples reads
    // it.
    const std::string raw = RawSamples(*[&] {
        const std::vector<U64> edges = Traffic().Sampled(100'000, Sampling::Late, 3);
        auto capture = std::make_shared<hostside::Capture>(100'000, BitHigh);
        capture->AppendEdges(edges.data(), edges.size());
        capture->ExtendTo(edges.back() + 50);
        capture->Complete();
        return capture;
    }());
    const Outcome run = RunProgram({"decode", "-", "--samplerate", "100k", "--packets"}, raw);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Count(Lines(run.err), "100 kHz is below the plug-in's 1 MHz"), 1u) << run.err;
    EXPECT_EQ(Count(Lines(run.err), "warning"), 0u) << "raw samples state no rate";
    EXPECT_EQ(Count(Lines(run.out), "packets:        4"), 1u) << run.out;
}

// At 15 kHz a sample lasts about 67 µs, longer than the 58 µs half of a one bit, so whole halves
// can fall between two samples. At 20 kHz it lasts 50 µs.
TEST_F(CoarseDecode, BelowTwentyKilohertzIsRefusedNamingTheRateNeeded) {
    const std::filesystem::path slow = dir / "track-15k.sr";
    DccSignal signal = Traffic();
    WriteSession(slow, signal, 15'000);
    const Outcome run = RunProgram({"decode", slow.string()});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("15 kHz is too low to read DCC"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("capture at 20 kHz or more"), std::string::npos) << run.err;
}

TEST_F(CoarseDecode, RateThatContradictsTheFileWarnsNamingBoth) {
    // Each 20 µs sample now counts as 1 µs, so a 58 µs half shows as 2 or 3 µs. The option wins
    // over the file and the run still ends with 0; the warning has to appear despite --quiet.
    const Outcome run = RunProgram({"decode", session.string(), "--samplerate", "1M", "--quiet"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("states a sample rate of 50 kHz, but --samplerate 1 MHz is used"),
              std::string::npos)
        << run.err;
    // Read at 1 MHz, the 50 kHz signal holds no packet: the summary says why.
    EXPECT_NE(run.out.find("note:           "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("edges but no DCC packet: the file states 50 kHz but was read at 1 MHz"),
              std::string::npos)
        << run.out;
}

// Pulses of 3 us inside two packets: at 100 kHz each reads as one sample.
TEST_F(CoarseDecode, PacketListAndIgnoredPulsesAsAtThePluginsRate) {
    DccSignal signal;
    // The pulse splits the first half of the zero bit between two bytes: 30 + 3 + 67 is the usual
    // 100 µs, so dropping the pulse restores the bit exactly.
    signal.Ones(14).Zero().Byte(0x03).Halves({30, 3, 67}).Half(100).Byte(0x3F);
    signal.Zero().Byte(0x9D).Zero().Byte(0xA1).One();
    // Here the pulse sits in a preamble one: 20 + 3 + 35 = 58 µs, with six ones before it and
    // eight after.
    signal.Ones(6).Halves({20, 3, 35}).Half(58).Ones(8).Zero().Byte(0x03).Zero().Byte(0x90);
    signal.Zero().Byte(0x93).One().Packet(16, {0xFF, 0x00, 0xFF}).Ones(12);
    const std::filesystem::path noisy = dir / "noisy-100k.sr";
    WriteSession(noisy, signal, 100'000);
    const std::filesystem::path list = dir / "packets.csv";

    // The run without the filter is the control: it shows that the pulse really costs the first
    // packet, so its return below is due to --ignore-pulses.
    const Outcome kept = RunProgram({"decode", noisy.string(), "--packets-csv", list.string()});
    EXPECT_EQ(kept.status, 0) << kept.err;
    EXPECT_EQ(Count(Lines(kept.out), "FF 00 FF"), 1u) << kept.out;
    EXPECT_EQ(Count(Lines(kept.out), "03 3F 9D A1"), 0u) << "broken by the pulse: " << kept.out;
    ASSERT_TRUE(std::filesystem::exists(list)) << kept.err;

    const Outcome dropped = RunProgram({"decode", noisy.string(), "--ignore-pulses", "3us",
                                        "--packets-csv", list.string()});
    EXPECT_EQ(dropped.status, 0) << dropped.err;
    const std::vector<std::string> lines = Lines(dropped.out);
    EXPECT_EQ(Count(lines, "03 3F 9D A1"), 1u) << dropped.out;
    EXPECT_EQ(Count(lines, "03 90 93"), 1u) << dropped.out;
    EXPECT_EQ(Count(lines, "packets:        3"), 1u) << dropped.out;
    // A sample at 100 kHz lasts 10 µs, so a 3 µs pulse that is caught at all is seen as 10 µs. The
    // limit of 3 µs is therefore reported, and applied, as one sample.
    EXPECT_EQ(Count(lines, "pulses dropped: 2 (up to 10 µs, widest 10 µs)"), 1u) << dropped.out;
    std::ifstream in(list);
    std::vector<std::string> rows;
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    // A header and three packets. The list was already written by the run before, so this also
    // shows that the file is replaced and not appended to.
    ASSERT_EQ(rows.size(), 4u);
    // rfind with position 0 tests only the start of the row, so this is a prefix check.
    EXPECT_EQ(rows[0].rfind("start [s],", 0), 0u) << rows[0];
    // The 14 is the number of preamble ones built above, and the 16 in the last row likewise.
    EXPECT_NE(rows[1].find(",14,03 3F 9D A1,ok,"), std::string::npos) << rows[1];
    EXPECT_NE(rows[3].find(",16,FF 00 FF,ok,"), std::string::npos) << rows[3];

    const Outcome timing = RunProgram({"timing", noisy.string(), "--ignore-pulses", "3us"});
    EXPECT_EQ(timing.status, 0) << timing.err;
    EXPECT_NE(timing.out.find("packets:   3 read in full"), std::string::npos) << timing.out;
    EXPECT_NE(timing.out.find("dropped:   2 pulses up to 10 µs before reading (--ignore-pulses)"),
              std::string::npos)
        << timing.out;
}

TEST(DecodeNoPacket, EdgesWithoutPacketsSayWhatIsLikelyWrong) {
    ScratchDir dir;
    // A square wave of 300 us halves on the first channel: edges, no DCC.
    std::string raw;
    // The level flips at samples 300, 600 and so on up to 19,800, which makes the 66 edges the
    // note must name. Only bit 0 changes, so the other seven channels stay flat.
    for (int i = 0; i < 20000; ++i) raw += static_cast<char>((i / 300) % 2);
    const Outcome run = RunProgram({"decode", "-", "--samplerate", "1M", "--json"}, raw);
    EXPECT_EQ(run.status, 0) << run.err;
    // Copied into a string on purpose: the vector from Lines is gone after this statement, and a
    // reference to its last element would dangle.
    const std::string summary = Lines(run.out).back();
    EXPECT_EQ(Field(summary, "packets"), 0u);
    // Raw bytes hold eight channels: the others are named first.
    EXPECT_NE(summary.find("\"note\":\"66 edges but no DCC packet: the signal may be on another "
                           "channel (this capture also has "),
              std::string::npos)
        << summary;
    EXPECT_NE(summary.find("; --channel picks one), the sample rate may be wrong (read at 1 MHz; "
                           "--samplerate sets it), or the signal is not DCC\""),
              std::string::npos)
        << summary;
}

}  // namespace

namespace {

// Four packets with a cutout after each end bit, one broken by a pause.
DccSignal WithCutouts() {
    DccSignal signal;
    for (int i = 0; i < 4; ++i) {
        signal.Ones(i == 0 ? 14 : 12).Zero().Byte(0x03).Zero().Byte(0x90).Zero().Byte(0x93);
        // The second half of the end bit is stretched by the cutout to 58 + 471 = 529 µs, then a
        // short 20 µs half and a normal one follow before the next preamble.
        signal.Halves({58, 58 + 471}).Half(20).Half(58);
    }
    // The 20 ms level comes after one whole byte, so this packet has begun and must count as
    // broken off, not as read. The ones that follow lead to no start bit and so add no further
    // packet.
    signal.Ones(15).Zero().Byte(0x03).Half(100).Half(20000);  // a pause inside a byte
    return signal.Ones(16);
}

TEST(CoarseTiming, ReportsWhatThePacketsShowAndLeavesOutTheMicroseconds) {
    ScratchDir dir;
    const std::filesystem::path path = dir / "cutouts-50k.sr";
    WriteSession(path, WithCutouts(), 50'000);
    const Outcome text = RunProgram({"timing", path.string()});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.err, Notice50k + "\n");
    EXPECT_NE(text.out.find("reader:    " + Notice50k), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("packets:   4 read in full (0 with a bad checksum), 1 broken off"),
              std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("cutouts:   4 RailCom cutouts after end bits"), std::string::npos)
        << text.out;
    // The lead-in in decode's words, as at the plug-in's rates.
    EXPECT_NE(text.out.find(" ms) before the first preamble"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("a width is known only to within 20 µs"), std::string::npos)
        << text.out;
    // The heading must be missing altogether: with steps of 20 µs, rows of half-bit widths would
    // claim a precision the capture lacks.
    EXPECT_EQ(text.out.find("half-bits [µs]"), std::string::npos) << "no µs rows: " << text.out;

    const Outcome json = RunProgram({"timing", path.string(), "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    ASSERT_EQ(Lines(json.out).size(), 1u) << json.out;
    EXPECT_NE(json.out.find("\"reader\":\"coarse\""), std::string::npos) << json.out;
    EXPECT_NE(json.out.find("\"packets\":{\"count\":4,\"badChecksum\":0,\"whole\":4,\"broken\":1,\"cutOff\":0"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"cutouts\":{\"count\":4"), std::string::npos) << json.out;
    EXPECT_EQ(json.out.find("halfBits"), std::string::npos) << json.out;

    // In the packet lines a cutout is a length of its own, not a fault.
    const Outcome packets = RunProgram({"decode", path.string(), "--packets"});
    // Only the leading 5 is matched, because 529 µs spans 26 or 27 samples and so measures 520 or
    // 540 µs depending on where they fall.
    EXPECT_EQ(Count(Lines(packets.out), "(RailCom cutout 5"), 4u) << packets.out;
    EXPECT_EQ(packets.out.find("RailCom cutout:"), std::string::npos) << packets.out;
    EXPECT_EQ(packets.out.find("outside"), std::string::npos) << packets.out;
    const Outcome lines = RunProgram({"decode", path.string(), "--json"});
    EXPECT_EQ(Count(Lines(lines.out), "\"cutoutUs\":5"), 4u) << lines.out;
    EXPECT_EQ(lines.out.find("\"type\":\"cutout\""), std::string::npos) << lines.out;

    // Refused in the same way as --export in decode: status 2, the rate named in the reason, and
    // no file created.
    const Outcome plot =
        RunProgram({"timing", path.string(), "--plot", (dir / "widths.svg").string()});
    EXPECT_EQ(plot.status, 2);
    EXPECT_NE(plot.err.find("no plot at 50 kHz"), std::string::npos) << plot.err;
    EXPECT_FALSE(std::filesystem::exists(dir / "widths.svg"));
}

}  // namespace
