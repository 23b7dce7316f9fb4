// The text of automatic logon and data-transfer packets: the command and its
// fields, then the CRC's verdict.
#pragma once

#include "packets/MeaningText.h"

namespace packets {

void AddLogon(ShortText& text, const Meaning& meaning);
void AddDataTransfer(ShortText& text, const Meaning& meaning);

// The JSON words of the fields: "enable", "short-info", "temporary", ...
std::string_view LogonCommandWord(LogonCommand command);
std::string_view SelectCommandWord(SelectCommand command);
std::string_view AssignModeWord(AssignMode mode);
std::string_view AssignKindWord(AssignKind kind);
std::string_view LogonGroupWord(std::uint8_t group);
std::string_view CrcWord(CrcVerdict crc);

}  // namespace packets
