// Replays the inputs the fuzz targets found (tests/fuzz-regressions/<target>/)
// through the same cases the targets run, and checks that those cases catch
// what they are meant to catch.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/DecoderFuzzCase.h"
#include "fuzz/PacketListFuzzCase.h"
#include "fuzz/PipelineFuzzCase.h"
#include "fuzz/ReaderFuzzCase.h"
#include "fuzz/SettingsFuzzCase.h"
#include "support/PluginHarness.h"
#include "vocabulary/FrameKind.h"
#include "vocabulary/MarkerTypes.h"

namespace {

namespace fs = std::filesystem;

// Only regular files directly in the target's directory count. A target with no directory gives an
// empty list, which the callers turn into a skip rather than a failure.
std::vector<fs::path> KeptInputs(const std::string& target) {
    const fs::path dir = fs::path(RAILSNOOP_SOURCE_DIR) / "tests" / "fuzz-regressions" / target;
    std::vector<fs::path> inputs;
    if (!fs::is_directory(dir)) return inputs;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    }
    // directory_iterator promises no order. Several tests share one session between inputs, so a
    // fixed order keeps their replays repeatable.
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

// Binary mode keeps line ends as stored, and the stream-buffer iterators skip no whitespace. A
// file that cannot be opened reads as an empty input.
std::vector<std::uint8_t> Bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fuzz input for the decoder: the header byte, then one byte a width.
std::vector<std::uint8_t> WidthBytes(std::uint8_t header, const DccSignal& signal) {
    std::vector<std::uint8_t> bytes{header};
    U64 last = 0;
    for (U64 edge : signal.Edges()) {
        const U64 width = edge - last;
        last = edge;
        // A width below 0xE0 is its own byte. A longer one takes three: 0xE0 with the top five
        // bits, then the middle and low bytes, so 300000 = 0x493E0 becomes E4 93 E0. Widths must
        // stay below 2^21, or their top bits would run into the 0xE0 prefix or be lost.
        if (width < 0xE0) {
            bytes.push_back(static_cast<std::uint8_t>(width));
        } else {
            bytes.push_back(static_cast<std::uint8_t>(0xE0 | width >> 16));
            bytes.push_back(static_cast<std::uint8_t>(width >> 8));
            bytes.push_back(static_cast<std::uint8_t>(width));
        }
    }
    return bytes;
}

TEST(FuzzRegressionDecoder, KeptInputsKeepEveryRule) {
    const std::vector<fs::path> inputs = KeptInputs("DecoderFuzz");
    if (inputs.empty()) GTEST_SKIP() << "no kept DecoderFuzz inputs";
    auto session = NewSession();
    for (const fs::path& input : inputs) {
        const std::vector<std::uint8_t> bytes = Bytes(input);
        EXPECT_EQ(fuzzcase::DecodeAndCheck(*session, bytes.data(), bytes.size()), "")
            << input.filename();
    }
}

TEST(FuzzRegressionDecoder, InputLayoutReadsWidthsAsTheFuzzTargetDoes) {
    // The half-bit of 300000 samples is there to take the three-byte form; the others fit in one
    // byte. Comparing the edges then covers both forms.
    const DccSignal signal =
        DccSignal(1'000'000).Ones(2).Packet(14, {0x03, 0x3F, 0x3C}).HalfInSamples(300'000).One();
    const std::vector<std::uint8_t> bytes = WidthBytes(0b01, signal);
    const fuzzcase::WidthInput input = fuzzcase::ParseWidths(bytes.data(), bytes.size());
    EXPECT_TRUE(input.strict);
    EXPECT_FALSE(input.streamed);
    EXPECT_EQ(input.sampleRateHz, 1'000'000u);
    EXPECT_EQ(input.edges, signal.Edges());
    // Rate bits, the streamed bit, a width of 0 read as 1, a cut long width.
    const std::uint8_t odd[] = {(6 << 2) | 0b10, 0, 5, 0xE1};
    // The header is 0x1A: bit 0 clear, bit 1 set, and 6 in the bits above, expected to read as 4
    // MHz. Widths 0 and 5 put edges at 1 and 6; 0xE1 lacks its two further bytes and adds none.
    const fuzzcase::WidthInput other = fuzzcase::ParseWidths(odd, sizeof odd);
    EXPECT_FALSE(other.strict);
    EXPECT_TRUE(other.streamed);
    EXPECT_EQ(other.sampleRateHz, 4'000'000u);
    EXPECT_EQ(other.edges, (std::vector<U64>{1, 6}));
}

TEST(FuzzRegressionDecoder, AGoodSignalPassesWholeAndStreamed) {
    DccSignal signal(1'000'000);
    for (int i = 0; i < 5; ++i) signal.Packet(16, {0x03, 0x3F, 0x3C});
    signal.Half(30).Packet(14, {0xFF, 0x00, 0x01}).Ones(3);  // noise, then a bad checksum
    auto session = NewSession();
    for (std::uint8_t header : {0b00, 0b01, 0b10, 0b11}) {
        const std::vector<std::uint8_t> bytes = WidthBytes(header, signal);
        EXPECT_EQ(fuzzcase::DecodeAndCheck(*session, bytes.data(), bytes.size()), "")
            << "header " << unsigned{header};
        // Six packets of a preamble, two data bytes and a checksum. The last has 0x01 where 0xFF ^
        // 0x00 = 0xFF was due, and its checksum frame still counts. Each run must report 24, so
        // nothing may add up from one header to the next.
        EXPECT_EQ(session->FrameCount(), 6u * 4u);
    }
}

// The checks must catch each broken rule: a run output built to break it.
TEST(FuzzRegressionDecoder, ChecksCatchEachBrokenRule) {
    const DecodeResult good = Decode(DccSignal(1'000'000).Packet(14, {0x03, 0x3F, 0x3C}));
    const U64 total = good.frames.back().endSample + 200;
    fuzzcase::RunOutput base{good.frames, good.markers};
    // The unbroken output has to pass first; otherwise a case below could be caught for a fault it
    // did not introduce.
    ASSERT_EQ(fuzzcase::CheckFrames(base, total), "");
    ASSERT_EQ(fuzzcase::CheckMarkers(base, total), "");

    // The breakIt lambdas capture nothing, so that they convert to plain function pointers. Frame
    // 0 is the preamble, 1 and 2 the data bytes and 3 the checksum; framesRule tells which of the
    // two checks has to notice.
    struct Case {
        const char* rule;
        void (*breakIt)(fuzzcase::RunOutput&);
        bool framesRule;
    } cases[] = {
        {"kind outside 0..2", [](auto& o) { o.frames[1].frameKind = 3; }, true},
        {"flags neither 0 nor 0x80", [](auto& o) { o.frames[0].frameFlags = 0x40; }, true},
        {"overlaps", [](auto& o) { o.frames[2].startSample = o.frames[1].endSample; }, true},
        {"starts after it ends", [](auto& o) { o.frames[3].startSample += 10'000; }, true},
        {"ends outside", [](auto& o) { o.frames[3].endSample = 1'000'000; }, true},
        {"no preamble or byte before", [](auto& o) { o.frames.erase(o.frames.begin()); }, true},
        {"data frame carries an error", [](auto& o) { o.frames[1].frameFlags = FrameErrorFlag; },
         true},
        {"not a type", [](auto& o) { o.markers[0].type = 4; }, false},
        {"marker outside", [](auto& o) { o.markers[0].sample = 1'000'000; }, false},
        {"after frames never added", [](auto& o) { o.markers[0].framesBefore = 9; }, false},
        {"no start bit marker",
         [](auto& o) {
             // Only the types change; samples and framesBefore stay as they were, which leaves the
             // missing start bits as the thing to notice.
             for (auto& m : o.markers) {
                 if (m.type == StartBitMarker) m.type = PacketEndMarker;
             }
         },
         false},
    };
    for (const Case& c : cases) {
        // A fresh copy each time, so that one case's damage cannot pass for the next one's. The
        // test asks for some fault, not for a particular text.
        fuzzcase::RunOutput broken = base;
        c.breakIt(broken);
        const std::string fault = c.framesRule ? fuzzcase::CheckFrames(broken, total)
                                               : fuzzcase::CheckMarkers(broken, total);
        EXPECT_NE(fault, "") << c.rule;
    }
    fuzzcase::RunOutput shifted = base;
    shifted.markers[0].sample += 1;
    EXPECT_FALSE(fuzzcase::SameOutput(base, shifted));
    // This guards against a SameOutput that finds everything different, which the comparison above
    // alone would let through.
    EXPECT_TRUE(fuzzcase::SameOutput(base, base));
}

TEST(FuzzRegressionSettings, KeptInputsRoundTrip) {
    std::vector<fs::path> inputs = KeptInputs("SettingsTextFuzz");
    if (inputs.empty()) GTEST_SKIP() << "no kept SettingsTextFuzz inputs";
    for (const fs::path& input : inputs) {
        const std::vector<std::uint8_t> bytes = Bytes(input);
        EXPECT_EQ(fuzzcase::LoadSaveReload(Plugin(), bytes.data(), bytes.size()), "")
            << input.filename();
    }
}

TEST(FuzzRegressionSettings, SavedTextsAndDamagedOnesRoundTrip) {
    auto session = NewSession();
    ConfigureSession(*session, true);
    const std::string saved = session->SaveSettings();
    std::vector<std::string> texts = {saved, "", "garbage", std::string(1000, '9')};
    // Adds each proper prefix of the saved text, from the empty one to all but its last character.
    for (std::size_t cut = 0; cut < saved.size(); ++cut) texts.push_back(saved.substr(0, cut));
    for (const std::string& text : texts) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
        EXPECT_EQ(fuzzcase::LoadSaveReload(Plugin(), data, text.size()), "") << "'" << text << "'";
    }
}

TEST(FuzzRegressionReaders, KeptInputsEndInACaptureOrACaptureError) {
    const struct {
        const char* target;
        const char* format;
    } readers[] = {{"SrReaderFuzz", "sr"},
                   {"VcdReaderFuzz", "vcd"},
                   {"CsvReaderFuzz", "csv"},
                   {"RawReaderFuzz", "raw"}};
    fuzzcase::MemoryFile file;
    // Counted over all readers, so that one without kept inputs does not skip the rest; the test
    // is skipped only when nothing at all was replayed.
    std::size_t replayed = 0;
    for (const auto& reader : readers) {
        for (const fs::path& input : KeptInputs(reader.target)) {
            const std::vector<std::uint8_t> bytes = Bytes(input);
            EXPECT_EQ(fuzzcase::ReadAndCheck(file, reader.format, bytes.data(), bytes.size()), "")
                << reader.target << "/" << input.filename();
            ++replayed;
        }
    }
    if (replayed == 0) GTEST_SKIP() << "no kept reader inputs";
}

TEST(FuzzRegressionPipeline, KeptInputsKeepEveryRule) {
    hostside::AnalyzerSession session(Plugin());
    fuzzcase::MemoryFile file;
    std::size_t replayed = 0;
    for (const char* target : {"CaptureDecodeFuzz", "SessionFuzz", "MetadataFuzz"}) {
        for (const fs::path& input : KeptInputs(target)) {
            const std::vector<std::uint8_t> bytes = Bytes(input);
            // A std::string, so that the comparisons below are by text and not by pointer. A
            // target added to the list without its own branch would fall through to
            // ReadDecodeAndCheck, as CaptureDecodeFuzz does.
            const std::string name = target;
            const std::string fault =
                name == "MetadataFuzz" ? fuzzcase::ParseMetadataAndCheck(bytes.data(), bytes.size())
                : name == "SessionFuzz"
                    ? fuzzcase::SessionReadDecodeAndCheck(file, session, bytes.data(), bytes.size())
                    : fuzzcase::ReadDecodeAndCheck(file, session, bytes.data(), bytes.size());
            EXPECT_EQ(fault, "") << target << "/" << input.filename();
            ++replayed;
        }
    }
    if (replayed == 0) GTEST_SKIP() << "no kept pipeline inputs";
}

// The session target's zips get past the archive layer: a good signal in its
// layout, whole or cut, reads and decodes to packets.
TEST(FuzzRegressionPipeline, SessionLayoutBuildsSessionsThatDecode) {
    const DccSignal signal = DccSignal(1'000'000).Packet(14, {0x37, 0x74, 0x43});
    auto capture = signal.ToCapture();
    std::string samples;
    U8 level = capture->InitialLevel() == BitHigh ? 1 : 0;
    for (U64 sample = 0, next = 0; sample < capture->TotalSamples(); ++sample) {
        // Turns edges into one byte a sample. An edge flips the level before its own sample is
        // written, so a low start with an edge at 3 gives 0, 0, 0, 1. Several edges on one sample
        // would all be taken.
        while (next < capture->EdgeCount() && capture->Edge(next) == sample) {
            level ^= 1;
            ++next;
        }
        samples += static_cast<char>(level);
    }
    const std::string metadata =
        "[device 1]\ncapturefile=logic-1\nsamplerate=1 MHz\nprobe1=DCC\nunitsize=1\n";
    for (std::uint8_t flags : {0, 1, 2, 3}) {
        // The flag byte, the metadata, then the samples in two pieces. substr(2000) throws on
        // fewer than 2000 samples, so a shorter signal needs another split. The equal edge count
        // below shows that the pieces were joined without loss.
        const std::string layout = std::string(1, static_cast<char>(flags)) + metadata +
                                   fuzzcase::SessionSeparator + samples.substr(0, 2000) +
                                   fuzzcase::SessionSeparator + samples.substr(2000);
        const auto* data = reinterpret_cast<const std::uint8_t*>(layout.data());
        const std::string bytes = fuzzcase::SessionBytes(data, layout.size());
        fuzzcase::MemoryFile file;
        const fuzzcase::ReadResult read = fuzzcase::ReadCapture(
            file, "sr", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        // An ASSERT, since the lines below dereference the capture.
        ASSERT_TRUE(read.capture) << "flags " << int{flags} << ": " << read.message;
        EXPECT_EQ(read.fault, "");
        EXPECT_EQ(read.capture->EdgeCount(), capture->EdgeCount()) << "flags " << int{flags};
        // Cut before its directory: read all the same, and reported as damage.
        EXPECT_EQ(read.capture->IsDamaged(), (flags & 2) != 0) << read.message;
        hostside::AnalyzerSession session(Plugin());
        EXPECT_EQ(fuzzcase::DecodeCapture(session, read.capture, false), "");
        // A preamble, 0x37 and 0x74 as data, and the checksum 0x43 = 0x37 ^ 0x74.
        EXPECT_EQ(session.FrameCount(), 4u) << "flags " << int{flags};
    }
}

}  // namespace

TEST(FuzzRegressionPacketList, KeptInputsKeepEveryRule) {
    const std::vector<fs::path> inputs = KeptInputs("PacketListFuzz");
    if (inputs.empty()) GTEST_SKIP() << "no kept PacketListFuzz inputs";
    auto session = NewSession();
    for (const fs::path& input : inputs) {
        const std::vector<std::uint8_t> bytes = Bytes(input);
        EXPECT_EQ(fuzzcase::SendListAndCheck(*session, bytes.data(), bytes.size()), "")
            << input.filename();
    }
}

// Lists read, sent and decoded as written, refused ones too; and the check
// against what was sent catches a decoding that differs from it.
TEST(FuzzRegressionPacketList, ListsDecodeAsSentAndTheCheckCatchesWhatDiffers) {
    auto session = NewSession();
    for (const std::string list :
         {"03 3F 9D repeat 3\n03 90\n", "E7 FF EC 00 03 preamble 10\n", "FF 00 repeat 999999\n",
          "03 3F preamble 1\n03 3F\n", "03 3F 9D\nZZ 01\n", "", "# nothing to send\n"}) {
        const auto* data = reinterpret_cast<const std::uint8_t*>(list.data());
        EXPECT_EQ(fuzzcase::SendListAndCheck(*session, data, list.size()), "") << list;
    }

    const std::vector<fuzzcase::SentPacket> sent{{{0x03, 0x3F}, 16}, {{0xA3, 0xFE}, 12}};
    fuzzcase::WidthInput input;
    ASSERT_EQ(fuzzcase::BuildSignal(sent, input), "");
    fuzzcase::RunOutput out;
    ASSERT_EQ(fuzzcase::Run(*session, input, false, out), "");
    // This has to hold before the copies below are altered: with fewer frames than expected, index
    // 4 would lie outside the vector.
    ASSERT_EQ(fuzzcase::CheckDecodedAsSent(sent, out.frames), "");
    std::vector<Frame> wrongByte = out.frames;
    wrongByte[1].dataValue ^= 1;
    EXPECT_NE(fuzzcase::CheckDecodedAsSent(sent, wrongByte), "");
    std::vector<Frame> wrongPreamble = out.frames;
    // Four frames a packet put the second preamble at index 4. It was sent with 12 bits, and 16 is
    // what the first packet had, so the check must compare a preamble with its own packet.
    wrongPreamble[4].dataValue = 16;
    EXPECT_NE(fuzzcase::CheckDecodedAsSent(sent, wrongPreamble), "");
    std::vector<Frame> flagged = out.frames;
    flagged[3].frameFlags = FrameErrorFlag;
    EXPECT_NE(fuzzcase::CheckDecodedAsSent(sent, flagged), "");
    // One frame missing at the end and, below, one too many: the check has to notice the count and
    // not only the frames both sides have.
    EXPECT_NE(fuzzcase::CheckDecodedAsSent(sent, {out.frames.begin(), out.frames.end() - 1}), "");
    std::vector<Frame> extra = out.frames;
    extra.push_back(out.frames.back());
    EXPECT_NE(fuzzcase::CheckDecodedAsSent(sent, extra), "");
}
