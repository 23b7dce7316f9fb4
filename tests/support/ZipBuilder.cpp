/*
 * Assembles a zip archive in memory from two separate parts: body, which receives each local
 * header and its data as soon as Add is called, and directory, which is turned into bytes only
 * when Bytes is called. Edits to directory between those calls therefore change the central
 * directory but leave the local headers as written. Numbers go out low byte first, as zip
 * requires.
 */
#include "support/ZipBuilder.h"

#include <zlib.h>

#include <stdexcept>

namespace {

void Put16(std::string& out, std::uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8 & 0xFF);
}

void Put32(std::string& out, std::uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// Throws instead of cutting the value, so an oversized offset or size set in an entry surfaces as
// an exception when the headers are written.
std::uint32_t Narrow(std::uint64_t value) {
    if (value > 0xFFFFFFFFu) throw std::invalid_argument("ZipBuilder writes no Zip64");
    return static_cast<std::uint32_t>(value);
}

}  // namespace

std::string Deflate(const std::string& data) {
    z_stream stream{};
    // Negative window bits select raw deflate, without the zlib header and trailer that a zip
    // entry must not contain.
    if (deflateInit2(&stream, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    // deflateBound gives the worst-case size, so a single Z_FINISH call can complete; the string
    // is then cut to the bytes produced.
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

ZipBuilder::Entry ZipBuilder::Describe(const std::string& name, const std::string& data,
                                       bool deflate, std::string& stored) {
    Entry entry;
    entry.name = name;
    entry.method = deflate ? 8 : 0;
    // The checksum covers the uncompressed data, whichever method is used. The offset stays 0
    // until Add sets it.
    entry.crc = static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(data.data()), data.size()));
    stored = deflate ? Deflate(data) : data;
    entry.compressedSize = stored.size();
    entry.size = data.size();
    return entry;
}

namespace {

// The fields that local and central headers share, in the same order.
void PutSharedFields(std::string& out, const ZipBuilder::Entry& entry) {
    Put16(out, 20);  // version needed
    Put16(out, 0);   // flags
    Put16(out, entry.method);
    Put32(out, 0);  // time and date
    Put32(out, entry.crc);
    Put32(out, Narrow(entry.compressedSize));
    Put32(out, Narrow(entry.size));
    Put16(out, static_cast<std::uint32_t>(entry.name.size()));
    Put16(out, 0);  // extra
}

}  // namespace

std::string ZipBuilder::LocalRecord(const Entry& entry, const std::string& stored) {
    std::string out;
    Put32(out, 0x04034b50);
    PutSharedFields(out, entry);
    return out + entry.name + stored;
}

ZipBuilder::Entry& ZipBuilder::Add(const std::string& name, const std::string& data, bool deflate,
                                   std::optional<std::uint64_t> declaredSize) {
    std::string stored;
    Entry entry = Describe(name, data, deflate, stored);
    // Replaced before the local header is written, so both headers repeat the claim; checksum and
    // compressed size still describe the real data.
    if (declaredSize) entry.size = *declaredSize;
    // Taken before the append, while the body's length is still where this header will start.
    entry.offset = body.size();
    body += LocalRecord(entry, stored);
    directory.push_back(entry);
    // The reference points into a vector, so a later Add may invalidate it.
    return directory.back();
}

std::string ZipBuilder::Bytes() const {
    std::string central;
    for (const Entry& entry : directory) {
        Put32(central, 0x02014b50);
        Put16(central, 20);  // made by
        PutSharedFields(central, entry);
        Put16(central, 0);  // comment
        Put16(central, 0);  // disk
        Put16(central, 0);  // internal attributes
        Put32(central, 0);  // external attributes
        Put32(central, Narrow(entry.offset));
        central += entry.name;
    }
    std::string end;
    Put32(end, 0x06054b50);
    Put16(end, 0);
    Put16(end, 0);
    // The end record holds 16-bit counts: 70000 entries are reported as 65535 rather than wrapping
    // to 4464, though each still gets its record.
    const auto count =
        static_cast<std::uint32_t>(directory.size() > 0xFFFF ? 0xFFFF : directory.size());
    Put16(end, count);
    Put16(end, count);
    Put32(end, Narrow(central.size()));
    // The central directory starts right after the entries, so its offset is the body's length.
    Put32(end, Narrow(body.size()));
    Put16(end, 0);
    return body + central + end;
}
