// How many processors this process may run on: those of its CPU affinity
// (taskset, a container's cpuset), which can be fewer than the machine has.
#pragma once

#include "analyzer/AnalyzerExport.h"

namespace hostside {

// At least 1.
ANALYZER_API unsigned UsableProcessors();

}  // namespace hostside
