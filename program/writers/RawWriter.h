// Writes one channel as raw binary samples, streaming from its edges:
// unitSize bytes a sample, the level in bit channel, every other bit 0.
#pragma once

#include <string>
#include <vector>

#include "analyzer/AnalyzerTypes.h"
#include "writers/OutputFile.h"
#include "hostside/Capture.h"

namespace capture {

class RawWriter {
public:
    // path "-" writes standard output.
    RawWriter(const std::string& path, unsigned unitSize, unsigned channel, BitState initialLevel);

    // Edges strictly increasing, at least 1: writes every sample before each.
    void AddEdges(const U64* edges, std::size_t count);
    // Writes the samples up to totalSamples and closes.
    void Finish(U64 totalSamples);

private:
    void WriteRun(U64 samples);

    OutputFile file;
    unsigned unitSize;
    bool level;
    U64 written = 0;
    std::vector<U8> low;   // whole samples at level low
    std::vector<U8> high;  // whole samples at level high
};

void WriteRaw(const std::string& path, const hostside::Capture& capture, unsigned unitSize,
              unsigned channel);

}  // namespace capture
