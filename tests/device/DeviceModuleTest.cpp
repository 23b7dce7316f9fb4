// The device code and libsigrok are a module the program loads only when a
// device is asked for, so that every other command starts without mapping
// libsigrok's twenty libraries; without the module, a device run says what
// to build.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/ProgramRun.h"

namespace {

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The loader's trace of the libraries it maps on its standard error.
Outcome RunTracingLibraries(const std::vector<std::string>& args) {
    RunOptions options;
    options.environment = {"LD_DEBUG=files"};
    return RunProgram(args, options);
}

}  // namespace

TEST(DeviceModule, LibsigrokIsLoadedOnlyWhenADeviceIsAskedFor) {
    const Outcome info = RunTracingLibraries({"info"});
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(Contains(info.err, "libAnalyzer.so")) << "no loader trace:\n" << info.err;
    EXPECT_FALSE(Contains(info.err, "libsigrok")) << info.err;
    EXPECT_FALSE(Contains(info.err, "libRailsnoopDevice")) << info.err;

    const Outcome devices = RunTracingLibraries({"devices", "--driver", "demo"});
    EXPECT_EQ(devices.status, 0) << devices.err;
    EXPECT_TRUE(Contains(devices.out, "demo  Demo device")) << devices.out;
    EXPECT_TRUE(Contains(devices.err, "libRailsnoopDevice.so")) << devices.err;
    EXPECT_TRUE(Contains(devices.err, "libsigrok.so")) << devices.err;
}

TEST(DeviceModule, WithoutTheModuleADeviceRunSaysWhatToBuild) {
    // The program in a folder with the libraries it loads from beside it,
    // the plug-in and the analyzer library, but not the device module.
    const ScratchDir scratch;
    const std::filesystem::path built = std::filesystem::path(RAILSNOOP_PROGRAM_PATH).parent_path();
    for (const char* file : {"railsnoop", "libAnalyzer.so", "libRailsnoop.so"}) {
        std::filesystem::copy_file(built / file, scratch / file);
    }
    const std::filesystem::path program = scratch / "railsnoop";

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{program.string(), "devices", "--driver", "demo"},
          std::vector<std::string>{program.string(), "decode", "--device", "demo", "--duration",
                                   "0.1", "--quiet"}}) {
        const Outcome run = RunCommand(args, RunOptions{});
        EXPECT_NE(run.status, 0) << args[1] << ": " << run.out;
        EXPECT_TRUE(Contains(run.err, (scratch / "libRailsnoopDevice.so").string()))
            << args[1] << ": " << run.err;
        EXPECT_TRUE(Contains(run.err, "build it with `make`")) << args[1] << ": " << run.err;
    }

    const Outcome info = RunCommand({program.string(), "info"}, RunOptions{});
    EXPECT_EQ(info.status, 0) << info.err;
}
