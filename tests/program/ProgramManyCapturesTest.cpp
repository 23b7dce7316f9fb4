// Several captures in one command: each decoded as a run of its own would,
// printed whole and in the order given, with the totals over all last; a
// capture that cannot be read is reported in its place and the rest decode.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/LiveProgram.h"
#include "support/ProgramRun.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

const fs::path Captures = EXAMPLE_CAPTURES_DIR;

// More captures than run at once on any machine, so later ones finish
// before earlier ones: copies of both real captures, one cut short (read in
// part, reported as damaged) and one that is not there.
struct CaptureSet {
    ScratchDir dir;
    std::vector<std::string> files;
    std::string cut, missing;

    CaptureSet() {
        const std::string real[] = {ReadFile(Captures / "decoder_133.sr"),
                                    ReadFile(Captures / "decoder_2_light.sr")};
        for (int i = 0; i < 10; ++i) {
            const fs::path path = dir / ("copy-" + std::to_string(i) + ".sr");
            WriteFile(path, real[i % 2]);
            files.push_back(path.string());
        }
        cut = (dir / "cut.sr").string();
        WriteFile(cut, real[0].substr(0, real[0].size() / 2));
        missing = (dir / "missing.sr").string();
        files.insert(files.begin() + 3, cut);
        files.insert(files.begin() + 7, missing);
    }
};

std::vector<std::string> With(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Each file's section is what a run of that file alone prints; a missing
// file prints nothing of its own there.
std::string ExpectedText(const CaptureSet& set, const std::vector<std::string>& command) {
    std::string text;
    for (std::size_t i = 0; i < set.files.size(); ++i) {
        text += (i == 0 ? "==> " : "\n==> ") + set.files[i] + " <==\n";
        if (set.files[i] != set.missing) text += RunProgram(With(command, {set.files[i]})).out;
    }
    return text;
}

}  // namespace

TEST(ManyCaptures, TextSectionsAreTheSingleRunsInOrderThenTheTotals) {
    const CaptureSet set;
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"decode", "--no-progress"},
          std::vector<std::string>{"decode", "--no-progress", "--packets"},
          std::vector<std::string>{"timing", "--no-progress"}}) {
        SCOPED_TRACE(command.back());
        const Outcome all = RunProgram(With(command, set.files));
        EXPECT_EQ(all.status, 2) << all.err;  // one damaged, one missing
        const std::string expected = ExpectedText(set, command);
        ASSERT_GE(all.out.size(), expected.size());
        EXPECT_EQ(all.out.substr(0, expected.size()), expected);
        const std::string totals = all.out.substr(expected.size());
        EXPECT_NE(totals.find("all captures:   12 named, 11 decoded, 1 not"), std::string::npos)
            << totals;
        EXPECT_NE(totals.find("damaged:        " + set.cut), std::string::npos) << totals;
        EXPECT_NE(totals.find("not decoded:    " + set.missing), std::string::npos) << totals;
        EXPECT_NE(all.err.find(set.missing), std::string::npos) << all.err;
    }
}

TEST(ManyCaptures, JsonObjectsCarryTheirFileAndTheTotalsAddUp) {
    const CaptureSet set;
    const Outcome all = RunProgram(With({"decode", "--no-progress", "--json"}, set.files));
    EXPECT_EQ(all.status, 2) << all.err;
    std::vector<std::string> lines = Lines(all.out);
    ASSERT_FALSE(lines.empty());
    const std::string totals = lines.back();
    lines.pop_back();

    std::string expected;
    unsigned long long packets = 0;
    for (const std::string& file : set.files) {
        std::string tag = "{\"file\":\"" + file + "\",";
        if (file == set.missing) {
            expected += tag + "\"error\":";
            continue;
        }
        for (const std::string& line :
             Lines(RunProgram({"decode", "--no-progress", "--json", file}).out)) {
            expected += tag + line.substr(1) + "\n";
            if (line.rfind("{\"summary\":", 0) == 0) packets += *Field(line, "packets");
        }
    }
    std::string got;
    for (const std::string& line : lines) {
        // The missing file's line holds the error message; the rest must match.
        got += line.find("\"error\":") != std::string::npos
                   ? line.substr(0, line.find("\"error\":") + 8)
                   : line + "\n";
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(totals.rfind("{\"captures\":{\"named\":12,\"decoded\":11,", 0), 0u) << totals;
    EXPECT_EQ(Field(totals, "packets"), packets) << totals;
    EXPECT_NE(totals.find("\"failed\":[\"" + set.missing + "\"]"), std::string::npos) << totals;
}

TEST(ManyCaptures, OptionsThatNameOneFileAndStandardInputAreRefused) {
    const std::string a = (Captures / "decoder_133.sr").string();
    const std::string b = (Captures / "decoder_2_light.sr").string();
    const struct {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"decode", a, b, "--export", "out.csv"}, "--export names one file"},
        {{"decode", a, b, "--packets-csv", "p.csv"}, "--packets-csv names one file"},
        {{"timing", a, b, "--plot", "p.svg"}, "--plot names one file"},
        {{"decode", a, "-"}, "standard input ('-') is read by one run alone"},
    };
    for (const auto& c : cases) {
        const Outcome run = RunProgram(c.args);
        EXPECT_EQ(run.status, 2) << c.says;
        EXPECT_EQ(run.out, "") << c.says;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    }
}

// A signal while the output is held up: the runs stop, what was decoded is
// printed in order, and the captures whose turn never came are named.
TEST(ManyCaptures, ASignalStopsTheRunsAndNamesTheCapturesNotStarted) {
    ScratchDir dir;
    std::vector<std::string> args = {"decode", "--json", "--no-progress"};
    // More than any machine starts while the first capture's output waits.
    for (int i = 0; i < 100; ++i) {
        const fs::path link = dir / ("c" + std::to_string(100 + i) + ".sr");
        fs::create_symlink(fs::absolute(Captures / "decoder_133.sr"), link);
        args.push_back(link.string());
    }
    LiveProgram program(args, {});
    ASSERT_TRUE(program.WaitUntilOutputBlocked()) << program.Err();
    program.Signal(SIGINT);
    EXPECT_EQ(program.Finish(), 130) << program.Err();
    const std::vector<std::string> lines = Lines(program.Out());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\"notStarted\":[\""), std::string::npos) << lines.back();
    std::string last;
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string file = FieldText(lines[i], "file");
        ASSERT_FALSE(file.empty()) << lines[i];
        EXPECT_LE(last, file) << "out of order at line " << i;
        last = file;
    }
}
