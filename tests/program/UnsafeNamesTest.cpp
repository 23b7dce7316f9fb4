// A file name with an escape sequence and a byte that is not UTF-8 (a Latin-1
// 'café'): whatever the program writes about it, on standard output, standard
// error, into an SVG plot or a page, is valid UTF-8 without a control byte,
// so it neither drives the terminal nor breaks the markup.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace {

// Valid UTF-8 (no overlong form, no surrogate) with no control byte but a
// line end or a tab; the offset of the first bad byte, or npos.
std::size_t FirstUnsafeByte(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\n' && byte != '\t' && byte != '\r') || byte == 0x7F)
                return i;
            ++i;
            continue;
        }
        const std::size_t length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC2 ? 2 : 0;
        if (length == 0 || byte > 0xF4 || i + length > text.size()) return i;
        unsigned code = byte & (0x7F >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return i;
            code = code << 6 | (next & 0x3F);
        }
        const unsigned least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return i;
        i += length;
    }
    return std::string::npos;
}

}  // namespace

TEST(UnsafeNames, EveryTextWrittenAboutANameIsSafeUtf8) {
    ScratchDir dir;
    const std::string name = dir / "caf\xE9\x1B[31m\x07";
    const Outcome made = RunProgram({"simulate", "-o", name + ".sr", "--duration", "50ms"});
    ASSERT_EQ(made.status, 0) << made.err;
    struct Case {
        std::vector<std::string> args;
        std::string file;  // written by the run, checked too; empty: none
    };
    const std::vector<Case> cases{
        {{"simulate", "-o", name + ".vcd", "--duration", "20ms"}, ""},
        {{"timing", name + ".sr", "--plot", name + ".svg"}, name + ".svg"},
        {{"timing", name + ".sr", "--json"}, ""},
        {{"view", name + ".sr", "-o", name + ".html"}, name + ".html"},
        {{"decode", name + ".sr", "--quiet"}, ""},
        {{"decode", name + ".missing"}, ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.args[0] + " " + test.args[1]);
        const Outcome run = RunProgram(test.args);
        ASSERT_FALSE(run.out.empty() && run.err.empty());
        EXPECT_EQ(FirstUnsafeByte(run.out), std::string::npos) << run.out;
        EXPECT_EQ(FirstUnsafeByte(run.err), std::string::npos) << run.err;
        if (!test.file.empty()) {
            ASSERT_EQ(run.status, 0) << run.err;
            const std::string written = ReadFile(test.file);
            EXPECT_EQ(FirstUnsafeByte(written), std::string::npos);
            // The name is shown, escaped as on standard error.
            EXPECT_NE(written.find("caf\\xe9\\x1b[31m\\x07"), std::string::npos);
        }
    }
}
