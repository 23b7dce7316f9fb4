#include "app/ExportTarget.h"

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
    session.Export(path, base);
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error || size == 0) {
        throw UserError(path + ": the export was not written (" +
                        (error ? error.message() : std::string("the file is empty")) +
                        "); check the disk and the path");
    }
}

}  // namespace app
