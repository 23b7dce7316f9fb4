// Fuzzes the packet lists of `simulate --packets`: read, sent by the
// simulated command station, decoded by the plug-in (PacketListFuzzCase.h).
#include <cstdio>
#include <cstdlib>

#include "PacketListFuzzCase.h"
#include "hostside/PluginLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const hostside::PluginLibrary library(RAILSNOOP_PLUGIN_PATH);
    static hostside::AnalyzerSession session(library);
    const std::string fault = fuzzcase::SendListAndCheck(session, data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "packet list broke a rule: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
