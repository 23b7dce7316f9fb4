// The timing report's section on the decoders' answers and the two rails:
// cutouts and bytes inside their windows, answers per address, faults; the
// skew between the rails at each polarity change, and where both sat at one
// level.
#pragma once

#include <ostream>
#include <string>

#include "output/AnswerEvents.h"

namespace app {

void PrintAnswerReport(const AnswerTotals& totals, std::ostream& out);
// ,"railcom":{...},"rails":{...} for the report's JSON object (what applies).
void AppendAnswerReportJson(const AnswerTotals& totals, std::string& out);

}  // namespace app
