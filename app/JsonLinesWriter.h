// --json: one JSON object a line for every frame and marker, in the order the
// plug-in added them, then one summary object.
#pragma once

#include <ostream>
#include <string>

#include "app/ResultWriter.h"

namespace app {

// The text as a JSON string literal, quotes included.
std::string JsonString(const std::string& text);

class JsonLinesWriter : public ResultWriter {
public:
    explicit JsonLinesWriter(std::ostream& out) : out(out) {}

    void WriteFrame(const FrameView& frame) override;
    void WriteMarker(const hostside::Marker& marker) override;
    void WriteSummary(const Summary& summary) override;

private:
    std::ostream& out;
};

}  // namespace app
