// A capture file that cannot be read as it stands. The message names the
// file, what is wrong, where (line, column or byte offset) and what to do.
#pragma once

#include <string>

#include "hostside/HostError.h"

namespace capture {

class CaptureError : public hostside::HostError {
public:
    explicit CaptureError(const std::string& message) : hostside::HostError(message) {}
};

}  // namespace capture
