// Text of a capture file read a piece at a time, as whitespace-separated
// tokens (VCD) or as lines (CSV), counting lines for messages. Tokens and
// lines are views into the read buffer, valid until the next call: nothing is
// copied a character at a time.
#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "capture/InputFile.h"

namespace capture {

// No token or line of a capture is this long: one that is, is not read into
// memory to its end.
inline constexpr std::size_t MaxTextBytes = std::size_t{1} << 20;

// What NextToken and NextLine throw for a token or line longer than
// MaxTextBytes; start holds its first bytes. Line() is where it starts.
class TextTooLong : public std::runtime_error {
public:
    explicit TextTooLong(std::string start)
        : std::runtime_error("a token or line longer than 1 MiB"), start(std::move(start)) {}
    std::string start;
};

// Said of a fault in text the input ended in the middle of (LastCutByEnd).
inline constexpr const char* CutShortHint =
    "; the input ends there, in the middle of its line: it was likely cut short";

class TextInput {
public:
    explicit TextInput(const std::string& path);

    const std::string& Name() const { return input.Name(); }
    // The next token; false at the end. Line() is the token's line.
    bool NextToken(std::string_view& token);
    // The next line without its end (CR LF or LF); false at the end.
    bool NextLine(std::string_view& line);
    // Passes over the lines right after the last one that repeat it byte for
    // byte, end included; returns how many. Line() is then the last of them.
    U64 SkipRepeatsOfLine();
    unsigned long Line() const { return line; }
    // The last token or line was ended by the end of the input, not by a
    // space or a line end: it may be a piece of one cut short.
    bool LastCutByEnd() const { return lastCutByEnd; }
    // Bytes read from the file so far and its size (0: not known), for progress.
    U64 BytesRead() const { return input.Offset(); }
    U64 Size() const { return input.Size(); }
    // See InputFile::SetBeforeWait.
    void SetBeforeWait(std::function<void()> hook) { input.SetBeforeWait(std::move(hook)); }

private:
    // Moves the bytes from keep on to the front of the buffer (keep and at
    // follow them) and reads more after them; false when nothing more came.
    bool Refill(std::size_t& keep);
    [[noreturn]] void TooLong(std::size_t from) const;

    InputFile input;
    std::unique_ptr<char[]> buffer;
    std::size_t capacity;
    std::size_t at = 0;
    std::size_t end = 0;
    std::size_t lineStart = 0;   // of the last line returned, in the buffer
    unsigned long line = 0;      // of the last token or line returned
    unsigned long position = 1;  // line of the next character
    bool lastCutByEnd = false;
};

}  // namespace capture
