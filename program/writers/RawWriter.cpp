/*
 * Writes each sample as unitSize bytes, expanding the edges into runs of equal samples. The
 * constructor prepares one block of samples for each level; AddEdges writes the old level up to an
 * edge and then flips it, and Finish fills up to the end and closes the file. Between edges,
 * written is the number of the next sample and level is the value it will have.
 */
#include "writers/RawWriter.h"

#include <algorithm>

#include "capture/CaptureError.h"

namespace capture {
namespace {

constexpr std::size_t RunSamples = 16 * 1024;

}  // namespace

RawWriter::RawWriter(const std::string& path, unsigned unitSizeBytes, unsigned channel,
                     BitState initialLevel)
    : file(path), unitSize(unitSizeBytes), level(initialLevel == BitHigh) {
    if (unitSize < 1 || unitSize > 8 || channel >= 8 * unitSize) {
        throw CaptureError(file.Name() + ": cannot put channel " + std::to_string(channel) +
                           " in samples of " + std::to_string(unitSize) +
                           " bytes; use 1 to 8 bytes and a channel below 8 per byte");
    }
    low.assign(RunSamples * unitSize, 0);
    high.assign(RunSamples * unitSize, 0);
    for (std::size_t s = 0; s < RunSamples; ++s) {
        // The lowest channels are in the first byte: channel 10 in 2-byte samples sets byte 1 to
        // 4.
        high[s * unitSize + channel / 8] = static_cast<U8>(1u << (channel % 8));
    }
}

void RawWriter::WriteRun(U64 samples) {
    const std::vector<U8>& pattern = level ? high : low;
    while (samples > 0) {
        // A run of 40000 samples goes out as 16384, 16384 and 7232.
        const U64 now = std::min<U64>(samples, RunSamples);
        file.Write(pattern.data(), static_cast<std::size_t>(now * unitSize));
        samples -= now;
    }
}

void RawWriter::AddEdges(const U64* edges, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (edges[i] <= written) {
            throw CaptureError(file.Name() + ": edge at sample " + std::to_string(edges[i]) +
                               " does not follow sample " + std::to_string(written) +
                               "; edges must increase");
        }
        WriteRun(edges[i] - written);
        written = edges[i];
        level = !level;
    }
}

void RawWriter::Finish(U64 totalSamples) {
    // The sample of the last edge exists even when the length says less.
    const U64 end = std::max(totalSamples, written + (written > 0 ? 1 : 0));
    // With the last edge at 500 and a length of 400, end is 501 and one sample is written.
    if (end > written) WriteRun(end - written);
    written = end;
    file.Close();
}

void WriteRaw(const std::string& path, const hostside::Capture& capture, unsigned unitSize,
              unsigned channel) {
    RawWriter writer(path, unitSize, channel, capture.InitialLevel());
    for (U64 i = 0; i < capture.EdgeCount(); ++i) {
        const U64 edge = capture.Edge(i);
        // The writer keeps its position and level between calls, so no list of edges is built
        // here.
        writer.AddEdges(&edge, 1);
    }
    writer.Finish(capture.TotalSamples());
}

}  // namespace capture
