/*
 * Packs a view model into a JSON header and one base64 blob of gzipped bytes. Each part of the
 * model becomes its own byte stream of variable-length numbers, and strings are replaced by
 * numbers into a text table that the parts share. The streams are joined without separators, so a
 * reader needs the sizes and counts in the header to take them apart. Stream order and header
 * fields therefore have to change together with whatever reads them.
 */
#include "view/PageData.h"

#include <map>
#include <sstream>

#include "view/Base64.h"
#include "view/ByteStream.h"
#include "view/Gzip.h"

namespace view {

namespace {

// Every text of the page once, each referred to by its number.
class TextTable {
public:
    std::uint64_t Id(const std::string& text) {
        // ids.size() is taken before the insertion, so new texts get 0, 1, 2 and so on. Only a new
        // text is written to the stream, which keeps its number equal to its position there.
        const auto [at, added] = ids.try_emplace(text, ids.size());
        if (added) stream.Text(text);
        return at->second;
    }
    std::size_t Count() const { return ids.size(); }
    const ByteStream& Stream() const { return stream; }

private:
    std::map<std::string, std::uint64_t> ids;
    ByteStream stream;
};

ByteStream FrameTypes(const ViewModel& model, TextTable& texts) {
    ByteStream out;
    for (const FrameType& type : model.frameTypes) {
        out.Number(type.kind);
        out.Number(type.flagged ? 1 : 0);
        out.Number(texts.Id(type.kindWord));
        for (const FrameTexts& base : type.texts) {
            out.Number(texts.Id(base.value));
            // Bubbles vary in number, so their count goes ahead of them.
            out.Number(base.bubbles.size());
            for (const std::string& bubble : base.bubbles) out.Number(texts.Id(bubble));
        }
    }
    return out;
}

// Starts as differences from the one before: most take a byte or two.
ByteStream Frames(const ViewModel& model) {
    ByteStream out;
    std::uint64_t previous = model.firstSample;
    for (const ViewFrame& frame : model.frames) {
        // The subtraction is unsigned: starts must not descend or lie before firstSample, or the
        // difference wraps to a huge number.
        out.Number(frame.start - previous);
        out.Number(frame.end - frame.start);
        out.Number(frame.type);
        previous = frame.start;
    }
    return out;
}

ByteStream Edges(const ViewModel& model) {
    ByteStream out;
    std::uint64_t previous = model.firstSample;
    for (const std::uint64_t edge : model.edges) {
        out.Number(edge - previous);
        previous = edge;
    }
    return out;
}

ByteStream Markers(const ViewModel& model, TextTable& texts) {
    ByteStream out;
    // The kinds share the stream with the markers and come first; the header's markerKinds count
    // tells where they end.
    for (const MarkerKind& kind : model.markerKinds) {
        out.Number(kind.type);
        out.Number(texts.Id(kind.name));
    }
    std::uint64_t previous = model.firstSample;
    for (const ViewMarker& marker : model.markers) {
        out.Number(marker.sample - previous);
        out.Number(marker.type);
        previous = marker.sample;
    }
    return out;
}

ByteStream Packets(const ViewModel& model, TextTable& texts) {
    ByteStream out;
    std::uint64_t previous = model.firstSample;
    for (const ViewPacket& packet : model.packets) {
        out.Number(packet.start - previous);
        out.Number(packet.end - packet.start);
        for (const std::string* text :
             {&packet.kind, &packet.address, &packet.meaning, &packet.bytes, &packet.faults}) {
            out.Number(texts.Id(*text));
        }
        previous = packet.start;
    }
    return out;
}

}  // namespace

PageData EncodePageData(const ViewModel& model) {
    TextTable texts;
    // The first text added, so the title is number 0.
    texts.Id(model.title);
    // The calls that take texts still add to the table, so all of them must come before its count
    // and size go into the header.
    const ByteStream types = FrameTypes(model, texts);
    const ByteStream frames = Frames(model);
    const ByteStream edges = Edges(model);
    const ByteStream markers = Markers(model, texts);
    const ByteStream packets = Packets(model, texts);

    // The order here is the order the page reads them in.
    const ByteStream* streams[] = {&texts.Stream(), &types, &frames, &edges, &markers, &packets};
    std::string all;
    std::ostringstream header;
    header << "{\"version\":1,\"rate\":" << model.sampleRateHz << ",\"first\":" << model.firstSample
           << ",\"end\":" << model.endSample << ",\"level\":" << (model.levelAtFirst ? 1 : 0)
           << ",\"base\":" << model.defaultBase << ",\"texts\":" << texts.Count()
           << ",\"frameTypes\":" << model.frameTypes.size() << ",\"frames\":" << model.frames.size()
           << ",\"edges\":" << model.edges.size() << ",\"markerKinds\":" << model.markerKinds.size()
           << ",\"markers\":" << model.markers.size() << ",\"packets\":" << model.packets.size()
           << ",\"streams\":[";
    const char* separator = "";
    for (const ByteStream* stream : streams) {
        // Sizes are those of the bytes before compression, as the joined streams are gzipped as
        // one.
        header << separator << stream->Size();
        separator = ",";
        all += stream->Bytes();
    }
    header << "]}";
    return {header.str(), Base64(Gzip(all))};
}

}  // namespace view
