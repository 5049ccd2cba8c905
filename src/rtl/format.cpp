// Format: the directive scanner and the conversions of each letter.
#include "rtl/format.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

#include "rtl/charset.h"
#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace vantrel {

FormatArg::FormatArg(const AnsiString& s) { Set(vtAnsiString).VAnsiString = s.Block(); }
FormatArg::FormatArg(const UnicodeString& s) { Set(vtWideString).VWideString = s.Block(); }

TVarRec FormatArg::Rec() const {
  TVarRec r = rec_;
  switch (r.VType) {
    case vtExtended: r.VExtended = &extended_; break;
    case vtCurrency:
    case vtInt64: r.VInt64 = &int64_; break;
    case vtQWord: r.VQWord = &uint64_; break;
    case vtStringView: r.VText = &text_; break;
    default: break;
  }
  return r;
}

std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
  constexpr std::size_t kInline = 16;
  TVarRec inline_recs[kInline];
  std::unique_ptr<TVarRec[]> heap;
  TVarRec* recs = inline_recs;
  if (args.size() > kInline) {
    heap.reset(new TVarRec[args.size()]);
    recs = heap.get();
  }
  std::size_t i = 0;
  for (const FormatArg& a : args) recs[i++] = a.Rec();
  return FormatBuf(format, recs, args.size());
}

namespace {

// ---- Decimal digits of a real ----------------------------------------------
// value = d[0].d[1]d[2]... x 10^exp; zero is "0" with exp 0.
struct Decimal {
  bool negative = false;
  std::string digits = "0";
  int exp = 0;

  bool IsZero() const { return digits == "0"; }
};

Decimal FromDigits(const DecimalDigits& dd) {
  Decimal r;
  r.negative = dd.negative;
  if (!dd.digits.empty()) {
    r.digits = dd.digits;
    r.exp = dd.exponent;
  }
  return r;
}

// A real, its digits not yet produced: NaN and the infinities are settled
// here, the rest by the letter's own rounding.
struct RealArgument {
  bool currency = false;
  Extended x = 0;
  int64_t count = 0;
};

// The exact digits of a Currency count (the value times 10000).
Decimal DecimalOfCurrency(int64_t count) {
  Decimal r;
  if (count == 0) return r;
  r.negative = count < 0;
  uint64_t mag = r.negative ? 0 - static_cast<uint64_t>(count) : static_cast<uint64_t>(count);
  char buf[24];
  auto res = std::to_chars(buf, buf + sizeof buf, mag);
  r.digits.assign(buf, res.ptr);
  r.exp = static_cast<int>(r.digits.size()) - 1 - 4;
  while (r.digits.size() > 1 && r.digits.back() == '0') r.digits.pop_back();
  return r;
}

// Keeps the first KEEP digits, rounding half away from zero.  KEEP may be 0
// or negative (every digit goes; the value rounds to 0 or to one unit of the
// last kept place).
void RoundDigits(Decimal& d, int keep) {
  if (d.IsZero() || keep >= static_cast<int>(d.digits.size())) return;
  if (keep < 0) {
    d.digits = "0";
    d.exp = 0;
    return;
  }
  bool up = d.digits[static_cast<std::size_t>(keep)] >= '5';
  d.digits.resize(static_cast<std::size_t>(keep));
  if (up) {
    int i = keep - 1;
    while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9') d.digits[static_cast<std::size_t>(i--)] = '0';
    if (i >= 0) {
      ++d.digits[static_cast<std::size_t>(i)];
    } else {
      d.digits.insert(d.digits.begin(), '1');
      ++d.exp;
    }
  }
  while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
  if (d.digits.empty() || (!up && keep == 0)) {
    d.digits = "0";
    d.exp = 0;
  }
}

char DigitAt(const Decimal& d, int index) {
  return index >= 0 && index < static_cast<int>(d.digits.size()) ? d.digits[static_cast<std::size_t>(index)] : '0';
}

// Fixed notation with DECIMALS digits after ".", optionally grouped.
std::string FixedText(Decimal d, int decimals, bool grouped, std::string_view prefix = {}) {
  std::string out;
  RoundDigits(d, d.exp + 1 + decimals);
  std::string int_part;
  if (d.IsZero() || d.exp < 0) {
    int_part = "0";
  } else {
    for (int i = 0; i <= d.exp; ++i) int_part += DigitAt(d, i);
  }
  if (grouped && int_part.size() > 3) {
    std::string g;
    std::size_t lead = int_part.size() % 3;
    if (lead == 0) lead = 3;
    g.append(int_part, 0, lead);
    for (std::size_t i = lead; i < int_part.size(); i += 3) {
      g += ',';
      g.append(int_part, i, 3);
    }
    int_part = std::move(g);
  }
  if (d.negative && !d.IsZero()) out += '-';
  out += prefix;
  out += int_part;
  if (decimals > 0) {
    out += '.';
    for (int i = 1; i <= decimals; ++i) out += d.IsZero() ? '0' : DigitAt(d, d.exp + i);
  }
  return out;
}

// "d.dddE+ddd" with PRECISION significant digits.
std::string ExponentText(Decimal d, int precision) {
  std::string out;
  RoundDigits(d, precision);
  if (d.negative && !d.IsZero()) out += '-';
  out += DigitAt(d, 0);
  if (precision > 1) {
    out += '.';
    for (int i = 1; i < precision; ++i) out += DigitAt(d, i);
  }
  int exp = d.IsZero() ? 0 : d.exp;
  out += exp < 0 ? "E-" : "E+";
  std::string e = std::to_string(exp < 0 ? -exp : exp);
  if (e.size() < 3) out.append(3 - e.size(), '0');
  out += e;
  return out;
}

// The general format: fixed while -5 < exponent < PRECISION, else the
// significant digits with "E" and the exponent without leading zeros.
std::string GeneralText(Decimal d, int precision) {
  std::string out;
  RoundDigits(d, precision);
  if (d.IsZero()) return "0";
  if (d.negative) out += '-';
  int n = static_cast<int>(d.digits.size());
  if (d.exp > -5 && d.exp < precision) {
    if (d.exp < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-d.exp - 1), '0');
      out += d.digits;
    } else {
      for (int i = 0; i <= d.exp; ++i) out += DigitAt(d, i);
      if (n > d.exp + 1) {
        out += '.';
        out.append(d.digits, static_cast<std::size_t>(d.exp + 1));
      }
    }
    return out;
  }
  out += d.digits[0];
  if (n > 1) {
    out += '.';
    out.append(d.digits, 1);
  }
  out += 'E';
  if (d.exp < 0) out += '-';
  out += std::to_string(d.exp < 0 ? -d.exp : d.exp);
  return out;
}

// Room for a sign, up to 64 zeros of precision and the digits of a 64-bit value.
constexpr std::size_t kIntegerTextRoom = 96;

// The sign, the zeros that bring the digits up to PRECISION (at most 64),
// and the digits of MAGNITUDE in BASE (10 or 16, upper case), written into BUF.
std::string_view IntegerText(char (&buf)[kIntegerTextRoom], bool negative, uint64_t magnitude, int precision,
                             int base) {
  // The digits go straight after the sign; zeros for a precision longer
  // than they are push them right afterwards (rare).
  char* out = buf;
  if (negative) *out++ = '-';
  char* const first = out;
  out = std::to_chars(first, buf + kIntegerTextRoom, magnitude, base).ptr;
  const std::size_t n = static_cast<std::size_t>(out - first);
  if (base == 16)
    for (char* c = first; c != out; ++c) *c = static_cast<char>(*c >= 'a' && *c <= 'f' ? *c - 'a' + 'A' : *c);
  if (precision > static_cast<int>(n)) {
    const std::size_t zeros = static_cast<std::size_t>(precision) - n;
    std::memmove(first + zeros, first, n);
    std::memset(first, '0', zeros);
    out += zeros;
  }
  return std::string_view(buf, static_cast<std::size_t>(out - buf));
}

// Cuts UTF-8 text to at most MAX bytes without splitting a character.
std::string_view CutText(std::string_view s, std::size_t max) {
  if (s.size() <= max) return s;
  std::size_t n = max;
  // Step back over continuation bytes to the lead byte of the cut character.
  std::size_t back = 0;
  while (n > 0 && back < 3 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) {
    --n;
    ++back;
  }
  // Only a lead byte whose character runs past the cut moves it; anything
  // else there (a byte of another charset, an ASCII character) is not
  // UTF-8: the cut takes MAX bytes.
  const unsigned char lead = static_cast<unsigned char>(s[n]);
  const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
  if (n == max || lead < 0xC0 || n + length <= max) n = max;
  return s.substr(0, n);
}

// ---- The scanner ------------------------------------------------------------
// Appends the formatted text to OUT.  Each directive's text goes straight
// into OUT with its padding, so a call allocates nothing beyond OUT's own
// growth unless an argument needs a conversion.
class Formatter {
 public:
  Formatter(std::string& out, std::string_view format, const TVarRec* args, std::size_t count)
      : fmt_(format), args_(args), count_(count), out_(out) {}

  void Run() {
    std::size_t i = 0;
    const std::size_t n = fmt_.size();
    while (i < n) {
      // Formats are short (a lone directive, often): a plain scan is cheaper
      // than a call to memchr.
      std::size_t pct = i;
      while (pct < n && fmt_[pct] != '%') ++pct;
      if (pct > i) out_.append(fmt_.data() + i, pct - i);
      if (pct == n) break;
      i = Directive(pct);
    }
  }

 private:
  [[noreturn]] void Invalid(std::size_t start, std::size_t end) const {
    std::string msg = "Invalid format \"";
    msg.append(fmt_.substr(start, end - start));
    msg += '"';
    throw EConvertError(msg);
  }

  // Reads digits at I; returns -1 when there are none, and a value past
  // Int32's range (kTooLarge) for a number beyond it, which a width or
  // precision refuses as "*" does.
  static constexpr int64_t kTooLarge = int64_t{INT32_MAX} + 1;
  int64_t Number(std::size_t& i) const {
    int64_t v = -1;
    while (i < fmt_.size() && fmt_[i] >= '0' && fmt_[i] <= '9') {
      if (v < 0) v = 0;
      v = std::min(v * 10 + (fmt_[i] - '0'), kTooLarge);
      ++i;
    }
    return v;
  }

  const TVarRec& Next(std::size_t start, std::size_t end) {
    if (arg_ >= count_) Invalid(start, end);
    return args_[arg_++];
  }

  // An integer argument for "*".
  int64_t StarValue(std::size_t start, std::size_t end) {
    const TVarRec& a = Next(start, end);
    int64_t v;
    switch (a.VType) {
      case vtInteger: return a.VInteger;
      case vtInt64: std::memcpy(&v, a.VInt64, 8); break;
      case vtQWord: {
        uint64_t u;
        std::memcpy(&u, a.VQWord, 8);
        if (u > INT32_MAX) Invalid(start, end);
        return static_cast<int64_t>(u);
      }
      default: Invalid(start, end);
    }
    if (v < INT32_MIN || v > INT32_MAX) Invalid(start, end);
    return v;
  }

  // Handles the directive at START ("%"); returns the index after it.
  std::size_t Directive(std::size_t start) {
    const std::size_t n = fmt_.size();
    std::size_t i = start + 1;
    if (i < n && fmt_[i] == '%') {
      out_ += '%';
      return i + 1;
    }
    // Where the directive ends, for the error text: at its letter, or at the
    // end of the format.
    auto end_of = [&](std::size_t at) { return at < n ? at + 1 : n; };

    // [index ":"]
    std::size_t j = i;
    int64_t first = Number(j);
    if (first >= 0 && j < n && fmt_[j] == ':') {
      arg_ = static_cast<std::size_t>(first);
      i = j + 1;
    }
    bool left = false;
    if (i < n && fmt_[i] == '-') {
      left = true;
      ++i;
    }
    int64_t width = -1;
    if (i < n && fmt_[i] == '*') {
      std::size_t k = i + 1;
      while (k < n && !std::isalpha(static_cast<unsigned char>(fmt_[k])) && fmt_[k] != '%') ++k;
      width = StarValue(start, end_of(k));
      if (width < 0) {
        left = true;
        width = -width;
      }
      ++i;
    } else {
      width = Number(i);
    }
    int64_t precision = -1;
    if (i < n && fmt_[i] == '.') {
      ++i;
      if (i < n && fmt_[i] == '*') {
        std::size_t k = i + 1;
        while (k < n && !std::isalpha(static_cast<unsigned char>(fmt_[k])) && fmt_[k] != '%') ++k;
        precision = StarValue(start, end_of(k));
        ++i;
      } else {
        precision = Number(i);
        if (precision < 0) precision = 0;
      }
    }
    if (i >= n) Invalid(start, n);
    if (width >= kTooLarge || precision >= kTooLarge) Invalid(start, i + 1);
    char letter = static_cast<char>(fmt_[i] | 0x20);
    std::size_t end = i + 1;
    // Each kind gives its text as a view (into NUMBER, into the argument, or
    // into the converted text kept in scratch_), so that the padding goes
    // before or after it without moving anything.
    char number[kIntegerTextRoom];
    std::string_view text;
    switch (letter) {
      case 'd':
      case 'u':
      case 'x': text = IntegerArg(number, letter, precision, start, end); break;
      case 'e':
      case 'f':
      case 'g':
      case 'n':
      case 'm':
        scratch_ = RealArg(letter, precision, start, end);
        text = scratch_;
        break;
      case 'p': text = PointerArg(number, start, end); break;
      case 's': text = TextArg(precision, start, end); break;
      default: Invalid(start, end);
    }
    const std::size_t pad = width > 0 && static_cast<std::size_t>(width) > text.size()
                                ? static_cast<std::size_t>(width) - text.size()
                                : 0;
    if (pad && !left) out_.append(pad, ' ');
    out_ += text;
    if (pad && left) out_.append(pad, ' ');
    return end;
  }

  std::string_view IntegerArg(char (&buf)[kIntegerTextRoom], char letter, int64_t precision, std::size_t start,
                              std::size_t end) {
    const TVarRec& a = Next(start, end);
    // The value as a sign and magnitude, and its unsigned form at its width.
    bool negative = false;
    uint64_t magnitude = 0, as_unsigned = 0;
    auto from_signed = [&](int64_t v, bool wide) {
      negative = v < 0;
      magnitude = negative ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
      as_unsigned = wide ? static_cast<uint64_t>(v) : static_cast<uint32_t>(static_cast<int32_t>(v));
    };
    switch (a.VType) {
      case vtInteger: from_signed(a.VInteger, false); break;
      case vtInt64: {
        int64_t v;
        std::memcpy(&v, a.VInt64, 8);
        from_signed(v, true);
        break;
      }
      case vtQWord:
        std::memcpy(&magnitude, a.VQWord, 8);
        as_unsigned = magnitude;
        break;
      case vtVariant: {
        uint16_t code = VarType(a.VVariant);
        if (code == VarUInt64) {
          magnitude = as_unsigned = VarToUInt64(a.VVariant);
        } else {
          int64_t v = VarToInt64(a.VVariant);
          // Kinds of 32 bits or less print as a 32-bit argument would.
          bool narrow = code == VarSmallInt || code == VarInteger || code == VarShortInt || code == VarByte ||
                        code == VarWord || code == VarBoolean || code == VarEmpty;
          from_signed(v, !(narrow && v >= INT32_MIN && v <= INT32_MAX));
        }
        break;
      }
      default: Invalid(start, end);
    }
    int prec = precision < 0 ? 0 : static_cast<int>(precision > 64 ? 64 : precision);
    if (letter == 'd') return IntegerText(buf, negative, magnitude, prec, 10);
    return IntegerText(buf, false, as_unsigned, prec, letter == 'x' ? 16 : 10);
  }

  std::string RealArg(char letter, int64_t precision, std::size_t start, std::size_t end) {
    const TVarRec& a = Next(start, end);
    RealArgument r;
    switch (a.VType) {
      case vtExtended: r.x = LoadExtended(a.VExtended); break;
      case vtCurrency:
        r.currency = true;
        std::memcpy(&r.count, a.VCurrency, 8);
        break;
      case vtVariant:
        if (VarType(a.VVariant) == VarCurrency) {
          r.currency = true;
          r.count = VarToCurrency(a.VVariant).count;
        } else {
          r.x = VarToExtended(a.VVariant);
        }
        break;
      default: Invalid(start, end);
    }
    auto clamp = [](int64_t p, int lo, int hi) { return static_cast<int>(p < lo ? lo : p > hi ? hi : p); };
    if (!r.currency) {
      if (const char* t = NonFiniteText(r.x)) return t;
    }
    DecimalDigits dd;
    switch (letter) {
      case 'e': {
        int p = precision < 0 ? 15 : clamp(precision, 1, 18);
        if (r.currency) return ExponentText(DecimalOfCurrency(r.count), p);
        FloatToDigits(r.x, p, dd);
        return ExponentText(FromDigits(dd), p);
      }
      case 'g': {
        int p = precision < 0 ? 15 : clamp(precision, 1, 18);
        if (r.currency) return GeneralText(DecimalOfCurrency(r.count), p);
        return FloatToStrGeneral(r.x, p);
      }
      default: {
        int decimals = precision < 0 ? 2 : clamp(precision, 0, 18);
        Decimal d;
        if (r.currency) {
          d = DecimalOfCurrency(r.count);
        } else {
          FloatToFixedDigits(r.x, decimals, dd);
          d = FromDigits(dd);
        }
        if (letter == 'f') return FixedText(d, decimals, false);
        return FixedText(d, decimals, true, letter == 'm' ? "$" : "");
      }
    }
  }

  std::string_view PointerArg(char (&buf)[kIntegerTextRoom], std::size_t start, std::size_t end) {
    const TVarRec& a = Next(start, end);
    if (a.VType != vtPointer && a.VType != vtInterface) Invalid(start, end);
    return IntegerText(buf, false, reinterpret_cast<uintptr_t>(a.VPointer), 16, 16);
  }

  // Text already in UTF-8 is used where it lies; only the other kinds are
  // converted (into scratch_).
  std::string_view TextArg(int64_t precision, std::size_t start, std::size_t end) {
    const TVarRec& a = Next(start, end);
    std::string& converted = scratch_;
    std::string_view text;
    switch (a.VType) {
      case vtChar: text = std::string_view(&a.VChar, 1); break;
      case vtWideChar: {
        char16_t c = a.VWideChar;
        converted = Utf16ToUtf8String(std::u16string_view(&c, 1));
        text = converted;
        break;
      }
      case vtString: text = SStrView(a.VString); break;
      case vtAnsiString: {
        uint16_t cp = StrBlockCodePage(a.VAnsiString);
        text = AStrBlockView(a.VAnsiString);
        if (!CodePageIsUtf8(cp)) {
          converted = ConvertBytes(text, cp, kCodePageUtf8);
          text = converted;
        }
        break;
      }
      case vtWideString:
        converted = Utf16ToUtf8String(UStrBlockView(a.VWideString));
        text = converted;
        break;
      case vtStringView: text = *a.VText; break;
      case vtVariant:
        converted = VarToUtf8(a.VVariant);
        text = converted;
        break;
      default: Invalid(start, end);
    }
    if (precision >= 0 && static_cast<uint64_t>(precision) < text.size())
      text = CutText(text, static_cast<std::size_t>(precision));
    return text;
  }

  std::string_view fmt_;
  const TVarRec* args_;
  std::size_t count_;
  std::size_t arg_ = 0;
  std::string& out_;
  std::string scratch_;  // a converted argument's text
};

}  // namespace

void FormatAppend(std::string& out, std::string_view format, const TVarRec* args, std::size_t count) {
  Formatter(out, format, args, count).Run();
}

std::string FormatBuf(std::string_view format, const TVarRec* args, std::size_t count) {
  std::string out;
  FormatAppend(out, format, args, count);
  return out;
}

}  // namespace vantrel
