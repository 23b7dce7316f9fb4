#include "analyzer/Channel.h"

// Every bit set: no device has this id and no device has this many channels.
Channel::Channel() : deviceId(~U64{0}), channelIndex(~U32{0}), dataType(DigitalChannel) {}

Channel::Channel(U64 device, U32 index, ChannelDataType type)
    : deviceId(device), channelIndex(index), dataType(type) {}

bool Channel::operator==(const Channel& other) const {
    return deviceId == other.deviceId && channelIndex == other.channelIndex &&
           dataType == other.dataType;
}
