// Answers end to end: a list with answers simulated as a five-channel session
// (track, rails P and N, detector, ACK sense), decoded back by the program at
// several rates, with the channels looked for and named, and read by
// sigrok-cli's UART decoder where it is installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/ScratchDir.h"

namespace {

// The place of a line here is the packet index that Expected names, from 0 for the first line to 6
// for the last. Adding, moving or changing a line means changing Expected too, and also the count
// of 7 cutouts and the two cutout faults that the 400k test looks for.
const char* const List = R"(# loco 3 answers its address and speed; a POM read of CV 8; faults
03 3F 9D answer ch1 adr_high=0 ch2 dyn=56:0
03 3F 9D answer ch1 adr_low=3 ch2 code=FF dyn=56:0
03 E4 07 00 answer ch1 adr_high=0 ch2 pom=145
03 E4 07 00 answer ch1 adr_low=3
81 F8 answer ch1 srq=12 ch2 stat1=5
03 3F 9D answer cutout=40:440 ch2 framing ack
FF 00
)";

// Calling rfind with position 0 tests only the start of the line, so a prefix for an indented line
// must carry its exact leading spaces. Lines keep their order in the output, and no match gives an
// empty vector.
std::vector<std::string> Matching(const std::string& out, const std::string& prefix) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(out)) {
        if (line.rfind(prefix, 0) == 0) lines.push_back(line);
    }
    return lines;
}

// What each cutout said, as the JSON has it: its packet, datagram texts, faults.
std::vector<std::string> Said(const std::string& out) {
    std::vector<std::string> said;
    for (const std::string& line : Matching(out, "{\"railcom\":")) {
        std::string s = "packet " + FieldText(line, "packet") + ":";
        // The key with its colon is 7 characters, so at + 7 is the value's opening quote, and the
        // length runs through its closing quote. With "text":"ab" at 0 the quotes stand at 7 and
        // 10, the length is 10 - 0 - 6 = 4, and the piece is "ab" with both quotes. A quote inside
        // the value would end it early.
        for (std::size_t at = line.find("\"text\":"); at != std::string::npos;
             at = line.find("\"text\":", at + 1)) {
            s += " " + line.substr(at + 7, line.find('"', at + 8) - at - 6);
        }
        // Faults are gathered in a second pass, so they follow all the texts whatever their order
        // in the JSON. Here the cut starts at at + 8 and stops before the closing quote, which
        // leaves the bare word after the "!".
        for (std::size_t at = line.find("\"type\":"); at != std::string::npos;
             at = line.find("\"type\":", at + 1)) {
            s += " !" + line.substr(at + 8, line.find('"', at + 8) - at - 8);
        }
        // A cutout with neither text nor fault still gives its entry, such as "packet 6:", so the
        // number of entries shows whether a cutout went missing.
        said.push_back(s);
    }
    return said;
}

// GoogleTest builds a new fixture for each test, so the lists and captures in dir are not shared
// between tests. Within one test they are, and a file written twice under one name holds the later
// content.
class Answers : public ::testing::Test {
protected:
    // The capture's name depends on the rate alone. Two calls in one test with different rates
    // give two files, while two calls with the same rate write to the same path, so the first
    // capture must be done with before the second call.
    std::string Simulate(const std::string& rate, const std::string& list = List) {
        WriteFile(dir / "list.txt", list);
        const std::string path = dir / ("answers-" + rate + ".sr");
        const Outcome made = RunProgram({"simulate", "-o", path, "--packets", dir / "list.txt",
                                         "--answers", "--samplerate", rate});
        // An ASSERT macro returns without a value and so cannot stand in a function that returns a
        // string. A failed simulation is recorded here, and the test goes on with the path until
        // one of its own checks stops it.
        EXPECT_EQ(made.status, 0) << made.err;
        return path;
    }
    ScratchDir dir;
};

// One entry for each line of List, in the form Said gives: texts in quotes, then faults marked
// with "!". Packets 2 and 3 are the same POM read; the second is given no channel 2 answer and so
// ends in no_reply. In packet 5 the one setting cutout=40:440 accounts for both cutout_late and
// cutout_short.
const std::vector<std::string> Expected = {
    R"(packet 0: "address high: short address" "speed 56 km/h")",
    R"(packet 1: "address low 3" "speed 56 km/h" !invalid_code)",
    R"(packet 2: "address high: short address" "CV 8 = 145")",
    R"(packet 3: "address low 3" !no_reply)",
    R"(packet 4: "service request from accessory 12" "aspect 5")",
    R"(packet 5: !cutout_late !cutout_short !framing_error)",
    R"(packet 6:)",
};

TEST_F(Answers, EveryCutoutIsReadBackAtRatesFromTheLowestReadableUp) {
    // The same list and the same Expected serve at all four rates, so what is read must not depend
    // on the rate. The 400k test further down covers a rate that is too low for reading the
    // answers.
    for (const std::string rate : {"1M", "2M", "8M", "600k"}) {
        SCOPED_TRACE(rate);
        const std::string path = Simulate(rate);
        const Outcome found = RunProgram({"decode", path, "--json", "--no-progress"});
        // This has to stop the test: after a failed run the comparisons below would only add noise
        // about missing output. The notes on which channels were chosen are looked for in err,
        // while out holds the JSON that Said reads.
        ASSERT_EQ(found.status, 0) << found.err;
        EXPECT_EQ(Said(found.out), Expected);
        EXPECT_NE(found.err.find("taken as the RailCom detector"), std::string::npos) << found.err;
        EXPECT_NE(found.err.find("taken as rails P and N"), std::string::npos) << found.err;

        // Named, and read off the one probe instead of the rails: the same answers.
        const Outcome named = RunProgram(
            {"decode", path, "--json", "--no-progress", "--channel", "DCC", "--railcom", "3"});
        ASSERT_EQ(named.status, 0) << named.err;
        EXPECT_EQ(Said(named.out), Expected);
        // The search is for the bare words "taken as", which the messages for the rails, the
        // detector and the current sense have in common. With the track and the detector named, no
        // role at all may be announced as found.
        EXPECT_EQ(named.err.find("taken as"), std::string::npos) << named.err;
    }
}

TEST_F(Answers, ThePacketsCsvGainsTheAnswersColumns) {
    const std::string path = Simulate("1M");
    const Outcome run = RunProgram(
        {"decode", path, "--quiet", "--no-progress", "--packets-csv", dir / "packets.csv"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::ifstream csv(dir / "packets.csv");
    std::string header, first, second;
    std::getline(csv, header);
    // The first data row is read only to get past it; the row checked is that of packet 1, whose
    // answer has both good datagrams and an invalid code.
    std::getline(csv, first);
    std::getline(csv, second);
    EXPECT_EQ(header,
              "start [s],end [s],preamble bits,bytes,checksum,faults,address,meaning,cutout [µs],"
              "railcom ch1,railcom ch2,railcom faults,ack");
    // Comparing from the channel 1 column to the end of the row leaves out the times and the
    // packet's own columns. The last comma is followed by nothing because the ack column is empty.
    // If the text were missing, substr would throw and GoogleTest would report the test as failed.
    EXPECT_EQ(second.substr(second.find(",address low")),
              ",address low 3,speed 56 km/h,invalid_code,");
}

TEST_F(Answers, BelowTheReadableRateTheCutoutsAreReportedAndTheAnswersAreNot) {
    const std::string path = Simulate("400k");
    const Outcome run = RunProgram(
        {"decode", path, "--json", "--no-progress", "--channel", "P", "--railcom", "RailCom"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("the answers cannot be read"), std::string::npos) << run.err;
    const std::vector<std::string> cutouts = Matching(run.out, "{\"railcom\":");
    // Seven cutouts for seven lines: the last line, FF 00, has no answer words but still gets a
    // cutout. The count is asserted first because the loop below would pass without checking
    // anything if there were no lines.
    ASSERT_EQ(cutouts.size(), 7u);
    for (const std::string& line : cutouts) {
        EXPECT_NE(line.find("\"readable\":false"), std::string::npos) << line;
        EXPECT_NE(line.find("\"codes\":[]"), std::string::npos) << line;
    }
    // The coarse timing report says the same in its answers' section.
    const Outcome report =
        RunProgram({"timing", path, "--no-progress", "--channel", "P", "--railcom", "RailCom"});
    ASSERT_EQ(report.status, 0) << report.err;
    // The newline in front ties the heading to the start of a line, so the word RailCom elsewhere
    // in the report cannot match.
    EXPECT_NE(report.out.find("\nRailCom:\n  cutouts:        7, "), std::string::npos)
        << report.out;
    EXPECT_NE(report.out.find("  answers:        cannot be read at this rate"), std::string::npos);
    // The cutouts' own faults are judged all the same.
    EXPECT_NE(report.out.find("  faults:         1 cutout_late, 1 cutout_short\n"),
              std::string::npos)
        << report.out;
    const Outcome json = RunProgram(
        {"timing", path, "--json", "--no-progress", "--channel", "P", "--railcom", "RailCom"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find(",\"railcom\":{\"cutouts\":7,\"readable\":false,"), std::string::npos)
        << json.out;
}

TEST_F(Answers, AcknowledgementsAreTiedToTheServiceModeOperation) {
    // Three operations of five repeats each: a verify with a pulse, a verify without one, and a
    // write whose pulse is 2000 µs long. Each repeat of the first and the third has its pulse,
    // which makes the 10 pulses counted below, and only the five of the first verify last 5-7 ms.
    const std::string path = Simulate("1M", R"(00 00 repeat 3 preamble 20
74 00 02 repeat 5 preamble 20 answer nocutout pulse
00 00 repeat 3 preamble 20 answer nocutout
74 00 05 repeat 5 preamble 20 answer nocutout
7C 00 03 repeat 5 preamble 20 answer nocutout pulse=2000:500
FF 00
)");
    const Outcome run = RunProgram({"decode", path, "--packets", "--no-progress"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("taken as the programming track's current sense"), std::string::npos);
    // The ten leading spaces matter: they pick the detail lines under the packets and leave out
    // the summary's "service mode" lines, which also contain the word verify and are checked
    // separately below. Five repeats give one outcome line, not five.
    const std::vector<std::string> outcomes = Matching(run.out, "          verify");
    EXPECT_EQ(outcomes, (std::vector<std::string>{"          verify CV1 = 2: acknowledged",
                                                  "          verify CV1 = 5: no acknowledgement"}));
    EXPECT_EQ(Matching(run.out, "          write"),
              std::vector<std::string>{
                  "          write CV1 = 3: no acknowledgement (a pulse of 2.0 ms, not 5-7 ms)"});
    EXPECT_NE(run.out.find("acks:           10 pulses (5 of 5-7 ms), 3 service-mode operations, "
                           "1 acknowledged"),
              std::string::npos)
        << run.out;
    // The layout keeps what the decoder acknowledged, and only that.
    EXPECT_EQ(Matching(run.out, "  service mode          verify"),
              std::vector<std::string>{"  service mode          verify CV1 = 2: acknowledged"});
    EXPECT_TRUE(Matching(run.out, "  service mode          write").empty()) << run.out;
    // The timing report's section says the same.
    const Outcome report = RunProgram({"timing", path, "--no-progress"});
    ASSERT_EQ(report.status, 0) << report.err;
    EXPECT_NE(report.out.find("\nAcknowledgements:\n  pulses:         10, 5 lasting 5-7 ms\n"
                              "  operations:     3, 1 acknowledged\n"),
              std::string::npos)
        << report.out;
}

TEST_F(Answers, SigrokReadsTheSameBytesFromTheDetectorChannel) {
    // The shell returns a nonzero status when the program cannot be found, and the test is then
    // skipped, not failed.
    if (std::system("sigrok-cli --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "sigrok-cli is not installed; scripts/setup installs it";
    }
    const std::string path = Simulate("1M");
    // The command goes through a shell, so the path is put in single quotes to stay one word even
    // with spaces in it. The channel is picked by the name the simulation gives it, RailCom.
    const Outcome sigrok = RunCommand(
        {"/bin/sh", "-c",
         "sigrok-cli -i '" + path + "' -P uart:baudrate=250000:rx=RailCom -A uart=rx-data"},
        {});
    ASSERT_EQ(sigrok.status, 0) << sigrok.err;
    std::string theirs;
    for (const std::string& line : Lines(sigrok.out)) {
        // Takes what follows the last space of the line. On a line without a space rfind gives
        // npos, and npos + 1 wraps to 0, so the whole line is taken.
        theirs += line.substr(line.rfind(' ') + 1) + " ";
    }
    const Outcome ours = RunProgram({"decode", path, "--json", "--no-progress"});
    std::string mine;
    for (const std::string& line : Matching(ours.out, "{\"railcom\":")) {
        // Both keys end with the opening bracket, so the text after them starts at the first code.
        // Channel 1 is taken before channel 2 within each cutout, the order in which the bytes
        // pass on the detector line and in which sigrok lists them.
        for (const char* channel : {"\"channel1\":{\"codes\":[", "\"channel2\":{\"codes\":["}) {
            const std::size_t from = line.find(channel) + std::string(channel).size();
            std::string codes = line.substr(from, line.find(']', from) - from);
            // The JSON gives codes as decimal numbers and sigrok's are compared as two hex digits:
            // "172,15" becomes "AC 0F ". The last code has no comma after it, so substr runs to
            // the end and at is set to the size, which ends the loop. An empty list never enters
            // it.
            for (std::size_t at = 0; at < codes.size();) {
                const std::size_t comma = codes.find(',', at);
                char hex[8];
                std::snprintf(hex, sizeof hex, "%02X ", std::stoi(codes.substr(at, comma - at)));
                mine += hex;
                at = comma == std::string::npos ? codes.size() : comma + 1;
            }
        }
    }
    EXPECT_EQ(mine, theirs);
    // Two empty strings would also be equal. A byte takes three characters here, so more than 20
    // characters means at least seven bytes were compared.
    EXPECT_GT(mine.size(), 20u);
}

TEST_F(Answers, AnEndBitFollowedByNoCutoutIsAFaultWhereCutoutsAreExpected) {
    // The second packet has no cutout; a reset goes without one on a
    // programming track, so it is no fault.
    const std::string path = Simulate("1M", R"(03 3F 9D answer ch1 adr_low=3
03 3F 9D answer nocutout
00 00 answer nocutout
03 3F 9D answer ch1 adr_low=3
FF 00
)");
    // With the detector found, and with the rails alone (no detector: the
    // cutouts seen elsewhere say the station opens them).
    for (const std::vector<std::string>& channels :
         {std::vector<std::string>{}, std::vector<std::string>{"--rails", "P,N"}}) {
        SCOPED_TRACE(channels.empty() ? "found" : "rails alone");
        // The output format has to stay at index 2, because it is replaced there further down to
        // run the same decode again with the same channel options.
        std::vector<std::string> args = {"decode", path, "--json", "--no-progress"};
        args.insert(args.end(), channels.begin(), channels.end());
        const Outcome json = RunProgram(args);
        ASSERT_EQ(json.status, 0) << json.err;
        // The number after "railcom" is the event's index in the run. The end bit without a cutout
        // takes an index of its own, 1, with null in place of the cutout, and the comma keeps an
        // index such as 10 from matching.
        const std::vector<std::string> none = Matching(json.out, "{\"railcom\":1,");
        ASSERT_EQ(none.size(), 1u) << json.out;
        EXPECT_NE(none[0].find("\"packet\":1,\"cutout\":null,"), std::string::npos) << none[0];
        EXPECT_NE(none[0].find("\"faults\":[{\"type\":\"no_cutout\""), std::string::npos);
        EXPECT_EQ(json.out.find(",\"packet\":2,\"cutout\""), std::string::npos)
            << "the reset is flagged";
        args[2] = "--packets";
        const Outcome lines = RunProgram(args);
        EXPECT_EQ(
            Matching(lines.out, "          RailCom faults:"),
            std::vector<std::string>{"          RailCom faults: no_cutout after the end bit"});
        EXPECT_NE(lines.out.find("railcom faults: 1 no_cutout\n"), std::string::npos) << lines.out;
    }
    const Outcome csv =
        RunProgram({"decode", path, "--quiet", "--no-progress", "--packets-csv", dir / "none.csv"});
    ASSERT_EQ(csv.status, 0) << csv.err;
    std::ifstream rows(dir / "none.csv");
    std::string row;
    // Three reads pass the header and packet 0 and leave the row of packet 1.
    for (int i = 0; i < 3; ++i) std::getline(rows, row);
    // The last pair of adjacent commas stands around the empty channel 2 column, just before the
    // faults. The match therefore shows that channel 2 is empty, that no_cutout is the whole of
    // the faults column, and that the ack column after it is empty.
    EXPECT_EQ(row.substr(row.rfind(",,")), ",,no_cutout,") << row;
    const Outcome report = RunProgram({"timing", path, "--no-progress"});
    EXPECT_NE(report.out.find("; 1 end bit followed by none\n"), std::string::npos) << report.out;

    // A station that opens no cutout at all, read without a detector: nothing expected.
    const std::string plain = Simulate("1M", "03 3F 9D repeat 3 answer nocutout\nFF 00\n");
    const Outcome quiet =
        RunProgram({"decode", plain, "--packets", "--no-progress", "--rails", "P,N"});
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out.find("no_cutout"), std::string::npos) << quiet.out;
}

// The lines of a run's output from the first that starts with from, on.
std::string From(const std::string& out, const std::string& from) {
    const std::size_t at = out.find(from);
    return at == std::string::npos ? "" : out.substr(at);
}

TEST_F(Answers, FiltersKeepTheAnswersOfThePacketsTheyKeepAndOnlyThose) {
    // The repeats decide the indices used in the cases below. The first four lines are packets 0
    // to 3, the three resets are 4 to 6, the five service packets 7 to 11, the next resets 12 to
    // 14, and the idle packet is 15.
    const std::string path = Simulate("1M", R"(03 3F 9D answer ch1 adr_low=3 ch2 dyn=56:0
05 3F 9D answer ch1 adr_high=0 ch2 dyn=20:0
05 3F 9D answer nocutout
03 3F 9D answer ch2 code=FF
00 00 repeat 3
74 00 03 repeat 5 answer pulse
00 00 repeat 3
FF 00
)");
    const Outcome all = RunProgram({"decode", path, "--json", "--no-progress"});
    ASSERT_EQ(all.status, 0) << all.err;
    // Each filter keeps some packets: their answers as the whole run has them
    // (the cutout's index its place in the run), and no other.
    struct Case {
        std::vector<std::string> filter;
        std::vector<std::string> packets;  // kept, by index
    };
    const std::vector<Case> cases = {
        {{"--address", "5"}, {"1", "2"}},
        {{"--bytes", "03 3F"}, {"0", "3"}},
        {{"--kind", "service"}, {"7", "8", "9", "10", "11"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter[0] + " " + c.filter[1]);
        std::vector<std::string> args = {"decode", path, "--json", "--no-progress"};
        args.insert(args.end(), c.filter.begin(), c.filter.end());
        const Outcome kept = RunProgram(args);
        ASSERT_EQ(kept.status, 0) << kept.err;
        // Each event by the packet it goes with.
        const std::vector<std::pair<std::string, std::string>> events = {
            {"{\"railcom\":", "packet"}, {"{\"ack\":", "packet"}, {"{\"service\":", "lastPacket"}};
        std::vector<std::string> expected, shown;
        // Both lists are built kind by kind, and in output order within a kind, so they can be
        // compared directly. How events of different kinds are interleaved is not compared.
        for (const auto& [prefix, key] : events) {
            for (const std::string& line : Matching(all.out, prefix)) {
                for (const std::string& packet : c.packets) {
                    if (FieldText(line, key) == packet) expected.push_back(line);
                }
            }
            for (const std::string& line : Matching(kept.out, prefix)) shown.push_back(line);
        }
        // Without this, a reference run that reported no events would match a filtered run that
        // reported none either.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(shown, expected);
        // The summary tells the whole run, as it does of the packets.
        EXPECT_EQ(From(kept.out, "{\"summary\":"), From(all.out, "{\"summary\":"));

        // The packet lines and the table say the same as the JSON.
        args[2] = "--packets";
        const Outcome lines = RunProgram(args);
        // The format option is overwritten by a second --no-progress instead of being erased. With
        // no format given, decode prints its default table, and the filter options keep their
        // places.
        args[2] = "--no-progress";
        const Outcome table = RunProgram(args);
        std::size_t said = 0, rows = 0;
        for (const std::string& line : Lines(lines.out)) {
            said += line.rfind("          RailCom", 0) == 0 || line.rfind("          ACK", 0) == 0;
        }
        for (const std::string& line : Lines(table.out)) {
            rows += line.find(" railcom ") != std::string::npos ||
                    line.find(" ack ") != std::string::npos;
        }
        // Lines are written for the events that say something: a cutout
        // empty and without fault has none.
        std::size_t answers = 0;
        for (const std::string& line : shown) {
            // A cutout's line has one codes list for each of its two channels, so it is empty only
            // if the pattern occurs twice and the faults list is empty as well. The test against
            // npos must come first: npos + 1 would wrap to 0 and search from the start again.
            const std::size_t ch1 = line.find("\"codes\":[],");
            const bool empty = ch1 != std::string::npos &&
                               line.find("\"codes\":[],", ch1 + 1) != std::string::npos &&
                               line.find("\"faults\":[]") != std::string::npos;
            // Service events are left out because said and rows count only cutouts and
            // acknowledgements. An acknowledgement has no codes lists, so it is never taken for
            // empty; a missing cutout has a fault and is counted too.
            answers += line.rfind("{\"service\":", 0) != 0 && !empty;
        }
        EXPECT_EQ(said, answers) << lines.out;
        EXPECT_EQ(rows, answers) << table.out;
    }
}

TEST_F(Answers, AnAckChannelWhoseFirstPulseComesAfterTenSecondsIsFound) {
    // Ten seconds of idle packets on the main, then a verify answered: the
    // current sense is quiet until then.
    const std::string path = Simulate("250k", R"(FF 00 repeat 1400
00 00 repeat 3 preamble 20 answer nocutout
74 00 03 repeat 5 preamble 20 answer nocutout pulse
00 00 repeat 3 preamble 20 answer nocutout
)");
    // Looked for in the pass that finds the DCC channel, and in one of its own.
    for (const std::vector<std::string>& named :
         {std::vector<std::string>{}, std::vector<std::string>{"--channel", "DCC"}}) {
        SCOPED_TRACE(named.empty() ? "DCC channel found" : "DCC channel named");
        std::vector<std::string> args = {"decode", path, "--packets", "--no-progress"};
        args.insert(args.end(), named.begin(), named.end());
        const Outcome run = RunProgram(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("channel 4 'ACK' taken as the programming track's current sense: "
                               "5 of its 5 pulses last 3-10 ms"),
                  std::string::npos)
            << run.err;
        EXPECT_EQ(Matching(run.out, "          verify"),
                  std::vector<std::string>{"          verify CV1 = 3: acknowledged"});
    }
}

// One rail's figures from the timing report's JSON, without their count:
// {"P", "rise"} or {"P", "low", "zero"} -> "minUs":...,"meanUs":...
std::string RailPart(const std::string& json, const std::vector<std::string>& path) {
    std::size_t at = json.find("\"rails\":{");
    for (const std::string& key : path) at = json.find("\"" + key + "\":", at);
    if (at == std::string::npos) return "missing";
    const std::size_t from = json.find("\"minUs\"", at);
    return json.substr(from, json.find('}', from) - from);
}

TEST_F(Answers, EachRailsTimingShowsARailThatLagsAndOneSlowToRise) {
    WriteFile(dir / "rails.txt", "03 3F 9D repeat 10 answer ch1 adr_low=3\nFF 00 repeat 5\n");
    // The least, greatest and mean value must all equal v, so one edge or half-bit that differs
    // from the rest is enough to fail the comparison.
    auto us = [](const std::string& v) {
        return "\"minUs\":" + v + ",\"maxUs\":" + v + ",\"meanUs\":" + v;
    };
    struct Case {
        std::vector<std::string> options;
        std::string rate;
        // A rise or fall is measured from the other rail's opposite edge and is negative when this
        // rail moves first: with N 3 µs late, P's rise is -3.00 and N's is 3.00. The others are
        // half-bit widths in µs, 58 for a one and 100 for a zero. Both delays are whole numbers of
        // samples, 3 at 1 MHz and 8 at 4 MHz, which lets the figures be exact.
        std::string pRise, pFall, pHighOne, pLowZero, nRise, nHighOne, nLowZero;
    };
    const std::vector<Case> cases = {
        // N lags P by 3 µs both ways: P's edges come before N's, the widths stay.
        {{"--rail-skew", "3"},
         "1M",
         us("-3.00"),
         us("-3.00"),
         us("58.00"),
         us("100.00"),
         us("3.00"),
         us("58.00"),
         us("100.00")},
        // P slow to rise by 2 µs, seen at 4 MHz: it rises late, sits high 2 µs
        // less and low 2 µs more; N is as sent.
        {{"--slow-rail", "P:2"},
         "4M",
         us("2.00"),
         us("0.00"),
         us("56.00"),
         us("102.00"),
         us("0.00"),
         us("58.00"),
         us("100.00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options[0] + " " + c.options[1] + " at " + c.rate);
        const std::string path = dir / "rails.sr";
        std::vector<std::string> simulate = {
            "simulate",        "-o",        path,           "--packets",
            dir / "rails.txt", "--answers", "--samplerate", c.rate};
        simulate.insert(simulate.end(), c.options.begin(), c.options.end());
        const Outcome made = RunProgram(simulate);
        ASSERT_EQ(made.status, 0) << made.err;
        const Outcome json = RunProgram({"timing", path, "--json", "--no-progress"});
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_EQ(RailPart(json.out, {"P", "rise"}), c.pRise);
        EXPECT_EQ(RailPart(json.out, {"P", "fall"}), c.pFall);
        EXPECT_EQ(RailPart(json.out, {"P", "high", "one"}), c.pHighOne);
        EXPECT_EQ(RailPart(json.out, {"P", "low", "zero"}), c.pLowZero);
        EXPECT_EQ(RailPart(json.out, {"N", "rise"}), c.nRise);
        EXPECT_EQ(RailPart(json.out, {"N", "high", "one"}), c.nHighOne);
        // The cutouts are no half-bits: no rail's low stretch runs through one.
        EXPECT_EQ(RailPart(json.out, {"N", "low", "zero"}), c.nLowZero);
        const Outcome text = RunProgram({"timing", path, "--no-progress"});
        EXPECT_NE(text.out.find("  rail P:         rises at N's fall"), std::string::npos)
            << text.out;
        EXPECT_NE(text.out.find("its edges are known to ±1 sample"), std::string::npos);
    }
    const Outcome bad = RunProgram({"simulate", "-o", dir / "bad.sr", "--packets",
                                    dir / "rails.txt", "--answers", "--slow-rail", "X:2"});
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("P:US or N:US"), std::string::npos) << bad.err;
}

// Two rails at 1 MHz as two probes see them, bit 0 rail P and bit 1 rail
// N: leadInUs with both low (the booster not yet on), then 20 packets 03 3F
// 9D A1 whose N edges come lagUs after P's (before, when negative).
std::string RailSamples(int leadInUs, int lagUs) {
    std::vector<bool> p(leadInUs, false);
    auto half = [&](int us, bool high) { p.insert(p.end(), us, high); };
    // A bit is a high half followed by an equal low half: 116 samples for a one, 200 for a zero.
    auto bit = [&](bool one) {
        half(one ? 58 : 100, true);
        half(one ? 58 : 100, false);
    };
    // A packet has 33 ones (16 of preamble, 16 in the bytes, the end bit) and 20 zeros (16 in the
    // bytes, 4 start bits), which is 33 * 116 + 20 * 200 = 7828 µs.
    for (int packet = 0; packet < 20; ++packet) {
        for (int i = 0; i < 16; ++i) bit(true);
        // The fourth byte is the checksum, the XOR of the other three: 03 ^ 3F = 3C and 3C ^ 9D =
        // A1. It must be changed along with them, or the packets will not check.
        for (int byte : {0x03, 0x3F, 0x9D, 0xA1}) {
            bit(false);
            // Bytes go out with the highest bit first, each after a zero as its start bit.
            for (int i = 7; i >= 0; --i) bit((byte >> i) & 1);
        }
        bit(true);
    }
    for (int i = 0; i < 4; ++i) bit(true);  // the last end bit ended by an edge
    std::string samples(p.size(), '\0');
    for (std::size_t i = 0; i < p.size(); ++i) {
        // N is P's opposite, moved by the lag: low in a lead-in, high before
        // a capture that begins with P's rise (P was low before it).
        const long from = static_cast<long>(i) - lagUs;
        const bool n = from < 0 ? leadInUs == 0 : from >= leadInUs && !p[from];
        // The values are 1 for P high, 2 for N high, 3 for both and 0 for neither. Without a
        // lead-in and with a lag of 3, the first one bit gives 3 for samples 0 to 2, 1 up to 57, 0
        // for 58 to 60 and 2 up to 115: both rails are equal for 3 µs around each edge.
        samples[i] = static_cast<char>((p[i] ? 1 : 0) | (n ? 2 : 0));
    }
    return samples;
}

TEST_F(Answers, TwoRailsAreFoundWhereverTheCaptureBegins) {
    const struct { int leadInUs, lagUs; } cases[] = {{0, 0}, {0, 3}, {0, -3}, {2000, 0}, {2000, 5}};
    for (const auto& c : cases) {
        const std::string path = dir / "rails.sr";
        // The metadata must agree with RailSamples: unitsize=1 for one byte a sample, 1 MHz for
        // one sample a µs, and probe1 and probe2 for bits 0 and 1. The program counts channels
        // from 0, so they appear below as channels 0 and 1.
        WriteZip(path, {{"version", "2"},
                        {"metadata",
                         "[global]\nsigrok version=0.5.2\n\n[device 1]\ncapturefile=logic-1\n"
                         "total probes=2\nsamplerate=1 MHz\ntotal analog=0\nprobe1=RailP\n"
                         "probe2=RailN\nunitsize=1\n"},
                        {"logic-1-1", RailSamples(c.leadInUs, c.lagUs)}});
        const Outcome run = RunProgram({"decode", path, "--quiet", "--no-progress"});
        const std::string which =
            "lead-in " + std::to_string(c.leadInUs) + " µs, lag " + std::to_string(c.lagUs) + " µs";
        ASSERT_EQ(run.status, 0) << which << ": " << run.err;
        EXPECT_NE(run.err.find("channels 0 'RailP' and 1 'RailN' taken as rails P and N"),
                  std::string::npos)
            << which << ": " << run.err;
        // All 20 packets must be read, so neither the first preamble nor the last end bit may be
        // lost, whatever the lead-in or the lag.
        EXPECT_NE(run.out.find("packets:        20\n"), std::string::npos) << which << run.out;
    }
}

TEST_F(Answers, RailsNamedWhoseDifferenceGivesNoPacketAreSaidToBeDoubtful) {
    const std::string path = Simulate("1000000");  // the probe across the rails moves with P
    for (const std::string format : {"--quiet", "--json"}) {
        for (const std::string rate : {"1M", "500k"}) {
            // The track is read from the rails whatever --channel names.
            const Outcome run = RunProgram({"decode", path, format, "--no-progress", "--rails",
                                            "DCC,P", "--channel", "N", "--samplerate", rate});
            ASSERT_EQ(run.status, 0) << run.err;
            // The doubt is reported in the output itself with exit status 0, not as an error, and
            // the same wording is expected in both the summary and the JSON.
            EXPECT_NE(run.out.find("but no DCC packet: rail P 'DCC' and rail N 'P' may not be the "
                                   "track's two rails (--rails names others"),
                      std::string::npos)
                << format << " " << rate << ": " << run.out;
        }
    }
}

// Naming one role keeps the search for the others; naming the track's probe
// (--channel) or the rails leaves the rails alone.
TEST_F(Answers, RolesNotNamedAreStillLookedFor) {
    const std::string path = Simulate("1M");
    struct Case {
        std::vector<std::string> named;
        // Whether a "taken as" message is expected for the role. It is false for a role that was
        // named, and also for the rails when --channel names the track's probe.
        bool railsTaken, detectorTaken;
    };
    for (const Case& c :
         {Case{{"--rails", "P,N"}, false, true}, Case{{"--railcom", "RailCom"}, true, false},
          Case{{"--ack", "4"}, true, true}, Case{{"--channel", "DCC"}, false, true},
          Case{{"--channel", "DCC", "--railcom", "3"}, false, false}}) {
        std::vector<std::string> args = {"decode", path, "--json", "--no-progress"};
        args.insert(args.end(), c.named.begin(), c.named.end());
        SCOPED_TRACE(c.named[0] + " " + c.named[1]);
        const Outcome run = RunProgram(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // However the roles are given or found, the answers read must be the same.
        EXPECT_EQ(Said(run.out), Expected);
        EXPECT_EQ(run.err.find("taken as rails P and N") != std::string::npos, c.railsTaken)
            << run.err;
        EXPECT_EQ(run.err.find("taken as the RailCom detector") != std::string::npos,
                  c.detectorTaken)
            << run.err;
    }
}

TEST_F(Answers, ChannelsNamedForARoleAreCheckedAndTheMessageNamesTheOption) {
    const std::string path = Simulate("1000000");  // 0 DCC, 1 P, 2 N, 3 RailCom, 4 ACK
    // Each text is only a part of the message, which is why D9 comes twice: once for what is wrong
    // and once for the advice that names the option. A channel may be given by name or by index,
    // and one that already has a role is refused either way.
    const struct {
        std::vector<std::string> options;
        std::string said;
    } cases[] = {
        {{"--railcom", "D9"}, "no channel 'D9'"},
        {{"--railcom", "D9"}, "give --railcom NAME or INDEX"},
        {{"--ack", "9"}, "give --ack NAME or INDEX"},
        {{"--rails", "P,Q"}, "give --rails NAME or INDEX"},
        {{"--rails", "1,2,3"}, "--rails takes two channels"},
        {{"--rails", "1,"}, "--rails takes two channels"},
        {{"--ack", "DCC"}, "--ack names channel 0 'DCC', the track's channel"},
        {{"--railcom", "0"}, "--railcom names channel 0 'DCC', the track's channel"},
        {{"--rails", "P,N", "--railcom", "N"}, "--railcom names channel 2 'N', rail N"},
        {{"--railcom", "3", "--ack", "RailCom"},
         "--ack names channel 3 'RailCom', the RailCom detector"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"decode", path, "--quiet", "--no-progress"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const Outcome run = RunProgram(args);
        // The status must be exactly 2 here, where the refusals of simulate are only required to
        // be nonzero.
        EXPECT_EQ(run.status, 2) << c.options.back();
        EXPECT_NE(run.err.find(c.said), std::string::npos) << c.options.back() << ": " << run.err;
    }
}

TEST_F(Answers, AnswerWordsTheListCannotTakeAreRefusedWithTheLine) {
    // The wrong word is on the second line so that the number in the message is tested; lines are
    // counted from 1.
    WriteFile(dir / "bad.txt", "03 3F 9D\n03 3F 9D answer ch2 speed=3\n");
    const Outcome bad =
        RunProgram({"simulate", "-o", dir / "bad.sr", "--packets", dir / "bad.txt", "--answers"});
    EXPECT_NE(bad.status, 0);
    EXPECT_NE(bad.err.find("bad.txt:2: 'speed=3' is no answer word"), std::string::npos) << bad.err;
    // The same file without --answers is refused as well, this time with advice to add the option,
    // so answer words are not silently ignored.
    const Outcome plain =
        RunProgram({"simulate", "-o", dir / "plain.sr", "--packets", dir / "bad.txt"});
    EXPECT_NE(plain.status, 0);
    EXPECT_NE(plain.err.find("add --answers"), std::string::npos) << plain.err;
}

}  // namespace
