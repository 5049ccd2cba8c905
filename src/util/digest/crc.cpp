/*
 * Folds bytes into a CRC register with one lookup per byte in the header's tables. Low-bit-first
 * registers shift right through StepReflected, high-bit-first ones shift left through Step16 and
 * Step24. Each string function repeats the step of its one-character twin, so an empty string
 * gives back the start, cut to 24 bits for the CRC-24.
 */
#include "util/digest/checksums.h"

namespace vantrel {

namespace {

static_assert(CRC_32_TAB[1] == 0x77073096u && CRC_32_TAB[255] == 0x2D02EF8Du);
// These entries expose the generator itself: byte 1 (forward) or byte 128 (reflected) reaches the
// tested bit after seven plain shifts, and the eighth step XORs in the polynomial.
static_assert(CRC_16_TAB[1] == 0x1021 && CRC16TAB[128] == 0x8408 && CRC_ARC_TAB[128] == 0xA001);
static_assert(CRC_24_TAB[1] == 0x864CFB);

inline uint8_t Byte(char c) { return static_cast<uint8_t>(c); }

// r := (r shr 8) xor T[(r xor b) and $FF]
template <typename T, size_t N>
inline T StepReflected(const std::array<T, N>& tab, T r, uint8_t b) {
  return static_cast<T>((r >> 8) ^ tab[(r ^ b) & 0xFF]);
}

inline uint16_t Step16(uint16_t r, uint8_t b) {
  return static_cast<uint16_t>(CRC_16_TAB[((r >> 8) ^ b) & 0xFF] ^ static_cast<uint16_t>(r << 8));
}

inline uint32_t Step24(uint32_t r, uint8_t b) {
  // The mask drops the byte that has just chosen the entry, so the register stays within 24 bits.
  return ((r << 8) ^ CRC_24_TAB[((r >> 16) ^ b) & 0xFF]) & 0xFFFFFFu;
}

template <typename T, size_t N>
inline T RunReflected(const std::array<T, N>& tab, std::string_view s, T r) {
  for (char c : s) r = StepReflected(tab, r, Byte(c));
  return r;
}

}  // namespace

uint64_t CRC64BYCHAR(char Ch, uint64_t Starting_CRC) { return StepReflected(CRC_64_TAB, Starting_CRC, Byte(Ch)); }
uint64_t CRC64BYSTRING(std::string_view S, uint64_t Starting_CRC) {
  return RunReflected(CRC_64_TAB, S, Starting_CRC);
}

int32_t CRC32BYCHAR(char Ch, int32_t Starting_CRC) {
  // The closing inversion is undone by the opening one of the next call, which lets pieces be
  // chained. A start of 0 runs from $FFFFFFFF.
  return static_cast<int32_t>(~StepReflected(CRC_32_TAB, ~static_cast<uint32_t>(Starting_CRC), Byte(Ch)));
}
int32_t CRC32BYSTRING(std::string_view S, int32_t Starting_CRC) {
  return static_cast<int32_t>(~RunReflected(CRC_32_TAB, S, ~static_cast<uint32_t>(Starting_CRC)));
}

int32_t CRC24BYCHAR(char Ch, int32_t Starting_CRC) {
  return static_cast<int32_t>(Step24(static_cast<uint32_t>(Starting_CRC) & 0xFFFFFFu, Byte(Ch)));
}
int32_t CRC24BYSTRING(std::string_view S, int32_t Starting_CRC) {
  uint32_t r = static_cast<uint32_t>(Starting_CRC) & 0xFFFFFFu;
  for (char c : S) r = Step24(r, Byte(c));
  return static_cast<int32_t>(r);
}

uint16_t CRC16BYCHAR(char Ch, uint16_t Starting_CRC) { return Step16(Starting_CRC, Byte(Ch)); }
uint16_t CRC16BYSTRING(std::string_view S, uint16_t Starting_CRC) {
  uint16_t r = Starting_CRC;
  for (char c : S) r = Step16(r, Byte(c));
  return r;
}

uint16_t CRCARCBYCHAR(char Ch, uint16_t Starting_CRC) { return StepReflected(CRC_ARC_TAB, Starting_CRC, Byte(Ch)); }
uint16_t CRCARCBYSTRING(std::string_view S, uint16_t Starting_CRC) {
  return RunReflected(CRC_ARC_TAB, S, Starting_CRC);
}

uint16_t UPDATECRC16(uint8_t Octet, uint16_t CRC) { return StepReflected(CRC16TAB, CRC, Octet); }
uint16_t CRCBYSTRING(std::string_view S, uint16_t Starting_CRC) { return RunReflected(CRC16TAB, S, Starting_CRC); }

}  // namespace vantrel
