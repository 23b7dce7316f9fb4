// Writes a view model as one self-contained HTML page: style, script and data
// inline, nothing fetched from anywhere.
#pragma once

#include <ostream>

#include "view/ViewModel.h"

namespace view {

void WritePage(const ViewModel& model, std::ostream& out);

}  // namespace view
