// Bit and nibble routines over 8, 16, 32 and 64 bits, number-to-text
// conversions, size stamps, interlocked counters and Unix permission texts.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

namespace numeric_detail {
// Rotations with the shift counts taken modulo 32 (64 for the 64-bit form),
// as the processor does: counts are not reduced modulo the width, so
// LROT8(B, 9) is 0.  The 8- and 16-bit forms compute in 32 bits.
template <unsigned W, class T>
inline T RotL(T x, uint32_t c) {
  if constexpr (W == 64) {
    return (x << (c & 63)) | (x >> ((64u - c) & 63));
  } else {
    uint32_t v = x;
    return static_cast<T>((v << (c & 31)) | (v >> ((W - c) & 31)));
  }
}
template <unsigned W, class T>
inline T RotR(T x, uint32_t c) {
  if constexpr (W == 64) {
    return (x >> (c & 63)) | (x << ((64u - c) & 63));
  } else {
    uint32_t v = x;
    return static_cast<T>((v >> (c & 31)) | (v << ((W - c) & 31)));
  }
}
// Bits count from 1; bit 0 wraps to the top bit of the 32/64-bit mask.
template <class T>
inline auto BitMask(uint8_t bit) {
  if constexpr (sizeof(T) == 8)
    return uint64_t{1} << ((bit - 1u) & 63);
  else
    return uint32_t{1} << ((bit - 1u) & 31);
}
template <class T>
inline void SetBit(T& l, uint8_t bit, bool setting) {
  auto mask = BitMask<T>(bit);
  l = setting ? static_cast<T>(l | mask) : static_cast<T>(l & ~mask);
}
template <class T>
inline bool GetBit(T l, uint8_t bit) {
  return (l & BitMask<T>(bit)) != 0;
}
}  // namespace numeric_detail

// 8 bits.
inline uint8_t HIOF8BIT(uint8_t B) { return B >> 4; }
inline uint8_t LOOF8BIT(uint8_t B) { return B & 0x0F; }
inline uint8_t JOIN8BIT(uint8_t HiB, uint8_t LoB) { return static_cast<uint8_t>(((HiB << 4) & 0xFF) + LoB); }
inline uint8_t SWAP8BIT(uint8_t B) { return static_cast<uint8_t>((B << 4) | (B >> 4)); }
inline uint8_t LROT8(uint8_t B, uint8_t Shift) { return numeric_detail::RotL<8>(B, Shift); }
inline uint8_t RROT8(uint8_t B, uint8_t Shift) { return numeric_detail::RotR<8>(B, Shift); }
inline void SET8BIT(uint8_t& L, uint8_t Bit, bool Setting) { numeric_detail::SetBit(L, Bit, Setting); }
inline bool GET8BIT(uint8_t L, uint8_t Bit) { return numeric_detail::GetBit(L, Bit); }

// 16 bits.
inline uint16_t HIOF16BIT(uint16_t SI) { return SI >> 8; }
inline uint16_t LOOF16BIT(uint16_t SI) { return SI & 0xFF; }
inline uint16_t JOIN16BIT(uint8_t HiB, uint8_t LoB) { return static_cast<uint16_t>(HiB * 256 + LoB); }
inline uint16_t SWAP16BIT(uint16_t SI) { return static_cast<uint16_t>((SI << 8) | (SI >> 8)); }
inline uint16_t LROT16(uint16_t X, uint32_t C) { return numeric_detail::RotL<16>(X, C); }
inline uint16_t RROT16(uint16_t X, uint32_t C) { return numeric_detail::RotR<16>(X, C); }
inline void SET16BIT(uint16_t& L, uint8_t Bit, bool Setting) { numeric_detail::SetBit(L, Bit, Setting); }
inline bool GET16BIT(uint16_t L, uint8_t Bit) { return numeric_detail::GetBit(L, Bit); }

// 32 bits.
inline uint32_t HIOF32BIT(uint32_t LI) { return LI >> 16; }
inline uint32_t LOOF32BIT(uint32_t LI) { return LI & 0xFFFF; }
inline uint32_t JOIN32BIT(uint16_t HiSI, uint16_t LoSI) { return uint32_t{HiSI} * 65536u + LoSI; }
inline uint32_t SWAP32BIT(uint32_t LI) { return __builtin_bswap32(LI); }
inline uint32_t LROT32(uint32_t X, uint32_t C) { return numeric_detail::RotL<32>(X, C); }
inline uint32_t RROT32(uint32_t X, uint32_t C) { return numeric_detail::RotR<32>(X, C); }
inline void SET32BIT(uint32_t& L, uint8_t Bit, bool Setting) { numeric_detail::SetBit(L, Bit, Setting); }
inline bool GET32BIT(uint32_t L, uint8_t Bit) { return numeric_detail::GetBit(L, Bit); }

// 64 bits.  SWAP64BIT reverses all eight bytes.
inline uint64_t HIOF64BIT(uint64_t QW) { return QW >> 32; }
inline uint64_t LOOF64BIT(uint64_t QW) { return QW & 0xFFFFFFFFu; }
inline uint64_t JOIN64BIT(uint32_t HiL, uint32_t LoL) { return (uint64_t{HiL} << 32) + LoL; }
inline uint64_t SWAP64BIT(uint64_t QW) { return __builtin_bswap64(QW); }
inline uint64_t LROT64(uint64_t X, uint32_t C) { return numeric_detail::RotL<64>(X, C); }
inline uint64_t RROT64(uint64_t X, uint32_t C) { return numeric_detail::RotR<64>(X, C); }
inline void SET64BIT(uint64_t& L, uint8_t Bit, bool Setting) { numeric_detail::SetBit(L, Bit, Setting); }
inline bool GET64BIT(uint64_t L, uint8_t Bit) { return numeric_detail::GetBit(L, Bit); }

inline bool ODD(uint8_t B) { return (B & 1) != 0; }
inline bool EVEN(uint8_t B) { return (B & 1) == 0; }
inline bool ISNUMERIC(char C) { return C >= '0' && C <= '9'; }
#pragma push_macro("MIN")
#pragma push_macro("MAX")
#undef MIN
#undef MAX
inline int32_t MIN(int32_t I1, int32_t I2) { return I1 < I2 ? I1 : I2; }
inline int32_t MAX(int32_t I1, int32_t I2) { return I1 > I2 ? I1 : I2; }
#pragma pop_macro("MAX")
#pragma pop_macro("MIN")

// Eight "0"/"1" characters, highest bit first.
std::string BINARYTOSTRING(uint8_t Number);
// False for ""; else True when every character is a digit, "-" or ".".
bool ISNUMERICSTRING(const std::string& S);

// Truncating division; both results cut to 16 bits.  Divisor 0 raises EDivByZero.
void DIVMOD(int32_t Dividend, uint16_t Divisor, uint16_t& Result, uint16_t& Remainder);

std::string ADDRESSTOSTRING(uint32_t I);
std::string INTEGERTOSTRING(int32_t I);
std::string INTEGER64TOSTRING(int64_t I);
// Thousands separated by ","; "-1,234".
std::string INTEGERTOCOMMASTR(int32_t Number);
std::string INTEGER64TOCOMMASTR(int64_t Number);
// Upper-case hex without leading zeros; 0 gives "".
std::string INTEGERTOHEX(int32_t I);
std::string INTEGERTOHEXPAD(int32_t I, int32_t Digits);
std::string INTEGER64TOHEX(uint64_t I);
std::string INTEGER64TOHEXPAD(uint64_t I, int32_t Digits);

// trunc(F * 100) as a text with two decimals ("0" for 0); raises ERangeError
// when F * 100 does not fit a 32-bit signed integer.
std::string FLOAT2PLACES(long double F);
std::string SIZESTAMPPREFIX(uint32_t CPS);
std::string SIZESTAMP(int32_t CPS);
std::string NICSIZESTAMP(int32_t CPS);

// Atomic increment/decrement; return the new value.
int32_t LOCKEDINC(int32_t& Target);
int32_t LOCKEDDEC(int32_t& Target);

// 755 -> "rwxr-xr-x"; I outside 0..25599 raises ERangeError.
std::string INTEGERTOUNIXATTR(int32_t I);
// "rwxr-xr-x" -> 493; -1 unless S has 9 characters.
int32_t UNIXATTRTOINTEGER(const std::string& S);

}  // namespace vantrel
