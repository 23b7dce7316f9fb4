#include "hostside/AnalyzerSession.h"

#include <mutex>
#include <shared_mutex>
#include <string>

#include "AnalyzerAccess.h"
#include "ResultsAccess.h"
#include "SettingsAccess.h"
#include "hostside/HostError.h"
#include "hostside/ResultsBatch.h"

namespace hostside {
namespace {

AnalyzerSettings& SettingsOf(Analyzer& analyzer) {
    AnalyzerSettings* settings = AnalyzerAccess::Core(analyzer).settings;
    if (settings == nullptr) {
        throw HostError(
            "the analyzer registered no settings (SetAnalyzerSettings was never "
            "called): rebuild the plug-in so its constructor registers them");
    }
    return *settings;
}

// The control at index, checked to be of the kind the caller expects.
template <typename Control>
Control& ControlAt(Analyzer& analyzer, std::size_t index, SettingInterfaceKind kind,
                   const char* kindName) {
    const auto& controls = SettingsAccess::Record(SettingsOf(analyzer)).controls;
    if (index >= controls.size()) {
        throw HostError("there is no settings control " + std::to_string(index) +
                        " (the analyzer has " + std::to_string(controls.size()) +
                        "): pick an index from Controls()");
    }
    if (controls[index]->GetKind() != kind) {
        throw HostError("settings control " + std::to_string(index) + " is not a " + kindName +
                        ": pick an index of that kind from Controls()");
    }
    return static_cast<Control&>(*controls[index]);
}

ControlInfo InfoOf(const AnalyzerSettingInterface& control) {
    ControlInfo info;
    info.kind = control.GetKind();
    info.title = control.GetTitle();
    info.tooltip = control.GetTooltip();
    if (info.kind == SettingInterfaceKind::ChannelChooser) {
        info.channel = static_cast<const AnalyzerSettingInterfaceChannel&>(control).GetChannel();
    } else if (info.kind == SettingInterfaceKind::CheckBox) {
        const auto& box = static_cast<const AnalyzerSettingInterfaceBool&>(control);
        info.checkBoxText = box.GetCheckBoxText();
        info.value = box.GetValue();
    }
    return info;
}

// Runs use(results) while the results object cannot be replaced. When the
// worker is parked (or gone), whatever it added after its last commit is
// published first, so a finished run shows everything it found.
template <typename Use>
auto WithResults(Analyzer& analyzer, Use use) {
    AnalyzerCore& core = AnalyzerAccess::Core(analyzer);
    std::shared_lock<std::shared_mutex> guard(core.resultsGuard);
    ResultsStore* store = core.results == nullptr ? nullptr : &ResultsAccess::Store(*core.results);
    if (store != nullptr && core.IsQuiet()) store->PublishAll();
    return use(core.results, store);
}

AnalyzerResults& RequireResults(AnalyzerResults* results) {
    if (results == nullptr) {
        throw HostError(
            "the analyzer has no results yet: start a run (Start) before asking "
            "for texts, frames or an export");
    }
    return *results;
}

// A run that freed results as it passed them on cannot be read whole again.
// An export reads frames only: the plug-in has no way to read markers.
void RequireWhole(const ResultsStore* store, const char* what, bool markers = false) {
    if (store != nullptr && (markers ? store->MarkersReleased() : store->FramesReleased())) {
        throw HostError(std::string("cannot read ") + what +
                        ": this run freed its results as they were passed on; keep the run "
                        "whole (no ReleaseResultsBelow) to read them all");
    }
}

// The channel the host passes to bubble requests: the one the plug-in named,
// else its first registered channel.
Channel BubbleChannel(Analyzer& analyzer, const ResultsStore& store) {
    if (const std::optional<Channel> named = store.BubbleChannel()) return *named;
    const auto& channels = SettingsAccess::Record(SettingsOf(analyzer)).channels;
    return channels.empty() ? Channel() : channels.front().channel;
}

}  // namespace

AnalyzerSession::AnalyzerSession(const PluginLibrary& pluginLibrary) : library(pluginLibrary) {
    analyzer = library.CreateAnalyzer();
    if (analyzer == nullptr) {
        throw HostError("the plug-in " + library.Path() +
                        " returned no analyzer from CreateAnalyzer: check the plug-in build");
    }
}

AnalyzerSession::~AnalyzerSession() {
    Stop();
    library.DestroyAnalyzer(analyzer);
}

std::string AnalyzerSession::Name() const {
    const char* name = analyzer->GetAnalyzerName();
    return name == nullptr ? std::string() : std::string(name);
}

U32 AnalyzerSession::MinimumSampleRateHz() {
    return analyzer->GetMinimumSampleRateHz();
}

bool AnalyzerSession::NeedsRerun() {
    return analyzer->NeedsRerun();
}

std::vector<ControlInfo> AnalyzerSession::Controls() const {
    std::vector<ControlInfo> infos;
    for (const AnalyzerSettingInterface* control :
         SettingsAccess::Record(SettingsOf(*analyzer)).controls) {
        infos.push_back(InfoOf(*control));
    }
    return infos;
}

void AnalyzerSession::SetChannelControl(std::size_t controlIndex, const Channel& channel) {
    ControlAt<AnalyzerSettingInterfaceChannel>(
        *analyzer, controlIndex, SettingInterfaceKind::ChannelChooser, "channel chooser")
        .SetChannel(channel);
}

void AnalyzerSession::SetBoolControl(std::size_t controlIndex, bool value) {
    ControlAt<AnalyzerSettingInterfaceBool>(*analyzer, controlIndex, SettingInterfaceKind::CheckBox,
                                            "check box")
        .SetValue(value);
}

bool AnalyzerSession::ApplySettings() {
    return SettingsOf(*analyzer).ApplyInterfaceValues();
}

std::string AnalyzerSession::SaveSettings() {
    const char* text = SettingsOf(*analyzer).SaveToText();
    return text == nullptr ? std::string() : std::string(text);
}

void AnalyzerSession::LoadSettings(const std::string& text) {
    SettingsOf(*analyzer).LoadFromText(text.c_str());
}

std::vector<ExportOption> AnalyzerSession::ExportOptions() const {
    return SettingsAccess::Record(SettingsOf(*analyzer)).exportOptions;
}

std::vector<RegisteredChannel> AnalyzerSession::Channels() const {
    return SettingsAccess::Record(SettingsOf(*analyzer)).channels;
}

void AnalyzerSession::SetSampleRate(U32 sampleRateHz) {
    AnalyzerAccess::Core(*analyzer).sampleRate.store(sampleRateHz);
}

void AnalyzerSession::SetTriggerSample(U64 sample) {
    AnalyzerAccess::Core(*analyzer).triggerSample.store(sample);
}

void AnalyzerSession::SetSimulationSampleRate(U32 sampleRateHz) {
    AnalyzerAccess::Core(*analyzer).simulationSampleRate.store(sampleRateHz);
}

void AnalyzerSession::AttachCapture(const Channel& channel, std::shared_ptr<Capture> capture) {
    AnalyzerAccess::Core(*analyzer).Attach(channel, std::move(capture));
}

void AnalyzerSession::Start() {
    AnalyzerAccess::Core(*analyzer).Start(*analyzer);
}

bool AnalyzerSession::WaitUntilIdle(std::chrono::milliseconds timeout) {
    return AnalyzerAccess::Core(*analyzer).WaitUntilIdle(timeout);
}

void AnalyzerSession::Stop() {
    analyzer->KillThread();
}

bool AnalyzerSession::IsRunning() const {
    return AnalyzerAccess::Core(*analyzer).IsRunning();
}

U64 AnalyzerSession::Progress() const {
    return AnalyzerAccess::Core(*analyzer).progress.load(std::memory_order_relaxed);
}

std::string AnalyzerSession::WorkerFailure() const {
    return AnalyzerAccess::Core(*analyzer).Failure();
}

U64 AnalyzerSession::FrameCount() const {
    return WithResults(*analyzer, [](AnalyzerResults*, ResultsStore* store) {
        return store == nullptr ? U64{0} : store->FrameCount();
    });
}

Frame AnalyzerSession::FrameAt(U64 index) const {
    return WithResults(*analyzer, [index](AnalyzerResults*, ResultsStore* store) {
        return store == nullptr ? Frame() : store->FrameAt(index);
    });
}

std::vector<Frame> AnalyzerSession::Frames() const {
    return WithResults(*analyzer, [](AnalyzerResults*, ResultsStore* store) {
        std::vector<Frame> frames;
        if (store == nullptr) return frames;
        RequireWhole(store, "every frame");
        const U64 count = store->FrameCount();
        frames.reserve(count);
        for (U64 i = 0; i < count; ++i) frames.push_back(store->FrameAt(i));
        return frames;
    });
}

U64 AnalyzerSession::MarkerCount() const {
    return WithResults(*analyzer, [](AnalyzerResults*, ResultsStore* store) {
        return store == nullptr ? U64{0} : store->MarkerCount();
    });
}

Marker AnalyzerSession::MarkerAt(U64 index) const {
    return WithResults(*analyzer, [index](AnalyzerResults*, ResultsStore* store) {
        return store == nullptr ? Marker{} : store->MarkerAt(index);
    });
}

std::vector<Marker> AnalyzerSession::Markers() const {
    return WithResults(*analyzer, [](AnalyzerResults*, ResultsStore* store) {
        std::vector<Marker> markers;
        if (store == nullptr) return markers;
        RequireWhole(store, "every marker", true);
        const U64 count = store->MarkerCount();
        markers.reserve(count);
        for (U64 i = 0; i < count; ++i) markers.push_back(store->MarkerAt(i));
        return markers;
    });
}

void AnalyzerSession::AddFrame(const Frame& frame) {
    AnalyzerCore& core = AnalyzerAccess::Core(*analyzer);
    // The store takes one writer: the host may add only while the worker is parked or gone.
    std::lock_guard<std::mutex> textLock(core.textMutex);
    WithResults(*analyzer, [&frame, &core](AnalyzerResults* results, ResultsStore*) {
        AnalyzerResults& target = RequireResults(results);
        if (!core.IsQuiet()) {
            throw HostError(
                "cannot add a frame while the run is still decoding: wait until it "
                "is idle (WaitUntilIdle) or stop it first");
        }
        target.AddFrame(frame);
        target.CommitResults();
    });
}

void AnalyzerSession::ReadResults(const std::function<void(ResultsBatch&)>& read) {
    AnalyzerCore& core = AnalyzerAccess::Core(*analyzer);
    std::lock_guard<std::mutex> textLock(core.textMutex);
    WithResults(*analyzer, [&](AnalyzerResults* results, ResultsStore* store) {
        ResultsBatch batch(results, store,
                           store == nullptr ? Channel() : BubbleChannel(*analyzer, *store));
        read(batch);
    });
}

void AnalyzerSession::ReleaseResultsBelow(U64 frames, U64 markers) {
    AnalyzerCore& core = AnalyzerAccess::Core(*analyzer);
    // Exclusive: no reader may be inside a block while it is freed.
    std::unique_lock<std::shared_mutex> guard(core.resultsGuard);
    if (core.results == nullptr) return;
    ResultsStore& store = ResultsAccess::Store(*core.results);
    store.ReleaseBelow(frames, markers);
    store.PaceWith(core.Run());
}

void AnalyzerSession::PaceResults() {
    AnalyzerAccess::Core(*analyzer).paceResults.store(true, std::memory_order_relaxed);
}

void AnalyzerSession::ReleaseMarkersBelow(U64 markers) {
    AnalyzerCore& core = AnalyzerAccess::Core(*analyzer);
    std::unique_lock<std::shared_mutex> guard(core.resultsGuard);
    if (core.results != nullptr) ResultsAccess::Store(*core.results).ReleaseBelow(0, markers);
}

namespace {

// Runs a text request on the current results and returns the list it left.
template <typename Request>
std::vector<std::string> TextRequest(Analyzer& analyzer, bool clearFirst, Request request) {
    AnalyzerCore& core = AnalyzerAccess::Core(analyzer);
    std::lock_guard<std::mutex> textLock(core.textMutex);
    return WithResults(analyzer, [&](AnalyzerResults* results, ResultsStore* store) {
        AnalyzerResults& target = RequireResults(results);
        if (clearFirst) target.ClearResultStrings();
        request(target, *store);
        return store->strings.Copy();
    });
}

}  // namespace

std::vector<std::string> AnalyzerSession::BubbleTexts(U64 frameIndex, DisplayBase base) {
    Analyzer& plugin = *analyzer;
    return TextRequest(plugin, false, [&](AnalyzerResults& results, ResultsStore& store) {
        Channel channel = BubbleChannel(plugin, store);
        results.BuildBubbleText(frameIndex, channel, base);
    });
}

std::vector<std::string> AnalyzerSession::FrameTableTexts(U64 frameIndex, DisplayBase base,
                                                          bool clearFirst) {
    return TextRequest(*analyzer, clearFirst, [&](AnalyzerResults& results, ResultsStore&) {
        results.BuildFrameTableText(frameIndex, base);
    });
}

std::vector<std::string> AnalyzerSession::PacketTableTexts(U64 packetId, DisplayBase base) {
    return TextRequest(*analyzer, false, [&](AnalyzerResults& results, ResultsStore&) {
        results.BuildPacketTableText(packetId, base);
    });
}

std::vector<std::string> AnalyzerSession::TransactionTableTexts(U64 transactionId,
                                                                DisplayBase base) {
    return TextRequest(*analyzer, false, [&](AnalyzerResults& results, ResultsStore&) {
        results.BuildTransactionTableText(transactionId, base);
    });
}

std::vector<std::string> AnalyzerSession::ResultStrings() const {
    AnalyzerCore& core = AnalyzerAccess::Core(*analyzer);
    std::lock_guard<std::mutex> textLock(core.textMutex);
    return WithResults(*analyzer, [](AnalyzerResults*, ResultsStore* store) {
        return store == nullptr ? std::vector<std::string>() : store->strings.Copy();
    });
}

void AnalyzerSession::Export(const std::string& path, DisplayBase base, ExportProgress progress) {
    AnalyzerCore& core = AnalyzerAccess::Core(*analyzer);
    std::lock_guard<std::mutex> textLock(core.textMutex);
    WithResults(*analyzer, [&](AnalyzerResults* results, ResultsStore* store) {
        AnalyzerResults& target = RequireResults(results);
        RequireWhole(store, "the run for its export");
        store->exportProgress = std::move(progress);
        try {
            target.WriteExportFile(path.c_str(), base, 0);
        } catch (...) {
            store->exportProgress = nullptr;
            throw;
        }
        // The callback may capture things that do not outlive this call.
        store->exportProgress = nullptr;
    });
}

std::vector<SimulationChannelDescriptor*> AnalyzerSession::GenerateSimulation(U64 targetSample,
                                                                              U32 sampleRateHz) {
    SimulationChannelDescriptor* descriptors = nullptr;
    const U32 count = analyzer->GenerateSimulationData(targetSample, sampleRateHz, &descriptors);
    if (count > 0 && descriptors == nullptr) {
        throw HostError("the plug-in reported " + std::to_string(count) +
                        " simulated channels but handed back none: check its "
                        "GenerateSimulationData");
    }
    std::vector<SimulationChannelDescriptor*> channels;
    channels.reserve(count);
    for (U32 i = 0; i < count; ++i) channels.push_back(descriptors + i);
    return channels;
}

}  // namespace hostside
