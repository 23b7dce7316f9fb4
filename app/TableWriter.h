// The default output: one row per frame (and per marker with --markers),
// then the summary. --quiet keeps only the summary.
#pragma once

#include <ostream>

#include "app/ResultWriter.h"

namespace app {

struct TableStyle {
    bool frames = true;
    bool markers = false;
};

class TableWriter : public ResultWriter {
public:
    TableWriter(std::ostream& out, U32 sampleRateHz, TableStyle style);

    void WriteFrame(const FrameView& frame) override;
    void WriteMarker(const hostside::Marker& marker) override;
    void WriteSummary(const Summary& summary) override;

private:
    void WriteHeaderOnce();

    std::ostream& out;
    U32 sampleRateHz;
    TableStyle style;
    bool headerWritten = false;
};

}  // namespace app
