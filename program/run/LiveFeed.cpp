/*
 * Turns each round of the run's wait into at most one timing update and one input note. Tell picks
 * the note's way out: the outputs if they show notes, otherwise standard error.
 */
#include "run/LiveFeed.h"

#include <iostream>

#include "capture/QuotedText.h"

namespace app {

LiveFeed::LiveFeed(const RunPlan& plan, Output& all) : outputs(all) {
    const RunNeeds needs = outputs.Needs();
    wantsTiming = needs.timingSoFar;
    notesShown = needs.inputNotes;
    if (plan.followed) pauses.emplace(plan.inputName, plan.rateHz);
}

void LiveFeed::Look(const capture::CaptureReader& source, const hostside::Capture& capture,
                    ProgressBar* progress) {
    if (wantsTiming) {
        if (std::optional<monitor::TimingSoFar> soFar = publisher.TakeNew()) {
            outputs.WriteTimingSoFar(*soFar);
        }
    }
    if (!pauses) return;
    const U64 samples = capture.TotalSamples();
    // Bytes and samples are summed so that growth in either counts as input: 4096 bytes growing to
    // 8192 with samples still at 0 is no pause.
    const std::optional<InputNote> note = pauses->Look(source.BytesRead() + samples, samples);
    // An input that has ended is not quiet; one that came again is told.
    if (note && !(note->kind == InputNote::Kind::Quiet && capture.IsComplete())) {
        Tell(*note, progress);
    }
}

void LiveFeed::Finish(const capture::CaptureReader& source, const hostside::Capture& capture,
                      bool damaged) {
    // One last look before the break-off note, so a pause that ended with the final input is told
    // first.
    Look(source, capture, nullptr);
    if (pauses && damaged) Tell(pauses->BrokeOff(capture.TotalSamples()), nullptr);
}

void LiveFeed::Tell(const InputNote& note, ProgressBar* progress) {
    if (notesShown) {
        outputs.WriteInputNote(note);
        return;
    }
    if (progress != nullptr) progress->Clear();
    // One write: the line is never split by another on the same terminal.
    std::cerr << "railsnoop: " + capture::EscapedMessage(InputNoteText(note)) + "\n";
}

}  // namespace app
