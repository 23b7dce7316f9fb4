/*
 * Matches the word given to --base exactly, letter case included; any word outside the five throws
 * UserError, so no default is silently chosen here.
 */
#include "commands/Options.h"

#include "commands/UserError.h"

namespace app {

DisplayBase ParseDisplayBase(const std::string& text) {
    if (text == "bin") return Binary;
    if (text == "dec") return Decimal;
    if (text == "hex") return Hexadecimal;
    if (text == "ascii") return Ascii;
    if (text == "asciihex") return AsciiHex;
    throw UserError("--base '" + text +
                    "' is not a display base; use bin, dec, hex, ascii or asciihex");
}

}  // namespace app
