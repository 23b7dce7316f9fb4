// The options of `decode` that say how to read packets and which to show:
// --speed-steps, --service-mode, --no-service-mode, --accessory-offset,
// --address, --accessory, --decoder, --cv, --kind, --changes, --bytes, --grep.
#pragma once

#include "packets/PacketFilter.h"
#include "packets/PacketReader.h"

namespace CLI {
class App;
}

namespace app {

struct PacketOptions {
    packets::ReaderChoices reading;
    packets::PacketFilter filter;
};

// Each option checks its value as it is parsed: a bad one throws UserError
// naming the option and what it takes.
void AddPacketOptions(CLI::App& command, PacketOptions& options);

}  // namespace app
