// File content shown in messages: control bytes and invalid UTF-8 escaped,
// printable text (UTF-8 included) as it is, long text cut to an excerpt.
#include <gtest/gtest.h>

#include <string>

#include "capture/QuotedText.h"

namespace {

using capture::EscapedMessage;
using capture::QuotedText;

struct Row {
    std::string fileText;
    std::string shown;
};

TEST(QuotedText, EscapesWhatCouldDriveTheTerminalAndKeepsPrintableText) {
    const Row rows[] = {
        {"probe1", "'probe1'"},
        {"\x1b]0;owned\x07", "'\\x1b]0;owned\\x07'"},   // sets a terminal's title
        {"\x1b[31mred", "'\\x1b[31mred'"},              // colours
        {std::string("a\0b", 3), "'a\\x00b'"},          // a NUL cuts no message short
        {"tab\there\r\n", "'tab\\x09here\\x0d\\x0a'"},  // one line stays one line
        {"\x7f", "'\\x7f'"},                            // DEL
        {"\xc2\x9b"
         "2J",
         "'\\xc2\\x9b2J'"},  // C1 control sequence introducer
        {"caf\xc3\xa9 \xce\xbcs \xe2\x82\xac \xf0\x9f\x9a\x82",
         "'caf\xc3\xa9 \xce\xbcs \xe2\x82\xac \xf0\x9f\x9a\x82'"},
        {"\x97\xff\xfe", "'\\x97\\xff\\xfe'"},           // not UTF-8 at all
        {"\xc3", "'\\xc3'"},                             // sequence cut at the end
        {"\xc0\xaf", "'\\xc0\\xaf'"},                    // overlong '/'
        {"\xed\xa0\x80", "'\\xed\\xa0\\x80'"},           // a surrogate
        {"\xf4\x90\x80\x80", "'\\xf4\\x90\\x80\\x80'"},  // beyond U+10FFFF
        {"", "''"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(QuotedText(row.fileText), row.shown);
    }
}

TEST(QuotedText, LongContentIsCutToAnExcerpt) {
    const std::string line(1 << 20, 'x');
    const std::string shown = QuotedText(line);
    EXPECT_EQ(shown, "'" + std::string(capture::QuotedTextLimit, 'x') + "...'");
    // Escapes count by what they show, and a multi-byte character is never split.
    const std::string binary(1000, '\x01');
    EXPECT_LE(QuotedText(binary).size(), capture::QuotedTextLimit + 8);
    std::string accents;
    for (int i = 0; i < 100; ++i) accents += "\xc3\xa9";
    const std::string cut = QuotedText(accents);
    EXPECT_EQ(cut, "'" + accents.substr(0, 2 * capture::QuotedTextLimit) + "...'");
}

TEST(QuotedText, WholeMessagesAreEscapedWithoutLimit) {
    const std::string message = std::string(200, 'm') + "\x1b[2J";
    EXPECT_EQ(EscapedMessage(message), std::string(200, 'm') + "\\x1b[2J");
}

}  // namespace
