// Fuzzes the session metadata parser with arbitrary text (PipelineFuzzCase.h).
#include <cstdio>
#include <cstdlib>

#include "PipelineFuzzCase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string fault = fuzzcase::ParseMetadataAndCheck(data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "metadata rule broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
