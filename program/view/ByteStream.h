// A growing byte buffer of unsigned variable-length numbers (seven bits a
// byte, low first, high bit set while more follow) and length-prefixed texts:
// how a page carries its data compactly.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace view {

class ByteStream {
public:
    void Number(std::uint64_t value);
    void Text(std::string_view text);
    // Bytes another stream wrote, as they are.
    void Append(std::string_view written) { bytes.append(written); }
    const std::string& Bytes() const { return bytes; }
    std::size_t Size() const { return bytes.size(); }
    // Drops what was written after the first size bytes.
    void Truncate(std::size_t size) { bytes.resize(size); }
    // Drops everything, and the memory it held.
    void Free() { std::string().swap(bytes); }

private:
    std::string bytes;
};

}  // namespace view
