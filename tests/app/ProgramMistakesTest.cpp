// Mistakes a user makes, each refused in one line that names the word and
// says what to do, with exit status 2 and nothing on standard output.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/LiveProgram.h"
#include "support/ProgramRun.h"

TEST(ProgramMistakes, EachIsOneLineThatSaysWhatToDo) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string message;  // the whole line after "railsnoop: ", or a part of it
    };
    // clang-format off
    const std::vector<Case> cases{
        {"unknown command", {"decoder", "x"},
         "unknown command 'decoder'; did you mean 'decode'?"},
        {"unknown command far from any", {"frobnicate"}, "unknown command 'frobnicate' (the commands are decode"},
        {"no command", {}, "give a command: decode"},
        {"option before the command", {"--packets"}, "unknown option '--packets'; options follow the command"},
        {"unknown option", {"decode", "--paket"},
         "unknown option '--paket' for 'railsnoop decode'; did you mean '--packets'? (see 'railsnoop decode --help')"},
        {"unknown option of simulate", {"simulate", "-o", "x.sr", "--duraton", "1s"},
         "did you mean '--duration'?"},
        {"a second file for view", {"view", "a.sr", "b.sr"}, "unexpected 'b.sr' after 'railsnoop view'"},
        {"export to an extension the plug-in does not write", {"decode", "--export", dir / "frames.json"},
         "cannot export: the plug-in exports to .txt or .csv files, not .json"},
        {"settings text the plug-in cannot load", {"decode", "--settings", "garbage bool:1"},
         "--settings 'garbage bool:1': the plug-in cannot load this text: its word 1, 'garbage', is "
         "not what the plug-in reads there"},
        {"settings text cut short", {"decode", "--settings", "channel:0:0:1"},
         "it ends after 1 word, before the plug-in's 'bool:0'"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome run = RunProgram(c.args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_EQ(run.out, "");
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_EQ(lines[0].rfind("railsnoop: ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
    }
    // Settings text the plug-in itself saved is taken, and so is an export
    // named in capitals.
    const Outcome info = RunProgram({"info"});
    const std::size_t at = info.out.find("Settings text:");
    ASSERT_NE(at, std::string::npos);
    const std::size_t open = info.out.find('"', at) + 1;
    const std::string text = info.out.substr(open, info.out.find('"', open) - open);
    EXPECT_EQ(
        RunProgram({"decode", "--settings", text, "--quiet", "--export", dir / "F.CSV"}).status, 0);
}

TEST(ProgramMistakes, RawLengthNotAWholeNumberOfSamplesBlamesUnitsize) {
    ScratchDir dir;
    // 1001 bytes at 2 bytes a sample make 500 whole samples with 1 byte left over. Naming the
    // channel below skips the search, so the length itself is what gets reported.
    WriteFile(dir / "odd.raw", std::string(1001, '\x01'));
    const Outcome run = RunProgram(
        {"decode", dir / "odd.raw", "--samplerate", "1M", "--unitsize", "2", "--channel", "0"});
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("ends 1 byte into a sample"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("--unitsize is wrong"), std::string::npos) << run.err;

    // Searched for the DCC channel, a signal read with the wrong unit size
    // shows on none: the message says why that may be.
    WriteFile(dir / "dcc.raw", RawSamples(*SimulatedCapture(100'000, 1'000'000)) + "\x01");
    // No --channel here, so the search runs first. 100 ms at 1 MHz gives 100000 one-byte samples,
    // and the extra byte makes the length odd.
    const Outcome search =
        RunProgram({"decode", dir / "dcc.raw", "--samplerate", "1M", "--unitsize", "2"});
    EXPECT_EQ(search.status, 2);
    EXPECT_NE(search.err.find("no channel carries a DCC signal"), std::string::npos) << search.err;
    EXPECT_NE(search.err.find("its 100001 bytes are no whole number of 2-byte samples: is "
                              "--unitsize 2 right?"),
              std::string::npos)
        << search.err;
}

TEST(ProgramMistakes, CountsOfOneReadInTheSingular) {
    ScratchDir dir;
    // At 1 MHz, 0.001 s is sample 1000; counting sample 0 that makes 1001 samples, with the one
    // edge at the last.
    WriteFile(dir / "one.csv", "time,data\n0,0\n0.001,1\n");
    const Outcome one = RunProgram({"decode", dir / "one.csv", "--samplerate", "1M", "--quiet"});
    EXPECT_NE(one.out.find("1001 samples at 1 MHz, 1 edge\n"), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("1 edge but no DCC packet"), std::string::npos) << one.out;
    WriteFile(dir / "none.csv", "time,data\n0,0\n");
    const Outcome none = RunProgram({"decode", dir / "none.csv", "--samplerate", "1M", "--quiet"});
    // Zero takes the plural, one the singular. The leading comma keeps a longer number ending in 1
    // from matching.
    EXPECT_NE(none.out.find(", 1 sample at 1 MHz, 0 edges\n"), std::string::npos) << none.out;
}

// A folder named as the capture, and a signal read at a rate it was not
// captured at: each says what it is and what to give instead.
TEST(ProgramMistakes, AFolderAndAWrongRateSayWhatToGive) {
    ScratchDir dir;
    std::filesystem::create_directories(dir / "captures.sr");
    for (const std::filesystem::path& folder : {dir.Path(), dir / "captures.sr"}) {
        const Outcome run = RunProgram({"decode", folder});
        EXPECT_EQ(run.status, 2);
        EXPECT_NE(run.err.find(": is a folder, not a capture; name a capture file in it"),
                  std::string::npos)
            << run.err;
    }
    for (const char* file : {"dcc.bin", "dcc.sr"}) {
        ASSERT_EQ(RunProgram(
                      {"simulate", "-o", dir / file, "--duration", "100ms", "--samplerate", "2MHz"})
                      .status,
                  0);
    }
    // Widths of 1-1000 samples in no order: DCC at no rate.
    std::string noise = "time,data\n";
    std::uint32_t state = 1, sample = 0;
    for (int i = 0; i < 400; ++i) {
        state = state * 1103515245U + 12345U;
        sample += 1 + (state >> 16) % 1000;
        noise += std::to_string(sample * 1e-6) + "," + std::to_string(i % 2) + "\n";
    }
    WriteFile(dir / "noise.csv", noise);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    };
    const std::vector<Case> cases = {
        {{"decode", dir / "dcc.bin", "--channel", "0", "--samplerate", "1M"},
         "but no DCC packet: its edges fit DCC half-bits at 2 MHz, not at the 1 MHz it was read "
         "at (give --samplerate 2MHz)"},
        {{"decode", dir / "dcc.bin", "--channel", "0", "--samplerate", "100k"},
         "its edges fit DCC half-bits at 2 MHz, not at the 100 kHz"},
        {{"decode", dir / "dcc.sr", "--samplerate", "8M"},
         "the file states 2 MHz but was read at 8 MHz (leave out --samplerate), and its edges "
         "fit DCC half-bits at that rate"},
        {{"decode", dir / "noise.csv", "--samplerate", "1M"},
         "but no DCC packet: the sample rate may be wrong"},
    };
    // Searched for the DCC channel, none fits at the rate given: the one that
    // would at another rate says so.
    const Outcome search = RunProgram({"decode", dir / "dcc.bin", "--samplerate", "1M"});
    EXPECT_EQ(search.status, 2);
    EXPECT_NE(search.err.find("; the edges of 0 '0' fit DCC half-bits at 2 MHz: give --samplerate "
                              "2MHz; give --channel"),
              std::string::npos)
        << search.err;
    for (const Case& c : cases) {
        const Outcome run = RunProgram(c.args);
        EXPECT_NE(run.out.find(c.says), std::string::npos)
            << c.args[1] << " at " << c.args.back() << ":\n"
            << run.out << run.err;
    }
}

// The export is written from frames kept until the input ends, so an input
// that may never end is refused before it is read, while its writer is still
// there: standard input as a pipe, a FIFO, a device without a length. Held
// open, nothing written: a run that read instead of refusing would not end.
TEST(ProgramMistakes, ExportOfAnInputThatMayNotEndIsRefused) {
    ScratchDir dir;
    const std::string fifo = dir / "stream.bin";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Held open for writing here, so the program's open does not wait.
    const int writer = open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(writer, 0);
    const std::vector<std::string> raw{"--format", "raw", "--samplerate", "1M", "--channel", "0"};
    struct Case {
        std::string name;
        std::vector<std::string> args;
        std::string says;
    };
    const auto decode = [&](const std::string& input, std::vector<std::string> more) {
        std::vector<std::string> args{"decode", input};
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {"--export", (dir / "frames.csv").string()});
        return args;
    };
    const std::vector<Case> cases{
        {"standard input, a pipe", decode("-", raw),
         "standard input: --export writes once the input ends, keeping every frame until then, "
         "and standard input is a stream that ends only when its writer stops; save the stream "
         "to a file first"},
        {"a FIFO", decode(fifo, raw), "it is no regular file (a FIFO"},
        {"a device without --duration",
         {"decode", "--device", "demo", "--channel", "D0", "--export", dir / "frames.csv"},
         "a device without --duration is read until Ctrl-C; give --duration"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LiveProgram program(c.args, {});
        if (!program.ReadUntil("leave out --export") &&
            !program.EndsWithin(std::chrono::milliseconds(0))) {
            ADD_FAILURE() << "still running: it read the input instead of refusing";
            program.Signal(SIGKILL);
        }
        EXPECT_EQ(program.Finish(), 2);
        const std::vector<std::string> lines = Lines(program.Err());
        ASSERT_EQ(lines.size(), 1u) << program.Err();
        EXPECT_NE(lines[0].find(c.says), std::string::npos) << lines[0];
        EXPECT_FALSE(std::filesystem::exists(dir / "frames.csv"));
    }
    close(writer);

    // Inputs that end are exported: a device given a length, and standard
    // input redirected from a file.
    ASSERT_EQ(RunProgram({"simulate", "-o", dir / "dcc.bin", "--duration", "100ms"}).status, 0);
    RunOptions fromFile;
    fromFile.standardInputFile = dir / "dcc.bin";
    const std::vector<Outcome> ended{
        RunProgram({"decode", "--device", "demo", "--channel", "D0", "--duration", "100ms",
                    "--quiet", "--export", dir / "device.csv"}),
        RunProgram(decode("-", raw), fromFile),
    };
    for (const Outcome& run : ended) EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Lines(ReadFile(dir / "device.csv")).front(), "Time [s],Value,Type");
    EXPECT_GT(Lines(ReadFile(dir / "frames.csv")).size(), 1u) << "a header and frames";
}
