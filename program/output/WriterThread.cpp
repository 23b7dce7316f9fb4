#include "output/WriterThread.h"

#include <cstddef>
#include <string>

namespace app {

namespace {

// Events a batch holds before it is handed over: enough that the lock is
// taken rarely, few enough that the writer starts soon and the copies stay
// in the cache.
constexpr std::size_t BatchEvents = 4096;
// One batch filling, the others waiting or being written.
constexpr std::size_t Batches = 4;

// A list of one kind of event, kept from batch to batch so that the strings
// and vectors in it keep their room: a batch's events overwrite the last's.
template <typename T>
class Slots {
public:
    T& Next() {
        if (used == items.size()) items.emplace_back();
        return items[used++];
    }
    const T& operator[](std::uint32_t at) const { return items[at]; }
    std::uint32_t Used() const { return static_cast<std::uint32_t>(used); }
    void Clear() { used = 0; }

private:
    std::vector<T> items;
    std::size_t used = 0;
};

struct NotedMarker {
    hostside::Marker marker;
    std::string note;
};

struct ReadPacket {
    packets::Packet packet;
    packets::Reading reading;
};

// An answer event refers to the stage's own answer and context, which the
// next cutout overwrites: the batch keeps copies.
struct AnswerCopy {
    railcom::CutoutAnswer answer;
    railcom::PacketContext context;
};

}  // namespace

struct WriterThread::Batch {
    enum class Kind : std::uint8_t {
        Frame,
        Marker,
        MarkerNote,
        Packet,
        BeginAnswers,
        Answer,
        Ack,
        Operation,
        TimingSoFar,
        InputNote,
        EndBatch,
    };
    struct Event {
        Kind kind;
        std::uint32_t at;  // in the kind's list
    };

    std::vector<Event> events;
    Slots<FrameView> frames;
    Slots<hostside::Marker> markers;
    Slots<NotedMarker> notedMarkers;
    Slots<ReadPacket> packets;
    Slots<AnswerCopy> answers;
    Slots<AckEvent> acks;
    Slots<railcom::ServiceOperation> operations;
    Slots<monitor::TimingSoFar> soFar;
    Slots<InputNote> inputNotes;

    std::uint64_t number = 0;  // its place among the batches handed over

    Batch() { events.reserve(BatchEvents + 1); }

    template <typename T>
    T& Add(Kind kind, Slots<T>& slots) {
        events.push_back({kind, slots.Used()});
        return slots.Next();
    }
    void Add(Kind kind) { events.push_back({kind, 0}); }
    bool Full() const { return events.size() >= BatchEvents; }
    void Clear() {
        events.clear();
        frames.Clear();
        markers.Clear();
        notedMarkers.Clear();
        packets.Clear();
        answers.Clear();
        acks.Clear();
        operations.Clear();
        soFar.Clear();
        inputNotes.Clear();
    }
};

// A copy of the output building a batch's text into a string of its own.
struct WriterThread::Turn {
    class Sink : public std::streambuf {
    public:
        explicit Sink(std::string& text) : text(text) {}

    protected:
        int_type overflow(int_type c) override {
            if (!traits_type::eq_int_type(c, traits_type::eof())) {
                text.push_back(traits_type::to_char_type(c));
            }
            return traits_type::not_eof(c);
        }
        std::streamsize xsputn(const char* piece, std::streamsize count) override {
            text.append(piece, static_cast<std::size_t>(count));
            return count;
        }

    private:
        std::string& text;
    };

    std::string text;
    Sink sink{text};
    std::ostream stream{&sink};
    std::unique_ptr<Output> copy;
};

WriterThread::WriterThread(Output& inner) : inner(inner), takes(inner.Takes()) {
    for (std::size_t i = 0; i < Batches; ++i) batches.push_back(std::make_unique<Batch>());
    filling = batches[0].get();
    for (std::size_t i = 1; i < Batches; ++i) free.push_back(batches[i].get());
    for (int i = 0; i < 2; ++i) {
        auto turn = std::make_unique<Turn>();
        turn->copy = inner.TurnCopy(turn->stream);
        if (!turn->copy) break;
        turns.push_back(std::move(turn));
    }
    if (turns.empty()) {
        writers.emplace_back([this] { Work(nullptr); });
    } else {
        for (const auto& turn : turns) writers.emplace_back([this, &turn] { Work(turn.get()); });
    }
}

// What was handed over is written before the thread ends, and so is what
// was filling: a run that failed keeps every line it passed on.
WriterThread::~WriterThread() {
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure && !filling->events.empty()) {
            filling->number = handedOver++;
            full.push_back(filling);
        }
        stopping = true;
    }
    changed.notify_all();
    for (std::thread& writer : writers) writer.join();
}

void WriterThread::WriteStart(const CaptureHeader& header) {
    AwaitWritten();
    inner.WriteStart(header);
}

void WriterThread::WriteFrame(const FrameView& frame) {
    if (!takes.frames) return;
    Filling().Add(Batch::Kind::Frame, Filling().frames).CopyFrom(frame);
    if (Filling().Full()) HandOver();
}

void WriterThread::WriteMarker(const hostside::Marker& marker) {
    if (!takes.markers) return;
    Filling().Add(Batch::Kind::Marker, Filling().markers) = marker;
    if (Filling().Full()) HandOver();
}

void WriterThread::WriteMarkerNote(const hostside::Marker& marker, std::string_view note) {
    if (!takes.markers) return;
    NotedMarker& noted = Filling().Add(Batch::Kind::MarkerNote, Filling().notedMarkers);
    noted.marker = marker;
    noted.note.assign(note);
    if (Filling().Full()) HandOver();
}

void WriterThread::WritePacket(const packets::Packet& packet, const packets::Reading& reading) {
    if (!takes.packets) return;
    ReadPacket& read = Filling().Add(Batch::Kind::Packet, Filling().packets);
    packets::CopyKept(read.packet, packet);
    read.reading = reading;
    if (Filling().Full()) HandOver();
}

void WriterThread::BeginAnswers() {
    Filling().Add(Batch::Kind::BeginAnswers);
}

void WriterThread::WriteAnswer(const AnswerEvent& answer) {
    AnswerCopy& copy = Filling().Add(Batch::Kind::Answer, Filling().answers);
    copy.answer = answer.answer;
    copy.context = answer.context;
    if (Filling().Full()) HandOver();
}

void WriterThread::WriteAck(const AckEvent& ack) {
    Filling().Add(Batch::Kind::Ack, Filling().acks) = ack;
    if (Filling().Full()) HandOver();
}

void WriterThread::WriteOperation(const OperationEvent& operation) {
    Filling().Add(Batch::Kind::Operation, Filling().operations) = operation.operation;
    if (Filling().Full()) HandOver();
}

void WriterThread::WriteTimingSoFar(const monitor::TimingSoFar& soFar) {
    Filling().Add(Batch::Kind::TimingSoFar, Filling().soFar) = soFar;
    if (Filling().Full()) HandOver();
}

void WriterThread::WriteInputNote(const InputNote& note) {
    Filling().Add(Batch::Kind::InputNote, Filling().inputNotes) = note;
    if (Filling().Full()) HandOver();
}

// The end of a batch of results is where what was written reaches the
// reader: the batch goes to the writer now, however few events it holds.
void WriterThread::EndBatch() {
    Filling().Add(Batch::Kind::EndBatch);
    HandOver();
}

void WriterThread::Flush() {
    if (!Filling().events.empty()) HandOver();
    AwaitWritten();
}

void WriterThread::WriteSummary(const Summary& summary) {
    Flush();
    inner.WriteSummary(summary);
}

void WriterThread::HandOver() {
    std::unique_lock<std::mutex> lock(mutex);
    if (failure) RethrowFailure();
    filling->number = handedOver++;
    full.push_back(filling);
    changed.notify_all();
    changed.wait(lock, [this] { return !free.empty() || failure; });
    if (failure) RethrowFailure();
    filling = free.back();
    free.pop_back();
    filling->Clear();
}

void WriterThread::AwaitWritten() {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [this] { return (full.empty() && writing == 0) || failure; });
    if (failure) RethrowFailure();
}

// Called with the lock held. The batch that was filling is kept as it is:
// the run unwinds from here and writes nothing more.
void WriterThread::RethrowFailure() {
    std::rethrow_exception(failure);
}

void WriterThread::Work(Turn* turn) {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
        changed.wait(lock, [this] { return !full.empty() || stopping || failure; });
        if (failure || full.empty()) return;
        Batch* batch = full.front();
        full.pop_front();
        ++writing;
        lock.unlock();
        std::exception_ptr failed;
        try {
            if (turn != nullptr) {
                Replay(*batch, *turn->copy);
                turn->copy->EndBatch();  // all of it into the text
            } else {
                Replay(*batch, inner);
            }
        } catch (...) {
            failed = std::current_exception();
        }
        lock.lock();
        // Batches go out in the order they came.
        changed.wait(lock, [&] { return putOut == batch->number || failure || failed; });
        if (!failed && !failure) {
            lock.unlock();
            try {
                PutOut(turn);
            } catch (...) {
                failed = std::current_exception();
            }
            lock.lock();
        }
        ++putOut;
        --writing;
        free.push_back(batch);
        if (failed && !failure) {
            // Nothing after a failed write is written: its lines would not follow.
            failure = failed;
            for (Batch* waiting : full) free.push_back(waiting);
            full.clear();
        }
        changed.notify_all();
        if (failure) return;
    }
}

void WriterThread::PutOut(Turn* turn) {
    if (turn != nullptr) {
        inner.WriteText(turn->text);
        turn->text.clear();
    }
    if (afterBatch != nullptr) afterBatch();
}

void WriterThread::Replay(Batch& batch, Output& into) {
    using Kind = Batch::Kind;
    for (const Batch::Event& event : batch.events) {
        switch (event.kind) {
            case Kind::Frame:
                into.WriteFrame(batch.frames[event.at]);
                break;
            case Kind::Marker:
                into.WriteMarker(batch.markers[event.at]);
                break;
            case Kind::MarkerNote: {
                const NotedMarker& noted = batch.notedMarkers[event.at];
                into.WriteMarkerNote(noted.marker, noted.note);
                break;
            }
            case Kind::Packet: {
                const ReadPacket& read = batch.packets[event.at];
                into.WritePacket(read.packet, read.reading);
                break;
            }
            case Kind::BeginAnswers:
                into.BeginAnswers();
                break;
            case Kind::Answer: {
                const AnswerCopy& copy = batch.answers[event.at];
                into.WriteAnswer(AnswerEvent{copy.answer, copy.context});
                break;
            }
            case Kind::Ack:
                into.WriteAck(batch.acks[event.at]);
                break;
            case Kind::Operation:
                into.WriteOperation(OperationEvent{batch.operations[event.at]});
                break;
            case Kind::TimingSoFar:
                into.WriteTimingSoFar(batch.soFar[event.at]);
                break;
            case Kind::InputNote:
                into.WriteInputNote(batch.inputNotes[event.at]);
                break;
            case Kind::EndBatch:
                into.EndBatch();
                break;
        }
    }
}

}  // namespace app
