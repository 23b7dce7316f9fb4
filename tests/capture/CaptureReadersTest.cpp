// Capture readers: every format read back from a written signal, the parts
// of each format that matter (chunk order, rates, VCD values, CSV cells),
// streaming while the input still grows, and the errors a user meets.
#include <gtest/gtest.h>
#include <zip.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include "capture/CaptureError.h"
#include "capture/CaptureReader.h"
#include "writers/CsvWriter.h"
#include "capture/DecimalNumber.h"
#include "writers/RawWriter.h"
#include "capture/SampleRateText.h"
#include "capture/SrReader.h"
#include "writers/SrWriter.h"
#include "writers/VcdWriter.h"
#include "support/DccSignal.h"
#include "support/ScratchDir.h"

namespace {

using capture::CaptureError;
using capture::OpenCaptureReader;
using hostside::Capture;

std::string TempPath(const std::string& name) {
    static const ScratchDir dir;
    return (dir / name).string();
}

// What is left of a reading once its reader is gone. The capture is shared and outlives the
// reader, and the edges are copied out so that a test can compare them with a plain vector.
struct Read {
    std::shared_ptr<Capture> capture;
    std::vector<U64> edges;
    std::string error;  // what Stream threw
};

// Opens, streams to the end and collects the edges. A rate of 0 means the rate the reader found in
// the file, so a test that passes 0 also proves that the file stated one. Errors on opening are
// not caught here and end the test; ErrorOf is the helper for those.
Read ReadAll(const std::string& path, const std::string& format, unsigned channel = 0,
             U32 rate = 0, unsigned unitSize = 1) {
    auto reader = OpenCaptureReader(path, format, unitSize);
    Read result;
    result.capture = reader->Open(channel, rate ? rate : reader->SampleRate());
    try {
        // A failure while streaming is kept as text instead of ending the test, because the damage
        // tests go on to look at the samples that were decoded before it.
        reader->Stream();
    } catch (const CaptureError& error) {
        result.error = error.what();
    }
    // This runs after Stream has ended, whether it returned or threw, so the edges found ahead of
    // a bad spot are collected too.
    for (U64 i = 0; i < result.capture->EdgeCount(); ++i) result.edges.push_back(result.capture->Edge(i));
    // A capture must count as complete even after a failed reading; damage is told apart by
    // IsDamaged, not by a capture that stays unfinished.
    EXPECT_TRUE(result.capture->IsComplete());
    return result;
}

// The message a reader throws, opening or streaming.
std::string ErrorOf(const std::string& path, const std::string& format, unsigned channel = 0,
                    U32 rate = 1000000, unsigned unitSize = 1) {
    // All three steps stand in one try block, so a test need not know which of them refuses the
    // input. With a rate of 0 the reader's own rate is passed on, and if that is 0 as well, the
    // missing rate is itself the error.
    try {
        auto reader = OpenCaptureReader(path, format, unitSize);
        auto capture = reader->Open(channel, rate ? rate : reader->SampleRate());
        reader->Stream();
    } catch (const CaptureError& error) {
        return error.what();
    }
    // An empty text means that the input was read without an error, and CsvWithoutTimeNeedsARate
    // relies on that.
    return "";
}

// The common test signal: six packets whose middle byte runs from 0x70 to 0x75, so no two are
// alike. Its edges are sample numbers at 1 MHz, where one sample is one microsecond; other tests
// reuse the same numbers at other rates.
DccSignal SomePackets() {
    DccSignal signal(1'000'000);
    for (U8 i = 0; i < 6; ++i) signal.Packet(14, {0x37, static_cast<U8>(0x70 + i), 0x43});
    return signal;
}

// Builds an archive with the entries in the order given, which is how a test puts chunks out of
// sequence or leaves one out. With store set the bytes lie in the file uncompressed, so a test can
// find and change single samples there.
std::string Zip(const std::string& name, const std::vector<std::pair<std::string, std::string>>& entries,
                bool store = false) {
    const std::string path = TempPath(name);
    std::filesystem::remove(path);
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    EXPECT_NE(archive, nullptr);
    for (const auto& [entry, bytes] : entries) {
        // The last argument, 0, leaves the buffer with the caller: libzip reads from it when the
        // archive is closed, so the strings in entries must stay alive and unchanged until
        // zip_close below.
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.c_str(), source, ZIP_FL_OVERWRITE);
        if (store) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    }
    // The archive is written to disk here, so a failure to read a source or to compress it shows
    // up at this call and not at zip_file_add.
    EXPECT_EQ(zip_close(archive), 0);
    return path;
}

// The order of the lines matters: samplerate is the seventh, and SessionErrorsNameTheProblem
// expects the number 7 in a message. The probes text goes in as it is, so each of its lines must
// bring its own newline.
std::string Metadata(const std::string& rate, unsigned unitSize, const std::string& probes) {
    return "[global]\nsigrok version=0.5.1\n\n[device 1]\ncapturefile=logic-1\ntotal probes=" +
           std::to_string(8 * unitSize) + "\nsamplerate=" + rate + "\n" + probes +
           "unitsize=" + std::to_string(unitSize) + "\n";
}

// Samples of one byte each: bit 0 follows the edges, from initial level low.
std::string SampleBytes(const std::vector<U64>& edges, U64 total, unsigned unitSize = 1,
                        unsigned bit = 0) {
    // An edge is the number of the first sample at the new level: edges {2, 5} with a total of 7
    // give the levels 0 0 1 1 1 0 0. The edges must rise strictly. A repeated number would never
    // equal a later s, so next would stick there and the rest of the signal would stay flat.
    std::string bytes(total * unitSize, '\x5A' & 0);
    bool level = false;
    std::size_t next = 0;
    for (U64 s = 0; s < total; ++s) {
        if (next < edges.size() && edges[next] == s) {
            level = !level;
            ++next;
        }
        // Noise on every other bit, so only the chosen one may decide.
        for (unsigned b = 0; b < unitSize; ++b) bytes[s * unitSize + b] = static_cast<char>((s * 7 + b) & 0xFF);
        // Bits are counted from the lowest byte up: in two-byte samples bit 9 is bit 1 of the
        // second byte. This must come after the noise, which fills whole bytes and would wipe out
        // the level.
        char& byte = bytes[s * unitSize + bit / 8];
        byte = static_cast<char>((byte & ~(1 << (bit % 8))) | (level << (bit % 8)));
    }
    return bytes;
}

// ---------------------------------------------------------------- round trips

// Each writer's file read back gives the very edges, level and length.
TEST(CaptureReaders, ReadBackWhatTheWritersWrote) {
    // The signal runs on for 250 samples after its last edge. Those samples leave no trace in the
    // edge list, so the check of TotalSamples below is what shows that a format keeps the length
    // of the tail.
    const DccSignal signal = SomePackets();
    const std::vector<U64>& edges = signal.Edges();
    const U64 total = edges.back() + 250;
    struct Format {
        std::string format;
        std::function<void(const std::string&)> write;
    };
    // Every writer is used in the same order: made with the initial level, given the edges, then
    // finished with the total length. Each lives inside its lambda, so it is destroyed before the
    // file is read back.
    const std::vector<Format> formats = {
        {"sr", [&](const std::string& p) {
             capture::SrWriter w(p, 1'000'000, BitHigh, "DCC", 4096);  // many chunks
             w.AddEdges(edges.data(), edges.size());
             w.Finish(total);
         }},
        {"vcd", [&](const std::string& p) {
             capture::VcdWriter w(p, 1'000'000, BitHigh, "DCC");
             w.AddEdges(edges.data(), edges.size());
             w.Finish(total);
         }},
        {"csv", [&](const std::string& p) {
             capture::CsvWriter w(p, "DCC", 1'000'000, BitHigh);
             w.AddEdges(edges.data(), edges.size());
             w.Finish(total);
         }},
        {"raw", [&](const std::string& p) {
             capture::RawWriter w(p, 1, 0, BitHigh);
             w.AddEdges(edges.data(), edges.size());
             w.Finish(total);
         }},
    };
    for (const Format& f : formats) {
        const std::string path = TempPath("round." + f.format);
        f.write(path);
        // The sr and vcd files are read with rate 0, so the SampleRate check below proves that the
        // file itself carried the rate. For csv and raw the caller supplies it.
        const Read read = ReadAll(path, f.format, 0, f.format == "sr" || f.format == "vcd" ? 0 : 1'000'000);
        EXPECT_EQ(read.error, "") << f.format;
        EXPECT_EQ(read.capture->SampleRate(), 1'000'000u) << f.format;
        EXPECT_EQ(read.capture->InitialLevel(), BitHigh) << f.format;
        EXPECT_EQ(read.edges, edges) << f.format;
        EXPECT_EQ(read.capture->TotalSamples(), total) << f.format;
        EXPECT_FALSE(read.capture->IsDamaged()) << f.format;
    }
}

// Raw samples of every size, the channel in a high bit, noise elsewhere.
TEST(CaptureReaders, RawEveryUnitSize) {
    const std::vector<U64> edges = SomePackets().Edges();
    for (unsigned unitSize = 1; unitSize <= 8; ++unitSize) {
        // The bit lies in the last byte of the sample: bit 5 for one-byte samples, bit 61 for
        // eight-byte ones. A reader that looked at the first byte alone would pass for size 1 and
        // fail from size 2 on.
        const unsigned bit = 8 * unitSize - 3;
        const std::string path = TempPath("unit.raw");
        WriteFile(path, SampleBytes(edges, edges.back() + 10, unitSize, bit));
        const Read read = ReadAll(path, "raw", bit, 2'000'000, unitSize);
        EXPECT_EQ(read.edges, edges) << unitSize;
        EXPECT_EQ(read.capture->SampleRate(), 2'000'000u);
        EXPECT_EQ(read.capture->TotalSamples(), edges.back() + 10);
    }
}

// Edges appear in the capture while the input is still open: the decoder
// works on a stream as it comes.
TEST(CaptureReaders, RawFromAPipeStreams) {
    const std::vector<U64> edges = SomePackets().Edges();
    const std::string bytes = SampleBytes(edges, edges.back() + 1);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // Standard input is replaced for the whole process, so the old descriptor is kept and put back
    // at the end for the tests that follow. Once dup2 has made its copy, fds[0] is no longer
    // needed.
    const int savedStdin = dup(STDIN_FILENO);
    dup2(fds[0], STDIN_FILENO);
    close(fds[0]);
    auto reader = OpenCaptureReader("-", "raw", 1);
    EXPECT_EQ(reader->Name(), "standard input");
    const std::size_t half = bytes.size() / 2;
    // Nothing reads the pipe yet, so this half has to fit into the pipe's buffer, 64 KiB by
    // default on Linux. A much longer signal would make the write block here, before the reading
    // thread starts.
    ASSERT_EQ(write(fds[1], bytes.data(), half), static_cast<ssize_t>(half));
    auto capture = reader->Open(0, 1'000'000);
    std::thread streaming([&] { reader->Stream(); });
    // The wait has a limit, so a reader that holds samples back until the end of the input fails
    // the checks below instead of hanging the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (capture->TotalSamples() < half && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(capture->TotalSamples(), half);
    EXPECT_GT(capture->EdgeCount(), 0u);
    // The write end is still open, so the reader cannot have met the end of the input: a complete
    // capture here would mean that it had mistaken a pause for the end.
    EXPECT_FALSE(capture->IsComplete());
    ASSERT_EQ(write(fds[1], bytes.data() + half, bytes.size() - half),
              static_cast<ssize_t>(bytes.size() - half));
    // Closing the one write end is what gives the reader its end of file. It has to come before
    // the join, which would otherwise wait for a Stream that is itself waiting for more bytes.
    close(fds[1]);
    streaming.join();
    dup2(savedStdin, STDIN_FILENO);
    close(savedStdin);
    EXPECT_TRUE(capture->IsComplete());
    EXPECT_EQ(capture->EdgeCount(), edges.size());
}

// Each input is well formed but holds no samples: no bytes, a header without rows, declarations
// without changes, a chunk of length zero. That differs from a csv file without any text or a
// session without chunks, which other tests here expect to be refused.
TEST(CaptureReaders, EmptyInputsGiveCompleteEmptyCaptures) {
    WriteFile(TempPath("empty.raw"), "");
    WriteFile(TempPath("empty.csv"), "time,DCC\n");
    WriteFile(TempPath("empty.vcd"), "$timescale 1 us $end $var wire 1 ! d $end $enddefinitions $end\n");
    const std::string sr = Zip("empty.sr", {{"metadata", Metadata("1 MHz", 1, "probe1=d\n")}, {"logic-1-1", ""}});
    for (const auto& [path, format] : std::vector<std::pair<std::string, std::string>>{
             {TempPath("empty.raw"), "raw"}, {TempPath("empty.csv"), "csv"},
             {TempPath("empty.vcd"), "vcd"}, {sr, "sr"}}) {
        const Read read = ReadAll(path, format, 0, 1'000'000);
        EXPECT_EQ(read.error, "") << format;
        EXPECT_TRUE(read.edges.empty()) << format;
        EXPECT_FALSE(read.capture->IsDamaged()) << format;
    }
}

// ------------------------------------------------------------ sigrok sessions

// Chunks in number order, not name order (logic-1-10 after logic-1-9), and
// a probe in the second byte of a two-byte sample.
TEST(CaptureReaders, SessionChunksInNumericOrder) {
    const std::vector<U64> edges = SomePackets().Edges();
    const U64 total = edges.back() + 1;
    const std::string samples = SampleBytes(edges, total, 2, 9);
    std::vector<std::pair<std::string, std::string>> entries = {
        {"version", "2"}, {"metadata", Metadata("1 MHz", 2, "probe1=clk\nprobe10=DCC\n")}};
    // Clearing the lowest bit makes the piece even, so no two-byte sample is split between chunks.
    // What the division by 12 leaves over goes into one more, shorter chunk.
    const std::size_t piece = (samples.size() / 12) & ~std::size_t{1};
    for (std::size_t i = 0, at = 0; at < samples.size(); ++i, at += piece) {
        entries.push_back({"logic-1-" + std::to_string(i + 1), samples.substr(at, piece)});
    }
    // Two of the entries are not samples, so twelve entries mean at least ten chunks. Without
    // logic-1-10, name order and number order would agree and the test would show nothing.
    ASSERT_GE(entries.size(), 12u);
    const std::string path = Zip("numeric.sr", entries);
    capture::SrReader reader(path);
    // Just the named probes count as channels, so channel 1 is probe10. Probes are numbered from
    // 1, which makes it bit 9, the bit that SampleBytes drove above.
    EXPECT_EQ(reader.ChannelNames(), (std::vector<std::string>{"clk", "DCC"}));
    EXPECT_EQ(reader.UnitSize(), 2u);
    const Read read = ReadAll(path, "sr", 1);
    EXPECT_EQ(read.edges, edges);
    EXPECT_EQ(read.capture->TotalSamples(), total);
}

// Fifteen chunks read ahead on several threads: each chunk's edges follow
// the last in order, the level carried over each boundary; a chunk whose
// CRC fails (stored, so its bytes are read as far as they go) or whose
// deflate stream breaks is reported by name, the chunks before it whole,
// nothing of the chunks after it.
TEST(CaptureReaders, SessionOfManyChunksDamagedInTheMiddle) {
    constexpr U64 Chunk = 65536;
    std::vector<U64> edges;
    // The distance to the next edge is 100 samples for every third edge and 58 otherwise, giving
    // edges at 1, 101, 159, 217, 317 and so on. Three steps cover 216 samples, which does not
    // divide the chunk size, so the chunk boundaries fall at different places in the pattern.
    for (U64 s = 1, i = 0; s < 15 * Chunk; s += (i * 7919) % 3 == 0 ? 100 : 58, ++i) {
        edges.push_back(s);
    }
    const std::string samples = SampleBytes(edges, 15 * Chunk);
    std::vector<std::pair<std::string, std::string>> entries = {
        {"version", "2"}, {"metadata", Metadata("1 MHz", 1, "probe1=DCC\n")}};
    for (std::size_t i = 0; i < 15; ++i) {
        entries.push_back({"logic-1-" + std::to_string(i + 1), samples.substr(i * Chunk, Chunk)});
    }
    const Read whole = ReadAll(Zip("fifteen.sr", entries), "sr");
    EXPECT_EQ(whole.error, "");
    EXPECT_EQ(whole.edges, edges);

    // The edges below sample 393216, the end of the sixth chunk. Damage in the seventh must leave
    // all of these in place.
    std::vector<U64> firstSix;
    for (U64 e : edges) {
        if (e < 6 * Chunk) firstSix.push_back(e);
    }
    // Where chunk 7's bytes start in the file, from its local header.
    auto chunkSevenData = [](const std::string& file) {
        // A local header in a zip file has 30 fixed bytes followed by the entry's name, so the
        // name's position less 30 is its start. The first match is the local one, because the
        // central directory, which repeats the names, comes at the end of the file.
        const std::size_t header = file.find("logic-1-7") - 30;
        const auto length = [&](std::size_t at) {
            return static_cast<std::size_t>(static_cast<U8>(file[at])) |
                   static_cast<std::size_t>(static_cast<U8>(file[at + 1])) << 8;
        };
        // The two-byte lengths of the name and of the extra field stand at offsets 26 and 28, low
        // byte first. The data begins after both, and the extra field may be empty or not, so its
        // length has to be read.
        return header + 30 + length(header + 26) + length(header + 28);
    };
    // Changes count bytes of chunk 7, beginning at from, in the file itself, reads the session
    // again, checks what every kind of damage must leave, and returns the message for the caller
    // to compare.
    auto damaged = [&](const std::string& path, std::size_t from, std::size_t count) {
        std::string file;
        {
            std::ifstream in(path, std::ios::binary);
            file.assign(std::istreambuf_iterator<char>(in), {});
        }
        const std::size_t data = chunkSevenData(file);
        // The file keeps its size, so every offset in the archive still holds. 0x5A has bit 0
        // clear: in a stored chunk the channel's own level does not change, and the CRC alone
        // gives the damage away.
        for (std::size_t i = from; i < from + count; ++i) file[data + i] ^= 0x5A;
        WriteFile(path, file);
        const Read read = ReadAll(path, "sr");
        EXPECT_TRUE(read.capture->IsDamaged());
        // Samples of chunk 7 itself may have been decoded before the damage was noticed, so the
        // length can reach the end of that chunk, but nothing from chunk 8 on may be counted.
        EXPECT_LE(read.capture->TotalSamples(), 7 * Chunk);
        EXPECT_GE(read.edges.size(), firstSix.size());
        // A failed EXPECT does not stop the test, so this guard is needed: with fewer edges than
        // firstSix, the iterator below would run past the end of the vector.
        if (read.edges.size() >= firstSix.size()) {
            EXPECT_EQ(std::vector<U64>(read.edges.begin(), read.edges.begin() + firstSix.size()),
                      firstSix);
        }
        return read.error;
    };
    // A stored chunk 7 with one byte changed: its CRC fails once it is read.
    const std::string stored = Zip("fifteen-crc.sr", entries, true);
    EXPECT_EQ(damaged(stored, 1000, 1),
              stored + ": sample chunk 'logic-1-7' is damaged at byte 65536 of 65536: its CRC "
                       "does not match its content; the signal before it was decoded");
    // A deflated chunk 7 whose stream is garbled part way.
    const std::string deflated = Zip("fifteen-deflate.sr", entries);
    // The archive is opened just to learn the compressed size of chunk 7, which is needed to aim
    // at the middle of its data. zip_discard closes it without writing anything.
    zip_t* archive = zip_open(deflated.c_str(), ZIP_RDONLY, nullptr);
    ASSERT_NE(archive, nullptr);
    zip_stat_t info;
    ASSERT_EQ(zip_stat(archive, "logic-1-7", 0, &info), 0);
    zip_discard(archive);
    const std::string broken = damaged(deflated, info.comp_size / 2, 16);
    // Where a garbled deflate stream is noticed depends on the compressed bytes, so the message is
    // compared up to the byte number and no further.
    EXPECT_NE(broken.find(deflated + ": sample chunk 'logic-1-7' is damaged at byte "),
              std::string::npos)
        << broken;
}

// Channels read beside the chosen one in its pass (each chunk inflated once)
// get the very edges, level and length a reader of their own gets, whether
// the session is one chunk (streamed) or many (read ahead); damage ends them
// with the track, and one the run lets go of leaves the track read on.
TEST(CaptureReaders, ChannelsReadBesideTheChosenOne) {
    constexpr U64 Chunk = 65536;
    constexpr U64 Total = 15 * Chunk;
    std::string samples(Total, '\0');
    bool dccLevel = false;
    for (U64 s = 0, i = 0; s < Total; ++s) {
        if (s % ((i * 7919) % 3 == 0 ? 100 : 58) == 0) dccLevel = !dccLevel, ++i;
        // Bit 0 the track, bit 1 a slower line, bit 2 the samples' own noise.
        const bool slow = (s / 4321) % 2 == 1;
        const bool noise = ((s * 2654435761u) >> 13) & 1;
        samples[s] = static_cast<char>(dccLevel | slow << 1 | noise << 2);
    }
    const std::string metadata = Metadata("1 MHz", 1, "probe1=DCC\nprobe2=slow\nprobe3=noise\n");
    auto session = [&](const std::string& name, std::size_t chunks) {
        std::vector<std::pair<std::string, std::string>> entries = {{"version", "2"},
                                                                    {"metadata", metadata}};
        const U64 size = Total / chunks;
        for (std::size_t i = 0; i < chunks; ++i) {
            entries.push_back({"logic-1-" + std::to_string(i + 1), samples.substr(i * size, size)});
        }
        return Zip(name, entries, true);
    };
    auto edgesOf = [](const Capture& capture) {
        std::vector<U64> edges;
        for (U64 i = 0; i < capture.EdgeCount(); ++i) edges.push_back(capture.Edge(i));
        return edges;
    };
    for (const std::size_t chunks : {std::size_t{1}, std::size_t{15}}) {
        SCOPED_TRACE(std::to_string(chunks) + " chunks");
        const std::string path = session("beside-" + std::to_string(chunks) + ".sr", chunks);
        capture::SrReader reader(path);
        std::map<unsigned, std::shared_ptr<Capture>> beside;
        for (const unsigned channel : {2u, 1u}) {
            ASSERT_TRUE(reader.ReadBeside(
                channel, [&, channel](std::shared_ptr<Capture> c) { beside[channel] = c; }));
        }
        const std::shared_ptr<Capture> dcc = reader.Open(0, 1'000'000);
        EXPECT_FALSE(reader.ReadBeside(1, [](std::shared_ptr<Capture>) {}));  // too late once open
        ASSERT_EQ(beside.size(), 2u);
        reader.Stream();
        EXPECT_EQ(edgesOf(*dcc), ReadAll(path, "sr", 0).edges);
        for (const unsigned channel : {1u, 2u}) {
            const Read alone = ReadAll(path, "sr", channel);
            const Capture& side = *beside[channel];
            EXPECT_TRUE(side.IsComplete());
            EXPECT_FALSE(side.IsDamaged());
            EXPECT_EQ(side.InitialLevel(), alone.capture->InitialLevel());
            EXPECT_EQ(side.TotalSamples(), Total);
            EXPECT_EQ(edgesOf(side), alone.edges) << "channel " << channel;
        }
    }

    // A side the run has let go of: the track is still read to its end.
    const std::string many = session("beside-let-go.sr", 15);
    capture::SrReader reader(many);
    std::shared_ptr<Capture> noise;
    ASSERT_TRUE(reader.ReadBeside(2, [&](std::shared_ptr<Capture> c) { noise = c; }));
    const std::shared_ptr<Capture> dcc = reader.Open(0, 1'000'000);
    noise->Fail("the run has ended");
    reader.Stream();
    EXPECT_FALSE(dcc->IsDamaged());
    EXPECT_EQ(dcc->TotalSamples(), Total);

    // Damage in chunk 7 (its CRC) ends the sides with the track's reason.
    std::string file;
    {
        std::ifstream in(many, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
    }
    file[file.find("logic-1-7") + 9 + 100] ^= 0x5A;
    WriteFile(many, file);
    capture::SrReader damaged(many);
    std::shared_ptr<Capture> slow;
    ASSERT_TRUE(damaged.ReadBeside(1, [&](std::shared_ptr<Capture> c) { slow = c; }));
    const std::shared_ptr<Capture> track = damaged.Open(0, 1'000'000);
    EXPECT_THROW(damaged.Stream(), CaptureError);
    EXPECT_TRUE(track->IsDamaged());
    EXPECT_TRUE(slow->IsDamaged());
    EXPECT_EQ(slow->DamageReason(), track->DamageReason());
    EXPECT_EQ(slow->TotalSamples(), track->TotalSamples());
}

// A rate may have a fraction, a space before the unit or no unit at all, which means hertz.
// 999.999 kHz must give exactly 999999, so the conversion may not lose the last digit.
TEST(CaptureReaders, SessionSampleRates) {
    const std::vector<std::pair<std::string, U32>> rates = {
        {"1 MHz", 1000000}, {"1.5 MHz", 1500000}, {"999.999 kHz", 999999}, {"16 MHz", 16000000},
        {"500 kHz", 500000}, {"2500000", 2500000}, {"4MHz", 4000000}, {"1 GHz", 1000000000}};
    for (const auto& [text, hz] : rates) {
        const std::string path =
            Zip("rate.sr", {{"metadata", Metadata(text, 1, "probe1=d\n")}, {"logic-1-1", "\x01"}});
        // Making the reader is enough to learn the rate; nothing is streamed. The one-sample chunk
        // is in the archive because a session without chunks is refused.
        EXPECT_EQ(capture::SrReader(path).SampleRate(), hz) << text;
    }
}

// A chunk whose data does not match its CRC: the samples read before the end
// of the chunk are decoded, the capture says it is damaged, the error says where.
TEST(CaptureReaders, SessionWithBadCrcKeepsWhatCameBefore) {
    const std::vector<U64> edges = SomePackets().Edges();
    // The signal is repeated until the chunk holds at least two million samples. The CRC covers
    // the whole chunk and can be compared after its last byte at the earliest, so much of the
    // signal is decoded before the mismatch is known.
    std::string samples;
    while (samples.size() < 2'000'000) samples += SampleBytes(edges, edges.back() + 1);
    // The chunk is stored, not deflated, so its samples stand in the file as they are and can be
    // searched for and changed below.
    const std::string path =
        Zip("crc.sr", {{"metadata", Metadata("1 MHz", 1, "probe1=d\n")}, {"logic-1-1", samples}}, true);
    std::string file;
    {
        std::ifstream in(path, std::ios::binary);
        file.assign(std::istreambuf_iterator<char>(in), {});
    }
    const std::size_t at = file.find(samples.substr(samples.size() - 64));
    ASSERT_NE(at, std::string::npos);
    file[at + 10] ^= 0x01;  // one sample flips near the end of the chunk
    WriteFile(path, file);
    const Read read = ReadAll(path, "sr");
    EXPECT_NE(read.error.find(path + ": sample chunk 'logic-1-1' is damaged"), std::string::npos)
        << read.error;
    EXPECT_NE(read.error.find("CRC"), std::string::npos) << read.error;
    EXPECT_TRUE(read.capture->IsDamaged());
    // The capture and the exception must give the same text, so whoever holds just the capture
    // learns as much as the caller of Stream.
    EXPECT_EQ(read.capture->DamageReason(), read.error);
    // The flipped bit is the channel's own level, which disturbs the edges around it. The test
    // therefore asks for a minimum number and does not compare the lists.
    EXPECT_GT(read.edges.size(), 1000u);
}

TEST(CaptureReaders, RealSessions) {
    const std::vector<std::tuple<std::string, std::string, U64>> sessions = {
        {"decoder_2_light.sr", "data", 5'498'880}, {"decoder_133.sr", "Data", 5'918'720}};
    for (const auto& [file, probe, samples] : sessions) {
        const std::string path = std::string(EXAMPLE_CAPTURES_DIR) + "/" + file;
        ASSERT_TRUE(std::filesystem::exists(path)) << "the real captures are in examples/captures/";
        capture::SrReader reader(path);
        EXPECT_EQ(reader.ChannelNames(), std::vector<std::string>{probe});
        EXPECT_EQ(reader.SampleRate(), 1'000'000u);
        const Read read = ReadAll(path, "sr");
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.capture->TotalSamples(), samples);
        // A DCC signal: a half-bit is 52 to 10000 samples at 1 MHz, bar the
        // pieces cut by the start and end of the capture.
        ASSERT_GT(read.edges.size(), 10000u);
        U64 tooShort = 0;
        for (std::size_t i = 1; i < read.edges.size(); ++i) {
            if (read.edges[i] - read.edges[i - 1] < 40) ++tooShort;
        }
        EXPECT_EQ(tooShort, 0u) << file;
    }
}

// ------------------------------------------------------------ value change dumps

const char* VcdHeader =
    "$date today $end\n"
    "$timescale 10 us $end\n"
    "$scope module top $end\n"
    "$var wire 1 ! clk $end\n"
    "$var wire 1 \" dcc $end\n"
    "$var wire 4 # bus [3:0] $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

TEST(CaptureReaders, VcdValues) {
    const std::string path = TempPath("values.vcd");
    // One time unit of 10 us is one sample at 100 kHz, so the time stamps are the sample numbers
    // expected below. The bus has '#' as its identifier, the character that also opens a time
    // stamp; here its place after a vector value is what tells the two apart.
    WriteFile(path, std::string(VcdHeader) +
                        "$dumpvars 0! 1\" b0000 # $end\n"
                        "#3 1! 1\"\n"       // repeated value: no edge
                        "#5 0\" b0101 #\n"  // bus bit 0 goes high
                        "#7 x\" b0100 #\n"  // x keeps the level
                        "#9 1\" z!\n"
                        "$comment a note $end\n"
                        "#12 0\" b1x11 #\n"
                        "#20\n");
    auto reader = OpenCaptureReader(path, "vcd", 1);
    // The bit range is a separate word in the $var line and becomes part of the name without the
    // space.
    EXPECT_EQ(reader->ChannelNames(), (std::vector<std::string>{"clk", "dcc", "bus[3:0]"}));
    EXPECT_EQ(reader->SampleRate(), 100'000u);
    const Read dcc = ReadAll(path, "vcd", 1);
    EXPECT_EQ(dcc.capture->InitialLevel(), BitHigh);
    EXPECT_EQ(dcc.edges, (std::vector<U64>{5, 9, 12}));
    // The last time stamp ends the capture and adds no sample of its own, so #20 gives 20 samples.
    // A csv file differs: its last row counts as a sample.
    EXPECT_EQ(dcc.capture->TotalSamples(), 20u);
    const Read bus = ReadAll(path, "vcd", 2);
    EXPECT_EQ(bus.capture->InitialLevel(), BitLow);
    // A vector is followed by its lowest bit, the last character: 0000 starts low, 0101 rises at
    // 5, 0100 falls at 7, and 1x11 rises at 12. The x in a higher bit plays no part.
    EXPECT_EQ(bus.edges, (std::vector<U64>{5, 7, 12}));  // b1x11: bit 0 is 1
    const Read clk = ReadAll(path, "vcd", 0);
    // The z at time 9 keeps the level, as x does, so the rise at 3 remains the one edge.
    EXPECT_EQ(clk.edges, (std::vector<U64>{3}));
}

// Another rate maps each time to round(time * rate); a pulse that falls
// within one sample leaves no edge.
TEST(CaptureReaders, VcdAtAnotherRate) {
    const std::string path = TempPath("rate.vcd");
    // At 1 MHz a sample is 1000000 ps. The changes at 158000000, 158000400 and 158000800 all round
    // to sample 158 and leave the level low, so together they make one edge. 216499999 lies just
    // under the half and rounds down to 216.
    WriteFile(path,
              "$timescale 1ps $end $var wire 1 d dcc $end $enddefinitions $end\n"
              "#0 0d #58000000 1d #158000000 0d #158000400 1d #158000800 0d #216499999 1d "
              "#300000000\n");
    auto reader = OpenCaptureReader(path, "vcd", 1);
    // A rate of 10^12 does not fit into 32 bits, so the reader reports 0, which stands for no
    // known rate. Reading without a rate from the caller then has to fail, and with one it works.
    EXPECT_EQ(reader->SampleRate(), 0u);  // 1 THz
    EXPECT_NE(ErrorOf(path, "vcd", 0, 0).find("timescale 1ps is no sample rate"), std::string::npos);
    const Read read = ReadAll(path, "vcd", 0, 1'000'000);
    EXPECT_EQ(read.edges, (std::vector<U64>{58, 158, 216}));
    EXPECT_EQ(read.capture->TotalSamples(), 300u);
}

// A rate no timescale spells is read from the comment that states it, so a
// file the writer made at such a rate reads back at that rate, edge for edge.
TEST(CaptureReaders, VcdRateStatedInAComment) {
    const DccSignal signal = SomePackets();
    for (U32 rate : {3'000'000U, 1'500'000U, 24'000'000U, 62'500U, 1'000'000U}) {
        SCOPED_TRACE(rate);
        std::vector<U64> edges;
        // The edges are moved to the new rate in whole samples, rounding down. At 62.5 kHz a
        // sample lasts 16 us, still shorter than a half-bit of the signal, so neighbouring edges
        // do not fall together.
        for (U64 edge : signal.Edges()) edges.push_back(edge * rate / 1'000'000);
        const std::string path = TempPath("stated.vcd");
        capture::VcdWriter writer(path, rate, BitHigh, "DCC");
        writer.AddEdges(edges.data(), edges.size());
        writer.Finish(edges.back() + 10);
        // The writer is still alive here, so the file has to be complete on disk as soon as Finish
        // returns. Rate 0 leaves the reader to find the rate in the file.
        const Read read = ReadAll(path, "vcd", 0, 0);
        EXPECT_EQ(read.error, "");
        EXPECT_EQ(read.capture->SampleRate(), rate);
        EXPECT_EQ(read.edges, edges);
    }
    struct Row {
        const char* header;
        U32 rate;
    };
    // A stated rate counts when one sample lasts at least one time unit. At 62.5 kHz a sample is
    // 16 us against a unit of 1 us, so the comment holds; at 8 MHz it is 125 ns against 1 us, so
    // the timescale's own 1 MHz stands.
    const Row rows[] = {
        {"$comment\n  Acquisition with 1/8 channels at 62.5 kHz\n$end $timescale 1 us $end", 62'500},
        {"$comment samplerate 3 MHz $end $timescale 1 ns $end", 3'000'000},
        // Samples finer than the time stamps: the comment is not the file's.
        {"$comment samplerate 8 MHz $end $timescale 1 us $end", 1'000'000},
        {"$comment written by hand at the club $end $timescale 1 us $end", 1'000'000},
        {"$timescale 10 us $end", 100'000},
    };
    for (const Row& row : rows) {
        const std::string path = TempPath("comment.vcd");
        WriteFile(path, std::string(row.header) +
                            " $var wire 1 ! dcc $end $enddefinitions $end\n#0 0!\n#10 1!\n");
        EXPECT_EQ(OpenCaptureReader(path, "vcd", 1)->SampleRate(), row.rate) << row.header;
    }
}

// Damage after good data: what came before the bad line stays in the capture.
TEST(CaptureReaders, VcdErrorKeepsTheEdgesBefore) {
    const std::string path = TempPath("late.vcd");
    WriteFile(path, std::string(VcdHeader) + "#0 0\"\n#5 1\"\n#8 0\"\n#9 1\"\n#7 0\"\n");
    const Read read = ReadAll(path, "vcd", 1);
    EXPECT_EQ(read.edges, (std::vector<U64>{5, 8, 9}));
    EXPECT_TRUE(read.capture->IsDamaged());
    EXPECT_NE(read.capture->DamageReason().find("line 13: time goes back"), std::string::npos);
}

// ------------------------------------------------------------ CSV of transitions

TEST(CaptureReaders, CsvRowsAndRounding) {
    const std::string path = TempPath("rows.csv");
    // The file also mixes in what hand-made and exported tables contain: a comment line, quoted
    // names, spaces after commas, CRLF line ends, an exponent, and a level written as 1.0.
    WriteFile(path,
              "; written by hand\r\n"
              "\"Time [s]\", \"clk\", \"DCC\"\r\n"
              "0,0,1\r\n"
              "0.0000584,1,0\r\n"       // 58.4 samples: 58
              "0.000158,1,0\r\n"        // DCC unchanged: no edge
              "1.585e-4,0,1.0\r\n"      // 158.5: rounds to 159
              "0.000216,0,0\r\n"
              "0.001,0,0\r\n");
    auto reader = OpenCaptureReader(path, "csv", 1);
    EXPECT_EQ(reader->ChannelNames(), (std::vector<std::string>{"clk", "DCC"}));
    EXPECT_EQ(reader->SampleRate(), 0u);
    const Read read = ReadAll(path, "csv", 1, 1'000'000);
    EXPECT_EQ(read.capture->InitialLevel(), BitHigh);
    EXPECT_EQ(read.edges, (std::vector<U64>{58, 159, 216}));
    // The last row, at 0.001 s, is sample 1000. The row is a sample itself and the count starts at
    // 0, so the length is 1001.
    EXPECT_EQ(read.capture->TotalSamples(), 1001u);
}

// The shapes other tools write, as literal text: each gives the same edges
// {2, 5} of channel "DCC", initial level high, 7 samples long, at 1 MHz.
TEST(CaptureReaders, CsvShapes) {
    struct Case {
        std::string name, text;
        std::vector<std::string> channels;
        // The rate the file gives by itself. 0 means that it gives none, and the loop below then
        // supplies 1 MHz.
        U32 statedRate;
    };
    // The first column reads 1 1 0 0 0 1 1, so DCC changes at samples 2 and 5. The second reads 0
    // 0 0 1 1 1 0, so clk changes at 3 and 6, which the end of the test checks.
    const std::string samples = "1,0\n1,0\n0,0\n0,1\n0,1\n1,1\n1,0\n";  // DCC, then clk
    // Where there is a time column, its first row is sample 0, whatever time it bears. In the ns
    // case the rows at 100, 2100, 5100 and 6100 lie 0, 2000, 5000 and 6000 ns after the start,
    // which at 1 MHz is samples 0, 2, 5 and 6, seven in all.
    const std::vector<Case> cases = {
        {"one row a sample, rate in a comment",
         "; CSV generated by hand\n; Samplerate: 1 MHz\nDCC,clk\n" + samples, {"DCC", "clk"},
         1'000'000},
        {"sigrok's labels, names in a comment",
         "; Channels (2/2): DCC, clk\n; Samplerate: 1000 kHz\nlogic,logic\n" + samples,
         {"DCC", "clk"}, 1'000'000},
        {"no header", "; Channels (2/2): DCC, clk\n; Samplerate: 1 MHz\n" + samples,
         {"DCC", "clk"}, 1'000'000},
        {"microseconds, first sample at 1",
         "microseconds,DCC\n1,1\n2,1\n3,0\n4,0\n5,0\n6,1\n7,1\n", {"DCC"}, 0},
        {"transitions in ms", "Time (ms),DCC\n0,1\n0.002,0\n0.005,1\n0.006,1\n", {"DCC"}, 0},
        {"transitions in ns", "\"time [ns]\",DCC\n100,1\n2100,0\n5100,1\n6100,1\n", {"DCC"}, 0},
        {"transitions in µs", "T [\xC2\xB5s],DCC\n0,1\n2,0\n5,1\n6,1\n", {"DCC"}, 0},
        {"transitions in ps", "ps,DCC\n0,1\n2000000,0\n5e6,1\n6000000,1\n", {"DCC"}, 0},
    };
    for (const Case& c : cases) {
        const std::string path = TempPath("shape.csv");
        WriteFile(path, c.text);
        auto reader = OpenCaptureReader(path, "csv", 1);
        EXPECT_EQ(reader->ChannelNames(), c.channels) << c.name;
        EXPECT_EQ(reader->SampleRate(), c.statedRate) << c.name;
        const Read read = ReadAll(path, "csv", 0, c.statedRate ? 0 : 1'000'000);
        EXPECT_EQ(read.error, "") << c.name;
        EXPECT_EQ(read.capture->InitialLevel(), BitHigh) << c.name;
        EXPECT_EQ(read.edges, (std::vector<U64>{2, 5})) << c.name;
        EXPECT_EQ(read.capture->TotalSamples(), 7u) << c.name;
    }
    // The second channel of the same rows.
    const std::string path = TempPath("shape.csv");
    WriteFile(path, "DCC,clk\n" + samples);
    const Read clk = ReadAll(path, "csv", 1, 1'000'000);
    EXPECT_EQ(clk.capture->InitialLevel(), BitLow);
    EXPECT_EQ(clk.edges, (std::vector<U64>{3, 6}));
}

// One row a sample and no rate anywhere: the message says how to give one.
TEST(CaptureReaders, CsvWithoutTimeNeedsARate) {
    const std::string path = TempPath("norate.csv");
    // The second text has no header: a first line of zeros and ones is taken as the first sample,
    // whereas one that holds 0.5 is refused in CsvErrorsGiveLineAndColumn.
    for (const std::string text : {"logic\n0\n1\n", "0,1\n1,1\n", "; Samplerate: fast\nDCC\n1\n"}) {
        WriteFile(path, text);
        const std::string message = ErrorOf(path, "csv", 0, 0);
        EXPECT_NE(message.find(path + ": has one row a sample and no time column, and states no "
                                      "sample rate"),
                  std::string::npos)
            << message;
        EXPECT_NE(message.find("give --samplerate HZ"), std::string::npos) << message;
        // The same file must be readable once the caller gives a rate, even when its own
        // Samplerate comment makes no sense.
        EXPECT_EQ(ErrorOf(path, "csv", 0, 1'000'000), "") << text;
    }
    // The file still holds the last text of the loop, the one with the comment 'fast', so the
    // order of the texts above matters here.
    EXPECT_NE(ErrorOf(path, "csv", 0, 0).find("Samplerate comment 'fast' is not a rate"),
              std::string::npos);
}

// Rows that repeat the row before are further samples at its level, with a
// time column the same instant again; a bad row after a run is named by its
// own line.
TEST(CaptureReaders, CsvRunsOfEqualRows) {
    const std::string path = TempPath("runs.csv");
    std::string text = "; Samplerate: 1 MHz\nlogic,clk\n";
    for (int i = 0; i < 70'000; ++i) text += "0,1\n";
    for (int i = 0; i < 500; ++i) text += "1,1\n";
    WriteFile(path, text + "0,1\n");
    // Without a time column each row is one sample: 70000 low, 500 high and one low again put the
    // edges at 70000 and 70500 and the length at 70501.
    Read read = ReadAll(path, "csv");
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.edges, (std::vector<U64>{70'000, 70'500}));
    EXPECT_EQ(read.capture->TotalSamples(), 70'501u);

    WriteFile(path, text + "2,1\n");
    EXPECT_NE(ErrorOf(path, "csv").find("line 70503, column 1"), std::string::npos)
        << ErrorOf(path, "csv");

    // With a time column the thousand equal rows are all at 5 us, so they give one edge and no
    // added length. The last row, at 9 us, is sample 9 and makes the capture 10 samples long.
    std::string timed = "time [us],DCC\n0,1\n";
    for (int i = 0; i < 1000; ++i) timed += "5,0\n";
    WriteFile(path, timed + "9,1\n");
    read = ReadAll(path, "csv", 0, 1'000'000);
    EXPECT_EQ(read.edges, (std::vector<U64>{5, 9}));
    EXPECT_EQ(read.capture->TotalSamples(), 10u);
}

// A missing program and one that fails both give a status other than 0, so this one call covers
// both.
bool HaveSigrokCli() { return std::system("sigrok-cli --version >/dev/null 2>&1") == 0; }

// sigrok-cli's CSV of a session it read: one row a sample, with and without
// its time column, header and labels, or only the changes; each reads back
// to the session's edges, level and length. At 12 MHz its times are whole
// nanoseconds of an 83 ns period, which must not make the edges drift.
TEST(CaptureReaders, CsvWrittenBySigrokCli) {
    if (!HaveSigrokCli()) GTEST_SKIP() << "sigrok-cli is not installed";
    const DccSignal signal = SomePackets();
    const std::vector<U64>& edges = signal.Edges();
    const U64 total = edges.back() + 37;
    const std::vector<std::string> options = {"csv", "csv:time=true", "csv:header=false",
                                              "csv:label=channel", "csv:time=true:dedup=true",
                                              "csv:label=off"};
    // The edges are sample numbers, so the same list holds at every rate; what changes is the
    // times that sigrok-cli writes for them.
    for (const U32 rate : {1'000'000u, 12'000'000u, 20'000u}) {
        // The block below ends the writer's life before sigrok-cli opens the session file.
        const std::string sr = TempPath("sigrok.sr");
        {
            capture::SrWriter writer(sr, rate, BitLow, "DCC");
            writer.AddEdges(edges.data(), edges.size());
            writer.Finish(total);
        }
        for (const std::string& option : options) {
            const std::string csv = TempPath("sigrok.csv");
            const std::string command = "sigrok-cli -i '" + sr + "' -O " + option + " -o '" + csv + "'";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            const std::string what = option + " at " + std::to_string(rate);
            auto reader = OpenCaptureReader(csv, "csv", 1);
            // With header=false the file has no comment lines, so it states neither a rate nor the
            // channel's name. The test then expects a rate of 0, supplies the real one itself and
            // leaves the names unchecked.
            const bool commented = option.find("header=false") == std::string::npos;
            EXPECT_EQ(reader->SampleRate(), commented ? rate : 0u) << what;
            if (commented) {
                EXPECT_EQ(reader->ChannelNames(), std::vector<std::string>{"DCC"}) << what;
            }
            const Read read = ReadAll(csv, "csv", 0, commented ? 0 : rate);
            EXPECT_EQ(read.error, "") << what;
            EXPECT_EQ(read.capture->InitialLevel(), BitLow) << what;
            EXPECT_EQ(read.edges, edges) << what;
            EXPECT_EQ(read.capture->TotalSamples(), total) << what;
        }
    }
}

// Two channels in one-byte samples: the column of each is its bit.
TEST(CaptureReaders, CsvWrittenBySigrokCliTwoChannels) {
    if (!HaveSigrokCli()) GTEST_SKIP() << "sigrok-cli is not installed";
    const std::vector<U64> edges = SomePackets().Edges();
    const std::string bin = TempPath("two.bin");
    WriteFile(bin, SampleBytes(edges, edges.back() + 1, 1, 1));  // noise in bit 0
    const std::string sr = TempPath("two.sr");
    const std::string csv = TempPath("two.csv");
    // The && keeps the second step from running when the first fails, so the status checked below
    // covers both the import of the samples and the export to csv.
    const std::string command = "sigrok-cli -I binary:numchannels=2:samplerate=1000000 -i '" + bin +
                                "' -o '" + sr + "' >/dev/null 2>&1 && sigrok-cli -i '" + sr +
                                "' -O csv -o '" + csv + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    auto reader = OpenCaptureReader(csv, "csv", 1);
    // The samples come in without names, so the channels are called by their numbers. Channel 1 is
    // the one with the signal; mixing up the columns would give the noise of bit 0.
    EXPECT_EQ(reader->ChannelNames(), (std::vector<std::string>{"0", "1"}));
    const Read read = ReadAll(csv, "csv", 1, 1'000'000);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.edges, edges);
    EXPECT_EQ(read.capture->TotalSamples(), edges.back() + 1);
}

// ------------------------------------------------------------ raw samples

TEST(CaptureReaders, RawCutInsideASampleIsDamage) {
    const std::vector<U64> edges = SomePackets().Edges();
    const std::string path = TempPath("cut.raw");
    // Two bytes follow the last whole four-byte sample. The samples before them must all be
    // decoded, and the offset in the message is where the incomplete sample starts, four times the
    // number of whole samples.
    WriteFile(path, SampleBytes(edges, edges.back() + 1, 4) + "\x01\x02");
    const Read read = ReadAll(path, "raw", 0, 1'000'000, 4);
    EXPECT_EQ(read.edges, edges);
    EXPECT_TRUE(read.capture->IsDamaged());
    EXPECT_NE(read.error.find("ends 2 bytes into a sample (byte offset " +
                              std::to_string(4 * (edges.back() + 1))),
              std::string::npos)
        << read.error;
}

// ------------------------------------------------------------ numbers

TEST(CaptureReaders, DecimalsScaleExactly) {
    struct Case {
        std::string text;
        // The decimal is multiplied by this and rounded to a whole number, halves going up:
        // 0.0000585 times 1000000 is 58.5 and gives 59, and .5 times 3 is 1.5 and gives 2.
        U64 numerator;
        std::optional<U64> expected;
    };
    // 3600 seconds at 16 MHz are 57600000000 samples, more than 32 bits can hold. 1e30 is a proper
    // number, but its product does not fit into 64 bits, so scaling must give nothing and not a
    // wrapped value.
    const std::vector<Case> cases = {
        {"0.000058", 1000000, 58},  {"0.0000585", 1000000, 59}, {"2e-6", 16000000, 32},
        {"3600", 16000000, 57600000000ull}, {"1.", 10, 10}, {".5", 3, 2},
        {"1e30", 1000000, std::nullopt}, {"abc", 1, std::nullopt}, {"1e", 1, std::nullopt},
        {"", 1, std::nullopt}, {"1.2.3", 1, std::nullopt}};
    for (const Case& c : cases) {
        const auto number = capture::ParseDecimal(c.text);
        // Text that is no number and a product that is too large both end as an empty result, so
        // the table needs one kind of expectation for the two.
        const std::optional<U64> got = number ? capture::ScaleRounded(*number, c.numerator) : std::nullopt;
        EXPECT_EQ(got, c.expected) << c.text;
    }
    // 1 THz is well written but exceeds the largest 32-bit rate, while a unit without a number is
    // no rate at all; both give nothing.
    EXPECT_EQ(capture::ParseSampleRate("1 THz"), std::nullopt);
    EXPECT_EQ(capture::ParseSampleRate("MHz"), std::nullopt);
}

}  // namespace
