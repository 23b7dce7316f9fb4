// The track read from its two rails: a source of one channel, the difference
// of rail P and rail N, made while a reader of the file reads P and another,
// on a thread of its own, reads N. Their edges meet in time order in a
// RailPair, whose edges fill the capture the plug-in decodes; the skew at
// each polarity change is measured on the way, and where both rails sit at
// one level (the cutouts) goes to the hub.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "capture/CaptureReader.h"
#include "output/Output.h"
#include "railcom/RailPair.h"
#include "run/AnswerHub.h"

namespace app {

class RailsSource : public capture::CaptureReader {
public:
    using Reopen = std::function<std::unique_ptr<capture::CaptureReader>()>;

    // p reads rail P (and is the source the run planned); n opens a reader for N.
    // Each rail's edges pass through to the difference and are not stored;
    // watchP and watchN, when set, see them on the way (the view's rails).
    RailsSource(std::unique_ptr<capture::CaptureReader> p, const Reopen& reopen, unsigned railP,
                unsigned railN, AnswerHub& hub, EdgeWatch* watchP = nullptr,
                EdgeWatch* watchN = nullptr);
    ~RailsSource() override;

    std::string Name() const override { return p->Name(); }
    std::vector<std::string> ChannelNames() const override { return p->ChannelNames(); }
    U32 SampleRate() const override { return p->SampleRate(); }
    // Any index: the capture of the difference.
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) override;
    void Stream() override;
    U64 ExpectedSamples() const override { return p->ExpectedSamples(); }
    U64 BytesRead() const override { return p->BytesRead(); }
    U64 BytesInAll() const override { return p->BytesInAll(); }

    // The skew and the same-level stretches, once Stream has returned.
    const railcom::RailPair* Pair() const { return pair ? &*pair : nullptr; }
    // Each rail as read, once Stream has returned; null before Open. It
    // keeps none of its edges.
    const hostside::Capture* Rail(bool railP) const { return (railP ? pCapture : nCapture).get(); }

    // Hand-over of N's edges from its thread (used by its tap).
    void AddN(const U64* edges, U64 count, U64 reached, bool done);
    // P's edges, on the reading thread (used by its tap).
    void OnP(const U64* edges, U64 count, U64 reached);

private:
    // N's edges up to sample, in order, merged with P's.
    void TakeNUpTo(U64 sample);
    void Publish(U64 reached);
    // N's reader of its own, on its thread (a capture read again for N).
    void StartN();

    std::unique_ptr<capture::CaptureReader> p;
    std::unique_ptr<capture::CaptureReader> n;
    unsigned railP, railN;
    EdgeWatch* watchP;
    EdgeWatch* watchN;
    AnswerHub& hub;
    U32 rate = 0;
    std::shared_ptr<hostside::Capture> pCapture, nCapture, difference;
    std::optional<railcom::RailPair> pair;
    bool pLevel = false, nLevel = false;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<U64> nEdges;
    U64 nReached = 0;
    bool nDone = false;
    std::string nFailure;
    std::thread nThread;

    std::vector<U64> out;  // the difference's edges of one batch
    std::vector<railcom::QuietSpan> quiet;
    U64 lastOut = 0;
};

}  // namespace app
