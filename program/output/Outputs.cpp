/*
 * Presents a list of owned outputs as a single one. The questions (Needs, TextsNeeded, Takes,
 * Place) start from the least demanding answer and raise it output by output, while the write
 * calls pass their arguments on unchanged. The outputs are called one after another on the
 * caller's thread, so an exception from one keeps that event from those added after it.
 */
#include "output/Outputs.h"

namespace app {

// Takes ownership. The pointer must not be null, since the other methods call through it without a
// test.
void Outputs::Add(std::unique_ptr<Output> output) {
    outputs.push_back(std::move(output));
}

// Flags are joined with "or". The glitch and edge requests are carried over only when set, so an
// output that does not ask cannot wipe out an earlier request. A new field in RunNeeds has to be
// merged here too, or the request is lost when outputs are combined.
RunNeeds Outputs::Needs() const {
    RunNeeds all;
    for (const auto& output : outputs) {
        const RunNeeds one = output->Needs();
        all.timing |= one.timing;
        all.timingEvents |= one.timingEvents;
        all.faultNotes |= one.faultNotes;
        // One output asks for each: the view.
        if (one.glitches) all.glitches = one.glitches;
        if (one.trackEdges) all.trackEdges = one.trackEdges;
        if (one.railPEdges) all.railPEdges = one.railPEdges;
        if (one.railNEdges) all.railNEdges = one.railNEdges;
        all.frames |= one.frames;
        all.timingSoFar |= one.timingSoFar;
        all.inputNotes |= one.inputNotes;
        all.recentFrames |= one.recentFrames;
    }
    return all;
}

FrameTexts Outputs::TextsNeeded() const {
    // Has to start from false: "or" can only switch a text on. With no outputs, no text is asked
    // for.
    FrameTexts all{false, false, false};
    for (const auto& output : outputs) {
        const FrameTexts one = output->TextsNeeded();
        all.bubble |= one.bubble;
        all.value |= one.value;
        all.note |= one.note;
    }
    return all;
}

EventsTaken Outputs::Takes() const {
    EventsTaken all{false, false, false};
    for (const auto& output : outputs) {
        const EventsTaken one = output->Takes();
        all.frames |= one.frames;
        all.markers |= one.markers;
        all.packets |= one.packets;
    }
    return all;
}

std::unique_ptr<Output> Outputs::TurnCopy(std::ostream& into) const {
    // Null for an empty list as well as for two or more outputs, so the caller has to be ready for
    // no copy.
    return outputs.size() == 1 ? outputs.front()->TurnCopy(into) : nullptr;
}

void Outputs::WriteText(std::string_view text) {
    for (const auto& output : outputs) output->WriteText(text);
}

WriterPlace Outputs::Place() const {
    WriterPlace place = WriterPlace::AnyThread;
    for (const auto& output : outputs) {
        const WriterPlace one = output->Place();
        // Nothing outranks RunThread, so the search ends here. OwnThread is only remembered,
        // because a later output may still ask for RunThread: AnyThread, OwnThread, AnyThread
        // gives OwnThread, and a RunThread anywhere in the list wins.
        if (one == WriterPlace::RunThread) return one;
        if (one == WriterPlace::OwnThread) place = one;
    }
    return place;
}

void Outputs::WriteStart(const CaptureHeader& header) {
    for (const auto& output : outputs) output->WriteStart(header);
}

void Outputs::WriteFrame(const FrameView& frame) {
    for (const auto& output : outputs) output->WriteFrame(frame);
}

void Outputs::WriteMarker(const hostside::Marker& marker) {
    for (const auto& output : outputs) output->WriteMarker(marker);
}

void Outputs::WriteMarkerNote(const hostside::Marker& marker, std::string_view note) {
    for (const auto& output : outputs) output->WriteMarkerNote(marker, note);
}

void Outputs::WritePacket(const packets::Packet& packet, const packets::Reading& reading) {
    for (const auto& output : outputs) output->WritePacket(packet, reading);
}

void Outputs::BeginAnswers() {
    for (const auto& output : outputs) output->BeginAnswers();
}

void Outputs::WriteAnswer(const AnswerEvent& answer) {
    for (const auto& output : outputs) output->WriteAnswer(answer);
}

void Outputs::WriteAck(const AckEvent& ack) {
    for (const auto& output : outputs) output->WriteAck(ack);
}

void Outputs::WriteOperation(const OperationEvent& operation) {
    for (const auto& output : outputs) output->WriteOperation(operation);
}

void Outputs::WriteTimingSoFar(const monitor::TimingSoFar& soFar) {
    for (const auto& output : outputs) output->WriteTimingSoFar(soFar);
}

void Outputs::WriteInputNote(const InputNote& note) {
    for (const auto& output : outputs) output->WriteInputNote(note);
}

void Outputs::EndBatch() {
    for (const auto& output : outputs) output->EndBatch();
}

void Outputs::WriteSummary(const Summary& summary) {
    for (const auto& output : outputs) output->WriteSummary(summary);
}

}  // namespace app
