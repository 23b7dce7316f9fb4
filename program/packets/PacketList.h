// A list of packets to send, as a person writes it: one packet a line, its
// bytes in hex without the error-detection byte, then optional words.
//
//   # loco 3 forward at step 28 of 126, five times, then F0 on
//   03 3F 9D  repeat 5
//   03 90
//   00 00 repeat 3 preamble 20      # resets before service mode
//   03 3F 9D  answer ch1 adr_low=3  # the rest of the line: the decoders' answer
//
// Read a line at a time, so a list of any length costs one line of memory.
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <vector>

namespace packets {

struct ListedPacket {
    std::vector<std::uint8_t> bytes;  // without the error-detection byte
    unsigned repeat = 1;
    unsigned preambleBits = 0;  // 0: the sender's default
    // The words after 'answer': what the decoders answer to it (read by the
    // simulation of answers; empty: none).
    std::string answer;
};

// A line the list cannot be read at: its number and what is wrong there.
class PacketListError : public std::runtime_error {
public:
    PacketListError(std::size_t line, const std::string& message)
        : std::runtime_error(message), line(line) {}
    std::size_t line;
};

class PacketListReader {
public:
    explicit PacketListReader(std::istream& in) : in(in) {}
    // The next packet, false at the end; throws PacketListError.
    bool Next(ListedPacket& packet);
    // The line the last packet came from.
    std::size_t LineNumber() const { return lineNumber; }

private:
    std::istream& in;
    std::size_t lineNumber = 0;
    std::string line;
};

// One line read alone (its number for messages).
ListedPacket ParseListedPacket(const std::string& line, std::size_t lineNumber);
// True for a line with nothing to send: empty, blank or a comment.
bool IsBlankListLine(const std::string& line);

}  // namespace packets
