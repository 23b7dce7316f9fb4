// A Value Change Dump (.vcd). Every 1-bit (or wider) variable of the header
// is a channel, named by its reference. The sample rate is 1 / timescale,
// or the rate a header comment states when the time stamps are at least that
// fine (a rate such as 3 MHz that no timescale spells); another rate maps each
// time stamp to round(time * rate).
//
// Values: 0 and 1 set the level; x and z keep the level before them (a
// channel that starts at x reads low until its first 0 or 1). A vector value
// "b101 id" gives its least significant bit, as bit 0 of a bus is the line a
// single-channel decoder would be wired to. Changes before the first time
// stamp belong to time 0. Time stamps must not decrease. The capture runs
// up to the last time stamp (a change at it adds that one sample).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "capture/CaptureReader.h"
#include "capture/LevelChanges.h"
#include "capture/TextInput.h"
#include "capture/TickScale.h"
#include "capture/WatchedLevels.h"

namespace capture {

class VcdReader : public CaptureReader {
public:
    // Reads the header up to $enddefinitions; throws CaptureError on a bad one.
    explicit VcdReader(const std::string& path);

    std::string Name() const override { return input.Name(); }
    std::vector<std::string> ChannelNames() const override;
    U32 SampleRate() const override { return timescaleRate; }
    std::shared_ptr<hostside::Capture> Open(unsigned channelIndex, U32 sampleRateHz) override;
    void Stream() override;
    void Watch(U32 sampleRateHz, ChannelWatcher& watcher) override;
    U64 BytesRead() const override { return input.BytesRead(); }
    U64 BytesInAll() const override { return input.Size(); }

private:
    struct Variable {
        std::string id;
        std::string name;
    };

    void ReadHeader();
    void ReadVariable();
    void ReadTimescale();
    // A comment that states the sample rate: "samplerate 3 MHz" (our writer)
    // or "Acquisition with 1/8 channels at 62.5 kHz" (sigrok).
    void ReadComment();
    void SkipSection(const std::string& keyword);
    // One step of the dump; false at its end.
    bool Step();
    void Time(std::string_view token);
    void Vector(std::string_view token);
    void Change(char value, std::string_view id);
    [[noreturn]] void Fail(const std::string& what);
    // Runs a part of the reading, a token too long for memory ending it with Fail.
    void Reading(const std::function<void()>& part);

    TextInput input;
    std::string_view token;  // into the input's buffer, until the next token
    std::vector<Variable> variables;
    std::unordered_set<std::string> ids;
    U64 timescaleFactor = 0;  // the timescale is factor * 10^-timescalePower seconds
    unsigned timescalePower = 0;
    std::string timescaleText;
    U32 timescaleRate = 0;
    U32 statedRate = 0;  // by a comment; 0: none
    std::string id;      // of the chosen channel
    TickScale ticks;     // a time stamp t is sample t * rate * factor / 10^power
    U64 time = 0;
    U64 sample = 0;
    LevelChanges changes;
    std::shared_ptr<hostside::Capture> capture;
    // While every channel is watched: the channels of each identifier.
    struct Watching {
        ChannelWatcher& watcher;
        WatchedLevels levels;
        std::unordered_map<std::string_view, std::vector<unsigned>> channelsOf;
        bool enough = false;
    };
    std::unique_ptr<Watching> watching;
};

}  // namespace capture
