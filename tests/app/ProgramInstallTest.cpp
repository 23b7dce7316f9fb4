// make install: the program and its plug-in under a prefix, the plug-in
// found where it is installed, with no build folder on the way.
#include <gtest/gtest.h>
#include <sys/wait.h>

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
    fs::create_directory(dir / "elsewhere");
    fs::create_symlink(program, dir / "elsewhere" / "railsnoop");
    const std::string run = "cd '" + (dir / "elsewhere").string() +
                            "' && ./railsnoop decode --duration 20ms --quiet > out 2> err";
    const int status = std::system(run.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << ReadFile(dir / "elsewhere" / "err");
    EXPECT_EQ(ReadFile(dir / "elsewhere" / "out").rfind("packets:        2\n", 0), 0u)
        << ReadFile(dir / "elsewhere" / "out");
}
