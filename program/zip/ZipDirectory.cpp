/*
 * Lists zip entries in one of two ways. The normal way finds the end record from the back of the
 * file, parses the central directory it points to, then checks sizes, names and placement; the
 * placement check also fills in each dataOffset from the local header. The other way walks local
 * headers from byte 0 and records why it stopped. Both share the little-endian readers, the Zip64
 * handling and the size and name checks, and a failed check throws ZipLayoutError.
 */
#include "zip/ZipDirectory.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "capture/QuotedText.h"
#include "zip/ZipSignatures.h"

namespace capture {
namespace {

constexpr std::size_t CentralHeaderBytes = 46;
constexpr std::size_t EndBytes = 22;
// The comment length is a 16-bit field, so an end record with nothing after its comment starts
// within the last 22 + 65,535 bytes.
constexpr std::size_t MaxCommentBytes = 0xFFFF;
constexpr U16 EncryptedFlag = 1 << 0;
constexpr U16 DescriptorFlag = 1 << 3;
// Deflate turns one bit into at most 258 bytes: 1032 output bytes per input
// byte, whatever the data.
constexpr U64 MaxDeflateRatio = 1032;

// Built byte by byte, low byte first, so neither alignment nor the host's byte order matters: 0x34
// 0x12 gives 0x1234. Callers make sure that the bytes are there.
U16 Get16(const U8* p) {
    return static_cast<U16>(p[0] | p[1] << 8);
}
U32 Get32(const U8* p) {
    return Get16(p) | static_cast<U32>(Get16(p + 2)) << 16;
}
U64 Get64(const U8* p) {
    return Get32(p) | static_cast<U64>(Get32(p + 4)) << 32;
}

// [[noreturn]] lets FindEnd finish with a call to this instead of a return value.
[[noreturn]] void Bad(const std::string& what) {
    throw ZipLayoutError(what);
}

// Replaces the 32-bit fields that say "see the Zip64 extra field" with its
// 64-bit values, in the order the format gives them.
void ApplyZip64(const U8* extra, std::size_t length, ZipEntry& entry, bool withOffset) {
    // The extra field is a list of blocks, each with a 2-byte id, a 2-byte size and its data. A
    // block that claims more than is left is cut at length, and each step advances by at least 4
    // bytes, so the loop ends.
    for (std::size_t at = 0; at + 4 <= length;) {
        const U16 id = Get16(extra + at);
        const U16 size = Get16(extra + at + 2);
        const std::size_t end = std::min(length, at + 4 + size);
        if (id == 0x0001) {
            std::size_t field = at + 4;
            auto take = [&](U64& value) {
                // A value that fits 32 bits has no slot in the block. For an entry of 5 GiB
                // deflated to 100 bytes, only size is read, and field stays put for the others;
                // the order of the calls below must therefore match the order of the slots.
                if (value != 0xFFFFFFFF) return;
                if (field + 8 > end)
                    Bad("entry " + QuotedText(entry.name) + " lacks its Zip64 sizes");
                value = Get64(extra + field);
                field += 8;
            };
            take(entry.size);
            take(entry.compressedSize);
            // A local header has no offset field, so its reader passes false and keeps the offset
            // it has already set.
            if (withOffset) take(entry.headerOffset);
            return;
        }
        at = end;
    }
}

// Reads the local header of entry and sets its data offset.
void ReadLocalHeader(const RandomAccessFile& file, ZipEntry& entry) {
    U8 header[LocalHeaderBytes];
    if (file.ReadAt(entry.headerOffset, header, sizeof header) != sizeof header ||
        Get32(header) != LocalHeaderSignature) {
        Bad("entry " + QuotedText(entry.name) + " has no local header at byte " +
            std::to_string(entry.headerOffset));
    }
    // Name and extra lengths come from the local header itself, because its extra field may differ
    // in length from the one in the central directory.
    entry.dataOffset =
        entry.headerOffset + LocalHeaderBytes + Get16(header + 26) + Get16(header + 28);
}

// With a Zip64 end record, the first four fields describe or come from that record, while endsAt
// still follows the plain one.
struct End {
    U64 entries = 0;
    U64 directorySize = 0;
    U64 directoryOffset = 0;
    U64 recordOffset = 0;  // the directory must end before this
    U64 endsAt = 0;        // past the end record and its comment
};

End FindEnd(const RandomAccessFile& file) {
    const U64 size = file.Size();
    const std::size_t tailBytes =
        static_cast<std::size_t>(std::min<U64>(size, EndBytes + MaxCommentBytes));
    std::vector<U8> tail(tailBytes);
    if (file.ReadAt(size - tailBytes, tail.data(), tailBytes) != tailBytes)
        Bad("it cannot be read");
    // Runs backwards, so the end record nearest the end of the file wins. The decrement sits in
    // the condition: a tail of 22 bytes starts at 1 and tests position 0, and a shorter one tests
    // nothing and falls through to Bad.
    for (std::size_t at = tailBytes < EndBytes ? 0 : tailBytes - EndBytes + 1; at-- > 0;) {
        const U8* p = tail.data() + at;
        // A signature whose comment would run past the file is passed over as chance bytes. Bytes
        // after the comment are allowed; ZipPaddingBytes measures them.
        if (Get32(p) != EndSignature || at + EndBytes + Get16(p + 20) > tailBytes) continue;
        End end;
        end.recordOffset = size - tailBytes + at;
        end.endsAt = end.recordOffset + EndBytes + Get16(p + 20);
        end.entries = Get16(p + 10);
        end.directorySize = Get32(p + 12);
        end.directoryOffset = Get32(p + 16);
        U8 locator[20];
        // The locator, when there is one, lies directly before the end record and gives the offset
        // of the Zip64 end record at its byte 8.
        if (end.recordOffset >= 20 && file.ReadAt(end.recordOffset - 20, locator, 20) == 20 &&
            Get32(locator) == Zip64LocatorSignature) {
            const U64 end64 = Get64(locator + 8);
            U8 record[56];
            if (file.ReadAt(end64, record, 56) != 56 || Get32(record) != Zip64EndSignature) {
                Bad("its Zip64 end record is missing");
            }
            end.entries = Get64(record + 32);
            end.directorySize = Get64(record + 40);
            end.directoryOffset = Get64(record + 48);
            // The directory now has to end before the Zip64 record, which comes ahead of the plain
            // one.
            end.recordOffset = end64;
        }
        // Written as a subtraction because offset plus size could wrap in 64 bits; the first test
        // keeps the subtraction from wrapping. It also limits directorySize to the file's size,
        // which bounds the allocation in ReadZipDirectory.
        if (end.directoryOffset > end.recordOffset ||
            end.directorySize > end.recordOffset - end.directoryOffset) {
            Bad("its central directory lies outside the file");
        }
        return end;
    }
    Bad("it has no end of central directory record");
}

std::vector<ZipEntry> ParseDirectory(const std::vector<U8>& directory, U64 count) {
    std::vector<ZipEntry> entries;
    std::size_t at = 0;
    while (at + CentralHeaderBytes <= directory.size() && entries.size() < count) {
        const U8* p = directory.data() + at;
        // A bad or truncated header only ends the loop. The test after it turns that into an
        // error, along with a wrong count or bytes left over.
        if (Get32(p) != CentralHeaderSignature) break;
        const std::size_t nameBytes = Get16(p + 28);
        const std::size_t extraBytes = Get16(p + 30);
        const std::size_t commentBytes = Get16(p + 32);
        const std::size_t next = at + CentralHeaderBytes + nameBytes + extraBytes + commentBytes;
        if (next > directory.size()) break;
        ZipEntry entry;
        entry.flags = Get16(p + 8);
        entry.method = Get16(p + 10);
        entry.crc = Get32(p + 16);
        entry.compressedSize = Get32(p + 20);
        entry.size = Get32(p + 24);
        entry.headerOffset = Get32(p + 42);
        entry.name.assign(reinterpret_cast<const char*>(p + CentralHeaderBytes), nameBytes);
        // The name is assigned before this call because the error for missing Zip64 sizes quotes
        // it.
        ApplyZip64(p + CentralHeaderBytes + nameBytes, extraBytes, entry, true);
        entries.push_back(std::move(entry));
        at = next;
    }
    if (entries.size() != count || at != directory.size()) {
        Bad("its central directory does not hold the " + std::to_string(count) +
            " entries its end record counts");
    }
    return entries;
}

void CheckSizes(const ZipEntry& entry) {
    if (entry.flags & EncryptedFlag) Bad("entry " + QuotedText(entry.name) + " is encrypted");
    if (entry.method == ZipStored && entry.size != entry.compressedSize) {
        Bad("stored entry " + QuotedText(entry.name) + " claims " + std::to_string(entry.size) +
            " bytes but stores " + std::to_string(entry.compressedSize));
    }
    // Dividing size avoids the overflow that multiplying compressedSize could bring. The quotient
    // rounds down, so 2 compressed bytes may claim up to 3095 bytes, and 3096 is refused.
    if (entry.method == ZipDeflated && entry.size / MaxDeflateRatio > entry.compressedSize) {
        Bad("entry " + QuotedText(entry.name) + " claims " + std::to_string(entry.size) +
            " bytes from " + std::to_string(entry.compressedSize) +
            " compressed, more than deflate can produce");
    }
}

// No two entries share a byte, and none reaches into the directory.
void CheckPlacement(const RandomAccessFile& file, std::vector<ZipEntry>& entries,
                    U64 directoryOffset) {
    // Sorting pointers leaves entries in directory order, which callers get back. The pointers
    // stay valid because the vector is not resized here.
    std::vector<const ZipEntry*> byOffset;
    for (ZipEntry& entry : entries) {
        ReadLocalHeader(file, entry);
        if (entry.dataOffset > directoryOffset ||
            entry.compressedSize > directoryOffset - entry.dataOffset) {
            Bad("entry " + QuotedText(entry.name) + " runs into the central directory");
        }
        byOffset.push_back(&entry);
    }
    std::sort(byOffset.begin(), byOffset.end(), [](const ZipEntry* a, const ZipEntry* b) {
        return a->headerOffset < b->headerOffset;
    });
    // Comparing neighbours is enough: when each entry ends no later than the next one starts, no
    // pair can overlap. Data ending at byte 45 allows a header at 45 but not at 44. Gaps pass, as
    // between an entry and a descriptor after its data.
    for (std::size_t i = 1; i < byOffset.size(); ++i) {
        const ZipEntry& before = *byOffset[i - 1];
        if (before.dataOffset + before.compressedSize > byOffset[i]->headerOffset) {
            Bad("entries " + QuotedText(before.name) + " and " + QuotedText(byOffset[i]->name) +
                " overlap");
        }
    }
}

void CheckNames(const std::vector<ZipEntry>& entries) {
    std::vector<const std::string*> names;
    for (const ZipEntry& entry : entries) names.push_back(&entry.name);
    // Equal names end up side by side, so one pass finds duplicates without comparing every pair.
    // The comparison is exact, so names that differ only in case count as different.
    std::sort(names.begin(), names.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (*names[i] == *names[i - 1]) Bad("it holds two entries named " + QuotedText(*names[i]));
    }
}

}  // namespace

bool FitsZipLocalHeader(std::string_view head) {
    // The length is tested first because the fields below are read at fixed offsets up to byte 27.
    // An entry with DescriptorFlag is accepted here, although ScanEntries stops at one.
    if (head.size() < LocalHeaderBytes) return false;
    const U8* p = reinterpret_cast<const U8*>(head.data());
    const U16 flags = Get16(p + 6);
    const U16 method = Get16(p + 8);
    return Get32(p) == LocalHeaderSignature && (flags & EncryptedFlag) == 0 &&
           (method == ZipStored || method == ZipDeflated) && Get16(p + 26) > 0;
}

bool StartsAsZip(const RandomAccessFile& file) {
    U8 head[4];
    return file.ReadAt(0, head, 4) == 4 && Get32(head) == LocalHeaderSignature;
}

U64 ZipPaddingBytes(const RandomAccessFile& file) {
    const End end = FindEnd(file);
    // Cannot wrap: FindEnd accepts only a record whose comment ends within the file.
    const U64 after = file.Size() - end.endsAt;
    if (after == 0 || after > MaxCommentBytes) return 0;
    std::vector<U8> tail(static_cast<std::size_t>(after));
    if (file.ReadAt(end.endsAt, tail.data(), tail.size()) != tail.size()) return 0;
    for (const U8 byte : tail) {
        if (byte != 0) return 0;
    }
    return after;
}

std::vector<ZipEntry> ReadZipDirectory(const RandomAccessFile& file) {
    const End end = FindEnd(file);
    // Each entry takes at least a central header: a count beyond that is a lie.
    if (end.entries > end.directorySize / CentralHeaderBytes + 1) {
        Bad("its end record counts " + std::to_string(end.entries) +
            " entries, more than its central directory can hold");
    }
    std::vector<U8> directory(static_cast<std::size_t>(end.directorySize));
    if (file.ReadAt(end.directoryOffset, directory.data(), directory.size()) != directory.size()) {
        Bad("its central directory cannot be read");
    }
    std::vector<ZipEntry> entries = ParseDirectory(directory, end.entries);
    // These two checks need only the parsed directory, so they come before CheckPlacement, which
    // reads the file once for each entry.
    for (const ZipEntry& entry : entries) CheckSizes(entry);
    CheckNames(entries);
    CheckPlacement(file, entries, end.directoryOffset);
    return entries;
}

namespace {

// The entries one after the other, up to where the file stops holding them.
LocalZipEntries ScanEntries(const RandomAccessFile& file) {
    LocalZipEntries found;
    U64 at = 0;
    for (;;) {
        U8 header[LocalHeaderBytes];
        const std::size_t got = file.ReadAt(at, header, sizeof header);
        // Tested before the length check because an end record can be shorter than a local header:
        // with only its 22 bytes left, the reason still names the directory.
        if (got >= 4 && Get32(header) != LocalHeaderSignature) {
            const U32 signature = Get32(header);
            found.stopReason = signature == CentralHeaderSignature || signature == EndSignature
                                   ? "its central directory is cut short"
                                   : "byte " + std::to_string(at) + " starts no entry";
            return found;
        }
        if (got < sizeof header) {
            found.stopReason = "it ends at byte " + std::to_string(file.Size());
            return found;
        }
        ZipEntry entry;
        entry.headerOffset = at;
        entry.flags = Get16(header + 6);
        entry.method = Get16(header + 8);
        entry.crc = Get32(header + 14);
        entry.compressedSize = Get32(header + 18);
        entry.size = Get32(header + 22);
        const std::size_t nameBytes = Get16(header + 26);
        const std::size_t extraBytes = Get16(header + 28);
        std::vector<U8> variable(nameBytes + extraBytes);
        entry.dataOffset = at + LocalHeaderBytes + variable.size();
        if (file.ReadAt(at + LocalHeaderBytes, variable.data(), variable.size()) !=
            variable.size()) {
            found.stopReason =
                "it ends inside the header of an entry at byte " + std::to_string(at);
            return found;
        }
        entry.name.assign(reinterpret_cast<const char*>(variable.data()), nameBytes);
        ApplyZip64(variable.data() + nameBytes, extraBytes, entry, false);
        // Sizes written after the data cannot be known without reading it.
        if (entry.flags & DescriptorFlag) {
            found.stopReason =
                "entry " + QuotedText(entry.name) + " gives its size only after its data";
            return found;
        }
        // Throws instead of stopping the scan, so one encrypted entry or impossible size rejects
        // the whole archive, earlier entries included.
        CheckSizes(entry);
        const U64 next = entry.dataOffset + entry.compressedSize;
        // Pushed before the end of the file is checked, so an entry cut short stays in the list as
        // its last. An entry ending exactly at the end of the file goes round once more, reads 0
        // bytes and stops with "it ends at byte".
        found.entries.push_back(std::move(entry));
        if (next > file.Size()) {
            found.stopReason = "it ends inside entry " + QuotedText(found.entries.back().name);
            return found;
        }
        at = next;
    }
}

}  // namespace

LocalZipEntries ScanZipLocalHeaders(const RandomAccessFile& file) {
    LocalZipEntries found = ScanEntries(file);
    // A repeated name throws here even though the scan itself succeeded. CheckPlacement is not
    // used: the scan has already set each dataOffset, and it looks for each header where the data
    // before it ends.
    CheckNames(found.entries);
    return found;
}

}  // namespace capture
