// The view library: how a page carries its data (variable-length numbers,
// base64, gzip) and the page it writes, read back the way its script reads it.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "view/Base64.h"
#include "view/ByteStream.h"
#include "view/PageData.h"
#include "view/PageWriter.h"

namespace {

// Gives two lowercase digits a byte with a space between, so a failed comparison reads like the
// expected strings below. The loop variable is unsigned because a plain char holding 0xb5 could be
// negative and print as ffffffb5. The buffer fits the longest piece exactly: a space, two digits
// and the terminating zero.
std::string Hex(const std::string& bytes) {
    std::string out;
    char two[4];
    for (const unsigned char byte : bytes) {
        std::snprintf(two, sizeof two, "%s%02x", out.empty() ? "" : " ", byte);
        out += two;
    }
    return out;
}

// The high bit of a byte says that another follows. 300 is 2 * 128 + 44, so it goes out as 44 with
// the high bit set, ac, then 02. The cases sit at the edges of the scheme: 127 is the last value
// in one byte, 128 the first in two, 1 << 35 has five empty groups before its only bit, and the
// largest 64-bit value needs nine full groups and one bit more.
TEST(ViewByteStream, NumbersTakeSevenBitsAByteLowFirst) {
    const struct {
        std::uint64_t value;
        const char* bytes;
    } cases[] = {{0, "00"},
                 {127, "7f"},
                 {128, "80 01"},
                 {300, "ac 02"},
                 {1ull << 35, "80 80 80 80 80 01"},
                 {~0ull, "ff ff ff ff ff ff ff ff ff 01"}};
    for (const auto& c : cases) {
        view::ByteStream stream;
        stream.Number(c.value);
        EXPECT_EQ(Hex(stream.Bytes()), c.bytes) << c.value;
    }
    // A text is its length in bytes, then the bytes untouched; 0xb5 alone is not valid UTF-8 and
    // must still come through.
    view::ByteStream text;
    text.Text("P\xB5");
    EXPECT_EQ(Hex(text.Bytes()), "02 50 b5");
}

// The prefixes of "foobar" go through each remainder of a length divided by three: one byte left
// over takes two padding signs, two take one, none takes no padding. The last case has bytes above
// 0x7f, which must not be sign-extended, and reaches '/' at the end of the alphabet.
TEST(ViewBase64, StandardAlphabetPadded) {
    const std::pair<const char*, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foob", "Zm9vYg=="},
                                                         {"fooba", "Zm9vYmE="},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {"\xFF\xFE", "//4="}};
    for (const auto& [bytes, text] : cases) EXPECT_EQ(view::Base64(bytes), text) << bytes;
}

// ------------------------------------------------------- a page read back

std::string FromBase64(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::uint32_t group = 0;
    int bits = 0;
    for (const char c : text) {
        const auto at = alphabet.find(c);
        if (at == std::string::npos) continue;  // padding
        // Old bits run off the top of the 32-bit group harmlessly, since only the lowest `bits`
        // bits are still waiting to be written. For "Zg==", 25 and 32 make 1632 with 12 bits;
        // shifting right by 4 gives 102, which is 'f', and the 4 bits left over are filler that is
        // dropped.
        group = group << 6 | static_cast<std::uint32_t>(at);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((group >> bits) & 0xFF);
        }
    }
    return out;
}

// Unpacks in a single call, so the result must fit the buffer of 1 MiB: a longer one would not
// reach Z_STREAM_END and the expectation would fail. The checks are EXPECT because ASSERT can only
// be used in a function returning void.
std::string Gunzip(const std::string& bytes) {
    z_stream stream{};
    // 15 is the largest window, and adding 16 makes zlib require a gzip header and trailer instead
    // of its own format.
    EXPECT_EQ(inflateInit2(&stream, 15 + 16), Z_OK);
    std::string out(1 << 20, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    out.resize(stream.total_out);
    inflateEnd(&stream);
    return out;
}

// Takes the first `open` and the first `close` after it, without either. A missing `open` gives an
// empty string; with no `close`, substr clamps the length and the rest of the text comes back.
std::string Between(const std::string& text, const std::string& open, const std::string& close) {
    const auto start = text.find(open);
    if (start == std::string::npos) return "";
    const auto end = text.find(close, start + open.size());
    return text.substr(start + open.size(), end - start - open.size());
}

// Undoes the seven-bit numbers: ac 02 gives 44, then 2 << 7 added, 300. The byte is widened before
// the shift because a 64-bit value shifts by up to 63. Bytes at the end whose last one still
// promises another yield no number.
std::vector<std::uint64_t> Numbers(const std::string& bytes) {
    std::vector<std::uint64_t> numbers;
    std::uint64_t value = 0;
    int shift = 0;
    for (const unsigned char byte : bytes) {
        value |= std::uint64_t(byte & 0x7F) << shift;
        shift += 7;
        if (!(byte & 0x80)) {
            numbers.push_back(value);
            value = 0;
            shift = 0;
        }
    }
    return numbers;
}

// A page's data as its script reads it: the header and the unpacked streams.
struct PageRead {
    std::string header;
    std::string streams;
    std::vector<std::size_t> sizes;  // of each stream, in order
};

// Finds both script elements by their exact opening tags, so a change to their attributes in the
// page must be made here too. The sizes come from the header's "streams" list and are what splits
// the unpacked bytes, which have no separators.
PageRead ReadBack(const std::string& page) {
    PageRead read;
    read.header =
        Between(page, "<script type=\"application/json\" id=\"rs-header\">", "</script>");
    read.streams = Gunzip(
        FromBase64(Between(page, "<script type=\"text/plain\" id=\"rs-data\">", "</script>")));
    std::istringstream list(Between(read.header, "\"streams\":[", "]"));
    for (std::string size; std::getline(list, size, ',');) read.sizes.push_back(std::stoul(size));
    return read;
}

// The edges of window [first, end) as the run gathers them.
view::EdgeSummary Gathered(const std::vector<std::uint64_t>& edges, std::uint64_t first,
                           std::uint64_t end, std::uint64_t layoutEnd, view::EdgeBudget budget = {}) {
    view::EdgeSummary summary(first, end, layoutEnd, budget);
    summary.Add(edges.data(), edges.size());
    return summary;
}

view::ViewModel SmallModel() {
    view::ViewModel model;
    // Holds all five characters that HTML escapes, so one title tests the escaped page title and
    // the raw text in the data.
    model.title = "a<b>&\"c'.sr";
    model.sampleRateHz = 1000000;
    model.firstSample = 100;
    model.endSample = 5000;
    model.levelAtFirst = true;
    // Static because the model keeps only a pointer, which would dangle after the return if the
    // summary were a local. The window leaves out an edge on its first sample and one on its end,
    // so 90, 100 and 5000 drop out and four edges remain.
    static const view::EdgeSummary edges = Gathered({90, 100, 158, 216, 316, 4999, 5000}, 100, 5000, 5000);
    model.edges = &edges;
    view::FrameType data;
    data.kind = 1;
    data.kindWord = "Data";
    for (auto& texts : data.texts) texts = {{"0x37"}, "0x37"};
    model.frameTypes = {data};
    model.frames = {{158, 1000, 0}, {1000, 2000, 0}};
    model.markerKinds = {{11, "start bit"}};
    model.markers = {{216, 11}, {1058, 11}};
    model.packetTexts = {"", "0x37 0x37"};
    model.packets = {{120, 4000, {0, 0, 1, 1, 0}}};  // kind, address, meaning, bytes, faults
    model.cutouts = {{2100, 2564}};
    model.glitches = {{300, 304}, {4100, 4102}};
    return model;
}

TEST(ViewPage, WritesOnePageWithEveryPartInlineAndTheDataReadableBack) {
    std::ostringstream out;
    view::WritePage(SmallModel(), out);
    const std::string page = out.str();

    EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;&quot;c&#39;.sr - railsnoop view</title>"),
              std::string::npos);
    // Each placeholder of the page must have been replaced.
    for (const char* part : {"@TITLE@", "@STYLE@", "@SCRIPT@", "@HEADER@", "@DATA@"}) {
        EXPECT_EQ(page.find(part), std::string::npos) << part << " left in the page";
    }
    EXPECT_NE(page.find("class TraceView"), std::string::npos) << "the script is inline";
    EXPECT_NE(page.find("#trace-box"), std::string::npos) << "the style is inline";

    const PageRead read = ReadBack(page);
    const std::string& header = read.header;
    // Nothing in this model begins before sample 100, so the origin equals the window's first
    // sample.
    EXPECT_NE(header.find("\"first\":100,\"end\":5000,\"origin\":100,\"level\":1"), std::string::npos) << header;
    EXPECT_NE(header.find("\"frames\":2,\"edges\":4"), std::string::npos) << header;
    EXPECT_NE(header.find("\"markers\":2,\"packets\":1"), std::string::npos) << header;

    // The streams, in the header's order: texts, frame types, frames, edges, ...
    const std::string& streams = read.streams;
    const std::vector<std::size_t>& sizes = read.sizes;
    // ASSERT, not EXPECT, since the lines below index into sizes and would read past its end.
    ASSERT_EQ(sizes.size(), 7u);
    std::size_t total = 0;
    for (const std::size_t size : sizes) total += size;
    ASSERT_EQ(streams.size(), total);
    const std::size_t framesAt = sizes[0] + sizes[1];
    // From the origin 100: 158 - 100 = 58, length 1000 - 158 = 842, type 0; then 1000 - 158 = 842,
    // length 1000, type 0.
    EXPECT_EQ(Numbers(streams.substr(framesAt, sizes[2])),
              (std::vector<std::uint64_t>{58, 842, 0, 842, 1000, 0}))
        << "start after the one before, length, type";
    EXPECT_EQ(Numbers(streams.substr(framesAt + sizes[2], sizes[3])),
              (std::vector<std::uint64_t>{58, 58, 100, 4683}))
        << "each edge after the one before, the first after the window's start";
    // The glitches count from the origin again and not from the last cutout: 300 - 100 = 200, then
    // 4100 - 300 = 3800.
    EXPECT_EQ(Numbers(streams.substr(total - sizes[6])),
              (std::vector<std::uint64_t>{2000, 464, 200, 4, 3800, 2}))
        << "cutouts, then glitches: start after the one before, length";
    EXPECT_NE(streams.substr(0, sizes[0]).find("a<b>&\"c'.sr"), std::string::npos)
        << "texts travel as bytes, not escaped";
}

// A window cut out of a capture keeps whole what reaches into it: a frame
// begun before the window's first sample counts from an origin before it
// instead of a difference below zero.
TEST(ViewPage, WhatBeginsBeforeTheWindowCountsFromAnEarlierOrigin) {
    view::ViewModel model = SmallModel();
    // Both now start before sample 100; the earlier one, 40, must become the origin, while "first"
    // stays 100. The first frame then starts at difference 0 and is 1000 - 40 = 960 long, and the
    // edge at 158 becomes 118.
    model.frames.front().start = 40;
    model.packets.front().start = 70;
    std::ostringstream out;
    view::WritePage(model, out);
    const PageRead read = ReadBack(out.str());
    EXPECT_NE(read.header.find("\"first\":100,\"end\":5000,\"origin\":40,"), std::string::npos)
        << read.header;
    const std::string& streams = read.streams;
    const std::vector<std::size_t>& sizes = read.sizes;
    ASSERT_EQ(sizes.size(), 7u);
    const std::size_t framesAt = sizes[0] + sizes[1];
    EXPECT_EQ(Numbers(streams.substr(framesAt, sizes[2])),
              (std::vector<std::uint64_t>{0, 960, 0, 960, 1000, 0}));
    EXPECT_EQ(Numbers(streams.substr(framesAt + sizes[2], sizes[3])).front(), 118u)
        << "the first edge, 158, from the origin";
}

// A window with more edges than the page keeps: columns of the widest view
// that hold more than their share become dense blocks, neighbours joined; a
// block with an odd count keeps its last edge, so the number of edges before
// any sample outside a block keeps the parity that gives the level.
TEST(ViewPage, DenseColumnsBecomeBlocksWithTheirCountsAndTheLevelStaysRight) {
    // With 10 columns over 1000 samples and 20 edges at most, a column's share is 2. Columns 3 and
    // 4 hold 100 each and join into one block of 200; column 6 holds 5 and is a block of its own.
    // Kept are 50, 150, 604, 810 and 820, where 604 is the odd block's last edge. At sample 700
    // that makes 3 kept edges against 207 real ones, both odd, so the level agrees. The widest
    // pulses, 150 and 101, are the gaps leading into each block: 150 to 300 and 499 to 600.
    std::vector<std::uint64_t> edges = {50, 150};
    for (std::uint64_t e = 300; e < 500; ++e) edges.push_back(e);  // columns 3 and 4
    for (std::uint64_t e = 600; e < 605; ++e) edges.push_back(e);  // column 6, odd
    edges.insert(edges.end(), {810, 820});                          // two fit a column
    view::ViewModel model;
    model.sampleRateHz = 1000000;
    model.firstSample = 0;
    model.endSample = 1000;

    const struct {
        std::uint64_t edgesAtMost;
        std::vector<std::uint64_t> kept;   // differences, as the stream has them
        std::vector<std::uint64_t> dense;  // start after the one before, length, count
    } cases[] = {
        // start after the one before, length, count, narrowest and widest pulse
        {20, {50, 100, 454, 206, 10}, {300, 200, 200, 1, 150, 300, 100, 5, 1, 101}},
        {edges.size(), {}, {}},  // all fit: every edge, no block
    };
    for (const auto& c : cases) {
        // The model points at this summary, so it has to outlive the encoding below; each round
        // points the model at its own.
        const view::EdgeSummary gathered = Gathered(edges, 0, 1000, 1000, {10, c.edgesAtMost});
        model.edges = &gathered;
        const view::PageData data = view::EncodePageData(model);
        const std::string streams = Gunzip(FromBase64(data.blob));
        std::istringstream list(Between(data.header, "\"streams\":[", "]"));
        std::vector<std::size_t> sizes;
        for (std::string size; std::getline(list, size, ',');) sizes.push_back(std::stoul(size));
        // Running offsets: at[i] is where stream i begins, so at[3] is the edges and at[7] the
        // dense blocks.
        std::vector<std::size_t> at = {0};
        for (const std::size_t size : sizes) at.push_back(at.back() + size);
        const std::vector<std::uint64_t> kept = Numbers(streams.substr(at[3], sizes[3]));
        // Without blocks the page carries neither an eighth stream nor a "dense" count in its
        // header.
        if (c.dense.empty()) {
            EXPECT_EQ(kept.size(), edges.size());
            EXPECT_EQ(sizes.size(), 7u);
            EXPECT_EQ(data.header.find("dense"), std::string::npos) << data.header;
            continue;
        }
        EXPECT_EQ(kept, c.kept);
        ASSERT_EQ(sizes.size(), 8u);
        EXPECT_EQ(Numbers(streams.substr(at[7], sizes[7])), c.dense);
        EXPECT_NE(data.header.find("\"edges\":5,"), std::string::npos) << data.header;
        EXPECT_NE(data.header.find("\"dense\":2,"), std::string::npos) << data.header;
    }
}

}  // namespace
