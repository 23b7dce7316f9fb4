// The glitches that reach into a window, gathered as the pass finds them.
// A real signal has a few, and the page marks each; a signal that is nothing
// but short pulses has one at every edge. So the first ones are kept whole,
// and those after them are counted in the columns of the page's widest view,
// neighbouring columns joined into one block: memory is bounded by the page,
// not by the capture. The columns are laid out as EdgeSummary's are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "view/ViewModel.h"

namespace view {

class GlitchSummary {
public:
    static constexpr std::size_t KeptWhole = 1u << 16;

    // The window is samples [first, end); layoutEnd: where it is expected to
    // end (0: not known), which sets the columns' width.
    GlitchSummary(std::uint64_t first, std::uint64_t end, std::uint64_t layoutEnd,
                  std::size_t keptWhole = KeptWhole, std::uint64_t columns = 8192);

    // A glitch of width samples from start; in order of start.
    void Add(std::uint64_t start, std::uint64_t width);

    std::uint64_t Count() const { return whole.size() + counted; }
    const std::vector<SampleSpan>& Whole() const { return whole; }
    // Those after the whole ones, as blocks of columns (narrowest and widest
    // glitch in each), for a window ending at windowEnd.
    std::vector<DenseBlock> Counted(std::uint64_t windowEnd) const;

private:
    struct Column {
        std::uint64_t count = 0;
        std::uint64_t narrowest = ~std::uint64_t{0};
        std::uint64_t widest = 0;
    };
    void Widen();

    const std::uint64_t first;
    const std::uint64_t end;
    const std::size_t keptWhole;
    const std::uint64_t columnCount;
    std::uint64_t width = 1;  // samples a column
    std::vector<SampleSpan> whole;
    std::uint64_t counted = 0;
    std::vector<Column> columns;
};

}  // namespace view
