// The decoders' answers in words, for the lines under a packet:
//   RailCom ch1 address low 3 | ch2 speed 56 km/h
//   RailCom ch2 invalid | faults: invalid_code FF in ch2 at 200 µs
//   ACK 6.0 ms, 1.0 ms after the packet
//   verify CV1 = 3: acknowledged
#pragma once

#include <string>

#include "output/AnswerEvents.h"

namespace app {

// Empty when the cutout held nothing and nothing was wrong with it.
std::string AnswerText(const AnswerEvent& event);
std::string AckText(const AckEvent& event);
std::string OperationText(const OperationEvent& event);

}  // namespace app
