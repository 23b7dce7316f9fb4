// Bad input of every kind given to the built program, in one table with one
// runner: missing and damaged files, hostile archives, text that runs on
// without end, readers' own complaints, and command lines the program cannot
// follow. Each row ends in one line on standard error that names the file (or
// the option) and says what is wrong, with exit status 2 unless the row says
// otherwise; never a crash, a hang, unbounded memory, or raw file bytes on the
// terminal. Where the damage comes after good data, the packets before it are
// shown and exported, and the summary says the capture is damaged; otherwise
// nothing is passed off as a result.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/LiveProgram.h"
#include "support/ProgramRun.h"
#include "support/SanitizerShadow.h"
#include "support/ZipBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program may use this much address space; a reader that believes a
// claimed size of gigabytes runs out of it and fails the row.
constexpr rlim_t AddressSpaceLimit = rlim_t{2} << 30;
// Only a hang reaches this; no row measures time.
constexpr auto HangGuard = 120s;

// ---------------------------------------------------------------- the table

// What a row runs, made in the row's scratch folder.
struct Invocation {
    std::vector<std::string> args;  // after the program's name
    fs::path standardInput;         // a file as standard input; none: empty input
    std::string named;              // what the line on standard error must name
    bool decodes = true;            // a decode with --json: a summary may follow good data
    fs::path exportPath;            // the export of a decode, when it has one
};

struct Row {
    std::string name;
    std::function<Invocation(const fs::path& dir)> make;
    std::string message;  // a part of the line on standard error (any case), said once
    int status = 2;
    // Damage after good data: the fewest whole packets shown (and exported,
    // when the run exports) before it. 0: the input is bad from the start.
    std::size_t packetsBefore = 0;
    // The longest the line may be, quoting a word of the input; 0: no bound.
    std::size_t longest = 0;
};

// decode FILE --json, the file written with bytes.
Invocation Decode(const fs::path& file, std::vector<std::string> options = {}) {
    Invocation run;
    run.args = {"decode", file.string(), "--json", "--no-progress"};
    run.args.insert(run.args.end(), options.begin(), options.end());
    run.named = file.string();
    return run;
}

Invocation DecodeBytes(const fs::path& dir, const std::string& name, const std::string& bytes,
                       std::vector<std::string> options = {}) {
    WriteFile(dir / name, bytes);
    return Decode(dir / name, std::move(options));
}

// Any command line; nothing may come on standard output.
Invocation Command(std::vector<std::string> args, std::string named) {
    Invocation run;
    run.args = std::move(args);
    run.named = std::move(named);
    run.decodes = false;
    return run;
}

// Lower-case copy, so that a message is matched whatever its capitals.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// The one runner: the program bounded in memory by the address-space limit
// (under AddressSanitizer by its own allocation and RSS limits instead) and in
// time by the hang guard.
Outcome RunBounded(const Invocation& run) {
    RunOptions options;
    options.standardInputFile = run.standardInput;
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.environment = {std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                           ":max_allocation_size_mb=2048:allocator_may_return_null=1"
                           ":hard_rss_limit_mb=2048"};
    options.childSetup = [] {
        if (!SanitizerShadow) {
            const struct rlimit limit { AddressSpaceLimit, AddressSpaceLimit };
            setrlimit(RLIMIT_AS, &limit);
        }
    };
    options.hangGuard = HangGuard;
    return RunProgram(run.args, options);
}

void ExpectOneClearLine(const Row& row, const Invocation& run, const Outcome& outcome) {
    ASSERT_FALSE(outcome.timedOut) << "the program hung";
    ASSERT_EQ(outcome.signal, 0) << "the program was killed by signal " << outcome.signal
                                 << "; standard error: " << outcome.err;
    EXPECT_EQ(outcome.status, row.status) << outcome.err;
    if (row.status == 0) {
        EXPECT_EQ(outcome.err, "");
        EXPECT_NE(outcome.out.find("\"kind\":\"Checksum\""), std::string::npos) << "no packet";
        return;
    }
    // One line, the file or option it names, what is wrong said once.
    ASSERT_EQ(Lines(outcome.err).size(), 1u) << outcome.err;
    EXPECT_EQ(outcome.err.back(), '\n') << outcome.err;
    EXPECT_EQ(outcome.err.rfind("railsnoop: ", 0), 0u) << outcome.err;
    EXPECT_NE(outcome.err.find(run.named), std::string::npos) << "names no " << run.named;
    if (!row.message.empty()) {
        EXPECT_EQ(Count(Lower(outcome.err), Lower(row.message)), 1u) << outcome.err;
    }
    if (row.longest > 0) {
        EXPECT_LE(outcome.err.size(), row.longest) << outcome.err;
    }
    // Nothing raw from the file: no control byte but the line's end.
    for (std::size_t i = 0; i + 1 < outcome.err.size(); ++i) {
        EXPECT_GE(static_cast<unsigned char>(outcome.err[i]), 0x20) << "raw byte at " << i;
    }
    if (!run.decodes) {
        EXPECT_EQ(outcome.out, "") << "nothing is passed off as a result";
        return;
    }
    // Output is never passed off as whole: a summary, if any, says damaged.
    if (outcome.out.find("{\"summary\"") != std::string::npos) {
        EXPECT_NE(outcome.out.find("\"damaged\""), std::string::npos) << "summary not marked";
    }
    if (row.packetsBefore == 0) return;
    EXPECT_NE(outcome.err.find("damaged"), std::string::npos) << outcome.err;
    const std::size_t shown = Count(outcome.out, "\"kind\":\"Checksum\"");
    EXPECT_GE(shown, row.packetsBefore) << "packets decoded before the damage were lost";
    EXPECT_NE(outcome.out.find("{\"summary\""), std::string::npos) << "no summary after frames";
    if (!run.exportPath.empty()) {
        const std::string exported = ReadFile(run.exportPath);
        EXPECT_GE(Count(exported, "Checksum"), shown) << "the export lost frames: " << exported;
    }
}

// ------------------------------------------------ hostile archives and text

constexpr U32 Rate = 1'000'000;

// Samples of the simulated signal: 300 ms, about 40 packets.
const std::string& Samples() {
    static const std::string samples = RawSamples(*SimulatedCapture(300'000, Rate));
    return samples;
}

std::string Slice(std::size_t part, std::size_t parts) {
    const std::size_t size = Samples().size() / parts;
    return Samples().substr(part * size, part + 1 == parts ? std::string::npos : size);
}

// A good session of three chunks, as a builder to spoil.
ZipBuilder Session(const std::string& metadata = Metadata("1 MHz")) {
    ZipBuilder zip;
    zip.Add("version", "2", false);
    zip.Add("metadata", metadata);
    for (std::size_t i = 0; i < 3; ++i) zip.Add("logic-1-" + std::to_string(i + 1), Slice(i, 3));
    return zip;
}

std::string ThirtyThousandEntriesOnOneChunk() {
    ZipBuilder zip = Session();
    const ZipBuilder::Entry chunk = zip.directory.back();
    for (int i = 4; i <= 30'000; ++i) {
        ZipBuilder::Entry copy = chunk;
        copy.name = "logic-1-" + std::to_string(i);
        zip.directory.push_back(copy);
    }
    return zip.Bytes();
}

// Entry logic-1-4 lies inside the stored data of logic-1-3: each header
// agrees with its directory entry, the bytes are shared.
std::string EntryInsideAnother() {
    ZipBuilder zip = Session();
    std::string inner;
    ZipBuilder::Entry hidden = ZipBuilder::Describe("logic-1-4", Slice(0, 3), true, inner);
    const std::string record = ZipBuilder::LocalRecord(hidden, inner);
    const ZipBuilder::Entry outer = zip.Add("logic-1-3x", record, false);
    zip.directory.pop_back();
    zip.directory.pop_back();  // logic-1-3 itself
    ZipBuilder::Entry renamed = outer;
    (void)renamed;
    hidden.offset = outer.offset + 30 + outer.name.size();
    zip.directory.push_back(outer);
    zip.directory.back().name = "logic-1-3x";
    zip.directory.push_back(hidden);
    return zip.Bytes();
}

// 3,000 chunks that each claim 1 GiB from a few hundred compressed bytes.
std::string ThreeThousandChunksOfOneGiB() {
    ZipBuilder zip;
    zip.Add("metadata", Metadata("1 MHz"));
    for (int i = 1; i <= 3'000; ++i) {
        zip.Add("logic-1-" + std::to_string(i), Slice(0, 1000), true, U64{1} << 30);
    }
    return zip.Bytes();
}

// Good packets, then chunks of 32 MiB whose every sample is an edge, each a
// few kilobytes deflated: edges eight bytes each would fill gigabytes.
std::string ChunksOfEdgesOnly() {
    ZipBuilder zip = Session();
    std::string toggling(32 << 20, '\0');
    for (std::size_t i = 1; i < toggling.size(); i += 2) toggling[i] = 1;
    for (int i = 4; i <= 6; ++i) zip.Add("logic-1-" + std::to_string(i), toggling);
    return zip.Bytes();
}

std::string Spoiled(const std::function<void(ZipBuilder&)>& spoil) {
    ZipBuilder zip = Session();
    spoil(zip);
    return zip.Bytes();
}

// A session whose entry `lying` claims declared bytes in both its headers.
std::string Declaring(const std::string& lying, U64 declared) {
    ZipBuilder zip;
    const auto claim = [&](const std::string& name) {
        return name == lying ? std::optional<U64>(declared) : std::nullopt;
    };
    zip.Add("metadata", Metadata("1 MHz"), true, claim("metadata"));
    zip.Add("logic-1-1", Samples(), true, claim("logic-1-1"));
    return zip.Bytes();
}

// A stored entry whose data no longer matches its CRC.
std::string FlippedStoredMetadata() {
    ZipBuilder zip;
    zip.Add("metadata", Metadata("1 MHz"), false);
    zip.Add("logic-1-1", Samples());
    std::string bytes = zip.Bytes();
    const std::size_t at = bytes.find("samplerate=1 MHz");
    bytes[at + 11] = '2';  // 2 MHz: a different rate, silently
    return bytes;
}

const std::string& Csv() {
    static const std::string csv = CsvTransitions(*SimulatedCapture(300'000, Rate));
    return csv;
}

// The simulated signal as a value change dump of one wire.
std::string Vcd() {
    const auto capture = SimulatedCapture(300'000, Rate);
    std::string vcd = "$timescale 1 us $end\n$var wire 1 ! DCC $end\n$enddefinitions $end\n";
    bool level = capture->InitialLevel() == BitHigh;
    vcd += "#0\n" + std::string(level ? "1" : "0") + "!\n";
    for (U64 i = 0; i < capture->EdgeCount(); ++i) {
        level = !level;
        vcd += "#" + std::to_string(capture->Edge(i)) + "\n" + (level ? "1" : "0") + "!\n";
    }
    return vcd;
}

// Text that runs on for more than 1 MiB without a break.
const std::string Endless(3 << 20, 'x');

std::string CutInsideThirdChunk() {
    const std::string whole = Session().Bytes();
    return Session().Entries().substr(0, whole.size() - 800);
}

struct Input {
    std::string file;  // bytes of the capture
    std::string name = "capture.sr";
    std::vector<std::string> options = {};
    bool onStandardInput = false;
};

struct Hole {
    const char* name;
    std::function<Input()> make;
    int status;
    std::string message;        // part of the line on standard error
    bool keepsPackets = false;  // damage after good data: packets before it shown
};

// Holes a probe of the program found.
const Hole Holes[] = {
    {"30000 directory entries on one chunk",
     [] { return Input{ThirtyThousandEntriesOnOneChunk()}; }, 2,
     "its zip directory and entries disagree"},
    {"overlapping entries", [] { return Input{EntryInsideAnother()}; }, 2,
     "entries 'logic-1-3x' and 'logic-1-4' overlap"},
    {"duplicate names",
     [] { return Input{Spoiled([](ZipBuilder& zip) { zip.Add("logic-1-2", Slice(1, 3)); })}; }, 2,
     "two of its entries have one name"},
    {"3000 chunks of 1 GiB", [] { return Input{ThreeThousandChunksOfOneGiB()}; }, 2,
     "claims 1073741824 bytes from"},
    {"chunks whose every sample is an edge", [] { return Input{ChunksOfEdgesOnly()}; }, 0, ""},
    {"a chunk longer than declared", [] { return Input{Declaring("logic-1-1", 1000)}; }, 2,
     "holds more than the 1000 bytes the archive declares"},
    {"metadata read to its end: CRC", [] { return Input{FlippedStoredMetadata()}; }, 2,
     "cannot read its 'metadata': its CRC does not match its content"},
    {"metadata shorter than declared",
     [] { return Input{Declaring("metadata", Metadata("1 MHz").size() + 10)}; }, 2,
     "cannot read its 'metadata': it ends after"},
    {"a chunk number that does not fit",
     [] {
         return Input{Spoiled(
             [](ZipBuilder& zip) { zip.Add("logic-1-99999999999999999999999", Slice(2, 3)); })};
     },
     2, "sample chunk 'logic-1-99999999999999999999999' has a number too large for a chunk"},
    {"a session cut inside a chunk", [] { return Input{CutInsideThirdChunk()}; }, 2,
     "sample chunk 'logic-1-3' is damaged at byte", true},
    {"a session cut before its directory", [] { return Input{Session().Entries()}; }, 2,
     "the session is cut short after sample chunk 'logic-1-3'", true},
    {"a cut session with two entries of one name",
     [] {
         ZipBuilder zip = Session();
         zip.Add("logic-1-2", Slice(1, 3));
         return Input{zip.Entries()};
     },
     2, "it holds two entries named 'logic-1-2'"},
    {"a session on standard input",
     [] {
         Input input{Session().Bytes(), "-", {"--format", "sr"}, true};
         return input;
     },
     0, ""},
    {"a probe name that drives the terminal",
     [] {
         ZipBuilder zip = Session(Metadata("1 MHz", 1, "\x1b]0;owned\x07\x1b[31m"));
         return Input{zip.Bytes(), "capture.sr", {"--channel", "DCC"}};
     },
     2, "0 '\\x1b]0;owned\\x07\\x1b[31m'"},
    {"a metadata line with a NUL and escapes",
     [] {
         ZipBuilder zip = Session(Metadata("1 MHz") + std::string("\x1b[2Jwipe\0rest", 13) + "\n");
         return Input{zip.Bytes()};
     },
     2, "'\\x1b[2Jwipe\\x00rest' is not key=value"},
    {"a VCD token longer than 1 MiB after good data",
     [] {
         return Input{Vcd() + Endless, "capture.vcd"};
     },
     2, "a token longer than 1 MiB starts here ('xxxx", true},
    {"a VCD declaration that never ends",
     [] {
         std::string vcd = "$timescale 1 us $end\n$var wire 1 ! DCC";
         for (int i = 0; i < 200'000; ++i) vcd += " word";
         return Input{vcd, "capture.vcd"};
     },
     2, "line 2: $var has no $end within 64 words"},
    {"a VCD header of more variables than a capture has channels",
     [] {
         std::string vcd = "$timescale 1 us $end\n";
         for (int i = 0; i < 200'000; ++i) vcd += "$var wire 1 v" + std::to_string(i) + " s $end\n";
         return Input{vcd + "$enddefinitions $end\n#0\n0v0\n", "capture.vcd"};
     },
     2, "line 1026: the header declares more than 1024 variables"},
    {"a CSV header of more columns than a capture has channels",
     [] {
         std::string row;
         for (int i = 0; i < 200'000; ++i) row += "0,";
         return Input{row + "0\n" + row + "1\n", "capture.csv", {"--samplerate", "1M"}};
     },
     2, "more than the 1024 a capture can have"},
    {"a CSV line longer than 1 MiB after good data",
     [] {
         return Input{Csv() + Endless + "\n", "capture.csv", {"--samplerate", "1M"}};
     },
     2, "the line is longer than 1 MiB ('xxxx", true},
    {"a CSV file that starts with a byte order mark",
     [] {
         return Input{"\xEF\xBB\xBF" + Csv(), "capture.csv", {"--samplerate", "1M"}};
     },
     0, ""},
    {"a CSV time column in an unknown unit",
     [] {
         std::string csv = Csv();
         csv.replace(0, 4, "time [fortnights]");
         return Input{csv, "capture.csv", {"--samplerate", "1M"}};
     },
     2, "line 1, column 1: the time column's unit 'fortnights' is none of s, ms, us, ns and ps"},
    {"a plug-in that cannot be loaded",
     [] {
         return Input{Session().Bytes(), "capture.sr", {"--plugin", "/nonexistent/lib.so"}};
     },
     2, "--plugin PATH"},
};

Row FromHole(const Hole& hole) {
    Row row;
    row.name = hole.name;
    row.message = hole.message;
    row.status = hole.status;
    row.packetsBefore = hole.keepsPackets ? 1 : 0;
    const std::function<Input()> make = hole.make;
    row.make = [make](const fs::path& dir) {
        const Input input = make();
        Invocation run;
        if (input.onStandardInput) {
            WriteFile(dir / "input", input.file);
            run = Decode("-", input.options);
            run.standardInput = dir / "input";
            run.named = "";
        } else {
            run = DecodeBytes(dir, input.name, input.file, input.options);
        }
        // A plug-in message names the plug-in, not the file.
        if (std::find(input.options.begin(), input.options.end(), "--plugin") !=
            input.options.end()) {
            run.named = "--plugin";
        }
        return run;
    };
    return row;
}

// ------------------------------------------------ files the program is handed

// A few packets at 1 MHz, as one-byte raw samples.
const std::string& GoodSamples() {
    static const std::string samples =
        RawSamples(*DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43}).ToCapture());
    return samples;
}

const char* const VcdHead = "$timescale 1us $end\n$var wire 1 ! dcc $end\n$enddefinitions $end\n";

Invocation Zipped(const fs::path& dir,
                  const std::vector<std::pair<std::string, std::string>>& entries,
                  std::vector<std::string> options = {}) {
    WriteZip(dir / "bad.sr", entries);
    return Decode(dir / "bad.sr", std::move(options));
}

std::vector<Row> FileRows() {
    const auto raw = [](const fs::path& dir, std::vector<std::string> options) {
        return DecodeBytes(dir, "good.raw", GoodSamples(), std::move(options));
    };
    return {
        {"missing file", [](const fs::path& dir) { return Decode(dir / "missing.sr"); },
         "no such file"},
        {"a folder, not a file",
         [](const fs::path& dir) {
             fs::create_directory(dir / "folder.raw");
             return Decode(dir / "folder.raw", {"--samplerate", "1M"});
         },
         "is a folder"},
        {"not a zip",
         [](const fs::path& dir) {
             return DecodeBytes(dir, "bad.sr", "plain text, not an archive");
         },
         "zip"},
        {"zip without metadata",
         [](const fs::path& dir) {
             return Zipped(dir, {{"logic-1-1", GoodSamples()}});
         },
         "metadata"},
        {"zip without sample chunks",
         [](const fs::path& dir) {
             return Zipped(dir, {{"metadata", Metadata("1 MHz")}});
         },
         "logic-1"},
        {"chunk not a whole number of samples",
         [](const fs::path& dir) {
             return Zipped(dir, {{"metadata", Metadata("1 MHz", 2)}, {"logic-1-1", "abc"}});
         },
         "not a whole number of 2-byte samples"},
        {"session without a sample rate",
         [](const fs::path& dir) {
             return Zipped(dir, {{"metadata", Metadata("")}, {"logic-1-1", GoodSamples()}});
         },
         "give one with --samplerate"},
        {"zero sample rate",
         [](const fs::path& dir) {
             return Zipped(dir, {{"metadata", Metadata("0 Hz")}, {"logic-1-1", GoodSamples()}});
         },
         "'0 Hz'"},
        {"raw without a sample rate", [raw](const fs::path& dir) { return raw(dir, {}); },
         "give one with --samplerate"},
        {"sample rate too low even for the coarse reader",
         [raw](const fs::path& dir) {
             return raw(dir, {"--samplerate", "10k"});
         },
         "10 kHz is too low to read DCC"},
        {"unknown channel lists the channels there are",
         [](const fs::path& dir) {
             return Zipped(
                 dir, {{"metadata", Metadata("1 MHz", 1, "data")}, {"logic-1-1", GoodSamples()}},
                 {"--channel", "clock"});
         },
         "'clock'; it has one channel, 0 'data'"},
        {"vcd syntax error",
         [](const fs::path& dir) {
             return DecodeBytes(dir, "bad.vcd", std::string(VcdHead) + "#0\n1!\n#58 0!\n#zz\n");
         },
         "line 7"},
        {"vcd time going backwards",
         [](const fs::path& dir) {
             return DecodeBytes(dir, "bad.vcd",
                                std::string(VcdHead) + "#0\n1!\n#58\n0!\n#30\n1!\n");
         },
         "line 8"},
        {"csv cell that is not a number",
         [](const fs::path& dir) {
             return DecodeBytes(dir, "bad.csv", "time,DCC\n0,1\n0.000058,zero\n",
                                {"--samplerate", "1M"});
         },
         "line 3"},
        // 2^64 us, as the VCD reader refuses it: not rounded into the last sample.
        {"csv time at 2^64 us",
         [](const fs::path& dir) {
             return DecodeBytes(dir, "late.csv", "time,DCC\n0,1\n18446744073709.551616,0\n",
                                {"--samplerate", "1M"});
         },
         "line 3, column 1: time 18446744073709.551616 is beyond the length a capture can hold"},
    };
}

// ------------------------------------------------ command lines

std::vector<Row> CommandRows() {
    const auto raw = [](const fs::path& dir, std::vector<std::string> more) {
        WriteFile(dir / "good.raw", GoodSamples());
        std::vector<std::string> args{"decode", (dir / "good.raw").string()};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    };
    return {
        {"export path that cannot be written",
         [raw](const fs::path& dir) {
             return Command(raw(dir, {"--samplerate", "1M", "--export",
                                      (dir / "no-such-dir" / "out.csv").string()}),
                            "out.csv");
         },
         "cannot export"},
        {"unknown display base",
         [raw](const fs::path& dir) {
             return Command(raw(dir, {"--samplerate", "1M", "--base", "octal"}), "octal");
         },
         "display base"},
        {"sample rate that is not one",
         [raw](const fs::path& dir) {
             return Command(raw(dir, {"--samplerate", "fast"}), "fast");
         },
         "not a number"},
        {"check box and settings text at once",
         [](const fs::path&) {
             return Command({"decode", "--strict", "--settings", "channel:0:0:1 bool:1"},
                            "--settings");
         },
         "excludes"},
        {"JSON Lines and packet lines at once",
         [](const fs::path&) {
             return Command({"decode", "--json", "--packets"}, "--json");
         },
         "excludes"},
        {"markers asked of the summary alone",
         [](const fs::path&) {
             return Command({"decode", "--quiet", "--markers"}, "--quiet");
         },
         "excludes"},
        {"a length for a file, which has its own",
         [raw](const fs::path& dir) {
             return Command(raw(dir, {"--samplerate", "1M", "--duration", "2s"}), "--duration");
         },
         "excludes"},
        {"sample rate with an unknown unit",
         [raw](const fs::path& dir) {
             return Command(raw(dir, {"--samplerate", "4MHzz"}), "4MHzz");
         },
         "unknown unit 'mhzz'"},
        {"duration that is not one",
         [](const fs::path&) {
             return Command({"decode", "--duration", "soon"}, "soon");
         },
         "not a number"},
        {"simulated length with an unknown unit",
         [](const fs::path& dir) {
             return Command({"simulate", "-o", (dir / "sim.sr").string(), "--duration", "5parsecs"},
                            "5parsecs");
         },
         "unknown unit"},
        {"option the command does not have",
         [](const fs::path&) {
             return Command({"decode", "--bogus"}, "--bogus");
         },
         "railsnoop decode --help"},
        {"plug-in that is not there",
         [](const fs::path& dir) {
             return Command({"info", "--plugin", (dir / "libNothing.so").string()},
                            "libNothing.so");
         },
         "--plugin"},
    };
}

// ------------------------------------------------ damaged files

// The files scripts/make-damaged-captures writes, once a test process.
const fs::path& DamagedFiles() {
    static const ScratchDir dir;
    static const Outcome made = RunCommand(
        {"/usr/bin/env", "python3",
         std::string(RAILSNOOP_SOURCE_DIR) + "/scripts/make-damaged-captures", dir.Path().string()},
        {});
    if (made.status != 0) {
        ADD_FAILURE() << "scripts/make-damaged-captures failed (it needs python3 on PATH): "
                      << made.err;
    }
    return dir.Path();
}

// The generator keeps this many whole packets before the damage.
constexpr std::size_t Kept = 20;

Row Damaged(const char* file, std::vector<std::string> options = {}, std::size_t packetsBefore = 0,
            bool fromStandardInput = false) {
    Row row;
    row.name = std::string(file) + (fromStandardInput ? " on standard input" : "");
    row.packetsBefore = packetsBefore;
    row.make = [=](const fs::path& dir) {
        const fs::path path = DamagedFiles() / file;
        Invocation run = Decode(fromStandardInput ? fs::path("-") : path, options);
        run.exportPath = dir / "export.csv";
        run.args.insert(run.args.end(), {"--export", run.exportPath.string()});
        if (fromStandardInput) {
            run.standardInput = path;
            run.named = "";
        }
        return run;
    };
    return row;
}

std::vector<Row> DamagedRows() {
    const std::vector<std::string> csv = {"--samplerate", "1MHz"};
    const std::vector<std::string> raw = {"--format",     "raw",  "--unitsize", "2",
                                          "--samplerate", "1MHz", "--channel",  "0"};
    std::vector<Row> rows = {
        Damaged("sr-empty.sr"),
        Damaged("sr-not-a-zip.sr"),
        Damaged("sr-truncated-zip.sr", {}, 1),  // cut before its directory: read from local headers
        Damaged("sr-truncated-to-header.sr"),
        Damaged("sr-no-metadata.sr"),
        Damaged("sr-no-chunks.sr"),
        Damaged("sr-after-data-bad-crc.sr", {}, Kept),
        Damaged("sr-after-data-corrupt-deflate.sr", {}, 1),
        Damaged("sr-chunk-cut-mid-sample.sr"),
        Damaged("sr-after-data-second-chunk-cut.sr", {}, Kept),
        Damaged("sr-samplerate-words.sr"),
        Damaged("sr-samplerate-zero.sr"),
        Damaged("sr-samplerate-overflow.sr"),
        Damaged("sr-samplerate-negative.sr"),
        Damaged("sr-unitsize-zero.sr"),
        Damaged("sr-unitsize-huge.sr"),
        Damaged("sr-unitsize-words.sr"),
        Damaged("sr-probe-number-huge.sr"),
        Damaged("sr-probe-beyond-unitsize.sr"),
        Damaged("sr-metadata-binary.sr"),
        Damaged("sr-metadata-claims-4gb.sr"),
        Damaged("sr-chunk-claims-4gb.sr"),
        Damaged("vcd-binary-junk.vcd"),
        Damaged("vcd-after-data-binary-junk.vcd", {}, Kept),
        Damaged("vcd-after-data-time-backwards.vcd", {}, Kept),
        Damaged("vcd-after-data-time-overflow.vcd", {}, Kept),
        Damaged("vcd-timescale-garbage.vcd"),
        Damaged("vcd-timescale-huge.vcd"),
        Damaged("vcd-unterminated-header.vcd"),
        Damaged("csv-million-columns.csv", csv),
        Damaged("csv-binary-junk.csv", csv),
        Damaged("csv-after-data-not-a-number.csv", csv, Kept),
        Damaged("csv-after-data-binary-junk.csv", csv, Kept),
        Damaged("csv-after-data-time-backwards.csv", csv, Kept),
        Damaged("csv-after-data-time-huge.csv", csv, Kept),
        Damaged("raw-after-data-cut-mid-sample.bin", raw, Kept),
        Damaged("raw-after-data-cut-mid-sample.bin", raw, Kept, true),
    };
    // Each of the generator's files must end in one clear line naming it;
    // what the line says is the readers' rows' to check.
    return rows;
}

// ------------------------------------------------ the readers' own words

// A session's metadata with the probe lines given.
std::string SessionMetadata(const std::string& rate, unsigned unitSize, const std::string& probes) {
    return "[global]\nsigrok version=0.5.1\n\n[device 1]\ncapturefile=logic-1\ntotal probes=" +
           std::to_string(8 * unitSize) + "\nsamplerate=" + rate + "\n" + probes +
           "unitsize=" + std::to_string(unitSize) + "\n";
}

const char* const VcdHeader =
    "$date today $end\n"
    "$timescale 1 us $end\n"
    "$scope module top $end\n"
    "$var wire 1 ! clk $end\n"
    "$var wire 1 \" dcc $end\n"
    "$var wire 4 # bus [3:0] $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

std::vector<Row> ReaderRows() {
    std::vector<Row> rows;
    const auto add = [&](std::string name, std::function<Invocation(const fs::path&)> make,
                         std::string message) {
        rows.push_back({std::move(name), std::move(make), std::move(message)});
    };
    // Sessions.
    const std::string meta = SessionMetadata("1 MHz", 2, "probe1=d\n");
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>
        sessions = {
            {"has no 'metadata' entry", {{"logic-1-1", "ab"}}},
            {"has no sample chunks", {{"metadata", meta}}},
            {"sample chunk 'logic-1-1' holds 3 bytes, not a whole number of 2-byte samples",
             {{"metadata", meta}, {"logic-1-1", "abc"}}},
            {"sample chunk logic-1-2 is missing",
             {{"metadata", meta}, {"logic-1-1", "ab"}, {"logic-1-3", "ab"}}},
            {"metadata line 7: samplerate 'fast' is not a rate",
             {{"metadata", SessionMetadata("fast", 1, "")}, {"logic-1-1", "a"}}},
            {"unitsize '9' is not a sample size",
             {{"metadata", SessionMetadata("1 MHz", 9, "")}, {"logic-1-1", "a"}}},
            {"names probe9, beyond the 8 bits",
             {{"metadata", SessionMetadata("1 MHz", 1, "probe9=x\n")}, {"logic-1-1", "a"}}},
        };
    for (const auto& [message, entries] : sessions) {
        add(
            "session: " + message, [entries](const fs::path& dir) { return Zipped(dir, entries); },
            message);
    }
    add(
        "session: missing", [](const fs::path& dir) { return Decode(dir / "missing.sr"); },
        "cannot open");
    add(
        "session: plain text",
        [](const fs::path& dir) {
            return DecodeBytes(dir, "notzip.sr", "this is plain text, not a zip");
        },
        "is not a sigrok session");
    // Value change dumps: a body after a good header, or a bad header.
    const std::vector<std::pair<std::string, std::string>> bodies = {
        {"#5 1!\n#4 0!\n", "line 10: time goes back from #5 to #4"},
        {"#5 1!\n#6 7!\n", "line 10: '7!' is neither a time stamp nor a value change"},
        {"#5 1?\n", "line 9: value change for '?', which no $var declares"},
        {"#5 b12 \"\n", "line 9: vector value 'b12' has a bit that is not 0, 1, x or z"},
        {"#x1\n", "line 9: time stamp '#x1' is not a whole number"},
    };
    for (const auto& [body, message] : bodies) {
        add(
            "vcd: " + message,
            [body = body](const fs::path& dir) {
                return DecodeBytes(dir, "bad.vcd", std::string(VcdHeader) + body,
                                   {"--channel", "dcc"});
            },
            message);
    }
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"$var wire 1 ! d $end $enddefinitions $end", "no $timescale"},
        {"$timescale 3 ns $end $var wire 1 ! d $end $enddefinitions $end", "timescale '3ns'"},
        {"$timescale 1 ns $end $enddefinitions $end", "declares no logic variable"},
        {"$timescale 1 ns $end $var wire 1 ! d $end", "without $enddefinitions"},
        {"hello", "'hello' is not a header keyword"},
    };
    for (const auto& [header, message] : headers) {
        add(
            "vcd header: " + message,
            [header = header](const fs::path& dir) {
                return DecodeBytes(dir, "header.vcd", header);
            },
            message);
    }
    // CSV of transitions.
    const std::vector<std::pair<std::string, std::string>> csvs = {
        {"time,a,b\n0,0,1\n0.5,1,x\n", "line 3, column 3: level 'x' is not a number"},
        {"time,a,b\n0,0,1\nsoon,1,0\n", "line 3, column 1: time 'soon' is not a number"},
        {"time,a,b\n0,0,1\n1,0,2\n", "line 3, column 3: level 2 is neither 0 nor 1"},
        {"time,a,b\n0,0,1\n1,0\n", "line 3, column 3: the row has 2 cells, the header 3"},
        {"time,a,b\n0,0,1\n2,0,0\n1,1,1\n", "line 4, column 1: time 1 goes back"},
        {"time,a,b\n-1,0,0\n", "line 2, column 1: time -1 is before 0"},
        {"0.5,0,1\n1,1,0\n", "line 1, column 1: the first line holds numbers, not a header"},
        {"logic\n0\n1\n0,1\n", "line 4, column 2: the row has 2 cells, the header 1"},
        {"a,b\n0,1\n1\n", "line 3, column 2: the row has 1 cell, the header 2"},
        {"logic,logic\n0,1\n1,x\n", "line 3, column 2: level 'x' is not a number"},
        {"time\n0\n", "line 1, column 1: the header names no channel column"},
        {"", "is empty"},
    };
    for (const auto& [text, message] : csvs) {
        add(
            "csv: " + message,
            [text = text](const fs::path& dir) {
                return DecodeBytes(dir, "bad.csv", text, {"--samplerate", "1M", "--channel", "0"});
            },
            message);
    }
    // What cannot be opened at all.
    const auto one = [](const fs::path& dir, std::vector<std::string> options) {
        return DecodeBytes(dir, "one.raw", "\x01", std::move(options));
    };
    add(
        "raw: no sample rate", [one](const fs::path& dir) { return one(dir, {}); },
        "give one with --samplerate");
    add(
        "raw: a channel beyond the sample",
        [one](const fs::path& dir) {
            return one(dir, {"--samplerate", "1M", "--channel", "8"});
        },
        "no channel '8'; it has 8 channels");
    // Refused by the command line before any file is opened: the line names the option.
    add(
        "raw: a sample size beyond 8 bytes",
        [one](const fs::path& dir) {
            Invocation run = one(dir, {"--samplerate", "1M", "--unitsize", "9"});
            run.named = "--unitsize";
            return run;
        },
        "Value 9 not in range 1 to 8");
    add(
        "an unknown format",
        [one](const fs::path& dir) {
            Invocation run = one(dir, {"--samplerate", "1M", "--format", "tar"});
            run.named = "--format";
            return run;
        },
        "tar not in {sr,vcd,csv,raw}");
    add(
        "raw: missing",
        [](const fs::path& dir) {
            return Decode(dir / "absent.raw", {"--samplerate", "1M"});
        },
        "cannot open: No such file");
    add(
        "csv: a folder",
        [](const fs::path& dir) {
            fs::create_directory(dir / "folder.csv");
            return Decode(dir / "folder.csv", {"--samplerate", "1M"});
        },
        "is a folder");
    return rows;
}

// A packet list for simulate is file content too: no line gathered without
// bound, no word quoted whole, no control byte raw.
std::vector<Row> PacketListRows() {
    const std::vector<std::pair<std::string, std::string>> lists = {
        {"03 3F\n" + Endless + "\n", "list.txt:2: the line is longer than 1 MiB"},
        {"03 " + std::string(500, 'z') + "\n",
         "list.txt:1: '" + std::string(60, 'z') + "...' is not a hex byte"},
        {"03 3F repeat " + std::string(500, '9') + "\n",
         "'repeat' takes a whole number from 1 to 1000000, not '" + std::string(60, '9') + "...'"},
        {"03 \x1b]0;owned\x07\n", "list.txt:1: '\\x1b]0;owned\\x07' is not a hex byte"},
    };
    std::vector<Row> rows;
    for (const auto& [list, message] : lists) {
        Row row;
        row.name = "packet list: " + message.substr(0, 40);
        row.message = message;
        row.longest = 300;
        row.make = [list = list](const fs::path& dir) {
            WriteFile(dir / "list.txt", list);
            return Command({"simulate", "-o", (dir / "out.sr").string(), "--packets",
                            (dir / "list.txt").string()},
                           "list.txt");
        };
        rows.push_back(row);
    }
    return rows;
}

std::vector<Row> AllRows() {
    std::vector<Row> rows;
    for (const Hole& hole : Holes) rows.push_back(FromHole(hole));
    for (std::vector<Row> group :
         {FileRows(), CommandRows(), PacketListRows(), DamagedRows(), ReaderRows()}) {
        rows.insert(rows.end(), group.begin(), group.end());
    }
    return rows;
}

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

class BadInput : public ::testing::TestWithParam<Row> {};

TEST_P(BadInput, EndsInOneClearLineAndTheExitStatus) {
    const Row& row = GetParam();
    const ScratchDir dir;
    const Invocation run = row.make(dir.Path());
    ExpectOneClearLine(row, run, RunBounded(run));
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
    std::string name;
    for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Rows, BadInput, ::testing::ValuesIn(AllRows()), RowName);

// A file that is fine passes the same runner: guards against a runner or a
// limit that fails every row for its own reasons.
TEST(BadInputRunner, PassesAnIntactCaptureThrough) {
    const ScratchDir dir;
    const std::string whole = ReadFile(DamagedFiles() / "raw-after-data-cut-mid-sample.bin");
    Row row{"intact", {}, "", 0, 0, 0};
    const Invocation run = DecodeBytes(
        dir.Path(), "intact.bin", whole.substr(0, whole.size() - 1),
        {"--format", "raw", "--unitsize", "2", "--samplerate", "1MHz", "--channel", "0"});
    const Outcome outcome = RunBounded(run);
    ExpectOneClearLine(row, run, outcome);
    EXPECT_EQ(Count(outcome.out, "\"kind\":\"Checksum\""), Kept);
    EXPECT_EQ(outcome.out.find("\"damaged\""), std::string::npos);
}

// ------------------------------------------------ beside the table

TEST(BadInputBeside, AnEmptyCaptureDecodesToNothing) {
    ScratchDir dir;
    WriteFile(dir / "empty.raw", "");
    const Outcome run = RunProgram({"decode", dir / "empty.raw", "--samplerate", "1M", "--json"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(
        run.out,
        R"j({"capture":{"source":")j" + (dir / "empty.raw").string() +
            R"j(","format":"raw","sampleRate":1000000,"channels":{"dcc":{"index":0,"name":"0"}},"reader":"plug-in"}})j"
            "\n"
            R"j({"summary":{"packets":0,"frames":{"Preamble":0,"Data":0,"Checksum":0,"Unknown":0},"flagged":0,"markers":{},"samples":0,"sampleRate":1000000,"edges":0,)j"
            R"j("kinds":{},"addresses":{},"faulty":0,"broken":0,"cutOff":0,"layout":{"locos":[],"accessories":[],"cvs":[]}}})j"
            "\n");
}

TEST(BadInputBeside, DamageAfterGoodDataShowsAndExportsWhatCameBeforeInText) {
    ScratchDir dir;
    // One good packet as value changes, then a line that is no VCD at all.
    const DccSignal signal = DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43});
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
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(Lines(run.out).at(0),
              "0.000001  loco 55          speed 6/28 forward               37 74 43");
    EXPECT_EQ(Lines(ReadFile(exportPath)).size(), 5u) << "header and the four frames decoded";
    EXPECT_NE(run.err.find("cut.vcd"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
}

// A pipe given as a session that is none is read no further than its first
// bytes: a stream that does not end must not fill the temporary folder. The
// program may write 1 MiB of files only; copying the stream would hit that.
// So is one that starts like a zip ('PK') but whose first local header is
// none that a session opens with (here: an entry of no name, compressed in a
// way no session is).
TEST(BadInputBeside, APipeThatIsNoSessionIsNotCopiedWhole) {
    const std::string zipLike = std::string("PK\x03\x04") + std::string(4, '\0') + "\x63" +
                                std::string(64 * 1024 - 9, '\0');
    const std::vector<std::pair<std::string, std::string>> cases{
        {std::string(64 * 1024, '\0'), "standard input: is not a sigrok session"},
        {zipLike, "standard input: has no 'metadata' entry, so it is not a sigrok session"}};
    for (const auto& [head, said] : cases) {
        SCOPED_TRACE(said);
        LiveProgram program({"decode", "-", "--format", "sr", "--no-progress"}, {}, [] {
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit { 1 << 20, 1 << 20 };
            setrlimit(RLIMIT_FSIZE, &limit);
        });
        // 16 MiB, or less when the program stops reading first.
        const std::string zeros(64 * 1024, '\0');
        for (int i = 0; i < 256 && program.Write(i == 0 ? head : zeros); ++i) {
        }
        EXPECT_EQ(program.Finish(), 2);
        EXPECT_NE(program.Err().find(said), std::string::npos) << program.Err();
    }
}

// In an address space too small for the threads' stacks a thread cannot
// start: that is the machine's limit, said with what to do, never an
// "unexpected failure" with status 1.
TEST(BadInputBeside, AThreadThatCannotStartIsSaidAsTheMachinesLimit) {
    if (SanitizerShadow) GTEST_SKIP() << "the sanitizers' shadow memory needs the address space";
    ScratchDir dir;
    // Several chunks: the session is read by a pipeline of workers.
    const std::string session = dir / "dcc.sr";
    ASSERT_EQ(RunProgram({"simulate", "-o", session, "--duration", "20s"}).status, 0);
    // Where a limit falls among the threads' stacks and the arenas decides
    // which start fails: a range of limits meets each.
    for (rlim_t megabytes = 24; megabytes <= 128; megabytes += 2) {
        SCOPED_TRACE(std::to_string(megabytes) + " MB");
        RunOptions options;
        options.childSetup = [megabytes] {
            const struct rlimit limit { megabytes << 20, megabytes << 20 };
            setrlimit(RLIMIT_AS, &limit);
        };
        const Outcome run = RunProgram({"decode", session, "--quiet"}, options);
        EXPECT_EQ(run.err.find("unexpected failure"), std::string::npos) << run.err;
        EXPECT_EQ(run.signal, 0) << run.err;
        EXPECT_NE(run.status, 1) << run.err;
    }
}

}  // namespace
