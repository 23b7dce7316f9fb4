// A capture as comma-separated values, in the shapes logic-analyzer tools
// write. Lines starting with ';' or '#' are comments; cells may be quoted.
//
// The first line that is not a comment is the header, unless it holds
// numbers. Its first cell decides the shape:
// - A time column, named "time", "t", "seconds", "s", "Time [s]", or by a
//   unit: ms/milliseconds, us/µs/microseconds, ns/nanoseconds, ps (any case,
//   also "time [us]", "Time (ms)"). Every other column is a channel; each row
//   gives the time, in that unit, and the level (0 or 1) of every channel,
//   one row a transition or one a sample. The first row gives the levels at
//   sample 0 and its time is the capture's start (sigrok numbers its first
//   sample 1); a row at time t is sample round((t - start) * rate), computed
//   from the decimal text exactly. Times must not be negative nor go back.
//   The last row is the capture's last sample.
// - Anything else: there is no time column, every column is a channel and
//   each row is one sample, as sigrok-cli's CSV output writes it.
// A first line of numbers, all 0 or 1, is the first sample of a file without
// a header (sigrok-cli's header=false): every column is a channel, named by
// its index ("0", "1"...). A first line of other numbers is refused: it may
// be a time column, which only a header can name.
//
// Rate: a "; Samplerate: 1 MHz" comment before the header states the file's
// rate (SampleRate()); without one, a file without a time column needs
// --samplerate. sigrok writes times as whole multiples of the period cut to
// its unit (83 ns at 12 MHz); read at the rate the file states, such whole
// times count periods of that cut length, so no sample drifts.
// Names: when the header repeats one name for every channel (sigrok's
// "logic,logic") or there is none, a "; Channels (2/2): DCC, clk" comment
// naming as many channels names them.
//
// Rows are read as they come: a long run of equal rows costs no memory.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "capture/CaptureReader.h"
#include "capture/CsvColumns.h"
#include "capture/DecimalNumber.h"
#include "capture/LevelChanges.h"
#include "capture/TextInput.h"
#include "capture/TickScale.h"
#include "capture/WatchedLevels.h"

namespace capture {

class CsvReader : public CaptureReader {
public:
    // Reads the comments and the header; throws CaptureError when there is none.
    explicit CsvReader(const std::string& path);

    std::string Name() const override { return input.Name(); }
    std::vector<std::string> ChannelNames() const override { return channels; }
    U32 SampleRate() const override { return comments.sampleRateHz; }
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) override;
    void Stream() override;
    void Watch(U32 sampleRateHz, ChannelWatcher& watcher) override;
    U64 BytesRead() const override { return input.BytesRead(); }
    U64 BytesInAll() const override { return input.Size(); }

private:
    bool NextRow();
    void ReadHeader();
    void NameChannels();
    void Row();
    void SkipRepeatedRows();
    U64 RowSample();
    U64 TimeSample();
    std::optional<U64> Scaled(const DecimalNumber& time);
    bool Level(std::size_t cell);
    [[noreturn]] void Fail(std::size_t column, const std::string& what);

    TextInput input;
    std::string_view line;                // into the input's buffer, until the next line
    std::vector<std::string_view> cells;  // into line
    std::vector<std::string> channels;
    CsvComments comments;
    bool hasTime = false;
    bool firstRowPending = false;  // a file without a header: its first line is a row
    int timePower = 0;             // time cell / 10^timePower = seconds
    U64 wholePeriod = 0;           // > 0: whole times count periods of this length
    std::size_t column = 0;        // of the chosen channel, 0-based among the cells
    U32 rate = 0;
    U64 sample = 0;
    bool high = false;                     // the chosen channel's level in the last row
    std::optional<WatchedLevels> watched;  // every channel's, while they are watched
    U64 start = 0;                         // sample of the first row's time
    int scaleDigits = -1;                  // the scale below is rate / 10^scaleDigits
    TickScale scale;
    bool anyRow = false;
    LevelChanges changes;
    std::shared_ptr<hostside::Capture> capture;
};

}  // namespace capture
