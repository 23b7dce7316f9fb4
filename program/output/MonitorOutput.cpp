#include "output/MonitorOutput.h"

#include <signal.h>

#include <chrono>
#include <cstdio>

#include "output/SummaryText.h"

namespace app {
namespace {

// A few times a second: enough to follow, cheap to draw.
constexpr int RedrawMs = 200;

std::string PaceText(const MonitorPace& pace) {
    if (pace.follow) return "following the input";
    if (pace.speed <= 0) return "as fast as it reads";
    char text[48];
    std::snprintf(text, sizeof text, "playing at %gx", pace.speed);
    return text;
}

}  // namespace

MonitorOutput::MonitorOutput(std::ostream& output, MonitorPace chosen,
                             std::shared_ptr<monitor::Playback> clock)
    : out(output), pace(chosen), playback(std::move(clock)) {}

MonitorOutput::~MonitorOutput() {
    StopDrawing();
}

void MonitorOutput::WriteStart(const CaptureHeader& header) {
    {
        const std::lock_guard<std::mutex> lock(mutex);
        board.emplace(header.sampleRateHz);
        status.source = header.source;
        status.totalSamples = header.samples;
        status.pace = PaceText(pace);
        status.keys = terminal.HasKeys();
        status.timingMeasured = header.reader != "coarse";
    }
    terminal.Enter();
    drawing.store(true);
    drawer = std::thread([this] { DrawLoop(); });
}

void MonitorOutput::WritePacket(const packets::Packet& packet, const packets::Reading& reading) {
    const std::lock_guard<std::mutex> lock(mutex);
    board->Take(packet, reading);
}

void MonitorOutput::WriteAnswer(const AnswerEvent& event) {
    if (!event.answer.found) return;  // the screen counts the cutouts there were
    const std::lock_guard<std::mutex> lock(mutex);
    board->TakeAnswer(event.answer, event.context);
}

void MonitorOutput::WriteTimingSoFar(const monitor::TimingSoFar& soFar) {
    const std::lock_guard<std::mutex> lock(mutex);
    board->TakeTiming(soFar);
}

void MonitorOutput::WriteInputNote(const InputNote& note) {
    std::string text = InputNoteShort(note);
    const std::lock_guard<std::mutex> lock(mutex);
    status.input = std::move(text);
}

void MonitorOutput::Redraw(bool final) {
    std::string bytes;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const bool wasPaused = status.paused;
        status.paused = playback->Paused();
        // A followed input goes on while paused: the screen stands still.
        if (final || !(pace.follow && wasPaused && status.paused)) {
            lastLines = monitor::ScreenLines(*board, status);
        }
        // One column spare: a full last column would leave the cursor waiting to wrap.
        bytes = monitor::DrawInPlace(lastLines, terminal.Rows(), terminal.Columns() - 1);
    }
    KeyboardTerminal::Write(bytes);
}

void MonitorOutput::DrawLoop() {
    using Clock = std::chrono::steady_clock;
    Clock::time_point next = Clock::now();
    while (drawing.load()) {
        if (Clock::now() >= next) {
            Redraw();
            next = Clock::now() + std::chrono::milliseconds(RedrawMs);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now());
        // Keys are taken as they come; the wait ends at the next redraw.
        if (const char key = terminal.NextKey(static_cast<int>(std::max<long>(1, left.count())))) {
            TakeKey(key);
        }
    }
}

void MonitorOutput::TakeKey(char key) {
    switch (key) {
        case 'p':
        case 'P':
        case ' ':
            playback->SetPaused(!playback->Paused());
            break;
        case 'c':
        case 'C': {
            const std::lock_guard<std::mutex> lock(mutex);
            board->ClearCounts();
            break;
        }
        case 'q':
        case 'Q':
            // Ends the run as Ctrl-C does: what was decoded is summed up.
            if (!quit->exchange(true)) ::raise(SIGINT);
            return;
        default:
            return;
    }
    Redraw();
}

void MonitorOutput::StopDrawing() {
    if (!drawing.exchange(false)) return;
    drawer.join();
}

void MonitorOutput::WriteSummary(const Summary& summary) {
    if (board) {
        StopDrawing();
        // The whole run's measurement, as `timing` reports it.
        if (summary.timing != nullptr) {
            const std::lock_guard<std::mutex> lock(mutex);
            board->TakeTiming(monitor::MeasuredSoFar(*summary.timing, summary.timing->TotalSamples()));
        }
        Redraw(true);  // the final state, drawn once more
        terminal.Leave();
    }
    // The last screen stays, then the summary.
    for (const std::string& line : lastLines) out << line << "\n";
    out << "\n";
    PrintSummary(summary, out);
    out.flush();
}

}  // namespace app
