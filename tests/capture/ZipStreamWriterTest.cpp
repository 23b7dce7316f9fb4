// The one-pass .sr archive: samples deflated straight into the file, local
// headers completed in place, the central directory (with Zip64 records when
// there are too many chunks for the classic one) at the end. Read back with
// libzip through the session reader, which checks every chunk's CRC.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "capture/CaptureError.h"
#include "capture/CaptureReader.h"
#include "writers/SrWriter.h"
#include "zip/ZipStreamWriter.h"
#include "hostside/HostError.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;

std::string TempPath(const std::string& name) {
    static const ScratchDir dir;
    return (dir / name).string();
}

// Edges at random gaps of 1 to maxGap samples, so chunk and staging borders
// fall inside runs, on edges and next to them.
std::vector<U64> RandomEdges(U64 total, U64 maxGap, unsigned seed) {
    std::mt19937_64 random(seed);
    std::vector<U64> edges;
    for (U64 at = 1 + random() % maxGap; at < total; at += 1 + random() % maxGap) {
        edges.push_back(at);
    }
    return edges;
}

zip_int64_t EntryCount(const std::string& path) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) return -1;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    zip_discard(archive);
    return count;
}

bool HasZip64End(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    return bytes.find(std::string("PK\x06\x06", 4)) != std::string::npos;
}

struct ChunkCase {
    const char* what;
    U64 total;
    U64 maxGap;
    U64 chunkBytes;
    bool zip64;
};

// 1-byte chunks: more entries than the classic directory can count; chunks
// that span staging buffers, ending on and between their borders.
const ChunkCase ChunkCases[] = {
    {"one-byte chunks, Zip64 directory", 70'000, 40, 1, true},
    {"chunks spanning staging buffers", 2'000'000, 300, 300 * 1024, false},
    {"chunks of several staging buffers", 9'000'000, 3000, 3 * 1024 * 1024, false},
    {"one partial chunk", 1'000, 50, capture::SrWriter::DefaultChunkBytes, false},
};

class SrStreaming : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(SrStreaming, ReadsBackTheSameEdgesLevelAndLength) {
    const ChunkCase& c = GetParam();
    const std::string path = TempPath("stream.sr");
    const std::vector<U64> edges = RandomEdges(c.total, c.maxGap, 11);
    {
        capture::SrWriter writer(path, 2'000'000, BitHigh, "DCC", c.chunkBytes);
        writer.AddEdges(edges.data(), edges.size());
        writer.Finish(c.total);
    }
    EXPECT_EQ(EntryCount(path),
              static_cast<zip_int64_t>(2 + (c.total + c.chunkBytes - 1) / c.chunkBytes));
    EXPECT_EQ(HasZip64End(path), c.zip64);

    auto reader = capture::OpenCaptureReader(path, "sr", 1);
    EXPECT_EQ(reader->SampleRate(), 2'000'000u);
    auto capture = reader->Open(0, reader->SampleRate());
    reader->Stream();  // throws CaptureError on a bad CRC or size
    EXPECT_EQ(capture->InitialLevel(), BitHigh);
    EXPECT_EQ(capture->TotalSamples(), c.total);
    ASSERT_EQ(capture->EdgeCount(), edges.size());
    for (std::size_t i = 0; i < edges.size(); ++i) {
        ASSERT_EQ(capture->Edge(i), edges[i]) << "edge " << i;
    }
    fs::remove(path);
}

INSTANTIATE_TEST_SUITE_P(Chunks, SrStreaming, ::testing::ValuesIn(ChunkCases),
                         [](const ::testing::TestParamInfo<ChunkCase>& info) {
                             std::string name = info.param.what;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

std::vector<U8> Noise(std::size_t size, unsigned seed) {
    std::vector<U8> noise(size);
    std::mt19937 random(seed);
    for (U8& byte : noise) byte = static_cast<U8>(random());
    return noise;
}

std::string EntryText(zip_t* archive, const char* name) {
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (file == nullptr) return "(no entry)";
    std::string text;
    char piece[65536];
    zip_int64_t got;
    while ((got = zip_fread(file, piece, sizeof piece)) > 0) text.append(piece, got);
    const bool failed = got < 0;  // a CRC or size mismatch shows here
    zip_fclose(file);
    return failed ? "(read error)" : text;
}

// An entry that does not compress outgrows the output buffer, so its header
// is on disk before its sizes are known and must be completed in place; the
// entries around it must stay intact.
TEST(ZipStreamWriter, EntriesReadBackWhenHeadersAreCompletedOnDisk) {
    const std::string path = TempPath("entries.zip");
    const std::vector<U8> noise = Noise(3 << 20, 9);
    const std::string before = "first entry", after(100'000, 'x');
    {
        capture::ZipStreamWriter archive(path);
        archive.BeginEntry("before", 1);
        archive.Write(reinterpret_cast<const U8*>(before.data()), before.size());
        archive.BeginEntry("noise", 9);  // begins without an explicit end of the last
        archive.Write(noise.data(), noise.size());
        archive.EndEntry();
        archive.BeginEntry("empty", 1);
        archive.BeginEntry("after", 1);
        archive.Write(reinterpret_cast<const U8*>(after.data()), after.size());
        archive.Finish();
    }
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    ASSERT_NE(archive, nullptr) << "libzip refused the archive, error " << error;
    EXPECT_EQ(zip_get_num_entries(archive, 0), 4);
    EXPECT_EQ(EntryText(archive, "before"), before);
    EXPECT_EQ(EntryText(archive, "noise"), std::string(noise.begin(), noise.end()));
    EXPECT_EQ(EntryText(archive, "empty"), "");
    EXPECT_EQ(EntryText(archive, "after"), after);
    zip_discard(archive);
    fs::remove(path);
}

// A disk that fills up is an error naming the file, not a short archive
// passed off as whole.
TEST(ZipStreamWriter, FullDiskIsAnErrorThatNamesTheFile) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
    const std::vector<U8> noise = Noise(3 << 20, 5);
    try {
        capture::ZipStreamWriter archive("/dev/full");
        archive.BeginEntry("noise", 1);
        archive.Write(noise.data(), noise.size());
        archive.Finish();
        ADD_FAILURE() << "writing to a full disk reported success";
    } catch (const hostside::HostError& error) {
        const std::string text = error.what();
        EXPECT_NE(text.find("/dev/full"), std::string::npos) << text;
        EXPECT_NE(text.find("free space"), std::string::npos) << text;
    }
}

}  // namespace
