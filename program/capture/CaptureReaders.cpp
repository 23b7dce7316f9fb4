/*
 * Maps a format name to the reader built for it, and holds the Watch that readers inherit unless
 * they override it.
 */
#include "capture/CaptureError.h"
#include "capture/CaptureReader.h"
#include "capture/CsvReader.h"
#include "capture/RawReader.h"
#include "capture/SrReader.h"
#include "capture/VcdReader.h"

namespace capture {

std::unique_ptr<CaptureReader> OpenCaptureReader(const std::string& path, const std::string& format,
                                                 unsigned unitSize) {
    if (format == "sr") return std::make_unique<SrReader>(path);
    if (format == "vcd") return std::make_unique<VcdReader>(path);
    if (format == "csv") return std::make_unique<CsvReader>(path);
    if (format == "raw") return std::make_unique<RawReader>(path, unitSize);
    // Matching is exact and case-sensitive, so "SR" ends here too; the path's extension is not
    // consulted.
    throw CaptureError(path + ": unknown capture format '" + format +
                       "'; give --format sr, vcd, csv or raw");
}

}  // namespace capture

namespace capture {

// Throws before telling the watcher anything, so the caller has no partial edges to discard.
void CaptureReader::Watch(U32, ChannelWatcher&) {
    throw CaptureError(Name() + ": its channels cannot be read side by side; give --channel");
}

}  // namespace capture
