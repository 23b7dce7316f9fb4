// Watches the track's edges for where it went quiet (the cutouts), on the
// source's thread as the edges pass to the plug-in, and hands each batch's
// findings to the hub.
#pragma once

#include <vector>

#include "railcom/CutoutFinder.h"
#include "run/AnswerHub.h"
#include "run/RunTap.h"

namespace app {

class TrackWatch : public EdgeObserver {
public:
    TrackWatch(AnswerHub& hub, U32 rateHz) : hub(hub), finder(rateHz) {}
    // The run's tap will feed it: the hub waits for it.
    void Watch() { hub.Expect(HubSource::Track); }
    void Edges(const U64* edges, U64 count) override {
        for (U64 i = 0; i < count; ++i) {
            finder.Edge(edges[i], [this](const railcom::LongLevel& level) { found.push_back(level); });
        }
        hub.AddLevels(found, edges[count - 1]);
        found.clear();
    }
    void Reached(U64 totalSamples) override { hub.AddLevels({}, totalSamples); }
    void Finished(U64 totalSamples) override {
        hub.AddLevels({}, totalSamples);
        hub.Done(HubSource::Track);
    }

private:
    AnswerHub& hub;
    railcom::CutoutFinder finder;
    std::vector<railcom::LongLevel> found;
};

}  // namespace app
