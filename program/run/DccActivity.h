// Whether a channel's edges look like a DCC track signal: half-bits in the
// windows a decoder accepts (about 58 us for a one, 100 us and more for a
// zero), with ones and zeros both present.
#pragma once

#include <cstdint>
#include <span>

namespace app {

// edges: sample numbers, in order; rate: samples a second.
bool LooksLikeDcc(std::span<const std::uint64_t> edges, std::uint32_t sampleRateHz);

}  // namespace app
