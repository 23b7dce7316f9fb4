/*
 * Gathers a window's edges in one pass, in two forms at once: a full list, dropped once it
 * outgrows the budget, and columns that keep either their few edges or only their counts. Add
 * feeds AddInside, which enters columns as the edges advance and widens them when they run out.
 * Result then writes the full list if it survived, or else the sparse edges and dense blocks. Both
 * lists store differences, so whatever cuts or copies them must also restore the edge the next
 * difference counts from.
 */
#include "view/EdgeSummary.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

namespace view {

namespace {

// Reads back the numbers a ByteStream wrote, in order.
class NumberReader {
public:
    // Holds a reference: the bytes must outlive the reader and stay unchanged while it reads.
    explicit NumberReader(const std::string& bytes, std::size_t at = 0) : bytes(bytes), at(at) {}
    std::uint64_t Next() {
        std::uint64_t value = 0;
        for (unsigned shift = 0; at < bytes.size(); shift += 7) {
            const auto byte = static_cast<unsigned char>(bytes[at++]);
            value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) break;
        }
        return value;
    }
    std::size_t At() const { return at; }

private:
    const std::string& bytes;
    std::size_t at;
};

}  // namespace

EdgeSummary::EdgeSummary(std::uint64_t first, std::uint64_t end, std::uint64_t layoutEnd,
                         EdgeBudget budget)
    : first(first),
      end(end),
      budget(budget),
      perColumn(std::max<std::uint64_t>(1, budget.edgesAtMost / budget.columns)),
      width(1),
      allLast(first),
      sparseLast(first) {
    // The width is rounded up so that the columns cover the whole length: 8,193 samples over 8,192
    // columns give a width of 2. Without a layout end it stays 1 and Widen doubles it as needed.
    if (layoutEnd != 0) {
        const std::uint64_t length = std::max(layoutEnd, first + 1) - first;
        width = std::max<std::uint64_t>(1, (length + budget.columns - 1) / budget.columns);
    }
}

void EdgeSummary::Add(const std::uint64_t* edges, std::size_t edgeCount) {
    for (std::size_t i = 0; i < edgeCount; ++i) {
        const std::uint64_t edge = edges[i];
        if (edge <= first) {
            ++upToFirst;
        } else if (edge < end) {
            AddInside(edge);
        }
        // Kept for edges outside the window too, so the first pulse inside is measured from the
        // edge before it.
        previous = edge;
    }
}

void EdgeSummary::AddInside(std::uint64_t edge) {
    ++count;
    if (count <= budget.edgesAtMost) {
        all.Number(edge - allLast);
        allLast = edge;
    } else if (count == budget.edgesAtMost + 1) {
        all.Free();  // the columns say it from here on
    }
    if (edge >= columnEnd) EnterColumn(edge);
    Column& column = columns.back();
    ++column.count;
    column.last = edge;
    // A pulse belongs to the column its closing edge falls in, even if it began in an earlier one.
    if (previous != 0) {
        column.narrowest = std::min(column.narrowest, edge - previous);
        column.widest = std::max(column.widest, edge - previous);
    }
    // With the default budget the share is 2,097,152 / 8,192 = 256 edges; the 257th removes the
    // column's edges from sparse, and later ones are only counted.
    if (column.count <= perColumn) {
        sparse.Number(edge - sparseLast);
        sparseLast = edge;
    } else if (column.count == perColumn + 1) {
        // Dense: its edges are counted, not kept.
        sparse.Truncate(currentAt);
        sparseLast = sparseLastBefore;
    }
}

void EdgeSummary::EnterColumn(std::uint64_t edge) {
    while ((edge - first) / width >= budget.columns) Widen();
    const std::uint64_t index = (edge - first) / width;
    if (index + 1 > columns.size()) {
        // Columns passed over are created empty, so a column's index always gives its start.
        columns.resize(index + 1);
        currentAt = sparse.Size();
        sparseLastBefore = sparseLast;
    }
    columnEnd = ColumnStart(index + 1);
}

// Columns twice as wide: each pair joined, the edges of a pair that holds
// more than its share dropped.
void EdgeSummary::Widen() {
    // Rounded up: with an odd number, the last column has no partner and is carried over alone.
    std::vector<Column> joined((columns.size() + 1) / 2);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Column& into = joined[i / 2];
        const Column& from = columns[i];
        into.count += from.count;
        if (from.count > 0) into.last = from.last;
        into.narrowest = std::min(into.narrowest, from.narrowest);
        into.widest = std::max(into.widest, from.widest);
    }
    ByteStream kept;
    std::uint64_t keptLast = first;
    NumberReader read(sparse.Bytes());
    std::uint64_t readLast = first;
    // With no columns yet this wraps round, harmlessly, as the loop below does not run.
    const std::size_t lastJoinedFrom = 2 * (joined.size() - 1);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (i == lastJoinedFrom) {
            // The last joined column is the current one from here on.
            currentAt = kept.Size();
            // AddInside cuts back to this point if the joined column later outgrows its share.
            sparseLastBefore = keptLast;
        }
        // A dense column has nothing in sparse; reading for it would consume the next column's
        // edges.
        if (columns[i].count > perColumn) continue;  // none kept
        const bool keep = joined[i / 2].count <= perColumn;
        for (std::uint64_t k = 0; k < columns[i].count; ++k) {
            // Advances even for edges that are dropped, because the next stored difference counts
            // from them.
            readLast += read.Next();
            if (!keep) continue;
            kept.Number(readLast - keptLast);
            keptLast = readLast;
        }
    }
    sparse = std::move(kept);
    sparseLast = keptLast;
    columns = std::move(joined);
    width *= 2;
    columnEnd = columns.empty() ? 0 : ColumnStart(columns.size());
}

SummarisedEdges EdgeSummary::Result(std::uint64_t origin, std::uint64_t windowEnd) const {
    SummarisedEdges result;
    if (!Summarised()) {
        // Every edge fits: the page draws each one. Only the first counts
        // from somewhere else.
        result.kept = count;
        if (count == 0) return result;
        NumberReader read(all.Bytes());
        // The first difference was stored from first and is rebased to origin; the rest depend
        // only on their neighbours and are copied as bytes.
        result.stream.Number(first + read.Next() - origin);
        result.stream.Append(std::string_view(all.Bytes()).substr(read.At()));
        return result;
    }
    const std::uint64_t shownEnd = std::max(windowEnd, first + 1);
    std::uint64_t previousKept = origin;
    const auto keep = [&](std::uint64_t edge) {
        result.stream.Number(edge - previousKept);
        previousKept = edge;
        ++result.kept;
    };
    std::optional<DenseBlock> block;
    std::uint64_t blockLast = 0;
    const auto closeBlock = [&] {
        if (!block) return;
        // Leaves an even number of edges undrawn, which does not change the level: a block of 601
        // keeps its last and hides 600.
        if (block->count % 2 == 1) keep(blockLast);
        result.dense.push_back(*block);
        block.reset();
    };
    NumberReader read(sparse.Bytes());
    std::uint64_t readLast = first;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const Column& column = columns[i];
        if (column.count <= perColumn) {
            // Must come before this column's edges, as the block's kept edge is earlier and the
            // stream only counts forward.
            closeBlock();
            for (std::uint64_t k = 0; k < column.count; ++k) keep(readLast += read.Next());
            continue;
        }
        const std::uint64_t start = ColumnStart(i);
        if (!block || block->end != start) {
            closeBlock();
            block = DenseBlock{start, start, 0, column.narrowest, column.widest};
        }
        // The last column may reach past the window, so the block is cut at its end.
        block->end = std::min(shownEnd, start + width);
        block->count += column.count;
        block->narrowest = std::min(block->narrowest, column.narrowest);
        block->widest = std::max(block->widest, column.widest);
        blockLast = column.last;
    }
    closeBlock();
    return result;
}

}  // namespace view
