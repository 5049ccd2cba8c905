// The real types of the run-time layer and the storage form of Extended.
//
// Single and Double are IEEE binary32/binary64.  Extended is the x87 80-bit
// format (`long double` on x86-64): in C++ a long double occupies 16 bytes,
// in script memory an Extended occupies exactly 10.  Script memory is only
// ever read and written through LoadExtended/StoreExtended (memcpy of the 10
// significant bytes); never dereference a long double* into script memory.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vantrel {

using Single = float;
using Double = double;
using Extended = long double;

static_assert(sizeof(Single) == 4 && sizeof(Double) == 8);
static_assert(LDBL_MANT_DIG == 64, "Extended must be the x87 80-bit format");
static_assert(sizeof(Extended) >= 10);
// Single and Double arithmetic must round in its own precision (SSE), never
// in a wider evaluation format.
static_assert(FLT_EVAL_METHOD == 0, "float and double must be evaluated in their own precision");

// Bytes an Extended takes in script memory (sign/exponent in bytes 8-9).
inline constexpr std::size_t kExtendedSize = 10;

// An Extended as stored in script memory: 10 bytes, no alignment.
struct Extended80 {
  uint8_t bytes[kExtendedSize];
};
static_assert(sizeof(Extended80) == kExtendedSize && alignof(Extended80) == 1);

// Reads the 10 bytes at `p` (any alignment).
inline Extended LoadExtended(const void* p) noexcept {
  Extended v = 0;  // clears the 6 padding bytes of the C++ object
  std::memcpy(&v, p, kExtendedSize);
  return v;
}

// Writes exactly 10 bytes at `p` (any alignment); nothing after them.
inline void StoreExtended(void* p, Extended v) noexcept { std::memcpy(p, &v, kExtendedSize); }

inline Extended80 ToExtended80(Extended v) noexcept {
  Extended80 r;
  std::memcpy(r.bytes, &v, kExtendedSize);
  return r;
}

inline Extended FromExtended80(const Extended80& e) noexcept { return LoadExtended(e.bytes); }

}  // namespace vantrel
