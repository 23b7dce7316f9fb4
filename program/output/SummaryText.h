// The summary block that ends the table, the packet list and --quiet.
#pragma once

#include <ostream>

#include "output/Summary.h"

namespace app {

void PrintSummary(const Summary& summary, std::ostream& out);
// "interrupted at 4.213 s of 600 s", a line of its own.
void PrintInterruption(const Interruption& stop, U32 rate, std::ostream& out);

}  // namespace app
