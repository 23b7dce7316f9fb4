#include "run/AnswerRun.h"

#include <iostream>

#include "capture/SampleRateText.h"
#include "railcom/UartReader.h"

namespace app {

namespace {

AnswerRoles RolesOf(const ChannelRoles& channels) {
    AnswerRoles roles;
    roles.detector = channels.railcom.has_value();
    roles.rails = false;  // the cutouts are read off the track's own edges
    roles.ack = channels.ack.has_value();
    return roles;
}

}  // namespace

AnswerRun::AnswerRun(const RunPlan& plan, Output& outputs)
    : stage(outputs, hub, RolesOf(plan.channels), plan.rateHz), watch(hub, plan.rateHz) {
    stage.Totals().rails = plan.channels.railN.has_value();
    if (plan.channels.railcom) {
        sides.push_back(std::make_unique<SideChannel>(plan.reopen, *plan.channels.railcom,
                                                      plan.rateHz, SideRole::Detector, hub));
    }
    if (plan.channels.ack) {
        sides.push_back(std::make_unique<SideChannel>(plan.reopen, *plan.channels.ack,
                                                      plan.rateHz, SideRole::Ack, hub));
    }
}

std::unique_ptr<AnswerRun> MakeAnswerRun(const RunPlan& plan, Output& outputs) {
    if (!plan.channels.Answers() || !plan.reopen) return nullptr;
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
