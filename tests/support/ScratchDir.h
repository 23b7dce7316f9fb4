// ScratchDir: a folder of its own for each test (or each run), under the
// test temporary folder, removed with everything in it afterwards. Its name
// is unique even when ctest runs the cases of one program in parallel
// processes.
//
//   ScratchDir dir;
//   WriteFile(dir / "in.csv", "...");
//   RunProgram({"decode", (dir / "in.csv").string()});
#pragma once

#include <filesystem>
#include <string>

class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    std::filesystem::path operator/(const std::string& name) const { return path / name; }
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};

// A whole file as bytes (empty when it cannot be read), and a file made of them.
std::string ReadFile(const std::filesystem::path& path);
void WriteFile(const std::filesystem::path& path, const std::string& bytes);
