/*
 * Registers on a CLI11 command the options that steer how packets are read and which are shown,
 * each with a callback that stores its result straight into the caller's PacketOptions. The
 * callbacks run while the command line is parsed, after the registering function has returned, so
 * that object has to outlive the parse. Numbers go through one strict range check and kind words
 * through one list splitter. The bounds checked there also keep the narrowing casts to the smaller
 * integer types lossless.
 */
#include "commands/PacketOptions.h"

#include <CLI/CLI.hpp>
#include <charconv>

#include "commands/Suggestion.h"
#include "commands/UserError.h"

namespace app {

namespace {

// A whole decimal number in [min, max], or a UserError that says what the
// option takes.
long long WholeNumber(const std::string& option, const std::string& text, long long min,
                      long long max, const std::string& what) {
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // from_chars takes no leading space or plus sign and stops at the first character that is no
    // digit: "12x" fails because stop is short of the end, "+5" by the error code. A number too
    // large for long long is also reported as an error, not wrapped. Both bounds are allowed
    // values.
    if (text.empty() || error != std::errc() || stop != end || value < min || value > max) {
        throw UserError(option + " '" + text + "' is not " + what);
    }
    return value;
}

std::vector<std::string> KindWords() {
    std::vector<std::string> words;
    // The cast from index to Kind relies on the kinds being numbered from 0 to KindCount - 1
    // without gaps; a kind numbered outside that range would never be suggested or listed.
    for (std::size_t i = 0; i < packets::KindCount; ++i) {
        words.emplace_back(packets::KindWord(static_cast<packets::Kind>(i)));
    }
    return words;
}

std::string KindList() {
    std::string list;
    for (std::size_t i = 0; i < packets::KindCount; ++i) {
        // The separator goes before every word but the first, so the list has no trailing comma.
        list += (i ? ", " : "") + std::string(packets::KindWord(static_cast<packets::Kind>(i)));
    }
    return list;
}

void AddKinds(packets::PacketFilter& filter, const std::string& words) {
    std::size_t from = 0;
    while (from <= words.size()) {
        // Without a further comma, find gives npos and min turns it into the text's length, so the
        // last word runs to the end and from then passes the size, which ends the loop.
        // "speed,functions" has 15 characters: the first word ends at 5, the second runs from 6 to
        // 15, and from becomes 16. Since from may equal the size, an empty text or a trailing
        // comma still gives one empty word to look up.
        const std::size_t comma = std::min(words.find(',', from), words.size());
        const std::string word = words.substr(from, comma - from);
        packets::Kind kind = packets::Kind::Unknown;
        if (!packets::KindOfWord(word, kind)) {
            // Nearest returns an empty string when no kind is close enough; the message then lists
            // all the kinds instead of offering a far-fetched one.
            const std::string nearest = Nearest(word, KindWords());
            if (!nearest.empty()) {
                throw UserError("--kind '" + word + "' is not a packet kind; did you mean '" +
                                nearest + "'?");
            }
            throw UserError("--kind '" + word + "' is not a packet kind; use one or more of " +
                            KindList() + ", separated by commas");
        }
        // Kinds add up in the filter word by word, so those before a bad word are already in it
        // when the error is thrown.
        filter.AddKind(kind);
        from = comma + 1;
    }
}

}  // namespace

// The callbacks capture references to the two members of options, not copies, so options must stay
// in place until parsing is done.
void AddPacketOptions(CLI::App& command, PacketOptions& options) {
    packets::ReaderChoices& reading = options.reading;
    packets::PacketFilter& filter = options.filter;
    command
        .add_option_function<std::string>(
            "--speed-steps",
            [&reading](const std::string& text) {
                const long long steps =
                    WholeNumber("--speed-steps", text, 14, 28, "a speed-step mode; use 14 or 28");
                // The range check alone would let 15 to 27 through; only its two ends are modes.
                if (steps != 14 && steps != 28) {
                    throw UserError("--speed-steps '" + text +
                                    "' is not a speed-step mode; use 14 or 28");
                }
                reading.speedSteps = static_cast<unsigned>(steps);
            },
            "How decoders read speed and F0: 14 or 28 (default 28; 128 steps always read)")
        ->type_name("N");
    // Kept so that the opposite flag below can name it as excluded: CLI11 then refuses a command
    // line with both, and the outcome never depends on which came last.
    CLI::Option* service = command.add_flag_callback(
        "--service-mode", [&reading] { reading.serviceMode = packets::ServiceModeChoice::Always; },
        "Read every packet to 112-127 as a service-mode instruction");
    command
        .add_flag_callback(
            "--no-service-mode",
            [&reading] { reading.serviceMode = packets::ServiceModeChoice::Never; },
            "Read packets to 112-127 as locos, even right after a reset")
        ->excludes(service);
    command
        .add_option_function<std::string>(
            "--accessory-offset",
            [&reading](const std::string& text) {
                reading.accessoryOffset = static_cast<std::int32_t>(
                    WholeNumber("--accessory-offset", text, -2048, 2048,
                                "an address offset; use -2048 to 2048, e.g. 4"));
            },
            "Add N to every accessory address shown (4 for stations that count one decoder "
            "higher)")
        ->type_name("N");
    command
        .add_option_function<std::string>(
            "--address",
            [&filter](const std::string& text) {
                filter.address = static_cast<std::uint32_t>(
                    WholeNumber("--address", text, 0, 10239, "a loco address; use 0 to 10239"));
            },
            "Show only packets to this loco address (short or long)")
        ->type_name("N");
    command
        .add_option_function<std::string>(
            "--accessory",
            [&filter](const std::string& text) {
                filter.accessory = static_cast<std::int32_t>(
                    WholeNumber("--accessory", text, -4096, 4096,
                                "an accessory address; use -4096 to 4096, as the packet list shows"));
            },
            "Show only packets to this accessory address (as shown, offset applied), and those to "
            "its whole decoder")
        ->type_name("N");
    command
        .add_option_function<std::string>(
            "--decoder",
            [&filter](const std::string& text) {
                filter.decoder = static_cast<std::uint16_t>(WholeNumber(
                    "--decoder", text, 0, 511, "an accessory decoder address; use 0 to 511"));
            },
            "Show only packets to this accessory decoder (any of its outputs, or the whole "
            "decoder)")
        ->type_name("N");
    command
        .add_option_function<std::string>(
            "--bytes",
            [&filter](const std::string& text) {
                // Parsed into a local pattern first, so the filter's own pattern changes only once
                // the whole text has been accepted.
                packets::BytePattern pattern;
                std::string error;
                if (!packets::BytePattern::Parse(text, pattern, error)) {
                    throw UserError("--bytes '" + text + "': " + error);
                }
                filter.bytes = pattern;
            },
            "Show only packets whose first bytes are these, ? for any hex digit, e.g. 'E? ?? 03'")
        ->type_name("'XX ..'");
    command
        .add_option_function<std::string>(
            "--grep",
            [&filter](const std::string& text) {
                // An empty text would be found in every packet's text and so filter nothing, hence
                // it is refused.
                if (text.empty()) {
                    throw UserError("--grep takes the text to look for, e.g. --grep 'write CV'");
                }
                filter.grep = text;
            },
            "Show only packets whose text holds TEXT (letter case aside)")
        ->type_name("TEXT");
    command
        .add_option_function<std::string>(
            "--cv",
            [&filter](const std::string& text) {
                filter.cv = static_cast<std::uint32_t>(
                    WholeNumber("--cv", text, 1, 16777216, "a CV number; use 1 to 16777216"));
            },
            "Show only packets that read, write or verify this CV")
        ->type_name("N");
    command
        .add_option_function<std::string>(
            "--kind", [&filter](const std::string& text) { AddKinds(filter, text); },
            "Show only packets of these kinds, e.g. speed,functions")
        ->type_name("K[,K...]");
    command.add_flag_callback(
        "--changes", [&filter] { filter.changesOnly = true; },
        "Show only packets that change the layout's state or access a CV");
}

}  // namespace app
