#include "device/DeviceReader.h"

#include <libsigrok/libsigrok.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "capture/CaptureError.h"
#include "capture/ReaderChecks.h"
#include "capture/SampleRateText.h"
#include "hostside/HostError.h"
#include "writers/SrWriter.h"

namespace device {
namespace {

// DCC needs 1 MHz for the plug-in; more only costs bandwidth.
constexpr U64 UsualRateHz = 1'000'000;
// How long a started device may take to send its first samples.
constexpr auto FirstSamplesPatience = std::chrono::seconds(10);
// How often the acquisition loop looks whether the run wants it to stop.
constexpr guint StopCheckMs = 20;

std::string WithLibraryError(std::string text) {
    const std::string library = SigrokContext::TakeLastError();
    if (!library.empty()) text += " (libsigrok: " + library + ")";
    return text;
}

sr_dev_inst* FindDevice(sr_context* context, const DeviceSpec& spec) {
    sr_dev_driver* driver = FindDriver(context, spec.driver);
    const std::vector<sr_dev_inst*> found = ScanDriver(driver, spec);
    if (found.empty()) {
        throw capture::CaptureError(WithLibraryError(
            "the driver '" + spec.driver +
            "' finds no device: is it plugged in, and may this user open it? ('railsnoop "
            "devices' says what it finds and why it may not)"));
    }
    if (found.size() > 1) {
        std::cerr << "railsnoop: " << found.size() << " devices for the driver '" << spec.driver
                  << "'; using the first (choose another with " << spec.driver
                  << ":conn=..., as 'railsnoop devices' lists them)\n";
    }
    return found.front();
}

sr_channel* LogicChannel(sr_dev_inst* device, unsigned index) {
    unsigned seen = 0;
    for (GSList* each = sr_dev_inst_channels_get(device); each; each = each->next) {
        auto* channel = static_cast<sr_channel*>(each->data);
        if (channel->type != SR_CHANNEL_LOGIC) continue;
        if (seen++ == index) return channel;
    }
    return nullptr;
}

std::string SecondsText(U64 sample, U64 rateHz) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f s", rateHz ? static_cast<double>(sample) / rateHz : 0.0);
    return text;
}

}  // namespace

DeviceReader::DeviceReader(const DeviceRequest& wanted) : request(wanted) {
    const DeviceSpec spec = ParseDeviceSpec(request.spec);
    device = FindDevice(context.Get(), spec);
    description = Describe(device);
    name = "device '" + spec.driver + "'";
    if (const int status = sr_dev_open(device); status != SR_OK) {
        throw capture::CaptureError(WithLibraryError(
            name + " (" + description.vendor + (description.vendor.empty() ? "" : " ") +
            description.model + ") cannot be opened (" + SigrokErrorText(status) +
            "): close any other program using it (sigrok-cli, a logic analyzer's window), check "
            "this user may open it, then try again"));
    }
    opened = true;
    if (description.logicChannels.empty()) {
        throw capture::CaptureError(name + " has no logic channels to read a track signal from");
    }
    rateHz =
        request.sampleRateHz ? request.sampleRateHz : description.rates.LowestFrom(UsualRateHz);
    if (rateHz == 0) rateHz = UsualRateHz;
    length = static_cast<U64>(request.seconds * rateHz + 0.5);
}

DeviceReader::~DeviceReader() {
    if (acquisition.joinable()) {
        StopAcquisition();
        acquisition.join();
    }
    if (opened) sr_dev_close(device);
}

void DeviceReader::Configure(unsigned channelIndex, U32 sampleRateHz) {
    if (!description.rates.Offers(sampleRateHz)) {
        throw capture::CaptureError(name + " does not sample at " +
                                    capture::SigrokRateText(sampleRateHz) + "; it offers " +
                                    description.rates.Text() + ": give one with --samplerate");
    }
    // Only the chosen channel is read: the fewer channels, the higher the
    // rates a USB analyzer keeps up with.
    for (GSList* each = sr_dev_inst_channels_get(device); each; each = each->next) {
        sr_dev_channel_enable(static_cast<sr_channel*>(each->data), FALSE);
    }
    sr_channel* chosen = LogicChannel(device, channelIndex);
    sr_dev_channel_enable(chosen, TRUE);
    bit = static_cast<unsigned>(chosen->index);
    channelName = chosen->name;
    std::vector<unsigned> acquired{channelIndex};
    for (Side& side : sides) {
        sr_channel* other = LogicChannel(device, side.index);
        sr_dev_channel_enable(other, TRUE);
        side.bit = static_cast<unsigned>(other->index);
        acquired.push_back(side.index);
    }
    if (!sides.empty()) {
        // Kept in the device's order, so a channel's number reads the same.
        std::sort(acquired.begin(), acquired.end());
        acquired.erase(std::unique(acquired.begin(), acquired.end()), acquired.end());
        for (const unsigned index : acquired) {
            sr_channel* each = LogicChannel(device, index);
            keptBits.push_back(static_cast<unsigned>(each->index));
            keptNames.push_back(each->name);
            keepMask |= U64{1} << each->index;
        }
    }
    const auto set = [&](uint32_t key, GVariant* value, const char* what) {
        if (const int status = sr_config_set(device, nullptr, key, value); status != SR_OK) {
            throw capture::CaptureError(
                WithLibraryError(name + " refuses " + what + " (" + SigrokErrorText(status) + ")"));
        }
    };
    set(SR_CONF_SAMPLERATE, g_variant_new_uint64(sampleRateHz), "the sample rate");
    length = static_cast<U64>(request.seconds * sampleRateHz + 0.5);
    if (length) {
        set(SR_CONF_LIMIT_SAMPLES, g_variant_new_uint64(length), "a length in samples");
    } else if (sr_dev_has_option(device, SR_CONF_CONTINUOUS)) {
        // Without a limit a device samples until stopped anyway; a driver
        // that lists the switch without letting it be set is no failure.
        sr_config_set(device, nullptr, SR_CONF_CONTINUOUS, g_variant_new_boolean(TRUE));
        SigrokContext::TakeLastError();
    }
}

std::shared_ptr<hostside::Capture> DeviceReader::Open(unsigned channelIndex, U32 sampleRateHz) {
    capture::CheckOpenArguments(Name(), ChannelNames(), channelIndex, sampleRateHz);
    if (acquisition.joinable()) throw capture::CaptureError(Name() + ": opened twice");
    rateHz = sampleRateHz;
    Configure(channelIndex, sampleRateHz);
    acquisition = std::thread([this] { Acquire(); });
    std::unique_lock<std::mutex> lock(mutex);
    if (!changed.wait_for(lock, FirstSamplesPatience, [this] { return samplesArrived || ended; })) {
        failure = name + " sent no samples within 10 s of its start";
    }
    if (!samplesArrived) {
        const std::string why = failure.empty() ? name + " ended before its first sample" : failure;
        lock.unlock();
        StopAcquisition();
        acquisition.join();
        throw capture::CaptureError(why);
    }
    try {
        if (!request.keepPath.empty()) OpenKeep(sampleRateHz, keepFirst.data());
    } catch (...) {
        lock.unlock();
        StopAcquisition();
        acquisition.join();
        throw;
    }
    capture = feed->Attach(sampleRateHz);
    for (Side& side : sides) side.attached(side.feed->Attach(sampleRateHz));
    attached.store(true, std::memory_order_release);
    lock.unlock();
    changed.notify_all();
    return capture;
}

void DeviceReader::Stream() {
    if (!capture) throw capture::CaptureError(Name() + ": Open a channel before streaming it");
    {
        const std::lock_guard<std::mutex> lock(mutex);
        streaming.store(true);
    }
    changed.notify_all();
    acquisition.join();
    // What came is kept, however the run ended (the interrupt may have cut
    // the run off in the middle of a block the file took).
    if (keep) keep->Finish(keptBits.empty() ? keepScan->SampleCount() : keepSample);
    // The sides end first: a reader of the track from its rails takes N's
    // edges up to the end before P's last.
    EndSides(failure.empty() ? nullptr : &failure);
    if (!failure.empty()) {
        capture->Fail(failure);
        throw capture::CaptureError(failure);
    }
    capture->Complete();
}

void DeviceReader::StopAcquisition() {
    stopAsked.store(true);
    changed.notify_all();
}

std::string DeviceReader::StoppedText() const {
    const U64 taken = samplesTaken.load();
    return WithLibraryError(name + " stopped sending at " + SecondsText(taken, rateHz) +
                            " (sample " + std::to_string(taken) +
                            "): unplugged, or its buffer overran (try a lower --samplerate)");
}

void DeviceReader::Acquire() {
    GMainContext* loopContext = g_main_context_new();
    g_main_context_push_thread_default(loopContext);
    std::string startFailure;
    sr_session_new(context.Get(), &session);
    sr_session_dev_add(session, device);
    sr_session_datafeed_callback_add(session, &DeviceReader::OnPacket, this);
    if (const int status = sr_session_start(session); status != SR_OK) {
        startFailure =
            WithLibraryError(name + " could not start sampling (" + SigrokErrorText(status) + ")");
    } else {
        GSource* check = g_timeout_source_new(StopCheckMs);
        g_source_set_callback(check, &DeviceReader::CheckStop, this, nullptr);
        g_source_attach(check, loopContext);
        sr_session_run(session);
        g_source_destroy(check);
        g_source_unref(check);
    }
    sr_session_destroy(session);
    session = nullptr;
    g_main_context_pop_thread_default(loopContext);
    g_main_context_unref(loopContext);

    const bool reachedLength = length && samplesTaken.load() >= length;
    const bool endedByRun =
        stopAsked.load() || (attached.load(std::memory_order_acquire) && capture->IsComplete());
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!failure.empty()) {
            // kept: a failure while taking samples
        } else if (!startFailure.empty()) {
            failure = startFailure;
        } else if (!reachedLength && !endedByRun) {
            failure = StoppedText();
        }
        ended = true;
    }
    changed.notify_all();
}

int DeviceReader::CheckStop(void* self) {
    auto* reader = static_cast<DeviceReader*>(self);
    const bool runEnded =
        reader->attached.load(std::memory_order_acquire) && reader->capture->IsComplete();
    const U64 length = reader->length;
    const bool reachedLength = length && reader->samplesTaken.load() >= length;
    if (reader->stopAsked.load() || runEnded || reachedLength) {
        sr_session_stop(reader->session);
        return G_SOURCE_REMOVE;
    }
    return G_SOURCE_CONTINUE;
}

void DeviceReader::OnPacket(const sr_dev_inst*, const sr_datafeed_packet* packet, void* self) {
    auto* reader = static_cast<DeviceReader*>(self);
    if (packet->type != SR_DF_LOGIC || reader->stopAsked.load()) return;
    const auto* logic = static_cast<const sr_datafeed_logic*>(packet->payload);
    if (logic->unitsize == 0) return;
    try {
        reader->TakeLogic(static_cast<const U8*>(logic->data), logic->length / logic->unitsize,
                          logic->unitsize);
    } catch (const std::exception& error) {
        // The run ended the capture (an interrupt), or the kept file cannot
        // be written: either way no more samples are taken.
        if (!(reader->attached.load() && reader->capture->IsComplete())) {
            const std::lock_guard<std::mutex> lock(reader->mutex);
            reader->failure = error.what();
        }
        reader->StopAcquisition();
    }
}

void DeviceReader::TakeLogic(const U8* bytes, U64 samples, unsigned unitSize) {
    if (samples == 0) return;
    if (length) {
        const U64 room = length - std::min(length, samplesTaken.load());
        samples = std::min(samples, room);
        if (samples == 0) return;
    }
    const std::size_t count = samples * unitSize;
    if (attached.load(std::memory_order_acquire)) {
        // The run first: a block the run no longer takes (it was ended) is
        // not kept either, so the file holds what was decoded. The sides
        // before the track: the rails' reader takes P's edges only once N's
        // up to them have come.
        // A run already ended takes no more: the sides neither.
        if (!sides.empty() && capture->IsComplete()) {
            StopAcquisition();
            return;
        }
        PushSides(bytes, count);
        feed->Push(bytes, count);
        Keep(bytes, count);
        samplesTaken.fetch_add(samples);
        return;
    }
    // The first block: the capture is made from its first sample's level,
    // and the run attached, before any more are taken. The acquisition waits
    // here until the run streams: edges appended while the run is still
    // setting its edge tap on the capture would bypass the tap and land out
    // of order with those it holds.
    std::unique_lock<std::mutex> lock(mutex);
    if (!feed) {
        feed.emplace(unitSize, bit, count);
        keepScan.emplace(unitSize, bit);
        for (Side& side : sides) side.feed.emplace(unitSize, side.bit, count);
        this->unitSize = unitSize;
        if (!keptBits.empty()) keepFirst.assign(bytes, bytes + count);
    }
    for (Side& side : sides) side.feed->Push(bytes, count);
    feed->Push(bytes, count);
    keepEdges.resize(keepHeld + keepScan->MaxEdges(count));
    keepHeld += keepScan->Extract(bytes, count, keepEdges.data() + keepHeld);
    samplesTaken.fetch_add(samples);
    samplesArrived = true;
    changed.notify_all();
    changed.wait(lock, [this] { return streaming.load() || stopAsked.load(); });
    if (keep && keepHeld && keptBits.empty()) keep->AddEdges(keepEdges.data(), keepHeld);
    keepHeld = 0;
    if (keep && !keepFirst.empty()) KeepLevels(keepFirst.data(), keepFirst.size());
    keepFirst.clear();
    keepFirst.shrink_to_fit();
}

void DeviceReader::Keep(const U8* bytes, std::size_t count) {
    if (!keep) return;
    if (!keptBits.empty()) {
        KeepLevels(bytes, count);
        return;
    }
    // Grows only for a block larger than any before.
    const std::size_t room = keepScan->MaxEdges(count);
    if (keepEdges.size() < room) keepEdges.resize(room);
    const std::size_t found = keepScan->Extract(bytes, count, keepEdges.data());
    keep->AddEdges(keepEdges.data(), found);
}

}  // namespace device

namespace device {

bool DeviceReader::ReadBeside(unsigned channelIndex, Attached attached) {
    if (acquisition.joinable() || channelIndex >= description.logicChannels.size()) return false;
    sides.push_back(Side{channelIndex, std::move(attached)});
    return true;
}

void DeviceReader::PushSides(const U8* bytes, std::size_t count) {
    for (Side& side : sides) {
        if (side.gone) continue;
        try {
            side.feed->Push(bytes, count);
        } catch (const hostside::HostError&) {
            // Its reader in the run is done with it: the others go on.
            if (!side.feed->Target()->IsComplete()) throw;
            side.gone = true;
        }
    }
}

// With failure null: the sides were read to the end.
void DeviceReader::EndSides(const std::string* failure) {
    for (Side& side : sides) {
        hostside::Capture* target = side.feed ? side.feed->Target() : nullptr;
        if (!target || target->IsComplete()) continue;
        if (failure) {
            target->Fail(*failure);
        } else {
            target->Complete();
        }
    }
}

namespace {

U64 SampleWord(const U8* sample, unsigned unitSize) {
    U64 word = 0;
    for (unsigned i = 0; i < unitSize && i < 8; ++i) word |= U64{sample[i]} << (8 * i);
    return word;
}

}  // namespace

void DeviceReader::OpenKeep(U32 sampleRateHz, const U8* first) {
    if (keptBits.empty()) {
        keep = std::make_unique<capture::SrWriter>(request.keepPath, sampleRateHz,
                                                   keepScan->InitialLevel(), channelName);
        return;
    }
    keepLast = SampleWord(first, unitSize) & keepMask;
    U8 levels = 0;
    for (std::size_t k = 0; k < keptBits.size(); ++k) {
        if ((keepLast >> keptBits[k]) & 1) levels |= static_cast<U8>(1u << k);
    }
    keep = std::make_unique<capture::SrWriter>(request.keepPath, sampleRateHz, levels, keptNames);
}

// Every acquired channel, written where any of them changes.
void DeviceReader::KeepLevels(const U8* bytes, std::size_t count) {
    for (std::size_t at = 0; at + unitSize <= count; at += unitSize, ++keepSample) {
        const U64 word = SampleWord(bytes + at, unitSize) & keepMask;
        if (word == keepLast) continue;
        keepLast = word;
        U8 levels = 0;
        for (std::size_t k = 0; k < keptBits.size(); ++k) {
            if ((word >> keptBits[k]) & 1) levels |= static_cast<U8>(1u << k);
        }
        keep->SetLevels(keepSample, levels);
    }
}

}  // namespace device
