/*
 * Turns the text of a CSV capture into numbered samples and levels. The constructor reads the
 * leading comments and the header, which settle the channel names and whether a time column
 * exists. Then either Open and Stream feed one channel's levels to changes, or Watch passes the
 * levels of all channels to a watcher. Each path runs the same loop: NextRow splits a line into
 * cells, and Row checks them, numbers the sample and records the levels. The cells are views into
 * the current line, so a row must be used up before NextRow is called again.
 */
#include "capture/CsvReader.h"

#include <algorithm>

#include "capture/CaptureError.h"
#include "capture/DecimalNumber.h"
#include "capture/QuotedText.h"
#include "capture/ReaderChecks.h"

namespace capture {
namespace {

// Blanks outside the quotes go, blanks inside them stay. The size check keeps a cell that is a
// lone quote from counting as both the opening and the closing one.
std::string_view Trimmed(std::string_view cell) {
    const auto first = cell.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    cell = cell.substr(first, cell.find_last_not_of(" \t") - first + 1);
    if (cell.size() >= 2 && cell.front() == '"' && cell.back() == '"') {
        cell = cell.substr(1, cell.size() - 2);
    }
    return cell;
}

// Splits into views of the line: no copy, no allocation once cells has grown.
void Split(std::string_view line, std::vector<std::string_view>& cells) {
    cells.clear();
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = line.find(',', from);
        // With no comma left the count is npos, which takes the rest of the line. So even a line
        // without commas gives one cell, which lets callers read cells[0], and "1," gives two, the
        // second empty.
        cells.push_back(line.substr(from, comma == std::string_view::npos ? comma : comma - from));
        if (comma == std::string_view::npos) break;
        from = comma + 1;
    }
    for (std::string_view& cell : cells) {
        if (cell.find_first_of(" \t\"") != std::string_view::npos) cell = Trimmed(cell);
    }
}

// A blank line counts as a comment, so it is neither a sample nor a row with too few cells.
bool IsComment(std::string_view line) {
    const auto first = line.find_first_not_of(" \t");
    return first == std::string_view::npos || line[first] == ';' || line[first] == '#';
}

// A level cell: "0" and "1" at once, else any decimal equal to 0 or 1 ("1.0").
std::optional<bool> ParseLevel(std::string_view cell) {
    if (cell.size() == 1 && (cell[0] == '0' || cell[0] == '1')) return cell[0] == '1';
    std::optional<DecimalNumber> level = ParseDecimal(cell);
    if (!level) return std::nullopt;
    // Zero must leave here: 0 % 10 is 0, so the loop below would never end.
    if (level->mantissa == 0) return false;
    // Strips trailing zeros so that equal values compare alike: "1.0" is 10 * 10^-1 and becomes 1
    // * 10^0, a high level, while "10" becomes 1 * 10^1 and is refused.
    while (level->mantissa % 10 == 0) {
        level->mantissa /= 10;
        ++level->exponent;
    }
    if (level->mantissa == 1 && level->exponent == 0 && !level->negative) return true;
    return std::nullopt;
}

// Judges the value, not the spelling: "83.0" is 830 * 10^-1, reduces to 83 * 10^0 and is whole;
// "83.5" stays at 835 * 10^-1 and is not. It works on a copy, so the caller's number keeps its
// digits.
bool IsWhole(DecimalNumber number) {
    while (number.exponent < 0 && number.mantissa % 10 == 0 && number.mantissa != 0) {
        number.mantissa /= 10;
        ++number.exponent;
    }
    return number.exponent >= 0 || number.mantissa == 0;
}

}  // namespace

CsvReader::CsvReader(const std::string& path) : input(path) {
    if (!NextRow()) {
        throw CaptureError(Name() +
                           ": is empty; a CSV capture starts with a header line such as "
                           "'time,DCC'");
    }
    ReadHeader();
    if (channels.size() > MaxChannels) {
        Fail(MaxChannels + 2, "the header names " + std::to_string(channels.size()) +
                                  " channel columns, more than the " + std::to_string(MaxChannels) +
                                  " a capture can have; keep the time column and the "
                                  "channels you need");
    }
    NameChannels();
}

void CsvReader::ReadHeader() {
    if (ParseDecimal(cells[0])) {
        for (const std::string_view cell : cells) {
            if (!ParseLevel(cell)) {
                Fail(1,
                     "the first line holds numbers, not a header, and not only levels 0 and "
                     "1; add a line naming the columns, e.g. 'time,DCC' for times in seconds "
                     "or 'time [us],DCC' for microseconds");
            }
        }
        // The cells already hold the first sample. Open or Watch must pass them to Row before
        // calling NextRow, which would overwrite them.
        firstRowPending = true;
        for (std::size_t i = 0; i < cells.size(); ++i) channels.push_back(std::to_string(i));
        return;
    }
    const std::optional<int> power = TimeColumnPower(std::string(cells[0]));
    if (const std::optional<std::string> unit = UnknownTimeUnit(std::string(cells[0]));
        unit && !power) {
        Fail(1, "the time column's unit " + QuotedText(*unit) +
                    " is none of s, ms, us, ns and ps; name the column e.g. 'time [us]'");
    }
    if (!power) {
        // Copies the names into strings, since the cells point into a line that the next read
        // replaces.
        channels.assign(cells.begin(), cells.end());
        return;
    }
    if (cells.size() < 2) Fail(1, "the header names no channel column after the time column");
    hasTime = true;
    timePower = *power;
    channels.assign(cells.begin() + 1, cells.end());
}

// sigrok labels every channel "logic" and names them in a comment instead.
void CsvReader::NameChannels() {
    if (comments.channelNames.size() != channels.size()) return;
    bool allAlike = true;
    for (const std::string& name : channels) allAlike = allAlike && name == channels.front();
    // A single channel is trivially alike, so its header name gives way only when it is "logic"; a
    // lone "DCC" stays.
    if (firstRowPending || (allAlike && (channels.size() > 1 || channels.front() == "logic"))) {
        channels = comments.channelNames;
    }
}

// The cell is counted from 1. Once Open has set capture, the reason also goes to changes before
// the throw; until then the exception alone carries it.
void CsvReader::Fail(std::size_t cell, const std::string& what) {
    const std::string reason = Name() + ": line " + std::to_string(input.Line()) + ", column " +
                               std::to_string(cell) + ": " + what +
                               (input.LastCutByEnd() ? CutShortHint : "");
    if (capture) changes.Fail(reason);
    throw CaptureError(reason);
}

bool CsvReader::NextRow() {
    try {
        while (input.NextLine(line)) {
            if (IsComment(line)) {
                // Only comments ahead of the first row or header are read. On a blank line
                // find_first_of gives npos, and npos + 1 wraps to 0, so the whole blank text is
                // passed.
                if (!anyRow && channels.empty())
                    comments.Read(std::string(line.substr(line.find_first_of(";#") + 1)));
                continue;
            }
            Split(line, cells);
            return true;
        }
    } catch (const TextTooLong& text) {
        Fail(1, "the line is longer than 1 MiB (" + QuotedText(text.start) +
                    "); this is not a CSV capture, or it is damaged from here on");
    }
    return false;
}

std::shared_ptr<hostside::Capture> CsvReader::Open(unsigned channelIndex, U32 sampleRateHz) {
    // An index out of range skips this message and goes on to CheckOpenArguments.
    if (sampleRateHz == 0 && !hasTime && channelIndex < channels.size()) {
        const std::string stated =
            comments.badRate.empty()
                ? ""
                : " (its Samplerate comment " + QuotedText(comments.badRate) + " is not a rate)";
        throw CaptureError(Name() +
                           ": has one row a sample and no time column, and states no "
                           "sample rate" +
                           stated +
                           "; give --samplerate HZ (for "
                           "example 1M) or add a comment line '; Samplerate: 1 MHz'");
    }
    CheckOpenArguments(Name(), channels, channelIndex, sampleRateHz);
    column = channelIndex + (hasTime ? 1 : 0);
    rate = sampleRateHz;
    const U64 perSecond = PowerOfTen(timePower);
    // Needed only when the period is not a whole number of time units. At 12 MHz in ns, 10^9 /
    // 12000000 is cut to 83, so time 83000 is sample 1000; scaling by the rate would give 996.
    if (hasTime && comments.fromSigrok && rate == comments.sampleRateHz && perSecond % rate != 0 &&
        perSecond / rate > 0) {
        wholePeriod = perSecond / rate;
    }
    if (firstRowPending) Row();
    while (!changes.Settled() && NextRow()) Row();
    capture = changes.Attach(rate);
    input.SetBeforeWait([this] { changes.HandOn(); });
    return capture;
}

void CsvReader::Watch(U32 sampleRateHz, ChannelWatcher& watcher) {
    if (sampleRateHz == 0) {
        Open(0, sampleRateHz);  // says why a rate is needed
    }
    CheckOpenArguments(Name(), channels, 0, sampleRateHz);
    rate = sampleRateHz;
    // Must be in place before the first Row call, which passes levels on only when watched is set.
    watched.emplace(static_cast<unsigned>(channels.size()), watcher);
    if (firstRowPending) Row();
    while (NextRow()) {
        Row();
        // A repeated row changes no level; only how far the file runs.
        SkipRepeatedRows();
        if (!watcher.Reached(sample)) return;
    }
    // One past the last sample, so that the last one is counted too.
    watcher.Reached(sample + 1);
}

void CsvReader::Stream() {
    if (!capture) throw CaptureError(Name() + ": Open a channel before streaming it");
    while (NextRow()) {
        Row();
        SkipRepeatedRows();
    }
    changes.Finish();
}

// A row repeated byte for byte (the same levels, one row a sample) is the
// same sample again, or the next ones: taken in one step, not parsed again.
void CsvReader::SkipRepeatedRows() {
    const U64 repeats = input.SkipRepeatsOfLine();
    if (repeats == 0 || hasTime) return;  // a repeated time row changes nothing
    // Compares against the room left, because adding first could wrap around.
    if (sample > ~U64{0} - repeats) Fail(1, "the file holds more rows than a capture can");
    sample += repeats;
    changes.Set(sample, high);
}

void CsvReader::Row() {
    const std::size_t expected = channels.size() + (hasTime ? 1 : 0);
    if (cells.size() != expected) {
        // Points at the first missing or first surplus cell: with 4 expected, 3 cells give column
        // 4 and 5 cells give column 5.
        Fail(std::min(cells.size(), expected) + 1, "the row has " + std::to_string(cells.size()) +
                                                       (cells.size() == 1 ? " cell" : " cells") +
                                                       ", the header " + std::to_string(expected));
    }
    // Comes before anyRow and sample are updated below, since RowSample compares with the row
    // above.
    const U64 at = RowSample();
    high = false;
    for (std::size_t i = hasTime ? 1 : 0; i < cells.size(); ++i) {
        const std::optional<bool> level = ParseLevel(cells[i]);
        if (!level) {
            Fail(i + 1, ParseDecimal(cells[i])
                            ? "level " + EscapedText(cells[i]) + " is neither 0 nor 1"
                            : "level " + QuotedText(cells[i]) + " is not a number");
        }
        if (i == column) high = *level;
        if (watched) watched->Set(static_cast<unsigned>(i - (hasTime ? 1 : 0)), at, *level);
    }
    anyRow = true;
    sample = at;
    changes.Set(sample, high);
}

U64 CsvReader::RowSample() {
    if (!hasTime) {
        if (anyRow && sample == ~U64{0}) Fail(1, "the file holds more rows than a capture can");
        return anyRow ? sample + 1 : 0;
    }
    const U64 at = TimeSample();
    if (!anyRow) start = at;
    // The first test keeps at - start from wrapping below zero. With start 5 and sample 3, time
    // sample 7 is refused (2 is before 3), while 8 passes: two rows may share a sample.
    if (at < start || (anyRow && at - start < sample)) {
        Fail(1, "time " + EscapedText(cells[0]) +
                    " goes back before the row above; rows must be in time order");
    }
    return at - start;
}

// The row's time as a sample number, counted from time 0.
U64 CsvReader::TimeSample() {
    const std::optional<DecimalNumber> time = ParseDecimal(cells[0]);
    if (!time) Fail(1, "time " + QuotedText(cells[0]) + " is not a number");
    // A negative zero such as "-0.0" passes as 0.
    if (time->negative && time->mantissa != 0)
        Fail(1, "time " + EscapedText(cells[0]) + " is before 0");
    const std::optional<U64> at =
        (wholePeriod > 0 && IsWhole(*time)) ? ScaleRounded(*time, 1, wholePeriod) : Scaled(*time);
    if (!at) Fail(1, "time " + EscapedText(cells[0]) + " is beyond the length a capture can hold");
    return *at;
}

// time * rate / 10^timePower: a time with a fraction of up to 19 digits less
// the unit's is mantissa * rate / 10^(timePower - exponent), with that scale
// kept from row to row (sigrok's times keep their digits).
std::optional<U64> CsvReader::Scaled(const DecimalNumber& time) {
    const int digits = timePower - time.exponent;
    // These cases don't fit the kept scale: a positive exponent ("2e3") calls for multiplying, and
    // a power of ten above 10^19 overflows 64 bits.
    if (time.exponent > 0 || digits > 19) return ScaleRounded(time, rate, PowerOfTen(timePower));
    // For "58.5" in microseconds digits is 6 + 1 = 7, so at 2 MHz the sample is 585 * 2000000 /
    // 10^7 = 117. The scale is looked up by digits alone, so rate must be set before the first row
    // and not change afterwards.
    if (digits != scaleDigits) {
        scale = TickScale(rate, PowerOfTen(digits));
        scaleDigits = digits;
    }
    return scale.Samples(time.mantissa);
}

}  // namespace capture
