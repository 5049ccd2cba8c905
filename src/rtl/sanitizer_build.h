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
