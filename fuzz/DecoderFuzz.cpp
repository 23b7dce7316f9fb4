// Fuzzes the decoder with arbitrary half-bit widths through the real plug-in
// and the host face (layout of an input: DecoderFuzzCase.h).
#include <cstdio>
#include <cstdlib>

#include "DecoderFuzzCase.h"
#include "hostside/PluginLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One session for the whole fuzz run: every input starts a new run on it,
    // as a host does when the user decodes again.
    static const hostside::PluginLibrary library(RAILSNOOP_PLUGIN_PATH);
    static hostside::AnalyzerSession session(library);
    const std::string fault = fuzzcase::DecodeAndCheck(session, data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "decoder invariant broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
