#include "capture/FormatSniff.h"

#include "capture/StandardInput.h"

namespace capture {
namespace {

constexpr std::string_view ZipSignature{"PK\x03\x04", 4};
// More than any VCD keyword line or CSV header line a tool writes first.
constexpr std::size_t MostToLookAt = 4096;

// Text as capture files write it: printable ASCII, tabs and line ends, and
// the bytes of UTF-8 (names, comments).
bool IsTextByte(unsigned char byte) {
    return byte >= 0x20 ? byte != 0x7F : byte == '\t' || byte == '\n' || byte == '\r';
}

bool IsText(std::string_view bytes) {
    for (const char each : bytes) {
        if (!IsTextByte(static_cast<unsigned char>(each))) return false;
    }
    return true;
}

}  // namespace

bool StartTellsFormat(std::string_view start) {
    if (start.size() >= ZipSignature.size() && start.substr(0, 4) == ZipSignature) return true;
    return !IsText(start) || start.find('\n') != std::string_view::npos;
}

std::string FormatOfStart(std::string_view start) {
    if (start.substr(0, std::min(start.size(), ZipSignature.size())) == ZipSignature &&
        start.size() >= ZipSignature.size()) {
        return "sr";
    }
    if (start.empty() || !IsText(start.substr(0, start.find('\n')))) return "raw";
    const std::size_t first = start.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return "raw";
    return start[first] == '$' ? "vcd" : "csv";
}

std::string SniffStandardInput() {
    // Told once: a second look could read what a reader is reading.
    static const std::string format =
        FormatOfStart(PeekStandardInput(StartTellsFormat, MostToLookAt));
    return format;
}

}  // namespace capture
