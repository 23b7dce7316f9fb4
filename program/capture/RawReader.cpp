/*
 * Reads raw samples in pieces and pushes them to a feed for one channel, or in Watch to a watcher
 * of all channels. Open comes before Stream: it reads until the feed has started, and Stream goes
 * on from that position to the end, then completes or fails the capture. Watch draws on the same
 * input but leaves the feed alone.
 */
#include "capture/RawReader.h"

#include "capture/CaptureError.h"
#include "capture/ReaderChecks.h"
#include "capture/WatchedSamples.h"

namespace capture {
namespace {

constexpr std::size_t PieceBytes = 256 * 1024;

}  // namespace

RawReader::RawReader(const std::string& path, unsigned unitSizeBytes)
    : input(path), unitSize(unitSizeBytes), buffer(PieceBytes) {
    // The input is opened before this check, so a bad path is reported first. ExpectedSamples
    // divides by unitSize and relies on it not being 0.
    if (unitSize < 1 || unitSize > 8) {
        throw CaptureError(input.Name() + ": a raw sample of " + std::to_string(unitSize) +
                           " bytes cannot be read; give --unitsize 1 to 8");
    }
}

std::vector<std::string> RawReader::ChannelNames() const {
    std::vector<std::string> names;
    for (unsigned bit = 0; bit < 8 * unitSize; ++bit) names.push_back(std::to_string(bit));
    return names;
}

bool RawReader::ReadPiece() {
    const std::size_t got = input.Read(buffer.data(), buffer.size());
    if (got > 0) feed->Push(buffer.data(), got);
    return got > 0;
}

std::shared_ptr<hostside::Capture> RawReader::Open(unsigned channelIndex, U32 sampleRateHz) {
    CheckOpenArguments(Name(), ChannelNames(), channelIndex, sampleRateHz);
    feed.emplace(unitSize, channelIndex, PieceBytes);
    try {
        // Also ends when the input does, so an empty input still gets a capture.
        while (!feed->Started() && ReadPiece()) {
        }
    } catch (const CaptureError&) {
        feed->Attach(sampleRateHz)->Fail("read failed before the first sample");
        throw;
    }
    return feed->Attach(sampleRateHz);
}

void RawReader::Watch(U32, ChannelWatcher& watcher) {
    std::vector<unsigned> bits(8 * unitSize);
    for (unsigned bit = 0; bit < bits.size(); ++bit) bits[bit] = bit;
    WatchedSamples samples(unitSize, bits, watcher);
    for (;;) {
        const std::size_t got = input.Read(buffer.data(), buffer.size());
        // The watcher's side can end the reading early: a false from Push stops it before the end
        // of the input.
        if (got == 0 || !samples.Push(buffer.data(), got)) return;
    }
}

void RawReader::Stream() {
    if (!feed) throw CaptureError(Name() + ": Open a channel before streaming it");
    hostside::Capture& capture = *feed->Target();
    try {
        while (ReadPiece()) {
        }
    } catch (const CaptureError& error) {
        capture.Fail(error.what());
        throw;
    }
    const unsigned partial = feed->Extractor().PendingBytes();
    // With 4-byte samples and 10 bytes read, 2 are pending and the message gives offset 10 - 2 =
    // 8, where the unfinished sample begins.
    if (partial != 0) {
        const std::string reason =
            Name() + ": ends " + std::to_string(partial) + (partial == 1 ? " byte" : " bytes") +
            " into a sample (byte offset " + std::to_string(input.Offset() - partial) +
            ", samples of " + std::to_string(unitSize) +
            " bytes); the input is cut short or --unitsize is wrong";
        capture.Fail(reason);
        throw CaptureError(reason);
    }
    capture.Complete();
}

}  // namespace capture
