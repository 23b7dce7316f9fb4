// A file (or standard output for "-") written through a buffer; every
// failure, disk full included, becomes a CaptureError naming the file.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace capture {

class OutputFile {
public:
    explicit OutputFile(const std::string& path);
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile();

    const std::string& Name() const { return name; }
    void Write(const void* bytes, std::size_t count);
    void Write(std::string_view text) { Write(text.data(), text.size()); }
    // Flushes and closes; throws when anything written did not reach the file.
    void Close();

private:
    std::string name;
    std::FILE* file = nullptr;
    bool ownsFile = false;
};

}  // namespace capture
