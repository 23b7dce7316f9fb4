// One libsigrok context for the program's device work: initialised once,
// quiet on the terminal (libsigrok's own messages are kept instead, so that a
// device's failure is told in the program's words, with the library's last
// error beside it).
#pragma once

#include <string>

struct sr_context;

namespace device {

class SigrokContext {
public:
    // Throws capture::CaptureError when libsigrok cannot start.
    SigrokContext();
    SigrokContext(const SigrokContext&) = delete;
    SigrokContext& operator=(const SigrokContext&) = delete;
    ~SigrokContext();

    sr_context* Get() const { return context; }

    // The last error libsigrok logged (from any of its threads), empty when
    // none; TakeLastError clears it.
    static std::string TakeLastError();

private:
    sr_context* context = nullptr;
};

// "SR_ERR_DEV_CLOSED: device closed but should be open" style text of a
// libsigrok return code, for messages.
std::string SigrokErrorText(int code);

}  // namespace device
