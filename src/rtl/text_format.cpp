#include "rtl/text_format.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/object.h"

namespace vantrel {

namespace {

unsigned char Up(unsigned char c) { return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 32) : c; }

}  // namespace

int CompareStr(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const int r = n ? std::memcmp(a.data(), b.data(), n) : 0;
  if (r != 0) return r;
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int CompareText(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const int d = Up(static_cast<unsigned char>(a[i])) - Up(static_cast<unsigned char>(b[i]));
    if (d != 0) return d;
  }
  return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool SameText(std::string_view a, std::string_view b) { return SameTextAscii(a, b); }

std::string TrimLeft(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
  return std::string(s.substr(i));
}

std::string TrimRight(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return std::string(s.substr(0, e));
}

std::string AnsiQuotedStr(std::string_view s, char quote) {
  std::string r;
  r.reserve(s.size() + 2);
  r += quote;
  for (char c : s) {
    r += c;
    if (c == quote) r += quote;
  }
  r += quote;
  return r;
}

std::string AnsiDequotedStr(std::string_view s, char quote) {
  if (s.empty() || s[0] != quote) return std::string(s);
  std::string r;
  for (std::size_t i = 1; i < s.size(); ++i) {
    if (s[i] == quote) {
      if (i + 1 < s.size() && s[i + 1] == quote) {
        r += quote;
        ++i;
        continue;
      }
      return r;
    }
    r += s[i];
  }
  return std::string(s);  // no closing quote
}

std::string AdjustLineBreaks(std::string_view s, TTextLineBreakStyle style) {
  const char* brk = style == TTextLineBreakStyle::tlbsCRLF ? "\r\n" : (style == TTextLineBreakStyle::tlbsCR ? "\r" : "\n");
  std::string r;
  r.reserve(s.size() + s.size() / 8);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\r') {
      if (i + 1 < s.size() && s[i + 1] == '\n') ++i;
      r += brk;
    } else if (c == '\n') {
      r += brk;
    } else {
      r += c;
    }
  }
  return r;
}

std::string WrapText(std::string_view line, std::string_view breakStr, const TCharSet& breakChars, int32_t maxCol) {
  std::string r;
  std::size_t lineStart = 0;
  std::size_t lastBreak = std::string_view::npos;
  char inQuote = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    const char c = line[i];
    if (inQuote) {
      if (c == inQuote) inQuote = 0;
    } else if (c == '\'' || c == '"') {
      inQuote = c;
    } else if (c == '\r' || c == '\n') {
      r.append(line.substr(lineStart, i + 1 - lineStart));
      lineStart = i + 1;
      lastBreak = std::string_view::npos;
      ++i;
      continue;
    }
    const int64_t col = static_cast<int64_t>(i - lineStart) + 1;
    if (col > maxCol && lastBreak != std::string_view::npos && lastBreak >= lineStart && lastBreak < i) {
      r.append(line.substr(lineStart, lastBreak + 1 - lineStart));
      r.append(breakStr);
      lineStart = lastBreak + 1;
      lastBreak = std::string_view::npos;
      continue;  // the character starts or continues the new line
    }
    if (!inQuote && breakChars.Contains(static_cast<unsigned char>(c))) lastBreak = i;
    ++i;
  }
  r.append(line.substr(lineStart));
  return r;
}

int64_t LastDelimiter(std::string_view delimiters, std::string_view s) {
  for (std::size_t i = s.size(); i > 0; --i)
    if (delimiters.find(s[i - 1]) != std::string_view::npos) return static_cast<int64_t>(i);
  return 0;
}

bool IsDelimiter(std::string_view delimiters, std::string_view s, int64_t index) {
  if (index < 1 || index > static_cast<int64_t>(s.size())) return false;
  return delimiters.find(s[static_cast<std::size_t>(index - 1)]) != std::string_view::npos;
}

// ---- FormatFloat -----------------------------------------------------------------

namespace {

struct Section {
  std::string_view text;
  int intZeros = 0;      // "0" before the point
  int intDigits = 0;     // "0" and "#" before the point
  int decZeros = 0;      // the last "0" after the point, counted from the point
  int decDigits = 0;     // "0" and "#" after the point
  bool thousands = false;
  bool point = false;
  bool scientific = false;
  bool expPlus = false;
  char expChar = 'E';
  int expDigits = 0;
};

// Follows quoting through a format: true when c is a quote mark or stands
// inside a quoted text.  q holds the open quote mark (0 outside quotes).
bool Quoted(char c, char& q) {
  if (q) {
    if (c == q) q = 0;
    return true;
  }
  if (c == '"' || c == '\'') {
    q = c;
    return true;
  }
  return false;
}

// The sections of FORMAT, honouring quotes.
void SplitSections(std::string_view f, std::string_view out[3], int& count) {
  count = 0;
  std::size_t start = 0;
  char q = 0;
  for (std::size_t i = 0; i <= f.size(); ++i) {
    if (i < f.size()) {
      const char c = f[i];
      if (Quoted(c, q) || c != ';') continue;
    }
    if (count < 3) out[count++] = f.substr(start, i - start);
    start = i + 1;
  }
}

Section Analyse(std::string_view t) {
  Section s;
  s.text = t;
  char q = 0;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    if (Quoted(c, q) || s.scientific) continue;
    if (c == '0' || c == '#') {
      if (s.point) {
        ++s.decDigits;
        if (c == '0') s.decZeros = s.decDigits;
      } else {
        // From the first "0" on, every place before the point shows a digit.
        ++s.intDigits;
        if (c == '0' || s.intZeros > 0) ++s.intZeros;
      }
    } else if (c == '.') {
      s.point = true;
    } else if (c == ',') {
      if (!s.point) s.thousands = true;
    } else if ((c == 'E' || c == 'e') && i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-') &&
               (s.intDigits + s.decDigits) > 0) {
      s.scientific = true;
      s.expChar = c;
      s.expPlus = t[i + 1] == '+';
      std::size_t j = i + 2;
      while (j < t.size() && t[j] == '0') {
        ++s.expDigits;
        ++j;
      }
    }
  }
  return s;
}

// |count| ten-thousandths (a Currency) rounded to a multiple of
// 10^-decimals in decimal, an exact tie away from zero: FloatToFixedDigits'
// result for the exact value, which a binary float may not hold (24.005).
void CurrencyFixedDigits(int64_t count, int decimals, DecimalDigits& out) {
  const uint64_t mag = count < 0 ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  std::string digits;
  if (decimals >= 4) {
    digits = mag == 0 ? std::string() : std::to_string(mag) + std::string(static_cast<std::size_t>(decimals - 4), '0');
  } else {
    uint64_t unit = 1;
    for (int i = decimals; i < 4; ++i) unit *= 10;
    uint64_t q = mag / unit;
    if (mag % unit >= unit - mag % unit) ++q;  // at or above half a unit
    digits = q == 0 ? std::string() : std::to_string(q);
  }
  out.negative = count < 0;
  out.exponent = static_cast<int>(digits.size()) - decimals - 1;
  out.digits = std::move(digits);
}

// The digits of |value| for a section: those left of the point (no
// grouping yet), those right of it, and the exponent's text of a
// scientific section.
struct NumberParts {
  std::string ints, frac, exp;
};

// The parts of |value| for the section, and whether it is zero; a
// Currency's own count, when given, stands for the value in fixed notation.
NumberParts NumberText(const Section& s, Extended value, bool& isZero, const int64_t* currencyCount = nullptr) {
  NumberParts n;
  if (s.scientific) {
    const int sig = (s.intDigits > 0 ? s.intDigits : 1) + s.decDigits;
    DecimalDigits d;
    FloatToRoundedDigits(value, sig > 18 ? 18 : sig, d);
    isZero = d.digits.empty();
    // Past 18 significant digits the places hold zeros.
    std::string all = isZero ? std::string() : d.digits;
    if (static_cast<int>(all.size()) < sig) all.append(static_cast<std::size_t>(sig) - all.size(), '0');
    const int ints = s.intDigits > 0 ? s.intDigits : 1;
    const int e = isZero ? 0 : d.exponent - (ints - 1);
    n.ints = all.substr(0, static_cast<std::size_t>(ints));
    n.frac = all.substr(static_cast<std::size_t>(ints));
    while (static_cast<int>(n.frac.size()) > s.decZeros && !n.frac.empty() && n.frac.back() == '0') n.frac.pop_back();
    std::string ed = std::to_string(e < 0 ? -e : e);
    if (static_cast<int>(ed.size()) < s.expDigits) ed.insert(0, static_cast<std::size_t>(s.expDigits) - ed.size(), '0');
    n.exp = std::string(1, s.expChar) + (e < 0 ? "-" : (s.expPlus ? "+" : "")) + ed;
  } else {
    DecimalDigits d;
    if (currencyCount != nullptr)
      CurrencyFixedDigits(*currencyCount, s.decDigits, d);
    else
      FloatToRoundedFixedDigits(value, 18, s.decDigits, d);
    isZero = d.digits.empty();
    // d.digits runs from the first significant digit to the last decimal.
    const int intCount = isZero ? 0 : d.exponent + 1;
    if (intCount <= 0) {
      n.frac = std::string(static_cast<std::size_t>(-intCount), '0') + d.digits;
    } else {
      n.ints = d.digits.substr(0, static_cast<std::size_t>(intCount));
      n.frac = d.digits.substr(static_cast<std::size_t>(intCount));
    }
    if (static_cast<int>(n.frac.size()) < s.decDigits)
      n.frac.append(static_cast<std::size_t>(s.decDigits) - n.frac.size(), '0');
    while (static_cast<int>(n.frac.size()) > s.decZeros && !n.frac.empty() && n.frac.back() == '0') n.frac.pop_back();
    if (static_cast<int>(n.ints.size()) < s.intZeros)
      n.ints.insert(0, static_cast<std::size_t>(s.intZeros) - n.ints.size(), '0');
  }
  return n;
}

// Writes the number over the section's placeholders and copies the other
// characters where they stand: the digits left of the point fill the
// placeholders before it from the right (those the placeholders cannot
// hold go with the first, the sign before them), the decimals the
// placeholders after it from the left, the point where the section has
// it when decimals follow, the exponent where it starts.  Thousands are
// separated by the digits' own places, not by the commas of the section.
std::string Render(const Section& s, const NumberParts& n, bool negative) {
  std::string r;
  bool started = false, point = false, expDone = false;
  int intSeen = 0, fracSeen = 0;
  const int places = s.intDigits;
  const int len = static_cast<int>(n.ints.size());
  auto digit = [&](int idx) {
    r += n.ints[static_cast<std::size_t>(idx)];
    const int right = len - 1 - idx;
    if (s.thousands && !s.scientific && right > 0 && right % 3 == 0) r += ',';
  };
  auto start = [&] {
    if (started) return;
    started = true;
    if (negative) r += '-';
  };
  auto allInts = [&] {
    for (int idx = 0; idx < len; ++idx) digit(idx);
  };
  char q = 0;
  const std::string_view t = s.text;
  for (std::size_t i = 0; i < t.size(); ++i) {
    const char c = t[i];
    const bool wasQuoted = q != 0;
    if (Quoted(c, q)) {
      if (wasQuoted && q) r += c;  // quoted text is copied, its quote marks are not
      continue;
    }
    if (expDone) {
      if (c != '0' && c != '#' && c != '.' && c != ',') r += c;
      continue;
    }
    const bool expStart =
        (c == 'E' || c == 'e') && i + 1 < t.size() && (t[i + 1] == '+' || t[i + 1] == '-') && s.scientific;
    if (expStart) {
      start();
      if (intSeen == 0 && !point) allInts();
      r += n.exp;
      expDone = true;
      i += 1;
      while (i + 1 < t.size() && t[i + 1] == '0') ++i;
    } else if ((c == '0' || c == '#') && !point) {
      start();
      ++intSeen;
      // The digit whose place matches this placeholder's; the first
      // placeholder takes the digits beyond the placeholders too.
      const int idx = len - 1 - (places - intSeen);
      if (intSeen == 1) {
        for (int k = 0; k <= idx && k < len; ++k) digit(k);
      } else if (idx >= 0) {
        digit(idx);
      }
    } else if (c == '0' || c == '#') {
      ++fracSeen;
      if (fracSeen <= static_cast<int>(n.frac.size())) r += n.frac[static_cast<std::size_t>(fracSeen - 1)];
    } else if (c == '.') {
      if (point) continue;
      point = true;
      start();
      if (intSeen == 0) allInts();
      if (!n.frac.empty()) r += '.';
    } else if (c == ',') {
      continue;  // grouping is by the digits' places
    } else {
      r += c;
    }
  }
  if (!started && negative) r.insert(r.begin(), '-');
  return r;
}

}  // namespace

namespace {

// FormatFloat's work on a finite value; CurrencyCount, when given, is the
// exact value.
std::string FormatNumber(std::string_view format, Extended value, const int64_t* currencyCount) {
  if (format.empty()) return FloatToStrGeneral(value, 15);
  std::string_view sec[3];
  int count = 0;
  SplitSections(format, sec, count);
  const bool negative = value < 0;
  const Extended mag = negative ? -value : value;
  const bool hasZeroSection = count >= 3 && !sec[2].empty();
  auto zeroSection = [&] {
    const Section z = Analyse(sec[2]);
    bool dummy = false;
    return Render(z, NumberText(z, 0, dummy), false);
  };
  bool useOwnSign = true;
  if (negative && count >= 2 && !sec[1].empty()) {
    useOwnSign = false;
  } else if (sec[0].empty()) {
    // An empty section stands for the positive one, and an empty positive
    // section for the general text (its zero section still taken for 0).
    if (value == 0 && hasZeroSection) return zeroSection();
    return FloatToStrGeneral(value, 15);
  }
  Section s = Analyse(useOwnSign ? sec[0] : sec[1]);
  bool isZero = false;
  const NumberParts number = NumberText(s, mag, isZero, currencyCount);
  if (isZero && hasZeroSection) return zeroSection();
  return Render(s, number, negative && useOwnSign && !isZero);
}

}  // namespace

std::string FormatFloat(std::string_view format, Extended value) {
  if (const char* nf = NonFiniteText(value)) return nf;
  return FormatNumber(format, value, nullptr);
}

// Rounded from the Currency's own decimal digits: 24.005 is exact there,
// and rounds to 24.01 as it should, where its nearest binary float
// (24.00499...) would give 24.00.
std::string FormatCurr(std::string_view format, Currency value) {
  return FormatNumber(format, static_cast<Extended>(value.count) / 10000.0L, &value.count);
}

// ---- StrAlloc -------------------------------------------------------------------------

namespace {
constexpr std::size_t kSizeHeader = 16;  // keeps the text 16-byte aligned
}

// One zero byte more than asked: the length of a fresh buffer (of any size,
// 0 too) is read within it.
char* StrAlloc(int64_t size) {
  if (size < 0) size = 0;
  char* block = static_cast<char*>(std::calloc(1, static_cast<std::size_t>(size) + 1 + kSizeHeader));
  if (!block) throw EOutOfMemory();
  std::memcpy(block, &size, sizeof size);
  return block + kSizeHeader;
}

void StrDispose(char* p) noexcept {
  if (p) std::free(p - kSizeHeader);
}

}  // namespace vantrel
