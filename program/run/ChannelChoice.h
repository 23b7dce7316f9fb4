// Picks the capture channel that carries the DCC signal.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "capture/CaptureReader.h"

namespace app {

// By name (any case), or by index when the text is a number; with no text
// the only channel, else the first. Throws UserError listing the channels
// there are and naming the option the text came from.
unsigned ChooseChannel(const std::vector<std::string>& names, const std::string& wanted,
                       const std::string& sourceName, const std::string& option = "--channel");

// With no --channel and several channels, the one that carries DCC, found by
// reading every channel side by side, once, with a fresh reader from reopen
// (null when the input cannot be read twice, as standard input or a FIFO).
// Throws capture::ReadStopped when a signal ends the search. Says on standard
// error which channel was chosen and why; throws UserError listing the
// channels and their edges when none carries DCC, with `doubt` (a likely
// cause the caller knows of, or empty) before the advice. beside: another
// look fed by the same pass (see ProbeChannels).
unsigned FindDccChannel(const capture::CaptureReader& source, U32 sampleRateHz,
                        const std::function<std::unique_ptr<capture::CaptureReader>()>& reopen,
                        const std::string& doubt = "", capture::ChannelWatcher* beside = nullptr);

}  // namespace app
