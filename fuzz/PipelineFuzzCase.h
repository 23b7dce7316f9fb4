// Fuzz cases that go past one stage: a capture file read by its reader and
// what it read decoded by the real plug-in (ReadDecodeAndCheck); a sigrok
// session assembled from the fuzz bytes as a well-formed zip, so that inputs
// reach the metadata parser and the chunk reading rather than stopping at
// the archive layer (SessionBytes); the metadata parser alone
// (ParseMetadataAndCheck). Every message a stage gives must pass
// CheckMessage, as the program shows it.
//
// Input layouts:
//   ReadDecodeAndCheck  byte 0: bits 0-1 the format (sr, vcd, csv, raw),
//                       bit 2 the strict profile; then the file as
//                       ReaderFuzzCase.h reads it.
//   SessionBytes        byte 0: bit 0 chunks deflated (else stored), bit 1
//                       the archive cut before its directory, bit 2 also cut
//                       inside its entries (at a point byte 1 chooses), bit 3
//                       strict; then parts split at SessionSeparator: the
//                       metadata text, then the chunks logic-1-1, logic-1-2...
// Header-only so that the fuzz targets and the regression test share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "DecoderFuzzCase.h"
#include "ReaderFuzzCase.h"
#include "capture/SessionMetadata.h"
#include "hostside/AnalyzerSession.h"
#include "support/ZipBuilder.h"

namespace fuzzcase {

inline const std::string SessionSeparator = "\xfe\xfd";
inline constexpr std::size_t MaxSessionChunks = 16;

// Decodes a capture a reader made and checks the run as the decoder target does.
inline std::string DecodeCapture(hostside::AnalyzerSession& session,
                                 std::shared_ptr<hostside::Capture> capture, bool strict) {
    if (capture->SampleRate() < session.MinimumSampleRateHz()) return {};
    if (capture->IsDamaged()) {
        if (std::string fault = CheckMessage(capture->DamageReason()); !fault.empty()) return fault;
    }
    const U64 total = capture->TotalSamples();
    Configure(session, strict);
    session.SetSampleRate(capture->SampleRate());
    session.AttachCapture(Channel(0, 0, DigitalChannel), capture);
    session.Start();
    const bool idle = session.WaitUntilIdle(HangGuard);
    session.Stop();
    if (!idle) return "the run did not go idle on a capture a reader completed";
    if (const std::string failure = session.WorkerFailure(); !failure.empty()) {
        return "the worker thread ended with: " + failure;
    }
    RunOutput out;
    out.frames = session.Frames();
    out.markers = session.Markers();
    std::string fault = CheckFrames(out, total);
    if (fault.empty()) fault = CheckMarkers(out, total);
    if (fault.empty()) ReadTexts(session, out.frames.size());
    return fault;
}

inline std::string ReadDecodeAndCheck(MemoryFile& file, hostside::AnalyzerSession& session,
                                      const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    static const char* const formats[] = {"sr", "vcd", "csv", "raw"};
    ReadResult read = ReadCapture(file, formats[data[0] & 3], data + 1, size - 1);
    if (!read.fault.empty() || !read.capture) return read.fault;
    return DecodeCapture(session, read.capture, data[0] & 4);
}

// The session the layout above describes, as the bytes of a .sr file.
inline std::string SessionBytes(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return {};
    const std::uint8_t flags = data[0];
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
        const std::size_t at = rest.find(SessionSeparator, from);
        parts.push_back(rest.substr(from, at == std::string::npos ? at : at - from));
        if (at == std::string::npos || parts.size() > MaxSessionChunks) break;
        from = at + SessionSeparator.size();
    }
    ZipBuilder zip;
    zip.Add("version", "2", false);
    zip.Add("metadata", parts[0], flags & 1);
    for (std::size_t i = 1; i < parts.size(); ++i) {
        zip.Add("logic-1-" + std::to_string(i), parts[i], flags & 1);
    }
    std::string bytes = flags & 2 ? zip.Entries() : zip.Bytes();
    if (flags & 4 && size > 1 && !bytes.empty()) {
        bytes.resize(bytes.size() * data[1] / 256);
    }
    return bytes;
}

inline std::string SessionReadDecodeAndCheck(MemoryFile& file, hostside::AnalyzerSession& session,
                                             const std::uint8_t* data, std::size_t size) {
    const std::string bytes = SessionBytes(data, size);
    ReadResult read =
        ReadCapture(file, "sr", reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    if (!read.fault.empty() || !read.capture) return read.fault;
    return DecodeCapture(session, read.capture, size > 0 && data[0] & 8);
}

// Metadata text either parses to a usable description or ends in a
// CaptureError whose message passes CheckMessage.
inline std::string ParseMetadataAndCheck(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    try {
        const capture::SessionMetadata metadata = capture::ParseSessionMetadata(text, "fuzz.sr");
        if (metadata.unitSize < 1 || metadata.unitSize > 8) return "a unit size outside 1..8";
        if (metadata.probeNames.size() != metadata.probeBits.size() ||
            metadata.probeNames.empty()) {
            return "probe names and bits do not pair up";
        }
        for (std::size_t i = 0; i < metadata.probeBits.size(); ++i) {
            if (metadata.probeBits[i] >= 8 * metadata.unitSize) return "a probe beyond the sample";
            if (i > 0 && metadata.probeBits[i] <= metadata.probeBits[i - 1]) {
                return "probes out of bit order";
            }
        }
        return {};
    } catch (const capture::CaptureError& error) {
        return CheckMessage(error.what());
    } catch (const std::exception& error) {
        return std::string("not a capture error: ") + error.what();
    }
}

}  // namespace fuzzcase
