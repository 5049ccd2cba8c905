// The code page 437 table: the UTF-8 text of every byte of the IBM PC
// character set, for the console's UTF-8 writers and the socket library's
// colour-code writer.
//   32..126 and 127: the byte itself;  10, 13, 27: the control itself;
//   128..254: the published code page 437 character;  255: a blank;
//   0..9, 11, 12, 14..26, 28..31: the control picture U+2400 + byte.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel {

namespace cp437_detail {

// The Unicode code points of 128..255 (255 is the blank, not U+00A0).
inline constexpr std::array<char32_t, 128> kHigh = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x0020,
};

constexpr char32_t CodePoint(unsigned b) {
  if (b >= 128) return kHigh[b - 128];
  if (b >= 32 || b == 10 || b == 13 || b == 27) return b;
  return 0x2400 + b;  // control pictures (1..6 included)
}

struct Entry {
  uint8_t Len;
  char Bytes[3];
};

constexpr Entry Encode(char32_t c) {
  if (c < 0x80) return {1, {static_cast<char>(c), 0, 0}};
  if (c < 0x800)
    return {2, {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F)), 0}};
  return {3,
          {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
           static_cast<char>(0x80 | (c & 0x3F))}};
}

constexpr std::array<Entry, 256> MakeTable() {
  std::array<Entry, 256> t{};
  for (unsigned b = 0; b < 256; ++b) t[b] = Encode(CodePoint(b));
  return t;
}

inline constexpr std::array<Entry, 256> kTable = MakeTable();

}  // namespace cp437_detail

// The UTF-8 text of code page 437 byte B.
constexpr std::string_view CP437(uint8_t b) {
  const cp437_detail::Entry& e = cp437_detail::kTable[b];
  return std::string_view(e.Bytes, e.Len);
}

static_assert(CP437(196) == "\xE2\x94\x80" && CP437(225) == "\xC3\x9F" && CP437(255) == " ");
static_assert(CP437(0) == "\xE2\x90\x80" && CP437(13) == "\r" && CP437(127) == "\x7F");

}  // namespace vantrel
