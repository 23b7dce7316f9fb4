// The decoders' answers as JSON: one object per cutout, per acknowledgement
// pulse and per service-mode operation, and their totals in the summary.
#pragma once

#include <string>

#include "analyzer/AnalyzerTypes.h"
#include "output/AnswerEvents.h"

namespace app {

void AppendAnswerJson(std::string& out, const AnswerEvent& event);
void AppendAckJson(std::string& out, const AckEvent& event, U32 rateHz);
void AppendOperationJson(std::string& out, const OperationEvent& event);
// "railcom":{...} (no braces around it), for the summary object.
void AppendAnswerTotalsJson(std::string& out, const AnswerTotals& totals);

}  // namespace app
