#include "capture/EdgeExtractor.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <stdexcept>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#define RAILSNOOP_HAVE_SSE2 1
#endif
// AVX2 for one-byte samples, compiled in beside the baseline and chosen at
// run time, so the program still runs on machines without it.
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define RAILSNOOP_HAVE_AVX2 1
#endif

namespace capture {
namespace {

constexpr std::size_t BlockSamples = 64;

U64 LoadWord(const U8* bytes) {
    U64 word;
    std::memcpy(&word, bytes, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

// Portable gathers: bit j of the result is the level of sample j of the
// block. A multiply moves the one wanted bit of every lane into the top bits
// of the word (the lanes' partial products never overlap, so nothing carries).
U64 GatherPortable1(const U8* block, unsigned bit) {
    U64 mask = 0;
    for (unsigned i = 0; i < 8; ++i) {
        const U64 lanes = (LoadWord(block + 8 * i) >> bit) & 0x0101010101010101ull;
        mask |= ((lanes * 0x0102040810204080ull) >> 56) << (8 * i);
    }
    return mask;
}

U64 GatherPortable2(const U8* block, unsigned bit) {
    U64 mask = 0;
    for (unsigned i = 0; i < 16; ++i) {
        const U64 lanes = (LoadWord(block + 8 * i) >> bit) & 0x0001000100010001ull;
        mask |= ((lanes * 0x1000200040008000ull) >> 60) << (4 * i);
    }
    return mask;
}

U64 GatherPortable4(const U8* block, unsigned bit) {
    U64 mask = 0;
    for (unsigned i = 0; i < 32; ++i) {
        const U64 lanes = (LoadWord(block + 8 * i) >> bit) & 0x0000000100000001ull;
        mask |= ((lanes | (lanes >> 31)) & 3) << (2 * i);
    }
    return mask;
}

U64 GatherPortable8(const U8* block, unsigned bit) {
    U64 mask = 0;
    for (unsigned i = 0; i < 64; ++i) mask |= ((LoadWord(block + 8 * i) >> bit) & 1) << i;
    return mask;
}

#if RAILSNOOP_HAVE_SSE2
// SSE2 gathers: shift the wanted bit of every lane into the lane's sign bit,
// narrow the lanes to bytes with signed saturation (which keeps the sign),
// and collect the byte signs with movemask.
U64 GatherVector1(const U8* block, unsigned bit) {
    const __m128i count = _mm_cvtsi32_si128(static_cast<int>(7 - bit));
    U64 mask = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const auto bits = static_cast<U32>(_mm_movemask_epi8(_mm_sll_epi64(v, count)));
        mask |= static_cast<U64>(bits) << (16 * i);
    }
    return mask;
}

U64 GatherVector2(const U8* block, unsigned bit) {
    const __m128i count = _mm_cvtsi32_si128(static_cast<int>(15 - bit));
    U64 mask = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const U8* p = block + 32 * i;
        const __m128i a =
            _mm_sll_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), count);
        const __m128i b =
            _mm_sll_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)), count);
        const auto bits = static_cast<U32>(_mm_movemask_epi8(_mm_packs_epi16(a, b)));
        mask |= static_cast<U64>(bits) << (16 * i);
    }
    return mask;
}

U64 GatherVector4(const U8* block, unsigned bit) {
    const __m128i count = _mm_cvtsi32_si128(static_cast<int>(31 - bit));
    auto load = [&](const U8* p) {
        return _mm_sll_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), count);
    };
    U64 mask = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const U8* p = block + 64 * i;
        const __m128i ab = _mm_packs_epi32(load(p), load(p + 16));
        const __m128i cd = _mm_packs_epi32(load(p + 32), load(p + 48));
        const auto bits = static_cast<U32>(_mm_movemask_epi8(_mm_packs_epi16(ab, cd)));
        mask |= static_cast<U64>(bits) << (16 * i);
    }
    return mask;
}

U64 GatherVector8(const U8* block, unsigned bit) {
    const __m128i count = _mm_cvtsi32_si128(static_cast<int>(63 - bit));
    U64 mask = 0;
    for (unsigned i = 0; i < 32; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        const auto bits =
            static_cast<U32>(_mm_movemask_pd(_mm_castsi128_pd(_mm_sll_epi64(v, count))));
        mask |= static_cast<U64>(bits) << (2 * i);
    }
    return mask;
}
#endif

// Scans whole blocks of 64 samples with one gather; inlined per unit size so
// the hot loop has no indirect call.
template <U64 (*Gather)(const U8*, unsigned)>
[[gnu::always_inline]] inline std::size_t ScanWith(const U8* bytes, std::size_t blocks,
                                                   unsigned unitSize, unsigned bit, bool& level,
                                                   U64& sampleCount, U64* edges) {
    std::size_t found = 0;
    U64 previous = level ? 1 : 0;
    U64 base = sampleCount;
    const std::size_t stride = BlockSamples * unitSize;
    for (std::size_t b = 0; b < blocks; ++b, bytes += stride, base += BlockSamples) {
        const U64 levels = Gather(bytes, bit);
        U64 changes = levels ^ ((levels << 1) | previous);
        previous = levels >> 63;
        // A DCC signal changes at most twice in 64 samples: two slots are
        // written every block whether used or not (the array has room, see
        // MaxEdges), so the common block takes no data-dependent branch.
        const int count = std::popcount(changes);
        edges[found] = base + static_cast<U64>(std::countr_zero(changes));
        changes &= changes - 1;
        edges[found + 1] = base + static_cast<U64>(std::countr_zero(changes));
        changes &= changes - 1;
        if (count > 2) [[unlikely]] {
            for (std::size_t at = found + 2; changes != 0; changes &= changes - 1) {
                edges[at++] = base + static_cast<U64>(std::countr_zero(changes));
            }
        }
        found += static_cast<std::size_t>(count);
    }
    level = previous != 0;
    sampleCount = base;
    return found;
}

#if RAILSNOOP_HAVE_AVX2
// As GatherVector1, 32 samples a register.
[[gnu::target("avx2")]] U64 GatherAvx2Unit1(const U8* block, unsigned bit) {
    const __m128i count = _mm_cvtsi32_si128(static_cast<int>(7 - bit));
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + 32));
    const auto lowBits = static_cast<U32>(_mm256_movemask_epi8(_mm256_sll_epi64(low, count)));
    const auto highBits = static_cast<U32>(_mm256_movemask_epi8(_mm256_sll_epi64(high, count)));
    return lowBits | (static_cast<U64>(highBits) << 32);
}

// The block loop compiled for AVX2 with the gather inlined into it.
[[gnu::target("avx2")]] std::size_t ScanAvx2Unit1(const U8* bytes, std::size_t blocks, unsigned bit,
                                                  bool& level, U64& sampleCount, U64* edges) {
    return ScanWith<GatherAvx2Unit1>(bytes, blocks, 1, bit, level, sampleCount, edges);
}

bool HaveAvx2() {
    static const bool have = __builtin_cpu_supports("avx2");
    return have;
}
#endif

}  // namespace

EdgeExtractor::EdgeExtractor(unsigned unitSizeBytes, unsigned channelBit, Method scanMethod)
    : unitSize(unitSizeBytes), channel(channelBit), method(scanMethod) {
    if (unitSize < 1 || unitSize > 8) {
        throw std::invalid_argument("sample size of " + std::to_string(unitSize) +
                                    " bytes: it must be 1 to 8 bytes");
    }
    if (channel >= 8 * unitSize) {
        throw std::invalid_argument("channel " + std::to_string(channel) + " is not in a " +
                                    std::to_string(unitSize) + "-byte sample: pick 0 to " +
                                    std::to_string(8 * unitSize - 1));
    }
    byteInSample = channel / 8;
    bitInByte = channel % 8;
    // Only unit sizes that tile a machine word have a block scan.
    if (unitSize != 1 && unitSize != 2 && unitSize != 4 && unitSize != 8) {
        method = Method::PerSample;
    }
}

std::size_t EdgeExtractor::MaxEdges(std::size_t byteCount) const {
    return (byteCount + pendingCount) / unitSize + 1;
}

bool EdgeExtractor::LevelOf(const U8* sample) const {
    return ((sample[byteInSample] >> bitInByte) & 1) != 0;
}

std::size_t EdgeExtractor::ScanPerSample(const U8* bytes, std::size_t samples, U64* edges) {
    std::size_t found = 0;
    for (std::size_t i = 0; i < samples; ++i, bytes += unitSize) {
        const bool now = LevelOf(bytes);
        if (sampleCount == 0) {
            initialLevel = now;
        } else if (now != level) {
            edges[found++] = sampleCount;
        }
        level = now;
        ++sampleCount;
    }
    return found;
}

std::size_t EdgeExtractor::ScanBlocks(const U8* bytes, std::size_t blocks, U64* edges) {
#if RAILSNOOP_HAVE_SSE2
    const bool vector = method == Method::Fastest;
#else
    const bool vector = false;
#endif
#if RAILSNOOP_HAVE_AVX2
    if (vector && unitSize == 1 && HaveAvx2()) {
        return ScanAvx2Unit1(bytes, blocks, channel, level, sampleCount, edges);
    }
#endif
    switch (unitSize * (vector ? 16 : 1)) {
        case 1:
            return ScanWith<GatherPortable1>(bytes, blocks, 1, channel, level, sampleCount, edges);
        case 2:
            return ScanWith<GatherPortable2>(bytes, blocks, 2, channel, level, sampleCount, edges);
        case 4:
            return ScanWith<GatherPortable4>(bytes, blocks, 4, channel, level, sampleCount, edges);
        case 8:
            return ScanWith<GatherPortable8>(bytes, blocks, 8, channel, level, sampleCount, edges);
#if RAILSNOOP_HAVE_SSE2
        case 16:
            return ScanWith<GatherVector1>(bytes, blocks, 1, channel, level, sampleCount, edges);
        case 32:
            return ScanWith<GatherVector2>(bytes, blocks, 2, channel, level, sampleCount, edges);
        case 64:
            return ScanWith<GatherVector4>(bytes, blocks, 4, channel, level, sampleCount, edges);
        case 128:
            return ScanWith<GatherVector8>(bytes, blocks, 8, channel, level, sampleCount, edges);
#endif
        default:
            return ScanPerSample(bytes, blocks * BlockSamples, edges);
    }
}

// Finishes a sample split by the previous call with the first bytes of this one.
std::size_t EdgeExtractor::CompletePending(const U8*& bytes, std::size_t& byteCount, U64* edges) {
    const std::size_t take = std::min<std::size_t>(unitSize - pendingCount, byteCount);
    std::memcpy(pending + pendingCount, bytes, take);
    pendingCount += static_cast<unsigned>(take);
    bytes += take;
    byteCount -= take;
    if (pendingCount < unitSize) return 0;
    pendingCount = 0;
    return ScanPerSample(pending, 1, edges);
}

std::size_t EdgeExtractor::Extract(const U8* bytes, std::size_t byteCount, U64* edges) {
    std::size_t found = 0;
    if (pendingCount > 0) found += CompletePending(bytes, byteCount, edges);
    std::size_t samples = byteCount / unitSize;
    // The first sample sets the level the block scan compares against.
    if (samples > 0 && sampleCount == 0) {
        found += ScanPerSample(bytes, 1, edges + found);
        bytes += unitSize;
        --samples;
    }
    if (method != Method::PerSample) {
        const std::size_t blocks = samples / BlockSamples;
        found += ScanBlocks(bytes, blocks, edges + found);
        bytes += blocks * BlockSamples * unitSize;
        samples -= blocks * BlockSamples;
    }
    found += ScanPerSample(bytes, samples, edges + found);
    bytes += samples * unitSize;
    const std::size_t rest = byteCount % unitSize;
    if (rest != 0) std::memcpy(pending + pendingCount, bytes, rest);  // bytes may be null when empty
    pendingCount += static_cast<unsigned>(rest);
    return found;
}

bool EdgeExtractor::Follow(const EdgeExtractor& ahead) {
    if (!ahead.Started()) return false;
    const bool edge = Started() && ahead.initialLevel != level;
    if (!Started()) initialLevel = ahead.initialLevel;
    level = ahead.level;
    sampleCount += ahead.sampleCount;
    return edge;
}

}  // namespace capture
