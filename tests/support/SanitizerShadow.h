// Whether this build runs under AddressSanitizer or ThreadSanitizer, which
// reserve terabytes of address space for their shadow memory: under them a
// test cannot bound the program's address space (RLIMIT_AS). The tests and
// the program are built alike, so the test's own build tells.
#pragma once

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool SanitizerShadow = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
inline constexpr bool SanitizerShadow = true;
#else
inline constexpr bool SanitizerShadow = false;
#endif
#else
inline constexpr bool SanitizerShadow = false;
#endif
