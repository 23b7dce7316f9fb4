// Standard input with a look at its start: the bytes read to tell what the
// stream is are handed out again, first, to whichever reader then reads it,
// so that looking costs the stream nothing.
#pragma once

#include <cstddef>
#include <string_view>

namespace capture {

// The first bytes of standard input, read (and kept) until `enough` says
// they tell what the stream is, maxBytes are there, or the input ends.
// Called before any reader reads standard input.
std::string_view PeekStandardInput(bool (*enough)(std::string_view start), std::size_t maxBytes);

// Bytes a peek kept are still to be handed out: a read needs no wait.
bool StandardInputHeld();

// read(2) of standard input, the bytes kept by a peek first: -1 with errno
// on a failure.
long ReadStandardInput(void* buffer, std::size_t size);

}  // namespace capture
