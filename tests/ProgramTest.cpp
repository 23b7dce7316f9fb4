// End-to-end tests of the railsnoop program: the built binary is run as a user
// runs it, on files written here, and its output is checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "hostside/SimulatedCapture.h"
#include "support/DccSignal.h"
#include "support/PluginHarness.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- running it

struct Outcome {
    // Holds -1 until RunProgram fills it in: then the exit status, or 128 plus the signal number
    // when the program was killed, so signal 11 gives 139.
    int status = -1;
    std::string out;
    std::string err;
};

// Reads in binary, byte for byte. A file that cannot be opened gives an empty string, so an empty
// result does not prove that the file exists.
std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Truncates first, so a path used by several cases holds just the latest bytes. Binary mode keeps
// sample bytes and line ends as given.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A scratch folder per test, removed afterwards.
class ScratchDir {
public:
    // mkdtemp creates the folder and writes the chosen name over the X's in place, which is why
    // the pattern is a local array and not a string literal; path then takes its own copy.
    ScratchDir() {
        char pattern[] = "/tmp/railsnoop-program-XXXXXX";
        path = mkdtemp(pattern);
    }
    // The overload with an error code is used so that a failed removal cannot throw out of the
    // destructor; the error is dropped.
    ~ScratchDir() {
        std::error_code error;
        fs::remove_all(path, error);
    }
    fs::path operator/(const std::string& name) const { return path / name; }

private:
    fs::path path;
};

// Runs the program with args; standard input from stdinBytes (empty input when
// none), standard output and error captured through files.
// childSetup runs in the child just before the program starts.
Outcome RunProgram(const std::vector<std::string>& args, const std::string& stdinBytes = "",
                   const std::function<void()>& childSetup = {}) {
    // Each run has its own folder for the three streams. It is removed when this function returns,
    // so both outputs must be read into the Outcome before that.
    ScratchDir io;
    WriteFile(io / "in", stdinBytes);
    // Input and outputs are plain files, not pipes, so the child cannot block on a full pipe and
    // the parent may simply wait for it and read afterwards.
    const pid_t child = fork();
    if (child == 0) {
        const int in = open((io / "in").c_str(), O_RDONLY);
        const int out = open((io / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open((io / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Runs after the redirection files are open and only in the child, so a limit or signal
        // setting made here leaves the test process as it was.
        if (childSetup) childSetup();
        std::vector<char*> argv{const_cast<char*>(RAILSNOOP_PROGRAM_PATH)};
        // execv takes pointers to non-const char but does not change the strings. The pointers
        // stay valid because args outlives the call.
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(RAILSNOOP_PROGRAM_PATH, argv.data());
        // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
        // from the test process; 127 is the shell's status for a command that could not be found.
        _exit(127);
    }
    int raw = 0;
    waitpid(child, &raw, 0);
    Outcome outcome;
    // WEXITSTATUS has a meaning only after a normal exit. Folding signals into 128 and up makes a
    // crash differ from the statuses 0 and 2 that the tests expect.
    outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    outcome.out = ReadFile(io / "out");
    outcome.err = ReadFile(io / "err");
    return outcome;
}

// getline drops the line ends, and a final newline adds no extra entry: "a\n\nb\n" gives "a", ""
// and "b". Empty text gives an empty vector, so front() and back() need some output first.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// ------------------------------------------------------------ JSON Lines

// The text after `"key":` in a flat JSON object line, up to the next
// separator; empty when the key is not there.
std::string FieldText(const std::string& line, const std::string& key) {
    // The quotes and the colon are part of the search text, so "frame" does not match "frames" in
    // the summary line, nor "sample" match "samples".
    const std::string lead = "\"" + key + "\":";
    const std::size_t at = line.find(lead);
    if (at == std::string::npos) return "";
    const std::size_t begin = at + lead.size();
    // Without a separator the count becomes huge and substr stops at the end of the line. A string
    // value that holds a comma or a brace would be cut there, so this suits numbers and plain
    // words.
    return line.substr(begin, line.find_first_of(",}", begin) - begin);
}

// The unsigned integer under key, if there is one.
std::optional<unsigned long long> Field(const std::string& line, const std::string& key) {
    const std::string text = FieldText(line, key);
    // Quoted text, nested objects and signed numbers all fail the digit test and count as absent.
    // That lets callers use a key's presence to tell the kinds of line apart.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    // Only digits get this far, so stoull can fail in just one way: it throws when the number does
    // not fit.
    return std::stoull(text);
}

std::string KindOf(const std::string& line) {
    const std::string text = FieldText(line, "kind");
    // Strips the surrounding quotes: "Data" with its quotes is 6 characters and leaves 4. The size
    // check keeps the subtraction from wrapping when the key is missing.
    return text.size() >= 2 ? text.substr(1, text.size() - 2) : "";
}

// Frames of a --json run, in the fields the decoder writes.
std::vector<FrameView> JsonFrames(const std::string& out) {
    // Maps the names in the output to the numbers that FrameView::kind holds; JsonPackets relies
    // on 0, 1 and 2 from this table.
    static const std::map<std::string, U64> kinds{
        {"Preamble", 0}, {"Data", 1}, {"Checksum", 2}, {"Unknown", 3}};
    std::vector<FrameView> frames;
    for (const std::string& line : Lines(out)) {
        // Marker lines and the summary have no numeric "frame" field and are skipped here, so the
        // whole output can be passed in unfiltered.
        if (!Field(line, "frame")) continue;
        FrameView frame;
        // A line with a frame number must also carry numeric start, end, value and flags, since
        // the optionals are dereferenced unchecked.
        frame.start = *Field(line, "start");
        frame.end = *Field(line, "end");
        frame.value = *Field(line, "value");
        // at() throws on a name outside the table, so a new or misspelt kind fails the test
        // instead of being read as some other kind.
        frame.kind = kinds.at(KindOf(line));
        frame.flags = static_cast<U8>(*Field(line, "flags"));
        frames.push_back(frame);
    }
    return frames;
}

std::vector<MarkerView> JsonMarkers(const std::string& out) {
    std::vector<MarkerView> markers;
    for (const std::string& line : Lines(out)) {
        // The counterpart of JsonFrames: a numeric "marker" field selects the line. Frame lines
        // lack that key, and the summary has "markers" with an object under it.
        if (auto type = Field(line, "marker")) {
            markers.push_back({*Field(line, "sample"), static_cast<MarkerType>(*type)});
        }
    }
    return markers;
}

// ------------------------------------------------------------ capture files

// The plug-in's simulated signal, cut at totalSamples, the way a capture of
// that length holds it.
std::shared_ptr<hostside::Capture> SimulatedCapture(U64 totalSamples, U32 rate) {
    auto session = NewSession();
    // The false leaves strict timing off, which matches a program run without --strict;
    // StrictAndSettingsTextChooseTheProfile passes true for the other profile.
    ConfigureSession(*session, false);
    return hostside::SimulatedCapture::Simulate(*session, rate, totalSamples);
}

// Level of every sample as raw bytes: bit `bit` of each unitSize-byte sample.
std::string RawSamples(const hostside::Capture& capture, unsigned unitSize = 1, unsigned bit = 0) {
    // All samples start low, so the loop writes only the high ones. Bits other than the chosen one
    // stay 0.
    std::string bytes(capture.TotalSamples() * unitSize, '\0');
    bool level = capture.InitialLevel() == BitHigh;
    U64 next = 0;
    for (U64 sample = 0; sample < capture.TotalSamples(); ++sample) {
        // Edges are applied before the sample is written, so the sample at an edge already has the
        // new level. The edges must come in ascending order: one that lies behind the current
        // sample would never match and would hold back all later ones.
        while (next < capture.EdgeCount() && capture.Edge(next) == sample) {
            level = !level;
            ++next;
        }
        // With unitSize 2 and bit 9, sample n sets byte 2n + 1 to 0x02, since 9 / 8 is 1 and 9 % 8
        // is 1.
        if (level) bytes[sample * unitSize + bit / 8] = static_cast<char>(1u << (bit % 8));
    }
    return bytes;
}

// A CSV of transitions: time in seconds, then one column per channel.
std::string CsvTransitions(const hostside::Capture& capture) {
    std::ostringstream csv;
    // Nine fixed decimals resolve a nanosecond, so at 1 MHz neighbouring samples, 0.000001 s
    // apart, keep distinct times.
    csv.precision(9);
    csv << std::fixed << "time,DCC\n";
    bool level = capture.InitialLevel() == BitHigh;
    // The level before the first edge has to be stated in a row of its own, because the rows that
    // follow give only the level after each edge.
    csv << 0.0 << "," << level << "\n";
    // Held as a double so that the divisions below yield fractions of a second and not whole
    // numbers.
    const double rate = capture.SampleRate();
    for (U64 i = 0; i < capture.EdgeCount(); ++i) {
        level = !level;
        csv << capture.Edge(i) / rate << "," << level << "\n";
    }
    // Repeats the last level at the final sample, so the stretch after the last edge is not lost:
    // 200,000 samples at 1 MHz end with a row at 0.199999. The capture must hold at least one
    // sample, or the subtraction wraps.
    csv << (capture.TotalSamples() - 1) / rate << "," << level << "\n";
    return csv.str();
}

// A zip holding the named entries, for sigrok sessions good and bad.
void WriteZip(const fs::path& path,
              const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    // ZIP_TRUNCATE discards an archive already at this path, which lets several cases reuse one
    // file name without inheriting its entries.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const auto& [name, bytes] : entries) {
        // The buffer comes from malloc because libzip is told, by the final 1 below, to release it
        // with free. The extra byte keeps the request above zero for an empty entry.
        void* copy = std::malloc(bytes.size() + 1);
        std::memcpy(copy, bytes.data(), bytes.size());
        // The source refers to the buffer without copying it, and the data is read only when the
        // archive is closed, so the copy must live beyond this loop.
        zip_source_t* source = zip_source_buffer(archive, copy, bytes.size(), 1);
        ASSERT_GE(zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE), 0);
    }
    // The file is written here, not by the calls above, so this check is the one that shows the
    // archive reached the disk.
    ASSERT_EQ(zip_close(archive), 0);
}

// The rate is inserted as given, so a case can supply a bad one such as "0 Hz". An empty rate
// leaves the whole samplerate line out, which is a different case from a line without a value.
std::string Metadata(const std::string& rate, unsigned unitSize = 1,
                     const std::string& probe = "DCC") {
    return "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\ntotal probes=1\n" +
           (rate.empty() ? std::string() : "samplerate=" + rate + "\n") +
           "total analog=0\nprobe1=" + probe + "\nunitsize=" + std::to_string(unitSize) + "\n";
}

// One packet 0x37 0x74 0x43 with a 14-bit preamble, then one whose checksum
// is wrong (0x03 0x3F 0x3D): both at 1 MHz from a high line at sample 0.
DccSignal ShortSignal() {
    // The error-detection byte is the exclusive or of the bytes before it: 0x37 ^ 0x74 = 0x43 is
    // right, while 0x03 ^ 0x3F = 0x3C differs from the 0x3D sent.
    return DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43}).Packet(14, {0x03, 0x3F, 0x3D});
}

}  // namespace

// ------------------------------------------------------------ the formats

// 200 ms of the simulated signal: five cycles and part of a sixth, so the cut
// at the end falls inside a packet as it would in a real capture.
constexpr U64 SimulatedSamples = 200'000;

// Decodes the simulated capture once in-process and keeps the result as the reference for all
// tests of the suite; each test then runs the program and compares its JSON with it. The scratch
// folder, in contrast, is new for each test.
class SimulatedFormats : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The capture must exist before the next line, which decodes it.
        capture = SimulatedCapture(SimulatedSamples, 1'000'000);
        reference = std::make_unique<DecodeResult>(Decode(capture));
    }
    static void TearDownTestSuite() {
        // Statics would otherwise live until the process exits, so both are released as soon as
        // the suite is done.
        reference.reset();
        capture.reset();
    }
    inline static std::shared_ptr<hostside::Capture> capture;
    inline static std::unique_ptr<DecodeResult> reference;
    ScratchDir dir;
};

TEST_F(SimulatedFormats, DefaultDecodeIsThePluginsSimulatedSignal) {
    // Guards against two empty lists comparing equal. Five whole cycles carry 5 x (5 preambles +
    // 18 bytes) = 115 frames.
    ASSERT_GT(reference->frames.size(), 100u);
    // No input is named, so the program decodes its own simulated signal, and the duration has to
    // match SimulatedSamples: 200 ms at 1 MHz is 200,000 samples.
    const Outcome run = RunProgram({"decode", "--duration", "200ms", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(JsonFrames(run.out), reference->FrameViews());
    EXPECT_EQ(JsonMarkers(run.out), reference->MarkerViews());
}

TEST_F(SimulatedFormats, EveryFormatDecodesToTheSameFrames) {
    const std::string raw = RawSamples(*capture);
    // prepare creates the input and returns the arguments that go between "decode" and "--json".
    // It is a function so that the files are made when the case runs, inside its own trace.
    struct Case {
        const char* name;
        std::function<std::vector<std::string>()> prepare;
        std::string stdinBytes;
    };
    const std::vector<Case> cases{
        {"sr written by simulate",
         [&] {
             // No sample rate is passed when this file or the VCD below is decoded, so the rate
             // must come out of the file itself. The CSV and raw cases have to state it.
             const std::string path = dir / "sim.sr";
             EXPECT_EQ(RunProgram({"simulate", "-o", path, "--duration", "200ms"}).status, 0);
             return std::vector<std::string>{path};
         },
         ""},
        {"vcd written by simulate",
         [&] {
             const std::string path = dir / "sim.vcd";
             EXPECT_EQ(RunProgram({"simulate", "-o", path, "--duration", "200ms"}).status, 0);
             return std::vector<std::string>{path};
         },
         ""},
        {"csv of transitions",
         [&] {
             WriteFile(dir / "sim.csv", CsvTransitions(*capture));
             return std::vector<std::string>{dir / "sim.csv", "--samplerate", "1MHz"};
         },
         ""},
        {"raw file, 2-byte samples, signal on bit 9",
         [&] {
             // Bit 9 lies in the second byte of each 2-byte sample, so the case fails if the unit
             // size or the channel number is ignored.
             WriteFile(dir / "sim.raw", RawSamples(*capture, 2, 9));
             return std::vector<std::string>{
                 dir / "sim.raw", "--samplerate", "1M", "--unitsize", "2", "--channel", "9"};
         },
         ""},
        {"raw from standard input",
         [] {
             return std::vector<std::string>{"-", "--samplerate", "1000000"};
         },
         raw},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args{"decode"};
        for (const std::string& arg : c.prepare()) args.push_back(arg);
        args.push_back("--json");
        const Outcome run = RunProgram(args, c.stdinBytes);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(JsonFrames(run.out), reference->FrameViews());
        EXPECT_EQ(JsonMarkers(run.out), reference->MarkerViews());
        // Frames alone would not show a lost tail. The sample count checks that the stretch after
        // the last edge survived each format as well.
        EXPECT_NE(run.out.find("\"samples\":200000"), std::string::npos) << Lines(run.out).back();
    }
}

// ------------------------------------------------------------ exact outputs

class ShortSignalOutput : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(rawPath, RawSamples(*ShortSignal().ToCapture())); }
    // Inside this fixture the name hides the free function Decode that SimulatedFormats uses: here
    // the built program is run on the raw file. The rate is passed because raw samples carry none.
    Outcome Decode(std::vector<std::string> extra) {
        std::vector<std::string> args{"decode", rawPath, "--samplerate", "1M"};
        args.insert(args.end(), extra.begin(), extra.end());
        return RunProgram(args);
    }
    ScratchDir dir;
    // Must stay declared after dir, because members are initialised in declaration order and this
    // one uses the folder's path.
    std::string rawPath = dir / "short.raw";
};

TEST_F(ShortSignalOutput, JsonLinesInTheOrderThePluginAddedThem) {
    const Outcome run = Decode({"--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    // The numbers follow from halves of 58 and 100 samples. Fourteen one bits take 28 x 58 = 1624
    // samples, and the frame starts one sample after its first edge. The start bit takes 200 more
    // with its marker in the middle, at 1724, so the first byte starts at 1825. 0x37 has five ones
    // and three zeros, 580 + 600 = 1180 samples, and ends at 3004.
    const std::vector<std::string> expected{
        R"j({"frame":0,"start":1,"end":1624,"kind":"Preamble","value":14,"flags":0,"text":"Preamble (14)"})j",
        R"j({"marker":11,"sample":1724})j",
        R"j({"frame":1,"start":1825,"end":3004,"kind":"Data","value":55,"flags":0,"text":"0x37"})j",
        R"j({"marker":11,"sample":3104})j",
        R"j({"frame":2,"start":3205,"end":4468,"kind":"Data","value":116,"flags":0,"text":"0x74"})j",
        R"j({"marker":11,"sample":4568})j",
        R"j({"frame":3,"start":4669,"end":6016,"kind":"Checksum","value":67,"flags":0,"text":"Checksum 0x43"})j",
        R"j({"marker":10,"sample":6074})j",
        R"j({"frame":4,"start":6133,"end":7756,"kind":"Preamble","value":14,"flags":0,"text":"Preamble (14)"})j",
        R"j({"marker":11,"sample":7856})j",
        R"j({"frame":5,"start":7957,"end":9388,"kind":"Data","value":3,"flags":0,"text":"0x03"})j",
        R"j({"marker":11,"sample":9488})j",
        R"j({"frame":6,"start":9589,"end":10684,"kind":"Data","value":63,"flags":0,"text":"0x3F"})j",
        R"j({"marker":11,"sample":10784})j",
        R"j({"marker":9,"sample":11474})j",
        R"j({"frame":7,"start":10885,"end":12064,"kind":"Checksum","value":15421,"flags":128,"text":"Checksum 0x3D expected 0x3C"})j",
        R"j({"marker":10,"sample":12122})j",
        R"j({"summary":{"packets":2,"frames":{"Preamble":2,"Data":4,"Checksum":2,"Unknown":0},"flagged":1,"markers":{"9":1,"10":2,"11":6},"samples":12181,"sampleRate":1000000,"edges":168}})j",
    };
    // The full list is compared, so order counts too: error marker 9 comes before the checksum
    // frame it belongs to. That frame's value 15421 is 0x3C3D, the expected byte above the
    // received one. The 168 edges are two packets of 42 bits with two half-bits each.
    EXPECT_EQ(Lines(run.out), expected);
}

TEST_F(ShortSignalOutput, PacketLinesInTheChosenBase) {
    struct Case {
        const char* base;
        std::string first;
        std::string second;
    };
    // The time is the preamble's start divided by the rate: sample 6133 at 1 MHz is 0.006133 s.
    // The base changes the bytes and the expected checksum (0x3C is 60) but not the preamble
    // count.
    const std::vector<Case> cases{
        {"hex", "0.000001  preamble 14  bytes 0x37 0x74 0x43  checksum ok",
         "0.006133  preamble 14  bytes 0x03 0x3F 0x3D  checksum BAD (expected 0x3C)"},
        {"dec", "0.000001  preamble 14  bytes 55 116 67  checksum ok",
         "0.006133  preamble 14  bytes 3 63 61  checksum BAD (expected 60)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.base);
        const Outcome run = Decode({"--packets", "--base", c.base});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_GE(lines.size(), 3u) << run.out;
        EXPECT_EQ(lines[0], c.first);
        EXPECT_EQ(lines[1], c.second);
        // An empty line separates the packets from the summary.
        EXPECT_EQ(lines[2], "");
        EXPECT_EQ(lines[3], "packets:        2");
    }
}

TEST_F(ShortSignalOutput, ExportIsThePluginsCsvAndReplacesAnOldFile) {
    const std::string exportPath = dir / "frames.csv";
    // Old content makes the exact comparison below also prove that the file is replaced and not
    // appended to.
    WriteFile(exportPath, "stale content that must go\n");
    const Outcome run = Decode({"--quiet", "--export", exportPath});
    ASSERT_EQ(run.status, 0) << run.err;
    // Times are the frame starts in seconds. The preamble's value is its bit count, 14 = 0x0E, and
    // the bad checksum appears as the received 0x3D alone, without the expected byte that the JSON
    // value carries.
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

TEST(ProgramExport, AFileCutShortIsReportedNotPassedOffAsWhole) {
    ScratchDir dir;
    const std::string exportPath = dir / "frames.csv";
    // Files may grow to 4 KiB: the export of 1 s of signal (about 14 KiB) is cut
    // short, as on a full disk, while the summary and the message still fit.
    const Outcome run = RunProgram({"decode", "--quiet", "--export", exportPath}, "", [] {
        // By default SIGXFSZ kills a process that writes past its limit. When it is ignored the
        // write fails with an error instead, which the program can report. Both this setting and
        // the limit survive the exec.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.err.find(exportPath + ": the export is incomplete"), std::string::npos)
        << run.err;
    // The size equals the limit exactly, which proves that the export ran into it and that the
    // partial file is left in place.
    EXPECT_EQ(fs::file_size(exportPath), 4096u);
}

TEST_F(ShortSignalOutput, TableRowsCarryKindValueAndLongestBubble) {
    const Outcome run = Decode({"--markers"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> lines = Lines(run.out);
    // Eight frames and nine markers give 17 rows; the rest of the lines checked for here come from
    // around them, such as the summary.
    ASSERT_GT(lines.size(), 20u) << run.out;
    // The table value is the plug-in's table text: the wrong checksum keeps the
    // expected byte above the received one.
    EXPECT_NE(run.out.find("Checksum  0x3C3D"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("Checksum 0x3D expected 0x3C"), std::string::npos);
    EXPECT_NE(run.out.find("marker    9"), std::string::npos);
    EXPECT_NE(run.out.find("flagged frames: 1"), std::string::npos);
    EXPECT_NE(run.out.find("markers:        1 error (9), 2 packet end (10), 6 start bit (11)"),
              std::string::npos);
    EXPECT_NE(run.out.find("0.012181 s, 12181 samples at 1 MHz, 168 edges"), std::string::npos);
}

// ------------------------------------------------------------ bad input

// Lower-case copy, so that a message is matched whatever its capitals.
std::string Lower(std::string text) {
    // tolower is undefined for negative values other than EOF, so each char goes through unsigned
    // char first.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

TEST(ProgramBadInput, OneLineNamingTheFileAndExitStatus2) {
    ScratchDir dir;
    // A valid packet, so that a case using it fails because of the one thing wrong in that case
    // and not because of its samples.
    const std::string goodSamples =
        RawSamples(*DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43}).ToCapture());
    const std::string sr = dir / "bad.sr";
    const std::string vcd = dir / "bad.vcd";
    const std::string csv = dir / "bad.csv";
    const std::string raw = dir / "good.raw";
    const std::string vcdHead =
        "$timescale 1us $end\n$var wire 1 ! dcc $end\n$enddefinitions $end\n";
    struct Case {
        const char* name;
        std::function<void()> prepare;
        std::vector<std::string> args;
        std::string named;    // the file the message must name
        std::string message;  // a part of what it says is wrong
        // May be found only while reading, after good data: then the summary of
        // what came before is shown, and it says the capture is damaged.
        bool whileReading = false;
    };
    // For cases whose failure does not depend on any file being prepared.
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
        {"sample rate below the analyzer's minimum", goodRaw,
         {"decode", raw, "--samplerate", "500k"}, raw, "500000 Hz is below the 1000000 Hz"},
        {"unknown channel lists the channels there are",
         [&] { WriteZip(sr, {{"metadata", Metadata("1 MHz", 1, "data")}, {"logic-1-1", goodSamples}}); },
         {"decode", sr, "--channel", "clock"}, sr, "'clock'; the capture has 0 'data'"},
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
        {"option the command does not have", none,
         {"decode", "--bogus"}, "--bogus", "railsnoop --help"},
        {"plug-in that is not there", none,
         {"info", "--plugin", dir / "libNothing.so"}, "libNothing.so", "--plugin"},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cases share the file names above, so each one must rewrite its input right before its
        // run; otherwise it would read what an earlier case left behind.
        c.prepare();
        const Outcome run = RunProgram(c.args);
        EXPECT_EQ(run.status, 2) << run.out << run.err;
        const std::vector<std::string> lines = Lines(run.err);
        // Exactly one line: a second message, or a stray warning, fails the case as well.
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_NE(lines[0].find(c.named), std::string::npos) << lines[0];
        EXPECT_NE(Lower(lines[0]).find(Lower(c.message)), std::string::npos) << lines[0];
        // A case with whileReading may still print nothing, if the fault is found before any
        // result is shown. If it prints a summary, that must mention the damage; the leading
        // newline in the search text requires this on a line of its own, after the first.
        if (c.whileReading && !run.out.empty()) {
            EXPECT_NE(run.out.find("\ndamaged:        "), std::string::npos) << run.out;
        } else {
            EXPECT_EQ(run.out, "") << "nothing is passed off as a result";
        }
    }
}

TEST(ProgramBadInput, EmptyCaptureDecodesToNothing) {
    ScratchDir dir;
    // Zero bytes are a whole number of samples, so this is a valid capture of length 0 and not bad
    // input: the status is 0 and the summary still lists each frame kind, while the marker object
    // is empty.
    WriteFile(dir / "empty.raw", "");
    const Outcome run = RunProgram({"decode", dir / "empty.raw", "--samplerate", "1M", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.out,
        R"j({"summary":{"packets":0,"frames":{"Preamble":0,"Data":0,"Checksum":0,"Unknown":0},"flagged":0,"markers":{},"samples":0,"sampleRate":1000000,"edges":0}})j"
        "\n");
}

TEST(ProgramBadInput, DamageAfterGoodDataShowsAndExportsWhatCameBefore) {
    ScratchDir dir;
    // One good packet as value changes, then a line that is no VCD at all.
    const DccSignal signal = DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43});
    // The rate is 1 MHz and the timescale 1 us, so an edge's sample number can be written directly
    // as a VCD time. The value 1 at time 0 has to agree with level below.
    std::string vcd = "$timescale 1us $end\n$var wire 1 ! dcc $end\n$enddefinitions $end\n#0\n1!\n";
    bool level = true;
    for (U64 edge : signal.Edges()) {
        level = !level;
        vcd += "#" + std::to_string(edge) + "\n" + (level ? "1!" : "0!") + "\n";
    }
    vcd += "this is where the file was cut off and overwritten\n";
    WriteFile(dir / "cut.vcd", vcd);
    const std::string exportPath = dir / "cut.csv";
    const Outcome run =
        RunProgram({"decode", dir / "cut.vcd", "--packets", "--export", exportPath});
    // Results are shown and exported, yet the status still reports failure, so a script cannot
    // take the partial output for a complete one.
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Lines(run.out).at(0), "0.000001  preamble 14  bytes 0x37 0x74 0x43  checksum ok");
    // One header line, one preamble and three bytes make five lines.
    EXPECT_EQ(Lines(ReadFile(exportPath)).size(), 5u) << "header and the four frames decoded";
    EXPECT_NE(run.err.find("cut.vcd"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
}

// ------------------------------------------------------------ real captures

struct Packet {
    std::vector<unsigned> bytes;  // the error-detection byte last
    bool checksumOk = false;
    // Compares the bytes and the checksum verdict; the position in the capture is not part of a
    // packet, so a reference list needs no times.
    bool operator==(const Packet&) const = default;
};

// GoogleTest finds this by argument-dependent lookup when a comparison fails, so it has to stay in
// the same namespace as Packet. Bytes are printed in decimal.
void PrintTo(const Packet& packet, std::ostream* os) {
    *os << "[";
    for (unsigned byte : packet.bytes) *os << byte << " ";
    *os << (packet.checksumOk ? "ok]" : "bad]");
}

// Complete packets of a --json run that lie wholly inside the capture: a
// preamble opens one, a checksum ends it. A preamble whose first half-bit is
// the capture's first width began before the capture, so its packet does not
// count. firstStart is where the first counted packet begins.
std::vector<Packet> JsonPackets(const std::string& out, U64* firstStart = nullptr) {
    std::vector<Packet> packets;
    // Empty while no packet is in progress. Data and checksum frames that arrive then are dropped,
    // which discards the tail of a packet whose preamble was not captured.
    std::optional<Packet> open;
    U64 openStart = 0;
    for (const FrameView& frame : JsonFrames(out)) {
        if (frame.kind == 0) {
            // A new preamble replaces whatever was open, so a packet that broke off before its
            // checksum is not counted.
            open = Packet{};
            openStart = frame.start;
        } else if (open && frame.kind == 1) {
            open->bytes.push_back(static_cast<unsigned>(frame.value));
        } else if (open && frame.kind == 2) {
            // The low byte is the received one. A wrong checksum has the expected byte above it:
            // 15421 & 0xFF is 61, or 0x3D.
            open->bytes.push_back(static_cast<unsigned>(frame.value & 0xFF));
            open->checksumOk = frame.flags == 0;
            // A preamble that opens at the very beginning has start 1, as frame 0 of the short
            // signal does, so it may be the rest of a longer one.
            if (openStart > 1) {
                // Set once, for the first packet counted, and left untouched when there is none,
                // so the caller must initialise its variable.
                if (packets.empty() && firstStart) *firstStart = openStart;
                packets.push_back(*open);
            }
            open.reset();
        }
    }
    return packets;
}

// The reference list: every packet that lies wholly inside the capture.
std::vector<Packet> ReferencePackets(const fs::path& path) {
    std::vector<Packet> packets;
    for (const std::string& line : Lines(ReadFile(path))) {
        // The lines are matched as text, including the single space after each colon. A line
        // written differently is skipped without notice, and a missing file gives an empty list;
        // the caller asserts that the list is not empty for this reason.
        const std::size_t open = line.find("\"bytes\": [");
        if (line.find("\"inside\": true") == std::string::npos || open == std::string::npos) {
            continue;
        }
        const std::size_t begin = open + std::string("\"bytes\": [").size();
        std::string list = line.substr(begin, line.find(']', begin) - begin);
        // With commas turned into spaces the stream can read the numbers one after another: "55,
        // 116, 67" gives three bytes.
        std::replace(list.begin(), list.end(), ',', ' ');
        Packet packet;
        std::istringstream numbers(list);
        for (unsigned byte; numbers >> byte;) packet.bytes.push_back(byte);
        packet.checksumOk = line.find("\"checksum_ok\": true") != std::string::npos;
        packets.push_back(packet);
    }
    return packets;
}

TEST(ProgramRealCaptures, PacketsEqualTheReferenceWithNoErrorMarkers) {
    const fs::path folder = SHARED_CAPTURES_DIR;
    // The captures may be absent on a given machine, so their absence skips the test and does not
    // fail it.
    if (!fs::is_directory(folder)) GTEST_SKIP() << "no real captures at " << folder;
    int checked = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() != ".sr") continue;
        fs::path reference = entry.path();
        // Pairs files by name: x.sr belongs to x.packets.jsonl. A capture without such a list is
        // passed over.
        reference.replace_extension(".packets.jsonl");
        if (!fs::exists(reference)) continue;
        SCOPED_TRACE(entry.path().filename().string());
        const Outcome run = RunProgram({"decode", entry.path(), "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<Packet> expected = ReferencePackets(reference);
        ASSERT_FALSE(expected.empty());
        U64 firstStart = 0;
        // This call also sets firstStart, so it has to come before the marker loop, which uses it
        // to ignore markers ahead of the first whole packet.
        EXPECT_EQ(JsonPackets(run.out, &firstStart), expected);
        // A capture that starts inside a preamble rightly shows a short one
        // there; from the first whole packet on there is no error.
        for (const MarkerView& marker : JsonMarkers(run.out)) {
            if (marker.sample < firstStart) continue;
            EXPECT_NE(marker.type, 9u) << "error marker at sample " << marker.sample;
        }
        ++checked;
    }
    // Without this the test would pass although no capture had been compared.
    if (checked == 0) GTEST_SKIP() << "no capture with a reference list in " << folder;
}

// ------------------------------------------------------------ other tools

bool HaveSigrokCli() {
    // The status is 0 only when the shell finds the command and it succeeds, so a missing tool
    // reads as false.
    return std::system("sigrok-cli --version >/dev/null 2>&1") == 0;
}

TEST(ProgramOtherTools, SigrokCliOpensWhatSimulateWrites) {
    if (!HaveSigrokCli()) GTEST_SKIP() << "sigrok-cli is not installed";
    ScratchDir dir;
    const std::string sr = dir / "sim.sr";
    const std::string vcd = dir / "sim.vcd";
    const std::string converted = dir / "converted.sr";
    ASSERT_EQ(RunProgram({"simulate", "-o", sr, "--duration", "100ms"}).status, 0);
    ASSERT_EQ(RunProgram({"simulate", "-o", vcd, "--duration", "100ms"}).status, 0);
    // sigrok-cli reads both and writes the VCD back out as its own session.
    ASSERT_EQ(std::system(("sigrok-cli -i '" + sr + "' --show >/dev/null 2>&1").c_str()), 0);
    // The input format is named explicitly with -I vcd, and the result goes back through the
    // program below, which checks the VCD that simulate wrote by way of another tool's reader.
    ASSERT_EQ(std::system(("sigrok-cli -i '" + vcd + "' -I vcd -o '" + converted +
                           "' -O srzip"
                           " >/dev/null 2>&1")
                              .c_str()),
              0);
    const Outcome fromSr = RunProgram({"decode", sr, "--json"});
    const Outcome fromConverted = RunProgram({"decode", converted, "--json"});
    ASSERT_EQ(fromSr.status, 0) << fromSr.err;
    ASSERT_EQ(fromConverted.status, 0) << fromConverted.err;
    // Two whole cycles of 39,195 samples carry 46 frames, and the third, cut at 100,000, adds the
    // rest. The bound keeps two nearly empty lists from passing as equal.
    EXPECT_GT(JsonFrames(fromSr.out).size(), 50u);
    EXPECT_EQ(JsonFrames(fromConverted.out), JsonFrames(fromSr.out));
}

// ------------------------------------------------------------ the program itself

TEST(ProgramCommandLine, HelpHasExamplesForEveryCommandAndVersionIsShown) {
    // Each command's help shows its own usage, an option of its own and examples.
    const std::vector<std::pair<std::string, std::string>> commands{
        {"decode", "--packets"}, {"simulate", "--output"}, {"info", "--plugin"}};
    for (const auto& [command, option] : commands) {
        SCOPED_TRACE(command);
        const Outcome run = RunProgram({command, "--help"});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("Usage: railsnoop " + command), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(option), std::string::npos);
        EXPECT_NE(run.out.find("Examples:\n  railsnoop " + command), std::string::npos);
    }
    const Outcome version = RunProgram({"--version"});
    EXPECT_EQ(version.status, 0);
    // rfind with position 0 can match only at the very start, so this tests for a prefix.
    EXPECT_EQ(version.out.rfind("railsnoop ", 0), 0u) << version.out;
}

TEST(ProgramCommandLine, InfoShowsTheControlsAndTheSettingsText) {
    const Outcome run = RunProgram({"info"});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const char* part : {"Analyzer:             DCC", "1000000 Hz", "\"DCC data line\"",
                             "\"Display strict timing errors\"", "\"Export as text/csv file\"",
                             ".txt", ".csv", "\"DCC\": none chosen"}) {
        // Looks for each part on its own and prints the missing one, so the layout of the report
        // may change without breaking the test.
        EXPECT_NE(run.out.find(part), std::string::npos) << part << "\n" << run.out;
    }
}

TEST(ProgramCommandLine, StrictAndSettingsTextChooseTheProfile) {
    // Packet C of the simulated cycle has a 12-bit preamble: flagged only when
    // strict timing is on, whether by the check box or by settings text.
    const Outcome standard = RunProgram({"decode", "--duration", "40ms", "--json"});
    const Outcome strict = RunProgram({"decode", "--duration", "40ms", "--json", "--strict"});
    ASSERT_EQ(strict.status, 0) << strict.err;
    // Counts output lines whose flags are exactly 128, so frames with no flag are left out.
    const auto flagged = [](const std::string& out) {
        const std::vector<std::string> lines = Lines(out);
        return std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("\"flags\":128") != std::string::npos;
        });
    };
    EXPECT_EQ(flagged(standard.out), 1);  // packet D's checksum
    EXPECT_EQ(flagged(strict.out), 2);    // and packet C's preamble

    auto session = NewSession();
    ConfigureSession(*session, true);
    // The settings text is produced by a plug-in session with strict timing on, not typed in here,
    // so the test follows the text format if that changes.
    const Outcome loaded = RunProgram(
        {"decode", "--duration", "40ms", "--json", "--settings", session->SaveSettings()});
    ASSERT_EQ(loaded.status, 0) << loaded.err;
    EXPECT_EQ(JsonFrames(loaded.out), JsonFrames(strict.out));
}

// Reads what the child has written to the pipe until `wanted` shows up, the
// pipe closes, or a generous deadline passes (a hang must fail, not block).
bool WaitForText(int fd, std::string& seen, const std::string& wanted) {
    // The steady clock is used because a change of the system time must not shorten or stretch the
    // wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Earlier output is searched before anything is read, and seen keeps growing across calls, so
    // a second wait loses nothing the first one took in.
    while (seen.find(wanted) == std::string::npos) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd watch{fd, POLLIN, 0};
        // Waits at most 100 ms at a time so that the deadline is looked at even when the child is
        // silent. A timeout and an interrupted poll both lead to another round.
        if (poll(&watch, 1, 100) <= 0) continue;
        char buffer[4096];
        const ssize_t got = read(fd, buffer, sizeof buffer);
        // A closed pipe also wakes poll, and read then returns 0; that ends the wait without
        // running to the deadline.
        if (got <= 0) return false;
        seen.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
}

TEST(ProgramCommandLine, FramesFromAStreamAppearBeforeItEnds) {
    const std::string samples = RawSamples(*ShortSignal().ToCapture());
    int toChild[2];
    int fromChild[2];
    ASSERT_EQ(pipe(toChild), 0);
    ASSERT_EQ(pipe(fromChild), 0);
    const pid_t child = fork();
    if (child == 0) {
        dup2(toChild[0], 0);
        dup2(fromChild[1], 1);
        // The child would otherwise hold a write end of its own standard input and never see the
        // input end, even after the parent closed its copy.
        close(toChild[1]);
        close(fromChild[0]);
        // The argument list is variadic, so the terminating null needs the cast to be passed as a
        // char pointer.
        execl(RAILSNOOP_PROGRAM_PATH, RAILSNOOP_PROGRAM_PATH, "decode", "-", "--samplerate", "1M",
              "--json", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(toChild[0]);
    // While the parent held this write end, reading from the child would not report the end of its
    // output after it exits.
    close(fromChild[1]);
    // If the child dies early, a write to it now returns an error that the checks below report,
    // instead of killing the test process. It is set after the fork, so the child does not inherit
    // it.
    signal(SIGPIPE, SIG_IGN);
    // The first packet only; standard input stays open.
    const std::string firstPacket = samples.substr(0, 6300);
    ASSERT_EQ(write(toChild[1], firstPacket.data(), firstPacket.size()),
              static_cast<ssize_t>(firstPacket.size()));
    std::string seen;
    // Only the first packet has been sent and the input is still open, so a checksum seen now
    // proves that frames are printed as they are decoded.
    const bool early = WaitForText(fromChild[0], seen, "\"kind\":\"Checksum\"");
    const std::string rest = samples.substr(firstPacket.size());
    EXPECT_EQ(write(toChild[1], rest.data(), rest.size()), static_cast<ssize_t>(rest.size()));
    // Closing the last write end is what ends the child's input; until then it has no reason to
    // print its summary.
    close(toChild[1]);
    // Frame lines come before the summary, so once its opening shows up all of them are complete
    // in seen.
    WaitForText(fromChild[0], seen, "{\"summary\"");
    close(fromChild[0]);
    int status = 0;
    waitpid(child, &status, 0);
    // Checked only after the child has been waited for, so that a failure here does not leave it
    // running.
    EXPECT_TRUE(early) << "no frame before the end of the input; seen:\n" << seen;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<FrameView> frames = JsonFrames(seen);
    // Both packets must be there, which shows that splitting the input in the middle of the second
    // preamble lost nothing.
    EXPECT_EQ(std::count_if(frames.begin(), frames.end(),
                            [](const FrameView& frame) { return frame.kind == 2; }),
              2)
        << seen;
}
