// The archive is a line of whitespace-separated typed tokens, for example
//   channel:0:3:1 bool:1
// A channel is "channel:<device id>:<channel index>:<data type>", a bool is
// "bool:0" or "bool:1". Reading takes the next token; a token that is not the
// expected type, or not well formed, is left in place and the target untouched.
#include "analyzer/SimpleArchive.h"

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

class ArchiveText {
public:
    std::string text;
    std::size_t readPosition = 0;

    void Append(const std::string& token) {
        if (!text.empty()) text += ' ';
        text += token;
    }

    // The next token, without consuming it; end is where it stops.
    std::string_view PeekToken(std::size_t& end) const {
        std::size_t begin = readPosition;
        while (begin < text.size() && IsSpace(text[begin])) ++begin;
        end = begin;
        while (end < text.size() && !IsSpace(text[end])) ++end;
        return std::string_view(text).substr(begin, end - begin);
    }

private:
    static bool IsSpace(char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    }
};

namespace {

// Strips "prefix:" from the front of token; false when it is not there.
bool TakePrefix(std::string_view& token, std::string_view prefix) {
    if (token.size() <= prefix.size() || token.substr(0, prefix.size()) != prefix ||
        token[prefix.size()] != ':')
        return false;
    token.remove_prefix(prefix.size() + 1);
    return true;
}

// A decimal number up to the next ':' or the end, no sign, no overflow past max.
std::optional<U64> TakeNumber(std::string_view& token, U64 max) {
    std::size_t length = 0;
    U64 value = 0;
    while (length < token.size() && token[length] != ':') {
        const char c = token[length];
        if (c < '0' || c > '9') return std::nullopt;
        const U64 digit = static_cast<U64>(c - '0');
        if (digit > max || value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
        ++length;
    }
    if (length == 0) return std::nullopt;
    token.remove_prefix(length);
    return value;
}

bool TakeSeparator(std::string_view& token) {
    if (token.empty() || token.front() != ':') return false;
    token.remove_prefix(1);
    return true;
}

std::optional<Channel> ParseChannel(std::string_view token) {
    if (!TakePrefix(token, "channel")) return std::nullopt;
    const auto device = TakeNumber(token, std::numeric_limits<U64>::max());
    if (!device || !TakeSeparator(token)) return std::nullopt;
    const auto index = TakeNumber(token, std::numeric_limits<U32>::max());
    if (!index || !TakeSeparator(token)) return std::nullopt;
    const auto type = TakeNumber(token, DigitalChannel);
    if (!type || !token.empty()) return std::nullopt;
    return Channel(*device, static_cast<U32>(*index), static_cast<ChannelDataType>(*type));
}

std::optional<bool> ParseBool(std::string_view token) {
    if (token == "bool:0") return false;
    if (token == "bool:1") return true;
    return std::nullopt;
}

}  // namespace

SimpleArchive::SimpleArchive() : text(std::make_unique<ArchiveText>()) {}

SimpleArchive::~SimpleArchive() = default;

void SimpleArchive::SetString(const char* archiveString) {
    text->text = archiveString == nullptr ? std::string() : std::string(archiveString);
    text->readPosition = 0;
}

const char* SimpleArchive::GetString() {
    return text->text.c_str();
}

bool SimpleArchive::operator<<(const Channel& channel) {
    text->Append("channel:" + std::to_string(channel.deviceId) + ":" +
                 std::to_string(channel.channelIndex) + ":" +
                 std::to_string(static_cast<U32>(channel.dataType)));
    return true;
}

bool SimpleArchive::operator<<(bool value) {
    text->Append(value ? "bool:1" : "bool:0");
    return true;
}

bool SimpleArchive::operator>>(Channel& channel) {
    std::size_t end = 0;
    const auto parsed = ParseChannel(text->PeekToken(end));
    if (!parsed) return false;
    channel = *parsed;
    text->readPosition = end;
    return true;
}

bool SimpleArchive::operator>>(bool& value) {
    std::size_t end = 0;
    const auto parsed = ParseBool(text->PeekToken(end));
    if (!parsed) return false;
    value = *parsed;
    text->readPosition = end;
    return true;
}
