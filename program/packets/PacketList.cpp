/*
 * Turns a hand-written list into packets, one line at a time. PacketListReader::Next fetches a
 * line with ReadLine, skips blank and comment lines and gives the others to ParseListedPacket,
 * which can also be used alone. Whatever can't be read ends in a PacketListError with the line's
 * number and a message meant for the list's writer.
 */
#include "packets/PacketList.h"

#include "packets/Packet.h"

#include <charconv>
#include <sstream>

namespace packets {

namespace {

constexpr unsigned MaxRepeat = 1'000'000;
constexpr unsigned MaxPreambleBits = 1000;
// As many as a packet keeps, the error-detection byte added.
constexpr std::size_t MaxListedBytes = Packet::MaxBytes - 1;
// Far longer than any line of a list, comment included: a longer one is not
// a list, and is not gathered into memory.
constexpr std::size_t MaxLineBytes = 1 << 20;
// A word of the file quoted in a message is cut to about this many bytes.
constexpr std::size_t MaxQuotedBytes = 60;

std::string Quoted(const std::string& word) {
    return "'" + (word.size() > MaxQuotedBytes ? word.substr(0, MaxQuotedBytes) + "..." : word) +
           "'";
}

// The next line without its newline; false at the end of the list.
bool ReadLine(std::istream& in, std::string& line, std::size_t lineNumber) {
    line.clear();
    // Reads the buffer directly, so the end of the list shows only in the return value: the
    // stream's own eof and fail flags are not set here.
    std::streambuf& bytes = *in.rdbuf();
    for (int c = bytes.sbumpc(); c != std::char_traits<char>::eof(); c = bytes.sbumpc()) {
        if (c == '\n') return true;
        // Tested before the byte is added, so a line of exactly 1 MiB still passes.
        if (line.size() == MaxLineBytes) {
            throw PacketListError(lineNumber, "the line is longer than 1 MiB; this is not a packet "
                                              "list (one packet a line: 03 3F 9D)");
        }
        line.push_back(static_cast<char>(c));
    }
    // A last line without a newline still counts. An empty line in the middle has already returned
    // true at its newline.
    return !line.empty();
}

// Without a '#', find gives npos and substr keeps the whole line. The cut comes before any word is
// read, so an answer can't contain a '#' either.
std::string Uncommented(const std::string& line) {
    return line.substr(0, line.find('#'));
}

bool HexByte(const std::string& word, std::uint8_t& byte) {
    std::string digits = word;
    // A prefix is removed only if something follows it. A bare "0x" stays as it is and fails
    // below, because the 'x' is left over.
    if (digits.size() > 2 && (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0)) {
        digits = digits.substr(2);
    }
    // Two digits at most keep the value within 0 to 255, so the cast below loses nothing. "3"
    // reads as 3, "03F" is refused.
    if (digits.empty() || digits.size() > 2) return false;
    unsigned value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (error != std::errc() || end != digits.data() + digits.size()) return false;
    byte = static_cast<std::uint8_t>(value);
    return true;
}

unsigned Count(std::istringstream& words, const std::string& name, unsigned min, unsigned max,
               std::size_t lineNumber) {
    std::string word;
    unsigned value = 0;
    const bool read = static_cast<bool>(words >> word);
    // A missing word stays empty and fails here as well; read only decides whether the message
    // quotes it. "5x" fails because the end is not reached, and a number too large for unsigned
    // fails by its error code.
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    if (!read || error != std::errc() || end != word.data() + word.size() || value < min ||
        value > max) {
        throw PacketListError(lineNumber, "'" + name + "' takes a whole number from " +
                                              std::to_string(min) + " to " + std::to_string(max) +
                                              (read ? ", not " + Quoted(word) : ""));
    }
    return value;
}

}  // namespace

bool IsBlankListLine(const std::string& line) {
    // The carriage return is included so that an empty line of a file with Windows line ends
    // counts as blank.
    return Uncommented(line).find_first_not_of(" \t\r") == std::string::npos;
}

ListedPacket ParseListedPacket(const std::string& line, std::size_t lineNumber) {
    ListedPacket packet;
    std::istringstream words(Uncommented(line));
    std::string word;
    // Bytes and options may come in any order, and the last of a repeated option wins.
    while (words >> word) {
        if (word == "repeat") {
            packet.repeat = Count(words, "repeat", 1, MaxRepeat, lineNumber);
        } else if (word == "preamble") {
            packet.preambleBits = Count(words, "preamble", 1, MaxPreambleBits, lineNumber);
        } else if (word == "answer") {
            // Takes the rest of the line, which ends the loop. In "03 90 answer ch1 repeat 5" the
            // "repeat 5" is therefore part of the answer, so other options must stand before it.
            std::getline(words, packet.answer);
            if (packet.answer.find_first_not_of(" \t\r") == std::string::npos) {
                throw PacketListError(lineNumber, "'answer' with nothing after it; write what "
                                                  "the decoders answer, e.g. answer ch1 adr_low=3");
            }
        } else {
            std::uint8_t byte = 0;
            if (!HexByte(word, byte)) {
                throw PacketListError(lineNumber,
                                      Quoted(word) +
                                          " is not a hex byte; write bytes as two hex digits "
                                          "(03 3F 9D), then 'repeat N' or 'preamble N'");
            }
            packet.bytes.push_back(byte);
        }
    }
    if (packet.bytes.empty()) {
        throw PacketListError(lineNumber,
                              "no bytes to send; a packet is one or more hex bytes (03 3F 9D), "
                              "the error-detection byte left out");
    }
    if (packet.bytes.size() > MaxListedBytes) {
        throw PacketListError(lineNumber, "more than " + std::to_string(MaxListedBytes) +
                                              " bytes; one packet a line");
    }
    return packet;
}

bool PacketListReader::Next(ListedPacket& packet) {
    // The number is passed one ahead so that an error thrown while reading names the line being
    // read. Blank lines are counted too, which keeps the numbers equal to those in an editor.
    while (ReadLine(in, line, lineNumber + 1)) {
        ++lineNumber;
        if (IsBlankListLine(line)) continue;
        // If this throws, the caller's packet is unchanged and the line is used up: another call
        // goes on with the next one.
        packet = ParseListedPacket(line, lineNumber);
        return true;
    }
    return false;
}

}  // namespace packets
