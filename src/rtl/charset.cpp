/*
 * Converts text between UTF-8, UTF-16 and single-byte code pages. Strings are made in two passes:
 * a Length function counts the output, then a writing function fills a buffer of that size without
 * checking bounds, so both must walk the input alike. They do so by sharing DecodeUtf8 on the way
 * to UTF-16 and NextCodePoint on the way back. The Bytes functions choose the UTF-8 or the
 * single-byte path by code page, and ConvertBytes chains two of them through UTF-16.
 */
#include "rtl/charset.h"

#include <algorithm>

namespace vantrel {

namespace {

// Sinks for the converters: one pass counts, the other writes.
template <typename Ch>
struct CountSink {
  std::size_t n = 0;
  void Put(Ch) { ++n; }
};
template <typename Ch>
struct WriteSink {
  // The next free unit; after the pass it is the end of the output, which Utf8ToUtf16 returns.
  Ch* out;
  void Put(Ch c) { *out++ = c; }
};

template <typename Sink>
inline void PutCodePointUtf16(uint32_t cp, Sink& sink) {
  if (cp < 0x10000) {
    sink.Put(static_cast<char16_t>(cp));
  } else {
    // Leaves 20 bits, ten for each surrogate: U+1F600 becomes 0xF600, which gives 0xD83D and
    // 0xDE00.
    cp -= 0x10000;
    sink.Put(static_cast<char16_t>(0xD800 + (cp >> 10)));
    sink.Put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// UTF-8 decoding; each maximal ill-formed part becomes one U+FFFD.
template <typename Sink>
void DecodeUtf8(std::string_view in, Sink& sink) {
  std::size_t i = 0;
  while (i < in.size()) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      sink.Put(static_cast<char16_t>(b));
      ++i;
      continue;
    }
    const Utf8Char c = DecodeUtf8Char(in.substr(i));
    if (c.valid)
      PutCodePointUtf16(c.code_point, sink);
    else
      sink.Put(kReplacementChar);
    // The size is at least 1 for ill-formed input too, so the loop moves on. Bytes E2 82 41 give
    // one U+FFFD for the first two, then "A".
    i += c.size;
  }
}

// One UTF-16 character at IN[i]: its code point (U+FFFD for a lone
// surrogate) and how many units it takes.
inline uint32_t NextCodePoint(std::u16string_view in, std::size_t i, std::size_t& units) {
  const char16_t c = in[i];
  units = 1;
  if (c < 0xD800 || c > 0xDFFF) return c;
  // The bounds test must precede the look at in[i + 1]. A high surrogate without its low one takes
  // one unit, so the unit after it is still read on its own.
  if (c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
    units = 2;
    // Joins the halves again: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
    return 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (in[i + 1] - 0xDC00);
  }
  return kReplacementChar;
}

// Buffers are sized by this, so its limits must match the branches of PutUtf8.
inline std::size_t Utf8Size(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

// The lead byte holds the length mark and the top bits, each later byte six more bits: U+20AC
// becomes E2 82 AC. Up to four bytes are written, with no check for room.
inline char* PutUtf8(uint32_t cp, char* out) {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

// Windows-1250, bytes $80-$FF; the unassigned $81, $83, $88, $90 and $98
// keep the C1 control of their value.
constexpr char16_t kWindows1250High[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,
};

}  // namespace

// The lead byte sets how many bytes follow and the range of the first of them. That alone keeps
// out overlong forms, surrogates and values above U+10FFFF, so the finished code point needs no
// check.
Utf8Char DecodeUtf8Char(std::string_view in) {
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  const unsigned char b = s[0];
  if (b < 0x80) return {b, 1, true};
  int need;
  unsigned char lo = 0x80, hi = 0xBF;
  uint32_t cp;
  // C0 and C1 are not accepted, as they could only begin overlong forms of ASCII.
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
    cp = b & 0x1F;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    cp = b & 0x0F;
    // E0 with a lower second byte would encode a value below 0x800, which fits in two bytes.
    if (b == 0xE0) lo = 0xA0;
    // ED with A0 or more would encode a surrogate, U+D800 to U+DFFF.
    if (b == 0xED) hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    cp = b & 0x07;
    // A lower second byte would give a value below 0x10000, an overlong form.
    if (b == 0xF0) lo = 0x90;
    // A higher second byte would pass U+10FFFF.
    if (b == 0xF4) hi = 0x8F;
  } else {
    return {kReplacementChar, 1, false};
  }
  // Counts the bytes accepted so far, the lead included, so on a mismatch it is the length of the
  // ill-formed part and the offending byte is left for the next call.
  std::size_t j = 1;
  for (int k = 0; k < need; ++k, ++j) {
    const unsigned char lo_k = k == 0 ? lo : 0x80, hi_k = k == 0 ? hi : 0xBF;
    // The lead byte and the continuation bytes that were right.
    if (j >= n || s[j] < lo_k || s[j] > hi_k) return {kReplacementChar, static_cast<uint8_t>(j), false};
    // For E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
    cp = (cp << 6) | (s[j] & 0x3F);
  }
  return {cp, static_cast<uint8_t>(j), true};
}

// The test for 0x80 keeps the table index within 0..127; lower bytes are ASCII and map by value.
char16_t SingleByteToUtf16(unsigned char b, uint16_t code_page) {
  return code_page == kCodePageWindows1250 && b >= 0x80 ? kWindows1250High[b - 0x80] : AnsiCharToWideChar(b);
}

// One byte per character, "?" for what does not fit (a surrogate pair is
// one character, so one "?").
unsigned char CodePointToSingleByte(uint32_t cp, uint16_t code_page) {
  if (code_page != kCodePageWindows1250) return cp <= 0xFF ? static_cast<unsigned char>(cp) : '?';
  // Must come before the table test, where cp - 0x80 would wrap around.
  if (cp < 0x80) return static_cast<unsigned char>(cp);
  // Most Latin-1 letters of the table stand at their own value.
  if (cp <= 0xFF && kWindows1250High[cp - 0x80] == cp) return static_cast<unsigned char>(cp);
  // Finds characters whose byte differs from their value: U+0141 stands at index 0x23 and gives
  // 0xA3. U+00A3 is nowhere in the table and ends as "?".
  for (int i = 0; i < 128; ++i)
    if (kWindows1250High[i] == cp) return static_cast<unsigned char>(0x80 + i);
  return '?';
}

std::string Utf8ToSingleByteKeepingBytes(std::string_view in, uint16_t code_page, std::size_t max_bytes) {
  std::string out;
  // Each step takes at least one byte and gives one, so the input size is enough. The minimum also
  // keeps the default limit, npos, from being reserved.
  out.reserve(std::min(in.size(), max_bytes));
  std::size_t i = 0;
  while (i < in.size() && out.size() < max_bytes) {
    const auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++i;
      continue;
    }
    const Utf8Char c = DecodeUtf8Char(in.substr(i));
    if (c.valid) {
      out.push_back(static_cast<char>(CodePointToSingleByte(c.code_point, code_page)));
      i += c.size;
    } else {
      out.push_back(static_cast<char>(b));  // a byte of 8-bit text: as it is
      // Moves by one byte, not by c.size, which would drop bytes: a broken E2 82 before "A" comes
      // out as E2 82 41.
      ++i;
    }
  }
  return out;
}

std::size_t Utf8ToUtf16Length(std::string_view in) {
  CountSink<char16_t> sink;
  DecodeUtf8(in, sink);
  return sink.n;
}

char16_t* Utf8ToUtf16(std::string_view in, char16_t* out) {
  WriteSink<char16_t> sink{out};
  DecodeUtf8(in, sink);
  return sink.out;
}

std::u16string Utf8ToUtf16String(std::string_view in) {
  std::u16string s(Utf8ToUtf16Length(in), u'\0');
  Utf8ToUtf16(in, s.data());
  return s;
}

std::size_t Utf16ToUtf8Length(std::u16string_view in) {
  std::size_t total = 0, units;
  // units has no value until NextCodePoint sets it in the body, which runs before the step that
  // adds it.
  for (std::size_t i = 0; i < in.size(); i += units) total += Utf8Size(NextCodePoint(in, i, units));
  return total;
}

char* Utf16ToUtf8(std::u16string_view in, char* out) {
  std::size_t units;
  for (std::size_t i = 0; i < in.size(); i += units) out = PutUtf8(NextCodePoint(in, i, units), out);
  return out;
}

std::string Utf16ToUtf8String(std::u16string_view in) {
  std::string s(Utf16ToUtf8Length(in), '\0');
  Utf16ToUtf8(in, s.data());
  return s;
}

std::size_t Utf16ToUtf8Limited(std::u16string_view in, std::size_t max_bytes, char* out) {
  char* const start = out;
  std::size_t room = max_bytes, units;
  for (std::size_t i = 0; i < in.size(); i += units) {
    const uint32_t cp = NextCodePoint(in, i, units);
    const std::size_t size = Utf8Size(cp);
    // Stops instead of skipping, so the output is a prefix of the full text even if a later,
    // shorter character would fit.
    if (size > room) break;
    out = PutUtf8(cp, out);
    room -= size;
  }
  return static_cast<std::size_t>(out - start);
}

std::size_t BytesToUtf16Length(std::string_view in, uint16_t code_page) {
  return CodePageIsUtf8(code_page) ? Utf8ToUtf16Length(in) : in.size();
}

char16_t* BytesToUtf16(std::string_view in, uint16_t code_page, char16_t* out) {
  if (CodePageIsUtf8(code_page)) return Utf8ToUtf16(in, out);
  for (char c : in) *out++ = SingleByteToUtf16(static_cast<unsigned char>(c), code_page);
  return out;
}

std::u16string BytesToUtf16String(std::string_view in, uint16_t code_page) {
  std::u16string s(BytesToUtf16Length(in, code_page), u'\0');
  BytesToUtf16(in, code_page, s.data());
  return s;
}

std::size_t Utf16ToBytesLength(std::u16string_view in, uint16_t code_page) {
  if (CodePageIsUtf8(code_page)) return Utf16ToUtf8Length(in);
  std::size_t n = 0, units;
  for (std::size_t i = 0; i < in.size(); i += units) {
    // Called just for units: a surrogate pair counts as one byte, matching the single "?" that
    // Utf16ToBytes writes for it.
    NextCodePoint(in, i, units);
    ++n;
  }
  return n;
}

char* Utf16ToBytes(std::u16string_view in, uint16_t code_page, char* out) {
  if (CodePageIsUtf8(code_page)) return Utf16ToUtf8(in, out);
  std::size_t units;
  for (std::size_t i = 0; i < in.size(); i += units)
    *out++ = static_cast<char>(CodePointToSingleByte(NextCodePoint(in, i, units), code_page));
  return out;
}

std::string Utf16ToBytesString(std::u16string_view in, uint16_t code_page) {
  std::string s(Utf16ToBytesLength(in, code_page), '\0');
  Utf16ToBytes(in, code_page, s.data());
  return s;
}

std::size_t Utf16ToBytesLimited(std::u16string_view in, uint16_t code_page, std::size_t max_bytes, char* out) {
  if (CodePageIsUtf8(code_page)) return Utf16ToUtf8Limited(in, max_bytes, out);
  std::size_t n = 0, units;
  // Each character is one byte here, so a plain count keeps the limit and cannot split a
  // character.
  for (std::size_t i = 0; i < in.size() && n < max_bytes; i += units)
    out[n++] = static_cast<char>(CodePointToSingleByte(NextCodePoint(in, i, units), code_page));
  return n;
}

std::string ConvertBytes(std::string_view in, uint16_t from_code_page, uint16_t to_code_page) {
  // A plain copy, so ill-formed UTF-8 passes unchanged from UTF-8 to UTF-8 instead of turning into
  // U+FFFD.
  if (SameCodePage(from_code_page, to_code_page)) return std::string(in);
  return Utf16ToBytesString(BytesToUtf16String(in, from_code_page), to_code_page);
}

void AppendUtf8(std::string& out, uint32_t cp) {
  // Four bytes is the longest form PutUtf8 writes.
  char buf[4];
  out.append(buf, static_cast<std::size_t>(PutUtf8(cp, buf) - buf));
}

}  // namespace vantrel
