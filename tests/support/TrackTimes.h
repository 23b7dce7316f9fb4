// The signal builder in exact times is DccSignal() without a rate; this name
// stays for tests written before the two builders became one.
#pragma once

#include "support/DccSignal.h"

using TrackTimes = DccSignal;
