// Whether this build runs under AddressSanitizer or ThreadSanitizer.  Caches
// that keep freed blocks for reuse (string blocks, tree nodes) stay off in
// such builds, so that a block used after it is freed is still reported.
#pragma once

namespace vantrel {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizerBuild = true;
#else
inline constexpr bool kSanitizerBuild = false;
#endif

}  // namespace vantrel

// Marks a routine that reads or writes through an address a script gave,
// which may be nil: the access itself faults into the machine's fault
// guard ("Access violation"), so the undefined-behaviour checker is told not
// to report the null address first.
#define VANTREL_SCRIPT_ADDRESS [[gnu::no_sanitize("null", "nonnull-attribute")]]
