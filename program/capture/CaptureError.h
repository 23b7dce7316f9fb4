// The one error type of the capture layer: a capture file that cannot be read
// or written as it stands, thrown by readers and writers alike. The message
// names the file, what is wrong, where (line, column or byte offset) and what
// to do. It is a host error because the capture layer builds on the host face:
// a caller that handles host errors handles these too.
#pragma once

#include <string>

#include "hostside/HostError.h"

namespace capture {

class CaptureError : public hostside::HostError {
public:
    explicit CaptureError(const std::string& message) : hostside::HostError(message) {}
};

}  // namespace capture
