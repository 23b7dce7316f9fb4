// A window's edges as a page can hold them. A signal that toggles every few
// samples has far more edges than any view can draw one by one, and each
// costs the page (and the browser) bytes: where one column of the page's
// widest view holds more than its share of the page's edges, the column is
// kept as a dense block (its span and how many edges it holds) instead.
// Neighbouring dense columns make one block. A block keeps its last edge
// when it holds an odd number, so the level after it, which the page reads
// from the number of edges before a sample, stays the signal's own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "view/ByteStream.h"
#include "view/ViewModel.h"

namespace view {

struct EdgeBudget {
    std::uint64_t columns = 8192;          // the widest view, in pixel columns
    std::uint64_t edgesAtMost = 1u << 21;  // a window with more is summarised
};

struct SummarisedEdges {
    ByteStream stream;              // the kept edges, each after the one before
    std::size_t kept = 0;           // how many
    std::vector<DenseBlock> dense;  // in order of start
};

// The edges of model's window, from origin on; all of them when they fit.
SummarisedEdges SummariseEdges(const ViewModel& model, std::uint64_t origin, EdgeBudget budget);

}  // namespace view
