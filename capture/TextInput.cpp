#include "capture/TextInput.h"

namespace capture {
namespace {

constexpr std::size_t PieceBytes = 64 * 1024;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

TextInput::TextInput(const std::string& path) : input(path), buffer(PieceBytes) {}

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
    line = position;
    while (Peek(c) && !IsSpace(c)) {
        token.push_back(c);
        ++at;
    }
    return !token.empty();
}

bool TextInput::NextLine(std::string& text) {
    text.clear();
    char c;
    if (!Peek(c)) return false;
    line = position;
    while (Peek(c)) {
        ++at;
        if (c == '\n') {
            ++position;
            break;
        }
        text.push_back(c);
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return true;
}

}  // namespace capture
