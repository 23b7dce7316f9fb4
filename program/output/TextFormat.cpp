/*
 * Wraps the analyzer library's number and time formatting, which fills a character buffer, in
 * functions that return a std::string.
 */
#include "output/TextFormat.h"

#include "analyzer/AnalyzerHelpers.h"

namespace app {

std::string NumberText(U64 value, DisplayBase base, U32 bits) {
    char text[128];
    AnalyzerHelpers::GetNumberString(value, base, bits, text, sizeof text);
    return text;
}

std::string TimeText(U64 sample, U32 sampleRateHz) {
    char text[128];
    AnalyzerHelpers::GetTimeString(sample, 0, sampleRateHz, text, sizeof text);
    return text;
}

}  // namespace app
