// The writer thread between a run's stages and its outputs: every event
// reaches the output as it would have on the run's thread, in order, with
// what it held when it was passed on (the stages reuse their frames and
// answers); the summary comes after them on the caller's thread; a failure
// of the output comes back to the run; nothing handed over is lost when the
// run unwinds.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "output/WriterThread.h"

namespace app {
namespace {

// Writes down every event it is given as a line, and on which thread.
class Recorder : public Output {
public:
    // Throws at the event of this number (counted from 0), if given.
    explicit Recorder(std::size_t failAt = ~std::size_t{0}, EventsTaken takes = {})
        : failAt(failAt), takes(takes) {}

    FrameTexts TextsNeeded() const override { return {true, true, true}; }
    EventsTaken Takes() const override { return takes; }
    WriterPlace Place() const override { return WriterPlace::OwnThread; }
    void WriteFrame(const FrameView& f) override {
        Add("frame " + std::to_string(f.index) + " " + std::to_string(f.frame.startSample) + " " +
            f.text + "|" + f.value + "|" + f.note);
    }
    void WriteMarker(const hostside::Marker& m) override {
        Add("marker " + std::to_string(m.type) + " " + std::to_string(m.sample));
    }
    void WriteMarkerNote(const hostside::Marker& m, std::string_view note) override {
        Add("noted " + std::to_string(m.sample) + " " + std::string(note));
    }
    void WritePacket(const packets::Packet& p, const packets::Reading& r) override {
        Add("packet " + std::to_string(p.number) + " bytes " + std::to_string(p.byteCount) + " " +
            std::to_string(p.bytes[0]) + " address " + std::to_string(r.meaning.address));
    }
    void BeginAnswers() override { Add("answers"); }
    void WriteAnswer(const AnswerEvent& a) override {
        Add("answer " + std::to_string(a.answer.index) + " " + std::to_string(a.context.address));
    }
    void WriteAck(const AckEvent& a) override { Add("ack " + std::to_string(a.index)); }
    void WriteOperation(const OperationEvent& o) override { Add("operation " + o.operation.text); }
    void WriteTimingSoFar(const monitor::TimingSoFar& s) override {
        Add("so far " + std::to_string(s.reached));
    }
    void WriteInputNote(const InputNote& n) override { Add("input " + n.source); }
    void EndBatch() override { Add("end"); }
    void WriteSummary(const Summary&) override {
        summaryThread = std::this_thread::get_id();
        lines.push_back("summary");
    }

    std::vector<std::string> lines;
    std::vector<std::thread::id> threads;
    std::thread::id summaryThread;

private:
    void Add(std::string line) {
        if (lines.size() == failAt) throw std::runtime_error("disk full");
        lines.push_back(std::move(line));
        threads.push_back(std::this_thread::get_id());
    }
    std::size_t failAt;
    EventsTaken takes;
};

// Every kind of event, many batches' worth, from objects reused from one
// event to the next as the stages reuse theirs.
void PassEvents(Output& out, int rounds) {
    FrameView frame;
    hostside::Marker marker{};
    packets::Packet packet;
    packets::Reading reading;
    railcom::CutoutAnswer answer;
    railcom::PacketContext context;
    railcom::ServiceOperation operation;
    out.BeginAnswers();
    for (int i = 0; i < rounds; ++i) {
        const auto n = static_cast<U64>(i);
        frame.index = n;
        frame.frame.startSample = n * 100;
        frame.text = "text " + std::to_string(i) + std::string(i % 40, 'x');
        frame.value = i % 3 == 0 ? "" : "0x" + std::to_string(i);
        frame.note = i % 5 == 0 ? "loco " + std::to_string(i) : "";
        out.WriteFrame(frame);
        marker.type = static_cast<U32>(i % 10);
        marker.sample = n * 100 + 50;
        out.WriteMarker(marker);
        if (i % 7 == 0) out.WriteMarkerNote(marker, "halves " + std::to_string(i) + " µs");
        packet.number = n;
        packet.byteCount = static_cast<std::uint32_t>(i % 6) + 1;  // bytes[0] among them
        packet.bytes[0] = static_cast<std::uint8_t>(i);
        reading.meaning.address = static_cast<std::uint32_t>(i % 128);
        out.WritePacket(packet, reading);
        answer.index = n;
        context.address = static_cast<std::uint16_t>(i);
        out.WriteAnswer(AnswerEvent{answer, context});
        if (i % 11 == 0) out.WriteAck(AckEvent{n, {}, true});
        operation.text = "verify CV" + std::to_string(i);
        if (i % 13 == 0) out.WriteOperation(OperationEvent{operation});
        if (i % 17 == 0) {
            monitor::TimingSoFar soFar;
            soFar.reached = n;
            out.WriteTimingSoFar(soFar);
        }
        if (i % 19 == 0) {
            InputNote note;
            note.source = "pipe " + std::to_string(i);
            out.WriteInputNote(note);
        }
        if (i % 97 == 0) out.EndBatch();
    }
}

TEST(WriterThread, WritesEveryEventAsTheRunsThreadWouldInOrderWithWhatItHeld) {
    Recorder direct;
    PassEvents(direct, 5000);
    direct.WriteSummary(Summary{});

    Recorder behind;
    {
        WriterThread writer(behind);
        PassEvents(writer, 5000);
        writer.WriteSummary(Summary{});
    }
    EXPECT_EQ(behind.lines, direct.lines);
    // Events on one thread, not the caller's; the summary on the caller's.
    ASSERT_FALSE(behind.threads.empty());
    for (const std::thread::id& id : behind.threads) EXPECT_EQ(id, behind.threads.front());
    EXPECT_NE(behind.threads.front(), std::this_thread::get_id());
    EXPECT_EQ(behind.summaryThread, std::this_thread::get_id());
}

TEST(WriterThread, LeavesOutOnlyTheEventsItsOutputTakesNothingFrom) {
    Recorder direct;
    PassEvents(direct, 2000);
    std::vector<std::string> packetsOnly;
    for (const std::string& line : direct.lines) {
        if (line.rfind("frame ", 0) != 0 && line.rfind("marker ", 0) != 0 &&
            line.rfind("noted ", 0) != 0) {
            packetsOnly.push_back(line);
        }
    }
    Recorder behind(~std::size_t{0}, {false, false, true});
    {
        WriterThread writer(behind);
        PassEvents(writer, 2000);
    }
    EXPECT_EQ(behind.lines, packetsOnly);
}

// Writes each event as a line of its own, from that event alone: the writer
// thread builds batches with two copies in turns. The first copy is slow, so
// that the other finishes later batches first: they must still go out in order.
class LineWriter : public Output {
public:
    explicit LineWriter(std::ostream& out, bool slow = false) : out(out), slow(slow) {}

    std::unique_ptr<Output> TurnCopy(std::ostream& into) const override {
        return std::make_unique<LineWriter>(into, copies++ == 0);
    }
    void WriteText(std::string_view text) override { written.append(text); }
    void WriteFrame(const FrameView& f) override {
        if (slow && f.index % 500 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        out << "frame " << f.index << " " << f.text << "\n";
    }
    void WriteMarker(const hostside::Marker& m) override { out << "marker " << m.sample << "\n"; }
    void WritePacket(const packets::Packet& p, const packets::Reading&) override {
        out << "packet " << p.number << "\n";
    }
    void WriteSummary(const Summary&) override { written.append("summary\n"); }

    std::string written;

private:
    std::ostream& out;
    bool slow;
    mutable int copies = 0;
};

TEST(WriterThread, BatchesBuiltInTurnsGoOutInTheOrderTheyCame) {
    std::ostringstream direct;
    LineWriter alone(direct);
    PassEvents(alone, 6000);
    alone.WriteSummary(Summary{});
    std::string expected = direct.str();
    expected += alone.written;

    std::ostringstream unused;
    LineWriter original(unused);
    {
        WriterThread writer(original);
        PassEvents(writer, 6000);
        writer.WriteSummary(Summary{});
    }
    EXPECT_EQ(original.written, expected);
    EXPECT_TRUE(unused.str().empty());  // every line came through the copies
}

TEST(WriterThread, AFailedWriteComesBackToTheRunAndNothingAfterItIsWritten) {
    constexpr std::size_t FailAt = 9000;
    Recorder failing(FailAt);
    WriterThread writer(failing);
    try {
        PassEvents(writer, 5000);
        writer.WriteSummary(Summary{});
        FAIL() << "the output's failure did not reach the run";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
    EXPECT_EQ(failing.lines.size(), FailAt);
    EXPECT_TRUE(std::find(failing.lines.begin(), failing.lines.end(), "summary") ==
                failing.lines.end());
}

TEST(WriterThread, ARunThatUnwindsStillHasEverythingItPassedOnWritten) {
    Recorder direct;
    PassEvents(direct, 3000);
    Recorder behind;
    {
        WriterThread writer(behind);
        PassEvents(writer, 3000);  // no summary: the run threw before it
    }
    EXPECT_EQ(behind.lines, direct.lines);
}

}  // namespace
}  // namespace app
