// Fuzzes sigrok sessions past the archive layer: the fuzz bytes become the
// metadata and chunks of a well-formed zip (CRCs right, optionally cut), read
// and decoded (PipelineFuzzCase.h).
#include <cstdio>
#include <cstdlib>

#include "PipelineFuzzCase.h"
#include "hostside/PluginLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const hostside::PluginLibrary library(RAILSNOOP_PLUGIN_PATH);
    static hostside::AnalyzerSession session(library);
    static fuzzcase::MemoryFile file;
    const std::string fault = fuzzcase::SessionReadDecodeAndCheck(file, session, data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "session rule broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
