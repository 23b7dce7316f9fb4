/*
 * Stores the glitches that touch one window in two ways: as spans until keptWhole is reached, then
 * as counts in columns of equal width. Add calls Widen whenever a glitch starts beyond the last
 * allowed column, so width only grows. Counted reads the columns without changing them.
 */
#include "view/GlitchSummary.h"

#include <algorithm>

namespace view {

GlitchSummary::GlitchSummary(std::uint64_t first, std::uint64_t end, std::uint64_t layoutEnd,
                             std::size_t keptWhole, std::uint64_t columns)
    : first(first),
      end(end),
      keptWhole(keptWhole),
      columnCount(std::max<std::uint64_t>(1, columns)) {
    if (layoutEnd != 0) {
        const std::uint64_t length = std::max(layoutEnd, first + 1) - first;
        // Rounded up so that the columns cover the whole length: 20000 samples in 8192 columns
        // give a width of 3.
        width = std::max<std::uint64_t>(1, (length + columnCount - 1) / columnCount);
    }
}

void GlitchSummary::Add(std::uint64_t start, std::uint64_t glitchWidth) {
    const std::uint64_t stop = std::max(start + glitchWidth, start + 1);
    if (stop <= first || start >= end) return;
    if (whole.size() < keptWhole) {
        whole.push_back({start, stop});
        return;
    }
    // A glitch that began before the window goes into column 0; subtracting first from its own
    // start would wrap.
    const std::uint64_t at = std::max(start, first) - first;
    while (at / width >= columnCount) Widen();
    const std::uint64_t index = at / width;
    if (index >= columns.size()) columns.resize(index + 1);
    Column& column = columns[index];
    ++column.count;
    column.narrowest = std::min(column.narrowest, glitchWidth);
    column.widest = std::max(column.widest, glitchWidth);
    ++counted;
}

void GlitchSummary::Widen() {
    // Old columns 2k and 2k+1 become column k; rounding up keeps an odd last one.
    std::vector<Column> joined((columns.size() + 1) / 2);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Column& into = joined[i / 2];
        into.count += columns[i].count;
        into.narrowest = std::min(into.narrowest, columns[i].narrowest);
        into.widest = std::max(into.widest, columns[i].widest);
    }
    columns = std::move(joined);
    width *= 2;
}

std::vector<DenseBlock> GlitchSummary::Counted(std::uint64_t windowEnd) const {
    std::vector<DenseBlock> blocks;
    const std::uint64_t shownEnd = std::max(windowEnd, first + 1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        if (column.count == 0) continue;
        const std::uint64_t start = first + i * width;
        const std::uint64_t stop = std::min(shownEnd, start + width);
        // With first 100 and width 4, filled columns 0, 1 and 3 give blocks [100, 108) and [112,
        // 116).
        if (blocks.empty() || blocks.back().end != start) {
            blocks.push_back({start, stop, 0, column.narrowest, column.widest});
        }
        DenseBlock& block = blocks.back();
        block.end = stop;
        block.count += column.count;
        block.narrowest = std::min(block.narrowest, column.narrowest);
        block.widest = std::max(block.widest, column.widest);
    }
    return blocks;
}

}  // namespace view
