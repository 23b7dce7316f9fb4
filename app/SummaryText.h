// The summary block that ends the table, the packet list and --quiet.
#pragma once

#include <ostream>

#include "app/Summary.h"

namespace app {

void PrintSummary(const Summary& summary, std::ostream& out);

}  // namespace app
