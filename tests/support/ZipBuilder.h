// Zip archives byte by byte, for sessions no honest writer makes: directory
// entries that point anywhere, sizes that lie, entries inside entries, a
// file cut before its directory.
//
//   ZipBuilder zip;
//   zip.Add("metadata", Metadata("1 MHz"));
//   zip.Add("logic-1-1", samples);          // deflated
//   zip.directory[1].size = 1000;           // the directory now lies
//   WriteFile(path, zip.Bytes());
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class ZipBuilder {
public:
    struct Entry {
        std::string name;
        std::uint16_t method = 8;  // 0 stored, 8 deflated
        std::uint32_t crc = 0;
        std::uint64_t compressedSize = 0;
        std::uint64_t size = 0;
        std::uint64_t offset = 0;  // of the local header
    };

    // Appends a local header and the data (deflated or stored) and returns
    // the directory entry that describes them, also added to directory.
    // declaredSize, when given, is the size both headers claim.
    Entry& Add(const std::string& name, const std::string& data, bool deflate = true,
               std::optional<std::uint64_t> declaredSize = std::nullopt);
    // The local header and data of an entry, as Add would write them.
    static std::string LocalRecord(const Entry& entry, const std::string& stored);
    static Entry Describe(const std::string& name, const std::string& data, bool deflate,
                          std::string& stored);

    // The entries so far, then a central directory of `directory` and its end record.
    std::string Bytes() const;
    // The entries only: an archive cut before its directory.
    const std::string& Entries() const { return body; }

    std::vector<Entry> directory;

private:
    std::string body;
};

// Raw deflate (as zip stores it) of data.
std::string Deflate(const std::string& data);
