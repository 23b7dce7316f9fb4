/*
 * Builds the answer-reading half of a run and hooks it onto the plan. MakeAnswerRun decides
 * whether there is one and constructs it from the plan's source; ReadRails may then wrap that
 * source, and Measured copies the rails' figures into the stage's totals once reading is over. The
 * hub is what the stage, the track's watch, the side channels and the rails' source are all given.
 */
#include "run/AnswerRun.h"

#include <iostream>

#include "capture/SampleRateText.h"
#include "railcom/UartReader.h"

namespace app {

namespace {

AnswerRoles RolesOf(const ChannelRoles& channels) {
    AnswerRoles roles;
    roles.detector = channels.railcom.has_value();
    roles.rails = channels.railN.has_value();  // the cutouts: both rails at one level
    roles.ack = channels.ack.has_value();
    return roles;
}

}  // namespace

AnswerRun::AnswerRun(const RunPlan& plan, Output& outputs)
    : stage(outputs, hub, RolesOf(plan.channels), plan.rateHz), watch(hub, plan.rateHz) {
    // With a negative rail the stage takes its cutouts from the rails' quiet spans, so the track's
    // long levels are watched only without one.
    if (!plan.channels.railN) watch.Watch();
    // The source reads the sides in its own pass where it can (with two
    // rails, the one that reads the positive rail, ReadRails wrapping it).
    capture::CaptureReader& source = *plan.source;
    if (plan.channels.railcom) {
        sides.push_back(std::make_unique<SideChannel>(source, plan.reopen, *plan.channels.railcom,
                                                      plan.rateHz, SideRole::Detector, hub));
    }
    if (plan.channels.ack) {
        sides.push_back(std::make_unique<SideChannel>(source, plan.reopen, *plan.channels.ack,
                                                      plan.rateHz, SideRole::Ack, hub));
    }
}

void AnswerRun::ReadRails(RunPlan& plan, const RunNeeds& needs) {
    if (!plan.channels.railP || !plan.channels.railN) return;
    auto source = std::make_unique<RailsSource>(std::move(plan.source), plan.reopen,
                                                *plan.channels.railP, *plan.channels.railN, hub,
                                                needs.railPEdges, needs.railNEdges);
    // Keeps a plain pointer before ownership moves to the plan, so it holds only while plan.source
    // does. The wrapped reader stays at its address, the one the sides were constructed with.
    rails = source.get();
    plan.source = std::move(source);
}

void AnswerRun::Measured() {
    // With no rails' source, or no pair from it, the totals keep their defaults.
    if (rails == nullptr || rails->Pair() == nullptr) return;
    const railcom::RailPair& pair = *rails->Pair();
    AnswerTotals& totals = stage.Totals();
    totals.toPositive = pair.ToPositive();
    totals.toNegative = pair.ToNegative();
    totals.bothLow = pair.BothLow();
    totals.bothHigh = pair.BothHigh();
    totals.quietSpans = pair.QuietSpans();
    totals.railWidthsP = pair.Widths(true);
    totals.railWidthsN = pair.Widths(false);
    totals.railP = rails->Rail(true);
    totals.railN = rails->Rail(false);
}

std::unique_ptr<AnswerRun> MakeAnswerRun(const RunPlan& plan, Output& outputs) {
    // A device reads the sides in the track's own pass.
    if (!plan.channels.Answers() || (!plan.reopen && plan.format != "device")) return nullptr;
    // This only warns, and the run is still made. The text says "above", so it prints one hertz
    // less than the lowest rate that works.
    if (plan.channels.railcom && !railcom::AnswersReadable(plan.rateHz)) {
        std::cerr << "railsnoop: " << capture::SigrokRateText(plan.rateHz)
                  << " is too low to read the RailCom answers (a 4 µs UART bit needs a rate "
                     "above "
                  << capture::SigrokRateText(railcom::MinimumReadableRateHz - 1)
                  << "): the cutouts are reported, the answers cannot be read\n";
    }
    return std::make_unique<AnswerRun>(plan, outputs);
}

}  // namespace app
