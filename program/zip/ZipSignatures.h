// The signatures that open the records of a zip archive, as the session
// reader looks for them and the session writer writes them.
#pragma once

#include <cstddef>

#include "analyzer/AnalyzerTypes.h"

namespace capture {

inline constexpr U32 LocalHeaderSignature = 0x04034b50;
inline constexpr U32 CentralHeaderSignature = 0x02014b50;
inline constexpr U32 EndSignature = 0x06054b50;
inline constexpr U32 Zip64EndSignature = 0x06064b50;
inline constexpr U32 Zip64LocatorSignature = 0x07064b50;

// The fixed part of a local header, before its name and extra field.
inline constexpr std::size_t LocalHeaderBytes = 30;

}  // namespace capture
