// REGISTER_STRING: the string routine library of the unit "strings" and the
// fixed-width number formatters behind StrL .. StrRFD.  Most routines hand
// their arguments to the run-time layer (rtl/) or the utility library
// (util/); the printf-style Format/PrintF, the word locator, the fitting
// and cutting routines and FuzzyMatch carry their own logic here.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "engine/compiler/intrinsic_natives.h"
#include "rtl/const_args.h"
#include "rtl/convert.h"
#include "rtl/datetime.h"
#include "rtl/dynarray.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/locale_text.h"
#include "rtl/text_format.h"
#include "rtl/variant.h"
#include "units/unit_decl.h"
#include "units/strings_unit.h"
#include "util/environment.h"
#include "util/phonetic.h"
#include "util/string_util.h"

namespace vantrel {

using SV = std::string_view;

// ---- Format / PrintF ----------------------------------------------------------------

namespace {

// Byte classes of the format scanner, looked up per character instead of
// searching a set of letters for each one.
enum : uint8_t { kPlain = 0, kLetter = 1, kSpecial = 2 };
constexpr auto kFormatClass = [] {
  std::array<uint8_t, 256> t{};
  for (const char c : SV("%AEFGXacdefgimnopsux")) t[static_cast<unsigned char>(c)] |= kLetter;  // ends a specifier
  for (const char c : SV("%\\@")) t[static_cast<unsigned char>(c)] |= kSpecial;  // ends plain text
  return t;
}();
inline bool HasClass(char c, uint8_t cls) { return (kFormatClass[static_cast<unsigned char>(c)] & cls) != 0; }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ---- The common directives, written in place ----
// Most Format calls are made of "%d", "%5d", "%-8s" over integers and
// strings.  Those are written here straight from the Variant, without the
// run-time's argument records and its directive parser; the text is the
// one the run-time gives them (an integer Variant is read as its record
// would be: 32 bits unless it is an Int64; a string whole, as its record
// holds it).

const void* VariantAt(const void* variants, std::size_t index) {
  return static_cast<const char*>(variants) + index * kVariantSize;
}

// The integer codes without flags a record holds as an Integer, and Int64.
constexpr uint32_t kQuickIntegerCodes = (uint32_t{1} << VarSmallInt) | (uint32_t{1} << VarInteger) |
                                        (uint32_t{1} << VarShortInt) | (uint32_t{1} << VarByte) |
                                        (uint32_t{1} << VarWord) | (uint32_t{1} << VarLongWord) |
                                        (uint32_t{1} << VarInt64);
bool IsQuickInteger(uint16_t code) { return code < 32 && ((kQuickIntegerCodes >> code) & 1) != 0; }

const void* StringBlockOf(const void* variant) {
  const void* block;
  std::memcpy(&block, static_cast<const char*>(variant) + kVariantValueOffset, sizeof block);
  return block;
}

bool IsQuickString(const void* variant) {
  return VarType(variant) == VarString && CodePageIsUtf8(StrBlockCodePage(StringBlockOf(variant)));
}

// An argument whose record the run-time makes without a conversion that
// could fail: an integer without flags, or a UTF-8 string.
bool IsQuickArgument(const void* variant) { return IsQuickInteger(VarType(variant)) || IsQuickString(variant); }

// Writes DIRECTIVE ("%" ["-"] [width] letter) for the argument VARIANT
// into OUT when both are of the common kinds; false (OUT unchanged) for any
// other directive or argument.
bool QuickDirective(std::string& out, SV directive, const void* variant) {
  const std::size_t n = directive.size();
  const char letter = directive[n - 1];
  const bool integer = letter == 'd' || letter == 'i' || letter == 'u';  // 'i' and 'u' print as 'd'
  if (!integer && letter != 's') return false;
  std::size_t i = 1;
  const bool left = i < n - 1 && directive[i] == '-';
  if (left) ++i;
  constexpr std::size_t kMaxWidthDigits = 6;
  if (n - 1 - i > kMaxWidthDigits) return false;
  std::size_t width = 0;
  for (; i < n - 1; ++i) {
    if (!IsDigit(directive[i])) return false;
    width = width * 10 + static_cast<std::size_t>(directive[i] - '0');
  }
  char digits[24];
  SV text;
  const uint16_t code = VarType(variant);
  if (integer) {
    if (!IsQuickInteger(code)) return false;
    int64_t v;
    std::memcpy(&v, static_cast<const char*>(variant) + kVariantValueOffset, sizeof v);
    if (code != VarInt64) v = static_cast<int32_t>(v);
    text = SV(digits, static_cast<std::size_t>(Int64ToChars(digits, v) - digits));
  } else {
    if (!IsQuickString(variant)) return false;
    text = AStrBlockView(StringBlockOf(variant));
  }
  const std::size_t pad = width > text.size() ? width - text.size() : 0;
  if (pad && !left) out.append(pad, ' ');
  out += text;
  if (pad && left) out.append(pad, ' ');
  return true;
}

// The printf-style formatter: each "%" specifier goes to the run-time's
// Format with the arguments it consumes (only those that exist), "\"
// escapes and "@...@" date blocks are handled here.
void SPrintF(std::string& out, SV fmt, const void* variants, std::size_t count) {
  // The run-time's argument records, made when a directive first needs
  // them; at once when an argument's record takes a conversion, so that one
  // that fails fails whatever the directives are.
  // A call whose directives are all common ones neither makes them nor
  // clears their room.
  std::optional<TConstArgList> records;
  auto recordsMade = [&]() -> const TConstArgList& {
    if (!records) records.emplace(variants, count);
    return *records;
  };
  for (std::size_t k = 0; k < count && !records; ++k)
    if (!IsQuickArgument(VariantAt(variants, k))) recordsMade();
  std::size_t a = 0;  // next argument
  const std::size_t n = fmt.size();
  std::size_t i = 0;
  while (i < n) {
    const char c = fmt[i];
    if (c == '%') {
      const std::size_t start = i;
      std::size_t slots = 1;
      std::size_t end = n;  // one past the specifier
      for (std::size_t j = i + 1; j < n; ++j) {
        const char d = fmt[j];
        if (d == '*') {
          ++slots;
          continue;
        }
        if (d == '-' || IsDigit(d)) continue;
        if (HasClass(d, kLetter)) {
          end = j + 1;
          break;
        }
      }
      // The directive goes to the run-time's Format as it stands unless its
      // letter is named otherwise there; then it is rewritten on a copy
      // (on the stack for all but very long ones).
      const std::size_t len = end - start;
      SV directive = fmt.substr(start, len);
      if (slots == 1 && a < count && QuickDirective(out, directive, VariantAt(variants, a))) {
        ++a;
        i = end;
        continue;
      }
      const char last = directive.back();
      const char mapped = last == 'c' ? 's' : last == 'i' || last == 'u' || last == 'o' ? 'd' : last == 'n' ? 'c' : last;
      char small[32];
      std::string large;
      if (mapped != last) {
        char* copy = small;
        if (len > sizeof small) {
          large.assign(directive);
          copy = large.data();
        } else {
          std::memcpy(small, directive.data(), len);
        }
        copy[len - 1] = mapped;
        directive = SV(copy, len);
      }
      const TConstArgList& args = recordsMade();
      const std::size_t have = a < args.size() ? std::min(slots, args.size() - a) : 0;
      FormatAppend(out, directive, args.data() + (have ? a : 0), have);
      a += slots;
      i = end;
    } else if (c == '\\') {
      const char e = i + 1 < n ? fmt[i + 1] : '\0';
      char r = 0;
      bool known = i + 1 < n;
      switch (e) {
        case '"': case '\'': case '\\': r = e; break;
        case 'b': r = 8; break;
        case 'e': r = 27; break;
        case 'f': r = 12; break;
        case 'g': r = 7; break;
        case 'n': r = 10; break;
        case 'r': r = 13; break;
        case 't': r = 9; break;
        case 'v': r = 11; break;
        default: known = false; break;
      }
      if (known) {
        out += r;
        i += 2;
      } else {
        out += '\\';
        i += 1;
      }
    } else if (c == '@') {
      const std::size_t close = i + 1 < n ? fmt.find('@', i + 1) : SV::npos;
      if (close == SV::npos) {
        out += '@';
        ++i;
        continue;
      }
      const SV pattern = fmt.substr(i + 1, close - i - 1);
      if (a >= count) throw EConvertError("Invalid format \"" + std::string(fmt.substr(i, close - i + 1)) + "\"");
      const int64_t secs = VarToInt64(static_cast<const char*>(variants) + a * kVariantSize);
      out += FormatDateTime(pattern, UNIXTODATETIME(secs));
      ++a;
      i = close + 1;
    } else {
      // Plain text up to the next special character, in one piece.
      std::size_t next = i + 1;
      while (next < n && !HasClass(fmt[next], kSpecial)) ++next;
      out.append(fmt, i, next - i);
      i = next;
    }
  }
}

// Runs BUILD on an empty text buffer.  The buffer is kept per thread, so a
// Format call allocates nothing for its text once the buffer has grown; a
// call made while the buffer is in use (from a conversion inside BUILD)
// gets a buffer of its own.
template <class Build>
void WithTextBuffer(Build build) {
  thread_local std::string buffer;
  thread_local bool busy = false;
  if (busy) {
    std::string own;
    build(own);
    return;
  }
  struct Release {
    ~Release() {
      busy = false;
      if (buffer.capacity() > (std::size_t{1} << 16)) std::string().swap(buffer);  // no lasting peak
    }
  };
  busy = true;
  const Release release;
  buffer.clear();
  build(buffer);
}

std::pair<const void*, std::size_t> VariantArgs(void* slot) {
  const void* block = DynArraySlotGet(slot);
  return {block, static_cast<std::size_t>(DynArrayLength(block))};
}

void NativePrintF(PParamArray P) {
  // Not a structured binding: clang before 16 cannot capture one.
  const std::pair<const void*, std::size_t> args = VariantArgs(P[1]);
  WithTextBuffer([&](std::string& text) {
    SPrintF(text, AStrView(P[0]), args.first, args.second);
    WriteOutput(text);
  });
}

void NativeFormat(PParamArray P, void* Result) {
  // Not a structured binding: clang before 16 cannot capture one.
  const std::pair<const void*, std::size_t> args = VariantArgs(P[1]);
  WithTextBuffer([&](std::string& text) {
    SPrintF(text, AStrView(P[0]), args.first, args.second);
    AStrSetText(Result, text);
  });
}

// ---- Fitting, cutting, words -----------------------------------------------------

constexpr char kMore = 26;

std::string Squeeze(char l, SV str, uint8_t width) {
  if (width == 0) return std::string();
  std::string r(width, ' ');
  if (str.size() < width) {
    r.replace(0, str.size(), str);
  } else if (l == 'L' || l == 'l') {
    r.assign(str.substr(0, width - 1u));
    r += kMore;
  } else {
    r.assign(1, kMore);
    r += str.substr(str.size() - (width - 1u));
  }
  return r;
}

int FirstCapitalIndex(SV s) {
  for (std::size_t i = 0; i < s.size() && i < 255; ++i)
    if (s[i] >= 'A' && s[i] <= 'Z') return static_cast<int>(i) + 1;
  return 0;
}
uint8_t FirstCapitalPos(SV s) { return static_cast<uint8_t>(FirstCapitalIndex(s)); }
char FirstCapital(SV s) {
  const int p = FirstCapitalIndex(s);
  return p ? s[static_cast<std::size_t>(p - 1)] : '\0';
}
std::string First(uint8_t n, SV s) { return std::string(n > s.size() ? s : s.substr(0, n)); }
std::string Last(uint8_t n, SV s) { return std::string(n > s.size() ? s : s.substr(s.size() - n)); }

std::string Strip(char l, char c, SV s) {
  const char u = (l >= 'a' && l <= 'z') ? static_cast<char>(l - 32) : l;
  std::size_t b = 0, e = s.size();
  switch (u) {
    case 'A': {
      std::string r;
      r.reserve(s.size());
      for (char x : s)
        if (x != c) r += x;
      return r;
    }
    case 'L': while (b < e && s[b] == c) ++b; break;
    case 'R': while (e > b && s[e - 1] == c) --e; break;
    case 'B':
      while (b < e && s[b] == c) ++b;
      while (e > b && s[e - 1] == c) --e;
      break;
    default: break;
  }
  return std::string(s.substr(b, e - b));
}

// The word locator: words are runs of non-blanks (only the blank
// separates); a scan that starts inside a word counts it as the first.  A
// position above 255 counts as not found.
int LocWord(int startAt, uint8_t wordNo, SV s) {
  if (s.empty() || wordNo == 0 || startAt < 1 || startAt > static_cast<int>(s.size())) return 0;
  int words = 0;
  for (int i = startAt; i <= static_cast<int>(s.size()); ++i) {
    const bool starts = s[i - 1] != ' ' && (i == startAt || s[i - 2] == ' ');
    if (starts && ++words == wordNo) return i <= 255 ? i : 0;
  }
  return 0;
}
uint8_t PosWord(uint8_t n, SV s) { return static_cast<uint8_t>(LocWord(1, n, s)); }
std::string ExtractWords(uint8_t startWord, uint8_t noWords, SV s) {
  if (s.empty()) return std::string();
  const int start = LocWord(1, startWord, s);
  if (start == 0) return std::string();
  int finish = LocWord(start, static_cast<uint8_t>(noWords + 1), s);
  if (finish == 0) finish = static_cast<int>(s.size()) + 1;
  --finish;
  while (finish >= start && s[finish - 1] == ' ') --finish;
  if (finish < start) return std::string();
  return std::string(s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(finish - start + 1)));
}

bool IsExtractSeparator(char c) { return c == ' ' || c == '\t' || c == ';'; }
std::string ExtractWord(SV s, int32_t word) {
  if (s.empty() || word < 1) return std::string();
  int n = 0;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && IsExtractSeparator(s[i])) ++i;
    if (i >= s.size()) break;
    const std::size_t b = i;
    while (i < s.size() && !IsExtractSeparator(s[i])) ++i;
    if (++n == word) return std::string(s.substr(b, i - b));
  }
  return std::string();
}

// ---- Conversions -----------------------------------------------------------------

double StrToDouble(SV str) {
  if (str.empty()) return 0;
  std::size_t lead = 0;  // Val passes over leading blanks and tabs
  while (lead < str.size() && (str[lead] == ' ' || str[lead] == '\t')) ++lead;
  std::string s(str.substr(lead));
  if (!s.empty() && s[0] == '.') s.insert(0, "0");
  else if (s.size() >= 2 && s[0] == '-' && s[1] == '.') s.insert(1, "0");
  if (!s.empty() && s.back() == '.') s.pop_back();
  Extended v = 0;
  if (!TryStrToFloat(s, v)) return 0;
  if (std::fabs(v) > 1.7976931348623157e308L) return 0;
  return static_cast<double>(v);
}

// Fixed-point text from digits whose first stands at 10^exponent, with
// DECIMALS places.
std::string FixedFromDigits(const DecimalDigits& d, int decimals) {
  std::string intPart, frac;
  if (d.digits.empty()) {
    intPart = "0";
  } else {
    const int ints = d.exponent + 1;
    if (ints <= 0) {
      intPart = "0";
      frac = std::string(static_cast<std::size_t>(-ints), '0') + d.digits;
    } else if (static_cast<int>(d.digits.size()) <= ints) {
      intPart = d.digits + std::string(static_cast<std::size_t>(ints) - d.digits.size(), '0');
    } else {
      intPart = d.digits.substr(0, static_cast<std::size_t>(ints));
      frac = d.digits.substr(static_cast<std::size_t>(ints));
    }
  }
  if (static_cast<int>(frac.size()) < decimals) frac.append(static_cast<std::size_t>(decimals) - frac.size(), '0');
  if (static_cast<int>(frac.size()) > decimals) frac.resize(static_cast<std::size_t>(decimals));
  std::string r = intPart;
  if (decimals > 0) r += "." + frac;
  // A negative value whose shown digits are all zero reads "0", not "-0".
  if (d.negative && r.find_first_not_of("0.") != std::string::npos) r.insert(0, 1, '-');
  return r;
}

std::string FixedText(double v, int decimals) {
  if (const char* nf = NonFiniteText(v)) return nf;
  DecimalDigits d;
  FloatToFixedDigits(v, decimals, d);
  d.negative = v < 0;
  return FixedFromDigits(d, decimals);
}

std::string DoubleToStr(double number, uint8_t decimals) {
  if (decimals != 255) return FixedText(number, decimals);
  if (const char* nf = NonFiniteText(number)) return nf;
  // 15 significant digits, then zeros; trailing zeros and point removed.
  DecimalDigits d;
  FloatToDigits(number, 15, d);
  d.negative = number < 0;
  std::string r = FixedFromDigits(d, 255);
  while (!r.empty() && r.back() == '0') r.pop_back();
  if (!r.empty() && r.back() == '.') r.pop_back();
  return r;
}

std::string EscapedToString(SV s) {
  std::string r;
  r.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c != '\\' || i + 1 >= s.size()) {
      r += c;
      ++i;
      continue;
    }
    const char e = s[i + 1];
    char out = 0;
    bool known = true;
    switch (e) {
      case '"': case '\'': case '?': case '\\': out = e; break;
      case 'a': out = 7; break;
      case 'b': out = 8; break;
      case 'f': out = 12; break;
      case 'n': out = 10; break;
      case 'r': out = 13; break;
      case 't': out = 9; break;
      case 'v': out = 11; break;
      case 'x': {
        const SV hex = s.substr(i + 2, 2);
        r += static_cast<char>(StrToIntDef("$" + std::string(hex), 0));
        i += 4;
        continue;
      }
      default: known = false; break;
    }
    if (known) {
      r += out;
    } else {
      r += c;
      r += e;
    }
    i += 2;
  }
  return r;
}

// ---- The number formatters (short-string results) ------------------------------------

std::string RightAligned(std::string s, int field) {
  if (static_cast<int>(s.size()) < field) s.insert(0, static_cast<std::size_t>(field) - s.size(), ' ');
  return s.size() > 255 ? s.substr(0, 255) : s;
}
std::string StrL(int32_t l) { return std::to_string(l); }
std::string StrLF(int32_t l, uint8_t field) { return RightAligned(std::to_string(l), field); }
std::string StrR(double r) {
  std::string s = FormatMsg("%e", r);
  if (!(r < 0)) s.insert(0, " ");
  return s;
}
std::string StrRF(double r, uint8_t field) { return RightAligned(StrR(r), field); }
std::string StrRFD(double r, uint8_t field, uint8_t decimal) { return RightAligned(FixedText(r, decimal), field); }

// ---- Comparison and case ----------------------------------------------------------------

int32_t CompareStrS(SV a, SV b) { return CompareStr(a, b); }
int32_t CompareTextS(SV a, SV b) { return CompareText(a, b); }
ScriptEvalBool SameTextS(SV a, SV b) { return {SameText(a, b)}; }
std::string AnsiUpper(SV s) { return AnsiUpperCase(s); }
std::string AnsiLower(SV s) { return AnsiLowerCase(s); }
int32_t AnsiCompareStrS(SV a, SV b) { return AnsiCompareStr(a, b); }
int32_t AnsiCompareTextS(SV a, SV b) { return AnsiCompareText(a, b); }
ScriptEvalBool AnsiSameTextS(SV a, SV b) { return {AnsiCompareText(a, b) == 0}; }
ScriptEvalBool AnsiSameStrS(SV a, SV b) { return {AnsiCompareStr(a, b) == 0}; }
// Upper-cases the variable's own characters: the block is made unique first.
void StrUpper(RawArg s) {
  const int64_t n = AStrLength(s.Address);
  if (n == 0) return;
  char* p = AStrUnique(s.Address);
  for (int64_t i = 0; i < n; ++i)
    if (p[i] >= 'a' && p[i] <= 'z') p[i] = static_cast<char>(p[i] - 32);
}

std::string TrimS(SV s) { return TRIM(std::string(s)); }
std::string TrimLeftS(SV s) { return TrimLeft(s); }
std::string TrimRightS(SV s) { return TrimRight(s); }
std::string PadLeft(SV s, int32_t len, char c) {
  std::string r;
  if (len > static_cast<int64_t>(s.size())) r.assign(static_cast<std::size_t>(len) - s.size(), c);
  r += s;
  return r;
}
std::string PadRight(SV s, int32_t len, char c) {
  std::string r(s);
  if (len > static_cast<int64_t>(s.size())) r.append(static_cast<std::size_t>(len) - s.size(), c);
  return r;
}
std::string QuotedStrS(SV s) { return QuotedStr(s); }
std::string AnsiQuotedStrS(SV s, char q) { return AnsiQuotedStr(s, q); }
std::string AnsiDequotedStrS(SV s, char q) { return AnsiDequotedStr(s, q); }
std::string WrapTextS(SV line, SV brk, TCharSet chars, int32_t maxCol) { return WrapText(line, brk, chars, maxCol); }
std::string AdjustLineBreaksS(SV s, uint32_t style) {
  return AdjustLineBreaks(s, style > 2 ? TTextLineBreakStyle::tlbsLF : static_cast<TTextLineBreakStyle>(style));
}
std::string FormatFloatS(SV f, long double v) { return FormatFloat(f, v); }
std::string FormatCurrS(SV f, Currency v) { return FormatCurr(f, v); }
int32_t LastDelimiterS(SV d, SV s) { return static_cast<int32_t>(LastDelimiter(d, s)); }
ScriptEvalBool IsDelimiterS(SV d, SV s, int32_t i) { return {IsDelimiter(d, s, i)}; }
std::string StringOfChar(char c, int32_t l) { return l > 0 ? std::string(static_cast<std::size_t>(l), c) : std::string(); }

// ---- Zero-terminated texts ------------------------------------------------------------------
// StrLen and StrPas read memory the script chose: nothing is allocated
// before the read, so a fault leaves nothing behind.
char* StrAllocS(int32_t l) { return StrAlloc(l); }
int32_t StrLenS(const char* p) { return p ? static_cast<int32_t>(std::strlen(p)) : 0; }
void StrDisposeS(char* p) { StrDispose(p); }
std::string StrPas(const char* p) {
  if (!p) return std::string();
  const std::size_t n = std::strlen(p);
  return std::string(p, n);
}
char* PasStr(SV s) {
  if (s.empty()) return nullptr;
  char* p = StrAlloc(static_cast<int64_t>(s.size()) + 1);
  std::memcpy(p, s.data(), s.size());
  p[s.size()] = '\0';
  return p;
}
// A nil destination is written through as any nil pointer is: it raises.
char* StrPCopy(char* d, SV s) {
  if (!d) throw EAccessViolation();
  if (!s.empty()) std::memcpy(d, s.data(), s.size());
  d[s.size()] = '\0';
  return d;
}
char* StrPLCopy(char* d, SV s, int32_t maxLen) {
  if (!d) throw EAccessViolation();
  const std::size_t n = maxLen <= 0 ? 0 : std::min<std::size_t>(s.size(), static_cast<std::size_t>(maxLen));
  if (n > 0) std::memcpy(d, s.data(), n);
  d[n] = '\0';
  return d;
}
// Every byte is read once before the text is built, so that a bad address
// faults while nothing is allocated.
std::string HexDump(RawArg buf, uint32_t len) {
  const int32_t n = static_cast<int32_t>(len);
  const volatile unsigned char* p = static_cast<const unsigned char*>(buf.Address);
  unsigned char sink = 0;
  for (int32_t i = 0; i < n; ++i) sink = static_cast<unsigned char>(sink ^ p[i]);
  (void)sink;
  return HEXDUMPMEMORYNOSPACING(buf.Address, n);
}

// ---- Searching, splitting ------------------------------------------------------------------------
std::string CenterS(SV s, int32_t len, char c) { return CENTER(std::string(s), c, len); }
int32_t InStringArray(SV what, StringArray a) {
  for (std::size_t i = a.Items.size(); i > 0; --i)
    if (a.Items[i - 1] == what) return static_cast<int32_t>(i - 1);
  return -1;
}
std::string ReverseStrS(SV s) { return REVERSESTR(std::string(s)); }
int32_t StrPosS(SV what, SV s) { return QUICKPOS(what, s); }
int32_t CharPosS(char c, SV s) { return CHARPOS(c, s); }
int32_t LastCharPosS(char c, SV s) { return POSLASTCHAR(c, s); }
std::string FetchSub(std::string& s, SV sub) { return FETCH(s, std::string(sub)); }
std::string FetchLen(std::string& s, int32_t len) { return FETCHBYLENGTH(s, len); }
std::string PropercaseS(SV s) { return PROPERCASE(std::string(s)); }
std::string CleanS(SV s) { return CLEANSTR(std::string(s)); }
std::string ExtractWordAtS(SV s, int32_t p) { return EXTRACTWORDAT(std::string(s), p); }
int32_t WordCountS(SV s) { return WORDCOUNT(std::string(s)); }
std::string EncodeTabsS(SV s, uint8_t t) { return ENCODETABS(std::string(s), t); }
std::string DecodeTabsS(SV s, uint8_t t) { return DECODETABS(std::string(s), t); }
int32_t UniqueCharCount(SV s) {
  bool seen[26] = {};
  int32_t n = 0;
  for (char c : s) {
    const char l = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    if (l >= 'a' && l <= 'z' && !seen[l - 'a']) {
      seen[l - 'a'] = true;
      ++n;
    }
  }
  return n;
}
StringList Explode(SV delim, SV s) {
  StringList r;
  std::string work(s);
  const std::string d(delim);
  while (!work.empty()) r.Items.push_back(FETCH(work, d));
  return r;
}
std::string Implode(StringArray a, SV glue) {
  std::string r;
  for (std::size_t i = 0; i < a.Items.size(); ++i) {
    if (i) r += glue;
    r += a.Items[i];
  }
  return r;
}
int32_t UppercaseCharCount(SV s) {
  int32_t n = 0;
  for (char c : s) n += (c >= 'A' && c <= 'Z');
  return n;
}
int32_t SymbolCharCount(SV s) {
  int32_t n = 0;
  for (unsigned char c : s) n += (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || c >= 123;
  return n;
}
int32_t NumberCharCount(SV s) {
  int32_t n = 0;
  for (char c : s) n += (c >= '0' && c <= '9');
  return n;
}
bool WildCompareS(SV a, SV b) { return WILDCOMPARE(std::string(a), std::string(b)); }
bool FatfingerS(char a, char b) { return FATFINGERSIMILAR(a, b); }
std::string SoundExS(SV s) { return SOUNDEX(std::string(s)); }
std::string MetaphoneS(SV s) { return METAPHONE(std::string(s)); }
std::string Metaphone2S(SV s) { return METAPHONE2(std::string(s)); }
std::string CarverphoneS(SV s) { return CARVERPHONE(std::string(s)); }
long double LevenshteinS(SV a, SV b) { return LEVENSHTEIN(std::string(a), std::string(b)); }
long double SimilarityS(SV a, SV b) { return SIMILARITY(std::string(a), std::string(b)); }
long double FuzzyMatchS(SV a, SV b) { return FuzzyMatch(a, b); }
std::string DropDoubleLetter(SV s) {
  std::string r;
  for (std::size_t i = 0; i < s.size(); ++i)
    if (i + 1 == s.size() || s[i + 1] != s[i]) r += s[i];
  return r;
}
std::string SwapLetter(SV s, char a, char b) {
  std::string r(s);
  for (char& c : r)
    if (c == a) c = b;
  return r;
}

// Binary search in an ascending array; a missing element is inserted at
// its place (the array grows by one) and the result is -1.
template <class Less, class Equal, class Store>
int32_t FindOrInsert(void* slot, int64_t elemSize, const DynArrayElementInfo& info, Less less, Equal equal,
                     Store store) {
  void* block = DynArraySlotGet(slot);
  const int64_t n = DynArrayLength(block);
  int64_t lo = 0, hi = n - 1;
  while (lo <= hi) {
    const int64_t mid = (lo + hi) / 2;
    const void* e = static_cast<const char*>(block) + mid * elemSize;
    if (equal(e)) return static_cast<int32_t>(mid);
    if (less(e)) lo = mid + 1;
    else hi = mid - 1;
  }
  DynArraySetLength(slot, n + 1, info);  // unique, the new last element zero
  char* base = static_cast<char*>(DynArraySlotGet(slot));
  std::memmove(base + (lo + 1) * elemSize, base + lo * elemSize, static_cast<std::size_t>((n - lo) * elemSize));
  std::memset(base + lo * elemSize, 0, static_cast<std::size_t>(elemSize));
  store(base + lo * elemSize);
  return -1;
}
int32_t BinFindOrAddStr(SV element, RawArg arr) {
  const std::string copy(element);  // the element may be one of the array's own strings
  return FindOrInsert(
      arr.Address, sizeof(void*), DynArrayAnsiStringElements(),
      [&](const void* e) { return CompareStr(AStrView(e), copy) < 0; },
      [&](const void* e) { return AStrView(e) == SV(copy); }, [&](void* e) { AStrSetText(e, copy); });
}
int32_t BinFindOrAddWord(uint32_t element, RawArg arr) {
  static const DynArrayElementInfo info = DynArrayPlainElements(4);
  auto at = [](const void* e) {
    uint32_t v;
    std::memcpy(&v, e, 4);
    return v;
  };
  return FindOrInsert(
      arr.Address, 4, info, [&](const void* e) { return at(e) < element; },
      [&](const void* e) { return at(e) == element; }, [&](void* e) { std::memcpy(e, &element, 4); });
}

// Blank, "!".."/", ":".."@", "[".."^", "{", "}", "~", 0 and 255.
bool IsWordSeparator(char ch) {
  const unsigned char c = static_cast<unsigned char>(ch);
  return c == 0 || (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 94) || c == 123 || c == 125 ||
         c == 126 || c == 255;
}
std::string DoubleQuote(SV s) { return "\"" + std::string(s) + "\""; }

#define FUNC VANTREL_UNIT_FUNC
#define PROC VANTREL_UNIT_PROC

}  // namespace

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> StringRoutineRows() {
  static const TUnitRow rows[] = {
      TypeRow("TTextLineBreakStyle", "(tlbsLF, tlbsCRLF, tlbsCR)"),
      FUNC("Squeeze(L:char;Str:string;Width:byte):string", Squeeze),
      FUNC("FirstCapitalPos(Str:string):byte", FirstCapitalPos),
      FUNC("FirstCapital(Str:string):char", FirstCapital),
      FUNC("Last(N:byte;Str:string):string", Last),
      FUNC("First(N:byte;Str:string):string", First),
      FUNC("Strip(L,C:char;Str:string):string", Strip),
      FUNC("PosWord(Wordno:byte;Str:string):byte", PosWord),
      FUNC("ExtractWords(StartWord,NoWords:byte;Str:string):string", ExtractWords),
      FUNC("StrToDouble(Str:string):Double", StrToDouble),
      FUNC("DoubleToStr(Number:Double;Decimals:byte):string", DoubleToStr),
      FUNC("CompareStr(s1,s2:string):Int32", CompareStrS),
      FUNC("CompareText(s1,s2:string):Int32", CompareTextS),
      FUNC("SameText(s1,s2:string):EvalBool", SameTextS),
      FUNC("AnsiUpperCase(s:string):string", AnsiUpper),
      FUNC("AnsiLowerCase(s:string):string", AnsiLower),
      FUNC("AnsiCompareStr(s1,s2:string):Int32", AnsiCompareStrS),
      FUNC("AnsiCompareText(s1,s2:string):Int32", AnsiCompareTextS),
      FUNC("AnsiSameText(s1,s2:String):EvalBool", AnsiSameTextS),
      FUNC("AnsiSameStr(s1,s2:String):EvalBool", AnsiSameStrS),
      FUNC("Trim(s:string):string", TrimS),
      FUNC("TrimLeft(s:string):string", TrimLeftS),
      FUNC("TrimRight(s:string):string", TrimRightS),
      FUNC("PadLeft(s:string;Len:Longint;c:Char=#32):string", PadLeft),
      FUNC("PadRight(s:string;Len:Longint;c:Char=#32):string", PadRight),
      FUNC("QuotedStr(s:string):string", QuotedStrS),
      FUNC("AnsiQuotedStr(s:string;Quote:Char):string", AnsiQuotedStrS),
      FUNC("AnsiDequotedStr(s:string;AQuote:Char):string", AnsiDequotedStrS),
      FUNC("WrapText(Line,BreakStr:string;BreakChars:set of AnsiChar;MaxCol:Int32):string", WrapTextS),
      FUNC("AdjustLineBreaks(s:string;Style:TTextLineBreakStyle):string", AdjustLineBreaksS),
      VANTREL_UNIT_PROC_RAW("PrintF(Fmt:string;Args:array of Variant=[])", NativePrintF),
      VANTREL_UNIT_FUNC_RAW("Format(Fmt:string;Args:array of Variant=[]):string", NativeFormat),
      FUNC("FormatFloat(Format:string;Value:Extended):string", FormatFloatS),
      FUNC("FormatCurr(Format:string;Value:Currency):string", FormatCurrS),
      FUNC("LastDelimiter(Delimiters,s:string):LongInt", LastDelimiterS),
      FUNC("IsDelimiter(Delimiters,s:string;Index:LongInt):EvalBool", IsDelimiterS),
      FUNC("StringOfChar(c:Char;l:LongInt):string", StringOfChar),
      FUNC("StrAlloc(l:LongInt):PChar", StrAllocS),
      FUNC("StrLen(S:PChar):LongInt", StrLenS),
      PROC("StrDispose(S:PChar)", StrDisposeS),
      FUNC("StrPas(S:PChar):String", StrPas),
      FUNC("PasStr(S:String):PChar", PasStr),
      FUNC("StrPCopy(D:PChar;S:String):PChar", StrPCopy),
      FUNC("StrPLCopy(D:PChar;S:String;MaxLen:LongInt):PChar", StrPLCopy),
      FUNC("Center(s:string;Len:LongInt;c:Char=#32):string", CenterS),
      FUNC("InStringArray(SearchFor:String;KnownCommands:TStringArray):Longint", InStringArray),
      FUNC("ReverseStr(Value:String):string", ReverseStrS),
      FUNC("StrPos(SearchFor,SourcString:String):Longint", StrPosS),
      FUNC("CharPos(SearchFor:Char;SourcString:String):Longint", CharPosS),
      FUNC("LastCharPos(SearchFor:Char;SourcString:String):Longint", LastCharPosS),
      FUNC("Fetch(var S:String;Sub:String=#32):String;overload", FetchSub),
      FUNC("Fetch(var S:String;Len:Longint):String;overload", FetchLen),
      FUNC("Propercase(S:String):String", PropercaseS),
      FUNC("Clean(S:String):String", CleanS),
      FUNC("ExtractWord(S:String;Word:Longint):String", ExtractWord),
      FUNC("ExtractWordAt(S:String;Position:Longint):String", ExtractWordAtS),
      FUNC("WordCount(S:String):Longint", WordCountS),
      FUNC("EncodeTabs(S:String;TabSize:Byte):string", EncodeTabsS),
      FUNC("DecodeTabs(S:String;TabSize:Byte):string", DecodeTabsS),
      FUNC("UniqueCharCount(S:String):Longint", UniqueCharCount),
      FUNC("Explode(Delim,S:String):TStringArray", Explode),
      FUNC("Implode(A:TStringArray;Glue:String=#32):String", Implode),
      FUNC("UppercaseCharCount(S:String):Longint", UppercaseCharCount),
      FUNC("SymbolCharCount(S:String):Longint", SymbolCharCount),
      FUNC("NumberCharCount(S:String):Longint", NumberCharCount),
      FUNC("WildCompare(SearchFor,SourceString:String):Boolean", WildCompareS),
      FUNC("Fatfinger(C1,C2:Char):Boolean", FatfingerS),
      FUNC("SoundEx(S:String):String", SoundExS),
      FUNC("Metaphone(S:String):String", MetaphoneS),
      FUNC("Metaphone2(S:String):String", Metaphone2S),
      FUNC("Carverphone(S:String):String", CarverphoneS),
      FUNC("Levenshtein(S1,S2:String):Extended", LevenshteinS),
      FUNC("Similarity(S1,S2:String):Extended", SimilarityS),
      FUNC("FuzzyMatch(S1,S2:String):Extended", FuzzyMatchS),
      FUNC("DropDoubleLetter(S:String):String", DropDoubleLetter),
      FUNC("SwapLetter(S:String;C1,C2:Char):String", SwapLetter),
      FUNC("binFindOrAdd(element:string;var Arr:TStringArray):Longint; overload", BinFindOrAddStr),
      FUNC("binFindOrAdd(element:longword;var Arr:TLongwordArray):Longint; overload", BinFindOrAddWord),
      FUNC("HexDump(Var Buf;BufLen:Longword):String", HexDump),
      FUNC("IsWordSeparator(C:Char):Boolean", IsWordSeparator),
      FUNC("DoubleQuote(S:String):String", DoubleQuote),
      FUNC("EscapedToString(S:String):String", EscapedToString),
      FUNC("StrL(L:LONGINT):STRING", StrL),
      FUNC("StrLF(L:LONGINT;Field:BYTE):STRING", StrLF),
      FUNC("StrR(R:Double):STRING", StrR),
      FUNC("StrRF(R:Double;Field:BYTE):STRING", StrRF),
      FUNC("StrRFD(R:Double;Field,Decimal:BYTE):STRING", StrRFD),
      PROC("StrUpper(VAR S:String)", StrUpper),
  };
  static_assert(std::size(rows) == 88);
  return rows;
}

#undef FUNC
#undef PROC

// n-gram score of the search text S1 in S2, in single precision.
long double FuzzyMatch(SV s1, SV s2) {
  auto prepare = [](SV s) {
    std::string p(s);
    for (char& ch : p) {
      unsigned char c = static_cast<unsigned char>(ch);
      if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 32);
      if (c < 48 || c == ':' || c == ';' || c == '<' || c == '=' || c == '>' || c == '?' || c == '[' || c == ']') c = ' ';
      switch (c) {
        case 142: c = 132; break;
        case 153: c = 148; break;
        case 154: c = 129; break;
        case 196: c = 228; break;
        case 214: c = 246; break;
        case 220: c = 252; break;
        default: break;
      }
      ch = static_cast<char>(c);
    }
    return p;
  };
  const std::string p1 = prepare(s1), p2 = prepare(s2);
  const int l1 = p1.empty() ? 1 : static_cast<int>(p1.size());
  const int l2 = (p2.empty() ? 1 : static_cast<int>(p2.size())) + 1;
  if (l2 >= 255) return 0;
  const int lengths[2] = {3, l1 < 7 ? 2 : 5};
  int hits = 0, max = 0;
  for (int n : lengths) {
    for (int i = 0; i + n <= l1 && i + n <= static_cast<int>(p1.size()); ++i) {
      max += n;
      if (p2.find(SV(p1).substr(static_cast<std::size_t>(i), static_cast<std::size_t>(n))) != std::string::npos) hits += n;
    }
  }
  if (max == 0) return 0;  // no n-grams: a search text of fewer than two characters
  float r = static_cast<float>(hits) / static_cast<float>(max);
  if (r >= 1.0f && LowerAscii(std::string(s2)) != LowerAscii(p1) && l1 < l2)
    r = r - 0.01f * static_cast<float>(l2 - l1);
  // The length penalty takes a whole hit below nothing once the text is
  // a hundred characters longer: the score stays within 0 and 1.
  return r < 0.0f ? 0.0f : r;
}

void REGISTER_STRING(TZaroCompiler& C) { RegisterUnitRows(C, StringRoutineRows()); }

}  // namespace vantrel
