// Where a run's events go: one output of a command (the table, packet lines,
// JSON Lines, the packet CSV, the export, the timing report, the view page),
// or a stage of the run in front of them. Events come in time order: the
// plug-in's frames and markers in the order it added them, and the packets
// either reader read, each after the frames and markers it is made of; then
// the summary, with what the pass measured, once the pass is over.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "analyzer/Frame.h"
#include "hostside/AnalyzerSession.h"
#include "monitor/TimingSoFar.h"
#include "output/AnswerEvents.h"
#include "output/CaptureHeader.h"
#include "output/InputNote.h"
#include "output/Summary.h"
#include "packets/Packet.h"
#include "packets/PacketReader.h"
#include "timing/TimingAnalyzer.h"

namespace app {

struct FrameView {
    U64 index = 0;
    Frame frame;
    std::string text;   // the longest bubble string
    std::string value;  // the plug-in's table text for the frame
    // On the last frame of a packet, once the packet is read: what it means
    // and what is wrong with it (see PacketGate).
    std::string note;

    // As operator=, into a view reused from frame to frame: its texts keep
    // their room, and an empty one over an empty one costs nothing (most
    // outputs ask for one text or none).
    void CopyFrom(const FrameView& other) {
        index = other.index;
        frame = other.frame;
        CopyText(text, other.text);
        CopyText(value, other.value);
        CopyText(note, other.note);
    }

private:
    static void CopyText(std::string& to, const std::string& from) {
        if (!from.empty() || !to.empty()) to.assign(from);
    }
};

// Reads one channel's edges as the pass reads them: on the reader's thread, a
// batch at a time, in order; its output reads what it gathered once the pass
// is over (the view page keeps its window's this way, and the run keeps none).
class EdgeWatch {
public:
    virtual ~EdgeWatch() = default;
    virtual void Edges(const U64* edges, U64 count) = 0;
};

// Which of a frame's texts a writer prints: those it does not are never built.
struct FrameTexts {
    bool bubble = true;  // FrameView::text
    bool value = true;   // FrameView::value
    // FrameView::note (the packet's texts on its last frame) and the faults'
    // markers' notes (Output::WriteMarkerNote).
    bool note = true;
};

// Which events a writer writes anything for: the others may be left out on
// their way to it (the writer thread copies none of them; the fault notes
// build no text for markers nobody shows). Every other event always comes.
struct EventsTaken {
    bool frames = true;   // WriteFrame
    bool markers = true;  // WriteMarker, WriteMarkerNote
    bool packets = true;  // WritePacket
};

// What an output asks of the pass, beside the events.
struct RunNeeds {
    // The edges measured as they pass (timing::TimingAnalyzer), for the summary.
    bool timing = false;
    // Every cutout and glitch found, kept for the summary (RunFindings).
    bool timingEvents = false;
    // Each fault with what was measured at it ("half-bit 78 µs between the
    // windows"), on its marker and its packet.
    bool faultNotes = false;
    // Every glitch found, handed on as it is found (null: nowhere).
    timing::GlitchLog* glitches = nullptr;
    // The track's edges as the plug-in (or the coarse reader) reads them, and
    // each rail's when the track is read from the two (null: nowhere).
    EdgeWatch* trackEdges = nullptr;
    EdgeWatch* railPEdges = nullptr;
    EdgeWatch* railNEdges = nullptr;
    // The plug-in's frames kept to the end (its export reads them; no marker).
    bool frames = false;
    // The timing measured so far, a few times a second (WriteTimingSoFar).
    bool timingSoFar = false;
    // The output shows the input's pauses itself (WriteInputNote); without
    // one that does, the run tells them on standard error.
    bool inputNotes = false;
    // The last few thousand frames kept after they are passed on, so that
    // their texts can still be asked of the session (the view asks them of
    // each new frame type at the end of a batch).
    bool recentFrames = false;
};

// Where an output's events may be written. Its summary is written on the
// run's thread whatever the place.
enum class WriterPlace : std::uint8_t {
    // It reads the session, the run or the terminal as events come.
    RunThread,
    // It reads only what each event holds and writes to a stream of its own,
    // but writes little or nothing for each one (a summary, an export).
    AnyThread,
    // As AnyThread, and it builds text for every event: worth a thread of
    // its own beside the run's.
    OwnThread,
};

class Output {
public:
    virtual ~Output() = default;
    virtual RunNeeds Needs() const { return {}; }
    virtual FrameTexts TextsNeeded() const { return {}; }
    virtual EventsTaken Takes() const { return {}; }
    // Where its events may be written (see WriterThread).
    virtual WriterPlace Place() const { return WriterPlace::RunThread; }
    // For an output whose text for an event depends on no event before it
    // (JSON Lines): the same writer, writing into out, so that a writer
    // thread can build batches with two of them in turns and put each
    // batch's text out in order through WriteText. Null for all others.
    virtual std::unique_ptr<Output> TurnCopy(std::ostream&) const { return nullptr; }
    // Text a TurnCopy wrote, put out as the output's own, and flushed.
    virtual void WriteText(std::string_view) {}
    // Before any other event, once the plan is whole: what the pass reads.
    virtual void WriteStart(const CaptureHeader&) {}
    virtual void WriteFrame(const FrameView&) {}
    virtual void WriteMarker(const hostside::Marker&) {}
    // A marker with what was measured where it is (FaultNotes): "bit timing:
    // halves 58 and 66 µs, skew 8 µs > 6 µs". Writers that show no text write
    // the marker alone.
    virtual void WriteMarkerNote(const hostside::Marker& marker, std::string_view) {
        WriteMarker(marker);
    }
    // A packet read and let through (PacketGate), after its frames and markers.
    virtual void WritePacket(const packets::Packet&, const packets::Reading&) {}
    // A packet read and left out by the filters, in its place among the
    // others: for stages that follow every packet (the decoders' answers,
    // whose events go only with the packets shown). Writers ignore it.
    virtual void SkipPacket(const packets::Packet&, const packets::Reading&) {}
    // What the decoders answered, each after the packet it answers (see
    // AnswerEvents.h); only in runs that read a detector, the rails or an ACK
    // channel, which say so before the first event.
    virtual void BeginAnswers() {}
    virtual void WriteAnswer(const AnswerEvent&) {}
    virtual void WriteAck(const AckEvent&) {}
    virtual void WriteOperation(const OperationEvent&) {}
    // Beside the events, on the same thread, whenever they come: the timing
    // measured so far (it runs ahead of the packets), and an input that went
    // quiet or came back.
    virtual void WriteTimingSoFar(const monitor::TimingSoFar&) {}
    virtual void WriteInputNote(const InputNote&) {}
    // The end of a batch of frames and markers: what was written should
    // reach the reader now.
    virtual void EndBatch() {}
    // Once the pass is over: the run's totals and what it measured.
    virtual void WriteSummary(const Summary& summary) = 0;
};

}  // namespace app
