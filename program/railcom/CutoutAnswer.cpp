/*
 * Stores codes, datagrams and faults in fixed arrays; once an array is full, further entries are
 * dropped, but codes (up to 255) and faults are still counted.
 */
#include "railcom/CutoutAnswer.h"

namespace railcom {

void Channel::Add(const Code& code) {
    if (seen < 255) ++seen;
    if (codeCount < MaxCodes) codes[codeCount++] = code;
}

void Channel::AddDatagram(const Datagram& datagram) {
    if (datagramCount < MaxDatagrams) datagrams[datagramCount++] = datagram;
}

void CutoutAnswer::AddFault(const AnswerFault& fault) {
    ++faultsSeen;
    if (faultCount < MaxFaults) faults[faultCount++] = fault;
}

}  // namespace railcom
