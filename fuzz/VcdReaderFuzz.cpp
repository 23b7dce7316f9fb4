// Fuzzes the .vcd capture reader with arbitrary bytes (ReaderFuzzCase.h).
#include <cstdio>
#include <cstdlib>

#include "ReaderFuzzCase.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzzcase::MemoryFile file;
    const std::string fault = fuzzcase::ReadAndCheck(file, "vcd", data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "vcd reader broke a rule: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
