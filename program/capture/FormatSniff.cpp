#include "capture/FormatSniff.h"

#include "capture/StandardInput.h"

namespace capture {
namespace {

constexpr std::string_view ZipSignature{"PK\x03\x04", 4};
// More than any VCD keyword line or CSV header line a tool writes first.
constexpr std::size_t MostToLookAt = 4096;

// Text as capture files write it: printable ASCII, tabs and line ends, and
// whole UTF-8 sequences (names, comments). Raw samples rarely pass: a byte
// of 0xFE or 0xFF (the idle channels of a sample high), a control byte or a
// broken sequence says they are no text. A sequence cut off by the end of
// what was looked at is given the benefit of the doubt.
bool IsText(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (byte < 0x80) {
            if (byte < 0x20 ? !(byte == '\t' || byte == '\n' || byte == '\r') : byte == 0x7F) {
                return false;
            }
            continue;
        }
        const std::size_t length = byte >= 0xC2 && byte <= 0xDF   ? 2
                                   : byte >= 0xE0 && byte <= 0xEF ? 3
                                   : byte >= 0xF0 && byte <= 0xF4 ? 4
                                                                  : 0;
        if (length == 0) return false;
        for (std::size_t k = 1; k < length; ++k) {
            if (i + k >= bytes.size()) return true;
            if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
        }
        i += length - 1;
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
    // A text format's first line ends soon; raw samples that happen to look
    // like text (every byte printable) run on without a line end.
    const std::size_t lineEnd = start.find('\n');
    const bool shortStream = start.size() < MostToLookAt;
    if (lineEnd == std::string_view::npos && !shortStream) return "raw";
    if (start.empty() || !IsText(start.substr(0, lineEnd))) return "raw";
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
