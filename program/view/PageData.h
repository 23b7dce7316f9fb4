// The data part of a page: the view model as a few streams of numbers and
// texts, gzipped and in base64, with a header of plain numbers that tells the
// page's script how to read them.
#pragma once

#include <string>

#include "view/EdgeSummary.h"
#include "view/ViewModel.h"

namespace view {

struct PageData {
    std::string header;  // a JSON object of numbers only
    std::string blob;    // base64 of the gzipped streams
};

// The edges go in as their summary allows (EdgeSummary.h).
PageData EncodePageData(const ViewModel& model);

}  // namespace view
