// make install: the program and its plug-in under a prefix, the plug-in
// found where it is installed, with no build folder on the way.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

TEST(ProgramInstall, InstalledProgramFindsItsPlugin) {
    if (std::system("cmake --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "cmake is not on PATH, so the build cannot be installed";
    }
    ScratchDir dir;
    const fs::path build = fs::path(RAILSNOOP_PROGRAM_PATH).parent_path().parent_path();
    const fs::path prefix = dir / "prefix";
    const std::string install =
        "cmake --install '" + build.string() + "' --prefix '" + prefix.string() + "' >/dev/null";
    ASSERT_EQ(std::system(install.c_str()), 0) << install;
    const fs::path program = prefix / "bin" / "railsnoop";
    ASSERT_TRUE(fs::exists(program));
    EXPECT_TRUE(fs::exists(prefix / "lib" / "railsnoop" / "libRailsnoop.so"));

    // Run from elsewhere, through a link as a packager might make one.
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directory(elsewhere);
    fs::create_symlink(program, elsewhere / "railsnoop");
    RunOptions options;
    options.childSetup = [folder = elsewhere.string()] {
        if (chdir(folder.c_str()) != 0) _exit(126);
    };
    const Outcome run =
        RunCommand({"./railsnoop", "decode", "--duration", "20ms", "--quiet"}, options);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("packets:        2\n", 0), 0u) << run.out;
}
