// railsnoop simulate to each streaming file kind: the raw samples and the
// session hold the very same signal, and the program decodes both alike
// (through a capture that frees its edges as the run reads them).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "capture/CaptureReader.h"
#include "support/ProgramRun.h"

namespace {

namespace fs = std::filesystem;

struct Signal {
    BitState initialLevel;
    U64 totalSamples;
    std::vector<U64> edges;
};

Signal ReadBack(const fs::path& path, const std::string& format) {
    auto reader = capture::OpenCaptureReader(path.string(), format, 1);
    auto capture = reader->Open(0, 1'000'000);
    // The length and edges are taken only after the streaming, once the capture has been filled.
    reader->Stream();
    Signal signal{capture->InitialLevel(), capture->TotalSamples(), {}};
    for (U64 i = 0; i < capture->EdgeCount(); ++i) signal.edges.push_back(capture->Edge(i));
    return signal;
}

TEST(SimulateFiles, RawAndSessionHoldTheSameSignalAndDecodeAlike) {
    const ScratchDir dir;
    const fs::path sr = dir / "dcc.sr", raw = dir / "dcc.bin";
    ASSERT_EQ(RunProgram({"simulate", "--duration", "300ms", "-o", sr.string()}).status, 0);
    ASSERT_EQ(RunProgram({"simulate", "--duration", "300ms", "-o", raw.string()}).status, 0);
    EXPECT_EQ(fs::file_size(raw), 300'000u) << "one byte a sample";

    const Signal fromSr = ReadBack(sr, "sr");
    const Signal fromRaw = ReadBack(raw, "raw");
    EXPECT_EQ(fromSr.totalSamples, 300'000u);
    EXPECT_EQ(fromRaw.totalSamples, fromSr.totalSamples);
    EXPECT_EQ(fromRaw.initialLevel, fromSr.initialLevel);
    EXPECT_GT(fromSr.edges.size(), 2'000u);
    EXPECT_EQ(fromRaw.edges, fromSr.edges);

    const Outcome decodedSr = RunProgram({"decode", sr.string(), "--quiet"});
    const Outcome decodedRaw = RunProgram({"decode", raw.string(), "--samplerate", "1M", "--quiet"});
    EXPECT_EQ(decodedSr.status, 0);
    EXPECT_EQ(decodedRaw.status, 0);
    EXPECT_NE(decodedSr.out.find("packets:"), std::string::npos) << decodedSr.out;
    EXPECT_EQ(decodedRaw.out, decodedSr.out);
}

}  // namespace
