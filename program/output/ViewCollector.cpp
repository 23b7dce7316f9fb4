/*
 * Gathers the frames, markers, packets and answers of a run and hands them over as one ViewModel.
 * Repeated strings are stored once: a frame holds an index into the table of types, a packet holds
 * indices into a table of texts. The end of a batch calls AskTexts, which fills in the types added
 * since the last call. Finish does so once more, cuts each list to the window and moves it out,
 * which leaves the collector spent.
 */
#include "output/ViewCollector.h"

#include <algorithm>

#include "output/AnswerText.h"
#include "output/Summary.h"
#include "output/TextFormat.h"
#include "packets/MeaningText.h"
#include "packets/PacketText.h"
#include "railcom/FourOfEight.h"
#include "vocabulary/FrameKind.h"

namespace app {

// An id is a position in types, and typeExample grows in step with it, so typeExample[id] is the
// first frame seen of that type. The key takes all the flags while the type keeps only the error
// bit, so two types can differ in nothing but their texts.
std::uint32_t ViewCollector::TypeOf(const FrameView& view) {
    const Frame& frame = view.frame;
    const auto key = std::make_tuple(frame.frameKind, frame.frameFlags, frame.dataValue);
    const auto known = typeIds.find(key);
    if (known != typeIds.end()) {
        return known->second;
    }
    view::FrameType type;
    type.kind = frame.frameKind;
    type.flagged = (frame.frameFlags & FrameErrorFlag) != 0;
    type.kindWord = KindWord(frame.frameKind);
    const auto id = static_cast<std::uint32_t>(types.size());
    types.push_back(std::move(type));
    typeExample.push_back(view.index);
    typeIds.emplace(key, id);
    return id;
}

namespace {

// The plug-in's strings are 8-bit text, one character a byte (its ASCII base
// shows any byte as one); the page's texts are UTF-8, like the program's own.
std::string Utf8Of(const std::string& plugin) {
    std::string text;
    text.reserve(plugin.size());
    for (const char c : plugin) {
        // Plain char may be signed; without the cast a byte from 0x80 up could compare as negative
        // and shift wrongly.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            text += c;
        } else {
            // Two bytes are enough for any value below 0x100: 0xE9 becomes 0xC3 0xA9.
            text += static_cast<char>(0xC0 | (byte >> 6));
            text += static_cast<char>(0x80 | (byte & 0x3F));
        }
    }
    return text;
}

}  // namespace

void ViewCollector::AskTexts() {
    // typesAsked marks how far the texts are filled in: with 3 types known and 2 added by this
    // batch, only ids 3 and 4 are asked for.
    for (std::size_t id = typesAsked; id < types.size(); ++id) {
        for (std::size_t base = 0; base < view::BaseCount; ++base) {
            const auto displayBase = static_cast<DisplayBase>(base);
            view::FrameTexts& texts = types[id].texts[base];
            texts.bubbles.clear();
            for (const std::string& bubble : session.BubbleTexts(typeExample[id], displayBase)) {
                texts.bubbles.push_back(Utf8Of(bubble));
            }
            const std::vector<std::string> table =
                session.FrameTableTexts(typeExample[id], displayBase);
            // Only the last of the table's strings is kept as the value.
            texts.value = table.empty() ? std::string() : Utf8Of(table.back());
        }
    }
    typesAsked = types.size();
}

void ViewCollector::WriteFrame(const FrameView& view) {
    // Comes before the window test so that a frame outside the window still registers its type.
    const std::uint32_t type = TypeOf(view);
    if (!Reaches(view.frame.startSample, view.frame.endSample)) return;
    frames.push_back({view.frame.startSample, view.frame.endSample, type});
}

void ViewCollector::WriteMarker(const hostside::Marker& marker) {
    // A marker has no length, so it is tested as a span of one sample.
    if (!Reaches(marker.sample, marker.sample + 1)) return;
    markers.push_back({marker.sample, static_cast<std::uint32_t>(marker.type)});
}

namespace {

std::string BytesText(const packets::Packet& packet) {
    std::string text;
    for (const std::uint8_t byte : packet.Bytes()) {
        text += (text.empty() ? "" : " ") + NumberText(byte, Hexadecimal, 8);
    }
    return text;
}

}  // namespace

std::uint32_t ViewCollector::TextId(std::string_view text) {
    // A new text gets the current size of packetTexts as its id, which is where the next line puts
    // it; map and vector must grow together. Texts A, B, A get ids 0, 1, 0.
    const auto [at, added] = packetTextIds.try_emplace(
        std::string(text), static_cast<std::uint32_t>(packetTexts.size()));
    if (added) packetTexts.push_back(at->first);
    return at->second;
}

void ViewCollector::WritePacket(const packets::Packet& packet, const packets::Reading& reading) {
    // A packet of no length counts as one sample. One at 100 to 100 would otherwise fail the test
    // for a window starting at 100, since its end is not past the window's first sample.
    if (!Reaches(packet.start, std::max(packet.end, packet.start + 1))) return;
    view::ViewPacket shown;
    shown.start = packet.start;
    shown.end = std::max(packet.end, packet.start + 1);
    using Text = view::ViewPacket::Text;
    shown.texts[Text::Kind] =
        TextId(reading.meaningful ? packets::KindWord(reading.meaning.kind) : "");
    // TextId copies a new text into its own storage, so a view that lasts only for this statement
    // is enough.
    shown.texts[Text::Address] = TextId(
        reading.meaningful ? std::string_view(packets::WhoText(reading.meaning).View()) : "");
    shown.texts[Text::Meaning] = TextId(packets::PacketSummaryText(packet, reading).View());
    shown.texts[Text::Bytes] = TextId(BytesText(packet));
    shown.texts[Text::Faults] = TextId(packets::FaultText(packet).View());
    packets.push_back(shown);
}

namespace {

// What a byte's 4-of-8 code stands for: its 6-bit value, or the special
// code's word.
std::string SymbolText(const railcom::Code& code) {
    std::string text = code.symbol.kind == railcom::SymbolKind::Value
                           ? std::to_string(code.symbol.value)
                           : std::string(railcom::SymbolWord(code.symbol.kind));
    if (code.framingError) text += ", framing";
    return text;
}

void AddCodes(const railcom::Channel& channel, std::uint8_t number, view::ViewAnswer& shown) {
    for (const railcom::Code& code : channel.Codes()) {
        const bool bad = code.framingError || code.symbol.kind == railcom::SymbolKind::Invalid;
        shown.codes.push_back({code.start, std::max(code.end, code.start + 1), number, code.code,
                               SymbolText(code), bad});
    }
}

}  // namespace

void ViewCollector::WriteAnswer(const AnswerEvent& event) {
    const railcom::CutoutAnswer& answer = event.answer;
    view::ViewAnswer shown;
    shown.start = answer.start;
    shown.end = std::max(answer.end, answer.start + 1);
    shown.text = AnswerText(event);
    shown.faulty = answer.faultsSeen > 0 || answer.faultCount > 0;
    AddCodes(answer.channel1, 1, shown);
    AddCodes(answer.channel2, 2, shown);
    // The codes were added channel by channel; this puts both channels in one time order.
    std::sort(shown.codes.begin(), shown.codes.end(),
              [](const auto& a, const auto& b) { return a.start < b.start; });
    answers.push_back(std::move(shown));
}

namespace {

// What reaches into the window, taken out of items (moved, not copied: a
// page of a long capture holds hundreds of thousands).
template <typename Item, typename Start, typename End>
std::vector<Item> Inside(std::vector<Item>& items, SampleWindow window, Start start, End end) {
    // Both ends are half-open: for the window [100, 200) an item ending at 100 is dropped and one
    // starting at 199 is kept.
    std::erase_if(items, [&](const Item& item) {
        return end(item) <= window.first || start(item) >= window.end;
    });
    return std::move(items);
}

}  // namespace

view::ViewModel ViewCollector::Finish(SampleWindow window) {
    // Types may have been added since the last batch ended, and their texts are still empty.
    AskTexts();
    view::ViewModel model;
    model.firstSample = window.first;
    model.endSample = window.end;
    // All types are handed over, even those with no frame left in the window, because the frames
    // refer to them by index.
    model.frameTypes = types;
    const auto startOf = [](const auto& item) { return item.start; };
    const auto endOf = [](const auto& item) { return item.end; };
    model.frames = Inside(frames, window, startOf, endOf);
    model.packets = Inside(packets, window, startOf, endOf);
    model.packetTexts = std::move(packetTexts);
    model.answersRead = answersRead;
    model.answers = Inside(answers, window, startOf, endOf);
    const auto sampleOf = [](const view::ViewMarker& marker) { return marker.sample; };
    const auto pastSample = [](const view::ViewMarker& marker) { return marker.sample + 1; };
    model.markers = Inside(markers, window, sampleOf, pastSample);
    // Markers can arrive out of time order; the stable sort keeps those on one sample in the order
    // they came.
    std::stable_sort(model.markers.begin(), model.markers.end(),
                     [](const auto& a, const auto& b) { return a.sample < b.sample; });
    // The map serves as a sorted set, so each marker type present is listed once, in ascending
    // order.
    std::map<std::uint32_t, bool> seen;
    for (const view::ViewMarker& marker : model.markers) seen[marker.type] = true;
    for (const auto& [type, _] : seen) model.markerKinds.push_back({type, MarkerName(type)});

    return model;
}

}  // namespace app
