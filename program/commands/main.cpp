#include "commands/CommandLine.h"
#include "terminal/StandardOutput.h"

int main(int argc, char** argv) {
    app::StandardOutput output;
    const int status = app::RunCommandLine(argc, argv);
    // Output that did not arrive is a failure whatever the run's status.
    app::StandardOutput::Check();
    return status;
}
