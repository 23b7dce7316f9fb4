// The words the JSON output and the --kind option name spaces, kinds and CV
// operations by.
#include "packets/Meaning.h"

namespace packets {

namespace {
constexpr std::array<std::string_view, 8> SpaceWords = {
    "broadcast", "loco", "accessory", "extended-accessory",
    "service",   "idle", "reserved",  "advanced"};
// The value of a Kind is the index here, so the words must stand in the enum's order. A word left
// out would still compile: those after it would shift and the last slot would be empty.
constexpr std::array<std::string_view, KindCount> KindWords = {
    "idle",         "reset",         "hard-reset", "decoder-control", "consist",
    "speed",        "advanced",      "functions",  "binary-state",    "feature-expansion",
    "cv",           "xpom",          "cv-short",   "accessory",       "extended-accessory",
    "accessory-cv", "accessory-nop", "service",    "logon",           "unknown"};
constexpr std::array<std::string_view, 5> CvOpWords = {"verify", "write", "bit-verify", "bit-write",
                                                       "read"};
}  // namespace

// The value indexes the table unchecked, here and in the two functions below; one past the last
// word would read outside the array.
std::string_view SpaceWord(Space space) {
    return SpaceWords[static_cast<std::size_t>(space)];
}
std::string_view KindWord(Kind kind) {
    return KindWords[static_cast<std::size_t>(kind)];
}
std::string_view CvOpWord(CvOp op) {
    return CvOpWords[static_cast<std::size_t>(op)];
}

// The reverse of KindWord by a linear search for an exact match, case included. When no word fits,
// kind keeps what the caller put in it.
bool KindOfWord(std::string_view word, Kind& kind) {
    for (std::size_t i = 0; i < KindWords.size(); ++i) {
        if (KindWords[i] == word) {
            kind = static_cast<Kind>(i);
            return true;
        }
    }
    return false;
}

}  // namespace packets
