/*
 * Reads session metadata line by line, tracking the current section and handing the key=value
 * pairs of [device 1] to a MetadataParser. The parser checks each value on its own as it arrives;
 * Finish then makes the checks that need several keys together and builds the probe lists. Input
 * it cannot use ends in a CaptureError, so a returned result has a unitSize of 1 to 8 and at least
 * one probe.
 */
#include "capture/SessionMetadata.h"

#include <charconv>
#include <map>
#include <sstream>

#include "capture/CaptureError.h"
#include "capture/QuotedText.h"
#include "capture/SampleRateText.h"

namespace capture {
namespace {

std::string Trim(const std::string& text) {
    // The carriage return is stripped too, so files with CRLF line ends read the same.
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The whole text must be the number: empty text, a sign, a space or trailing characters such as
// "8x" give nullopt, as does a value too large for unsigned.
std::optional<unsigned> SmallNumber(const std::string& text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Collects the keys of one device section. Keys may come in any order, and a repeated key replaces
// the earlier value.
class MetadataParser {
public:
    explicit MetadataParser(const std::string& name) : fileName(name) {}

    [[noreturn]] void Fail(unsigned line, const std::string& what) const {
        throw CaptureError(fileName + ": metadata line " + std::to_string(line) + ": " + what);
    }

    // Keys not named here are ignored, but any key that starts with "probe" must go on with a
    // number from 1 to 64.
    void Key(unsigned line, const std::string& key, const std::string& value) {
        if (key == "samplerate") {
            const std::optional<U64> rate = ParseSampleRate(value);
            // The upper bound is what the 32-bit sampleRateHz holds; without it the cast below
            // would silently cut a larger rate down.
            if (!rate || *rate == 0 || *rate > 0xFFFFFFFFull) {
                Fail(line, "samplerate " + QuotedText(value) +
                               " is not a rate from 1 Hz to 4.29 GHz "
                               "(e.g. '1 MHz'); fix it or give --samplerate");
            }
            result.sampleRateHz = static_cast<U32>(*rate);
        } else if (key == "unitsize") {
            const std::optional<unsigned> size = SmallNumber(value);
            if (!size || *size < 1 || *size > 8) {
                Fail(line,
                     "unitsize " + QuotedText(value) + " is not a sample size of 1 to 8 bytes");
            }
            result.unitSize = *size;
        } else if (key == "capturefile") {
            result.captureFile = value;
        } else if (key.rfind("probe", 0) == 0) {
            const std::optional<unsigned> number = SmallNumber(key.substr(5));
            if (!number || *number < 1 || *number > 64) {
                Fail(line, QuotedText(key) + " is not a probe from probe1 to probe64");
            }
            // Kept by bit, from 0, in a sorted map, so Finish lists probes in bit order however
            // the file orders them.
            probes[*number - 1] = value;
        }
    }

    SessionMetadata Finish() {
        // Still 0 means no unitsize was read, since Key refuses a 0.
        if (result.unitSize == 0) {
            throw CaptureError(fileName +
                               ": metadata has no unitsize in [device 1]; the session "
                               "is incomplete, save it again");
        }
        for (const auto& [bit, name] : probes) {
            // Checked only here because unitsize may follow the probes in the file. With a
            // unitsize of 1 the bits are 0 to 7, so probe9, bit 8, is refused.
            if (bit >= 8 * result.unitSize) {
                throw CaptureError(fileName + ": metadata names probe" + std::to_string(bit + 1) +
                                   ", beyond the " + std::to_string(8 * result.unitSize) +
                                   " bits of a " + std::to_string(result.unitSize) +
                                   "-byte sample; the session is inconsistent");
            }
            result.probeNames.push_back(name);
            result.probeBits.push_back(bit);
        }
        // A session that names no probe still has its bits.
        if (probes.empty()) {
            for (unsigned bit = 0; bit < 8 * result.unitSize; ++bit) {
                result.probeNames.push_back("probe" + std::to_string(bit + 1));
                result.probeBits.push_back(bit);
            }
        }
        return result;
    }

private:
    std::string fileName;
    SessionMetadata result;
    std::map<unsigned, std::string> probes;
};

}  // namespace

SessionMetadata ParseSessionMetadata(const std::string& text, const std::string& fileName) {
    MetadataParser parser(fileName);
    std::istringstream lines(text);
    std::string line;
    std::string section;
    bool sawDevice = false;
    // Blank and comment lines count as well, so the number in an error matches the line in the
    // file.
    for (unsigned number = 1; std::getline(lines, line); ++number) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#') continue;
        if (line.front() == '[') {
            // This also catches a lone "[", which would make the length below, size minus 2, wrap
            // around.
            if (line.back() != ']')
                parser.Fail(number, "section header " + QuotedText(line) + " lacks ']'");
            section = line.substr(1, line.size() - 2);
            sawDevice = sawDevice || section == "device 1";
            continue;
        }
        // Split at the first '=', so a value may contain more of them. Lines of other sections
        // need one too, though their keys are then dropped.
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            parser.Fail(number, QuotedText(line) + " is not key=value");
        if (section == "device 1") {
            parser.Key(number, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
        }
    }
    // Tested before Finish, which would otherwise report a missing unitsize for a file that has no
    // device section at all.
    if (!sawDevice) {
        throw CaptureError(fileName +
                           ": metadata has no [device 1] section; this is not a sigrok "
                           "session of a logic capture");
    }
    return parser.Finish();
}

}  // namespace capture
