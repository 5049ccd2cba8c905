#include "rtl/charset.h"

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
  Ch* out;
  void Put(Ch c) { *out++ = c; }
};

template <typename Sink>
inline void PutCodePointUtf16(uint32_t cp, Sink& sink) {
  if (cp < 0x10000) {
    sink.Put(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    sink.Put(static_cast<char16_t>(0xD800 + (cp >> 10)));
    sink.Put(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

// UTF-8 decoding; each maximal ill-formed part becomes one U+FFFD.
template <typename Sink>
void DecodeUtf8(std::string_view in, Sink& sink) {
  const auto* s = reinterpret_cast<const unsigned char*>(in.data());
  const std::size_t n = in.size();
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      sink.Put(static_cast<char16_t>(b));
      ++i;
      continue;
    }
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;
      if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;
    } else {
      sink.Put(kReplacementChar);
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      const unsigned char lo_k = k == 0 ? lo : 0x80, hi_k = k == 0 ? hi : 0xBF;
      if (j >= n || s[j] < lo_k || s[j] > hi_k) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (s[j] & 0x3F);
    }
    if (!ok) {
      sink.Put(kReplacementChar);
      i = j;  // the lead byte and the continuation bytes that were right
      continue;
    }
    PutCodePointUtf16(cp, sink);
    i = j;
  }
}

// One UTF-16 character at IN[i]: its code point (U+FFFD for a lone
// surrogate) and how many units it takes.
inline uint32_t NextCodePoint(std::u16string_view in, std::size_t i, std::size_t& units) {
  const char16_t c = in[i];
  units = 1;
  if (c < 0xD800 || c > 0xDFFF) return c;
  if (c <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
    units = 2;
    return 0x10000 + ((static_cast<uint32_t>(c) - 0xD800) << 10) + (in[i + 1] - 0xDC00);
  }
  return kReplacementChar;
}

inline std::size_t Utf8Size(uint32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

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

// Single-byte code pages: one byte per character, "?" for what does not fit
// (a surrogate pair is one character, so one "?").
inline unsigned char ByteOf(uint32_t cp) { return cp <= 0xFF ? static_cast<unsigned char>(cp) : '?'; }

}  // namespace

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
  for (char c : in) *out++ = AnsiCharToWideChar(static_cast<unsigned char>(c));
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
    NextCodePoint(in, i, units);
    ++n;
  }
  return n;
}

char* Utf16ToBytes(std::u16string_view in, uint16_t code_page, char* out) {
  if (CodePageIsUtf8(code_page)) return Utf16ToUtf8(in, out);
  std::size_t units;
  for (std::size_t i = 0; i < in.size(); i += units)
    *out++ = static_cast<char>(ByteOf(NextCodePoint(in, i, units)));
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
  for (std::size_t i = 0; i < in.size() && n < max_bytes; i += units)
    out[n++] = static_cast<char>(ByteOf(NextCodePoint(in, i, units)));
  return n;
}

std::string ConvertBytes(std::string_view in, uint16_t from_code_page, uint16_t to_code_page) {
  if (SameCodePage(from_code_page, to_code_page)) return std::string(in);
  return Utf16ToBytesString(BytesToUtf16String(in, from_code_page), to_code_page);
}

}  // namespace vantrel
