// One frame's bubble or table text asked of the plug-in: the request, then
// the string the host shows picked from the list the request filled.
#pragma once

#include <string>

#include "ResultStringList.h"
#include "analyzer/AnalyzerResults.h"

// The longest of the frame's bubble strings (the host draws it when there is
// room for all); empty when the plug-in gives none. The plug-in empties the
// list itself before it adds a bubble's strings.
inline void LongestBubbleText(AnalyzerResults& results, const ResultStringList& list,
                              U64 frameIndex, Channel& channel, DisplayBase base,
                              std::string& text) {
    text.clear();
    results.BuildBubbleText(frameIndex, channel, base);
    const std::string* longest = nullptr;
    for (const std::string& candidate : list.Strings()) {
        if (longest == nullptr || candidate.size() > longest->size()) longest = &candidate;
    }
    if (longest != nullptr) text = *longest;
}

// The last string of the frame's table text; empty when there is none.
inline void LastTableText(AnalyzerResults& results, const ResultStringList& list, U64 frameIndex,
                          DisplayBase base, std::string& text) {
    text.clear();
    results.ClearResultStrings();
    results.BuildFrameTableText(frameIndex, base);
    if (!list.Empty()) text = list.Last();
}
