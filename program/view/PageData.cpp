#include "view/PageData.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "view/Base64.h"
#include "view/ByteStream.h"
#include "view/Gzip.h"

namespace view {

namespace {

// Every text of the page once, each referred to by its number.
class TextTable {
public:
    std::uint64_t Id(const std::string& text) {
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
            out.Number(base.bubbles.size());
            for (const std::string& bubble : base.bubbles) out.Number(texts.Id(bubble));
        }
    }
    return out;
}

// The earliest sample the page names: a frame, packet or span that reaches
// into the window from before it starts there, and the streams count from it
// so that no difference is negative.
std::uint64_t Origin(const ViewModel& model) {
    std::uint64_t origin = model.firstSample;
    if (!model.frames.empty()) origin = std::min(origin, model.frames.front().start);
    if (!model.packets.empty()) origin = std::min(origin, model.packets.front().start);
    if (!model.cutouts.empty()) origin = std::min(origin, model.cutouts.front().start);
    if (!model.glitches.empty()) origin = std::min(origin, model.glitches.front().start);
    if (!model.glitchBlocks.empty()) {
        origin = std::min(origin, model.glitchBlocks.front().start);
    }
    if (!model.answers.empty()) origin = std::min(origin, model.answers.front().start);
    return origin;
}

// Starts as differences from the one before: most take a byte or two.
ByteStream Frames(const ViewModel& model, std::uint64_t origin) {
    ByteStream out;
    std::uint64_t previous = origin;
    for (const ViewFrame& frame : model.frames) {
        out.Number(frame.start - previous);
        out.Number(frame.end - frame.start);
        out.Number(frame.type);
        previous = frame.start;
    }
    return out;
}

// Dense blocks: each a start after the one before, a length, its edges and
// its narrowest and widest pulse.
ByteStream Blocks(const std::vector<DenseBlock>& blocks, std::uint64_t origin) {
    ByteStream out;
    std::uint64_t previous = origin;
    for (const DenseBlock& block : blocks) {
        out.Number(block.start - previous);
        out.Number(block.end - block.start);
        out.Number(block.count);
        out.Number(block.narrowest);
        out.Number(block.widest);
        previous = block.start;
    }
    return out;
}

SummarisedEdges EdgesOf(const EdgeSummary* edges, const ViewModel& model, std::uint64_t origin) {
    return edges ? edges->Result(origin, model.endSample) : SummarisedEdges();
}

// Rail P's edges, then rail N's.
ByteStream Rails(const ViewModel& model, std::uint64_t origin) {
    ByteStream out;
    out.Append(EdgesOf(model.railP, model, origin).stream.Bytes());
    out.Append(EdgesOf(model.railN, model, origin).stream.Bytes());
    return out;
}

ByteStream Markers(const ViewModel& model, TextTable& texts, std::uint64_t origin) {
    ByteStream out;
    for (const MarkerKind& kind : model.markerKinds) {
        out.Number(kind.type);
        out.Number(texts.Id(kind.name));
    }
    std::uint64_t previous = origin;
    for (const ViewMarker& marker : model.markers) {
        out.Number(marker.sample - previous);
        out.Number(marker.type);
        previous = marker.sample;
    }
    return out;
}

ByteStream Packets(const ViewModel& model, TextTable& texts, std::uint64_t origin) {
    ByteStream out;
    std::uint64_t previous = origin;
    for (const ViewPacket& packet : model.packets) {
        out.Number(packet.start - previous);
        out.Number(packet.end - packet.start);
        for (const std::uint32_t text : packet.texts) out.Number(texts.Id(model.packetTexts[text]));
        previous = packet.start;
    }
    return out;
}

// Cutouts, then glitches: each a start after the one before and a length.
ByteStream Timing(const ViewModel& model, std::uint64_t origin) {
    ByteStream out;
    for (const auto* spans : {&model.cutouts, &model.glitches}) {
        std::uint64_t previous = origin;
        for (const SampleSpan& span : *spans) {
            out.Number(span.start - previous);
            out.Number(span.end - span.start);
            previous = span.start;
        }
    }
    return out;
}

// Each cutout after the one before: its span, its text, whether it is
// faulty, then its bytes, each from the cutout's start (a byte read before
// it counts from there too).
ByteStream Answers(const ViewModel& model, TextTable& texts, std::uint64_t origin) {
    ByteStream out;
    std::uint64_t previous = origin;
    for (const ViewAnswer& answer : model.answers) {
        out.Number(answer.start - previous);
        out.Number(answer.end - answer.start);
        out.Number(texts.Id(answer.text));
        out.Number(answer.faulty ? 1 : 0);
        out.Number(answer.codes.size());
        for (const ViewCode& code : answer.codes) {
            const std::uint64_t start = std::max(code.start, answer.start);
            out.Number(start - answer.start);
            out.Number(std::max(code.end, start + 1) - start);
            out.Number(code.channel);
            out.Number(code.code);
            out.Number(texts.Id(code.symbol));
            out.Number(code.bad ? 1 : 0);
        }
        previous = answer.start;
    }
    return out;
}

}  // namespace

PageData EncodePageData(const ViewModel& model) {
    TextTable texts;
    texts.Id(model.title);
    const ByteStream types = FrameTypes(model, texts);
    const std::uint64_t origin = Origin(model);
    const ByteStream frames = Frames(model, origin);
    const SummarisedEdges summarised = EdgesOf(model.edges, model, origin);
    const ByteStream& edges = summarised.stream;
    const ByteStream markers = Markers(model, texts, origin);
    const ByteStream packets = Packets(model, texts, origin);
    const ByteStream timing = Timing(model, origin);
    const ByteStream answers = Answers(model, texts, origin);
    const ByteStream dense = Blocks(summarised.dense, origin);
    const ByteStream glitchBlocks = Blocks(model.glitchBlocks, origin);
    // The rails go with every edge of the window or not at all: a window
    // summarised for its many edges has no rails lane.
    const bool rails = model.answersRead && model.railP != nullptr && model.railN != nullptr &&
                       summarised.dense.empty() && !model.railP->Summarised() &&
                       !model.railN->Summarised();
    const ByteStream railEdges = rails ? Rails(model, origin) : ByteStream();

    // The order here is the order the page reads them in.
    std::vector<const ByteStream*> streams = {&texts.Stream(), &types,   &frames, &edges,
                                              &markers,        &packets, &timing};
    // A run that read no answers has no RailCom stream, and a window whose
    // edges all fit has no dense blocks: such a page is as before.
    if (model.answersRead) streams.push_back(&answers);
    if (!summarised.dense.empty()) streams.push_back(&dense);
    if (rails) streams.push_back(&railEdges);
    if (!model.glitchBlocks.empty()) streams.push_back(&glitchBlocks);
    std::string all;
    std::ostringstream header;
    header << "{\"version\":1,\"rate\":" << model.sampleRateHz << ",\"first\":" << model.firstSample
           << ",\"end\":" << model.endSample << ",\"origin\":" << origin << ",\"level\":" << (model.levelAtFirst ? 1 : 0)
           << ",\"base\":" << model.defaultBase << ",\"texts\":" << texts.Count()
           << ",\"frameTypes\":" << model.frameTypes.size() << ",\"frames\":" << model.frames.size()
           << ",\"edges\":" << summarised.kept << ",\"markerKinds\":" << model.markerKinds.size()
           << ",\"markers\":" << model.markers.size() << ",\"packets\":" << model.packets.size()
           << ",\"cutouts\":" << model.cutouts.size() << ",\"glitches\":" << model.glitches.size()
           << (model.answersRead ? ",\"answers\":" + std::to_string(model.answers.size()) : "")
           << (rails ? ",\"rails\":[" + std::to_string(model.railP->Count()) + "," +
                           std::to_string(model.railN->Count()) + "],\"railLevels\":[" +
                           (model.railPAtFirst ? "1," : "0,") + (model.railNAtFirst ? "1]" : "0]")
                     : "");
    if (!summarised.dense.empty()) header << ",\"dense\":" << summarised.dense.size();
    if (!model.glitchBlocks.empty()) header << ",\"glitchBlocks\":" << model.glitchBlocks.size();
    header << ",\"streams\":[";
    const char* separator = "";
    for (const ByteStream* stream : streams) {
        header << separator << stream->Size();
        separator = ",";
        all += stream->Bytes();
    }
    header << "]}";
    return {header.str(), Base64(Gzip(all))};
}

}  // namespace view
