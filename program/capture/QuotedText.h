// Text taken from a capture file, made safe to show in a message: control
// bytes and bytes that are not valid UTF-8 are written as \xNN, so a crafted
// file can neither drive the terminal (escape sequences, a NUL that cuts the
// line short) nor fill the screen; the excerpt stops after about 60
// characters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace capture {

// Longest excerpt of file content a message shows, in characters of the
// escaped text; longer text ends in "...".
inline constexpr std::size_t QuotedTextLimit = 60;

// The excerpt between single quotes: 'abc\x1b[31m...'.
std::string QuotedText(std::string_view fileText);

// The same, without the quotes.
std::string EscapedText(std::string_view fileText, std::size_t limit = QuotedTextLimit);

// Every control byte and invalid UTF-8 byte escaped, with no length limit:
// for whole messages on their way to the terminal.
std::string EscapedMessage(std::string_view message);

}  // namespace capture
