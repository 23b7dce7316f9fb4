// The one error type of the host face: a message a person can act on.
#pragma once

#include <stdexcept>
#include <string>

#include "analyzer/AnalyzerExport.h"

namespace hostside {

class ANALYZER_API HostError : public std::runtime_error {
public:
    explicit HostError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace hostside
