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

// Reads the 10 bytes at `p` (any alignment).  On x86-64 straight onto the
// x87 stack: a load moves the 80 bits as they are (a signaling NaN or an
// unnormal included) and raises nothing, and it reads memory just written
// as a whole, where a copy through a temporary takes two stores (8 and 2
// bytes) that the 10-byte load of the value cannot be forwarded from.
inline Extended LoadExtended(const void* p) noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
  Extended v;
  asm("fldt %1" : "=t"(v) : "m"(*static_cast<const Extended80*>(p)));
  return v;
#else
  Extended v = 0;  // clears the 6 padding bytes of the C++ object
  std::memcpy(&v, p, kExtendedSize);
  return v;
#endif
}

// Writes exactly 10 bytes at `p` (any alignment); nothing after them.  The
// x87 store, like the load, moves the bits as they are.
inline void StoreExtended(void* p, Extended v) noexcept {
#if defined(__x86_64__) && defined(__GNUC__)
  asm("fstpt %0" : "=m"(*static_cast<Extended80*>(p)) : "t"(v) : "st");
#else
  std::memcpy(p, &v, kExtendedSize);
#endif
}

inline Extended80 ToExtended80(Extended v) noexcept {
  Extended80 r;
  std::memcpy(r.bytes, &v, kExtendedSize);
  return r;
}

inline Extended FromExtended80(const Extended80& e) noexcept { return LoadExtended(e.bytes); }

}  // namespace vantrel
