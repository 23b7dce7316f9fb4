/*
 * Turns a value change dump into level changes on a sample grid, for one chosen channel or for all
 * at once. The header is parsed on construction; after that Open and then Stream feed one channel,
 * while Watch feeds them all to a watcher. Both ways pull tokens through Step, where a time stamp
 * moves the shared current sample and the value changes after it land there. A token is a view
 * that the next read may invalidate, so text needed later is copied first. Faults in the dump's
 * text end in Fail.
 */
#include "capture/VcdReader.h"

#include <charconv>
#include <optional>

#include "capture/CaptureError.h"
#include "capture/DecimalNumber.h"
#include "capture/QuotedText.h"
#include "capture/ReaderChecks.h"
#include "capture/SampleRateText.h"

namespace capture {
namespace {

// Bounds of a header's declarations, far beyond any real one.
constexpr std::size_t MaxDeclarationWords = 64;
constexpr std::size_t MaxTimescaleText = 64;
// A comment is read for a rate only this far; the rest is skipped.
constexpr std::size_t MaxCommentWords = 16;

struct TimeUnit {
    const char* name;
    unsigned power;  // 10^-power seconds
};

constexpr TimeUnit TimeUnits[] = {{"s", 0},  {"ms", 3},  {"us", 6},
                                  {"ns", 9}, {"ps", 12}, {"fs", 15}};

// Up to 19 digits cannot overflow: summed without a check per digit; longer
// numbers take the checked way.
bool WholeNumber(std::string_view text, U64& value) {
    // The largest 19-digit number, 9999999999999999999, is below 2^64, but a 20-digit one may not
    // be. from_chars stops at the first character that is no digit without reporting an error,
    // hence the check that it came to the end.
    if (text.empty() || text.size() > 19) {
        const auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        return !text.empty() && error == std::errc() && stop == text.data() + text.size();
    }
    U64 sum = 0;
    for (const char c : text) {
        // A character below '0' wraps round to a huge unsigned value, so the one comparison with 9
        // refuses characters on both sides of the digits.
        const unsigned digit = static_cast<unsigned char>(c) - unsigned{'0'};
        if (digit > 9) return false;
        sum = sum * 10 + digit;
    }
    value = sum;
    return true;
}

bool IsScalarValue(char c) {
    return c == '0' || c == '1' || c == 'x' || c == 'X' || c == 'z' || c == 'Z';
}

}  // namespace

VcdReader::VcdReader(const std::string& path) : input(path) {
    Reading([this] { ReadHeader(); });
}

// NextToken can throw TextTooLong at any depth of the parsing, so both header and dump are read
// inside this wrapper. Other exceptions pass through unchanged.
void VcdReader::Reading(const std::function<void()>& part) {
    try {
        part();
    } catch (const TextTooLong& text) {
        Fail("a token longer than 1 MiB starts here (" + QuotedText(text.start) +
             "); this is not a VCD file, or it is damaged from here on");
    }
}

void VcdReader::Fail(const std::string& what) {
    // A NextToken that finds no more tokens leaves Line() and LastCutByEnd() as the last token set
    // them, so a missing $end is reported at the last word read.
    const std::string reason = Name() + ": line " + std::to_string(input.Line()) + ": " + what +
                               (input.LastCutByEnd() ? CutShortHint : "");
    // The capture is told before the throw, as its user may not be the one who catches the
    // exception. Before Open has attached one, the exception alone carries the reason.
    if (capture) changes.Fail(reason);
    throw CaptureError(reason);
}

std::vector<std::string> VcdReader::ChannelNames() const {
    std::vector<std::string> names;
    // In order of declaration: a name's position here is the channel index that Open takes.
    for (const Variable& variable : variables) names.push_back(variable.name);
    return names;
}

void VcdReader::SkipSection(const std::string& keyword) {
    while (input.NextToken(token)) {
        if (token == "$end") return;
    }
    Fail(EscapedText(keyword) + " has no $end; the file is cut short");
}

void VcdReader::ReadHeader() {
    for (;;) {
        if (!input.NextToken(token)) {
            Fail("the header ends without $enddefinitions; the file is cut short or not a VCD");
        }
        if (token == "$var")
            ReadVariable();
        else if (token == "$timescale")
            ReadTimescale();
        else if (token == "$comment")
            ReadComment();
        else if (token == "$enddefinitions") {
            // The keyword is copied because SkipSection overwrites token while it looks for $end,
            // yet still needs the keyword for its message.
            SkipSection(std::string(token));
            break;
        } else if (token[0] == '$')
            SkipSection(std::string(token));
        else
            Fail(QuotedText(token) + " is not a header keyword; is this a VCD file?");
    }
    // Sections may come in any order, so what depends on several of them is checked once the
    // header is complete.
    if (variables.empty()) Fail("the header declares no logic variable ($var); nothing to decode");
    if (timescaleFactor == 0) {
        Fail("the header has no $timescale; add one, e.g. '$timescale 1 us $end'");
    }
    // A rate no timescale can spell (3 MHz, 62.5 kHz): the time stamps are
    // finer than the samples, so the stated rate counts them. A stated rate
    // finer than the time stamps cannot be the file's.
    const U64 stampsPerSecond = PowerOfTen(timescalePower) / timescaleFactor;
    // With a 1 ns timescale there are 1000000000 stamps a second, so a stated 3 MHz replaces the
    // rate; with 1 us there are 1000000, and 3 MHz is ignored. Above one second the division gives
    // 0 and no stated rate is taken.
    if (statedRate != 0 && statedRate <= stampsPerSecond) timescaleRate = statedRate;
}

void VcdReader::ReadComment() {
    std::string rate;
    bool afterKeyword = false;
    std::size_t words = 0;
    while (input.NextToken(token)) {
        if (token == "$end") {
            const std::optional<U64> hz = ParseSampleRate(rate);
            if (!rate.empty() && hz && *hz != 0 && *hz <= 0xFFFFFFFFull) {
                statedRate = static_cast<U32>(*hz);
            }
            return;
        }
        // The 17th word drops any rate gathered so far, and the rest is read just to find $end. A
        // long comment therefore states no rate.
        if (++words > MaxCommentWords) {
            rate.clear();
            afterKeyword = false;
            continue;
        }
        // Words after the keyword are joined without spaces: "at 62.5 kHz" gives "62.5kHz". A
        // further keyword is appended here too, but the check below clears it along with the text
        // before it, so the last keyword counts.
        if (afterKeyword) rate += token;
        if (token == "samplerate" || token == "at") {
            afterKeyword = true;
            rate.clear();
        }
    }
    Fail("$comment has no $end; the file is cut short");
}

void VcdReader::ReadVariable() {
    std::vector<std::string> fields;
    bool ended = false;
    while (!ended && input.NextToken(token)) {
        ended = token == "$end";
        if (!ended) fields.emplace_back(token);
        // A declaration is a handful of words: one that runs on is not read into memory.
        if (fields.size() > MaxDeclarationWords) {
            Fail("$var has no $end within " + std::to_string(MaxDeclarationWords) +
                 " words; the header is damaged");
        }
    }
    if (!ended) Fail("$var has no $end; the file is cut short");
    if (fields.size() < 4) Fail("$var needs a type, a width, an identifier and a name");
    // Counted by identifier and by channel: one identifier may name many.
    if (ids.size() == MaxChannels || variables.size() == MaxChannels) {
        Fail("the header declares more than " + std::to_string(MaxChannels) +
             " variables, more than a capture can have; dump only the signals you need");
    }
    unsigned width = 0;
    const std::string& widthText = fields[1];
    const auto [stop, error] =
        std::from_chars(widthText.data(), widthText.data() + widthText.size(), width);
    // The width is checked but not kept, since a vector gives its last bit whatever its width.
    // Text such as "8x" stops the parse early and is refused.
    if (error != std::errc() || stop != widthText.data() + widthText.size() || width == 0) {
        Fail("$var width " + QuotedText(widthText) + " is not a positive number");
    }
    // The identifier of a real variable is kept although it becomes no channel, so it counts
    // towards the limit above. A logic variable that repeats an identifier adds a channel but no
    // entry here.
    ids.insert(fields[2]);
    if (fields[0] == "real" || fields[0] == "realtime") return;  // no logic level
    std::string name = fields[3];
    for (std::size_t i = 4; i < fields.size(); ++i) name += fields[i];  // e.g. data[0]
    variables.push_back({fields[2], name});
}

void VcdReader::ReadTimescale() {
    std::string text;
    bool ended = false;
    while (!ended && input.NextToken(token)) {
        ended = token == "$end";
        // Joining the words makes "1 ns" and "1ns" the same text, which is then split after its
        // leading digits.
        if (!ended) text += token;
        if (text.size() > MaxTimescaleText) {
            Fail("$timescale has no $end within " + std::to_string(MaxTimescaleText) +
                 " characters; the header is damaged");
        }
    }
    if (!ended) Fail("$timescale has no $end; the file is cut short");
    timescaleText = text;
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    const std::string number = text.substr(0, digits);
    const std::string unit = text.substr(digits);
    U64 factor = 0;
    if (number == "1")
        factor = 1;
    else if (number == "10")
        factor = 10;
    else if (number == "100")
        factor = 100;
    for (const TimeUnit& known : TimeUnits) {
        if (factor != 0 && unit == known.name) {
            timescaleFactor = factor;
            timescalePower = known.power;
        }
    }
    if (timescaleFactor == 0) {
        Fail("timescale " + QuotedText(text) + " is not 1, 10 or 100 of s, ms, us, ns, ps or fs");
    }
    // For 10 ns this is 10^9 / 10 = 100 MHz. A rate of 0 means the timescale gives none: 1 ps
    // would need 10^12 Hz, more than 32 bits hold, and 10 s divides to 0, which the multiplication
    // back exposes as inexact.
    const U64 rate = PowerOfTen(timescalePower) / timescaleFactor;
    const bool exact = rate * timescaleFactor == PowerOfTen(timescalePower);
    timescaleRate = (exact && rate <= 0xFFFFFFFFull) ? static_cast<U32>(rate) : 0;
}

void VcdReader::Watch(U32 sampleRateHz, ChannelWatcher& watcher) {
    if (sampleRateHz == 0) CheckOpenArguments(Name(), ChannelNames(), 0, sampleRateHz);
    // At 1 MHz with a 10 ns timescale the fraction is 10^7 / 10^9, reduced to 1 / 100, so stamp
    // #250 becomes sample (250 + 50) / 100 = 3.
    ticks = TickScale(static_cast<U64>(sampleRateHz) * timescaleFactor, PowerOfTen(timescalePower));
    watching.reset(
        new Watching{watcher, WatchedLevels(static_cast<unsigned>(variables.size()), watcher), {}});
    for (unsigned channel = 0; channel < variables.size(); ++channel) {
        // The keys are views of the strings in variables, which must not change while watching
        // exists. Variables that share an identifier are listed together, so one value change sets
        // them all.
        watching->channelsOf[variables[channel].id].push_back(channel);
    }
    Reading([this] {
        while (!watching->enough && Step()) {
        }
    });
    // The dump ended before the watcher had enough: one past the last sample is reported, so that
    // changes at the last time stamp lie below it.
    if (!watching->enough) watching->watcher.Reached(sample + 1);
}

std::shared_ptr<hostside::Capture> VcdReader::Open(unsigned channelIndex, U32 sampleRateHz) {
    if (sampleRateHz == 0 && timescaleRate == 0 && channelIndex < variables.size()) {
        throw CaptureError(Name() + ": timescale " + EscapedText(timescaleText) +
                           " is no sample rate from "
                           "1 Hz to 4.29 GHz; give --samplerate HZ");
    }
    CheckOpenArguments(Name(), ChannelNames(), channelIndex, sampleRateHz);
    id = variables[channelIndex].id;
    ticks = TickScale(static_cast<U64>(sampleRateHz) * timescaleFactor, PowerOfTen(timescalePower));
    // Reads ahead before the capture exists, so a fault met here is only thrown. Stream later
    // carries on from the token where this loop stopped.
    Reading([this] {
        while (!changes.Settled() && Step()) {
        }
    });
    capture = changes.Attach(sampleRateHz);
    input.SetBeforeWait([this] { changes.HandOn(); });
    return capture;
}

void VcdReader::Stream() {
    if (!capture) throw CaptureError(Name() + ": Open a channel before streaming it");
    Reading([this] {
        while (Step()) {
        }
    });
    // Reached only when the dump was read to its end; a fault leaves by exception and skips it.
    changes.Finish();
}

bool VcdReader::Step() {
    if (!input.NextToken(token)) return false;
    // A token holds at least one character, so indexing it is valid.
    const char first = token[0];
    if (first == '#') {
        Time(token);
    } else if (IsScalarValue(first)) {
        if (token.size() < 2) Fail("value " + QuotedText(token) + " names no variable");
        Change(first, token.substr(1));
    } else if (first == 'b' || first == 'B') {
        Vector(token);
    } else if (first == 'r' || first == 'R') {
        const std::string real(token);  // the next token may move it
        std::string_view name;
        if (!input.NextToken(name)) Fail("real value " + QuotedText(real) + " names no variable");
        if (name == id) Fail("a real value for the chosen channel; pick a logic variable");
    } else if (token == "$comment") {
        // The words of a comment must be skipped, or Step would take them for value changes.
        SkipSection("$comment");
    } else if (token == "$dumpvars" || token == "$dumpall" || token == "$dumpon" ||
               token == "$dumpoff" || token == "$end") {
        // The values inside these sections are read like any others.
    } else {
        Fail(QuotedText(token) + " is neither a time stamp nor a value change");
    }
    return true;
}

void VcdReader::Time(std::string_view stamp) {
    U64 value = 0;
    if (!WholeNumber(stamp.substr(1), value)) {
        Fail("time stamp " + QuotedText(stamp) + " is not a whole number");
    }
    // Equal stamps are allowed. Because stamps never decrease, neither do samples, and the levels
    // before the current sample are final.
    if (value < time) {
        Fail("time goes back from #" + std::to_string(time) + " to " + EscapedText(stamp) +
             "; time stamps must not decrease");
    }
    time = value;
    const std::optional<U64> at = ticks.Samples(value);
    if (!at) Fail("time stamp " + EscapedText(stamp) + " is beyond the length a capture can hold");
    sample = *at;
    // A time stamp marks how far the dump runs; a change at it needs the sample itself.
    changes.ReachEnd(sample);
    // Called before the changes at this stamp are read. A false answer makes Watch stop before
    // taking another token.
    if (watching && !watching->watcher.Reached(sample)) watching->enough = true;
}

void VcdReader::Vector(std::string_view value) {
    const std::string bits(value);  // the next token may move it
    std::string_view name;
    if (!input.NextToken(name)) Fail("vector value " + QuotedText(bits) + " names no variable");
    // Without this check a bare "b" would pass the loop below, and back() would return the prefix
    // instead of a bit.
    if (bits.size() < 2) Fail("vector value " + QuotedText(bits) + " has no bits");
    for (std::size_t i = 1; i < bits.size(); ++i) {
        if (!IsScalarValue(bits[i]))
            Fail("vector value " + QuotedText(bits) + " has a bit that is not 0, 1, x or z");
    }
    // The last character is bit 0: "b110" sets the channel low although its other bits are 1.
    Change(bits.back(), name);
}

void VcdReader::Change(char value, std::string_view name) {
    if (watching) {
        const auto found = watching->channelsOf.find(name);
        if (found == watching->channelsOf.end())
            Fail("value change for " + QuotedText(name) + ", which no $var declares");
        // The identifier is looked up first, so an undeclared one fails even when its value is x
        // or z, which otherwise leaves the level as it was.
        if (value != '0' && value != '1') return;
        for (const unsigned channel : found->second)
            watching->levels.Set(channel, sample, value == '1');
        return;
    }
    // The chosen channel is compared first, which spares its changes the string copy and the
    // lookup.
    if (name != id) {
        if (ids.count(std::string(name)) == 0)
            Fail("value change for " + QuotedText(name) + ", which no $var declares");
        return;
    }
    // Before the first time stamp sample is still 0, so initial values land at the start of the
    // capture.
    if (value == '0' || value == '1') changes.Set(sample, value == '1');
}

}  // namespace capture
