// The parts of a run that read the decoders' answers, made from the plan's
// channel roles: the hub, the watch on the track's edges, a reader for each
// channel beside the track, and the stage in front of the outputs.
#pragma once

#include <memory>
#include <vector>

#include "output/Output.h"
#include "run/AnswerHub.h"
#include "run/AnswerStage.h"
#include "run/RailsSource.h"
#include "run/RunPlan.h"
#include "run/SideChannel.h"
#include "run/TrackWatch.h"

namespace app {

struct AnswerRun {
    AnswerRun(const RunPlan& plan, Output& outputs);

    // With two rails in the plan, puts the reader of their difference in
    // place of the plan's source (before the capture is opened); the
    // outputs' watches of the rails (RunNeeds) see each rail's edges.
    void ReadRails(RunPlan& plan, const RunNeeds& needs);
    // Once the source has been read: the rails' measurements to the totals.
    void Measured();

    AnswerHub hub;
    AnswerStage stage;
    TrackWatch watch;
    RailsSource* rails = nullptr;  // owned by the plan's source
    std::vector<std::unique_ptr<SideChannel>> sides;  // last: stopped first
};

// Null when the plan reads no channel beside the track. Below the rate that
// reads a 4 us bit, says so: the cutouts are still found.
std::unique_ptr<AnswerRun> MakeAnswerRun(const RunPlan& plan, Output& outputs);

}  // namespace app
