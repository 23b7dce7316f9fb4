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
    const std::string& Bytes() const { return bytes; }
    std::size_t Size() const { return bytes.size(); }

private:
    std::string bytes;
};

}  // namespace view
