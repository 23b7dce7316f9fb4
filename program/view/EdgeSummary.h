// A window's edges as a page can hold them, gathered as the edges pass: the
// run keeps none of them for the page. A signal that toggles every few
// samples has far more edges than any view can draw one by one, and each
// costs the page (and the browser) bytes: where one column of the page's
// widest view holds more than its share of the page's edges, the column is
// kept as a dense block (its span, how many edges it holds, its narrowest
// and widest pulse) instead. Neighbouring dense columns make one block. A
// block keeps its last edge when it holds an odd number, so the level after
// it, which the page reads from the number of edges before a sample, stays
// the signal's own.
//
// Memory is bounded by the budget, not by the capture: every edge is kept
// (a byte or two each) only while the window holds no more than the page
// keeps, and beyond that each column holds its counts and at most its share
// of edges. When the window's length is not known before its edges come
// (standard input, a text format), the columns start one sample wide and
// double, neighbours joined, whenever an edge falls past the last.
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

class EdgeSummary {
public:
    // The window's edges are those after first and before end (no bound: the
    // largest number). layoutEnd: where the window is expected to end, which
    // sets the columns' width; 0 when it is not known.
    EdgeSummary(std::uint64_t first, std::uint64_t end, std::uint64_t layoutEnd,
                EdgeBudget budget = {});

    // Edges in ascending order, each after those given before; those outside
    // the window count only towards the level.
    void Add(const std::uint64_t* edges, std::size_t count);

    // Edges inside the window, and at or before its first sample.
    std::uint64_t Count() const { return count; }
    std::uint64_t UpToFirst() const { return upToFirst; }
    // Whether more edges lie inside than the page keeps one by one.
    bool Summarised() const { return count > budget.edgesAtMost; }

    // The edges for a page whose streams count from origin (at or before the
    // first edge inside), its window ending at windowEnd; all of them when
    // they fit.
    SummarisedEdges Result(std::uint64_t origin, std::uint64_t windowEnd) const;

private:
    struct Column {
        std::uint64_t count = 0;
        std::uint64_t last = 0;  // its last edge
        std::uint64_t narrowest = ~std::uint64_t{0};
        std::uint64_t widest = 0;
    };

    void AddInside(std::uint64_t edge);
    void EnterColumn(std::uint64_t edge);
    void Widen();
    std::uint64_t ColumnStart(std::uint64_t index) const { return first + index * width; }

    const std::uint64_t first;
    const std::uint64_t end;
    const EdgeBudget budget;
    const std::uint64_t perColumn;  // edges a column keeps at most
    std::uint64_t width;            // samples a column
    std::uint64_t count = 0;
    std::uint64_t upToFirst = 0;
    std::uint64_t previous = 0;  // the edge before, inside the window or not (0: none)

    // Every edge inside, each after the one before it (the first after
    // first), while there are at most edgesAtMost.
    ByteStream all;
    std::uint64_t allLast = 0;
    // The columns up to the current one, and the edges of those that hold no
    // more than their share, each after the one before (the first after first).
    std::vector<Column> columns;
    ByteStream sparse;
    std::uint64_t sparseLast = 0;
    std::size_t currentAt = 0;           // where the current column's edges begin in sparse
    std::uint64_t sparseLastBefore = 0;  // sparseLast before them
    std::uint64_t columnEnd = 0;         // the current column's end (0: none yet)
};

}  // namespace view
