#include "view/EdgeSummary.h"

#include <algorithm>
#include <optional>

namespace view {

namespace {

class Summariser {
public:
    Summariser(const ViewModel& model, std::uint64_t origin, EdgeBudget budget)
        : first(model.firstSample),
          end(std::max(model.endSample, model.firstSample + 1)),
          width(std::max<std::uint64_t>(1, (end - first + budget.columns - 1) / budget.columns)),
          perColumn(std::max<std::uint64_t>(1, budget.edgesAtMost / budget.columns)),
          previous(origin) {
        column.reserve(perColumn + 1);
    }

    void Run(const EdgeList& edges) {
        const std::size_t count = edges.Count();
        std::size_t i = 0;
        while (i < count) {
            const std::uint64_t index = ColumnOf(edges.At(i));
            column.clear();
            std::uint64_t inColumn = 0;
            std::uint64_t last = 0;
            for (; i < count && ColumnOf(edges.At(i)) == index; ++i) {
                last = edges.At(i);
                if (inColumn++ <= perColumn) column.push_back(last);
            }
            if (inColumn > perColumn) {
                AddDense(index, inColumn, last);
            } else {
                CloseBlock();
                for (const std::uint64_t edge : column) Keep(edge);
            }
        }
        CloseBlock();
    }

    SummarisedEdges result;

private:
    std::uint64_t ColumnOf(std::uint64_t edge) const {
        return (std::max(edge, first) - first) / width;
    }

    void AddDense(std::uint64_t index, std::uint64_t edges, std::uint64_t last) {
        const std::uint64_t start = first + index * width;
        if (!block || block->end != start) {
            CloseBlock();
            block = DenseBlock{start, start, 0};
        }
        block->end = std::min(end, start + width);
        block->count += edges;
        blockLast = last;
    }

    void CloseBlock() {
        if (!block) return;
        if (block->count % 2 == 1) Keep(blockLast);
        result.dense.push_back(*block);
        block.reset();
    }

    void Keep(std::uint64_t edge) {
        result.stream.Number(edge - previous);
        previous = edge;
        ++result.kept;
    }

    const std::uint64_t first;
    const std::uint64_t end;
    const std::uint64_t width;      // samples a column
    const std::uint64_t perColumn;  // edges a column keeps at most
    std::uint64_t previous;
    std::vector<std::uint64_t> column;
    std::optional<DenseBlock> block;
    std::uint64_t blockLast = 0;
};

}  // namespace

SummarisedEdges SummariseEdges(const ViewModel& model, std::uint64_t origin, EdgeBudget budget) {
    Summariser summariser(model, origin, budget);
    if (model.edges == nullptr) return std::move(summariser.result);
    if (model.edges->Count() <= budget.edgesAtMost) {
        // Every edge fits: the page draws each one.
        std::uint64_t previous = origin;
        for (std::size_t i = 0; i < model.edges->Count(); ++i) {
            const std::uint64_t edge = model.edges->At(i);
            summariser.result.stream.Number(edge - previous);
            previous = edge;
        }
        summariser.result.kept = model.edges->Count();
        return std::move(summariser.result);
    }
    summariser.Run(*model.edges);
    return std::move(summariser.result);
}

}  // namespace view
