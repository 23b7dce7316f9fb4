// The .vcd and .sr writers: what they put in the files, read back here with
// plain tools (unzip, a line scan), and that sigrok-cli opens and converts
// them to the same samples.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/SampleRateText.h"
#include "writers/SrWriter.h"
#include "writers/VcdWriter.h"
#include "hostside/HostError.h"
#include "hostside/SimulatedCapture.h"
#include "support/PluginHarness.h"
#include "support/ProgramRun.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// At this rate one sample lasts 1 us, so VCD times in a 1 us timescale equal sample numbers and
// the expected values can be read directly.
constexpr U32 OneMegahertz = 1'000'000;

// Output of a shell command; the test fails when it exits non-zero.
std::string Shell(const std::string& command) {
    int status = 0;
    // stderr is folded into the returned text, so a failure shows the tool's own message; a
    // warning from a command that succeeds would also land in the result, and callers compare it
    // byte for byte. The status check is non-fatal, so the caller still gets whatever was printed.
    const std::string out = ShellOutput(command + " 2>&1", &status);
    EXPECT_EQ(status, 0) << command << "\n" << out;
    return out;
}

bool HaveTool(const std::string& name) {
    // The lookup is left to the shell, which exits with 0 only when it can resolve the name; tests
    // use this to skip instead of failing on a machine without the tool.
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}


// A folder of its own for each test, removed afterwards.
class WriterFiles : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return (scratch / name).string(); }

    ScratchDir scratch;
    // Bound to what scratch returns, so scratch has to stay declared above it: members are
    // initialised in declaration order.
    const fs::path& dir = scratch.Path();
};

// One byte a sample, the channel in bit 0: the level and the edges.
struct Samples {
    // Common form into which the capture, the .vcd and the .sr are all brought before comparison.
    // The level flips at each entry of edges, which holds the number of the first sample at the
    // new level, so initialLevel and edges together fix every sample up to length. FromCapture
    // fills the fields by position, so their order matters.
    BitState initialLevel = BitLow;
    std::vector<U64> edges;
    U64 length = 0;
};

Samples FromSampleBytes(const std::string& bytes) {
    Samples s;
    s.length = bytes.size();
    // Without a first byte there is no initial level to read; the defaults stand: low, no edges,
    // length 0.
    if (bytes.empty()) return s;
    s.initialLevel = (bytes[0] & 1) != 0 ? BitHigh : BitLow;
    for (U64 i = 1; i < bytes.size(); ++i) {
        // XOR with the previous byte leaves bit 0 set only where the channel changed, whatever the
        // other bits do. Bytes 0 0 1 1 0 give edges 2 and 4 and length 5.
        if (((bytes[i] ^ bytes[i - 1]) & 1) != 0) s.edges.push_back(i);
    }
    return s;
}

// The samples of every logic-1-N chunk of a .sr file, in order of N.
std::string SrSampleBytes(const std::string& path, unsigned* chunks = nullptr) {
    std::string bytes;
    unsigned n = 0;
    while (true) {
        const std::string name = "logic-1-" + std::to_string(n + 1);
        // unzip exits non-zero when no entry matches, which ends the loop. Counting starts at 1
        // and stops at the first missing number, so a gap in the numbering shows up as too few
        // samples.
        if (std::system(("unzip -l '" + path + "' " + name + " >/dev/null 2>&1").c_str()) != 0) {
            break;
        }
        bytes += Shell("unzip -p '" + path + "' " + name);
        ++n;
    }
    if (chunks != nullptr) *chunks = n;
    return bytes;
}

// The VCD as written: the timescale in units of 10^-k s, the value at #0,
// and the change times converted back to samples.
Samples FromVcd(const std::string& text, U32 rate) {
    Samples s;
    std::istringstream in(text);
    std::string line;
    double unit = 0;
    U64 time = 0;
    bool dumping = false;
    bool first = true;
    while (std::getline(in, line)) {
        if (line.rfind("$timescale", 0) == 0) {
            std::istringstream t(line.substr(10));
            double count = 0;
            std::string name;
            t >> count >> name;
            const double perUnit = name == "s"    ? 1
                                   : name == "ms" ? 1e-3
                                   : name == "us" ? 1e-6
                                   : name == "ns" ? 1e-9
                                   : name == "ps" ? 1e-12
                                                  : 1e-15;
            unit = count * perUnit;
        } else if (line[0] == '#') {
            time = std::stoull(line.substr(1));
            // Rounding to the nearest sample undoes the rounding of times that are no whole number
            // of units. At 999,999 Hz with a 1 ns unit, sample 58 lies at 58000.058 ns; read back
            // from #58000 it comes to 57.99994 and rounds to 58. The length is overwritten at
            // every time stamp, so it serves as the current position while reading and ends up as
            // the last stamp, which closes the capture.
            s.length = static_cast<U64>(std::llround(static_cast<double>(time) * unit * rate));
        } else if (line == "$dumpvars") {
            dumping = true;
        } else if ((line == "0!" || line == "1!") && dumping) {
            const BitState level = line[0] == '1' ? BitHigh : BitLow;
            // The first value after $dumpvars is the starting level, not a change. Each later
            // value line counts as an edge even if it repeats the level, so a redundant change in
            // the file makes the comparison fail.
            if (first) {
                s.initialLevel = level;
                first = false;
            } else {
                s.edges.push_back(s.length);
            }
        }
    }
    return s;
}

// A simulated capture written to both files as it streams out, in
// increments smaller than a cycle; returns the capture for comparison.
std::shared_ptr<hostside::Capture> WriteSimulated(U32 rate, U64 length, const std::string& vcd,
                                                  const std::string& sr, U64 chunkBytes) {
    auto session = NewSession();
    ConfigureSession(*session, false);
    hostside::SimulatedCapture simulated(*session, rate, length);
    capture::VcdWriter vcdWriter(vcd, simulated.SampleRate(), simulated.InitialLevel(), "DCC");
    capture::SrWriter srWriter(sr, simulated.SampleRate(), simulated.InitialLevel(), "DCC",
                               chunkBytes);
    auto capture = simulated.GetCapture();
    // The capture may already hold edges before the first GenerateTo; they go in first because the
    // writers accept edges only in ascending order.
    for (U64 i = 0; i < capture->EdgeCount(); ++i) {
        vcdWriter.AddEdge(capture->Edge(i));
        srWriter.AddEdge(capture->Edge(i));
    }
    // The target stays below length, so the last stretch is left to Finish. For 90,735 samples the
    // targets run from 10,000 to 90,000.
    for (U64 target = 10'000; target < length; target += 10'000) {
        const std::vector<U64>& fresh = simulated.GenerateTo(target);
        vcdWriter.AddEdges(fresh.data(), fresh.size());
        srWriter.AddEdges(fresh.data(), fresh.size());
    }
    // Finish hands back no list of new edges, so the count taken just before it marks where they
    // begin. Taking it afterwards would drop the last edges from both files.
    const U64 before = capture->EdgeCount();
    simulated.Finish();
    for (U64 i = before; i < capture->EdgeCount(); ++i) {
        vcdWriter.AddEdge(capture->Edge(i));
        srWriter.AddEdge(capture->Edge(i));
    }
    vcdWriter.Finish(length);
    srWriter.Finish(length);
    return capture;
}

Samples FromCapture(const hostside::Capture& capture) {
    Samples s{capture.InitialLevel(), {}, capture.TotalSamples()};
    for (U64 i = 0; i < capture.EdgeCount(); ++i) s.edges.push_back(capture.Edge(i));
    return s;
}

void ExpectSame(const Samples& got, const Samples& want) {
    EXPECT_EQ(got.initialLevel, want.initialLevel);
    EXPECT_EQ(got.length, want.length);
    // Stops this helper, though not the calling test, when the counts differ, so two long lists of
    // unequal size are not printed in full.
    ASSERT_EQ(got.edges.size(), want.edges.size());
    EXPECT_EQ(got.edges, want.edges);
}

// ---------------------------------------------------------------------------

TEST(SigrokRateText, SpellsRatesAsSigrokDoes) {
    // A unit takes over at 1000 of the one below it, and trailing zeros are dropped: 999,999 stays
    // in kHz, while 1,050 becomes 1.05 kHz.
    const std::pair<U64, const char*> cases[] = {
        {1'000'000, "1 MHz"},     {1'500'000, "1.5 MHz"}, {999'999, "999.999 kHz"},
        {500'000, "500 kHz"},     {16'000'000, "16 MHz"}, {1'000'001, "1.000001 MHz"},
        {2'000'000'000, "2 GHz"}, {500, "500 Hz"},        {1'050, "1.05 kHz"},
    };
    for (const auto& [rate, text] : cases) EXPECT_EQ(capture::SigrokRateText(rate), text) << rate;
}

TEST_F(WriterFiles, VcdHasHeaderInitialValueAndTimedChanges) {
    const std::string path = File("small.vcd");
    capture::VcdWriter writer(path, OneMegahertz, BitLow, "DCC");
    const U64 edges[] = {58, 116, 216};
    writer.AddEdges(edges, 3);
    // No edge falls at 300, so the file ends in a bare #300; without it a reader could not tell
    // how long the last level lasted.
    writer.Finish(300);
    EXPECT_EQ(ReadFile(path),
              "$version railsnoop $end\n"
              "$comment samplerate 1 MHz $end\n"
              "$timescale 1 us $end\n"
              "$scope module railsnoop $end\n"
              "$var wire 1 ! DCC $end\n"
              "$upscope $end\n"
              "$enddefinitions $end\n"
              "#0\n$dumpvars\n0!\n$end\n"
              "#58\n1!\n#116\n0!\n#216\n1!\n#300\n");
}

TEST(VcdTimescale, CoarsestExactUnitElseOneThousandthOfASample) {
    // The second number is k in a unit of 10^-k s. A sample at 16 MHz lasts 62.5 ns, no whole
    // number of ns but exactly 625 units of 100 ps, hence 10. At 1.5 MHz no decimal unit fits; 1
    // ns would give only about 667 units a sample, so the next finer one is used.
    const std::pair<U32, U32> cases[] = {
        {1'000'000, 6},    // 1 us
        {500'000, 6},      // 1 us, 2 a sample
        {16'000'000, 10},  // 100 ps, 625 a sample
        {1, 0},            // 1 s
        {999'999, 9},      // 1 ns, rounded: 1000.001 a sample
        {1'500'000, 10},   // 100 ps, rounded: 6666.7 a sample
    };
    for (const auto& [rate, exponent] : cases) {
        EXPECT_EQ(capture::VcdWriter::TimescaleExponent(rate), exponent) << rate;
    }
}

TEST_F(WriterFiles, SimulatedSignalReadsBackToTheSameEdges) {
    if (!HaveTool("unzip")) GTEST_SKIP() << "unzip is not installed; run scripts/setup";
    // The first rate has an exact timescale and the other two need rounded times. Each pass writes
    // to the same two names, so it also relies on the writers replacing an earlier file.
    for (U32 rate : {OneMegahertz, 999'999U, 1'500'000U}) {
        SCOPED_TRACE(rate);
        const U64 length = 2 * 39'195 + 12'345;
        const std::string vcd = File("sim.vcd"), sr = File("sim.sr");
        const auto capture = WriteSimulated(rate, length, vcd, sr, 16'384);
        const Samples want = FromCapture(*capture);
        ASSERT_GE(want.edges.size(), 479U);  // more than a whole cycle
        ExpectSame(FromVcd(ReadFile(vcd), rate), want);
        ExpectSame(FromSampleBytes(SrSampleBytes(sr)), want);
    }
}

TEST_F(WriterFiles, SrHoldsVersionMetadataAndNumberedChunks) {
    if (!HaveTool("unzip")) GTEST_SKIP() << "unzip is not installed; run scripts/setup";
    const U64 length = 50'000;
    const std::string sr = File("chunks.sr");
    WriteSimulated(OneMegahertz, length, File("chunks.vcd"), sr, 16'384);

    const std::string listing = Shell("unzip -Z1 '" + sr + "'");
    // Compared as one string, so the order of the entries is checked along with their names.
    EXPECT_EQ(listing, "version\nmetadata\nlogic-1-1\nlogic-1-2\nlogic-1-3\nlogic-1-4\n");
    EXPECT_EQ(Shell("unzip -p '" + sr + "' version"), "2");
    EXPECT_EQ(Shell("unzip -p '" + sr + "' metadata"),
              "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n"
              "total probes=1\nsamplerate=1 MHz\nunitsize=1\nprobe1=DCC\n");
    unsigned chunks = 0;
    const std::string bytes = SrSampleBytes(sr, &chunks);
    EXPECT_EQ(chunks, 4U);
    EXPECT_EQ(bytes.size(), length);  // 3 full chunks of 16 KiB and the rest
    // 50,000 - 49,152 leaves 848 bytes: the last chunk is not padded to full size.
    EXPECT_EQ(Shell("unzip -p '" + sr + "' logic-1-4").size(), length - 3 * 16'384);
}

TEST_F(WriterFiles, BadUseIsRefusedWithAMessageAndLeavesNoFile) {
    const std::string missing = (dir / "no-such-folder" / "x").string();
    EXPECT_THROW(capture::VcdWriter(missing + ".vcd", OneMegahertz, BitLow, "DCC"),
                 hostside::HostError);
    EXPECT_THROW(capture::SrWriter(missing + ".sr", OneMegahertz, BitLow, "DCC"),
                 hostside::HostError);

    const std::string vcd = File("bad.vcd"), sr = File("bad.sr");
    {
        // The inner scope destroys both writers before the checks for leftover files, since it is
        // their destruction without a successful Finish that must remove the files.
        capture::VcdWriter vcdWriter(vcd, OneMegahertz, BitLow, "DCC");
        capture::SrWriter srWriter(sr, OneMegahertz, BitLow, "DCC", 64);
        vcdWriter.AddEdge(100);
        srWriter.AddEdge(100);
        // Edges must strictly ascend: a repeat of 100 is refused just like the earlier 99.
        for (U64 wrong : {U64{100}, U64{99}}) {
            EXPECT_THROW(vcdWriter.AddEdge(wrong), hostside::HostError) << wrong;
            EXPECT_THROW(srWriter.AddEdge(wrong), hostside::HostError) << wrong;
        }
        try {
            // A length of 100 covers samples 0 to 99, so an edge at 100 needs at least 101. The
            // exception is caught by hand because its message must name the file.
            srWriter.Finish(100);  // the edge at 100 lies outside 100 samples
            ADD_FAILURE() << "a capture shorter than its edges was written";
        } catch (const hostside::HostError& error) {
            EXPECT_NE(std::string(error.what()).find(sr), std::string::npos) << error.what();
        }
        EXPECT_THROW(vcdWriter.Finish(100), hostside::HostError);
    }
    // Never finished: not left behind looking like a whole capture.
    EXPECT_FALSE(fs::exists(vcd));
    EXPECT_FALSE(fs::exists(sr));

    EXPECT_THROW(capture::SrWriter(File("zero.sr"), 0, BitLow, "DCC"), hostside::HostError);
    EXPECT_THROW(capture::VcdWriter(File("zero.vcd"), 0, BitLow, "DCC"), hostside::HostError);
}

// sigrok-cli opens both files, states the rate and the probe, and converts
// each into the same samples.
TEST_F(WriterFiles, SigrokCliOpensAndConvertsBothFiles) {
    if (!HaveTool("sigrok-cli")) {
        GTEST_SKIP() << "sigrok-cli is not installed; run scripts/setup to check the files with it";
    }
    const U64 length = 3 * 39'195;
    const std::string vcd = File("sim.vcd"), sr = File("sim.sr");
    // FromCapture copies the edges, so the capture may be released at the end of this statement.
    // The 117,585 samples exceed one 65,536-byte chunk, so sigrok-cli also has to join two chunks.
    const Samples want = FromCapture(*WriteSimulated(OneMegahertz, length, vcd, sr, 65'536));

    const std::string shown = Shell("sigrok-cli -i '" + sr + "' --show");
    EXPECT_NE(shown.find("DCC"), std::string::npos) << shown;
    EXPECT_NE(shown.find("Samplerate: 1000000"), std::string::npos) << shown;
    EXPECT_NE(shown.find("sample count: " + std::to_string(length)), std::string::npos) << shown;

    // .sr to raw samples: one byte a sample.
    const std::string binary = File("from-sr.bin");
    // The samples go to a file of their own because Shell's result would mix in anything printed
    // to stderr.
    Shell("sigrok-cli -i '" + sr + "' -O binary -o '" + binary + "'");
    ExpectSame(FromSampleBytes(ReadFile(binary)), want);

    // .vcd to .sr: sigrok takes the 1 us timescale as 1 MHz.
    const std::string converted = File("from-vcd.sr");
    Shell("sigrok-cli -i '" + vcd + "' -I vcd -o '" + converted + "'");
    const Samples fromVcd = FromSampleBytes(SrSampleBytes(converted));
    EXPECT_EQ(fromVcd.initialLevel, want.initialLevel);
    EXPECT_EQ(fromVcd.edges, want.edges);
    // The last edge comes before the end, so the right length shows that the closing time stamp
    // survived the conversion.
    EXPECT_EQ(fromVcd.length, want.length);
}

}  // namespace
