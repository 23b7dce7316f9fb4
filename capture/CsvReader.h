// A CSV of transitions: a header line naming the columns (the first is the
// time in seconds, each other one a channel), then one row a transition with
// the time and the level (0 or 1) of every channel. The first row gives the
// levels at sample 0; a row at time t is sample round(t * rate), computed
// from the decimal text exactly. The last row marks the end of the capture.
// Lines starting with ';' or '#' are comments; cells may be quoted.
// The format states no sample rate.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"
#include "capture/LevelChanges.h"
#include "capture/TextInput.h"

namespace capture {

class CsvReader : public CaptureReader {
public:
    // Reads the header; throws CaptureError when there is none.
    explicit CsvReader(const std::string& path);

    std::string Name() const override { return input.Name(); }
    std::vector<std::string> ChannelNames() const override { return channels; }
    U32 SampleRate() const override { return 0; }
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) override;
    void Stream() override;

private:
    bool NextRow();
    void Row();
    [[noreturn]] void Fail(std::size_t column, const std::string& what);

    TextInput input;
    std::string line;
    std::vector<std::string> cells;
    std::vector<std::string> channels;
    std::size_t column = 0;  // of the chosen channel, 1-based among the cells
    U32 rate = 0;
    U64 sample = 0;
    bool anyRow = false;
    LevelChanges changes;
    std::shared_ptr<hostside::Capture> capture;
};

}  // namespace capture
