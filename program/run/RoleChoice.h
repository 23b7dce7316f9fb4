// The channels beside the track, by the role each plays: the two rails (P and
// N against the booster's ground), a RailCom detector's output, the
// programming track's current sense. Named by --rails, --railcom and --ack;
// the roles not named are looked for: a pair of complementary DCC channels, a
// channel whose pulses read as 4-of-8 UART bytes, a channel whose pulses last
// milliseconds. Says on standard error which channel was taken for what, and
// why, when it looked.
#pragma once

#include "commands/Options.h"
#include "run/RunPlan.h"

namespace app {

class RoleLooks;

// Whether ChooseRoles looks at the channels (a role is not named, the
// capture has several and can be read again).
bool RolesLookedFor(const RunPlan& plan, const DecodeOptions& options);

// After the DCC channel is chosen; sets plan.channels' other roles. looked:
// what the pass that found the DCC channel saw for it, if any; else the
// channels get a pass of their own.
void ChooseRoles(RunPlan& plan, const DecodeOptions& options, RoleLooks* looked = nullptr);

}  // namespace app
