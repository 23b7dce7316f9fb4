/*
 * Decides, packet by packet, whether the bytes are a service-mode instruction, and keeps the page
 * register for paged mode. Next lets Follow move the session on first, then drops or stores the
 * page according to the new state. Both rest on the previous packet's end and kind, so packets
 * must come once each and in track order.
 */
#include "packets/ServiceModeTracker.h"

namespace packets {

namespace {
constexpr std::uint64_t ServiceModeGapUs = 20'000;
}

bool IsPageWrite(std::span<const std::uint8_t> data) {
    return data.size() == 2 && data[0] == 0x7D;
}

bool IsResetPacket(std::span<const std::uint8_t> data) {
    return data.size() == 2 && data[0] == 0 && data[1] == 0;
}

ServiceModeTracker::ServiceModeTracker(ServiceModeChoice choice, std::uint32_t sampleRateHz)
    : choice(choice), gapLimitSamples(std::uint64_t{sampleRateHz} * ServiceModeGapUs / 1'000'000) {}

bool ServiceModeTracker::Next(const Packet& packet) {
    const std::span<const std::uint8_t> data = packet.Data();
    const bool service = Follow(packet, HasServiceModeForm(data));
    // The page lasts as long as the session; a forced service mode never ends.
    if (choice == ServiceModeChoice::Track && !inServiceMode) page = 0;
    if (service && packet.WellFormed() && IsPageWrite(data)) page = data[1];
    return service;
}

bool ServiceModeTracker::Follow(const Packet& packet, bool serviceForm) {
    if (choice != ServiceModeChoice::Track) {
        return choice == ServiceModeChoice::Always && serviceForm;
    }
    if (!packet.WellFormed()) {
        return false;  // a decoder never saw it
    }
    // At 1 MHz the limit is 20000 samples; a longer silence also cancels a reset seen before it,
    // so a new reset is needed to enter.
    if (seenAny && gapLimitSamples != 0 && packet.start > lastEnd + gapLimitSamples) {
        inServiceMode = false;
        lastWasReset = false;
    }
    seenAny = true;
    lastEnd = packet.end;
    const bool reset = IsResetPacket(packet.Data());
    if (serviceForm && (inServiceMode || lastWasReset)) {
        inServiceMode = true;
    } else if (!reset) {
        // A reset inside a session reaches neither branch and so leaves the session open.
        inServiceMode = false;
    }
    lastWasReset = reset;
    return inServiceMode && serviceForm;
}

}  // namespace packets
