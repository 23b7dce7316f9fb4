// Drives one analyzer of a loaded plug-in the way the host program does:
// settings controls, settings text, captures per channel, the worker run,
// frames and markers, result strings, export and simulated data.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "analyzer/Analyzer.h"
#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerSettingInterface.h"
#include "analyzer/Frame.h"
#include "hostside/Capture.h"
#include "hostside/PluginLibrary.h"

namespace hostside {

struct ControlInfo {
    SettingInterfaceKind kind;
    std::string title;
    std::string tooltip;
    std::string checkBoxText;  // check box only
    Channel channel;           // channel chooser only
    bool value = false;        // check box only
};

struct ExportExtension {
    std::string description;
    std::string extension;
};

struct ExportOption {
    U32 userId = 0;
    std::string menuText;
    std::vector<ExportExtension> extensions;
};

struct RegisteredChannel {
    Channel channel;
    std::string label;
    bool isUsed = false;
};

struct Marker {
    U64 sample = 0;
    MarkerType type = 0;
    Channel channel;
    U64 framesBefore = 0;  // frames added before this marker: keeps the order of adding
};

// Called after each exported frame with (index, total); true cancels.
using ExportProgress = std::function<bool(U64 completed, U64 total)>;

class ResultsBatch;

class ANALYZER_API AnalyzerSession {
public:
    explicit AnalyzerSession(const PluginLibrary& library);
    AnalyzerSession(const AnalyzerSession&) = delete;
    AnalyzerSession& operator=(const AnalyzerSession&) = delete;
    ~AnalyzerSession();  // stops the run, destroys the analyzer

    Analyzer& Plugin() { return *analyzer; }
    std::string Name() const;
    U32 MinimumSampleRateHz();
    bool NeedsRerun();

    // Settings, as the host's settings dialog shows and confirms them.
    std::vector<ControlInfo> Controls() const;
    void SetChannelControl(std::size_t controlIndex, const Channel& channel);
    void SetBoolControl(std::size_t controlIndex, bool value);
    bool ApplySettings();
    std::string SaveSettings();
    void LoadSettings(const std::string& text);
    std::vector<ExportOption> ExportOptions() const;
    std::vector<RegisteredChannel> Channels() const;

    // Capture. The sample rate is what GetSampleRate reports to the plug-in.
    void SetSampleRate(U32 sampleRateHz);
    void SetTriggerSample(U64 sample);
    void SetSimulationSampleRate(U32 sampleRateHz);
    void AttachCapture(const Channel& channel, std::shared_ptr<Capture> capture);

    // The run. Start stops a run in progress first, then runs WorkerThread on
    // a new thread. WaitUntilIdle returns true once every edge of a complete
    // capture is consumed (or the worker has ended), false on time-out.
    void Start();
    bool WaitUntilIdle(std::chrono::milliseconds timeout = std::chrono::milliseconds::max());
    // The same, but also returns (false) as soon as the run has committed
    // frames frames: a reader that passes results on as they come waits
    // with it for a batch worth passing on, not for the whole time-out.
    bool WaitUntilIdleOrFrames(U64 frames, std::chrono::milliseconds timeout);
    void Stop();
    bool IsRunning() const;
    U64 Progress() const;               // last ReportProgress sample
    std::string WorkerFailure() const;  // what escaped WorkerThread, if anything

    // Results of the current run (empty before the first run registers one).
    U64 FrameCount() const;
    Frame FrameAt(U64 index) const;
    std::vector<Frame> Frames() const;
    U64 MarkerCount() const;
    Marker MarkerAt(U64 index) const;
    std::vector<Marker> Markers() const;
    // Appends a frame to the current results, as the decoder would (tests, tools).
    void AddFrame(const Frame& frame);

    // Calls read once with the results published so far, holding the locks
    // that whole time instead of once per frame: for a reader that passes a
    // run's results on as they come. Text requests of other threads wait.
    void ReadResults(const std::function<void(ResultsBatch&)>& read);
    // Frees the frames below frames and the markers below markers (whole
    // storage blocks of them): a run written out as it goes keeps memory
    // flat. Afterwards the run can no longer be read whole: Frames(),
    // Markers() and Export throw HostError, as does asking for a freed item.
    // From the first call on, a run that gets more than a bounded backlog of
    // frames ahead of what was freed waits for the caller to catch up.
    void ReleaseResultsBelow(U64 frames, U64 markers);
    // Says that the caller will free results as it passes them on: from the
    // start of the next run, not only from the first ReleaseResultsBelow, a
    // run more than a bounded backlog of frames ahead waits for it.
    void PaceResults();
    // Frees the markers below markers only: the frames stay whole for an
    // export (which reads frames only); Markers() throws HostError afterwards.
    void ReleaseMarkersBelow(U64 markers);

    // Result strings.
    std::vector<std::string> BubbleTexts(U64 frameIndex, DisplayBase base);
    // Appends to the list as it stands unless clearFirst.
    std::vector<std::string> FrameTableTexts(U64 frameIndex, DisplayBase base,
                                             bool clearFirst = true);
    std::vector<std::string> PacketTableTexts(U64 packetId, DisplayBase base);
    std::vector<std::string> TransactionTableTexts(U64 transactionId, DisplayBase base);
    std::vector<std::string> ResultStrings() const;  // the list as it stands

    // Runs the plug-in's export option 0 into path.
    void Export(const std::string& path, DisplayBase base, ExportProgress progress = {});

    // Simulated data: calls GenerateSimulationData and returns its descriptors.
    std::vector<SimulationChannelDescriptor*> GenerateSimulation(U64 targetSample,
                                                                 U32 sampleRateHz);

private:
    const PluginLibrary& library;
    Analyzer* analyzer = nullptr;
};

}  // namespace hostside
