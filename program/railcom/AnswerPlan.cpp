/*
 * Turns the words after 'answer' into an AnswerPlan: the bytes for each channel plus the timing of
 * cutout and pulse. ParseAnswerPlan reads the words from left to right, and the chosen channel and
 * a waiting framing mark carry over from word to word, so their order matters. Words it doesn't
 * handle itself are looked up in Datagrams; AddDatagram then gets the bits from Payload and cuts
 * them into six-bit codes. Any word that can't be read throws AnswerPlanError and no plan is
 * returned.
 */
#include "railcom/AnswerPlan.h"

#include <charconv>
#include <sstream>

#include "railcom/FourOfEight.h"

namespace railcom {

namespace {

constexpr const char* Help =
    "; write e.g. 'answer ch1 adr_low=3 ch2 pom=145', 'answer ch2 ack', 'answer pulse'";

// The whole text must be one unsigned number: from_chars stopping early (12x), a sign, an empty
// text or a value over 64 bits throws. A 0x prefix selects base 16 whatever base the caller asked
// for.
std::uint64_t Number(const std::string& text, const std::string& word, int base = 10) {
    std::string digits = text;
    if (digits.rfind("0x", 0) == 0 || digits.rfind("0X", 0) == 0) {
        digits = digits.substr(2);
        base = 16;
    }
    std::uint64_t value = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        throw AnswerPlanError("'" + word + "': '" + text + "' is not a number" + Help);
    }
    return value;
}

std::vector<std::uint64_t> Numbers(const std::string& text, char separator,
                                   const std::string& word) {
    std::vector<std::uint64_t> values;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = text.find(separator, from);
        // After the last separator at is npos, and substr cuts the oversized count to the end of
        // the text. A trailing separator, as in 56:, gives an empty last piece, which Number
        // rejects.
        values.push_back(Number(text.substr(from, at - from), word));
        if (at == std::string::npos) return values;
        from = at + 1;
    }
}

struct Named {
    const char* name;
    std::uint8_t id;
    std::uint8_t codes;
};

// Name, ID and number of six-bit codes. IDs repeat, so a row is found by name alone. Two codes
// hold 12 bits, of which the ID takes four and the payload eight.
constexpr Named Datagrams[] = {
    {"adr_high", 1, 2}, {"adr_low", 2, 2},  {"info1", 3, 2},      {"pom", 0, 2},
    {"ext", 3, 3},      {"info", 4, 6},     {"dyn", 7, 3},        {"xpom0", 8, 6},
    {"xpom1", 9, 6},    {"xpom2", 10, 6},   {"xpom3", 11, 6},     {"cv_auto", 12, 6},
    {"block", 13, 6},   {"search", 14, 2},  {"decoder_unique", 15, 8},
    {"decoder_state", 13, 8}, {"srq", 0, 2}, {"stat4", 3, 2},    {"stat1", 4, 2},
    {"time", 5, 2},     {"error", 6, 2},
};

// Returns the payload right-aligned, without the ID. Names with several parts are packed by their
// own branch and return early; just the plain numbers at the end are checked against bits.
std::uint64_t Payload(const std::string& name, const std::string& value, unsigned bits,
                      const std::string& word) {
    if (name == "dyn") {
        const auto v = Numbers(value, ':', word);
        if (v.size() != 2 || v[0] > 255 || v[1] > 63) {
            throw AnswerPlanError("'" + word + "': dyn takes VALUE:SUBINDEX (0-255:0-63)" + Help);
        }
        // Eight bits of value above six of subindex fill the 14 payload bits of three codes: 56:0
        // gives 3584.
        return (v[0] << 6) | v[1];
    }
    if (name.rfind("xpom", 0) == 0) {
        const auto v = Numbers(value, ',', word);
        if (v.size() != 4) throw AnswerPlanError("'" + word + "': xpom takes four CV values A,B,C,D");
        std::uint64_t joined = 0;
        // The first value ends up highest: 1,2,3,4 becomes 0x01020304.
        for (std::uint64_t byte : v) joined = (joined << 8) | (byte & 0xFF);
        return joined;
    }
    if (name == "cv_auto") {
        const auto v = Numbers(value, ':', word);
        if (v.size() != 2) throw AnswerPlanError("'" + word + "': cv_auto takes INDEX:VALUE");
        return (v[0] << 8) | (v[1] & 0xFF);
    }
    if (name == "decoder_unique") {
        const auto v = Numbers(value, ':', word);
        if (v.size() != 2) throw AnswerPlanError("'" + word + "': decoder_unique takes MANUFACTURER:ID");
        // 12 bits above 32 make 44, which with the ID fill the eight codes.
        return ((v[0] & 0xFFF) << 32) | (v[1] & 0xFFFFFFFF);
    }
    const std::uint64_t v = Number(value, word);
    // The test on bits comes first because shifting a 64-bit value by 64 or more is undefined.
    if (bits < 64 && v >> bits) {
        throw AnswerPlanError("'" + word + "': " + name + " holds " + std::to_string(bits) +
                              " bits, " + value + " does not fit");
    }
    return v;
}

void AddDatagram(AnswerPlan& plan, std::vector<PlannedByte>& channel, const Named& kind,
                 const std::string& value, const std::string& word, bool& framing) {
    const unsigned total = 6U * kind.codes;
    const bool srq = std::string(kind.name) == "srq";
    const unsigned payloadBits = srq ? 12 : total - 4;
    const std::uint64_t payload = Payload(kind.name, value, payloadBits, word);
    // srq carries no ID, so all 12 bits are payload. For the others the ID goes on top: adr_low=3
    // joins ID 2 and eight payload bits to 0x203.
    const std::uint64_t joined = srq ? payload : (std::uint64_t{kind.id} << payloadBits) | payload;
    for (unsigned i = 0; i < kind.codes; ++i) {
        // Takes six bits at a time from the top: 0x203 in 12 bits gives 8, then 3.
        const auto six = static_cast<std::uint8_t>((joined >> (total - 6 * (i + 1))) & 0x3F);
        // The 48-bit logon answers fill channel 1 and go on in channel 2.
        std::vector<PlannedByte>& into = kind.codes == 8 ? (i < 2 ? plan.channel1 : plan.channel2)
                                                         : channel;
        into.push_back(PlannedByte{EncodeValue(six), framing});
        // A framing word marks a single byte, so just the datagram's first one gets it.
        framing = false;
    }
}

}  // namespace

AnswerPlan ParseAnswerPlan(const std::string& words) {
    AnswerPlan plan;
    std::istringstream in(words);
    std::string word;
    // Words before any ch1 or ch2 fill channel 2.
    int channel = 2;
    bool framing = false;
    auto current = [&]() -> std::vector<PlannedByte>& {
        return channel == 1 ? plan.channel1 : plan.channel2;
    };
    // Adds a byte as it is, without the encoding datagram values go through, and uses up a waiting
    // framing mark.
    auto special = [&](std::uint8_t code) {
        current().push_back(PlannedByte{code, framing});
        framing = false;
    };
    while (in >> word) {
        const std::size_t eq = word.find('=');
        // Without '=' eq is npos and name is the whole word; the branches below test eq to tell a
        // bare word from one with an empty value.
        const std::string name = word.substr(0, eq);
        const std::string value = eq == std::string::npos ? "" : word.substr(eq + 1);
        if (word == "ch1" || word == "ch2") {
            channel = word == "ch1" ? 1 : 2;
        } else if (word == "ack") {
            special(AckCode);
        } else if (word == "ack2") {
            special(AckCodeOther);
        } else if (word == "nack") {
            special(NackCode);
        } else if (word == "busy") {
            special(BusyCode);
        } else if (word == "framing") {
            framing = true;
        } else if (word == "nocutout") {
            plan.cutout = false;
        } else if (word == "pulse") {
            plan.pulse = true;
        } else if (name == "pulse" && eq != std::string::npos) {
            const auto v = Numbers(value, ':', word);
            if (v.size() != 2) throw AnswerPlanError("'" + word + "': pulse takes LENGTH:DELAY in us");
            plan.pulse = true;
            plan.pulseLengthUs = static_cast<unsigned>(v[0]);
            plan.pulseDelayUs = static_cast<unsigned>(v[1]);
        } else if (name == "code" && eq != std::string::npos) {
            // Hex even without a prefix: code=10 is the byte 0x10.
            const std::uint64_t code = Number(value, word, 16);
            if (code > 255) throw AnswerPlanError("'" + word + "': a code is one byte, 00 to FF");
            special(static_cast<std::uint8_t>(code));
        } else if (name == "at" && eq != std::string::npos) {
            // Applies to the channel chosen so far, so at= must follow its ch1 or ch2.
            const auto us = static_cast<unsigned>(Number(value, word));
            (channel == 1 ? plan.channel1Us : plan.channel2Us) = us;
        } else if (name == "cutout" && eq != std::string::npos) {
            const auto v = Numbers(value, ':', word);
            if (v.size() != 2 || v[0] >= v[1]) {
                throw AnswerPlanError("'" + word + "': cutout takes START:END in us from the end bit, START before END");
            }
            plan.cutoutStartUs = static_cast<unsigned>(v[0]);
            plan.cutoutEndUs = static_cast<unsigned>(v[1]);
        } else {
            const Named* kind = nullptr;
            for (const Named& n : Datagrams) {
                if (name == n.name) kind = &n;
            }
            if (kind == nullptr || eq == std::string::npos) {
                throw AnswerPlanError("'" + word + "' is no answer word" + Help);
            }
            AddDatagram(plan, current(), *kind, value, word, framing);
        }
    }
    return plan;
}

}  // namespace railcom
