// `railsnoop timing` and --ignore-pulses through the program, as a user runs
// them: the report on real captures adds up to the decoded packets, the plot
// is well-formed SVG with the bars it should have, and a glitch the option
// drops no longer costs a packet.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

// The number after "key": at or after from in a JSON text.
unsigned long long NumberAfter(const std::string& json, const std::string& key,
                               std::size_t from = 0) {
    const std::size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) throw std::runtime_error("no " + key + " in " + json);
    return std::stoull(json.substr(at + key.size() + 3));
}

// Half-bits of the packets a --json decode read in full, from the first
// preamble at or after leadIn: preamble, start bit, 18 a byte, end bit.
unsigned long long DecodedHalfBits(const std::string& jsonLines, U64 leadIn, U64& packets) {
    unsigned long long total = 0;
    U64 preamble = 0, bytes = 0, start = 0;
    packets = 0;
    for (const FrameView& frame : JsonFrames(jsonLines)) {
        if (frame.kind == 0) {
            preamble = frame.value;
            bytes = 0;
            start = frame.start;
        } else if (frame.kind == 1) {
            ++bytes;
        } else if (frame.kind == 2 && start >= leadIn) {
            total += 2 * preamble + 18 * (bytes + 1) + 2;
            ++packets;
        }
    }
    return total;
}

void ExpectFitsIn100Columns(const std::string& report) {
    for (const std::string& line : Lines(report)) {
        if (line.rfind("timing of ", 0) == 0) continue;  // the file's name, as long as it is
        std::size_t columns = 0;
        for (unsigned char c : line) columns += (c & 0xC0) != 0x80 ? 1 : 0;
        EXPECT_LE(columns, 100u) << line;
    }
}

// Every tag closed in order, attributes quoted: enough of XML to catch a
// broken writer.
bool WellFormed(const std::string& xml, std::string& why) {
    std::vector<std::string> open;
    std::size_t at = xml.find("<svg");
    if (xml.rfind("<?xml", 0) != 0 || at == std::string::npos) {
        why = "no XML declaration or svg root";
        return false;
    }
    while ((at = xml.find('<', at)) != std::string::npos) {
        const std::size_t end = xml.find('>', at);
        if (end == std::string::npos) {
            why = "tag not closed";
            return false;
        }
        const std::string tag = xml.substr(at + 1, end - at - 1);
        std::size_t quotes = 0;
        for (char c : tag) quotes += c == '"' ? 1 : 0;
        if (quotes % 2 != 0) {
            why = "odd quotes in <" + tag + ">";
            return false;
        }
        const std::string name = tag.substr(tag[0] == '/' ? 1 : 0,
                                            tag.find_first_of(" />", 1) - (tag[0] == '/' ? 1 : 0));
        if (tag[0] == '/') {
            if (open.empty() || open.back() != name) {
                why = "</" + name + "> closes " + (open.empty() ? "nothing" : open.back());
                return false;
            }
            open.pop_back();
        } else if (tag.back() != '/') {
            open.push_back(name);
        }
        at = end + 1;
    }
    if (!open.empty()) why = "<" + open.back() + "> never closed";
    return open.empty();
}

TEST(ProgramTiming, RealCapturesAddUpToTheDecodedPacketsAndMeetTheStandards) {
    const fs::path folder = EXAMPLE_CAPTURES_DIR;
    int checked = 0;
    for (const char* name : {"decoder_2_light.sr", "decoder_133.sr"}) {
        const fs::path capture = folder / name;
        ASSERT_TRUE(fs::exists(capture)) << "the real captures are in examples/captures/";
        SCOPED_TRACE(name);
        const Outcome timing = RunProgram({"timing", capture.string(), "--json", "--no-progress"});
        ASSERT_EQ(timing.status, 0) << timing.err;
        const Outcome decode = RunProgram({"decode", capture.string(), "--json", "--no-progress"});
        ASSERT_EQ(decode.status, 0) << decode.err;
        U64 packets = 0;
        const auto halfBits =
            DecodedHalfBits(decode.out, NumberAfter(timing.out, "leadInSamples"), packets);
        EXPECT_EQ(NumberAfter(timing.out, "inPackets"), halfBits);
        EXPECT_EQ(NumberAfter(timing.out, "count", timing.out.find("\"packets\":{")), packets);
        EXPECT_GT(packets, 700u);

        const Outcome text = RunProgram({"timing", capture.string(), "--no-progress"});
        ASSERT_EQ(text.status, 0) << text.err;
        for (const char* line :
             {"resolution 1 µs at 1 MHz", "meets NMRA S-9.1 decoder timing: yes",
              // Their worst skew is 3 µs against a 3 µs limit, known to ±2 µs at 1 MHz.
              "meets NMRA S-9.1 command station timing: cannot tell at this sample rate:\n"
              "    one bit halves within 3 µs (worst 3 µs ±2 µs: on the limit); 10 MHz or more "
              "would tell",
              "glitches:  no pulse under 20 µs", "cutouts:   none after the end bits"}) {
            EXPECT_NE(text.out.find(line), std::string::npos) << line << "\n" << text.out;
        }
        ExpectFitsIn100Columns(text.out);
        ++checked;
    }
    EXPECT_EQ(checked, 2);
}

// A signal with faults of every standard: its verdicts are long, and wrap.
TEST(ProgramTiming, AFaultyReportFitsA100ColumnTerminal) {
    const Outcome text = RunProgram({"timing", "--no-progress"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("meets NMRA S-9.1 command station timing: no: 50 of 11,916 half-bits, "
                            "50 of 5,958 bits,\n    26 of 127 preambles outside\n"),
              std::string::npos)
        << text.out;
    ExpectFitsIn100Columns(text.out);
}

TEST(ProgramTiming, PlotIsWellFormedSvgWithABarForEveryWidthSeen) {
    ScratchDir scratch;
    const fs::path plot = scratch / "hist.svg";
    const Outcome run = RunProgram(
        {"timing", "--duration", "200ms", "--plot", plot.string(), "--json", "--no-progress"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string svg = ReadFile(plot);
    std::string why;
    EXPECT_TRUE(WellFormed(svg, why)) << why;
    // The bars of the first panel (one half-bits) hold every one half-bit.
    const std::size_t zeroPanel = svg.find("zero half-bits:");
    ASSERT_NE(zeroPanel, std::string::npos);
    // Every bar can be seen, the odd outlier beside thousands too.
    unsigned long long oneBars = 0;
    for (std::size_t at = svg.find("data-count=\""); at < zeroPanel;
         at = svg.find("data-count=\"", at + 1)) {
        oneBars += std::stoull(svg.substr(at + 12));
    }
    for (std::size_t at = svg.find("class=\"bar\""); at != std::string::npos;
         at = svg.find("class=\"bar\"", at + 1)) {
        const std::size_t height = svg.find("height=\"", at);
        EXPECT_GE(std::stod(svg.substr(height + 8)), 3.0) << svg.substr(at, 200);
    }
    EXPECT_EQ(oneBars, NumberAfter(run.out, "count", run.out.find("\"one\":")));
    for (const char* band : {"NMRA, RCN decoder 52-64", "RCN station 97-114", "RCN decoder 90-119",
                             "station: within 3"}) {
        EXPECT_NE(svg.find(band), std::string::npos) << band;
    }
}

// A packet whose first data bit carries a 1 µs pulse, between two clean ones.
DccSignal GlitchedSignal() {
    DccSignal signal(1'000'000);
    signal.Half(200).Packet(17, {0x05, 0x90, 0x95}).Ones(17).Zero();
    signal.Halves({50, 1, 49, 100}).Zeros(5).Ones(2).Zero().Byte(0x90).Zero().Byte(0x93).One();
    return std::move(signal.Packet(17, {0x05, 0x90, 0x95}).Half(200));
}

TEST(ProgramTiming, IgnorePulsesDropsTheGlitchBeforeThePluginAndSaysSo) {
    ScratchDir scratch;
    const fs::path raw = scratch / "glitch.bin";
    WriteFile(raw, RawSamples(*GlitchedSignal().ToCapture()));
    const Outcome plain = RunProgram({"decode", raw.string(), "--samplerate", "1M", "--quiet"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_NE(plain.out.find("packets:        2\n"), std::string::npos) << plain.out;
    EXPECT_EQ(plain.out.find("pulses dropped"), std::string::npos);

    const Outcome clean = RunProgram(
        {"decode", raw.string(), "--samplerate", "1M", "--quiet", "--ignore-pulses", "4us"});
    ASSERT_EQ(clean.status, 0) << clean.err;
    EXPECT_NE(clean.out.find("packets:        3\n"), std::string::npos) << clean.out;
    EXPECT_NE(clean.out.find("pulses dropped: 1 (up to 4 µs, widest 1 µs)"), std::string::npos)
        << clean.out;

    const Outcome timing = RunProgram({"timing", raw.string(), "--samplerate", "1M"});
    ASSERT_EQ(timing.status, 0) << timing.err;
    EXPECT_NE(timing.out.find("glitches:  1 pulses under 20 µs, widest 1 µs"), std::string::npos)
        << timing.out;
    const Outcome filtered =
        RunProgram({"timing", raw.string(), "--samplerate", "1M", "--ignore-pulses", "4us"});
    ASSERT_EQ(filtered.status, 0) << filtered.err;
    EXPECT_NE(filtered.out.find("glitches:  no pulse under 20 µs"), std::string::npos);
    EXPECT_NE(filtered.out.find("dropped:   1 pulses up to 4 µs before decoding"),
              std::string::npos)
        << filtered.out;
}

// Packets with a fault of each kind the timing measures, and a cutout whose
// broken half-bit after it the plug-in marks.
DccSignal FaultySignal() {
    DccSignal signal(1'000'000);
    signal.Half(200).Packet(17, {0x05, 0x90, 0x95});
    // Byte 2's first bit: halves 58 and 66 µs.
    signal.Ones(17).Zero().Byte(0x03).Zero().Halves({58, 66}).Zeros(2).One().Zeros(4);
    signal.Zero().Byte(0x93).One();
    // Byte 1's third bit: a 71 µs half-bit, between the windows.
    signal.Ones(17).Zero().Zeros(2).Halves({71, 100});
    signal.Ones(3).Halves({100, 100}).Packet(17, {0x05, 0x90, 0x95});
    // A cutout after the end bit, then a broken 48 µs half-bit.
    return std::move(signal.Halves({471, 48}).Packet(17, {0x05, 0x90, 0x95}).Half(200));
}

// Every figure of the text report is in the JSON one: the packet counts, the
// gaps, the verdict lines and the histogram rows.
TEST(ProgramTiming, JsonCarriesWhatTheTextSays) {
    ScratchDir scratch;
    const fs::path raw = scratch / "faults.bin";
    WriteFile(raw, RawSamples(*FaultySignal().ToCapture()));
    for (const std::vector<std::string>& input :
         {std::vector<std::string>{raw.string(), "--samplerate", "1M"},
          std::vector<std::string>{fs::path(EXAMPLE_CAPTURES_DIR) / "decoder_133.sr"}}) {
        SCOPED_TRACE(input.front());
        std::vector<std::string> args = {"timing", "--no-progress"};
        args.insert(args.end(), input.begin(), input.end());
        const Outcome text = RunProgram(args);
        ASSERT_EQ(text.status, 0) << text.err;
        args.push_back("--json");
        const Outcome json = RunProgram(args);
        ASSERT_EQ(json.status, 0) << json.err;
        const std::string& j = json.out;
        // Lines the text wraps (on four spaces) read as one.
        std::string report = text.out;
        for (std::size_t at = 0; (at = report.find("\n    ", at)) != std::string::npos;) {
            if (at + 5 < report.size() && report[at + 5] != ' ') {
                report.replace(at, 5, " ");
            } else {
                ++at;
            }
        }

        const std::size_t packets = j.find("\"packets\":{");
        const std::string counts = std::to_string(NumberAfter(j, "whole", packets)) +
                                   " read in full, " +
                                   std::to_string(NumberAfter(j, "broken", packets)) +
                                   " broken off, " +
                                   std::to_string(NumberAfter(j, "cutOff", packets)) +
                                   " cut off by the end of the capture\n";
        EXPECT_NE(report.find("packets:   " + counts), std::string::npos) << counts << report;
        EXPECT_NE(report.find(std::to_string(NumberAfter(j, "count", packets)) +
                              " measured after the lead-in, " +
                              std::to_string(NumberAfter(j, "leadIn", packets)) + " in the lead-in"),
                  std::string::npos);
        const std::size_t gaps = j.find("\"gapsMs\":{");
        ASSERT_NE(gaps, std::string::npos) << j;
        EXPECT_GT(NumberAfter(j, "count", gaps), 0u);
        char gapText[64];
        std::snprintf(gapText, sizeof gapText, "end bit to next start bit %.3f to %.3f ms",
                      std::stod(j.substr(j.find("\"min\":", gaps) + 6)),
                      std::stod(j.substr(j.find("\"max\":", gaps) + 6)));
        EXPECT_NE(report.find(gapText), std::string::npos) << gapText;

        std::size_t verdicts = 0;
        for (std::size_t at = j.find("\"verdicts\":["); ; ++verdicts) {
            const std::size_t standard = j.find("{\"standard\":\"", at);
            if (standard == std::string::npos || j.find(']', at) < standard) break;
            const std::size_t name = standard + 13;
            const std::string who = j.substr(name, j.find('"', name) - name);
            const std::size_t said = j.find("\"text\":\"", standard) + 8;
            const std::string what = j.substr(said, j.find('"', said) - said);
            EXPECT_NE(report.find("meets " + who + " timing: " + what + "\n"), std::string::npos)
                << who << ": " << what;
            at = said;
        }
        EXPECT_GE(verdicts, 4u);

        // The one half-bit rows: "  58 µs   20,359  NDRT  ####".
        const std::size_t one = j.find("\"one\":{\"fromUs\":");
        ASSERT_NE(one, std::string::npos) << j;
        const unsigned long long from = NumberAfter(j, "fromUs", one);
        std::size_t at = j.find("\"counts\":[", one) + 10;
        std::size_t rows = 0;
        for (unsigned long long us = from; j[at - 1] != ']'; ++us, ++rows) {
            const unsigned long long count = std::stoull(j.substr(at));
            at = j.find_first_of(",]", at) + 1;
            std::string thousands = std::to_string(count);
            for (int i = static_cast<int>(thousands.size()) - 3; i > 0; i -= 3) {
                thousands.insert(static_cast<std::size_t>(i), ",");
            }
            const std::string label = std::to_string(us) + " µs";
            const std::size_t row = report.find("\n  " + label + " ");
            ASSERT_NE(row, std::string::npos) << label;
            const std::string line = report.substr(row + 1, report.find('\n', row + 1) - row - 1);
            EXPECT_NE(line.find(" " + thousands + "  "), std::string::npos) << line;
        }
        EXPECT_EQ(rows, 17u);
    }
}

TEST(ProgramTiming, FaultsCarryTheirNumbersInEveryView) {
    ScratchDir scratch;
    const fs::path raw = scratch / "faults.bin";
    WriteFile(raw, RawSamples(*FaultySignal().ToCapture()));
    const std::vector<std::string> input{raw.string(), "--samplerate", "1M", "--no-progress"};
    auto run = [&](std::vector<std::string> args) {
        args.insert(args.begin() + 1, input.begin(), input.end());
        const Outcome outcome = RunProgram(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        return outcome.out;
    };
    const std::string packets = run({"decode", "--packets"});
    EXPECT_NE(packets.find("bit timing in byte 2: halves 58 and 66 µs, skew 8 µs > 6 µs"),
              std::string::npos)
        << packets;
    EXPECT_NE(packets.find("error in byte 1: half-bit 71 µs between the windows (one 52-64, "
                           "zero 90-10000 µs)"),
              std::string::npos)
        << packets;
    EXPECT_NE(packets.find("RailCom cutout: half-bit 48 µs outside one 52-64 µs"),
              std::string::npos)
        << packets;

    // Strict timing judges by what a station must send, and says so.
    const std::string strict = run({"decode", "--packets", "--strict"});
    EXPECT_NE(strict.find("bit timing in byte 2: halves 58 and 66 µs, skew 8 µs > 3 µs"),
              std::string::npos)
        << strict;
    EXPECT_NE(strict.find("out of profile in byte 2: half-bit 66 µs outside one 55-61 µs"),
              std::string::npos)
        << strict;

    // The table's checksum row says what the packet's faults measured.
    const std::string rows = run({"decode"});
    EXPECT_NE(rows.find("Checksum  0x95        loco 5: "), std::string::npos) << rows;
    EXPECT_NE(rows.find("bit timing in byte 2: halves 58 and 66 µs, skew 8 µs > 6 µs"),
              std::string::npos)
        << rows;

    const std::string table = run({"decode", "--markers"});
    EXPECT_NE(table.find("bit timing: halves 58 and 66 µs, skew 8 µs > 6 µs"), std::string::npos)
        << table;
    EXPECT_NE(table.find("out of profile: RailCom cutout, half-bit 48 µs"), std::string::npos)
        << table;

    const std::string json = run({"decode", "--json"});
    EXPECT_NE(json.find("{\"type\":\"bit-timing\","), std::string::npos) << json;
    EXPECT_NE(json.find("\"us\":[58,66,8],\"limit\":\"6 µs\"}"), std::string::npos) << json;
    EXPECT_NE(json.find("{\"type\":\"cutout\","), std::string::npos) << json;
    EXPECT_NE(json.find("\"us\":[71],\"limit\":\"one 52-64, zero 90-10000 µs\"}"),
              std::string::npos)
        << json;
}

// A station whose one half-bits are all 50 µs, out of the profile: every
// half-bit of a one marked, far more markers than the reader is ahead by.
// Each still carries its width, with a filter that drops most packets too.
TEST(ProgramTiming, EveryFaultOfALongFaultyCaptureCarriesItsNumbers) {
    DccSignal signal(1'000'000);
    signal.Half(300).OneHalfUs(50);
    for (U8 n = 0; n < 200; ++n) {
        const U8 address = n % 50 == 49 ? 4 : 3;  // four packets to loco 4, the last at the end
        const U8 speed = 0x60 | (n % 16);
        signal.Packet(16, {address, speed, static_cast<U8>(address ^ speed)});
    }
    ScratchDir scratch;
    const fs::path raw = scratch / "narrow-ones.bin";
    WriteFile(raw, RawSamples(*signal.Half(200).ToCapture()));
    // The plug-in reads such a station: its channel is found as carrying DCC.
    const Outcome found =
        RunProgram({"decode", raw.string(), "--samplerate", "1M", "--quiet", "--no-progress"});
    EXPECT_EQ(found.status, 0) << found.err;
    EXPECT_NE(found.err.find("channel 0 '0' chosen"), std::string::npos) << found.err;
    for (const std::vector<std::string>& filter :
         {std::vector<std::string>{}, std::vector<std::string>{"--address", "4"}}) {
        std::vector<std::string> args{"decode",    raw.string(), "--samplerate", "1M",
                                      "--channel", "0",          "--markers",    "--no-progress"};
        args.insert(args.end(), filter.begin(), filter.end());
        const Outcome run = RunProgram(args);
        ASSERT_EQ(run.status, 0) << run.err;
        std::size_t marked = 0, measured = 0;
        const std::string row = "marker    3           out of profile";
        for (std::size_t at = 0; (at = run.out.find(row, at)) != std::string::npos;) {
            const std::size_t end = run.out.find('\n', at);
            ++marked;
            measured += run.out.compare(at + row.size(), end - at - row.size(),
                                        ": half-bit 50 µs outside one 52-64 µs") == 0;
            at = end;
        }
        // A packet's one half-bits: 32 of its preamble, more in its bytes, 2 of its end bit.
        EXPECT_GE(marked, (filter.empty() ? 200u : 4u) * 40) << run.out.substr(0, 2000);
        EXPECT_EQ(measured, marked) << run.out.substr(0, 2000);
    }
}

TEST(ProgramTiming, BadWidthsAndPlotPathsAreRefusedWithWhatToDo) {
    for (const char* width : {"0us", "50us", "4", "fast"}) {
        const Outcome run = RunProgram({"decode", "--ignore-pulses", width});
        EXPECT_EQ(run.status, 2) << width;
        EXPECT_NE(run.err.find("railsnoop: "), std::string::npos) << run.err;
        EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    }
    const Outcome plot = RunProgram({"timing", "--plot", "/no/such/folder/hist.svg"});
    EXPECT_EQ(plot.status, 2);
    EXPECT_NE(plot.err.find("cannot write the plot there"), std::string::npos) << plot.err;
}

}  // namespace

namespace {

// Packets after RailCom cutouts (a 29 µs stub, then 442 µs of the cutout's
// level) with few ones seen after them: a decoder counts the cutout for four.
DccSignal CutoutPreambles() {
    DccSignal signal(1'000'000);
    signal.Half(200).Packet(17, {0x03, 0x3F, 0x80, 0xBC}).Halves({29, 442});
    signal.Packet(6, {0x05, 0x90, 0x95}).Halves({29, 442});  // 10 with the cutout
    signal.Packet(10, {0x03, 0x80, 0x83});                   // 14 with it
    signal.Packet(6, {0xFF, 0x00, 0xFF});                    // right after an end bit
    return std::move(signal.Half(200));
}

// The packet lines of a --packets run, without the summary after them.
std::vector<std::string> PacketLines(const std::string& out) {
    std::vector<std::string> lines;
    for (const std::string& line : Lines(out)) {
        if (line.empty()) break;
        lines.push_back(line);
    }
    return lines;
}

TEST(ProgramTiming, APreambleAfterACutoutIsShortOnlyWhenTheCutoutDoesNotMakeItUp) {
    ScratchDir scratch;
    const fs::path raw = scratch / "cutouts.bin";
    WriteFile(raw, RawSamples(*CutoutPreambles().ToCapture()));
    for (const bool strict : {false, true}) {
        std::vector<std::string> args{"decode", raw.string(), "--samplerate", "1M", "--packets",
                                      "--no-progress"};
        if (strict) args.push_back("--strict");
        const Outcome run = RunProgram(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> lines = PacketLines(run.out);
        ASSERT_EQ(lines.size(), 4u) << run.out;
        // The strict profile asks 14: 6 seen and the cutout's 4 are too few, 10 and 4 are not.
        if (strict) {
            EXPECT_NE(lines[1].find("preamble 6 bits < 14"), std::string::npos) << lines[1];
        } else {
            EXPECT_NE(lines[1].find("loco 5"), std::string::npos) << lines[1];
        }
        EXPECT_NE(lines[2].find("loco 3"), std::string::npos) << lines[2];
        EXPECT_NE(lines[3].find(strict ? "preamble 6 bits < 14" : "preamble 6 bits < 10"),
                  std::string::npos)
            << lines[3];
    }
    const Outcome markers =
        RunProgram({"decode", raw.string(), "--samplerate", "1M", "--markers", "--no-progress"});
    ASSERT_EQ(markers.status, 0) << markers.err;
    EXPECT_NE(markers.out.find("preamble 6 bits after a RailCom cutout, 10 with it"),
              std::string::npos)
        << markers.out;
}

}  // namespace

// The lead-in is named in the words decode labels its markers with (the
// coarse reader's report below 1 MHz says the same: CoarseTiming).
TEST(ProgramTiming, TheLeadInIsNamedAsDecodeNamesIt) {
    ScratchDir dir;
    const std::string capture = dir / "dcc.sr";
    ASSERT_EQ(RunProgram({"simulate", "-o", capture, "--duration", "200ms"}).status, 0);
    const Outcome run = RunProgram({"timing", capture});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::size_t line = run.out.find("\nlead-in:   ");
    ASSERT_NE(line, std::string::npos) << run.out;
    const std::string leadIn = run.out.substr(line + 1, run.out.find('\n', line + 1) - line);
    EXPECT_NE(leadIn.find(") before the first preamble"), std::string::npos) << leadIn;
}
