// Identifier of one capture channel: the device it belongs to, its index on
// that device and the kind of data it carries.
#pragma once

#include "analyzer/AnalyzerExport.h"
#include "analyzer/AnalyzerTypes.h"

class ANALYZER_API Channel {
public:
    Channel();
    Channel(U64 deviceId, U32 channelIndex, ChannelDataType dataType);
    Channel(const Channel&) = default;
    Channel& operator=(const Channel&) = default;
    ~Channel() = default;

    bool operator==(const Channel& other) const;
    bool operator!=(const Channel& other) const { return !(*this == other); }

    U64 deviceId;
    U32 channelIndex;
    ChannelDataType dataType;
};
