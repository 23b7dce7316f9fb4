#include "app/ExportTarget.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/UserError.h"

namespace app {

namespace {

std::string Reason() {
    return errno ? std::strerror(errno) : "cannot be opened for writing";
}

// Lines in the file, counted in pieces so a large export costs no memory.
U64 LineCount(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char piece[65536];
    U64 lines = 0;
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        lines += static_cast<U64>(std::count(piece, piece + in.gcount(), '\n'));
    }
    return lines;
}

}  // namespace

void CheckExportPath(const std::string& path) {
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw UserError(path + ": cannot export: it is a directory; give a file name");
    }
    const bool existed = std::filesystem::exists(path, error);
    errno = 0;
    // Appending creates the file if need be and leaves an existing one as it is.
    std::ofstream probe(path, std::ios::app);
    if (!probe) {
        throw UserError(path + ": cannot export: " + Reason() +
                        "; choose a path in a folder you can write");
    }
    probe.close();
    if (!existed) {
        std::filesystem::remove(path, error);
    }
}

void RunExport(hostside::AnalyzerSession& session, const std::string& path, DisplayBase base) {
    const U64 frames = session.FrameCount();
    session.Export(path, base);
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        return;  // a device or a pipe: nothing to read back
    }
    // The header and one line per frame: anything less is a file cut short.
    const U64 lines = LineCount(path);
    if (lines != frames + 1) {
        throw UserError(path + ": the export is incomplete (" + std::to_string(lines) + " of " +
                        std::to_string(frames + 1) +
                        " lines written); check the free space and the path, then export again");
    }
}

}  // namespace app
