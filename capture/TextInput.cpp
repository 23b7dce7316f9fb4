/*
 * Serves a file as tokens or lines from one refillable buffer. Peek refills it through Fill when
 * used up, so text may span pieces; position counts newlines passed, and line keeps where the last
 * result began.
 */
#include "capture/TextInput.h"

namespace capture {
namespace {

constexpr std::size_t PieceBytes = 64 * 1024;

bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}  // namespace

TextInput::TextInput(const std::string& path) : input(path), buffer(PieceBytes) {
    // A UTF-8 byte order mark is no part of the first token or line.
    if (Fill() && end >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF) at = 3;
}

// Overwrites the buffer, so it may run only once everything in it is consumed.
bool TextInput::Fill() {
    at = 0;
    end = input.Read(buffer.data(), buffer.size());
    return end > 0;
}

bool TextInput::Peek(char& c) {
    if (at == end && !Fill()) return false;
    c = static_cast<char>(buffer[at]);
    return true;
}

bool TextInput::NextToken(std::string& token) {
    token.clear();
    char c;
    while (Peek(c) && IsSpace(c)) {
        if (c == '\n') ++position;
        ++at;
    }
    // Taken after the blanks are skipped, so it is the token's own line.
    line = position;
    while (Peek(c) && !IsSpace(c)) {
        if (token.size() == MaxTextBytes) throw TextTooLong(token.substr(0, 64));
        token.push_back(c);
        ++at;
    }
    return !token.empty();
}

bool TextInput::NextLine(std::string& text) {
    text.clear();
    char c;
    // Tells the end of the file from an empty line, which returns true with empty text.
    if (!Peek(c)) return false;
    line = position;
    while (Peek(c)) {
        ++at;
        if (c == '\n') {
            ++position;
            break;
        }
        if (text.size() == MaxTextBytes) throw TextTooLong(text.substr(0, 64));
        text.push_back(c);
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
}

}  // namespace capture
