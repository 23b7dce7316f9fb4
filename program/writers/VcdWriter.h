// Writes one digital channel as a Value Change Dump while its edges arrive:
// the header, the level at sample 0, then one timestamped change per edge and
// a last timestamp that marks the end of the capture. Memory stays constant
// however long the capture grows.
//
// The timescale is the coarsest power of ten that puts every sample on a
// whole number of units (1 us at 1 MHz, 100 ps at 16 MHz); at rates no power
// of ten divides (999,999 Hz) it is the first one that gives at least 1000
// units a sample, and times are rounded, so sample = round(t * rate / unit)
// recovers each edge exactly. The rate itself is stated in a $comment.
#pragma once

#include <cstdio>
#include <string>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

class VcdWriter {
public:
    // Creates (truncates) path; throws CaptureError if it cannot.
    VcdWriter(const std::string& path, U32 sampleRateHz, BitState initialLevel,
              const std::string& channelName);
    VcdWriter(const VcdWriter&) = delete;
    VcdWriter& operator=(const VcdWriter&) = delete;
    // A file that was never finished is removed rather than left looking whole.
    ~VcdWriter();

    // Edges are strictly increasing sample numbers, each at least 1: the level
    // changes at that sample. A violation throws CaptureError.
    void AddEdges(const U64* edges, U64 count);
    void AddEdge(U64 sample);
    // The capture is totalSamples long (every edge below it); writes the end
    // mark and closes the file, throwing CaptureError if writing failed.
    void Finish(U64 totalSamples);

    // The timescale chosen for a rate: units of 10^-exponent seconds.
    static U32 TimescaleExponent(U32 sampleRateHz);

private:
    void WriteTime(U64 sample);
    void Fail(const std::string& what);

    std::string path;
    std::FILE* file = nullptr;
    U32 sampleRateHz;
    U32 exponent;
    bool level;
    U64 lastEdge = 0;
    bool finished = false;
};

}  // namespace capture
