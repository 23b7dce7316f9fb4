// `railsnoop devices`: the logic analyzers libsigrok finds, with their
// channels and sample rates; when it finds none, why it may not.
#pragma once

#include <ostream>
#include <string>

namespace app {

struct DevicesOptions {
    std::string driver;  // "driver[:key=value]..."; empty: every driver but demo
};

// 0 when a device was found, 1 when none.
int RunDevices(const DevicesOptions& options, std::ostream& out);

}  // namespace app
