/*
 * Prints the layout state as a text block by walking its maps in key order: locos, then
 * accessories, then CVs. Each row is put together in ShortText pieces and goes out through Line,
 * which keeps the columns aligned. A layout with nothing in it gets a single line instead.
 */
#include "packets/LayoutText.h"

#include <iomanip>

#include "packets/MeaningText.h"

namespace packets {

namespace {

void Line(std::ostream& out, std::string_view who, std::string_view what) {
    // The width applies to the next item only, so it must stand right before who; a longer name is
    // not cut but pushes the rest along.
    out << "  " << std::left << std::setw(21) << who << " " << what << "\n";
}

std::string_view OpWords(CvOp op) {
    switch (op) {
        case CvOp::Verify:
        case CvOp::BitVerify:
            return " (verified)";
        // Covers plain and bit writes; reads do not come here because Layout::Apply stores none.
        default:
            return " (written)";
    }
}

ShortText CvOwnerText(const CvOwner& owner) {
    ShortText text;
    switch (owner.space) {
        case Space::Service:
            return text.Add("service mode");
        case Space::Loco:
            text.Add("loco ").Number(owner.address);
            if (owner.longAddress) text.Add(" (long)");
            return text;
        case Space::Broadcast:
            return text.Add("broadcast");
        default:
            return text.Add("accessory decoder ").Number(owner.address);
    }
}

void PrintLocos(const Layout& layout, std::ostream& out) {
    // The key starts with the long-address flag, so short addresses come before long ones.
    for (const auto& [key, loco] : layout.Locos()) {
        ShortText who;
        who.Add("loco ").Number(key.second);
        if (key.first) who.Add(" (long)");
        ShortText what;
        if (loco.hasSpeed) AddSpeed(what, loco.speed);
        ShortText functions;
        AddFunctions(functions, 0, loco.functions);
        // The separator is needed only after a speed; a loco known just by its functions starts
        // with them.
        if (!functions.Empty()) what.Add(what.Empty() ? "" : "; ").Add(functions.View());
        Line(out, who.View(), what.View());
    }
}

void PrintAccessories(const Layout& layout, std::ostream& out) {
    for (const auto& [key, accessory] : layout.Accessories()) {
        ShortText who;
        who.Add("accessory ").Number(accessory.userAddress);
        ShortText what;
        // Decoder and pair come from the key, as the state holds only the user address. Rows
        // follow the key too, basic decoders before extended ones.
        what.Add("decoder ").Number(std::get<1>(key)).Add(" pair ").Number(std::get<2>(key));
        if (accessory.extended) {
            what.Add(": aspect ").Number(accessory.aspect);
        } else {
            what.Add(": output ").Number(accessory.output).Add(accessory.active ? " on" : " off");
        }
        Line(out, who.View(), what.View());
    }
}

void PrintCvs(const Layout& layout, std::ostream& out) {
    for (const auto& [slot, cv] : layout.Cvs()) {
        ShortText what;
        what.Add(slot.isRegister ? "register " : "CV").Number(slot.number);
        // For a bit operation the value is that bit's, not the whole CV's, as in "CV29 bit 5 = 1
        // (written)".
        if (cv.op == CvOp::BitWrite || cv.op == CvOp::BitVerify) what.Add(" bit ").Number(cv.bit);
        what.Add(" = ").Number(cv.value).Add(OpWords(cv.op));
        // The owner's text is a temporary that lives until Line returns, so its view stays valid
        // for the call.
        Line(out, CvOwnerText(slot.owner).View(), what.View());
    }
}

}  // namespace

void PrintLayout(const Layout& layout, std::ostream& out) {
    if (layout.Empty()) {
        out << "layout:         no locos, accessories or CVs seen\n";
        return;
    }
    out << "layout:\n";
    PrintLocos(layout, out);
    PrintAccessories(layout, out);
    PrintCvs(layout, out);
}

}  // namespace packets
