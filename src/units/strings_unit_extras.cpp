// REGISTER_STRINGS: the extras of the unit "strings": escaping, numbers in
// English words, radio-alphabet words, filters, Base64, the wildcard
// matcher and line reading out of a text buffer.
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "rtl/text_format.h"
#include "units/unit_decl.h"
#include "units/strings_unit.h"
#include "util/numeric.h"
#include "util/string_util.h"

namespace vantrel {

using SV = std::string_view;

namespace {

// Supplies self-contained text helpers to scripts through one static table of signatures and
// functions. Most take a view and return a new string; the unpacking, appending and line-reading
// ones change the caller's string in place. The number speller splits a comma-grouped integer and
// builds its words from the lowest group upwards. The wildcard matcher is a pair of mutually
// recursive functions, one walking pattern and text together, the other trying the places where
// the text after a star may resume, and their result codes tell an outer star when to give up.
constexpr char kHex[] = "0123456789ABCDEF";

// An escape is the quote character and two hex digits: "a,b" with Chars "," and quote "%" becomes
// "a%2Cb". The quote character is itself escaped, which is what lets UnpackStrEx tell an escape
// from plain text when given the same quote.
std::string PackStrEx(SV s, SV chars, char quote) {
  std::string r;
  r.reserve(s.size());
  for (char c : s) {
    // The cast keeps bytes from 128 up out of the control range; as signed chars they would be
    // negative and get escaped.
    if (static_cast<unsigned char>(c) >= 32 && c != quote && chars.find(c) == SV::npos) {
      r += c;
    } else {
      r += quote;
      r += kHex[static_cast<unsigned char>(c) >> 4];
      r += kHex[static_cast<unsigned char>(c) & 15];
    }
  }
  return r;
}

// Gives -1 for anything but a hex digit. Lower case is accepted although PackStrEx writes upper
// case.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// S is replaced only when every escape is whole.
bool UnpackStrEx(std::string& s, char quote) {
  std::string r;
  r.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != quote) {
      r += s[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" has size 2, so at index 0 the test 2 >= 2 refuses
    // it.
    if (i + 2 >= s.size()) return false;
    const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    r += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  s = std::move(r);
  return true;
}

void AppendStr(std::string& d, SV s) { d += s; }

constexpr const char* kMilitary[26] = {"alpha",  "bravo",   "charlie", "delta",  "echo",    "foxtrot", "golf",
                                       "hotel",  "india",   "juliet",  "kilo",   "lima",    "mike",    "november",
                                       "oscar",  "papa",    "quebec",  "romeo",  "sierra",  "tango",   "uniform",
                                       "victor", "whisky",  "x-ray",   "yankee", "zulu"};

// A letter of either case gives its word and a carriage return, any other character itself and a
// blank: "a1" gives "alpha", CR, "1", blank.
std::string WordExpression(SV s) {
  std::string r;
  for (char c : s) {
    const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    if (u >= 'A' && u <= 'Z') {
      r += kMilitary[u - 'A'];
      r += '\r';
    } else {
      r += u;
      r += ' ';
    }
  }
  return r;
}

// The words in these tables carry their own trailing blank, so the pieces are joined without
// separators.
constexpr const char* kOnes[10] = {"zero ", "one ", "two ", "three ", "four ", "five ", "six ", "seven ", "eight ", "nine "};
constexpr const char* kTeens[10] = {"ten ",     "eleven ",  "twelve ",    "thirteen ", "fourteen ",
                                    "fifteen ", "sixteen ", "seventeen ", "eighteen ", "nineteen "};
constexpr const char* kTens[10] = {"", "", "twenty ", "thirty ", "forty ", "fifty ", "sixty ", "seventy ", "eighty ", "ninety "};
// Index 0 serves inside a group; indexes 1 to 5 are the group's distance from the right end of the
// number.
constexpr const char* kSuffix[6] = {"hundred ", "thousand, ", "million, ", "billion, ", "trillion, ", "quadrillion, "};

// The words of one group of up to three digits; "000" gives "zero ".
std::string Hundreds(std::string g) {
  // Padding gives the three digit positions below a fixed meaning: "7" becomes "007". As a full
  // example, "342" gives "three hundred and forty two ".
  if (g.size() < 3) g.insert(0, 3 - g.size(), '0');
  if (g == "000") return "zero ";
  std::string r;
  const int h = g[0] - '0', t = g[1] - '0', u = g[2] - '0';
  if (h > 0) {
    r += kOnes[h];
    r += kSuffix[0];
    if (t != 0 || u != 0) r += "and ";
  }
  // From ten to nineteen the last digit selects the whole word, so the function returns before
  // that digit could be spoken again.
  if (t == 1) {
    r += kTeens[u];
    return r;
  }
  if (t >= 2) r += kTens[t];
  if (u > 0) r += kOnes[u];
  return r;
}

}  // namespace

std::string ConvertToWords(double n, bool useCurrency) {
  if (!std::isfinite(n)) return "ERROR:";
  const bool negative = n < 0;
  const double a = std::fabs(n);
  // The bound is 2 to the 63rd; converting a double this large to int64_t would be undefined.
  if (a >= 9223372036854775808.0) return "ERROR:";
  const double whole = std::trunc(a);
  const std::string intPart = INTEGER64TOCOMMASTR(static_cast<int64_t>(whole));
  std::vector<std::string> groups;
  // Splits at the commas, highest group first: "1,234,567" gives "1", "234" and "567".
  for (std::size_t b = 0;;) {
    const std::size_t c = intPart.find(',', b);
    groups.push_back(intPart.substr(b, c == std::string::npos ? std::string::npos : c - b));
    if (c == std::string::npos) break;
    b = c + 1;
  }
  // The suffix table reaches quadrillions, which is the sixth group. A value of 1e18 has seven
  // groups and would read past its end.
  if (groups.size() > 6) return "ERROR:";
  const std::string fraction = FormatFloat(".#########", static_cast<long double>(a) - static_cast<long double>(whole));
  // Drops the leading point and keeps at most eight of the up to nine digits, so 0.5 leaves "5". A
  // lone point means there is no fraction.
  const std::string decPart = fraction.size() > 1 ? fraction.substr(1, 8) : std::string();
  std::string text = Hundreds(groups.back());
  if (groups.size() > 1) {
    // Zero is spoken when it is the whole number, but not as the tail of a larger one: 1000 is
    // "one thousand ".
    if (groups.back() == "000") text.clear();
    for (std::size_t k = 1; k < groups.size(); ++k) {
      const std::string& g = groups[groups.size() - 1 - k];
      if (g == "000") continue;  // a group of zeros adds neither words nor suffix
      // Higher groups are put in front as k moves left, so kSuffix[k] always names the group just
      // read.
      text = Hundreds(g) + kSuffix[k] + text;
    }
  }
  const std::size_t comma = text.rfind(',');
  // Removes a comma that ends the text, as in "one thousand, ", but leaves one between groups, as
  // in "one thousand, two ".
  if (comma != std::string::npos && text.size() >= 2 && comma == text.size() - 2) text.erase(comma, 1);
  if (useCurrency && !decPart.empty()) {
    if (!text.empty()) text += "dollars and ";
    std::string cents = decPart;
    // A single digit means tenths: 0.5 dollars is "50", fifty cents. Further digits are cut and
    // not rounded, so 0.129 gives twelve cents.
    if (cents.size() == 1) cents += '0';
    text += Hundreds(cents.substr(0, 2)) + "cents.";
  } else if (useCurrency) {
    if (!text.empty()) text += "dollars.";
  } else if (!decPart.empty()) {
    text += "decimal ";
    // Decimals are read digit by digit: 2.05 ends in "decimal zero five ".
    for (char d : decPart) text += kOnes[d - '0'];
  }
  if (negative) text = (useCurrency ? "minus " : "negative ") + text;
  return text;
}

// ---- The wildcard matcher ------------------------------------------------------------

namespace {

// IsMatch cares only about Match, but MatchAfterStar also needs TextEnded kept apart from the
// other failures to stop its search.
enum class TMatch { None, TextEnded, PatternEnded, Mismatch, MalformedSet, SetRefused, Match };

TMatch MatchAfterStar(SV p, std::size_t pi, SV t, std::size_t ti);

TMatch Matche(SV p, std::size_t pi, SV t, std::size_t ti) {
  while (pi < p.size()) {
    // With the text used up, the remaining pattern matches only if it is a single star: "ab*"
    // matches "ab", while "ab?" does not.
    if (ti >= t.size()) return p.substr(pi) == "*" ? TMatch::Match : TMatch::TextEnded;
    const char c = p[pi];
    if (c == '*') return MatchAfterStar(p, pi, t, ti);
    if (c == '[') {
      ++pi;
      bool invert = false;
      if (pi < p.size() && (p[pi] == '!' || p[pi] == '^')) {
        invert = true;
        ++pi;
      }
      if (pi >= p.size() || p[pi] == ']') return TMatch::MalformedSet;
      bool accepted = false;
      const unsigned char tc = static_cast<unsigned char>(t[ti]);
      // Stops at the first item that fits, which may leave pi in the middle of the set; the skip
      // to the closing bracket below makes up for that.
      while (!accepted) {
        if (pi >= p.size()) return TMatch::MalformedSet;
        if (p[pi] == ']') break;
        unsigned char lo = static_cast<unsigned char>(p[pi]), hi = lo;
        ++pi;
        if (pi < p.size() && p[pi] == '-') {
          ++pi;
          // A range without an upper end, such as "[a-]", is malformed.
          if (pi >= p.size() || p[pi] == ']') return TMatch::MalformedSet;
          hi = static_cast<unsigned char>(p[pi]);
          ++pi;
        }
        // Reversed bounds are accepted, so "[z-a]" means the same as "[a-z]".
        if (lo > hi) std::swap(lo, hi);
        if (tc >= lo && tc <= hi) accepted = true;
      }
      // Covers both refusals: "x" against "[a-c]" is false and false, "b" against "[!a-c]" is true
      // and true.
      if (accepted == invert) return TMatch::SetRefused;
      while (pi < p.size() && p[pi] != ']') ++pi;
      // Even when a character has already fitted, a set that is never closed is malformed.
      if (pi >= p.size()) return TMatch::MalformedSet;
      ++pi;
      ++ti;
      continue;
    }
    if (c != '?' && c != t[ti]) return TMatch::Mismatch;
    ++pi;
    ++ti;
  }
  // The match must cover the whole text, so leftover characters are a failure.
  return ti < t.size() ? TMatch::PatternEnded : TMatch::Match;
}

TMatch MatchAfterStar(SV p, std::size_t pi, SV t, std::size_t ti) {
  // Takes the whole run of wildcards at once. Stars add nothing, but each question mark uses up
  // one character, so "*?*?" needs at least two.
  while (pi < p.size() && (p[pi] == '*' || p[pi] == '?')) {
    if (p[pi] == '?') {
      if (ti >= t.size()) return TMatch::TextEnded;
      ++ti;
    }
    ++pi;
  }
  if (pi >= p.size()) return TMatch::Match;
  const char next = p[pi];
  for (; ti < t.size(); ++ti) {
    // A literal can only start where it occurs, which spares most recursive calls; a set must be
    // tried at each place.
    if (next != t[ti] && next != '[') continue;
    const TMatch m = Matche(p, pi, t, ti);
    // The rest of the pattern ran out of text from here: it does from every
    // later place too, which has less (without this stop, each further star
    // multiplied the tries by the text's length).
    if (m == TMatch::Match || m == TMatch::TextEnded) return m;
  }
  return TMatch::TextEnded;
}

}  // namespace

bool IsMatch(SV pattern, SV text, bool caseInsensitive) {
  if (caseInsensitive) {
    // Named strings are needed because Matche works on views. Lowering the pattern also lowers its
    // set bounds, so "[A-C]" is compared as "[a-c]".
    const std::string p = LowerAscii(std::string(pattern)), t = LowerAscii(std::string(text));
    return Matche(p, 0, t, 0) == TMatch::Match;
  }
  return Matche(pattern, 0, text, 0) == TMatch::Match;
}

namespace {

bool Matches(SV pattern, SV s, bool ci) { return IsMatch(pattern, s, ci); }
std::string ConvertToWordsS(double n, bool c) { return ConvertToWords(n, c); }

// Keeps ASCII letters and digits alone, so blanks and the bytes of accented letters vanish along
// with punctuation.
std::string RemovePunctuation(SV s) {
  std::string r;
  for (char c : s)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) r += c;
  return r;
}

std::string StrReadLn(std::string& s) {
  const std::size_t e = s.find_first_of("\r\n");
  if (e == std::string::npos) {
    std::string all = std::move(s);
    // A moved-from string has an unspecified value, so it is cleared to show the caller that the
    // buffer is used up.
    s.clear();
    return all;
  }
  std::string line = s.substr(0, e);
  std::size_t rest = e + 1;
  // Steps over the rest of a two-character break: "a", CR, LF, "b" returns "a" and leaves "b".
  if (rest < s.size() && s[rest] == '\r') ++rest;
  if (rest < s.size() && s[rest] == '\n') ++rest;
  s.erase(0, rest);
  return line;
}
std::string StrReadCR(std::string& s) { return FETCH(s, "\r"); }
std::string StrReadLF(std::string& s) { return FETCH(s, "\n"); }
std::string StrReadCRLF(std::string& s) { return FETCH(s, "\r\n"); }
// The length is given because a plain "\0" literal would convert to an empty string.
std::string StrReadNull(std::string& s) { return FETCH(s, std::string(1, '\0')); }

std::string SortLettersS(SV s) { return SORTLETTERS(std::string(s)); }
std::string ReplaceCharS(SV s, char a, char b) { return REPLACECHAR(std::string(s), a, b); }
std::string ToBase64(SV s) { return STRINGTOBASE64(s); }
std::string FromBase64(SV s) { return BASE64TOSTRING(s); }
std::string AlphaOnlyS(SV s) { return ALPHAONLY(std::string(s)); }
std::string SpacesOnlyS(SV s) { return SPACESONLY(std::string(s)); }
std::string OnlyNumericS(SV s) { return ONLYNUMERICSTRING(std::string(s)); }
bool IsNumericS(SV s) { return ISNUMERICSTRING(std::string(s)); }
std::string ReverseString(SV s) { return std::string(s.rbegin(), s.rend()); }
std::string AlphaNumSpacesS(SV s) { return ALPHANUMERICSPACESONLY(std::string(s)); }
std::string AlphaNumSpacesPunctS(SV s) { return ALPHANUMERICSPACESPUNCTUATIONONLY(std::string(s)); }

#define FUNC VANTREL_UNIT_FUNC
#define PROC VANTREL_UNIT_PROC

}  // namespace

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> StringsExtrasRows() {
  // Initialised once and kept until the program ends, so the returned span stays valid.
  static const TUnitRow rows[] = {
      FUNC("PackStrEx(const S,Chars:String;QuoteChar:Char):String", PackStrEx),
      FUNC("UnpackStrEx(var S:String;QuoteChar:Char):Boolean", UnpackStrEx),
      PROC("AppendStr(var D:String;S:String)", AppendStr),
      FUNC("WordExpression(S:String):String", WordExpression),
      FUNC("ConvertToWords(N:Double;UseCurrency:Boolean):String", ConvertToWordsS),
      FUNC("SortLetters(S:String):String", SortLettersS),
      FUNC("ReplaceChar(S:String;OldCh,NewCh:AnsiChar):String", ReplaceCharS),
      FUNC("StringToBase64(S:String):String", ToBase64),
      FUNC("StrToBase64(S:String):String", ToBase64),
      FUNC("Base64ToString(S:String):String", FromBase64),
      FUNC("Base64ToStr(S:String):String", FromBase64),
      FUNC("AlphaOnly(S:String):String", AlphaOnlyS),
      FUNC("SpacesOnly(S:String):String", SpacesOnlyS),
      FUNC("OnlyNumericString(S:String):String", OnlyNumericS),
      FUNC("IsNumericString(S:String):Boolean", IsNumericS),
      FUNC("ReverseString(S:String):String", ReverseString),
      FUNC("AlphaNumericSpacesOnly(S:String):String", AlphaNumSpacesS),
      FUNC("AlphaNumericSpacesPunctuationOnly(S:String):String", AlphaNumSpacesPunctS),
      FUNC("RemovePunctuation(S:String):String", RemovePunctuation),
      FUNC("Matches(Pattern,S:String;CaseInsensitive:Boolean=True):Boolean", Matches),
      FUNC("StrReadLn(Var S:String):String", StrReadLn),
      FUNC("StrReadCR(Var S:String):String", StrReadCR),
      FUNC("StrReadLF(Var S:String):String", StrReadLF),
      FUNC("StrReadCRLF(Var S:String):String", StrReadCRLF),
      FUNC("StrReadNull(Var S:String):String", StrReadNull),
  };
  // Stops the build when a row is added or dropped without this count being changed too.
  static_assert(std::size(rows) == 25);
  return rows;
}

#undef FUNC
#undef PROC

void REGISTER_STRINGS(TZaroCompiler& C) { RegisterUnitRows(C, StringsExtrasRows()); }

}  // namespace vantrel
