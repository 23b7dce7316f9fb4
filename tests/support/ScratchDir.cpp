/*
 * Gives a test its own folder for as long as the object lives, and moves whole files in and out as
 * unchanged bytes.
 */
#include "support/ScratchDir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <vector>

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::string pattern = (fs::path(::testing::TempDir()) / "railsnoop-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("cannot make a scratch folder like " + pattern +
                                 "; set TEST_TMPDIR to a writable folder");
    }
    path = name.data();
}

ScratchDir::~ScratchDir() {
    // With an error code remove_all reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code error;
    fs::remove_all(path, error);
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}
