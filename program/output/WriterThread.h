// An output written on a thread of its own: the run's stages (the packets
// read, the fault notes, the answers) go on building events while the rows
// and objects of the events before them are built and written here (and, in
// front of the stages, the stages go on reading while the run takes the next
// results from the session). The events are copied into batches, handed over a batch at a
// time (one lock a batch, not an event) and written in the order they came,
// so what is written is byte for byte what the output writes on the run's
// thread. A few batches wait at most: a run faster than its output waits for
// it, and memory stays flat.
//
// An output whose text for an event depends on nothing before it (JSON Lines,
// Output::TurnCopy) is built by two copies of it in turns, a batch each, on
// two threads; each batch's text is put out in the order the batches came.
//
// Only for outputs that read nothing of the session or the run while events
// come (Output::Place). The summary is written on the caller's thread,
// once every event before it is. A failure on the writer's thread (memory
// that ran out, say) comes out of the next call that hands a batch over.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "output/Output.h"

namespace app {

class WriterThread : public Output {
public:
    explicit WriterThread(Output& inner);
    ~WriterThread() override;
    WriterThread(const WriterThread&) = delete;
    WriterThread& operator=(const WriterThread&) = delete;

    RunNeeds Needs() const override { return inner.Needs(); }
    FrameTexts TextsNeeded() const override { return inner.TextsNeeded(); }
    EventsTaken Takes() const override { return takes; }
    void WriteStart(const CaptureHeader& header) override;
    void WriteFrame(const FrameView& frame) override;
    void WriteMarker(const hostside::Marker& marker) override;
    void WriteMarkerNote(const hostside::Marker& marker, std::string_view note) override;
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override;
    void BeginAnswers() override;
    void WriteAnswer(const AnswerEvent& answer) override;
    void WriteAck(const AckEvent& ack) override;
    void WriteOperation(const OperationEvent& operation) override;
    void WriteTimingSoFar(const monitor::TimingSoFar& soFar) override;
    void WriteInputNote(const InputNote& note) override;
    void EndBatch() override;
    void WriteSummary(const Summary& summary) override;

    // Hands over what is filling and waits until everything is written: the
    // output is then the caller's to read until the next event.
    void Flush();

    // Called on the writer's thread after each batch it wrote (the run's
    // check of standard output, which must not race the writing).
    void AfterEachBatch(void (*check)()) { afterBatch = check; }

private:
    struct Batch;
    struct Turn;

    Batch& Filling() { return *filling; }
    // The batch filled so far goes to the writer; waits for room.
    void HandOver();
    // Waits until the writer has written every batch handed over.
    void AwaitWritten();
    void RethrowFailure();
    // turn: the copy that builds the batches' text; null: the output itself.
    void Work(Turn* turn);
    // A batch's text out, once the batches before it are.
    void PutOut(Turn* turn);
    void Replay(Batch& batch, Output& into);

    Output& inner;
    const EventsTaken takes;  // the others are not copied
    void (*afterBatch)() = nullptr;
    std::vector<std::unique_ptr<Batch>> batches;
    std::vector<std::unique_ptr<Turn>> turns;
    Batch* filling = nullptr;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Batch*> full;  // handed over, in order
    std::vector<Batch*> free;
    unsigned writing = 0;      // batches the writers hold
    std::uint64_t handedOver = 0;  // batches numbered as they are handed over
    std::uint64_t putOut = 0;      // batches out, in that order
    bool stopping = false;
    std::exception_ptr failure;
    std::vector<std::thread> writers;
};

}  // namespace app
