// Fuzzes a capture reader and then the decoder on what it read, with the
// messages each gives checked as the program shows them (PipelineFuzzCase.h).
#include <cstdio>
#include <cstdlib>

#include "PipelineFuzzCase.h"
#include "hostside/PluginLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const hostside::PluginLibrary library(RAILSNOOP_PLUGIN_PATH);
    static hostside::AnalyzerSession session(library);
    static fuzzcase::MemoryFile file;
    const std::string fault = fuzzcase::ReadDecodeAndCheck(file, session, data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "read-and-decode rule broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
