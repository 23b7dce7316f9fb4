// The command line: commands, options, help with examples, and the exit
// status of every way a run can end.
#pragma once

namespace app {

int RunCommandLine(int argc, char** argv);

}  // namespace app
