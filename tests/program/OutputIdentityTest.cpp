// Every output of decode is the same byte for byte whether the run has many
// processors (sample chunks inflated on workers, the plug-in's texts built
// ahead on workers) or one (no text workers, one chunk worker): on the real
// captures and on simulated sessions of several chunks at 1, 2 and 8 MHz.
#include <gtest/gtest.h>
#include <sched.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs in the child: the program sees one processor, as under `taskset -c 0`.
void OneProcessor() {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(0, &set);
    sched_setaffinity(0, sizeof set, &set);
}

struct Outputs {
    std::string out;
    std::string exported;
    std::string packetsCsv;
};

class OutputIdentity : public ::testing::Test {
protected:
    fs::path Simulated(const std::string& rate, const std::string& duration) {
        const fs::path path = dir / ("sim-" + rate + ".sr");
        const Outcome made =
            RunProgram({"simulate", "--duration", duration, "--samplerate", rate, "-o", path});
        EXPECT_EQ(made.status, 0) << made.err;
        return path;
    }

    Outputs Decode(const fs::path& capture, std::vector<std::string> mode, bool oneProcessor) {
        const fs::path exported = dir / "export.csv";
        const fs::path packets = dir / "packets.csv";
        std::vector<std::string> args{"decode", capture.string(), "--no-progress"};
        args.insert(args.end(), mode.begin(), mode.end());
        const bool files = mode == std::vector<std::string>{"--quiet"};
        if (files) {
            args.insert(args.end(),
                        {"--export", exported.string(), "--packets-csv", packets.string()});
        }
        RunOptions options;
        if (oneProcessor) options.childSetup = OneProcessor;
        const Outcome run = RunProgram(args, options);
        EXPECT_EQ(run.status, 0) << run.err;
        Outputs outputs{run.out, "", ""};
        if (files) {
            outputs.exported = FileText(exported);
            outputs.packetsCsv = FileText(packets);
        }
        return outputs;
    }

    void ExpectSameOnOneProcessor(const fs::path& capture) {
        const std::vector<std::vector<std::string>> modes{{},
                                                          {"--markers"},
                                                          {"--strict", "--markers"},
                                                          {"--packets"},
                                                          {"--json"},
                                                          {"--base", "dec", "--json"},
                                                          {"--quiet"}};
        for (const std::vector<std::string>& mode : modes) {
            std::string named;
            for (const std::string& word : mode) named += word + " ";
            SCOPED_TRACE(capture.filename().string() + ": decode " + named);
            const Outputs many = Decode(capture, mode, false);
            const Outputs one = Decode(capture, mode, true);
            EXPECT_FALSE(many.out.empty());
            // Compared whole, but reported by line: a difference says where it is.
            const std::vector<std::string> manyLines = Lines(many.out);
            const std::vector<std::string> oneLines = Lines(one.out);
            ASSERT_EQ(manyLines.size(), oneLines.size());
            for (std::size_t i = 0; i < manyLines.size(); ++i) {
                ASSERT_EQ(manyLines[i], oneLines[i]) << "line " << i + 1;
            }
            EXPECT_TRUE(many.out == one.out);
            EXPECT_TRUE(many.exported == one.exported);
            EXPECT_TRUE(many.packetsCsv == one.packetsCsv);
        }
    }

    ScratchDir dir;
};

TEST_F(OutputIdentity, SimulatedSessionsAtSeveralRates) {
    // Sessions of several 4 MiB chunks each: read ahead by the chunk workers.
    for (const auto& [rate, duration] : std::vector<std::pair<std::string, std::string>>{
             {"1M", "20s"}, {"2M", "10s"}, {"8M", "3s"}}) {
        ExpectSameOnOneProcessor(Simulated(rate, duration));
    }
}

TEST_F(OutputIdentity, RealCaptures) {
    for (const fs::path& capture : {fs::path(EXAMPLE_CAPTURES_DIR) / "decoder_133.sr",
                                    fs::path(EXAMPLE_CAPTURES_DIR) / "decoder_2_light.sr"}) {
        ExpectSameOnOneProcessor(capture);
    }
}

}  // namespace
