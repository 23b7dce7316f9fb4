/*
 * Shortens a UTF-8 text to a byte limit by moving the cut back to the start of a character; the
 * returned view points into the caller's text or into scratch, so both must outlive it.
 */
#include "packets/CutText.h"

namespace packets {

namespace {

constexpr std::string_view Ellipsis = "\xE2\x80\xA6";  // …

bool ContinuesACharacter(char c) {
    // UTF-8 continuation bytes have the form 10xxxxxx.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

std::string_view CutText(std::string_view text, std::size_t maxBytes, std::string& scratch) {
    if (text.size() <= maxBytes) return text;
    std::size_t keep = maxBytes > Ellipsis.size() ? maxBytes - Ellipsis.size() : 0;
    while (keep > 0 && ContinuesACharacter(text[keep])) --keep;  // text[keep] starts the cut part
    scratch.assign(text.substr(0, keep)).append(Ellipsis);
    return scratch;
}

}  // namespace packets
