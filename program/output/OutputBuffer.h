// Text on its way to an output stream, gathered and written in large pieces
// (at the end of each batch of results, or whenever a piece is full) instead
// of one write a line.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "analyzer/AnalyzerTypes.h"

namespace app {

class OutputBuffer {
public:
    explicit OutputBuffer(std::ostream& out);

    void Append(std::string_view piece) { text.append(piece); }
    void Append(char c) { text.push_back(c); }
    void AppendNumber(U64 value);
    // piece in a column of width characters, to the left or to the right.
    void AppendPadded(std::string_view piece, std::size_t width, bool left);
    std::size_t Size() const { return text.size(); }
    std::string& Text() { return text; }

    // Writes the text once a piece is full.
    void WriteIfFull() {
        if (text.size() >= PieceBytes) Write();
    }
    // Writes what is gathered and flushes the stream, so a pipe reader sees it.
    void Flush();
    std::ostream& Stream() { return out; }

private:
    static constexpr std::size_t PieceBytes = 64 * 1024;
    void Write();

    std::ostream& out;
    std::string text;
};

}  // namespace app
