// The expression function library (54 functions, one table) and the
// built-in variables TRUE, FALSE and PI.  Every function keeps its working
// values per call, so nested and concurrent calls never disturb each other.
#include <cmath>
#include <cstring>
#include <mutex>

#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/fpcheck.h"
#include "rtl/format.h"
#include "util/xbase_os.h"
#include "xbase/dbf_date.h"
#include "xbase/expr_nodes.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_tools.h"

namespace vantrel {

namespace {

// Kept in long double so that DTOR and RTOD calculate in the wider type and round to double once,
// at the end.
constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr double DATEDESCENDMAX = 5231808;
// Texts the functions build are at most this long (a field holds 64 KB), so
// a hostile size cannot exhaust memory.
constexpr int64_t kMaxBuiltText = 1 << 20;

// A size of 1048576 passes and 1048577 raises. Negative sizes pass too, so callers deal with those
// themselves.
void CheckBuiltSize(int64_t n) {
  if (n > kMaxBuiltText) XbRaise(XBERRARGINVALID, {"Size"});
}

// Changes only the ASCII letters A to Z and leaves bytes from 128 up as they are, whatever the
// locale.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return s;
}
// Strips every byte up to 32, so tabs and line ends go as well as blanks. Without the unsigned
// cast, bytes from 128 up could compare as negative and be stripped too.
std::string TrimRightCtl(std::string s) {
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
  return s;
}
std::string TrimLeftCtl(const std::string& s) {
  size_t b = 0;
  while (b < s.size() && static_cast<unsigned char>(s[b]) <= 32) ++b;
  return s.substr(b);
}

// Checked conversions of floats to integers.
int64_t Trunc64(double x) { return CheckedTruncToInt64(x); }
// Truncates to 64 bits first and then checks the range, so 2147483647.9 is accepted as 2147483647
// while 2147483648 raises.
int32_t Trunc32(double x) {
  const int64_t v = CheckedTruncToInt64(x);
  if (v < INT32_MIN || v > INT32_MAX) throw EInvalidOp("Invalid floating point operation");
  return static_cast<int32_t>(v);
}
// To nearest, halves to even.
int32_t Round32(double x) {
  // In the default rounding mode 2.5 gives 2 and 3.5 gives 4, unlike the Round function in the
  // table, which takes halves away from zero.
  const double r = std::nearbyint(x);
  // Written as a negated range test so that NaN, for which both comparisons are false, raises as
  // well.
  if (!(r >= -2147483648.0 && r <= 2147483647.0)) throw EInvalidOp("Invalid floating point operation");
  return static_cast<int32_t>(r);
}

// One call's access to its arguments.
struct Args {
  // All fetches of one call go through the same buffer, which the next fetch overwrites. Get
  // therefore hands back a copy, and a function can hold several arguments at once.
  TxbExpFunction& call;
  XbValue& buf;
  XbValue Get(int32_t i, TxbExpResultType need, TxbExpResultType& got) {
    call.FetchArg(i, buf, got, need);
    return buf;
  }
  // Asks for a number and drops the type reported back. A function that must tell a missing
  // argument from a given one calls Get with rtAny and tests the type.
  double Num(int32_t i) {
    TxbExpResultType t;
    XbValue v = Get(i, rtFloat, t);
    return v.AsNumber();
  }
  std::string Text(int32_t i) {
    TxbExpResultType t;
    XbValue v = Get(i, rtText, t);
    return v.AsText();
  }
};

using Compute = void (*)(Args& a, XbValue& out, TxbExpResultType& rt);

// The result type is stored before fn runs, and fn may replace it. The rows marked rtAny do so,
// since their type follows from their arguments.
struct Row {
  const char* name;
  TxbExpResultType result;
  Compute fn;
};

double DateOf(const XbValue& v) { return v.AsNumber(); }

// Finds the count-th occurrence and returns its position from 1, or 0 when there is none. Text is
// removed only through the first byte of each match, so overlapping matches count: "aa" in "aaaa"
// with count 2 gives 2. With fewer occurrences than count, the last one found is returned.
int32_t AtSearch(const std::string& needle, std::string text, int64_t count) {
  int64_t total = 0;
  while (count >= 1) {
    // An empty needle would match at position 0 on every pass, so it is treated as not found.
    const size_t pos = needle.empty() ? std::string::npos : text.find(needle);
    if (pos == std::string::npos) break;
    total += static_cast<int64_t>(pos) + 1;
    text.erase(0, pos + 1);
    --count;
  }
  return static_cast<int32_t>(total);
}

void At(Args& a, XbValue& out, TxbExpResultType&, bool fold) {
  std::string needle = a.Text(0), text = a.Text(1);
  TxbExpResultType t;
  XbValue n = a.Get(2, rtAny, t);
  // The occurrence number is optional; anything but a number there means the first occurrence.
  int64_t count = t == rtFloat ? Trunc64(n.AsNumber()) : 1;
  if (fold) {
    needle = XbUpper(needle);
    text = XbUpper(text);
  }
  out = XbValue::OfNumber(AtSearch(needle, text, count));
}

void Pad(Args& a, XbValue& out, int where) {
  TxbExpResultType t;
  XbValue src = a.Get(0, rtAny, t);
  if (t == rtEmpty) XbRaise(XBERRARGVALUENEEDED, {"Value", 1, "Pad"});
  std::string text = src.AsText();
  // A date is padded in its DTOC form, not as the number it is stored as.
  if (t == rtDate) text = DBFDATE.DTOC(static_cast<int32_t>(src.AsNumber()));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  const int32_t size = Round32(a.Num(1));
  CheckBuiltSize(size);
  const size_t L = text.size();
  // Text already as long as the size is returned whole, without its trailing blanks, and is never
  // cut. This test also settles sizes of 0 or less before the casts to size_t below.
  if (size <= 0 || L >= static_cast<size_t>(size)) {
    out = XbValue::OfText(text);
    return;
  }
  XbValue padv = a.Get(2, rtAny, t);
  std::string chars;
  // A missing pad argument means a blank, but one that is given must be text of at least one
  // character; an empty one would keep the fill loop below from ending.
  if (t == rtEmpty) chars = " ";
  else if (t == rtText && !padv.AsText().empty()) chars = padv.AsText();
  else XbRaise(XBERRARGINVALID, {"Char"});
  // Builds a full line of pad characters, inserts the text and cuts the line back to size.
  // PADC("abc", 8, "*") has 5 places to spare, inserts at 5 / 2 = 2 and gives "**abc***", the odd
  // place falling on the right.
  std::string fill;
  while (fill.size() < static_cast<size_t>(size)) fill += chars;
  fill.resize(static_cast<size_t>(size));
  size_t at = 0;
  if (where == 0) at = static_cast<size_t>(size) - L;  // PADL
  else if (where == 1) at = (static_cast<size_t>(size) - L) / 2;  // PADC
  fill.insert(at, text);
  fill.resize(static_cast<size_t>(size));
  out = XbValue::OfText(fill);
}

// The length comes from the second argument or, without one, from the user link's default, where a
// negative default means the length of the first argument; with no link it is 10. Decimals are
// read only when a length was given.
std::string StrOf(Args& a, bool zero) {
  const double x = a.Num(0);
  TxbExpResultType t;
  XbValue lv = a.Get(1, rtAny, t);
  int32_t len, dec = 0;
  if (t == rtFloat) {
    len = Round32(lv.AsNumber());
    XbValue dv = a.Get(2, rtAny, t);
    if (t == rtFloat) dec = Round32(dv.AsNumber());
  } else {
    len = 10;
    if (TxbExpUserLink* link = a.call.FetchUser()) {
      len = link->DefaultStrSize;
      if (len < 0) len = a.call.FetchArgLen(0);
    }
  }
  if (dec < 0) dec = 0;
  // Bounds the decimals before formatting, because the size check below covers the length alone.
  if (dec > 40) dec = 40;
  CheckBuiltSize(len);
  std::string s = Format("%.*f", {dec, x});
  if (len < 0) len = 0;
  // A number that does not fit is shown as asterisks, never cut: STR(12345, 3) gives "***".
  if (s.size() > static_cast<size_t>(len)) return std::string(static_cast<size_t>(len), '*');
  s = std::string(static_cast<size_t>(len) - s.size(), ' ') + s;
  // Only the leading blanks are replaced, up to the first other character: 42 with length 5 goes
  // from "   42" to "00042".
  if (zero)
    for (char& c : s) {
      if (c != ' ') break;
      c = '0';
    }
  return s;
}

// Returns -1, 0 or 1. One number is enough to make the comparison numeric; two booleans order
// false before true; everything else is compared as text, byte by byte, with a prefix before the
// longer text.
int CompareValues(const XbValue& x, const XbValue& y) {
  if (x.kind == XbValue::Number || y.kind == XbValue::Number) {
    const double a = x.AsNumber(), b = y.AsNumber();
    return a < b ? -1 : (a > b ? 1 : 0);
  }
  if (x.kind == XbValue::Boolean && y.kind == XbValue::Boolean) return (x.bln ? 1 : 0) - (y.bln ? 1 : 0);
  const int c = x.AsText().compare(y.AsText());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

void MaxMin(Args& a, XbValue& out, TxbExpResultType& rt, bool wantMax) {
  const char* label = wantMax ? "Max()" : "Min()";
  TxbExpResultType t;
  XbValue best = a.Get(0, rtAny, t);
  if (t == rtEmpty) XbRaise(XBERRARGEMPTY, {label});
  // The first argument fixes the result type, and each later one must have exactly that type or
  // the call raises.
  rt = t;
  for (int32_t i = 1;; ++i) {
    XbValue v = a.Get(i, rtAny, t);
    // The number of arguments is not known in advance: the first one that comes back empty ends
    // the list.
    if (t == rtEmpty) break;
    if (t != rt) XbRaise(XBERRARGNOTSAME, {label});
    const int c = CompareValues(v, best);
    // The comparison is strict, so among equal values the earliest is kept.
    if (wantMax ? c > 0 : c < 0) best = v;
  }
  out = best;
}

// Tells whether the next letter starts a word. The 0 accepted here is what PROPER passes before
// the first character. The apostrophe (39) and the digits are not breaks, so "o'neil" becomes
// "O'neil" and "2nd" stays as it is.
bool ProperBreak(unsigned char c) {
  return c == 0 || (c >= 32 && c <= 38) || (c >= 40 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 95) ||
         (c >= 123 && c <= 127);
}

// The lambdas capture nothing, as the plain function pointer in Row requires, so a row cannot keep
// state from one call to the next. LibraryFunction refers to these rows in place, so the table
// must live as long as the registry.
const Row kLibrary[] = {
    {"ABS", rtFloat, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(std::abs(static_cast<double>(Round32(a.Num(0))))); }},
    {"ALLTRIM", rtText, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfText(TrimRightCtl(TrimLeftCtl(a.Text(0)))); }},
    {"ACOS", rtFloat,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const double x = a.Num(0);
       // The negated test also refuses NaN, which a plain "> 1" would let through.
       if (!(std::fabs(x) <= 1)) XbRaise(XBERRARGRANGE, {"ACOS", "-1 to +1"});
       o = XbValue::OfNumber(std::acos(x));
     }},
    {"ASIN", rtFloat,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const double x = a.Num(0);
       if (!(std::fabs(x) <= 1)) XbRaise(XBERRARGRANGE, {"ASIN", "-1 to +1"});
       o = XbValue::OfNumber(std::asin(x));
     }},
    {"ATAN", rtFloat, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(std::atan(a.Num(0))); }},
    {"ATN2", rtFloat,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       // Fetching in a declaration fixes the order, y before x. As arguments of atan2 the two
       // fetches could run in either order.
       const double y = a.Num(0), x = a.Num(1);
       o = XbValue::OfNumber(std::atan2(y, x));
     }},
    {"ASC", rtFloat,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const std::string s = a.Text(0);
       // The unsigned cast keeps the result within 0 to 255 for bytes from 128 up.
       o = XbValue::OfNumber(s.empty() ? 0 : static_cast<unsigned char>(s[0]));
     }},
    {"AT", rtFloat, [](Args& a, XbValue& o, TxbExpResultType& r) { At(a, o, r, false); }},
    {"ATC", rtFloat, [](Args& a, XbValue& o, TxbExpResultType& r) { At(a, o, r, true); }},
    {"BETWEEN", rtBoolean,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       TxbExpResultType t;
       XbValue x = a.Get(0, rtAny, t);
       // The bounds are asked for in the type of the tested value, so that CompareValues meets
       // like kinds. Both ends belong to the range.
       const TxbExpResultType need = t == rtEmpty ? rtAny : t;
       XbValue lo = a.Get(1, need, t);
       XbValue hi = a.Get(2, need, t);
       o = XbValue::OfBool(CompareValues(x, lo) >= 0 && CompareValues(x, hi) <= 0);
     }},
    {"CEILING", rtFloat, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(std::ceil(a.Num(0))); }},
    {"CHR", rtText,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       // Rounded before the range test, so 255.4 is accepted as 255 while 255.5 becomes 256 and
       // raises.
       const double x = std::nearbyint(a.Num(0));
       if (!(x >= 0 && x <= 255)) XbRaise(XBERRARGINVALID, {"Byte"});
       o = XbValue::OfText(std::string(1, static_cast<char>(static_cast<int>(x))));
     }},
    {"COS", rtFloat, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(std::cos(a.Num(0))); }},
    {"CTOD", rtDate,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const std::string s = a.Text(0);
       size_t e = s.size();
       while (e > 0 && s[e - 1] == ' ') --e;
       // Blank text, such as an unfilled field, becomes the empty date without going through the
       // date parser.
       o = XbValue::OfNumber(e == 0 ? EMPTYDATE : DBFDATE.CTOD(s));
     }},
    {"DATE", rtDate, [](Args&, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(DBFDATE.Date()); }},
    {"DESCEND", rtAny,
     [](Args& a, XbValue& o, TxbExpResultType& r) {
       TxbExpResultType t;
       XbValue x = a.Get(0, rtAny, t);
       // The result has the type of the argument, so the key built from it keeps its kind while
       // its order is reversed.
       r = t;
       switch (t) {
         case rtDate:
         // Later dates give smaller values. The empty date is left as it is, so it can still be
         // recognised as empty.
         case rtDateTime: o = XbValue::OfNumber(x.AsNumber() == EMPTYDATE ? EMPTYDATE : DATEDESCENDMAX - x.AsNumber()); break;
         case rtFloat:
         // Zero is returned as plain 0, because negating it would give a floating-point negative
         // zero.
         case rtInteger: o = XbValue::OfNumber(x.AsNumber() == 0 ? 0 : -x.AsNumber()); break;
         case rtText: {
           std::string s = x.AsText();
           // Each byte except 0 is mirrored: "A" (65) becomes 191 and "B" (66) becomes 190, so B
           // now sorts first. Byte 0 maps to 256, which the remainder brings back to 0.
           for (char& c : s) c = static_cast<char>((256 - static_cast<unsigned char>(c)) % 256);
           o = XbValue::OfText(s);
           break;
         }
         case rtBoolean: o = XbValue::OfBool(!x.bln); break;
         default: o = XbValue::OfBool(false); break;
       }
     }},
    {"DOW", rtFloat,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       TxbExpResultType t;
       const double d = DateOf(a.Get(0, rtDate, t));
       // The empty date has no weekday and gives 0; it is tested before the conversion to an
       // integer.
       o = XbValue::OfNumber(d == EMPTYDATE ? 0 : DBFDATE.DOW(Trunc32(d)));
     }},
    {"DTOC", rtText,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       TxbExpResultType t;
       const double d = DateOf(a.Get(0, rtDate, t));
       if (d == EMPTYDATE) {
         o = XbValue::OfText(DBFDATE.DTOC(0));
         return;
       }
       const int32_t j = Trunc32(d);
       XbValue mode = a.Get(1, rtAny, t);
       // A second argument that rounds to 1 selects the DTOS form; any other value, or none, gives
       // the DTOC form.
       if (t == rtFloat && Round32(mode.AsNumber()) == 1) o = XbValue::OfText(DBFDATE.DTOS(j));
       else o = XbValue::OfText(DBFDATE.DTOC(j));
     }},
    {"DTOR", rtFloat, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(static_cast<double>(a.Num(0) * kPi / 180)); }},
    {"DTOS", rtText,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       TxbExpResultType t;
       const double d = DateOf(a.Get(0, rtDate, t));
       // An empty date gives eight blanks, as wide as a year, month and day written in digits, so
       // keys made from it keep their width.
       o = XbValue::OfText(d == EMPTYDATE ? std::string(8, ' ') : DBFDATE.DTOS(Trunc32(d)));
     }},
    {"EMPTY", rtBoolean,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       TxbExpResultType t;
       XbValue x = a.Get(0, rtAny, t);
       bool e = false;
       switch (t) {
         case rtDate:
         // Both the empty-date value and 0 count as empty.
         case rtDateTime: e = x.AsNumber() == EMPTYDATE || x.AsNumber() == 0; break;
         case rtFloat:
         case rtInteger: e = x.AsNumber() == 0; break;
         // Only blanks count as empty here; a text holding a tab is not empty, although ALLTRIM
         // would reduce it to nothing.
         case rtText: e = x.AsText().find_first_not_of(' ') == std::string::npos; break;
         case rtBoolean: e = !x.bln; break;
         default: break;
       }
       o = XbValue::OfBool(e);
     }},
    {"FLOOR", rtFloat, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(std::floor(a.Num(0))); }},
    {"IIF", rtAny,
     [](Args& a, XbValue& o, TxbExpResultType& r) {
       TxbExpResultType t;
       const bool c = a.Get(0, rtBoolean, t).bln;
       // Only the chosen branch is fetched, and its type becomes the type of the result.
       o = a.Get(c ? 1 : 2, rtAny, t);
       r = t;
     }},
    {"INLIST", rtBoolean,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       TxbExpResultType t;
       XbValue x = a.Get(0, rtAny, t);
       if (t == rtEmpty) {
         o = XbValue::OfBool(false);
         return;
       }
       // Trailing blanks are taken off the searched value but not off the list entries: a field
       // value "AB " matches the entry "AB".
       if (x.kind == XbValue::Text)
         while (!x.text.empty() && x.text.back() == ' ') x.text.pop_back();
       for (int32_t i = 1;; ++i) {
         XbValue v = a.Get(i, rtAny, t);
         if (t == rtEmpty) {
           o = XbValue::OfBool(false);
           return;
         }
         // Values of different kinds are simply unequal, so a mixed list raises nothing, unlike in
         // MAX and MIN.
         const bool same = (x.kind == v.kind) && (x.kind == XbValue::Text    ? x.text == v.text
                                                  : x.kind == XbValue::Number ? x.num == v.num
                                                  : x.kind == XbValue::Boolean ? x.bln == v.bln
                                                                               : true);
         if (same) {
           o = XbValue::OfBool(true);
           return;
         }
       }
     }},
    {"INT", rtFloat, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(std::trunc(a.Num(0))); }},
    {"LEFT", rtText,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       std::string s = a.Text(0);
       const double x = a.Num(1);
       // Counts up to 0.01, negative ones included, become 0, so the casts to size_t below never
       // see a negative number.
       const int64_t n = x > 0.01 ? Trunc64(x) : 0;
       CheckBuiltSize(n);
       // Short text is filled with blanks, so the result always has the length asked for:
       // LEFT("ab", 4) gives "ab" and two blanks.
       if (s.size() < static_cast<size_t>(n)) s.append(static_cast<size_t>(n) - s.size(), ' ');
       o = XbValue::OfText(s.substr(0, static_cast<size_t>(n)));
     }},
    {"LEN", rtFloat, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(static_cast<double>(a.Text(0).size())); }},
    {"LOG", rtFloat,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const double x = a.Num(0);
       if (!(x > 0)) XbRaise(XBERRARGRANGE, {"LOG", "> 0"});
       o = XbValue::OfNumber(std::log(x));
     }},
    {"LOG10", rtFloat,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const double x = a.Num(0);
       if (!(x > 0)) XbRaise(XBERRARGRANGE, {"LOG10", "> 0"});
       o = XbValue::OfNumber(std::log10(x));
     }},
    {"LOWER", rtText, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfText(Lower(a.Text(0))); }},
    {"LTRIM", rtText, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfText(TrimLeftCtl(a.Text(0))); }},
    {"MAX", rtAny, [](Args& a, XbValue& o, TxbExpResultType& r) { MaxMin(a, o, r, true); }},
    {"MIN", rtAny, [](Args& a, XbValue& o, TxbExpResultType& r) { MaxMin(a, o, r, false); }},
    {"MOD", rtFloat,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const int64_t x = Trunc64(a.Num(0)), y = Trunc64(a.Num(1));
       // Tested here because an integer division by zero is undefined in C++ and may stop the
       // process instead of raising.
       if (y == 0) throw EDivByZero("Division by zero");
       // Every whole number leaves 0 when divided by -1, but the smallest int64_t % -1 overflows,
       // so that case skips the division. The sign follows the first argument: MOD(-7, 3) gives
       // -1.
       o = XbValue::OfNumber(static_cast<double>(y == -1 ? 0 : x % y));
     }},
    {"PADC", rtText, [](Args& a, XbValue& o, TxbExpResultType&) { Pad(a, o, 1); }},
    {"PADL", rtText, [](Args& a, XbValue& o, TxbExpResultType&) { Pad(a, o, 0); }},
    {"PADR", rtText, [](Args& a, XbValue& o, TxbExpResultType&) { Pad(a, o, 2); }},
    {"PI", rtFloat, [](Args&, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(static_cast<double>(kPi)); }},
    {"PROPER", rtText,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const std::string s = a.Text(0), up = XbUpper(s), low = Lower(s);
       std::string r;
       unsigned char prev = 0;
       for (size_t i = 0; i < s.size(); ++i) {
         // The character before decides the case: "john SMITH" becomes "John Smith", the blank
         // making the S a capital.
         const char c = ProperBreak(prev) ? up[i] : low[i];
         r += c;
         prev = static_cast<unsigned char>(c);
       }
       o = XbValue::OfText(r);
     }},
    {"RIGHT", rtText,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const std::string s = a.Text(0);
       int64_t n = Trunc64(a.Num(1));
       const int64_t L = static_cast<int64_t>(s.size());
       if (n < L && n > 0) o = XbValue::OfText(s.substr(static_cast<size_t>(L - n)));
       else o = XbValue::OfText(s);
     }},
    {"RTRIM", rtText, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfText(TrimRightCtl(a.Text(0))); }},
    {"RTOD", rtFloat, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(static_cast<double>(a.Num(0) * 180 / kPi)); }},
    {"Round", rtFloat,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const long double x = a.Num(0);
       TxbExpResultType t;
       XbValue pv = a.Get(1, rtAny, t);
       int32_t places = t == rtFloat ? Round32(pv.AsNumber()) : 0;
       // The limit of 30 places either way keeps the scale finite and above zero, whatever number
       // is passed.
       if (places > 30) places = 30;
       if (places < -30) places = -30;
       const long double scale = std::pow(10.0L, static_cast<long double>(places < 0 ? -places : places));
       long double r;
       // Negative places round to the left of the decimal point: 1234.5 with -2 is divided by 100
       // to 12.345, rounded to 12 and multiplied back to 1200.
       if (places >= 0) r = std::round(x * scale) / scale;  // halves away from zero
       else r = std::round(x / scale) * scale;
       o = XbValue::OfNumber(static_cast<double>(r));
     }},
    {"SIN", rtFloat, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(std::sin(a.Num(0))); }},
    {"SOUNDEX", rtText, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfText(XBSOUNDEX(a.Text(0))); }},
    {"SPACE", rtText,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const int32_t n = Trunc32(a.Num(0));
       CheckBuiltSize(n);
       // A negative count gives an empty text; cast to size_t, it would ask for an enormous one.
       o = XbValue::OfText(n > 0 ? std::string(static_cast<size_t>(n), ' ') : std::string());
     }},
    {"STR", rtText, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfText(StrOf(a, false)); }},
    {"STRTRAN", rtText,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const std::string src = a.Text(0);
       if (src.empty()) {
         o = XbValue::OfText("");
         return;
       }
       const std::string find = a.Text(1);
       if (find.empty()) {
         o = XbValue::OfText(src);
         return;
       }
       TxbExpResultType t;
       XbValue rv = a.Get(2, rtAny, t);
       // Without replacement text the matches are removed.
       const std::string repl = t == rtText ? rv.AsText() : "";
       XbValue sv = a.Get(3, rtAny, t);
       int64_t start = t == rtFloat ? Trunc64(sv.AsNumber()) : 1;
       XbValue cv = a.Get(4, rtAny, t);
       int64_t count = t == rtFloat ? Trunc64(cv.AsNumber()) : 2147483647;
       std::string r;
       size_t at = 0;
       while (count > 0) {
         const size_t p = src.find(find, at);
         if (p == std::string::npos) break;
         --start;
         // Matches before the starting one are copied unchanged and do not use up the count.
         // Replacing "a" by "b" in "a-a-a" from match 2, once: start falls to 1 and the first is
         // copied, then to 0 and the second is replaced, giving "a-b-a".
         if (start < 1) {
           r += src.substr(at, p - at) + repl;
           --count;
         } else {
           r += src.substr(at, p - at + find.size());
         }
         // The search goes on behind the match in the source, so matches do not overlap and
         // inserted text is never searched again.
         at = p + find.size();
         // Checked on every pass, so that a long replacement with many matches is stopped while
         // the result grows and not after it is complete.
         CheckBuiltSize(static_cast<int64_t>(r.size()));
       }
       r += src.substr(at);
       o = XbValue::OfText(r);
     }},
    {"STRZERO", rtText, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfText(StrOf(a, true)); }},
    {"SUBSTR", rtText,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       const std::string s = a.Text(0);
       const int64_t start = Trunc64(a.Num(1));
       const int64_t L = static_cast<int64_t>(s.size());
       if (start == 0 || start > L) {
         o = XbValue::OfText("");
         return;
       }
       TxbExpResultType t;
       XbValue cv = a.Get(2, rtAny, t);
       int64_t count = t == rtFloat ? Trunc64(cv.AsNumber()) : L;
       // Limits the count to what is left from start: "abcdef" from 3 for 10 has 6 - 3 + 1 = 4
       // bytes left and gives "cdef". A missing count begins as the whole length and is limited in
       // the same way.
       if (count > L - start + 1) count = L - start + 1;
       if (count <= 0) {
         o = XbValue::OfText("");
         return;
       }
       // Positions count from 1, and a negative start is taken as 1.
       const int64_t from = start < 1 ? 1 : start;
       o = XbValue::OfText(s.substr(static_cast<size_t>(from - 1), static_cast<size_t>(count)));
     }},
    {"TAN", rtFloat, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfNumber(std::tan(a.Num(0))); }},
    {"TRIM", rtText, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfText(TrimRightCtl(a.Text(0))); }},
    {"UPPER", rtText, [](Args& a, XbValue& o, TxbExpResultType&) { o = XbValue::OfText(XbUpper(a.Text(0))); }},
    {"VAL", rtFloat,
     [](Args& a, XbValue& o, TxbExpResultType&) {
       // A character field's value comes padded with blanks: as ALLTRIM
       // takes them, they are no part of the number.
       const std::string s = TrimRightCtl(TrimLeftCtl(a.Text(0)));
       double v = 0;
       // Text that cannot be converted gives 0 instead of an error; v is set again so that nothing
       // from a failed attempt is returned.
       if (s.empty() || !TryStrToDouble(s, v)) v = 0;
       o = XbValue::OfNumber(v);
     }},
};
// Adding or removing a row means changing this number too, or the build stops.
static_assert(std::size(kLibrary) == 54);

// Fits one table row to the registry's function interface. It holds a reference, not a copy, so
// the row must outlive it.
class LibraryFunction : public TxbUserDefFunction {
 public:
  explicit LibraryFunction(const Row& row) : row_(row) {}
  std::string FunctionName() const override { return row_.name; }
  void FunctionResult(TxbExpFunction& Caller, XbValue& BufVar, TxbExpResultType& ExpResult) override {
    ExpResult = row_.result;
    Args a{Caller, BufVar};
    // The result is built apart from BufVar, since every argument fetch writes to that buffer; it
    // is moved there only when the function is done.
    XbValue out;
    row_.fn(a, out, ExpResult);
    BufVar = std::move(out);
  }

 private:
  const Row& row_;
};

// One class serves all the built-in variables, with which_ choosing the value: 0 is true, 1 is
// false and anything else is pi.
class BuiltInVar : public TxbUserDefFieldVar {
 public:
  BuiltInVar(const char* name, int which) : TxbUserDefFieldVar(name), which_(which) {}
  void FieldVarResult(XbValue& BufVar, TxbExpResultType& ExpResult) override {
    switch (which_) {
      case 0:
        BufVar = XbValue::OfBool(true);
        ExpResult = rtBoolean;
        break;
      case 1:
        BufVar = XbValue::OfBool(false);
        ExpResult = rtBoolean;
        break;
      default:
        BufVar = XbValue::OfNumber(static_cast<double>(kPi));
        ExpResult = rtFloat;
        break;
    }
  }

 private:
  int which_;
};

TxbFunctionReg* gFunctions = nullptr;
TxbFieldVarReg* gVariables = nullptr;
std::once_flag gStartOnce;

}  // namespace

void XbStartExpressionLibrary() {
  // Threads that arrive during the first call wait until the registries are filled. If filling
  // throws, the flag stays unset and the next call runs it again.
  std::call_once(gStartOnce, [] {
    gVariables = new TxbFieldVarReg();
    gFunctions = new TxbFunctionReg();
    gVariables->RegisterFieldVar(new BuiltInVar("TRUE", 0));
    gVariables->RegisterFieldVar(new BuiltInVar("FALSE", 1));
    gVariables->RegisterFieldVar(new BuiltInVar("PI", 2));
    // The loop variable must stay a reference: LibraryFunction keeps the address of the row, and a
    // copy would be gone after each pass.
    for (const Row& row : kLibrary) gFunctions->RegisterFunction(new LibraryFunction(row));
  });
}

// Starts the library itself, so callers may use the registry without an earlier start call; later
// calls cost only the check of the flag.
TxbFunctionReg& XBFUNCTIONREGISTRY() {
  XbStartExpressionLibrary();
  return *gFunctions;
}

TxbFieldVarReg& XBVARIABLEREGISTRY() {
  XbStartExpressionLibrary();
  return *gVariables;
}

}  // namespace vantrel
