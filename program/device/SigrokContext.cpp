/*
 * Ties libsigrok's start and end to one object and keeps the latest error it logs in a string
 * shared by the whole process, guarded by a mutex because the log callback may run on another
 * thread.
 */
#include "device/SigrokContext.h"

#include <libsigrok/libsigrok.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "capture/CaptureError.h"

namespace device {
namespace {

std::mutex lastErrorMutex;
std::string lastError;

// libsigrok logs from its own threads too (USB transfers): keep errors for
// the message the program gives, print nothing.
int KeepErrors(void*, int level, const char* format, va_list args) {
    // Level numbers rise as messages get less severe, so this drops warnings and everything
    // milder.
    if (level > SR_LOG_ERR) return SR_OK;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    const std::lock_guard<std::mutex> lock(lastErrorMutex);
    lastError = text;
    return SR_OK;
}

}  // namespace

SigrokContext::SigrokContext() {
    // Set before sr_init, so that errors during start-up are kept too.
    sr_log_callback_set(KeepErrors, nullptr);
    sr_log_loglevel_set(SR_LOG_ERR);
    const int status = sr_init(&context);
    if (status != SR_OK) {
        throw capture::CaptureError("libsigrok could not start (" + SigrokErrorText(status) +
                                    "); check its installation (scripts/setup installs it)");
    }
}

SigrokContext::~SigrokContext() {
    sr_exit(context);
}

std::string SigrokContext::TakeLastError() {
    const std::lock_guard<std::mutex> lock(lastErrorMutex);
    std::string taken;
    // Reads and clears under one lock, so an error logged in between cannot be lost.
    taken.swap(lastError);
    return taken;
}

std::string SigrokErrorText(int code) {
    return std::string(sr_strerror_name(code)) + ": " + sr_strerror(code);
}

}  // namespace device
