// railsnoop monitor's output: the live screen. Packets update the board as
// they come (a file's at the pace of its own signal, or faster); a thread
// of its own redraws the screen a few times a second and reads the keys. At
// the end the alternate screen goes, and the last screen and the summary
// stay on the terminal.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>

#include "monitor/MonitorBoard.h"
#include "monitor/MonitorScreen.h"
#include "monitor/Playback.h"
#include "output/Output.h"
#include "terminal/KeyboardTerminal.h"

namespace app {

struct MonitorPace {
    double speed = 1;     // a file's signal time to wall time; 0: as fast as it reads
    bool follow = false;  // a pipe or a device: shown as it comes
};

class MonitorOutput : public Output {
public:
    // clock: the pace a file is read at (PacedSource); its pause is the p key's.
    MonitorOutput(std::ostream& out, MonitorPace pace, std::shared_ptr<monitor::Playback> clock);
    ~MonitorOutput() override;

    // The faults' numbers (what was measured at each), the timing so far
    // and the input's pauses are shown.
    RunNeeds Needs() const override {
        return {.faultNotes = true, .timingSoFar = true, .inputNotes = true};
    }
    void WriteStart(const CaptureHeader& header) override;
    void WritePacket(const packets::Packet& packet, const packets::Reading& reading) override;
    void WriteAnswer(const AnswerEvent& answer) override;
    void WriteTimingSoFar(const monitor::TimingSoFar& soFar) override;
    void WriteInputNote(const InputNote& note) override;
    void WriteSummary(const Summary& summary) override;

    // Set once the run is ended with the quit key (not by a signal); the
    // command reads it after the run, when this output is gone.
    std::shared_ptr<const std::atomic<bool>> QuitByKey() const { return quit; }

private:
    // final: the state at the end, even where the screen was held still.
    void Redraw(bool final = false);
    void DrawLoop();
    void TakeKey(char key);
    void StopDrawing();

    std::ostream& out;
    MonitorPace pace;
    KeyboardTerminal terminal;
    std::mutex mutex;  // the board and the status
    std::optional<monitor::MonitorBoard> board;
    std::shared_ptr<monitor::Playback> playback;
    monitor::ScreenStatus status;
    std::vector<std::string> lastLines;
    std::atomic<bool> drawing{false};
    std::shared_ptr<std::atomic<bool>> quit = std::make_shared<std::atomic<bool>>(false);
    std::thread drawer;
};

}  // namespace app
