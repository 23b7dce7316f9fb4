// The floors of the end-to-end figure: one thread inflating the sample chunks
// of a session and doing nothing else, with zlib, libdeflate and ISA-L. The
// compressed chunks are read into memory first and are not timed; every
// library writes into the same preallocated output, and each result is
// checked against the directory's CRC-32 once, outside the timing.
//
//   InflateFloorBench SESSION.sr [REPEATS]
// prints one line a library: "zlib 1.234 s" (best of the repeats), then the
// time each takes to compute the CRC-32 of the same inflated chunks.
#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

struct Chunk {
    std::vector<unsigned char> packed;
    std::size_t size = 0;
    unsigned long crc = 0;
};

[[noreturn]] void Die(const std::string& what) {
    std::fprintf(stderr, "InflateFloorBench: %s\n", what.c_str());
    std::exit(1);
}

// The raw deflate stream of every entry whose name has a "logic-" chunk name.
std::vector<Chunk> ReadChunks(const char* path) {
    int code = 0;
    zip_t* archive = zip_open(path, ZIP_RDONLY, &code);
    if (!archive) Die(std::string("cannot open ") + path);
    std::vector<Chunk> chunks;
    const zip_int64_t entries = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < entries; ++i) {
        zip_stat_t info;
        zip_stat_init(&info);
        if (zip_stat_index(archive, i, 0, &info) != 0) continue;
        if (std::strncmp(info.name, "logic-", 6) != 0) continue;
        if (info.comp_method != ZIP_CM_DEFLATE) Die(std::string(info.name) + " is not deflated");
        Chunk chunk;
        chunk.packed.resize(info.comp_size);
        chunk.size = info.size;
        chunk.crc = info.crc;
        zip_file_t* file = zip_fopen_index(archive, i, ZIP_FL_COMPRESSED);
        if (!file || zip_fread(file, chunk.packed.data(), info.comp_size) !=
                         static_cast<zip_int64_t>(info.comp_size)) {
            Die(std::string("cannot read ") + info.name);
        }
        zip_fclose(file);
        chunks.push_back(std::move(chunk));
    }
    zip_discard(archive);
    if (chunks.empty()) Die(std::string(path) + " has no logic chunks");
    return chunks;
}

using Inflate = std::function<void(const Chunk&, unsigned char* out)>;

void WithZlib(const Chunk& chunk, unsigned char* out) {
    z_stream stream{};
    inflateInit2(&stream, -MAX_WBITS);
    stream.next_in = const_cast<unsigned char*>(chunk.packed.data());
    stream.avail_in = static_cast<uInt>(chunk.packed.size());
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(chunk.size);
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END) Die("zlib: a chunk did not inflate");
    inflateEnd(&stream);
}

void WithLibdeflate(const Chunk& chunk, unsigned char* out) {
    static thread_local libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    if (libdeflate_deflate_decompress(decompressor, chunk.packed.data(), chunk.packed.size(), out,
                                      chunk.size, nullptr) != LIBDEFLATE_SUCCESS) {
        Die("libdeflate: a chunk did not inflate");
    }
}

void WithIsal(const Chunk& chunk, unsigned char* out) {
    static thread_local inflate_state state;
    isal_inflate_init(&state);
    state.next_in = const_cast<unsigned char*>(chunk.packed.data());
    state.avail_in = static_cast<uint32_t>(chunk.packed.size());
    state.next_out = out;
    state.avail_out = static_cast<uint32_t>(chunk.size);
    const int result = isal_inflate_stateless(&state);
    if (result != ISAL_DECOMP_OK || state.total_out != chunk.size) {
        Die("ISA-L: a chunk did not inflate");
    }
}

double BestSeconds(const std::vector<Chunk>& chunks, const Inflate& inflate, int repeats,
                   std::vector<unsigned char>& out) {
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (const Chunk& chunk : chunks) inflate(chunk, out.data());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    // The output of the last chunk is the library's own: check it once.
    const Chunk& last = chunks.back();
    if (crc32(0, out.data(), static_cast<uInt>(last.size)) != last.crc) Die("a CRC-32 differs");
    return best;
}

using Checksum = std::function<unsigned long(const unsigned char*, std::size_t)>;

// The CRC-32 of every chunk's samples (inflated once, outside the timing).
double BestCrcSeconds(const std::vector<std::vector<unsigned char>>& samples,
                      const std::vector<Chunk>& chunks, const Checksum& checksum, int repeats) {
    double best = 1e30;
    for (int r = 0; r < repeats; ++r) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (checksum(samples[i].data(), samples[i].size()) != chunks[i].crc) {
                Die("a CRC-32 differs");
            }
        }
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) Die("usage: InflateFloorBench SESSION.sr [REPEATS]");
    const int repeats = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    const std::vector<Chunk> chunks = ReadChunks(argv[1]);
    std::size_t largest = 0;
    for (const Chunk& chunk : chunks) largest = std::max(largest, chunk.size);
    std::vector<unsigned char> out(largest);
    std::printf("zlib %.4f s\n", BestSeconds(chunks, WithZlib, repeats, out));
    std::printf("libdeflate %.4f s\n", BestSeconds(chunks, WithLibdeflate, repeats, out));
    std::printf("isa-l %.4f s\n", BestSeconds(chunks, WithIsal, repeats, out));

    std::vector<std::vector<unsigned char>> samples;
    for (const Chunk& chunk : chunks) {
        samples.emplace_back(chunk.size);
        WithLibdeflate(chunk, samples.back().data());
    }
    const auto zlibCrc = [](const unsigned char* data, std::size_t size) {
        return crc32(0, data, static_cast<uInt>(size));
    };
    const auto libdeflateCrc = [](const unsigned char* data, std::size_t size) {
        return static_cast<unsigned long>(libdeflate_crc32(0, data, size));
    };
    const auto isalCrc = [](const unsigned char* data, std::size_t size) {
        return static_cast<unsigned long>(crc32_gzip_refl(0, data, size));
    };
    std::printf("crc32 zlib %.4f s\n", BestCrcSeconds(samples, chunks, zlibCrc, repeats));
    std::printf("crc32 libdeflate %.4f s\n",
                BestCrcSeconds(samples, chunks, libdeflateCrc, repeats));
    std::printf("crc32 isa-l %.4f s\n", BestCrcSeconds(samples, chunks, isalCrc, repeats));
}
