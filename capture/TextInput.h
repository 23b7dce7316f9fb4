// Text of a capture file read a piece at a time, as whitespace-separated
// tokens (VCD) or as lines (CSV), counting lines for messages.
#pragma once

#include <string>
#include <vector>

#include "capture/InputFile.h"

namespace capture {

class TextInput {
public:
    explicit TextInput(const std::string& path);

    const std::string& Name() const { return input.Name(); }
    // The next token into token; false at the end. Line() is the token's line.
    bool NextToken(std::string& token);
    // The next line without its end (CR LF or LF); false at the end.
    bool NextLine(std::string& line);
    unsigned long Line() const { return line; }
    // Bytes read from the file so far and its size (0: not known), for progress.
    U64 BytesRead() const { return input.Offset(); }
    U64 Size() const { return input.Size(); }

private:
    bool Fill();
    bool Peek(char& c);

    InputFile input;
    std::vector<U8> buffer;
    std::size_t at = 0;
    std::size_t end = 0;
    unsigned long line = 0;      // of the last token or line returned
    unsigned long position = 1;  // line of the next character
};

}  // namespace capture
