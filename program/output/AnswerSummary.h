// The decoders' answers in the summary: how many cutouts, answers and faults,
// and in the layout the addresses that answered, the CVs read back and the
// last speed each decoder reported.
#pragma once

#include <ostream>

#include "output/AnswerEvents.h"

namespace app {

void PrintAnswerSummary(const AnswerTotals& totals, std::ostream& out);
// Lines under "layout:" (none when nothing answered).
void PrintAnswerLayout(const AnswerTotals& totals, std::ostream& out);

}  // namespace app
