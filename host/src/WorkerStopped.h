// Thrown out of a cursor when the host stops the run. Deliberately not a
// std::exception, so that a plug-in catching those does not swallow the stop.
#pragma once

struct WorkerStopped {};
