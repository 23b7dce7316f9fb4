// Writes one channel as a CSV of transitions, streaming from its edges: a
// header "time,<name>", a row at time 0 with the initial level, a row at each
// edge with the new level, and a row at the last sample, so a reader at the
// same rate finds the same edges and the same length.
#pragma once

#include <string>

#include "analyzer/AnalyzerTypes.h"
#include "writers/OutputFile.h"
#include "hostside/Capture.h"

namespace capture {

class CsvWriter {
public:
    CsvWriter(const std::string& path, const std::string& channelName, U32 sampleRateHz,
              BitState initialLevel);

    // Edges strictly increasing, at least 1.
    void AddEdges(const U64* edges, std::size_t count);
    // Writes the end row (when the capture runs past its last edge) and closes.
    void Finish(U64 totalSamples);

private:
    void Row(U64 sample);

    OutputFile file;
    U32 rate;
    unsigned fractionDigits;
    U64 fractionScale;
    bool level;
    U64 lastRow = 0;
    bool anyRow = false;
    std::string text;
};

// The whole of a complete capture, edge by edge.
void WriteCsv(const std::string& path, const hostside::Capture& capture,
              const std::string& channelName);

}  // namespace capture
