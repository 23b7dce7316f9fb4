/*
 * Writes the description of a capture as one JSON object, member by member, with no line break at
 * the end.
 */
#include "output/CaptureHeader.h"

#include "output/JsonLinesWriter.h"

namespace app {

std::string CaptureHeaderJson(const CaptureHeader& header) {
    std::string json = "{\"capture\":{\"source\":" + JsonString(header.source) +
                       ",\"format\":" + JsonString(header.format) +
                       ",\"sampleRate\":" + std::to_string(header.sampleRateHz);
    // Zero stands for a length not known beforehand, so the member is left out.
    if (header.samples) json += ",\"samples\":" + std::to_string(header.samples);
    json += ",\"channels\":{";
    for (std::size_t i = 0; i < header.channels.size(); ++i) {
        const CaptureHeader::Channel& channel = header.channels[i];
        // The role becomes the object's key, so roles must differ within a capture.
        json += (i ? "," : "") + JsonString(channel.role) +
                ":{\"index\":" + std::to_string(channel.index) +
                ",\"name\":" + JsonString(channel.name) + "}";
    }
    json += "},\"reader\":" + JsonString(header.reader) + "}}";
    return json;
}

}  // namespace app
