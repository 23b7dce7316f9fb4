/*
 * Turns the user's channel text into an index into the source's channel names. The checks run in a
 * fixed order: an empty list throws, empty text gives index 0, then an exact name is tried, then a
 * number.
 */
#include "app/ChannelChoice.h"

#include <charconv>

#include "app/UserError.h"
#include "capture/QuotedText.h"

namespace app {

namespace {

std::string ListOf(const std::vector<std::string>& names) {
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i) {
        list += (i ? ", " : "") + std::to_string(i) + " " + capture::QuotedText(names[i]);
    }
    return list;
}

}  // namespace

unsigned ChooseChannel(const std::vector<std::string>& names, const std::string& wanted,
                       const std::string& sourceName) {
    if (names.empty()) {
        throw UserError(sourceName + ": the capture has no channels");
    }
    if (wanted.empty()) {
        return 0;
    }
    // Names come before numbers: with channels named "1" and "0", the text "1" picks index 0.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] == wanted) {
            return static_cast<unsigned>(i);
        }
    }
    unsigned index = 0;
    const char* end = wanted.data() + wanted.size();
    auto [stop, error] = std::from_chars(wanted.data(), end, index);
    // The whole text must be the number, so "1x" and "-1" are refused.
    if (error == std::errc() && stop == end && index < names.size()) {
        return index;
    }
    throw UserError(sourceName + ": no channel " + capture::QuotedText(wanted) +
                    "; the capture has " + ListOf(names) + " (give --channel NAME or INDEX)");
}

}  // namespace app
