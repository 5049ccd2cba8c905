// Table-driven CRCs of 16, 24, 32 and 64 bits and the Adler-32 checksum.
// Every routine takes its starting register from the caller and returns the
// register, so a long input can be run in pieces by handing each result on
// as the next start.  Characters are bytes 0 to 255.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel {

namespace crc_tables {

// Entry i is byte i shifted through eight steps of the generator.
template <typename T>
constexpr std::array<T, 256> Reflected(T poly) {
  std::array<T, 256> t{};
  for (unsigned i = 0; i < 256; ++i) {
    T r = static_cast<T>(i);
    for (int k = 0; k < 8; ++k) r = (r & 1) ? static_cast<T>((r >> 1) ^ poly) : static_cast<T>(r >> 1);
    t[i] = r;
  }
  return t;
}

// Most significant bit first, for a register of `width` bits.
template <typename T>
constexpr std::array<T, 256> Forward(T poly, int width) {
  std::array<T, 256> t{};
  const T top = static_cast<T>(T{1} << (width - 1));
  const T mask = static_cast<T>((T{1} << width) - 1);
  for (unsigned i = 0; i < 256; ++i) {
    T r = static_cast<T>(static_cast<T>(i) << (width - 8));
    for (int k = 0; k < 8; ++k) r = (r & top) ? static_cast<T>(((r << 1) ^ poly) & mask) : static_cast<T>((r << 1) & mask);
    t[i] = r;
  }
  return t;
}

}  // namespace crc_tables

inline constexpr std::array<uint16_t, 256> CRC_16_TAB = crc_tables::Forward<uint16_t>(0x1021, 16);
inline constexpr std::array<uint16_t, 256> CRC16TAB = crc_tables::Reflected<uint16_t>(0x8408);
inline constexpr std::array<uint16_t, 256> CRC_ARC_TAB = crc_tables::Reflected<uint16_t>(0xA001);
inline constexpr std::array<uint32_t, 256> CRC_24_TAB = crc_tables::Forward<uint32_t>(0x864CFB, 24);
inline constexpr std::array<uint32_t, 256> CRC_32_TAB = crc_tables::Reflected<uint32_t>(0xEDB88320u);
inline constexpr std::array<uint64_t, 256> CRC_64_TAB = crc_tables::Reflected<uint64_t>(0x95AC9329AC4BC9B5ull);

uint64_t CRC64BYCHAR(char Ch, uint64_t Starting_CRC);
uint64_t CRC64BYSTRING(std::string_view S, uint64_t Starting_CRC);
// The start is inverted before the steps and the register after them.
int32_t CRC32BYCHAR(char Ch, int32_t Starting_CRC);
int32_t CRC32BYSTRING(std::string_view S, int32_t Starting_CRC);
// 24 significant bits; the start's bits 24 to 31 are dropped.
int32_t CRC24BYCHAR(char Ch, int32_t Starting_CRC);
int32_t CRC24BYSTRING(std::string_view S, int32_t Starting_CRC);
uint16_t CRC16BYCHAR(char Ch, uint16_t Starting_CRC);
uint16_t CRC16BYSTRING(std::string_view S, uint16_t Starting_CRC);
uint16_t CRCARCBYCHAR(char Ch, uint16_t Starting_CRC);
uint16_t CRCARCBYSTRING(std::string_view S, uint16_t Starting_CRC);
uint16_t UPDATECRC16(uint8_t Octet, uint16_t CRC);
uint16_t CRCBYSTRING(std::string_view S, uint16_t Starting_CRC);

// Adler-32: s2 in the high 16 bits, s1 in the low 16 bits.
void ADLER32BYCHAR(char Ch, uint32_t& Starting_CRC);
uint32_t ADLER32BYSTRING(std::string_view S, uint32_t Starting_CRC);

}  // namespace vantrel
