/*
 * Turns one channel of a CSV capture into levels at sample numbers. The constructor takes the
 * header, Open picks the channel and rate and reads rows until changes has settled, and Stream
 * handles the rows left over, so Open must come first. NextRow refills the shared cells and Row
 * checks and converts them, so a row's cells last only until the next call. Bad input ends in
 * Fail, which adds the line and column to the message.
 */
#include "capture/CsvReader.h"

#include "capture/CaptureError.h"
#include "capture/DecimalNumber.h"
#include "capture/ReaderChecks.h"

namespace capture {
namespace {

// Quotes are removed only as a pair and after the outer blanks, so blanks inside them stay. A cell
// of blanks alone becomes empty.
std::string Trimmed(std::string cell) {
    const auto first = cell.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    cell = cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
        cell = cell.substr(1, cell.size() - 2);
    }
    return cell;
}

// Splits into reused cells: no allocation once they have grown.
void Split(const std::string& line, std::vector<std::string>& cells) {
    std::size_t count = 0;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = line.find(',', from);
        if (cells.size() <= count) cells.emplace_back();
        cells[count++].assign(line, from, comma == std::string::npos ? std::string::npos : comma - from);
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    cells.resize(count);
    for (std::string& cell : cells) {
        if (cell.find_first_of(" \t\"") != std::string::npos) cell = Trimmed(cell);
    }
}

// More channels than any logic analyzer records: a header wider than this is
// not a capture, and checking every level of such rows would crawl.
constexpr std::size_t MaxChannelColumns = 1024;

// Blank lines count as comments too; otherwise Split would hand Row a single empty cell and the
// cell count check would reject it.
bool IsComment(const std::string& line) {
    const auto first = line.find_first_not_of(" \t");
    return first == std::string::npos || line[first] == ';' || line[first] == '#';
}

}  // namespace

CsvReader::CsvReader(const std::string& path) : input(path) {
    if (!NextRow()) {
        throw CaptureError(Name() + ": is empty; a CSV capture starts with a header line such as "
                                    "'time,DCC'");
    }
    if (cells.size() < 2) Fail(1, "the header names no channel column after the time column");
    if (ParseDecimal(cells[0])) {
        Fail(1, "the first line holds numbers, not a header; add a line naming the columns, "
                "e.g. 'time,DCC'");
    }
    if (cells.size() - 1 > MaxChannelColumns) {
        // Points at the first column too many: time is column 1 and the allowed channels fill 2 to
        // 1025, so this is 1026.
        Fail(MaxChannelColumns + 2, "the header names " + std::to_string(cells.size() - 1) +
                                        " channel columns, more than the " +
                                        std::to_string(MaxChannelColumns) +
                                        " a capture can have; keep the time column and the "
                                        "channels you need");
    }
    channels.assign(cells.begin() + 1, cells.end());
}

// cell counts from 1. Once Open has attached a capture, changes gets the reason as well, before
// the caller gets the exception.
void CsvReader::Fail(std::size_t cell, const std::string& what) {
    const std::string reason = Name() + ": line " + std::to_string(input.Line()) + ", column " +
                               std::to_string(cell) + ": " + what;
    if (capture) changes.Fail(reason);
    throw CaptureError(reason);
}

bool CsvReader::NextRow() {
    while (input.NextLine(line)) {
        if (IsComment(line)) continue;
        Split(line, cells);
        return true;
    }
    return false;
}

std::shared_ptr<hostside::Capture> CsvReader::Open(unsigned channelIndex, U32 sampleRateHz) {
    CheckOpenArguments(Name(), channels, channelIndex, sampleRateHz);
    column = channelIndex + 1;
    rate = sampleRateHz;
    while (!changes.Settled() && NextRow()) Row();
    capture = changes.Attach(rate);
    return capture;
}

void CsvReader::Stream() {
    if (!capture) throw CaptureError(Name() + ": Open a channel before streaming it");
    while (NextRow()) Row();
    changes.Finish();
}

void CsvReader::Row() {
    if (cells.size() != channels.size() + 1) {
        // Names the first missing or first extra cell. Under a header of 3 columns, a row of 2
        // cells reports column 3 and a row of 5 reports column 4.
        Fail(std::min(cells.size(), channels.size() + 1) + 1,
             "the row has " + std::to_string(cells.size()) + " cells, the header " +
                 std::to_string(channels.size() + 1));
    }
    const std::optional<DecimalNumber> time = ParseDecimal(cells[0]);
    if (!time) Fail(1, "time '" + cells[0] + "' is not a number of seconds");
    // The mantissa test lets a negative zero through as time 0.
    if (time->negative && time->mantissa != 0) Fail(1, "time " + cells[0] + " is before 0");
    const std::optional<U64> at = ScaleRounded(*time, rate);
    if (!at) Fail(1, "time " + cells[0] + " is beyond the length a capture can hold");
    if (anyRow && *at < sample) {
        Fail(1, "time " + cells[0] + " goes back before the row above; rows must be in time order");
    }
    bool high = false;
    for (std::size_t i = 1; i < cells.size(); ++i) {
        std::optional<DecimalNumber> level = ParseDecimal(cells[i]);
        if (!level) Fail(i + 1, "level '" + cells[i] + "' is not a number");
        // Moves trailing zeros into the exponent so that equal values compare equal: mantissa 10
        // with exponent -1 (1.0) becomes 1 and 0, which is one, while 10 becomes 1 with exponent 1
        // and is refused. Without the zero test a level of 0 would loop forever.
        while (level->mantissa != 0 && level->mantissa % 10 == 0) {
            level->mantissa /= 10;
            ++level->exponent;
        }
        const bool one = level->mantissa == 1 && level->exponent == 0 && !level->negative;
        if (level->mantissa != 0 && !one) Fail(i + 1, "level " + cells[i] + " is neither 0 nor 1");
        if (i == column) high = one;
    }
    // Reached only when every cell passed, including those of channels not chosen, so a bad row
    // changes no state.
    anyRow = true;
    sample = *at;
    changes.Set(sample, high);
}

}  // namespace capture
