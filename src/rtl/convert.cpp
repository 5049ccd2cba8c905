#include "rtl/convert.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <locale.h>
#include <stdlib.h>
#include <type_traits>

#include "rtl/exceptions.h"
#include "rtl/fpcheck.h"

namespace vantrel {

namespace {

// ---- Integer parsing ----------------------------------------------------------

inline int HexValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct ParsedInteger {
  bool negative = false;
  bool hex = false;
  uint64_t magnitude = 0;  // the decimal value, or the hexadecimal bit pattern
};

// Reads [sign] digits; false when the syntax is wrong or the magnitude needs
// more than `hex_bits` bits (hexadecimal) or 64 bits (decimal).
bool ParseInteger(std::string_view s, int hex_bits, ParsedInteger& out) noexcept {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    out.negative = s[i] == '-';
    ++i;
  }
  if (i < n && s[i] == '$') {
    out.hex = true;
    ++i;
  } else if (i + 1 < n && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    out.hex = true;
    i += 2;
  }
  if (i >= n) return false;
  uint64_t v = 0;
  if (out.hex) {
    const uint64_t limit = hex_bits >= 64 ? ~uint64_t{0} : (uint64_t{1} << hex_bits) - 1;
    for (; i < n; ++i) {
      int d = HexValue(s[i]);
      if (d < 0 || v > (limit >> 4)) return false;
      v = (v << 4) | static_cast<uint64_t>(d);
      if (v > limit) return false;
    }
  } else {
    for (; i < n; ++i) {
      char c = s[i];
      if (c < '0' || c > '9') return false;
      uint64_t d = static_cast<uint64_t>(c - '0');
      if (v > (~uint64_t{0} - d) / 10) return false;
      v = v * 10 + d;
    }
  }
  out.magnitude = v;
  return true;
}

[[noreturn]] void RaiseInvalidInteger(std::string_view s) {
  throw EConvertError("\"" + std::string(s) + "\" is an invalid integer");
}
[[noreturn]] void RaiseInvalidFloat(std::string_view s) {
  throw EConvertError("\"" + std::string(s) + "\" is an invalid float");
}
[[noreturn]] void RaiseInvalidCurrency(std::string_view s) {
  throw EConvertError("Invalid currency: \"" + std::string(s) + "\"");
}

// -MAGNITUDE or MAGNITUDE as INT; false when it is out of INT's range.
template <typename Int>
bool SignedFromMagnitude(bool negative, uint64_t magnitude, Int& out) noexcept {
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<Int>::max());
  if (magnitude > (negative ? kMax + 1 : kMax)) return false;
  // Wraps to INT's width: 2^(bits-1) negated is INT's minimum.
  out = static_cast<Int>(negative ? 0 - magnitude : magnitude);
  return true;
}

// The signed integer syntax for INT: decimal text must fit, hexadecimal text
// is the bit pattern of INT's width.
template <typename Int>
bool TryStrToSigned(std::string_view s, Int& out) noexcept {
  using UInt = std::make_unsigned_t<Int>;
  ParsedInteger p;
  if (!ParseInteger(s, std::numeric_limits<UInt>::digits, p)) return false;
  if (p.hex) {
    const UInt bits = static_cast<UInt>(p.magnitude);
    out = static_cast<Int>(p.negative ? static_cast<UInt>(0 - bits) : bits);
    return true;
  }
  return SignedFromMagnitude(p.negative, p.magnitude, out);
}

// The raising and the defaulting forms over a Try... conversion.
template <typename TryFn>
struct TryResult;
template <typename T>
struct TryResult<bool (*)(std::string_view, T&) noexcept> {
  using type = T;
};

template <auto Try, auto Raise>
typename TryResult<decltype(Try)>::type ConvertOrRaise(std::string_view s) {
  typename TryResult<decltype(Try)>::type v;
  if (!Try(s, v)) Raise(s);
  return v;
}

template <auto Try, typename T>
T ConvertOrDefault(std::string_view s, T def) noexcept {
  T v;
  return Try(s, v) ? v : def;
}

// ---- Real parsing ---------------------------------------------------------------

struct ParsedReal {
  bool negative = false;
  std::string_view body;      // the text after the sign (what from_chars reads)
  std::string_view int_part;  // digits before "."
  std::string_view frac_part; // digits after "."
  bool has_exponent = false;
  bool exponent_negative = false;
  int64_t exponent = 0;       // clamped to +-10^12
};

bool ParseRealSyntax(std::string_view s, ParsedReal& out) noexcept {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) {
    out.negative = s[i] == '-';
    ++i;
  }
  out.body = s.substr(i);
  size_t start = i;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
  out.int_part = s.substr(start, i - start);
  if (i < n && s[i] == '.') {
    ++i;
    size_t f = i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i;
    out.frac_part = s.substr(f, i - f);
  }
  if (out.int_part.empty() && out.frac_part.empty()) return false;
  if (i < n && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    out.has_exponent = true;
    if (i < n && (s[i] == '+' || s[i] == '-')) {
      out.exponent_negative = s[i] == '-';
      ++i;
    }
    if (i >= n) return false;
    int64_t e = 0;
    for (; i < n; ++i) {
      char c = s[i];
      if (c < '0' || c > '9') return false;
      if (e < 1000000000000) e = e * 10 + (c - '0');
    }
    out.exponent = out.exponent_negative ? -e : e;
  }
  return i == n;
}

// Decimal exponent of the leading non-zero digit of a parsed real, or
// INT64_MIN when every digit is zero.
int64_t LeadingExponent(const ParsedReal& p) noexcept {
  size_t k = 0;
  while (k < p.int_part.size() && p.int_part[k] == '0') ++k;
  if (k < p.int_part.size()) return static_cast<int64_t>(p.int_part.size() - k) - 1 + p.exponent;
  size_t f = 0;
  while (f < p.frac_part.size() && p.frac_part[f] == '0') ++f;
  if (f < p.frac_part.size()) return -static_cast<int64_t>(f) - 1 + p.exponent;
  return INT64_MIN;
}

// A text below the smallest normal number: std::from_chars reports it as out
// of range without a value, so read it with the C locale object explicitly
// (never the process locale).
Extended ParseTinyReal(std::string_view body) noexcept {
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  if (c_locale == static_cast<locale_t>(0)) return 0.0L;
  std::string text(body);
  return strtold_l(text.c_str(), nullptr, c_locale);
}

}  // namespace

// ---- Text to integer ------------------------------------------------------------

bool TryStrToInt64(std::string_view s, int64_t& out) noexcept { return TryStrToSigned(s, out); }
int64_t StrToInt64(std::string_view s) { return ConvertOrRaise<TryStrToInt64, RaiseInvalidInteger>(s); }
int64_t StrToInt64Def(std::string_view s, int64_t def) noexcept { return ConvertOrDefault<TryStrToInt64>(s, def); }

bool TryStrToUInt64(std::string_view s, uint64_t& out) noexcept {
  ParsedInteger p;
  if (!ParseInteger(s, 64, p) || p.negative) return false;
  out = p.magnitude;
  return true;
}
uint64_t StrToUInt64(std::string_view s) { return ConvertOrRaise<TryStrToUInt64, RaiseInvalidInteger>(s); }
uint64_t StrToUInt64Def(std::string_view s, uint64_t def) noexcept { return ConvertOrDefault<TryStrToUInt64>(s, def); }

bool TryStrToInt(std::string_view s, int32_t& out) noexcept { return TryStrToSigned(s, out); }
int32_t StrToInt(std::string_view s) { return ConvertOrRaise<TryStrToInt, RaiseInvalidInteger>(s); }
int32_t StrToIntDef(std::string_view s, int32_t def) noexcept { return ConvertOrDefault<TryStrToInt>(s, def); }

// ---- Text to real ----------------------------------------------------------------

bool TryStrToFloat(std::string_view s, Extended& out) noexcept {
  ParsedReal p;
  if (!ParseRealSyntax(s, p)) return false;
  Extended v = 0;
  auto r = std::from_chars(p.body.data(), p.body.data() + p.body.size(), v, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    int64_t lead = LeadingExponent(p);
    if (lead >= 0) return false;  // beyond the largest Extended
    v = ParseTinyReal(p.body);    // a denormal or zero
  } else if (r.ec != std::errc() || r.ptr != p.body.data() + p.body.size()) {
    return false;
  }
  out = p.negative ? -v : v;
  return true;
}

bool TryStrToDouble(std::string_view s, Double& out) noexcept {
  Extended v = 0;
  if (!TryStrToFloat(s, v)) return false;
  const Double d = static_cast<Double>(v);
  if (std::isinf(d)) return false;
  out = d;
  return true;
}

Extended StrToFloat(std::string_view s) { return ConvertOrRaise<TryStrToFloat, RaiseInvalidFloat>(s); }
Extended StrToFloatDef(std::string_view s, Extended def) noexcept { return ConvertOrDefault<TryStrToFloat>(s, def); }

// ---- Text to Currency --------------------------------------------------------------

bool TryStrToCurr(std::string_view s, Currency& out) noexcept {
  ParsedReal p;
  if (!ParseRealSyntax(s, p)) return false;
  // All digits as one run (leading zeros dropped) and the power of ten of
  // its last digit, counted in ten-thousandths.
  std::string digits;
  digits.reserve(p.int_part.size() + p.frac_part.size());
  for (char c : p.int_part)
    if (!(digits.empty() && c == '0')) digits.push_back(c);
  for (char c : p.frac_part)
    if (!(digits.empty() && c == '0')) digits.push_back(c);
  if (digits.empty()) {
    out = Currency{0};
    return true;
  }
  int64_t shift = p.exponent - static_cast<int64_t>(p.frac_part.size()) + 4;
  // The count is digits x 10^shift: its whole part has `keep` digits, the
  // rest are dropped after rounding.
  int64_t keep = static_cast<int64_t>(digits.size()) + shift;
  if (keep > 19) return false;
  uint64_t count = 0;
  for (int64_t i = 0; i < keep; ++i) {
    // Beyond the end of the digits stand zeros (a positive shift).
    uint64_t d = i < static_cast<int64_t>(digits.size()) ? static_cast<uint64_t>(digits[static_cast<size_t>(i)] - '0') : 0;
    if (count > (~uint64_t{0} - d) / 10) return false;
    count = count * 10 + d;
  }
  // Round half to even on the dropped digits (a count below half a unit,
  // keep < 0, rounds to 0).
  if (keep >= 0 && keep < static_cast<int64_t>(digits.size())) {
    char first = digits[static_cast<size_t>(keep)];
    bool rest_nonzero = digits.find_first_not_of('0', static_cast<size_t>(keep) + 1) != std::string::npos;
    bool up = first > '5' || (first == '5' && (rest_nonzero || (count & 1)));
    if (up) {
      if (count == ~uint64_t{0}) return false;
      ++count;
    }
  }
  int64_t signed_count;
  if (!SignedFromMagnitude(p.negative, count, signed_count)) return false;
  out = Currency{signed_count};
  return true;
}

Currency StrToCurr(std::string_view s) { return ConvertOrRaise<TryStrToCurr, RaiseInvalidCurrency>(s); }
Currency StrToCurrDef(std::string_view s, Currency def) noexcept { return ConvertOrDefault<TryStrToCurr>(s, def); }

std::string_view ValBlanksBefore(std::string_view s) noexcept {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  return s.substr(i);
}
std::string_view ValBlanksAround(std::string_view s) noexcept {
  s = ValBlanksBefore(s);
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\t')) --n;
  return s.substr(0, n);
}

namespace {
// The value of TEXT as the blanks-skipped VIEW of it reads, or the
// conversion's own error for TEXT as given.
template <typename T, bool (*Try)(std::string_view, T&) noexcept, T (*Raise)(std::string_view)>
T ValReading(std::string_view Text, std::string_view View) {
  T v;
  if (!Try(View, v)) v = Raise(Text);
  return v;
}
}  // namespace

int32_t ValStrToInt(std::string_view s) { return ValReading<int32_t, TryStrToInt, StrToInt>(s, ValBlanksBefore(s)); }
int64_t ValStrToInt64(std::string_view s) {
  return ValReading<int64_t, TryStrToInt64, StrToInt64>(s, ValBlanksBefore(s));
}
uint64_t ValStrToUInt64(std::string_view s) {
  return ValReading<uint64_t, TryStrToUInt64, StrToUInt64>(s, ValBlanksBefore(s));
}
Extended ValStrToFloat(std::string_view s) {
  return ValReading<Extended, TryStrToFloat, StrToFloat>(s, ValBlanksAround(s));
}
Currency ValStrToCurr(std::string_view s) {
  return ValReading<Currency, TryStrToCurr, StrToCurr>(s, ValBlanksAround(s));
}

// ---- Integer to text --------------------------------------------------------------

namespace {

// "00" .. "99": two digits a step.
constexpr auto kDigitPairs = [] {
  std::array<char, 200> t{};
  for (int i = 0; i < 100; ++i) {
    t[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    t[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return t;
}();

inline char* PutPair(char* p, uint32_t pair) {
  std::memcpy(p, kDigitPairs.data() + 2 * pair, 2);
  return p + 2;
}

// The digits of V < 10000, without leading zeros.
inline char* SmallDigits(char* p, uint32_t v) {
  if (v < 100) {
    if (v < 10) {
      *p = static_cast<char>('0' + v);
      return p + 1;
    }
    return PutPair(p, v);
  }
  const uint32_t hi = v / 100, lo = v % 100;
  if (hi < 10) {
    *p++ = static_cast<char>('0' + hi);
  } else {
    p = PutPair(p, hi);
  }
  return PutPair(p, lo);
}

// Numbers below 10^8 (nearly every one a script prints) in 32-bit
// arithmetic, their two halves of four digits independent of each other;
// the rest through the library.
inline char* DigitsOf(char* p, uint64_t v, char* limit) {
  if (v >= 100000000) return std::to_chars(p, limit, v).ptr;
  const auto x = static_cast<uint32_t>(v);
  if (x < 10000) return SmallDigits(p, x);
  const uint32_t hi = x / 10000, lo = x % 10000;
  p = SmallDigits(p, hi);
  p = PutPair(p, lo / 100);
  return PutPair(p, lo % 100);
}

}  // namespace

char* UInt64ToChars(char* buf, uint64_t v) noexcept { return DigitsOf(buf, v, buf + 20); }

char* Int64ToChars(char* buf, int64_t v) noexcept {
  if (v >= 0) return DigitsOf(buf, static_cast<uint64_t>(v), buf + 20);
  *buf = '-';
  return DigitsOf(buf + 1, 0 - static_cast<uint64_t>(v), buf + 20);
}

std::string IntToStr(int64_t v) {
  char buf[20];
  return std::string(buf, Int64ToChars(buf, v));
}

std::string UIntToStr(uint64_t v) {
  char buf[20];
  return std::string(buf, UInt64ToChars(buf, v));
}

// ---- Real to text ----------------------------------------------------------------

namespace {

// Scientific digits of a > 0 from std::to_chars with `digits` significant
// digits, rounded to nearest even: the digits and the decimal exponent.
void ScientificDigits(Extended a, int digits, std::string& out, int& exponent) {
  // "d.ddd...e+XXXX": digits, ".", "e", sign, up to 4 exponent digits.
  std::string buf(static_cast<size_t>(digits) + 16, '\0');
  auto r = std::to_chars(buf.data(), buf.data() + buf.size(), a, std::chars_format::scientific, digits - 1);
  const char* p = buf.data();
  const char* end = r.ptr;
  out.clear();
  out.reserve(static_cast<size_t>(digits));
  const char* e = p;
  while (e < end && *e != 'e') {
    if (*e != '.') out.push_back(*e);
    ++e;
  }
  int x = 0;
  std::from_chars(e + 1 + (e[1] == '+' ? 1 : 0), end, x);
  exponent = x;
}

// True when a > 0 equals exactly the decimal whose last (tie) digit has the
// place value 10^p.  a = m * 2^q with m odd.
bool IsExactAtPlace(Extended a, int p) {
  int e2 = 0;
  Extended f = std::frexp(a, &e2);  // a = f * 2^e2, f in [0.5, 1)
  uint64_t m = fpcheck_detail::WholeToUInt64(std::ldexp(f, 64));
  int q = e2 - 64;
  int tz = __builtin_ctzll(m);
  m >>= tz;
  q += tz;
  if (q < p) return false;  // there are binary digits below the place 10^p
  if (p <= 0) return true;
  // a is an integer: it must be divisible by 10^p, i.e. m by 5^p.
  if (p > 27) return false;  // 5^28 exceeds any 64-bit m
  uint64_t five = 1;
  for (int i = 0; i < p; ++i) five *= 5;
  return m % five == 0;
}

// Number of significant digits in the exact decimal expansion of a > 0,
// whose leading digit has the place 10^x: with a = m * 2^q (m odd) the last
// non-zero digit has the place 10^q when q < 0, and lies at or above 10^0
// otherwise.
int ExactDigitCount(Extended a, int x) {
  int e2 = 0;
  Extended f = std::frexp(a, &e2);
  uint64_t m = fpcheck_detail::WholeToUInt64(std::ldexp(f, 64));
  int q = e2 - 64 + __builtin_ctzll(m);
  return q < 0 ? x - q + 1 : x + 1;
}

// Adds one unit in the last place of a digit run; a carry out of the first
// digit turns "99" into "10" with the exponent raised.
void IncrementDigits(std::string& digits, int& exponent) {
  for (size_t i = digits.size(); i-- > 0;) {
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
  digits.pop_back();
  ++exponent;
}

// The digits of a > 0 (finite) rounded to DECIMALS places, a tie away from
// zero, in whole-number arithmetic: a = m * 2^q exactly, and m * 10^DECIMALS
// fits 128 bits for up to 19 places.  False when the rounded number does not
// fit 128 bits or a lies below 2^-127 of a unit of the last place.
bool FixedDigitsExact(Extended a, int decimals, DecimalDigits& out) {
  if (decimals > 19) return false;
  using U128 = unsigned __int128;
  int e2 = 0;
  const Extended f = std::frexp(a, &e2);  // f in [0.5, 1): 64 significant bits
  const uint64_t m = fpcheck_detail::WholeToUInt64(std::ldexp(f, 64));
  const int q = e2 - 64;
  uint64_t scale = 1;
  for (int i = 0; i < decimals; ++i) scale *= 10;
  const U128 product = static_cast<U128>(m) * scale;
  U128 n = 0;
  if (q >= 0) {
    if (q >= 128 || (q > 0 && (product >> (128 - q)) != 0)) return false;
    n = product << q;
  } else {
    const int shift = -q;
    if (shift >= 128) return false;
    n = product >> shift;
    const U128 rest = product & ((U128{1} << shift) - 1);
    if (rest >= (U128{1} << (shift - 1))) ++n;
  }
  if (n == 0) return true;
  char buf[40];
  char* p = buf + sizeof buf;
  while (n != 0) {
    *--p = static_cast<char>('0' + static_cast<int>(n % 10));
    n /= 10;
  }
  out.digits.assign(p, buf + sizeof buf);
  out.exponent = static_cast<int>(out.digits.size()) - 1 - decimals;
  return true;
}

}  // namespace

const char* NonFiniteText(Extended v) noexcept {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-Inf" : "Inf";
  return nullptr;
}

void FloatToDigits(Extended v, int significant, DecimalDigits& out) {
  if (significant < 1) significant = 1;
  out.negative = std::signbit(v);
  out.exponent = 0;
  out.digits.clear();
  Extended a = std::fabs(v);
  if (a == 0) return;
  // One digit more than asked, rounded to nearest even.  Unless that digit is
  // a 5, rounding the longer run gives the correct result; a 5 may be an
  // exact tie (round away from zero) or a rounded neighbour of one (take the
  // correctly rounded shorter run).
  std::string longer;
  int x = 0;
  ScientificDigits(a, significant + 1, longer, x);
  char last = longer.back();
  if (last != '5') {
    longer.pop_back();
    out.digits = std::move(longer);
    out.exponent = x;
    if (last > '5') IncrementDigits(out.digits, out.exponent);
    return;
  }
  if (IsExactAtPlace(a, x - significant)) {
    longer.pop_back();
    out.digits = std::move(longer);
    out.exponent = x;
    IncrementDigits(out.digits, out.exponent);
    return;
  }
  ScientificDigits(a, significant, out.digits, out.exponent);
}

void FloatToFixedDigits(Extended v, int decimals, DecimalDigits& out) {
  if (decimals < 0) decimals = 0;
  out.negative = std::signbit(v);
  out.exponent = 0;
  out.digits.clear();
  Extended a = std::fabs(v);
  if (a == 0) return;
  if (std::isfinite(a) && FixedDigitsExact(a, decimals, out)) return;
  // The decimal exponent of the leading digit: 25 digits resolve any Extended
  // below a power of ten, so this rounding never carries into the next decade.
  std::string probe;
  int x = 0;
  ScientificDigits(a, 25, probe, x);
  int64_t significant = static_cast<int64_t>(x) + 1 + decimals;
  if (significant < 0) return;
  if (significant == 0) {
    // a < 10^-decimals: 0, or one unit of 10^-decimals from half of it up
    // (a >= 5 x 10^x).  The 25 rounded digits decide unless they read
    // 5000... or 4999...; then the exact expansion does.
    bool up = probe[0] >= '5';
    if ((probe[0] == '5' && probe.find_first_not_of('0', 1) == std::string::npos) ||
        (probe[0] == '4' && probe.find_first_not_of('9', 1) == std::string::npos)) {
      std::string exact;
      int x2 = 0;
      ScientificDigits(a, ExactDigitCount(a, x), exact, x2);
      up = x2 > x || exact[0] >= '5';
    }
    if (up) {
      out.digits = "1";
      out.exponent = -decimals;
    }
    return;
  }
  FloatToDigits(v, static_cast<int>(significant), out);
  // A carry into the next decade ("99.96" -> "100.0") adds a digit in front.
  if (out.exponent > x) out.digits.push_back('0');
}

namespace {
// Cuts D to its first KEEP digits (KEEP < their count), half away from zero
// on the next one; true when that carried into a new leading digit (the
// count stays KEEP, the exponent grows by one).
bool CutDigits(DecimalDigits& D, std::size_t Keep) {
  const bool up = D.digits[Keep] >= '5';
  D.digits.resize(Keep);
  if (!up) return false;
  const int before = D.exponent;
  IncrementDigits(D.digits, D.exponent);
  return D.exponent > before;
}
}  // namespace

void FloatToRoundedFixedDigits(Extended v, int significant, int decimals, DecimalDigits& out) {
  if (decimals < 0) decimals = 0;
  FloatToDigits(v, significant, out);
  if (out.digits.empty()) return;
  // Digits kept: those down to the 10^-decimals place.
  const int64_t keep = static_cast<int64_t>(out.exponent) + 1 + decimals;
  if (keep >= static_cast<int64_t>(out.digits.size())) {
    out.digits.append(static_cast<std::size_t>(keep) - out.digits.size(), '0');
    return;
  }
  if (keep <= 0) {
    // Below the last place: nothing, or one unit of it from half of it up.
    const bool up = keep == 0 && out.digits[0] >= '5';
    out.digits = up ? "1" : "";
    out.exponent = up ? -decimals : 0;
    return;
  }
  // A carry into the next decade ("99.96" -> "100.0") adds a digit in front.
  if (CutDigits(out, static_cast<std::size_t>(keep))) out.digits.push_back('0');
}

void FloatToRoundedDigits(Extended v, int significant, DecimalDigits& out) {
  if (significant < 1) significant = 1;
  FloatToDigits(v, 18, out);
  if (out.digits.size() > static_cast<std::size_t>(significant)) CutDigits(out, static_cast<std::size_t>(significant));
}

std::string FormatGeneralDigits(const DecimalDigits& d, int precision) {
  size_t n = d.digits.size();
  while (n > 0 && d.digits[n - 1] == '0') --n;
  if (n == 0) return "0";
  std::string_view digits(d.digits.data(), n);
  int x = d.exponent;
  std::string s;
  s.reserve(n + 24);
  if (d.negative) s.push_back('-');
  if (x > -5 && x < precision) {
    if (x < 0) {
      s.append("0.");
      s.append(static_cast<size_t>(-x - 1), '0');
      s.append(digits);
    } else {
      size_t int_digits = static_cast<size_t>(x) + 1;
      if (n <= int_digits) {
        s.append(digits);
        s.append(int_digits - n, '0');
      } else {
        s.append(digits.substr(0, int_digits));
        s.push_back('.');
        s.append(digits.substr(int_digits));
      }
    }
  } else {
    s.push_back(digits[0]);
    if (n > 1) {
      s.push_back('.');
      s.append(digits.substr(1));
    }
    s.push_back('E');
    char buf[12];
    s.append(buf, std::to_chars(buf, buf + sizeof buf, x).ptr);
  }
  return s;
}

std::string FloatToStrGeneral(Extended v, int precision) {
  if (const char* t = NonFiniteText(v)) return t;
  if (precision < 1) precision = 1;
  DecimalDigits d;
  FloatToDigits(v, precision, d);
  return FormatGeneralDigits(d, precision);
}

std::string FloatToStr(Extended v) { return FloatToStrGeneral(v, 15); }

std::string CurrToStr(Currency c) {
  if (c.count == 0) return "0";
  DecimalDigits d;
  d.negative = c.count < 0;
  uint64_t magnitude = d.negative ? 0 - static_cast<uint64_t>(c.count) : static_cast<uint64_t>(c.count);
  char buf[20];
  d.digits.assign(buf, UInt64ToChars(buf, magnitude));
  d.exponent = static_cast<int>(d.digits.size()) - 1 - 4;
  constexpr size_t kPrecision = 15;
  if (d.digits.size() > kPrecision) {
    // The digits are exact: round half away from zero.
    bool up = d.digits[kPrecision] >= '5';
    d.digits.resize(kPrecision);
    if (up) IncrementDigits(d.digits, d.exponent);
  }
  return FormatGeneralDigits(d, static_cast<int>(kPrecision));
}

}  // namespace vantrel
