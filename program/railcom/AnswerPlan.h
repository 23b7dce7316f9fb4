// What the decoders answer to one simulated packet, as a person writes it
// after the word 'answer' in a packet list:
//
//   03 3F 9D  repeat 5  answer ch1 adr_low=3 ch2 dyn=56:0
//   03 E4 07 00  answer ch1 adr_high=0 ch2 pom=145
//   7C 03 00  answer pulse                      # the programming track's ACK
//   03 60  answer ch2 ack nack code=FF framing busy at=260 cutout=29:471
//
// Words: ch1 / ch2 choose the channel the next words fill; NAME=VALUE a
// datagram (adr_high adr_low info1 pom search srq stat4 stat1 time error: a
// number; ext dyn=D:X cv_auto=INDEX:VALUE info block: numbers; xpom0..xpom3
// =A,B,C,D; decoder_unique=MANUFACTURER:ID and decoder_state=VALUE fill both
// channels); ack, ack2 (the other ACK code), nack, busy; code=HH a byte as
// sent, any byte; framing sends the next byte with its stop bit low; at=US
// where the channel's first byte starts, in us from the end bit; cutout=S:E
// the cutout's start and end in us from the end bit; nocutout; pulse or
// pulse=LENGTH:DELAY an acknowledgement pulse in us.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace railcom {

struct PlannedByte {
    std::uint8_t code = 0;
    bool framingError = false;
};

struct AnswerPlan {
    std::vector<PlannedByte> channel1, channel2;
    unsigned channel1Us = 90;  // first byte's start, from the end bit
    unsigned channel2Us = 200;
    bool cutout = true;
    unsigned cutoutStartUs = 29, cutoutEndUs = 471;
    bool pulse = false;
    unsigned pulseLengthUs = 6000, pulseDelayUs = 1000;
};

class AnswerPlanError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws AnswerPlanError with what is wrong and how to write it.
AnswerPlan ParseAnswerPlan(const std::string& words);

}  // namespace railcom
