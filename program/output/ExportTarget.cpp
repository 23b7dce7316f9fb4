#include "output/ExportTarget.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "capture/SampleRateText.h"
#include "commands/UserError.h"
#include "output/TemporaryOutput.h"

namespace app {

namespace {

// A device or a pipe (a link to one too): written in place, never replaced.
bool IsDevice(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error);
}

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

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The extensions of the plug-in's first export option, lower case, with their dot.
std::vector<std::string> DeclaredExtensions(const hostside::AnalyzerSession& session) {
    std::vector<std::string> extensions;
    const std::vector<hostside::ExportOption> options = session.ExportOptions();
    if (options.empty()) return extensions;
    for (const hostside::ExportExtension& declared : options.front().extensions) {
        std::string extension = Lower(declared.extension);
        if (extension.rfind("*", 0) == 0) extension.erase(0, 1);
        if (extension.rfind(".", 0) != 0) extension.insert(0, ".");
        extensions.push_back(extension);
    }
    return extensions;
}

void CheckExtension(const hostside::AnalyzerSession& session, const std::string& path) {
    std::error_code error;
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
        return;  // a device or a pipe: the name says nothing of the format
    }
    const std::vector<std::string> declared = DeclaredExtensions(session);
    const std::string extension = Lower(std::filesystem::path(path).extension().string());
    if (declared.empty() ||
        std::find(declared.begin(), declared.end(), extension) != declared.end()) {
        return;
    }
    std::string list;
    for (std::size_t i = 0; i < declared.size(); ++i) {
        list += (i == 0 ? "" : i + 1 == declared.size() ? " or " : ", ") + declared[i];
    }
    throw UserError(path + ": cannot export: the plug-in exports to " + list + " files" +
                    (extension.empty() ? std::string() : ", not " + extension) +
                    "; name the file with one of those");
}

}  // namespace

std::string ExportNameProblem(const std::string& path) {
    if (path.empty()) return "needs a file name; give --export FILE.csv";
    // An option word right after --export was taken as its file name.
    if (path[0] == '-') {
        return "looks like an option, not a file name; give the file name after --export (./" +
               path + " for a file named so)";
    }
    return {};
}

void CheckExportPath(const hostside::AnalyzerSession& session, const std::string& path) {
    if (const std::string problem = ExportNameProblem(path); !problem.empty()) {
        throw UserError("--export " + path + ": " + problem);
    }
    CheckExtension(session, path);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
        throw UserError(path + ": cannot export: it is a directory; give a file name");
    }
    if (IsDevice(path)) {
        errno = 0;
        // Appending leaves a device or a pipe as it is.
        std::ofstream probe(path, std::ios::app);
        if (!probe) {
            throw UserError(path + ": cannot export: " + Reason() +
                            "; choose a path in a folder you can write");
        }
        return;
    }
    // The export is written beside the file and renamed over it once whole:
    // the folder must take a new file; the file itself is not touched yet.
    try {
        TemporaryOutput probe(path);
    } catch (const UserError&) {
        errno = errno ? errno : EACCES;
        throw UserError(path + ": cannot export: " + Reason() +
                        "; choose a path in a folder you can write");
    }
}

namespace {

// The header and one line per frame: anything less is a file cut short.
void CheckLines(const std::string& file, const std::string& shownAs, U64 frames) {
    const U64 lines = LineCount(file);
    if (lines != frames + 1) {
        throw UserError(shownAs + ": the export is incomplete (" + std::to_string(lines) + " of " +
                        std::to_string(frames + 1) +
                        " lines written); check the free space and the path, then export again");
    }
}

// Copies the file to the target with every write checked.
void CopyChecked(const std::string& from, const std::string& target) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    const auto fail = [&](const std::string& reason) {
        if (in >= 0) ::close(in);
        if (out >= 0) ::close(out);
        throw UserError(target + ": cannot export: " + reason +
                        "; give a file (or a device that takes the whole export)");
    };
    if (in < 0 || out < 0) fail(std::strerror(errno));
    char piece[65536];
    for (;;) {
        const ssize_t got = ::read(in, piece, sizeof piece);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) fail(std::strerror(errno));
        if (got == 0) break;
        for (ssize_t done = 0; done < got;) {
            const ssize_t wrote = ::write(out, piece + done, static_cast<std::size_t>(got - done));
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) fail(wrote < 0 ? std::strerror(errno) : "nothing was written");
            done += wrote;
        }
    }
    ::close(in);
    if (::close(out) != 0) fail(std::strerror(errno));
}

// An unnamed-looking temporary file beside nothing: removed when it goes.
class TemporaryExport {
public:
    TemporaryExport() {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder && *folder ? folder : "/tmp") + "/railsnoop-export-XXXXXX";
        const int fd = ::mkstemp(path.data());
        if (fd < 0) {
            throw UserError("cannot export: no temporary file in " + path + ": " +
                            std::strerror(errno) + "; set TMPDIR to a folder you can write");
        }
        ::close(fd);
    }
    TemporaryExport(const TemporaryExport&) = delete;
    TemporaryExport& operator=(const TemporaryExport&) = delete;
    ~TemporaryExport() { ::unlink(path.c_str()); }
    std::string path;
};

}  // namespace

void RunExport(hostside::AnalyzerSession& session, const std::string& path, DisplayBase base) {
    const U64 frames = session.FrameCount();
    if (!IsDevice(path)) {
        // Like every other output: beside the file under a hidden name, put
        // in its place once whole, so the old file stays until then, a link
        // is replaced rather than followed, and two runs never mix.
        TemporaryOutput file(path);
        session.Export(file.Path(), base);
        CheckLines(file.Path(), path, frames);
        file.Commit();
        return;
    }
    // A device or a pipe cannot be read back, and the plug-in says nothing
    // when its writes fail: export to a file, check it, then copy it there.
    TemporaryExport temporary;
    session.Export(temporary.path, base);
    CheckLines(temporary.path, path, frames);
    CopyChecked(temporary.path, path);
}

ExportOutput::ExportOutput(hostside::AnalyzerSession& session, std::string path, DisplayBase base,
                           const std::string& sourceName, U32 rateHz, U32 pluginMinimumHz,
                           const std::string& endless)
    : session(session), path(std::move(path)), base(base) {
    if (!endless.empty()) {
        throw UserError(sourceName + ": --export writes once the input ends, keeping every frame " +
                        "until then, and " + endless +
                        "; or leave out --export (--json writes each packet as it is read)");
    }
    if (rateHz < pluginMinimumHz) {
        const std::string minimum = capture::SigrokRateText(pluginMinimumHz);
        throw UserError(sourceName + ": --export runs the plug-in's own export, and the plug-in " +
                        "reads nothing at " + capture::SigrokRateText(rateHz) + " (it needs " +
                        minimum +
                        " or more); leave out --export (--packets or --json show the packets "
                        "the coarse reader reads), or capture at " +
                        minimum + " or more");
    }
    CheckExportPath(session, this->path);
}

}  // namespace app
