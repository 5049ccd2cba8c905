// Ordinals and bytes, byte order, Inc and Dec, Odd/Min/Max and the integer
// texts per width: one template per family, instanced over the types the
// registration table lists.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

#include "engine/base/native_args.h"
#include "engine/compiler/syslib_natives.h"
#include "engine/eval/to_string.h"
#include "rtl/convert.h"
#include "rtl/currency.h"
#include "rtl/dynarray.h"

namespace vantrel {
using namespace native;

namespace {

// The lowest BITS of V in base 2^SHIFT, exactly DIGITS digits.
std::string LowDigits(uint64_t v, int shift, int digits) {
  // Digits are taken from the right, so they fill the string from its last position back. With v =
  // 0xAB, shift 4 and digits 2, the first pass stores B, v becomes 0xA and the second pass stores
  // A. Bits of v above digits * shift are dropped, and a short value keeps its leading zeros.
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(static_cast<std::size_t>(digits), '0');
  const uint64_t mask = (uint64_t{1} << shift) - 1;
  for (int i = digits - 1; i >= 0; --i) {
    out[static_cast<std::size_t>(i)] = kDigits[v & mask];
    v >>= shift;
  }
  return out;
}

// Goes through the unsigned type of the same width first, so a negative value is not sign-extended
// into the upper bits: int8_t -1 becomes 0xFF, not sixteen F digits. The shifts and digit loops
// below depend on those upper bits being zero.
template <typename T>
uint64_t Bits(T v) {
  return static_cast<uint64_t>(static_cast<std::make_unsigned_t<T>>(v));
}

}  // namespace

// ---- Ordinals ----------------------------------------------------------------------

void _ZaroChr(PParamArray Params, void* Result) { Put<uint8_t>(Result, Arg<uint8_t>(Params, 0)); }
void _ZaroOrdChar(PParamArray Params, void* Result) { Put<uint8_t>(Result, Arg<uint8_t>(Params, 0)); }
void _ZaroOrdBool(PParamArray Params, void* Result) { Put<uint8_t>(Result, Arg<uint8_t>(Params, 0)); }
// A wide character takes two bytes in its slot, so this one reads and writes uint16_t where the
// other ordinals move a single byte.
void _ZaroOrdWideChar(PParamArray Params, void* Result) { Put<uint16_t>(Result, Arg<uint16_t>(Params, 0)); }

template <typename T>
void _ZaroOrdIndicator(PParamArray Params, void* Result) {
  switch (Arg<T>(Params, 0) % 10) {
    case 1: PutStr(Result, "st"); break;
    case 2: PutStr(Result, "nd"); break;
    case 3: PutStr(Result, "rd"); break;
    default: PutStr(Result, "th"); break;
  }
}

// For a single byte the halves are its two groups of four bits: 0xAB gives 0xA here and 0xB from
// _ZaroLoByte. Wider types go through _ZaroHi and _ZaroLo.
void _ZaroHiByte(PParamArray Params, void* Result) { Put<uint8_t>(Result, Arg<uint8_t>(Params, 0) >> 4); }
void _ZaroLoByte(PParamArray Params, void* Result) { Put<uint8_t>(Result, Arg<uint8_t>(Params, 0) & 15); }

// The unsigned type half as wide as T: 2 bytes give uint8_t, 4 give uint16_t and 8 give uint32_t.
// A one-byte T would also fall through to uint32_t, so Hi and Lo are instanced from 16 bits up.
template <typename T>
using HalfOf = std::conditional_t<sizeof(T) == 2, uint8_t, std::conditional_t<sizeof(T) == 4, uint16_t, uint32_t>>;

template <typename T>
void _ZaroHi(PParamArray Params, void* Result) {
  // sizeof(T) * 4 is half the width of T in bits. For a 32-bit 0x12345678 the shift is 16 and the
  // result 0x1234, while _ZaroLo returns 0x5678. Signed types rely on Bits here, as sign bits
  // would otherwise be part of the shifted value.
  Put<HalfOf<T>>(Result, static_cast<HalfOf<T>>(Bits(Arg<T>(Params, 0)) >> (sizeof(T) * 4)));
}
template <typename T>
void _ZaroLo(PParamArray Params, void* Result) {
  Put<HalfOf<T>>(Result, static_cast<HalfOf<T>>(Bits(Arg<T>(Params, 0))));
}

// ---- Byte order ----------------------------------------------------------------------

template <typename T>
void _ZaroSwapEndian(PParamArray Params, void* Result) {
  using U = std::make_unsigned_t<T>;
  const U v = static_cast<U>(Arg<T>(Params, 0));
  // The last branch takes whatever is not 2 or 4 bytes wide, so the template relies on being
  // instanced for 16, 32 and 64 bits alone. A one-byte type would be widened to 64 bits, swapped,
  // and cut to a zero byte. As an example of the 16-bit case, 0x1234 becomes 0x3412.
  if constexpr (sizeof(U) == 2) {
    Put<U>(Result, __builtin_bswap16(v));
  } else if constexpr (sizeof(U) == 4) {
    Put<U>(Result, __builtin_bswap32(v));
  } else {
    Put<U>(Result, __builtin_bswap64(v));
  }
}

// ---- Inc and Dec ---------------------------------------------------------------------

template <typename T, int Sign>
void _ZaroIncDec(PParamArray Params) {
  // The step is read as 64 bits signed whatever the type of the variable, so a caller has to
  // supply a full int64_t in slot 1. Slot 0 is both source and target: the old value is read
  // through it and the new one written back to the same place.
  const int64_t b = Arg<int64_t>(Params, 1);
  if constexpr (std::is_same_v<T, Currency>) {
    Currency c = Arg<Currency>(Params, 0);
    // Currency counts ten-thousandths, so a step of 2 adds 20000 to count. The sum is done
    // unsigned because signed overflow is undefined; a Sign of -1 becomes 2^64 - 1, and
    // multiplying by it modulo 2^64 subtracts.
    c.count = static_cast<int64_t>(static_cast<uint64_t>(c.count) +
                                   static_cast<uint64_t>(Sign) * static_cast<uint64_t>(b) * 10000u);
    Put(Params[0], c);
  } else if constexpr (std::is_same_v<T, long double>) {
    StoreExtended(Params[0], LoadExtended(Params[0]) + Sign * static_cast<long double>(b));
  } else if constexpr (std::is_floating_point_v<T>) {
    Put<T>(Params[0], Arg<T>(Params, 0) + static_cast<T>(Sign) * static_cast<T>(b));
  } else {
    // Unsigned arithmetic wraps; only the low bits of B count.
    const uint64_t step = Sign > 0 ? static_cast<uint64_t>(b) : 0 - static_cast<uint64_t>(b);
    // The cast to T keeps the low bits of the 64-bit sum: Dec by 1 on a uint8_t holding 0 adds
    // 2^64 - 1 and stores 255. The integer instances are all unsigned; in two's complement a
    // signed variable of the same width would get the same bits.
    Put<T>(Params[0], static_cast<T>(static_cast<uint64_t>(Arg<T>(Params, 0)) + step));
  }
}

// ---- Odd, Min, Max ---------------------------------------------------------------------

template <typename T>
void _ZaroOdd(PParamArray Params, void* Result) { PutBoolean(Result, (Bits(Arg<T>(Params, 0)) & 1) != 0); }
// The comparison is made in T, so signed and unsigned instances are not interchangeable: the bytes
// 200 and 100 have the minimum 100 as uint8_t, but 200 reads as -56 in int8_t and is then the
// smaller.
template <typename T>
void _ZaroMin(PParamArray Params, void* Result) { Put<T>(Result, std::min(Arg<T>(Params, 0), Arg<T>(Params, 1))); }
template <typename T>
void _ZaroMax(PParamArray Params, void* Result) { Put<T>(Result, std::max(Arg<T>(Params, 0), Arg<T>(Params, 1))); }

template <typename T>
void _ZaroMinAndMax(PParamArray Params, void* Result) {
  // Starting hi at 0 is correct because the instances are unsigned; a signed T with only negative
  // elements would report 0 as its maximum. An empty array skips the loop and yields the starting
  // values, for uint8_t 255 and 0.
  T lo = std::numeric_limits<T>::max(), hi = 0;
  for (const T v : DynArrayOf<T>::FromSlot(Params[0])) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The result is a new two-element array, the minimum at index 0 and the maximum at index 1.
  DynArrayOf<T> out(2);
  T* e = out.Mutable();
  e[0] = lo;
  e[1] = hi;
  out.StoreTo(Result);
}

// ---- Integer texts per width --------------------------------------------------------

template <typename T>
void _ZaroIntToStrW(PParamArray Params, void* Result) {
  IntegerToText<T>(Params, Result);
}
// The width is fixed at two digits for each T, so wider values show their lowest byte: 0x1234
// gives 34. Likewise the octal text covers the lowest 9 bits and the binary text the lowest 8.
template <typename T>
void _ZaroIntToHexW(PParamArray Params, void* Result) { PutStr(Result, LowDigits(Bits(Arg<T>(Params, 0)), 4, 2)); }
template <typename T>
void _ZaroIntToOctW(PParamArray Params, void* Result) { PutStr(Result, LowDigits(Bits(Arg<T>(Params, 0)), 3, 3)); }
template <typename T>
void _ZaroIntToBinW(PParamArray Params, void* Result) { PutStr(Result, LowDigits(Bits(Arg<T>(Params, 0)), 1, 8)); }

template <typename T>
void _ZaroIntToHexDigits(PParamArray Params, void* Result) {
  const uint64_t v = Bits(Arg<T>(Params, 0));
  // Significant bits divided by four, rounded up: 0x1F has 5 bits, and (5 + 3) / 4 gives 2 digits.
  // Zero has no significant bits and would come out as no digits, so it is set to 1.
  const int needed = v == 0 ? 1 : (64 - std::countl_zero(v) + 3) / 4;
  // The requested count is a minimum. A request that is too small, zero or negative gives way to
  // the digits the value needs, so nothing is cut off and LowDigits gets at least 1.
  const int digits = std::max(Arg<int32_t>(Params, 1), needed);
  // Digits beyond the sixteen a 64-bit value has are leading zeros.
  std::string text(static_cast<std::size_t>(digits > 16 ? digits - 16 : 0), '0');
  text += LowDigits(v, 4, std::min(digits, 16));
  PutStr(Result, text);
}

// ---- Instances ----------------------------------------------------------------------

#define VANTREL_INT_TYPES(X) X(int8_t) X(uint8_t) X(int16_t) X(uint16_t) X(int32_t) X(uint32_t) X(int64_t) X(uint64_t)
// The template bodies are in this source file, so another translation unit can link only to the
// instances named here. A type newly listed in the registration table needs its instance added as
// well.
#define VANTREL_X(T)                                                 \
  template void _ZaroOdd<T>(PParamArray, void*);                     \
  template void _ZaroMin<T>(PParamArray, void*);                     \
  template void _ZaroMax<T>(PParamArray, void*);                     \
  template void _ZaroIntToOctW<T>(PParamArray, void*);               \
  template void _ZaroIntToBinW<T>(PParamArray, void*);
VANTREL_INT_TYPES(VANTREL_X)
#undef VANTREL_X
#define VANTREL_X(T)                                                 \
  template void _ZaroIntToStrW<T>(PParamArray, void*);               \
  template void _ZaroIntToHexW<T>(PParamArray, void*);
VANTREL_X(int8_t) VANTREL_X(uint8_t) VANTREL_X(int16_t) VANTREL_X(uint16_t) VANTREL_X(int32_t) VANTREL_X(uint32_t)
#undef VANTREL_X
#define VANTREL_X(T)                                                 \
  template void _ZaroSwapEndian<T>(PParamArray, void*);              \
  template void _ZaroHi<T>(PParamArray, void*);                      \
  template void _ZaroLo<T>(PParamArray, void*);
VANTREL_X(int16_t) VANTREL_X(uint16_t) VANTREL_X(int32_t) VANTREL_X(uint32_t) VANTREL_X(int64_t) VANTREL_X(uint64_t)
#undef VANTREL_X
#define VANTREL_X(T)                                                 \
  template void _ZaroIncDec<T, 1>(PParamArray);                      \
  template void _ZaroIncDec<T, -1>(PParamArray);
VANTREL_X(uint8_t) VANTREL_X(uint16_t) VANTREL_X(uint32_t) VANTREL_X(uint64_t)
VANTREL_X(float) VANTREL_X(double) VANTREL_X(long double) VANTREL_X(Currency)
#undef VANTREL_X
#undef VANTREL_INT_TYPES

template void _ZaroOrdIndicator<uint8_t>(PParamArray, void*);
template void _ZaroOrdIndicator<uint16_t>(PParamArray, void*);
template void _ZaroOrdIndicator<uint32_t>(PParamArray, void*);
template void _ZaroOrdIndicator<uint64_t>(PParamArray, void*);
template void _ZaroMinAndMax<uint8_t>(PParamArray, void*);
template void _ZaroMinAndMax<uint16_t>(PParamArray, void*);
// The variable-length hexadecimal text is instanced for the 64-bit types, the two that
// _ZaroIntToHexW leaves out.
template void _ZaroIntToHexDigits<int64_t>(PParamArray, void*);
template void _ZaroIntToHexDigits<uint64_t>(PParamArray, void*);

}  // namespace vantrel
