// The bytes of one zip entry, stored or deflated, read a piece at a time
// straight from the file. The size and CRC the archive gives are checked as
// the reading goes: more bytes than declared, fewer, a bad CRC, a stream that
// cannot be inflated or a file that ends inside the entry each end the
// reading with ZipEntryError, after the good bytes before it were returned.
#pragma once

#include <memory>
#include <stdexcept>
#include <vector>

#include "capture/RandomAccessFile.h"
#include "zip/ZipDirectory.h"

namespace capture {

// Says what is wrong with the entry, without the file's or entry's name.
class ZipEntryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ZipEntryReader {
public:
    // Throws ZipEntryError for a method other than stored or deflated.
    ZipEntryReader(const RandomAccessFile& file, const ZipEntry& entry);
    ~ZipEntryReader();
    ZipEntryReader(const ZipEntryReader&) = delete;
    ZipEntryReader& operator=(const ZipEntryReader&) = delete;

    // Up to count bytes of the entry; 0 once all were read and checked.
    std::size_t Read(U8* buffer, std::size_t count);
    // Bytes returned so far.
    U64 Done() const { return done; }

private:
    bool FillInput();
    std::size_t Inflate(U8* buffer, std::size_t count);
    std::size_t ReadStored(U8* buffer, std::size_t count);
    void Finish();

    const RandomAccessFile& file;
    const ZipEntry& entry;
    struct Inflater;
    std::unique_ptr<Inflater> inflater;
    std::vector<U8> input;
    U64 consumed = 0;  // compressed bytes read from the file
    U64 done = 0;
    U32 crc = 0;
    bool ended = false;
    bool overlong = false;  // more bytes came than declared
};

// The whole of a small entry (session metadata), read and checked to its end.
std::string ReadWholeZipEntry(const RandomAccessFile& file, const ZipEntry& entry);

}  // namespace capture
