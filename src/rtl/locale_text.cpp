#include "rtl/locale_text.h"

#include <langinfo.h>
#include <locale.h>
#include <string.h>
#include <wctype.h>

#include <cctype>
#include <cstring>

#include "rtl/charset.h"

namespace vantrel {

namespace {

locale_t OpenLocale(const char* name) {
  locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
  if (l == static_cast<locale_t>(nullptr)) l = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return l;
}

// Opened once and never freed: every thread may use it until the end.
locale_t TheLocale() {
  static const locale_t loc = OpenLocale("");
  return loc;
}

// strcoll_l stops at a zero byte: texts are compared piece by piece
// between their zero bytes.
int Collate(locale_t loc, std::string_view a, std::string_view b) {
  const std::string x(a), y(b);
  std::size_t i = 0, j = 0;
  for (;;) {
    const int r = strcoll_l(x.c_str() + i, y.c_str() + j, loc);
    if (r != 0) return r;
    i += std::strlen(x.c_str() + i);
    j += std::strlen(y.c_str() + j);
    const bool endA = i >= x.size(), endB = j >= y.size();
    if (endA || endB) return endA == endB ? 0 : (endA ? -1 : 1);
    ++i;
    ++j;
  }
}

bool IsUtf8Locale(locale_t loc) {
  const char* set = nl_langinfo_l(CODESET, loc);
  return set != nullptr && (strcmp(set, "UTF-8") == 0 || strcmp(set, "utf8") == 0);
}

// In a UTF-8 locale the text is UTF-8: each character is mapped whole (a
// byte of a multi-byte character means nothing alone), and bytes that form
// no character pass unchanged.  In a single-byte locale each byte is a
// character.
std::string Map(std::string_view s, bool upper) {
  locale_t loc = TheLocale();
  static const bool utf8 = IsUtf8Locale(loc);
  std::string r;
  if (!utf8) {
    r.assign(s);
    for (char& c : r) {
      const int v = static_cast<unsigned char>(c);
      c = static_cast<char>(upper ? toupper_l(v, loc) : tolower_l(v, loc));
    }
    return r;
  }
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) {
      r += static_cast<char>(upper ? toupper_l(b, loc) : tolower_l(b, loc));
      ++i;
      continue;
    }
    const Utf8Char ch = DecodeUtf8Char(s.substr(i));
    if (!ch.valid) {
      r.append(s.substr(i, ch.size));
    } else {
      const wint_t m = upper ? towupper_l(ch.code_point, loc) : towlower_l(ch.code_point, loc);
      AppendUtf8(r, m <= 0x10FFFF && (m < 0xD800 || m > 0xDFFF) ? static_cast<uint32_t>(m) : ch.code_point);
    }
    i += ch.size;
  }
  return r;
}

}  // namespace

std::string AnsiUpperCase(std::string_view s) { return Map(s, true); }
std::string AnsiLowerCase(std::string_view s) { return Map(s, false); }
int AnsiCompareStr(std::string_view a, std::string_view b) { return Collate(TheLocale(), a, b); }
int AnsiCompareText(std::string_view a, std::string_view b) {
  return Collate(TheLocale(), AnsiUpperCase(a), AnsiUpperCase(b));
}
int AnsiCompareStrIn(const char* locale, std::string_view a, std::string_view b) {
  locale_t loc = OpenLocale(locale);
  const int r = Collate(loc, a, b);
  freelocale(loc);
  return r;
}

}  // namespace vantrel
