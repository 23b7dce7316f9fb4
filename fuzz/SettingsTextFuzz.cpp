// Fuzzes LoadFromText with arbitrary text, then checks that SaveToText and a
// reload keep the values (SettingsFuzzCase.h).
#include <cstdio>
#include <cstdlib>

#include "SettingsFuzzCase.h"
#include "hostside/PluginLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const hostside::PluginLibrary library(RAILSNOOP_PLUGIN_PATH);
    const std::string fault = fuzzcase::LoadSaveReload(library, data, size);
    if (!fault.empty()) {
        std::fprintf(stderr, "settings text round trip broken: %s\n", fault.c_str());
        std::abort();
    }
    return 0;
}
