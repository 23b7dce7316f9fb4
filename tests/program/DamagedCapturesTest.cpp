// Damaged capture files, made by scripts/make-damaged-captures, given to the
// built program. Each must end in one clear line on standard error naming the
// file and exit status 2, never a crash, a hang or unbounded memory; where the
// damage comes after good data, the frames before it are still shown and
// exported, and the program says the capture is damaged.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"
#include "support/SanitizerShadow.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The program may use this much address space; a reader that believes a
// claimed size of gigabytes runs out of it and fails the case.
constexpr rlim_t AddressSpaceLimit = rlim_t{2} << 30;
// Only a hang reaches this; the test measures no time.
constexpr auto HangGuard = 120s;

// Runs argv[0] with the arguments, standard input from stdinPath (or empty),
// bounded in memory by the address-space limit (under AddressSanitizer by its
// own allocation and RSS limits instead) and in time by the hang guard.
Outcome RunChild(const std::vector<std::string>& argv, const std::string& stdinPath = "") {
    RunOptions options;
    options.standardInputFile = stdinPath;
    const char* asan = std::getenv("ASAN_OPTIONS");
    options.environment = {std::string("ASAN_OPTIONS=") + (asan ? asan : "") +
                           ":max_allocation_size_mb=2048:allocator_may_return_null=1"
                           ":hard_rss_limit_mb=2048"};
    options.childSetup = [] {
        if (!SanitizerShadow) {
            struct rlimit limit {
                AddressSpaceLimit, AddressSpaceLimit
            };
            setrlimit(RLIMIT_AS, &limit);
        }
    };
    options.hangGuard = HangGuard;
    return RunCommand(argv, options);
}

// One folder a test process: ctest runs the cases in parallel processes.
const fs::path& DamagedDir() {
    static const ScratchDir dir;
    return dir.Path();
}

struct Case {
    const char* file;
    std::vector<std::string> options;
    // For damage after good data: the fewest whole packets that lie before
    // it and must be shown and exported. 0: the file is bad from the start.
    std::size_t packetsBefore = 0;
    bool fromStandardInput = false;
};

// Makes the files once for each suite of the process.
class GeneratedCaptures : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const std::string script =
            std::string(RAILSNOOP_SOURCE_DIR) + "/scripts/make-damaged-captures";
        made = RunChild({"/usr/bin/env", "python3", script, DamagedDir().string()});
    }
    void SetUp() override {
        ASSERT_EQ(made.status, 0) << "scripts/make-damaged-captures failed (it needs python3 "
                                     "on PATH): "
                                  << made.err;
    }
    static Outcome made;
};
Outcome GeneratedCaptures::made;

class DamagedCaptures : public GeneratedCaptures, public ::testing::WithParamInterface<Case> {};
using IntactCapture = GeneratedCaptures;

std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

std::ostream& operator<<(std::ostream& os, const Case& c) {
    return os << c.file;
}

const std::vector<std::string> Csv = {"--samplerate", "1MHz"};
const std::vector<std::string> Raw = {"--format",     "raw",  "--unitsize", "2",
                                      "--samplerate", "1MHz", "--channel",  "0"};
// The generator keeps this many whole packets before the damage.
constexpr std::size_t Kept = 20;

const Case Cases[] = {
    {"sr-empty.sr", {}},
    {"sr-not-a-zip.sr", {}},
    {"sr-truncated-zip.sr", {}, 1},  // cut before its directory: read from local headers
    {"sr-truncated-to-header.sr", {}},
    {"sr-no-metadata.sr", {}},
    {"sr-no-chunks.sr", {}},
    {"sr-after-data-bad-crc.sr", {}, Kept},
    {"sr-after-data-corrupt-deflate.sr", {}, 1},
    {"sr-chunk-cut-mid-sample.sr", {}},
    {"sr-after-data-second-chunk-cut.sr", {}, Kept},
    {"sr-samplerate-words.sr", {}},
    {"sr-samplerate-zero.sr", {}},
    {"sr-samplerate-overflow.sr", {}},
    {"sr-samplerate-negative.sr", {}},
    {"sr-unitsize-zero.sr", {}},
    {"sr-unitsize-huge.sr", {}},
    {"sr-unitsize-words.sr", {}},
    {"sr-probe-number-huge.sr", {}},
    {"sr-probe-beyond-unitsize.sr", {}},
    {"sr-metadata-binary.sr", {}},
    {"sr-metadata-claims-4gb.sr", {}},
    {"sr-chunk-claims-4gb.sr", {}},
    {"vcd-binary-junk.vcd", {}},
    {"vcd-after-data-binary-junk.vcd", {}, Kept},
    {"vcd-after-data-time-backwards.vcd", {}, Kept},
    {"vcd-after-data-time-overflow.vcd", {}, Kept},
    {"vcd-timescale-garbage.vcd", {}},
    {"vcd-timescale-huge.vcd", {}},
    {"vcd-unterminated-header.vcd", {}},
    {"csv-million-columns.csv", Csv},
    {"csv-binary-junk.csv", Csv},
    {"csv-after-data-not-a-number.csv", Csv, Kept},
    {"csv-after-data-binary-junk.csv", Csv, Kept},
    {"csv-after-data-time-backwards.csv", Csv, Kept},
    {"csv-after-data-time-huge.csv", Csv, Kept},
    {"raw-after-data-cut-mid-sample.bin", Raw, Kept},
    {"raw-after-data-cut-mid-sample.bin", Raw, Kept, true},
};

TEST_P(DamagedCaptures, EndsInOneClearErrorAndStatus2KeepingWhatCameBefore) {
    const Case& c = GetParam();
    const fs::path file = DamagedDir() / c.file;
    SCOPED_TRACE(std::string(c.file) + (c.fromStandardInput ? " (standard input)" : ""));
    ASSERT_TRUE(fs::exists(file)) << "the generator made no " << c.file;
    const fs::path exportPath = DamagedDir() / "export.csv";
    fs::remove(exportPath);

    std::vector<std::string> args = {RAILSNOOP_PROGRAM_PATH,
                                     "decode",
                                     c.fromStandardInput ? "-" : file.string(),
                                     "--json",
                                     "--no-progress",
                                     "--export",
                                     exportPath.string()};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const Outcome run = RunChild(args, c.fromStandardInput ? file.string() : "");

    ASSERT_FALSE(run.timedOut) << "the program hung";
    ASSERT_EQ(run.signal, 0) << "the program was killed by signal " << run.signal
                             << "; stderr: " << run.err;
    EXPECT_EQ(run.status, 2) << "stderr: " << run.err;
    // One line, naming the file it could not read.
    ASSERT_FALSE(run.err.empty()) << "no message on standard error";
    EXPECT_EQ(Count(run.err, "\n"), 1u) << run.err;
    EXPECT_EQ(run.err.back(), '\n') << run.err;
    if (!c.fromStandardInput) {
        EXPECT_NE(run.err.find(c.file), std::string::npos) << run.err;
    }
    // Output is never passed off as whole: a summary, if any, says damaged.
    if (run.out.find("{\"summary\"") != std::string::npos) {
        EXPECT_NE(run.out.find("\"damaged\""), std::string::npos) << "summary not marked";
    }
    if (c.packetsBefore == 0) return;

    EXPECT_NE(run.err.find("damaged"), std::string::npos) << run.err;
    const std::size_t shown = Count(run.out, "\"kind\":\"Checksum\"");
    EXPECT_GE(shown, c.packetsBefore) << "packets decoded before the damage were lost";
    EXPECT_NE(run.out.find("{\"summary\""), std::string::npos) << "no summary after frames";
    const std::string exported = ReadFile(exportPath);
    EXPECT_GE(Count(exported, "Checksum"), shown) << "the export lost frames: " << exported;
}

std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
    std::string name = info.param.file;
    for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    }
    return name + (info.param.fromStandardInput ? "_stdin" : "");
}

INSTANTIATE_TEST_SUITE_P(Files, DamagedCaptures, ::testing::ValuesIn(Cases), CaseName);

// A file that is fine must pass the same runner: guards against a runner or
// a limit that fails every case for its own reasons.
TEST_F(IntactCapture, TheRunnerPassesAnIntactCaptureThrough) {
    const fs::path file = DamagedDir() / "raw-after-data-cut-mid-sample.bin";
    const std::string whole = ReadFile(file);
    const fs::path intact = DamagedDir() / "intact.bin";
    std::ofstream(intact, std::ios::binary) << whole.substr(0, whole.size() - 1);
    std::vector<std::string> args = {RAILSNOOP_PROGRAM_PATH, "decode", intact.string(), "--json",
                                     "--no-progress"};
    args.insert(args.end(), Raw.begin(), Raw.end());
    const Outcome run = RunChild(args);
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Count(run.out, "\"kind\":\"Checksum\""), Kept);
    EXPECT_EQ(run.out.find("\"damaged\""), std::string::npos);
}

}  // namespace
