// What `railsnoop decode` says every packet means, end to end: signals from
// `railsnoop simulate --packets` through the plug-in, the real captures beside
// an independent decoder's packet list, the filters, and bad lists and options.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "packets/MeaningRows.h"
#include "packets/PacketBuilder.h"
#include "support/ProgramRun.h"
#include "support/ReferencePackets.h"

namespace fs = std::filesystem;

namespace {

// Picks the packet objects out of the --json output in their order, which relies on one object a
// line. Searching from position 0 backwards can match only at the start of a line, so the same
// text further in doesn't count.
std::vector<std::string> PacketObjects(const std::string& out) {
    std::vector<std::string> objects;
    for (const std::string& line : Lines(out)) {
        if (line.rfind("{\"packet\":", 0) == 0) objects.push_back(line);
    }
    return objects;
}

// Works on its own copy and appends the XOR of the bytes: 03 3F 9D becomes 03 3F 9D A1. The packet
// list holds data bytes only, so the expected bytes need the checksum added before they are
// compared with decoded ones.
std::vector<std::uint8_t> WithChecksum(std::vector<std::uint8_t> bytes) {
    std::uint8_t check = 0;
    for (std::uint8_t byte : bytes) check ^= byte;
    bytes.push_back(check);
    return bytes;
}

std::string BytesOf(const std::string& object) {
    // The 8 is the length of the quoted name with its colon, so the result runs from the opening
    // bracket through the closing one, as in [232,232]. The object must have this member.
    const std::size_t from = object.find("\"bytes\":") + 8;
    return object.substr(from, object.find(']', from) + 1 - from);
}

// The members after the faults, without the change flag: the meaning.
std::string MeaningOf(const std::string& object) {
    const std::string faults = "\"faults\":[],";
    const std::size_t from = object.find(faults);
    // An object whose fault list isn't empty ends up here. The text returned matches no expected
    // meaning, so the comparison fails and shows the whole object.
    if (from == std::string::npos) return "no meaning in " + object;
    std::string meaning = object.substr(from + faults.size());
    meaning.pop_back();  // the closing brace
    const std::string changes = ",\"changes\":true";
    // The flag depends on the packets that came before, not on this packet's bytes alone, so the
    // table can't hold it. The size is tested first because the subtraction is unsigned and would
    // wrap on a shorter text.
    if (meaning.size() > changes.size() &&
        meaning.compare(meaning.size() - changes.size(), changes.size(), changes) == 0) {
        meaning.resize(meaning.size() - changes.size());
    }
    return meaning;
}

// Googletest builds a new fixture for each test, so each one has its own directory for the list
// and the signals. Tests that call SendAndDecode more than once overwrite list.txt each time.
class SimulatedPackets : public ::testing::Test {
protected:
    // Simulates the list into FILE (by its extension) and decodes it.
    Outcome SendAndDecode(const std::string& list, const std::string& file,
                          std::vector<std::string> decodeArgs) {
        WriteFile(dir / "list.txt", list);
        const Outcome sent =
            RunProgram({"simulate", "-o", dir / file, "--packets", dir / "list.txt"});
        // The ASSERT macros work only in functions that return void. A failed simulate is
        // therefore recorded here and the decode still runs, so callers check the decode status
        // themselves.
        EXPECT_EQ(sent.status, 0) << sent.err;
        std::vector<std::string> args{"decode", dir / file};
        // The .bin signal is decoded with its sample rate given on the command line; the other
        // formats are read without that option.
        if (file.ends_with(".bin")) {
            args.insert(args.end(), {"--samplerate", "1M"});
        }
        args.insert(args.end(), decodeArgs.begin(), decodeArgs.end());
        return RunProgram(args);
    }
    ScratchDir dir;
};

TEST_F(SimulatedPackets, EveryRowOfThePacketTablesReadsBackWithItsMeaning) {
    // One signal for each way of reading, the rows in table order.
    std::map<std::tuple<unsigned, bool, int>, std::vector<const MeaningRow*>> groups;
    for (const MeaningRow& row : MeaningRows) {
        // Speed steps, service mode and accessory offset are options of a whole decode run, so
        // only rows that agree on all three can share a signal. The groups hold pointers into the
        // table, and each keeps the table's order.
        groups[{row.speedSteps, row.serviceMode, row.accessoryOffset}].push_back(&row);
    }
    for (const auto& [choices, rows] : groups) {
        const auto [steps, service, offset] = choices;
        SCOPED_TRACE(std::to_string(steps) + " steps" + (service ? ", service mode" : "") +
                     ", offset " + std::to_string(offset));
        std::string list;
        for (const MeaningRow* row : rows) list += std::string(row->bytes) + "\n";
        std::vector<std::string> args{"--json", "--speed-steps", std::to_string(steps),
                                      "--accessory-offset", std::to_string(offset)};
        if (service) args.push_back("--service-mode");
        const Outcome run = SendAndDecode(list, "rows.sr", args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> objects = PacketObjects(run.out);
        // Objects and rows are paired by index below, so a wrong count has to stop the test before
        // it reads past the end of the objects.
        ASSERT_EQ(objects.size(), rows.size()) << run.out;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string bytes = JsonBytes(WithChecksum(HexBytes(rows[i]->bytes)));
            // The rows give bytes and no preamble length, so the 16 expected here is what simulate
            // sends when a list line doesn't set one.
            EXPECT_NE(
                objects[i].find("\"preamble\":16,\"bytes\":" + bytes + ",\"checksum\":\"ok\""),
                std::string::npos)
                << objects[i];
            EXPECT_EQ(MeaningOf(objects[i]), rows[i]->json) << rows[i]->bytes;
        }
    }
}

// The lines of --packets, without the time column and the summary.
std::vector<std::string> PacketLines(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(out)) {
        if (line.empty()) break;
        // The time column ends at the first two spaces in a row. Later gaps stay as they are, so
        // the expected lines must match the column padding exactly.
        lines.push_back(line.substr(line.find("  ") + 2));
    }
    return lines;
}

// The resets lead into service mode and the idle packet FF 00 ends it, so the order of the lines
// matters: 7C 00 03 is sent both before and after that idle packet and must read differently. The
// notes after # belong to the list and must be skipped by simulate.
constexpr const char* ServiceSession =
    "00 00 repeat 3 preamble 20\n"
    "7C 00 03 repeat 2 preamble 20   # direct mode: write CV1 = 3\n"
    "00 00 preamble 20\n"
    "70 03 preamble 20               # register mode: verify CV1 = 3\n"
    "7F 08 preamble 20\n"
    "FF 00\n"
    "7C 00 03                        # the same bytes, no longer in service mode\n";

TEST_F(SimulatedPackets, AServiceModeSessionAndTheSameBytesOutsideOne) {
    const Outcome run = SendAndDecode(ServiceSession, "service.sr", {"--packets"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Seven list lines give ten packets: 3 + 2 + 1 + 1 + 1 + 1 + 1. The last column ends with the
    // checksum, for example 7C ^ 00 ^ 03 = 7F. Outside service mode the first byte is an address,
    // and 0x7C is 124.
    EXPECT_EQ(PacketLines(run.out),
              (std::vector<std::string>{
                  "broadcast        decoder reset                    00 00 00",
                  "broadcast        decoder reset                    00 00 00",
                  "broadcast        decoder reset                    00 00 00",
                  "service          direct mode: write CV1 = 3       7C 00 03 7F",
                  "service          direct mode: write CV1 = 3       7C 00 03 7F",
                  "broadcast        decoder reset                    00 00 00",
                  "service          register mode: verify register 1 (CV1) = 3  70 03 73",
                  "service          factory reset (register 8 = 8)   7F 08 77",
                  "idle                                              FF 00 FF",
                  "loco 124         unknown instruction              7C 00 03 7F",
              }));
    // The line breaks on both sides pin a whole summary line, so extra text after the value would
    // fail the test.
    EXPECT_NE(run.out.find("\n  service mode          CV1 = 3 (written)\n"), std::string::npos)
        << run.out;

    const Outcome locos =
        SendAndDecode(ServiceSession, "service.sr", {"--packets", "--no-service-mode"});
    ASSERT_EQ(locos.status, 0) << locos.err;
    // Index 3 is the first 7C 00 03, right after the three resets. With service mode switched off
    // it is a loco packet even there. A list that is too short makes at() throw instead of reading
    // past the end.
    EXPECT_EQ(PacketLines(locos.out).at(3),
              "loco 124         unknown instruction              7C 00 03 7F");
}

TEST_F(SimulatedPackets, EverySignalFormatReadsTheSame) {
    const std::string list = "03 3F 9D repeat 2\nE7 FF EC 00 03\nBF 88 preamble 22\n";
    std::vector<std::string> expected;
    for (const char* file : {"list.sr", "list.vcd", "list.bin"}) {
        SCOPED_TRACE(file);
        const Outcome run = SendAndDecode(list, file, {"--packets"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = PacketLines(run.out);
        ASSERT_EQ(lines.size(), 4u) << run.out;
        // The first format sets the reference and the later ones are held to it, so this loop
        // shows only that they agree. The check after it ties the shared text to a known reading.
        if (expected.empty()) expected = lines;
        EXPECT_EQ(lines, expected);
    }
    // The first list line is sent twice, which puts this packet at index 2. The low six bits of E7
    // are 0x27, and with FF they make 0x27FF = 10239.
    EXPECT_EQ(expected[2], "loco 10239       write CV1 = 3                    E7 FF EC 00 03 F7");
}

// Packets the plug-in and the coarse reader must both keep whole, read the
// same at 1 MHz and at 50 kHz: a 33-byte data transfer (a fixed limit below
// it once cut it and called its checksum bad), one data byte and its
// checksum, and a decoder lock whose data byte has bit 7 set.
TEST_F(SimulatedPackets, LongAndShortPacketsReadTheSameAtEveryRate) {
    // FD and the values 1 to 31 make 32 data bytes; the checksum is the 33rd.
    std::string transfer = "FD";
    for (int i = 1; i <= 31; ++i) {
        // Room for a space, two hex digits and the closing null. The largest value is 31, or 1F,
        // so two digits are enough.
        char hex[4];
        std::snprintf(hex, sizeof hex, " %02X", i);
        transfer += hex;
    }
    // Simulate is run directly here because SendAndDecode has no way to pass it a sample rate.
    WriteFile(dir / "list.txt", transfer + "\nE8\n03 F9 FF\n03 F9 03\n");
    for (const char* rate : {"1MHz", "50kHz"}) {
        SCOPED_TRACE(rate);
        const fs::path file = dir / (std::string(rate) + ".sr");
        ASSERT_EQ(RunProgram(
                      {"simulate", "-o", file, "--packets", dir / "list.txt", "--samplerate", rate})
                      .status,
                  0);
        // Decode is given no rate, so it has to take it from the .sr file.
        const Outcome run = RunProgram({"decode", file, "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> objects = PacketObjects(run.out);
        ASSERT_EQ(objects.size(), 4u) << run.out;
        EXPECT_EQ(BytesOf(objects[0]), JsonBytes(WithChecksum(HexBytes(transfer))));
        EXPECT_NE(objects[0].find("\"checksum\":\"ok\",\"faults\":[],\"space\":\"advanced\""),
                  std::string::npos)
            << objects[0];
        // A single byte is its own XOR, so E8 is followed by E8, or 232 twice in decimal. The
        // checksum is right, yet no byte is left for an instruction, hence the meaning below.
        EXPECT_NE(objects[1].find("\"bytes\":[232,232],\"checksum\":\"ok\""), std::string::npos)
            << objects[1];
        EXPECT_NE(objects[1].find("\"text\":\"too short: 2 bytes, no instruction\"}"),
                  std::string::npos)
            << objects[1];
        // This packet and the next differ only in the last data byte: FF is refused as a decoder
        // lock, while 03 is accepted. Both pass the checksum, so the difference lies in the
        // meaning alone.
        EXPECT_NE(objects[2].find("\"kind\":\"unknown\",\"text\":\"loco 3: no valid decoder lock"),
                  std::string::npos)
            << objects[2];
        EXPECT_NE(objects[3].find("decoder lock, address 3"), std::string::npos) << objects[3];
    }
}

// One command that must be refused. The message is only a part of the expected error line, so a
// case can pin the words that matter and leave out the rest.
struct BadRun {
    std::vector<std::string> args;
    const char* list;  // written to list.txt when set
    std::string message;
};

TEST_F(SimulatedPackets, BadListsAndOptionsGetOneLineAndStatusTwo) {
    const std::string listPath = dir / "list.txt";
    const std::string out = dir / "out.sr";
    const std::vector<BadRun> cases = {
        {{"simulate", "-o", out, "--packets", listPath},
         "03 3F 9D\n03 ZZ\n",
         "list.txt:2: 'ZZ' is not a hex byte"},
        {{"simulate", "-o", out, "--packets", listPath},
         "# two\n\nrepeat 3\n",
         "list.txt:3: no bytes to send"},
        {{"simulate", "-o", out, "--packets", listPath},
         "03 3F 9D repeat 0\n",
         "list.txt:1: 'repeat' takes a whole number from 1"},
        {{"simulate", "-o", out, "--packets", listPath},
         "03 90 preamble many\n",
         "list.txt:1: 'preamble' takes a whole number from 1"},
        {{"simulate", "-o", out, "--packets", listPath}, "# nothing\n", "no packets in the list"},
        {{"simulate", "-o", out, "--packets", dir / "missing.txt"},
         nullptr,
         "cannot read the packet list"},
        {{"decode", "--speed-steps", "7"}, nullptr, "--speed-steps '7' is not a speed-step mode"},
        {{"decode", "--address", "-1"}, nullptr, "--address '-1' is not a loco address"},
        {{"decode", "--address", "10240"}, nullptr, "use 0 to 10239"},
        {{"decode", "--kind", "nosuchkind"}, nullptr, "--kind 'nosuchkind' is not a packet kind"},
        {{"decode", "--kind", "speed,"}, nullptr, "--kind '' is not a packet kind"},
        {{"decode", "--kind", "acessory-cv"}, nullptr, "did you mean 'accessory-cv'?"},
        {{"decode", "--decoder", "512"}, nullptr, "use 0 to 511"},
        {{"decode", "--bytes", "E? 3"}, nullptr, "--bytes 'E? 3': '3' is not a byte"},
        {{"decode", "--grep", ""}, nullptr, "--grep takes the text to look for"},
        {{"decode", "--cv", "0"}, nullptr, "--cv '0' is not a CV number"},
        {{"decode", "--accessory-offset", "four"}, nullptr, "is not an address offset"},
        // A whole number out of range is told the range, not to give a whole number.
        {{"decode", "--accessory-offset", "99999"}, nullptr, "use -2048 to 2048"},
        {{"decode", "--accessory", "5000"}, nullptr, "use -4096 to 4096"},
        {{"decode", "--service-mode", "--no-service-mode"}, nullptr, "excludes"},
    };
    for (const BadRun& c : cases) {
        SCOPED_TRACE(c.message);
        // A case without a list leaves list.txt as the last one wrote it, which does no harm
        // because such cases don't name that file. The missing.txt in one of them is never
        // created.
        if (c.list) WriteFile(listPath, c.list);
        const Outcome run = RunProgram(c.args);
        EXPECT_EQ(run.status, 2);
        const std::vector<std::string> lines = Lines(run.err);
        ASSERT_EQ(lines.size(), 1u) << run.err;
        EXPECT_NE(lines[0].find(c.message), std::string::npos) << lines[0];
        EXPECT_EQ(run.out, "");
        // The cases share one output path, so this is checked after each of them and a file left
        // behind shows up under the case that wrote it.
        EXPECT_FALSE(fs::exists(out)) << "no file passed off as a signal";
    }
}

// ------------------------------------------------------------ real captures

class RealCapturePackets : public ::testing::TestWithParam<const char*> {};

TEST_P(RealCapturePackets, AreTheIndependentDecodersPacketsWithTheirMeaning) {
    const fs::path capture = fs::path(EXAMPLE_CAPTURES_DIR) / (std::string(GetParam()) + ".sr");
    const Outcome run = RunProgram({"decode", capture.string(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // A decoder takes neither a packet that broke off nor one whose preamble
    // is too short (decoder_133.sr starts nine bits before a packet's start bit).
    std::vector<std::string> whole;
    for (const std::string& object : PacketObjects(run.out)) {
        if (object.find("\"broken\":true") == std::string::npos &&
            *Field(object, "preamble") >= 10) {
            whole.push_back(object);
        }
    }
    const std::vector<ReferencePacket> expected = ReferencePacketsOf(GetParam());
    // Packets are compared by position from here on. One extra or lost packet would shift all that
    // follow, so the test stops at a wrong count.
    ASSERT_EQ(whole.size(), expected.size());
    for (std::size_t i = 0; i < whole.size(); ++i) {
        SCOPED_TRACE("packet " + std::to_string(i));
        EXPECT_EQ(BytesOf(whole[i]), JsonBytes(expected[i].bytes));
        EXPECT_EQ(whole[i].find("\"checksum\":\"ok\"") != std::string::npos,
                  expected[i].checksumOk);
        // Our span ends at the end bit's middle, theirs at its end: one half-bit apart.
        const long long apart = static_cast<long long>(expected[i].end) -
                                static_cast<long long>(*Field(whole[i], "end"));
        // The ends are subtracted as signed numbers, so a span of ours that ended after the
        // reference would give a negative gap and fail here. The bounds are in samples and leave
        // room for half-bits of varying length.
        EXPECT_GE(apart, 52);
        EXPECT_LE(apart, 64);
        EXPECT_NE(whole[i].find("\"kind\":"), std::string::npos) << whole[i];
        // This check alone would pass for an object with no kind at all, which is why the line
        // before it first requires one.
        EXPECT_EQ(whole[i].find("\"kind\":\"unknown\""), std::string::npos) << whole[i];
    }
}

// Each name serves twice: with .sr added it is the capture file, and as it stands it selects the
// reference packet list.
INSTANTIATE_TEST_SUITE_P(Captures, RealCapturePackets,
                         ::testing::Values("decoder_2_light", "decoder_133"));

std::string LayoutBlock(const std::string& out) {
    // The line breaks in the search text match the heading only as a full line. The result starts
    // at the heading and runs to the end of the output, so text printed after the block would fail
    // the comparison. With no block the result is empty.
    const std::size_t from = out.find("\nlayout:\n");
    return from == std::string::npos ? "" : out.substr(from + 1);
}

TEST(RealCaptureLayout, ListsTheLocosAndAccessoriesTheCapturesHold) {
    const fs::path light = fs::path(EXAMPLE_CAPTURES_DIR) / "decoder_2_light.sr";
    const fs::path turnout = fs::path(EXAMPLE_CAPTURES_DIR) / "decoder_133.sr";
    EXPECT_EQ(LayoutBlock(RunProgram({"decode", light.string(), "--quiet"}).out),
              "layout:\n"
              "  loco 2                stop forward (28 steps); F0 on, F1-F8 off\n"
              "  loco 16               stop reverse (28 steps); F0-F8 off\n"
              "  loco 22               stop forward (28 steps); F0-F8 off\n");
    // The accessory number agrees with its decoder and pair: (34 - 1) * 4 + 0 + 1 = 133.
    EXPECT_EQ(LayoutBlock(RunProgram({"decode", turnout.string(), "--quiet"}).out),
              "layout:\n"
              "  loco 16               stop reverse (28 steps); F0-F8 off\n"
              "  loco 22               stop forward (28 steps); F0-F8 off\n"
              "  accessory 133         decoder 34 pair 0: output 0 off\n");
}

TEST(RealCaptureFilters, PickPacketsInTheListTheTableAndJsonAlike) {
    const fs::path light = fs::path(EXAMPLE_CAPTURES_DIR) / "decoder_2_light.sr";
    const fs::path turnout = fs::path(EXAMPLE_CAPTURES_DIR) / "decoder_133.sr";

    const Outcome list = RunProgram({"decode", light.string(), "--packets", "--address", "2"});
    const std::vector<std::string> lines = PacketLines(list.out);
    // The count is needed beside the prefix check below, since all_of is true for an empty list.
    EXPECT_EQ(lines.size(), 264u);
    // The space after the 2 keeps loco 22, which is in the same capture, from passing as loco 2.
    EXPECT_TRUE(std::all_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.rfind("loco 2 ", 0) == 0; }));
    // After its first state the light goes on, off and on again.
    const Outcome changes =
        RunProgram({"decode", light.string(), "--packets", "--address", "2", "--changes"});
    // The first three lines are the first state seen for speed, F0-F4 and F5-F8. Packets that
    // repeat a known state are left out, so of the 264 only six remain.
    EXPECT_EQ(PacketLines(changes.out),
              (std::vector<std::string>{
                  "loco 2           stop forward (28 steps)          02 60 62",
                  "loco 2           F0-F4 off                        02 80 82",
                  "loco 2           F5-F8 off                        02 B0 B2",
                  "loco 2           F0 on, F1-F4 off                 02 90 92",
                  "loco 2           F0-F4 off                        02 80 82",
                  "loco 2           F0 on, F1-F4 off                 02 90 92",
              }));

    // The table keeps only the frames of the packets picked: four a packet.
    const Outcome table = RunProgram({"decode", light.string(), "--address", "2"});
    std::size_t rows = 0;
    for (const std::string& line : Lines(table.out)) {
        if (line.empty()) break;
        ++rows;
    }
    // Each packet here has three bytes, so its four frames are the preamble, two data bytes and
    // the checksum. That makes 1 + 1056 lines before the blank one.
    EXPECT_EQ(rows, 1 + 264u * 4);  // the header, then the frames
    EXPECT_NE(table.out.find("Checksum  0x92        loco 2: F0 on, F1-F4 off\n"),
              std::string::npos);

    const Outcome json = RunProgram(
        {"decode", turnout.string(), "--json", "--accessory", "133", "--kind", "accessory"});
    const std::vector<std::string> objects = PacketObjects(json.out);
    // Both filters have to hold for a packet to be picked. The frame objects must follow the same
    // choice, giving 18 * 4 = 72.
    EXPECT_EQ(objects.size(), 18u);
    EXPECT_EQ(JsonFrames(json.out).size(), 18u * 4);
    const Outcome turns =
        RunProgram({"decode", turnout.string(), "--packets", "--kind", "accessory", "--changes"});
    // No accessory number is given this time, so the six changes are those of all accessory
    // packets in the capture.
    EXPECT_EQ(PacketLines(turns.out).size(), 6u) << turns.out;  // on and off, three times
}

}  // namespace
