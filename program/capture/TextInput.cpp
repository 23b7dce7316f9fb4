#include "capture/TextInput.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace capture {
namespace {

constexpr std::size_t PieceBytes = 64 * 1024;

// One lookup a character instead of six comparisons.
constexpr auto SpaceTable = [] {
    std::array<bool, 256> table{};
    for (const unsigned char c : {' ', '\t', '\n', '\r', '\f', '\v'}) table[c] = true;
    return table;
}();

bool IsSpace(char c) {
    return SpaceTable[static_cast<unsigned char>(c)];
}

}  // namespace

TextInput::TextInput(const std::string& path)
    : input(path),
      buffer(std::make_unique_for_overwrite<char[]>(PieceBytes)),
      capacity(PieceBytes) {
    // A UTF-8 byte order mark is no part of the first token or line.
    std::size_t from = 0;
    if (Refill(from) && end >= 3 && buffer[0] == '\xEF' && buffer[1] == '\xBB' &&
        buffer[2] == '\xBF') {
        at = 3;
    }
}

void TextInput::TooLong(std::size_t from) const {
    throw TextTooLong(std::string(buffer.get() + from, std::min<std::size_t>(64, end - from)));
}

bool TextInput::Refill(std::size_t& keep) {
    const std::size_t kept = end - keep;
    if (keep > 0) std::memmove(buffer.get(), buffer.get() + keep, kept);
    at -= keep;
    lineStart = lineStart >= keep ? lineStart - keep : 0;
    keep = 0;
    end = kept;
    if (end == capacity) {
        // A piece longer than the buffer: grow it, up to the limit.
        if (capacity > MaxTextBytes) TooLong(0);
        auto larger = std::make_unique_for_overwrite<char[]>(2 * capacity);
        std::memcpy(larger.get(), buffer.get(), end);
        buffer = std::move(larger);
        capacity *= 2;
    }
    const std::size_t got = input.Read(reinterpret_cast<U8*>(buffer.get()) + end, capacity - end);
    end += got;
    return got > 0;
}

bool TextInput::NextToken(std::string_view& token) {
    // Locals, not members, in the loops: a character store cannot alias them.
    const char* data = buffer.get();
    std::size_t next = at;
    unsigned long lines = 0;
    for (;;) {
        while (next < end && IsSpace(data[next])) {
            lines += data[next] == '\n';
            ++next;
        }
        if (next < end) break;
        at = next;
        if (!Refill(at)) {
            position += lines;
            return false;
        }
        data = buffer.get();
        next = at;
    }
    position += lines;
    line = position;
    std::size_t from = next;
    lastCutByEnd = false;
    for (;;) {
        while (next < end && !IsSpace(data[next])) ++next;
        if (next < end) break;
        at = next;
        const bool more = Refill(from);  // may move the buffer, even at the end
        data = buffer.get();
        next = at;
        if (!more) {
            lastCutByEnd = true;
            break;
        }
    }
    at = next;
    if (at - from > MaxTextBytes) TooLong(from);
    token = std::string_view(data + from, at - from);
    return true;
}

bool TextInput::NextLine(std::string_view& text) {
    if (at == end && !Refill(at)) return false;
    line = position;
    std::size_t from = at;
    std::size_t stop;
    lastCutByEnd = false;
    for (;;) {
        const void* found = std::memchr(buffer.get() + at, '\n', end - at);
        if (found != nullptr) {
            stop = static_cast<std::size_t>(static_cast<const char*>(found) - buffer.get());
            at = stop + 1;
            ++position;
            break;
        }
        at = end;
        if (!Refill(from)) {
            stop = at;
            lastCutByEnd = true;
            break;
        }
    }
    if (stop - from > MaxTextBytes) TooLong(from);
    lineStart = from;
    std::size_t length = stop - from;
    if (length > 0 && buffer[from + length - 1] == '\r') --length;
    text = std::string_view(buffer.get() + from, length);
    return true;
}

// A repeat of the line is the same bytes again one period on: compare the
// text ahead with the text one period back, a word at a time.
U64 TextInput::SkipRepeatsOfLine() {
    const std::size_t period = at - lineStart;
    if (period == 0 || buffer[at - 1] != '\n') return 0;  // the last line had no end
    U64 repeats = 0;
    for (;;) {
        const char* data = buffer.get();
        std::size_t same = 0;
        const std::size_t room = end - at;
        while (same + 8 <= room) {
            U64 ahead;
            U64 back;
            std::memcpy(&ahead, data + at + same, 8);
            std::memcpy(&back, data + at + same - period, 8);
            if (ahead != back) break;
            same += 8;
        }
        while (same < room && data[at + same] == data[at + same - period]) ++same;
        const std::size_t whole = same / period;
        repeats += whole;
        at += whole * period;
        if (same < room) break;  // a line that differs
        // Everything buffered repeats: keep one period to compare with, read on.
        std::size_t keep = at - period;
        if (!Refill(keep)) break;
    }
    lineStart = at - period;
    position += repeats;
    line += repeats;
    return repeats;
}

}  // namespace capture
