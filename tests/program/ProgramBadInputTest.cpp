// Bad input given to the railsnoop program: one line on standard error naming
// the file and what is wrong, exit status 2, nothing passed off as a result.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

// Lower-case copy, so that a message is matched whatever its capitals.
std::string Lower(std::string text) {
    // tolower is undefined for a negative value other than EOF, and a plain char holding a
    // non-ASCII byte may be negative, so the byte goes through unsigned char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Table-driven: a case prepares its input, runs the program with its arguments, and is then
// checked for status 2, a single line on standard error and, for errors found before reading
// starts, an empty standard output. The cases share one scratch folder and run in table order, so
// a file written by one is still there for the next.
TEST(ProgramBadInput, OneLineNamingTheFileAndExitStatus2) {
    ScratchDir dir;
    // One valid packet sampled at 1 MHz: 0x37 ^ 0x74 = 0x43, so its checksum holds. Cases built on
    // these samples must therefore fail for the reason they name and not because the signal is
    // bad.
    const std::string goodSamples =
        RawSamples(*DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43}).ToCapture());
    // These paths are reused by many cases. A case that depends on the content of a file has to
    // write it in its own prepare step, or it would read what an earlier case left there.
    const std::string sr = dir / "bad.sr";
    const std::string vcd = dir / "bad.vcd";
    const std::string csv = dir / "bad.csv";
    const std::string raw = dir / "good.raw";
    const std::string vcdHead =
        "$timescale 1us $end\n$var wire 1 ! dcc $end\n$enddefinitions $end\n";
    struct Case {
        const char* name;
        // Runs immediately before the program, not when the table is built. The lambdas hold
        // references to the locals above, so the table must not outlive this test body.
        std::function<void()> prepare;
        std::vector<std::string> args;
        // For a mistake in the command line this is the option or the value at fault, such as
        // --settings or octal, since no file is to blame there. It is matched with its exact
        // capitals, unlike the message.
        std::string named;    // the file the message must name
        std::string message;  // a part of what it says is wrong
        // May be found only while reading, after good data: then the summary of
        // what came before is shown, and it says the capture is damaged.
        bool whileReading = false;
    };
    // For cases that fail on their arguments alone, or that rely on a file being absent: the
    // scratch folder holds nothing by the names missing.sr or libNothing.so because no case
    // creates them.
    const auto none = [] {};
    const auto goodRaw = [&] { WriteFile(raw, goodSamples); };
    // clang-format off
    const std::vector<Case> cases{
        {"missing file", none, {"decode", dir / "missing.sr"}, "missing.sr", "no such file"},
        {"a folder, not a file", [&] { fs::create_directory(dir / "folder.raw"); },
         {"decode", dir / "folder.raw", "--samplerate", "1M"}, "folder.raw", "directory"},
        {"not a zip", [&] { WriteFile(sr, "plain text, not an archive"); },
         {"decode", sr}, sr, "zip"},
        {"zip without metadata", [&] { WriteZip(sr, {{"logic-1-1", goodSamples}}); },
         {"decode", sr}, sr, "metadata"},
        {"zip without sample chunks", [&] { WriteZip(sr, {{"metadata", Metadata("1 MHz")}}); },
         {"decode", sr}, sr, "logic-1"},
        {"chunk not a whole number of samples",
         [&] { WriteZip(sr, {{"metadata", Metadata("1 MHz", 2)}, {"logic-1-1", "abc"}}); },
         {"decode", sr}, sr, "not a whole number of 2-byte samples"},
        {"session without a sample rate",
         [&] { WriteZip(sr, {{"metadata", Metadata("")}, {"logic-1-1", goodSamples}}); },
         {"decode", sr}, sr, "--samplerate"},
        {"zero sample rate",
         [&] { WriteZip(sr, {{"metadata", Metadata("0 Hz")}, {"logic-1-1", goodSamples}}); },
         {"decode", sr}, sr, "'0 Hz'"},
        {"raw without a sample rate", goodRaw, {"decode", raw}, raw, "--samplerate"},
        {"sample rate too low even for the coarse reader", goodRaw,
         {"decode", raw, "--samplerate", "10k"}, raw, "10 kHz is too low to read DCC"},
        {"unknown channel lists the channels there are",
         [&] { WriteZip(sr, {{"metadata", Metadata("1 MHz", 1, "data")}, {"logic-1-1", goodSamples}}); },
         {"decode", sr, "--channel", "clock"}, sr, "'clock'; it has one channel, 0 'data'"},
        {"vcd syntax error", [&] { WriteFile(vcd, vcdHead + "#0\n1!\n#58 0!\n#zz\n"); },
         {"decode", vcd}, vcd, "line 7", true},
        {"vcd time going backwards", [&] { WriteFile(vcd, vcdHead + "#0\n1!\n#58\n0!\n#30\n1!\n"); },
         {"decode", vcd}, vcd, "line 8", true},
        {"csv cell that is not a number", [&] { WriteFile(csv, "time,DCC\n0,1\n0.000058,zero\n"); },
         {"decode", csv, "--samplerate", "1M"}, csv, "line 3", true},
        {"export path that cannot be written", goodRaw,
         {"decode", raw, "--samplerate", "1M", "--export", dir / "no-such-dir" / "out.csv"},
         "out.csv", "cannot export"},
        {"unknown display base", goodRaw,
         {"decode", raw, "--samplerate", "1M", "--base", "octal"}, "octal", "display base"},
        {"sample rate that is not one", goodRaw,
         {"decode", raw, "--samplerate", "fast"}, "fast", "not a number"},
        {"check box and settings text at once", none,
         {"decode", "--strict", "--settings", "channel:0:0:1 bool:1"}, "--settings", "excludes"},
        {"JSON Lines and packet lines at once", none,
         {"decode", "--json", "--packets"}, "--json", "excludes"},
        {"markers asked of the summary alone", none,
         {"decode", "--quiet", "--markers"}, "--quiet", "excludes"},
        {"a length for a file, which has its own", goodRaw,
         {"decode", raw, "--samplerate", "1M", "--duration", "2s"}, "--duration", "excludes"},
        {"sample rate with an unknown unit", goodRaw,
         {"decode", raw, "--samplerate", "4MHzz"}, "4MHzz", "unknown unit 'mhzz'"},
        {"duration that is not one", none,
         {"decode", "--duration", "soon"}, "soon", "not a number"},
        {"simulated length with an unknown unit", none,
         {"simulate", "-o", dir / "sim.sr", "--duration", "5parsecs"}, "5parsecs", "unknown unit"},
        {"option the command does not have", none,
         {"decode", "--bogus"}, "--bogus", "railsnoop decode --help"},
        {"plug-in that is not there", none,
         {"info", "--plugin", dir / "libNothing.so"}, "libNothing.so", "--plugin"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Adds the case's name to any failure below; without it, a failure in this loop would not
        // tell which row of the table it came from.
        SCOPED_TRACE(c.name);
        c.prepare();
        const Outcome run = RunProgram(c.args);
        // The program's output is printed on a mismatch, as a wrong status alone would not show
        // whether the input was accepted or refused for another reason.
        EXPECT_EQ(run.status, 2) << run.out << run.err;
        const std::vector<std::string> lines = Lines(run.err);
        // Must be an ASSERT, as lines[0] is read next and does not exist when standard error is
        // empty. It leaves the whole test, so the cases after a failing one are not run.
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
        // Both sides are lowered, so the table may write a message with any capitals: '0 Hz' and
        // 'mhzz' match whatever case the program prints.
        EXPECT_NE(Lower(lines[0]).find(Lower(c.message)), std::string::npos) << lines[0];
        // A whileReading case may also print nothing, if the error came before there was a result
        // to show; it then takes the other branch, which holds trivially. The newline in front of
        // "damaged:" demands that the word start a line and that some output come before it.
        if (c.whileReading && !run.out.empty()) {
            EXPECT_NE(run.out.find("\ndamaged:        "), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.out, "") << "nothing is passed off as a result";
        }
    }
}

// No samples at all is a valid capture, not an error: the status is 0 and the entire output is one
// summary line with zero counts. The sample rate in it can only come from --samplerate, as a raw
// file carries none.
TEST(ProgramBadInput, EmptyCaptureDecodesToNothing) {
    ScratchDir dir;
    WriteFile(dir / "empty.raw", "");
    const Outcome run = RunProgram({"decode", dir / "empty.raw", "--samplerate", "1M", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.out,
        R"j({"summary":{"packets":0,"frames":{"Preamble":0,"Data":0,"Checksum":0,"Unknown":0},"flagged":0,"markers":{},"samples":0,"sampleRate":1000000,"edges":0,)j"
        R"j("kinds":{},"addresses":{},"faulty":0,"broken":0,"cutOff":0,"layout":{"locos":[],"accessories":[],"cvs":[]}}})j"
        "\n");
}

// The other side of the rule above: when good data came before the damage, the packet is printed
// and exported, but the status is still 2 so that a script does not take the result for complete.
TEST(ProgramBadInput, DamageAfterGoodDataShowsAndExportsWhatCameBefore) {
    ScratchDir dir;
    // One good packet as value changes, then a line that is no VCD at all.
    const DccSignal signal = DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43});
    // The signal is set to 1 at time 0, which has to agree with the starting value of level below;
    // otherwise the written signal would be inverted.
    std::string vcd = "$timescale 1us $end\n$var wire 1 ! dcc $end\n$enddefinitions $end\n#0\n1!\n";
    bool level = true;
    // An edge is a sample number. At 1 MHz one sample lasts 1 us, the same as the timescale in the
    // header, so the number is written as the time without conversion.
    for (U64 edge : signal.Edges()) {
        level = !level;
        vcd += "#" + std::to_string(edge) + "\n" + (level ? "1!" : "0!") + "\n";
    }
    vcd += "this is where the file was cut off and overwritten\n";
    WriteFile(dir / "cut.vcd", vcd);
    const std::string exportPath = dir / "cut.csv";
    const Outcome run =
        RunProgram({"decode", dir / "cut.vcd", "--packets", "--export", exportPath});
    EXPECT_EQ(run.status, 2);
    // at() throws when there is no output, which fails the test cleanly where [] would read past
    // the end.
    EXPECT_EQ(Lines(run.out).at(0),
              "0.000001  loco 55          speed 6/28 forward               37 74 43");
    // The four frames are the preamble, the data bytes 0x37 and 0x74, and the checksum 0x43; with
    // the header that makes five lines.
    EXPECT_EQ(Lines(ReadFile(exportPath)).size(), 5u) << "header and the four frames decoded";
    EXPECT_NE(run.err.find("cut.vcd"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
}
