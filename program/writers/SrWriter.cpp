/*
 * Renders level changes as one byte a sample and deflates them into numbered zip entries.
 * Construction writes the two fixed entries; each change then fills up to its sample with the old
 * level before the new one is set, and Finish fills the rest and closes the archive. Samples pass
 * through one staging buffer, whose filling and emptying share the counters of the open chunk.
 * Changes must rise, and a writer destroyed without a successful Finish deletes its file.
 */
#include "writers/SrWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "capture/CaptureError.h"
#include "capture/SampleRateText.h"
#include "zip/ZipStreamWriter.h"

namespace capture {

namespace {

constexpr char VersionText[] = "2";
// Deflate at its fastest: runs of equal bytes shrink well at any level.
constexpr int CompressionLevel = 1;
constexpr std::size_t StageBytes = 256 * 1024;
constexpr U64 LargestChunkBytes = U64{1} << 30;

// The capturefile value is the prefix of the chunk names FlushStage builds, so the two must change
// together. Probes count from 1 but bits from 0: channelNames[0] is probe1, in bit 0.
std::string MetadataText(U32 sampleRateHz, const std::vector<std::string>& channelNames) {
    std::string text = "[global]\n"
                       "sigrok version=0.5.2\n"
                       "\n"
                       "[device 1]\n"
                       "capturefile=logic-1\n"
                       "total probes=" +
                       std::to_string(channelNames.size()) +
                       "\n"
                       "samplerate=" +
                       SigrokRateText(sampleRateHz) +
                       "\n"
                       "unitsize=1\n";
    for (std::size_t i = 0; i < channelNames.size(); ++i) {
        text += "probe" + std::to_string(i + 1) + "=" + channelNames[i] + "\n";
    }
    return text;
}

}  // namespace

SrWriter::SrWriter(const std::string& path, U32 sampleRateHz, BitState initialLevel,
                   const std::string& channelName, U64 chunkBytes)
    : SrWriter(path, sampleRateHz, initialLevel != BitLow ? 1 : 0,
               std::vector<std::string>{channelName}, chunkBytes) {}

SrWriter::SrWriter(const std::string& path, U32 sampleRateHz, U8 initialLevels,
                   const std::vector<std::string>& channelNames, U64 chunkBytes)
    : path(path),
      chunkBytes(std::clamp<U64>(chunkBytes, 1, LargestChunkBytes)),
      level(initialLevels) {
    if (channelNames.empty() || channelNames.size() > 8) {
        throw CaptureError("cannot write " + path + ": a session of one byte a sample holds 1 to 8 channels");
    }
    if (sampleRateHz == 0) {
        throw CaptureError("cannot write " + path + ": the sample rate is 0; give the rate");
    }
    // The capacity is the flush threshold in FillTo, so it must not be 0. this-> reaches the
    // clamped member behind the parameter of the same name.
    stage.reserve(std::min<U64>(StageBytes, this->chunkBytes));
    archive = std::make_unique<ZipStreamWriter>(path);
    try {
        const std::string metadata = MetadataText(sampleRateHz, channelNames);
        archive->BeginEntry("version", CompressionLevel);
        archive->Write(reinterpret_cast<const U8*>(VersionText), sizeof VersionText - 1);
        archive->BeginEntry("metadata", CompressionLevel);
        archive->Write(reinterpret_cast<const U8*>(metadata.data()), metadata.size());
        archive->EndEntry();
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so the partial file
        // is removed here.
        archive.reset();
        std::remove(path.c_str());
        throw;
    }
}

SrWriter::~SrWriter() {
    archive.reset();
    if (!finished) std::remove(path.c_str());
}

void SrWriter::FillTo(U64 sample) {
    while (filled < sample) {
        // Neither term is 0 here, since a full stage or chunk is flushed at once below. With
        // chunkBytes 5 and a stage of 5, FillTo(12) from the start makes runs of 5, 5 and 2 and
        // leaves the 2 staged.
        const U64 room = std::min<U64>(stage.capacity() - stage.size(), chunkBytes - inChunk);
        const U64 run = std::min(room, sample - filled);
        stage.resize(stage.size() + run, level);
        filled += run;
        inChunk += run;
        if (stage.size() == stage.capacity() || inChunk == chunkBytes) FlushStage();
    }
}

void SrWriter::FlushStage() {
    // Without this return, an empty stage with inChunk at 0 would pass the next test and open an
    // empty entry.
    if (stage.empty()) return;
    // A chunk opens with its first samples, so a capture of 0 samples has none.
    if (inChunk == stage.size()) {
        archive->BeginEntry("logic-1-" + std::to_string(++chunkCount), CompressionLevel);
    }
    archive->Write(stage.data(), stage.size());
    stage.clear();
    if (inChunk == chunkBytes) {
        archive->EndEntry();
        inChunk = 0;
    }
}

void SrWriter::AddEdge(U64 sample) {
    if (sample <= lastEdge) {
        throw CaptureError("cannot write " + path + ": edge at sample " + std::to_string(sample) +
                           " does not follow the edge at " + std::to_string(lastEdge) +
                           " (edges must rise strictly from sample 1)");
    }
    // Filling comes before the flip: an edge at 3 leaves samples 0 to 2 at the old level, and
    // sample 3 gets the new one. Only bit 0 flips.
    FillTo(sample);
    lastEdge = sample;
    level ^= 1U;
}

void SrWriter::SetLevels(U64 sample, U8 levels) {
    if (sample <= lastEdge) {
        throw CaptureError("cannot write " + path + ": a change at sample " + std::to_string(sample) +
                           " does not follow the one at " + std::to_string(lastEdge) +
                           " (changes must rise strictly from sample 1)");
    }
    FillTo(sample);
    lastEdge = sample;
    level = levels;
}

void SrWriter::AddEdges(const U64* edges, U64 count) {
    for (U64 i = 0; i < count; ++i) AddEdge(edges[i]);
}

void SrWriter::Finish(U64 totalSamples) {
    if (finished) return;
    // The edge's own sample must lie in the capture, so a last edge at 9 needs at least 10
    // samples. Without edges, even 0 samples pass.
    if (lastEdge > 0 && totalSamples <= lastEdge) {
        throw CaptureError("cannot write " + path + ": the capture ends at " +
                           std::to_string(totalSamples) + " samples, before its last edge at " +
                           std::to_string(lastEdge));
    }
    FillTo(totalSamples);
    FlushStage();
    archive->Finish();
    finished = true;
}

}  // namespace capture
