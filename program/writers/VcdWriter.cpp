/*
 * Writes VCD text through stdio as edges come in, turning sample numbers into times with integer
 * arithmetic. The time unit is fixed on construction, where the header and first level are
 * written; each edge then adds a time line and a value line. Print results are not checked one by
 * one: the stream keeps its error flag, which Finish tests before it closes the file. Edges must
 * rise, and without a successful Finish the destructor deletes the file.
 */
#include "writers/VcdWriter.h"

#include <cerrno>
#include <charconv>
#include <cstring>

#include "capture/CaptureError.h"
#include "capture/DecimalNumber.h"
#include "capture/SampleRateText.h"

namespace capture {

namespace {

// At 32,768 Hz the exponent is 15, and sample * 10^15 passes 64 bits from sample 18,447 on, hence
// the 128-bit product in WriteTime.
__extension__ typedef unsigned __int128 U128;

constexpr U32 FinestExponent = 15;  // femtoseconds
constexpr U64 UnitsPerSampleWhenRounding = 1000;

// "1 us", "100 ps": the unit VCD allows for 10^-exponent seconds.
std::string TimescaleText(U32 exponent) {
    static constexpr const char* Units[] = {"s", "ms", "us", "ns", "ps", "fs"};
    // Rounds up to the next step of three powers: exponent 10 gives index 4 (ps) and scale 12 - 10
    // = 2, so "100 ps".
    const U32 unitIndex = (exponent + 2) / 3;
    const U32 scale = unitIndex * 3 - exponent;  // 0, 1 or 2 extra powers of ten
    return std::to_string(PowerOfTen(scale)) + " " + Units[unitIndex];
}

}  // namespace

U32 VcdWriter::TimescaleExponent(U32 sampleRateHz) {
    // The constructor calls this before it rejects a rate of 0, which would be a division by zero
    // below.
    if (sampleRateHz == 0) return 0;
    for (U32 k = 0; k <= FinestExponent; ++k) {
        // 16 MHz is 2^10 * 5^6, so 10^10 is the first power it divides: 625 units of 100 ps a
        // sample.
        if (PowerOfTen(k) % sampleRateHz == 0) return k;
    }
    for (U32 k = 0; k < FinestExponent; ++k) {
        // 999,999 Hz stops at k = 9, where the quotient first reaches 1000.
        if (PowerOfTen(k) / sampleRateHz >= UnitsPerSampleWhenRounding) return k;
    }
    return FinestExponent;
}

VcdWriter::VcdWriter(const std::string& path, U32 sampleRateHz, BitState initialLevel,
                     const std::string& channelName)
    : path(path),
      sampleRateHz(sampleRateHz),
      exponent(TimescaleExponent(sampleRateHz)),
      level(initialLevel != BitLow) {
    if (sampleRateHz == 0) {
        throw CaptureError("cannot write " + path + ": the sample rate is 0; give the rate");
    }
    file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        throw CaptureError("cannot create " + path + ": " + std::strerror(errno) +
                           "; check the folder exists and is writable");
    }
    std::fprintf(file,
                 "$version railsnoop $end\n"
                 "$comment samplerate %s $end\n"
                 "$timescale %s $end\n"
                 "$scope module railsnoop $end\n"
                 "$var wire 1 ! %s $end\n"
                 "$upscope $end\n"
                 "$enddefinitions $end\n"
                 "#0\n$dumpvars\n%c!\n$end\n",
                 SigrokRateText(sampleRateHz).c_str(), TimescaleText(exponent).c_str(),
                 channelName.c_str(), level ? '1' : '0');
}

VcdWriter::~VcdWriter() {
    if (file != nullptr) std::fclose(file);
    if (!finished) std::remove(path.c_str());
}

void VcdWriter::WriteTime(U64 sample) {
    const U128 scaled = static_cast<U128>(sample) * PowerOfTen(exponent);
    // Adding half the divisor rounds to the nearest unit and leaves exact quotients as they are.
    // Sample 3 at 16 MHz gives 3 * 10^10 / 16,000,000 = 1875.
    const U64 time = static_cast<U64>((scaled + sampleRateHz / 2) / sampleRateHz);
    char text[32];
    text[0] = '#';
    char* end = std::to_chars(text + 1, text + sizeof text - 1, time).ptr;
    *end++ = '\n';
    std::fwrite(text, 1, static_cast<std::size_t>(end - text), file);
}

void VcdWriter::AddEdge(U64 sample) {
    if (sample <= lastEdge) {
        Fail("edge at sample " + std::to_string(sample) + " does not follow the edge at " +
             std::to_string(lastEdge) + " (edges must rise strictly from sample 1)");
    }
    lastEdge = sample;
    level = !level;
    WriteTime(sample);
    std::fputs(level ? "1!\n" : "0!\n", file);
}

void VcdWriter::AddEdges(const U64* edges, U64 count) {
    for (U64 i = 0; i < count; ++i) AddEdge(edges[i]);
}

void VcdWriter::Finish(U64 totalSamples) {
    if (finished) return;
    if (lastEdge > 0 && totalSamples <= lastEdge) {
        Fail("the capture ends at " + std::to_string(totalSamples) +
             " samples, before its last edge at " + std::to_string(lastEdge));
    }
    WriteTime(totalSamples);
    const bool writeFailed = std::ferror(file) != 0;
    // fclose may change errno, and it can fail by itself while flushing the buffer, so the two
    // outcomes are kept apart.
    const int writeErrno = errno;
    const bool closeFailed = std::fclose(file) != 0;
    // Cleared before Fail can throw, so that the destructor does not close the stream a second
    // time.
    file = nullptr;
    if (writeFailed || closeFailed) {
        Fail(std::string("writing failed: ") + std::strerror(writeFailed ? writeErrno : errno) +
             "; check the free space");
    }
    finished = true;
}

// Does not return: AddEdge and Finish rely on the throw to skip the rest of their work.
void VcdWriter::Fail(const std::string& what) {
    throw CaptureError("cannot write " + path + ": " + what);
}

}  // namespace capture
