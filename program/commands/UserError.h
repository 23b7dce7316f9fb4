// A failure the user can fix: bad input, a bad option, an unwritable file.
// The program prints its message as one line on standard error and exits 2.
#pragma once

#include <stdexcept>
#include <string>

namespace app {

class UserError : public std::runtime_error {
public:
    explicit UserError(const std::string& message) : std::runtime_error(message) {}
};

// Exit status of every failure caused by the input or the options.
inline constexpr int BadInputStatus = 2;

}  // namespace app
