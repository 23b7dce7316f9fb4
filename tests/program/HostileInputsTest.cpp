// Hostile and damaged inputs given to the built program, one row a hole that
// a probe of the program found: each ends in one line on standard error that
// says what is wrong, with the exit status given, no raw file bytes on the
// terminal, bounded memory; where good data came before the damage it is
// still shown.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/LiveProgram.h"
#include "support/ProgramRun.h"
#include "support/SanitizerShadow.h"
#include "support/ZipBuilder.h"

namespace {

// A reader that believed a hostile archive would need far more than this.
constexpr rlim_t AddressSpaceLimit = rlim_t{1} << 30;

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

void PrintTo(const Hole& hole, std::ostream* out) {
    *out << hole.name;
}

class HostileInputs : public ::testing::TestWithParam<Hole> {};

TEST_P(HostileInputs, OneClearLineAndTheExitStatus) {
    const Hole& hole = GetParam();
    ScratchDir dir;
    const Input input = hole.make();
    const std::string path = input.onStandardInput ? "-" : (dir / input.name).string();
    if (!input.onStandardInput) WriteFile(path, input.file);
    std::vector<std::string> args = {"decode", path, "--json", "--no-progress"};
    args.insert(args.end(), input.options.begin(), input.options.end());
    const Outcome run = RunProgram(args, input.onStandardInput ? input.file : "", [] {
        if (!SanitizerShadow) {
            const struct rlimit limit { AddressSpaceLimit, AddressSpaceLimit };
            setrlimit(RLIMIT_AS, &limit);
        }
    });

    EXPECT_EQ(run.status, hole.status) << run.err;
    if (hole.status == 0) {
        EXPECT_EQ(run.err, "");
        EXPECT_NE(run.out.find("\"kind\":\"Checksum\""), std::string::npos);
        return;
    }
    ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
    // It names the file it could not read (a plug-in message names the plug-in).
    const bool plugin =
        std::find(input.options.begin(), input.options.end(), "--plugin") != input.options.end();
    if (!plugin) {
        EXPECT_EQ(run.err.rfind("railsnoop: " + (input.onStandardInput ? "" : path), 0), 0u)
            << run.err;
    }
    // Said once: no hint twice.
    std::size_t said = 0;
    for (std::size_t at = run.err.find(hole.message); at != std::string::npos;
         at = run.err.find(hole.message, at + 1)) {
        ++said;
    }
    EXPECT_EQ(said, 1u) << run.err;
    // Nothing raw from the file: no control byte but the line's end.
    for (std::size_t i = 0; i + 1 < run.err.size(); ++i) {
        EXPECT_GE(static_cast<unsigned char>(run.err[i]), 0x20) << "raw byte at " << i;
    }
    if (hole.keepsPackets) {
        EXPECT_NE(run.out.find("\"kind\":\"Checksum\""), std::string::npos) << "nothing kept";
        EXPECT_NE(run.out.find("\"damaged\""), std::string::npos) << "summary not marked";
    }
}

std::string HoleName(const ::testing::TestParamInfo<Hole>& info) {
    std::string name;
    for (const char* c = info.param.name; *c; ++c) {
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(Holes, HostileInputs, ::testing::ValuesIn(Holes), HoleName);

// A packet list for simulate is file content too: no line gathered without
// bound, no word quoted whole, no control byte raw.
TEST(HostileInputs, PacketListsAreReadWithinBoundsAndQuotedShort) {
    const struct {
        const char* name;
        std::string list;
        std::string message;
    } cases[] = {
        {"a line longer than 1 MiB", "03 3F\n" + Endless + "\n", "list.txt:2: the line is longer than 1 MiB"},
        {"a long word", "03 " + std::string(500, 'z') + "\n",
         "list.txt:1: '" + std::string(60, 'z') + "...' is not a hex byte"},
        {"a long count", "03 3F repeat " + std::string(500, '9') + "\n",
         "'repeat' takes a whole number from 1 to 1000000, not '" + std::string(60, '9') + "...'"},
        {"escapes", "03 \x1b]0;owned\x07\n", "list.txt:1: '\\x1b]0;owned\\x07' is not a hex byte"},
    };
    for (const auto& c : cases) {
        ScratchDir dir;
        WriteFile(dir / "list.txt", c.list);
        const Outcome run = RunProgram(
            {"simulate", "-o", (dir / "out.sr").string(), "--packets", (dir / "list.txt").string()},
            "", [] {
                if (!SanitizerShadow) {
                    const struct rlimit limit { AddressSpaceLimit, AddressSpaceLimit };
                    setrlimit(RLIMIT_AS, &limit);
                }
            });
        EXPECT_EQ(run.status, 2) << c.name;
        ASSERT_EQ(Lines(run.err).size(), 1u) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.name << ": " << run.err;
        EXPECT_LT(run.err.size(), 300u) << c.name;
    }
}

// A pipe given as a session that is none is read no further than its first
// bytes: a stream that does not end must not fill the temporary folder. The
// program may write 1 MiB of files only; copying the stream would hit that.
TEST(HostileInputs, APipeThatIsNoSessionIsNotCopiedWhole) {
    LiveProgram program({"decode", "-", "--format", "sr", "--no-progress"}, {}, [] {
        signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit { 1 << 20, 1 << 20 };
        setrlimit(RLIMIT_FSIZE, &limit);
    });
    // 16 MiB of zeros, or less when the program stops reading first.
    const std::string zeros(64 * 1024, '\0');
    for (int i = 0; i < 256 && program.Write(zeros); ++i) {
    }
    EXPECT_EQ(program.Finish(), 2);
    EXPECT_NE(program.Err().find("standard input: is not a sigrok session"), std::string::npos)
        << program.Err();
}

}  // namespace
