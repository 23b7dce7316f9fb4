// Every command the README and the manual in docs/ show (`$ ` lines in their
// plain code blocks) runs as printed from a repository root, in order, and
// prints what the page says it prints. A line `...` stands for any number of
// lines, and `...` inside a line for any text there. Each page has a root of
// its own: a scratch folder holding `build` (this build) and `examples` (the
// real captures kept in the repository), so the files its examples make land
// there and no page depends on another.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace fs = std::filesystem;

namespace {

struct Step {
    int line = 0;  // of the README, for the message
    std::string command;
    std::vector<std::string> expected;
};

std::string RightTrimmed(std::string text) {
    while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
    return text;
}

// The `$ ` steps of the plain code blocks; a command ending in a here
// document (<<'EOF') takes the lines up to its end marker.
std::vector<Step> StepsOf(const std::string& readme) {
    std::vector<Step> steps;
    std::istringstream in(readme);
    const std::regex hereDocument(R"(<<'(\w+)'$)");
    bool inFence = false;
    bool plain = false;  // a fence with no language: a terminal session
    bool session = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (line.rfind("```", 0) == 0) {
            plain = !inFence && line == "```";
            inFence = !inFence;
            session = false;
            continue;
        }
        if (!inFence || !plain) continue;
        if (line.rfind("$ ", 0) == 0) {
            session = true;
            steps.push_back({number, line.substr(2), {}});
            std::smatch end;
            if (std::regex_search(steps.back().command, end, hereDocument)) {
                const std::string marker = end[1];
                for (std::string body; std::getline(in, body);) {
                    ++number;
                    steps.back().command += "\n" + body;
                    if (body == marker) break;
                }
            }
        } else if (session) {
            steps.back().expected.push_back(RightTrimmed(line));
        }
    }
    return steps;
}

bool LineMatches(const std::string& pattern, const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t from = 0;
    for (std::size_t at; (at = pattern.find("...", from)) != std::string::npos; from = at + 3) {
        pieces.push_back(pattern.substr(from, at - from));
    }
    pieces.push_back(pattern.substr(from));
    if (pieces.size() == 1) return pattern == text;
    if (text.rfind(pieces.front(), 0) != 0) return false;
    std::size_t at = pieces.front().size();
    for (std::size_t i = 1; i + 1 < pieces.size(); ++i) {
        at = text.find(pieces[i], at);
        if (at == std::string::npos) return false;
        at += pieces[i].size();
    }
    const std::string& last = pieces.back();
    return text.size() >= at + last.size() &&
           text.compare(text.size() - last.size(), last.size(), last) == 0;
}

// A whole line `...` matches any run of lines, itself included none.
bool OutputMatches(const std::vector<std::string>& expected,
                   const std::vector<std::string>& actual) {
    // reach[j]: the expected lines so far can cover the first j actual lines.
    std::vector<bool> reach(actual.size() + 1, false);
    reach[0] = true;
    for (const std::string& pattern : expected) {
        std::vector<bool> next(actual.size() + 1, false);
        for (std::size_t j = 0; j <= actual.size(); ++j) {
            if (pattern == "...") {
                next[j] = reach[j] || (j > 0 && next[j - 1]);
            } else {
                next[j] = j > 0 && reach[j - 1] && LineMatches(pattern, actual[j - 1]);
            }
        }
        reach = next;
    }
    return reach[actual.size()];
}

// Standard output and error together, as a terminal shows them.
std::string RunInShell(const fs::path& root, const fs::path& script, const std::string& command) {
    WriteFile(script, "cd '" + root.string() + "' || exit 99\n" + command + "\n");
    const std::string shell = "bash '" + script.string() + "' 2>&1 < /dev/null";
    return ShellOutput(shell);
}

std::vector<std::string> TrimmedLines(const std::string& text) {
    std::vector<std::string> lines = Lines(text);
    for (std::string& line : lines) line = RightTrimmed(line);
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

std::string Joined(const std::vector<std::string>& lines, std::size_t most) {
    std::string text;
    for (std::size_t i = 0; i < lines.size() && i < most; ++i) text += lines[i] + "\n";
    if (lines.size() > most) text += "(" + std::to_string(lines.size() - most) + " more lines)\n";
    return text;
}

}  // namespace

TEST(ReadmeCommands, PatternsMatchWhatTheyShowAndNothingElse) {
    struct Case {
        std::vector<std::string> expected;
        std::vector<std::string> actual;
        bool matches;
    };
    const std::vector<Case> cases{
        {{"a", "...", "z"}, {"a", "b", "c", "z"}, true},
        {{"a", "...", "z"}, {"a", "z"}, true},
        {{"a", "...", "z"}, {"a", "b"}, false},
        {{"a", "b"}, {"a", "b", "c"}, false},
        {{"wrote x (... bytes: 3 frames, ...)"},
         {"wrote x (120 bytes: 3 frames, 2 markers)"},
         true},
        {{"wrote x (... bytes: 3 frames, ...)"},
         {"wrote x (120 bytes: 4 frames, 2 markers)"},
         false},
        {{"ab...ba"}, {"aba"}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OutputMatches(c.expected, c.actual), c.matches) << Joined(c.expected, 10);
    }
}

// The README and every page of the manual, docs/ and its folders.
std::vector<fs::path> Pages() {
    const fs::path source = RAILSNOOP_SOURCE_DIR;
    std::vector<fs::path> pages{source / "README.md"};
    for (const auto& entry : fs::recursive_directory_iterator(source / "docs")) {
        if (entry.is_regular_file() && entry.path().extension() == ".md") {
            pages.push_back(entry.path());
        }
    }
    std::sort(pages.begin() + 1, pages.end());
    return pages;
}

void ExpectCommandsOf(const fs::path& page) {
    const std::string name = fs::relative(page, RAILSNOOP_SOURCE_DIR).string();
    const std::vector<Step> steps = StepsOf(ReadFile(page));
    ScratchDir dir;
    const fs::path root = dir / "railsnoop";
    fs::create_directories(root);
    fs::create_directory_symlink(fs::path(RAILSNOOP_PROGRAM_PATH).parent_path().parent_path(),
                                 root / "build");
    fs::create_directory_symlink(fs::path(RAILSNOOP_SOURCE_DIR) / "examples", root / "examples");

    for (const Step& step : steps) {
        const std::vector<std::string> actual =
            TrimmedLines(RunInShell(root, dir / "step.sh", step.command));
        std::vector<std::string> expected = step.expected;
        while (!expected.empty() && expected.back().empty()) expected.pop_back();
        EXPECT_TRUE(OutputMatches(expected, actual)) << name << " line " << step.line << ": $ "
                                                     << step.command << "\n--- the page shows\n"
                                                     << Joined(expected, 40) << "--- it printed\n"
                                                     << Joined(actual, 40);
    }
}

TEST(ReadmeCommands, EveryCommandRunsAsPrintedAndPrintsWhatItSays) {
    const std::vector<fs::path> pages = Pages();
    ASSERT_GT(pages.size(), 1u) << "no manual in docs/";
    std::size_t commands = 0;
    for (const fs::path& page : pages) {
        SCOPED_TRACE(page.string());
        commands += StepsOf(ReadFile(page)).size();
        ExpectCommandsOf(page);
    }
    EXPECT_GT(commands, 5u) << "the pages show no commands to check";
}
