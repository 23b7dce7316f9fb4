/*
 * Turns sample numbers into decimal times and writes them as rows. The constructor fixes the
 * number of decimals from the rate, then writes the header and first row; AddEdges flips level
 * before each row, and Finish closes the file. level and lastRow carry over between calls, so
 * edges may come in several batches.
 */
#include "writers/CsvWriter.h"

#include <charconv>
#include <vector>

#include "capture/CaptureError.h"

namespace capture {
namespace {

__extension__ typedef unsigned __int128 Wide;

// Enough decimals that every sample has a time of its own: exact when the
// rate divides a power of ten, else three digits finer than one sample.
unsigned DigitsFor(U32 rate) {
    U64 power = 1;
    for (unsigned digits = 0; digits <= 12; ++digits, power *= 10) {
        if (power % rate == 0) return digits;
    }
    unsigned digits = 3;
    // 44100 divides no power of ten and has 5 digits, so it gets 8 decimals.
    for (U64 r = rate; r > 0; r /= 10) ++digits;
    return digits;
}

}  // namespace

CsvWriter::CsvWriter(const std::string& path, const std::string& channelName, U32 sampleRateHz,
                     BitState initialLevel)
    : file(path), rate(sampleRateHz), level(initialLevel == BitHigh) {
    // Must come before DigitsFor, which divides by rate.
    if (rate == 0) throw CaptureError(file.Name() + ": cannot write a CSV at a sample rate of 0");
    fractionDigits = DigitsFor(rate);
    fractionScale = 1;
    for (unsigned i = 0; i < fractionDigits; ++i) fractionScale *= 10;
    file.Write("time," + channelName + "\n");
    Row(0);
}

void CsvWriter::Row(U64 sample) {
    // Rounds to the nearest step; the product can pass 64 bits. At rate 3, with 4 decimals, sample
    // 5 gives (20000 + 1) / 3 = 6667 and the time 1.6667.
    Wide fraction = (static_cast<Wide>(sample % rate) * fractionScale + rate / 2) / rate;
    U64 seconds = sample / rate;
    if (fraction >= fractionScale) {
        fraction -= fractionScale;
        ++seconds;
    }
    text = std::to_string(seconds);
    if (fractionDigits > 0) {
        std::string digits = std::to_string(static_cast<U64>(fraction));
        text += '.';
        text.append(fractionDigits - digits.size(), '0');
        text += digits;
    }
    text += level ? ",1\n" : ",0\n";
    file.Write(text);
    lastRow = sample;
    anyRow = true;
}

void CsvWriter::AddEdges(const U64* edges, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        level = !level;
        Row(edges[i]);
    }
}

void CsvWriter::Finish(U64 totalSamples) {
    // A last sample that is itself an edge gets no second row; the test for 0 keeps the
    // subtraction from wrapping.
    if (totalSamples > 0 && totalSamples - 1 > lastRow) Row(totalSamples - 1);
    file.Close();
}

void WriteCsv(const std::string& path, const hostside::Capture& capture,
              const std::string& channelName) {
    CsvWriter writer(path, channelName, capture.SampleRate(), capture.InitialLevel());
    std::vector<U64> batch;
    for (U64 i = 0; i < capture.EdgeCount(); ++i) batch.push_back(capture.Edge(i));
    writer.AddEdges(batch.data(), batch.size());
    writer.Finish(capture.TotalSamples());
}

}  // namespace capture
