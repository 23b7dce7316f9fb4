// The railsnoop program's exact outputs: JSON Lines, packet lines, the table
// and the plug-in's export.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

// Writes the short two-packet signal to a raw file before each test, so the exact times and values
// expected below all come from one known input: a good packet 37 74 43, then 03 3F 3D with a wrong
// checksum.
class ShortSignalOutput : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(rawPath, RawSamples(*ShortSignal().ToCapture())); }
    // Puts the options a raw file needs in front of the test's own. Inside the fixture's tests
    // this member hides any free function called Decode.
    Outcome Decode(std::vector<std::string> extra) {
        std::vector<std::string> args{"decode", rawPath, "--samplerate", "1M", "--channel", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunProgram(args);
    }
    // Must stay declared before rawPath: members are initialised in order of declaration, and
    // rawPath is built from dir.
    ScratchDir dir;
    std::string rawPath = dir / "short.raw";
};

// The positions can be checked by hand: at 1 MHz a one bit takes 116 samples and a zero bit 200.
// The 14 preamble bits fill 14 * 116 = 1624 samples, 1 to 1624; the start bit follows, with marker
// 11 at its middle, 1724. 0x37 has five ones and three zeros, 580 + 600 = 1180 samples, 1825 to
// 3004. The bad checksum's value 15421 is 0x3C3D, the expected byte 0x3C above the received 0x3D.
// Its marker 9 is listed before the frame although the frame starts earlier, because order of
// adding counts, not time.
TEST_F(ShortSignalOutput, JsonLinesInTheOrderThePluginAddedThem) {
    const Outcome run = Decode({"--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> expected{
        // What the capture is, before any result.
        R"j({"capture":{"source":")j" + rawPath +
            R"j(","format":"raw","sampleRate":1000000,"samples":12181,"channels":{"dcc":{"index":0,"name":"0"}},"reader":"plug-in"}})j",
        R"j({"frame":0,"start":1,"end":1624,"kind":"Preamble","value":14,"flags":0,"text":"Preamble (14)"})j",
        R"j({"marker":11,"sample":1724})j",
        R"j({"frame":1,"start":1825,"end":3004,"kind":"Data","value":55,"flags":0,"text":"0x37"})j",
        R"j({"marker":11,"sample":3104})j",
        R"j({"frame":2,"start":3205,"end":4468,"kind":"Data","value":116,"flags":0,"text":"0x74"})j",
        R"j({"marker":11,"sample":4568})j",
        R"j({"frame":3,"start":4669,"end":6016,"kind":"Checksum","value":67,"flags":0,"text":"Checksum 0x43"})j",
        R"j({"marker":10,"sample":6074})j",
        R"j({"packet":0,"start":1,"end":6074,"preamble":14,"bytes":[55,116,67],"checksum":"ok","faults":[],"space":"loco","address":55,"longAddress":false,"kind":"speed","speed":{"steps":28,"direction":"forward","step":6,"stop":false,"emergency":false},"text":"loco 55: speed 6/28 forward","changes":true})j",
        R"j({"frame":4,"start":6133,"end":7756,"kind":"Preamble","value":14,"flags":0,"text":"Preamble (14)"})j",
        R"j({"marker":11,"sample":7856})j",
        R"j({"frame":5,"start":7957,"end":9388,"kind":"Data","value":3,"flags":0,"text":"0x03"})j",
        R"j({"marker":11,"sample":9488})j",
        R"j({"frame":6,"start":9589,"end":10684,"kind":"Data","value":63,"flags":0,"text":"0x3F"})j",
        R"j({"marker":11,"sample":10784})j",
        R"j({"marker":9,"sample":11474})j",
        R"j({"frame":7,"start":10885,"end":12064,"kind":"Checksum","value":15421,"flags":128,"text":"Checksum 0x3D expected 0x3C"})j",
        R"j({"marker":10,"sample":12122})j",
        R"j({"packet":1,"start":6133,"end":12122,"preamble":14,"bytes":[3,63,61],"checksum":"bad","expected":60,"faults":[{"type":"checksum","sample":11474,"byte":2}],"text":"checksum BAD (expected 0x3C)"})j",
        R"j({"summary":{"packets":2,"frames":{"Preamble":2,"Data":4,"Checksum":2,"Unknown":0},"flagged":1,"markers":{"9":1,"10":2,"11":6},"samples":12181,"sampleRate":1000000,"edges":168,)j"
        R"j("kinds":{"speed":1},"addresses":{"loco 55":1},"faulty":1,"broken":0,"cutOff":0,"layout":{"locos":[{"address":55,"longAddress":false,)j"
        R"j("speed":{"steps":28,"direction":"forward","step":6,"stop":false,"emergency":false},"functions":{}}],"accessories":[],"cvs":[]}}})j",
    };
    // Compares the whole list, so a missing, extra or reordered line fails as well as a changed
    // one.
    EXPECT_EQ(Lines(run.out), expected);
}

TEST_F(ShortSignalOutput, PacketLinesSayWhatEachPacketMeans) {
    const Outcome run = Decode({"--packets"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Stops here when there are too few lines, as the four indexed below would not exist.
    ASSERT_GE(lines.size(), 4u) << run.out;
    // The time is the packet's first sample divided by the rate: sample 1 at 1 MHz is 0.000001 s,
    // and the second packet's 6133 is 0.006133 s.
    EXPECT_EQ(lines[0], "0.000001  loco 55          speed 6/28 forward               37 74 43");
    // The address column holds only a dash: with a wrong checksum the bytes are shown, but no loco
    // is read from them.
    EXPECT_EQ(lines[1], "0.006133  -                checksum BAD (expected 0x3C)     03 3F 3D");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "packets:        2");
}

// The export gives the received checksum 0x3D alone, where the JSON value also carries the
// expected byte. A preamble's value is its bit count, 0x0E for 14.
TEST_F(ShortSignalOutput, ExportIsThePluginsCsvAndReplacesAnOldFile) {
    const std::string exportPath = dir / "frames.csv";
    WriteFile(exportPath, "stale content that must go\n");
    const Outcome run = Decode({"--quiet", "--export", exportPath});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(exportPath),
              "Time [s],Value,Type\n"
              "0.000001,0x0E,Preamble\n"
              "0.001825,0x37,Data\n"
              "0.003205,0x74,Data\n"
              "0.004669,0x43,Checksum\n"
              "0.006133,0x0E,Preamble\n"
              "0.007957,0x03,Data\n"
              "0.009589,0x3F,Data\n"
              "0.010885,0x3D,Checksum\n");
    // --quiet: the summary alone.
    EXPECT_EQ(Lines(run.out).front(), "packets:        2");
}

// Forces a write failure partway through the export and checks that it shows in the status and the
// message, and that the folder ends up empty.
TEST(ProgramExport, AFileCutShortIsReportedNotPassedOffAsWhole) {
    ScratchDir dir;
    const std::string exportPath = dir / "frames.csv";
    // Files may grow to 4 KiB: the export of 1 s of signal (about 14 KiB) is cut
    // short, as on a full disk, while the summary and the message still fit.
    const Outcome run = RunProgram({"decode", "--quiet", "--export", exportPath}, "", [] {
        // By default SIGXFSZ kills the process that exceeds the limit. Ignored, the write fails
        // with EFBIG instead, which gives the program an error it can report. An ignored signal
        // stays ignored across exec, which a handler would not.
        signal(SIGXFSZ, SIG_IGN);
        // Soft and hard limit, in bytes. The limit applies to each file separately, not to their
        // sum.
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.err.find(exportPath + ": the export is incomplete"), std::string::npos)
        << run.err;
    // The part written is not put in place, nor left beside it.
    EXPECT_FALSE(fs::exists(exportPath));
    // Looks at the whole folder and not just the export's name, so a temporary file under any
    // other name would be noticed.
    EXPECT_TRUE(fs::is_empty(dir.Path())) << "a partial export was left";
}

TEST(ProgramExport, WrittenBesideTheFileAndPutInPlaceWhole) {
    // A link at the export's name is replaced, its target left alone; an old
    // file is replaced whole, never mixed with the new export.
    ScratchDir dir;
    const fs::path target = dir / "elsewhere.csv";
    const fs::path link = dir / "frames.csv";
    WriteFile(target, "not to be touched\n");
    fs::create_symlink(target, link);
    // The export path given is the link itself. Writing through it would change elsewhere.csv,
    // which the check on the target's text would catch.
    const Outcome linked = RunProgram({"decode", "--quiet", "--duration", "1s", "--export", link});
    ASSERT_EQ(linked.status, 0) << linked.err;
    EXPECT_EQ(ReadFile(target), "not to be touched\n");
    EXPECT_FALSE(fs::is_symlink(link));
    // Kept as the reference for the second run, which decodes the same simulated second and so
    // must export the same bytes.
    const std::string first = ReadFile(link);
    EXPECT_EQ(first.rfind("Time [s],Value,Type\n", 0), 0u);

    // Three times as long as the new export, so if the file were overwritten in place without
    // being cut, a tail of x would remain and the comparison would fail.
    WriteFile(link, std::string(first.size() * 3, 'x'));
    const Outcome again = RunProgram({"decode", "--quiet", "--duration", "1s", "--export", link});
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadFile(link), first);
    // Two entries, the link's old target and the export: a temporary file left behind would make
    // it three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 2);
}

// Checks the default table, with the marker rows that --markers adds, by searching for pieces of
// text instead of comparing every line as the JSON test does.
TEST_F(ShortSignalOutput, TableRowsCarryKindValueAndLongestBubble) {
    const Outcome run = Decode({"--markers"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_GT(lines.size(), 20u) << run.out;
    // The table value is the plug-in's table text: the wrong checksum keeps the
    // expected byte above the received one.
    EXPECT_NE(run.out.find("Checksum  0x3C3D"), std::string::npos) << run.out;
    // The checksum row carries what the packet means, or what is wrong with it.
    EXPECT_NE(run.out.find("Checksum  0x43        loco 55: speed 6/28 forward\n"),
              std::string::npos);
    // The newline at the end of the text requires the fault to be the last thing on the row.
    EXPECT_NE(run.out.find("Checksum  0x3C3D      checksum BAD (expected 0x3C)\n"),
              std::string::npos);
    EXPECT_NE(run.out.find("marker    9"), std::string::npos);
    EXPECT_NE(run.out.find("flagged frames: 1"), std::string::npos);
    // The counts follow from the signal: two packets of three bytes have a start bit before each
    // byte, 2 * 3 = 6, and one packet end apiece; only the second has an error.
    EXPECT_NE(run.out.find("markers:        1 error (9), 2 packet end (10), 6 start bit (11)"),
              std::string::npos);
    // 12181 samples at 1 MHz are 0.012181 s.
    EXPECT_NE(run.out.find("0.012181 s, 12181 samples at 1 MHz, 168 edges"), std::string::npos);
}
