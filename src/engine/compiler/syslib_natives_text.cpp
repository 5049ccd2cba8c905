// Text routines of the system library: conversions between text and
// numbers, hexadecimal texts, case, search and replace, slices, number
// grouping, debug texts, the console line editor and UTF-8.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cwctype>
#include <locale.h>
#include <string>
#include <string_view>

#include "engine/base/engine_layout.h"
#include "engine/compiler/intrinsic_natives.h"
#include "engine/base/native_args.h"
#include "engine/compiler/syslib_natives.h"
#include "rtl/charset.h"
#include "rtl/console_keys.h"
#include "rtl/convert.h"
#include "rtl/currency.h"
#include "rtl/io_result.h"

namespace vantrel {
using namespace native;

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Changes ASCII letters and no other byte, whatever the locale. Bytes from 128 up pass through, so
// multi-byte UTF-8 sequences stay intact.
inline char UpAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
inline char LoAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }
// Returns -1 for a character that is not a hexadecimal digit, and the callers treat that
// differently: HexOut writes a zero byte, HexToInteger counts it as 0, and ValInt32 stops and
// reports its position.
inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = UpAscii(c);
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Null means that no routine is set, and _ZaroCleanStr then returns its text unchanged. It is
// atomic so that setting it on one thread while another loads it is no data race.
std::atomic<TCleanStrRoutine> g_clean_str{nullptr};

// The copy rules of Copy(S, Start, Count): a start below 1 counts from 1, a
// count past the end is cut.
std::string_view CopyOf(std::string_view s, int64_t start, int64_t count) {
  // Raising the start does not shorten the count: CopyOf("abcd", 0, 2) gives "ab", not "a".
  if (start < 1) start = 1;
  const auto len = static_cast<int64_t>(s.size());
  if (count <= 0 || start > len) return {};
  // len - start + 1 is what remains from start on: length 5, start 4 and count 10 leave 2.
  // Comparing count with that avoids the sum start + count, which could overflow. The view
  // returned points into the storage of s and is valid no longer than that.
  return s.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(std::min(count, len - start + 1)));
}

}  // namespace

// ---- Utility operations --------------------------------------------------------------

std::string HexDumpNoSpacing(std::string_view S) {
  std::string out;
  out.reserve(S.size() * 2);
  for (const char c : S) {
    // Where char is signed, a byte such as 0xE9 is negative, and shifting it directly would give a
    // negative index into kHexDigits.
    const auto b = static_cast<unsigned char>(c);
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
  }
  return out;
}

std::string HexOut(std::string_view S) {
  std::string out;
  out.reserve(S.size() / 2);
  // Reads whole pairs, so an odd last character is dropped: "414" gives "A". A pair with a bad
  // digit still produces one byte, a zero, which keeps the output length at half the input length
  // and later bytes in place.
  for (std::size_t i = 0; i + 1 < S.size(); i += 2) {
    const int hi = HexValue(S[i]), lo = HexValue(S[i + 1]);
    out += hi < 0 || lo < 0 ? '\0' : static_cast<char>(hi * 16 + lo);
  }
  return out;
}

int32_t HexToInteger(std::string_view S) noexcept {
  uint32_t sum = 0, weight = 1;
  // Works from the last digit to the first, so the weight of a digit depends on its distance from
  // the end. A bad character adds nothing but still takes up a place: "1G2" is 256 + 0 + 2 = 258.
  for (std::size_t i = S.size(); i-- > 0;) {
    const int v = HexValue(S[i]);
    if (v > 0) sum += static_cast<uint32_t>(v) * weight;
    // After eight digits the weight wraps from 16^7 to 0, so digits further left have no effect
    // and the result is the lowest 32 bits. "FFFFFFFF" comes back as -1.
    weight *= 16;
  }
  return static_cast<int32_t>(sum);
}

std::string StringReplace(std::string_view S, std::string_view Old, std::string_view New, bool All,
                              bool IgnoreCase) {
  // An empty Old would match at each position and advance i by 0, so the loop below would not end.
  if (Old.empty()) return std::string(S);
  // Does no bounds check of its own; the loop tests i + Old.size() against S.size() before calling
  // it.
  auto match_at = [&](std::size_t i) {
    for (std::size_t k = 0; k < Old.size(); ++k) {
      const char a = S[i + k], b = Old[k];
      if (IgnoreCase ? UpAscii(a) != UpAscii(b) : a != b) return false;
    }
    return true;
  };
  std::string out;
  std::size_t i = 0;
  bool replaced = false;
  while (i < S.size()) {
    // After a match the scan goes on behind it in S, so inserted text is not searched again and
    // matches do not overlap: replacing "aa" by "a" in "aaaa" gives "aa". Without All, the first
    // replacement sets replaced and the rest is copied as it stands.
    if ((All || !replaced) && i + Old.size() <= S.size() && match_at(i)) {
      out += New;
      i += Old.size();
      replaced = true;
    } else {
      out += S[i++];
    }
  }
  return out;
}

// Cuts the first field off S and returns it, so repeated calls walk through a list: "a,b,c"
// returns "a" and leaves "b,c". With no delimiter found, or an empty one, the whole text is
// returned and S becomes empty. "a" and "a," therefore leave the same empty S, and a trailing
// empty field cannot be told apart.
std::string FetchDelimited(std::string& S, std::string_view Delim) {
  const std::size_t at = Delim.empty() ? std::string::npos : S.find(Delim);
  std::string head;
  if (at == std::string::npos) {
    head.swap(S);
  } else {
    head = S.substr(0, at);
    S.erase(0, at + Delim.size());
  }
  return head;
}

void SetCleanStrRoutine(TCleanStrRoutine Routine) { g_clean_str.store(Routine); }

// ---- Text and number conversion ------------------------------------------------------

void _ZaroStr(PParamArray Params) { PutStr(Params[1], IntToStr(Arg<int32_t>(Params, 0))); }
void _ZaroStrToHex(PParamArray Params, void* Result) { PutStr(Result, HexDumpNoSpacing(ArgStr(Params, 0))); }
void _ZaroHexToStr(PParamArray Params, void* Result) { PutStr(Result, HexOut(ArgStr(Params, 0))); }
void _ZaroHexToInt(PParamArray Params, void* Result) { Put<int32_t>(Result, HexToInteger(ArgStr(Params, 0))); }
void _ZaroCleanStr(PParamArray Params, void* Result) {
  const std::string s(ArgStr(Params, 0));
  // Loaded once into a local, so the null test and the call use the same pointer even if
  // SetCleanStrRoutine runs in between.
  const TCleanStrRoutine routine = g_clean_str.load();
  PutStr(Result, routine ? routine(s) : s);
}

// Leading blanks, a sign, then decimal digits or "$", "0x" and hexadecimal
// digits; the value must fit 32 bits signed.
int32_t ValInt32(std::string_view S, int32_t& Code) noexcept {
  // Code reports the outcome: 0 for success, otherwise the 1-based position of the character that
  // stopped the reading, with 0 as the value. "12x" gives Code 3. Blanks are skipped in front
  // only, so a trailing one counts as a bad character.
  std::size_t i = 0;
  while (i < S.size() && (S[i] == ' ' || S[i] == '\t')) ++i;
  bool negative = false;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) negative = S[i++] == '-';
  int base = 10;
  if (i < S.size() && S[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // No digits follow the blanks, sign or prefix. The position reported is one past the end: 1 for
  // an empty text, 2 for "$".
  if (i >= S.size()) {
    Code = static_cast<int32_t>(i + 1);
    return 0;
  }
  // Hexadecimal digits may fill all 32 bits, so "$FFFFFFFF" is accepted and reads as -1. Decimal
  // magnitudes reach 2147483648 with a minus sign and one less without.
  const uint64_t limit = base == 16 ? 0xFFFFFFFFu : (negative ? 2147483648u : 2147483647u);
  uint64_t v = 0;
  for (; i < S.size(); ++i) {
    const int d = base == 16 ? HexValue(S[i]) : (S[i] >= '0' && S[i] <= '9' ? S[i] - '0' : -1);
    // The limit is checked before v changes, so v stays below 2^32 and the product with 16 cannot
    // overflow 64 bits. "2147483648" without a sign fails at its last digit and gives Code 10.
    if (d < 0 || v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d) > limit) {
      Code = static_cast<int32_t>(i + 1);
      return 0;
    }
    v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
  }
  Code = 0;
  // Negating in unsigned arithmetic also covers the lowest value: for v = 2147483648 the low 32
  // bits are 0x80000000, which is -2147483648 as int32_t.
  const auto bits = static_cast<uint32_t>(negative ? 0 - v : v);
  return static_cast<int32_t>(bits);
}
namespace {
// CodeT has to match the size of the caller's code variable, since Put writes that many bytes
// through Params[2]. The value is stored on failure too, as 0, so the code is what tells an error
// from a real zero.
template <typename CodeT>
void ValInto(PParamArray Params) {
  int32_t code = 0;
  const int32_t v = ValInt32(ArgStr(Params, 0), code);
  Put<int32_t>(Params[1], v);
  Put<CodeT>(Params[2], static_cast<CodeT>(code));
}
}  // namespace
void _ZaroValWord(PParamArray Params) { ValInto<uint16_t>(Params); }
void _ZaroValLongint(PParamArray Params) { ValInto<int32_t>(Params); }

// ---- Case, search, replace -------------------------------------------------------------

void _ZaroUpperCase(PParamArray Params, void* Result) {
  std::string s(ArgStr(Params, 0));
  for (char& c : s) c = UpAscii(c);
  PutStr(Result, s);
}
void _ZaroLowerCase(PParamArray Params, void* Result) {
  std::string s(ArgStr(Params, 0));
  for (char& c : s) c = LoAscii(c);
  PutStr(Result, s);
}
void _ZaroUpCaseChar(PParamArray Params, void* Result) { Put<char>(Result, UpAscii(Arg<char>(Params, 0))); }
void _ZaroLoCaseChar(PParamArray Params, void* Result) { Put<char>(Result, LoAscii(Arg<char>(Params, 0))); }
// Unicode upper case from the C.UTF-8 locale, never the process locale.
void _ZaroUpCaseWideChar(PParamArray Params, void* Result) {
  // Created on the first call and kept for later ones. If the system cannot supply the locale,
  // newlocale returns null and characters come back unchanged.
  static const locale_t kLocale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  const char16_t c = Arg<char16_t>(Params, 0);
  char16_t up = c;
  // A surrogate is half of a character and has no upper case of its own, so it is passed through.
  if (kLocale != static_cast<locale_t>(nullptr) && (c < 0xD800 || c > 0xDFFF)) {
    const wint_t u = towupper_l(static_cast<wint_t>(c), kLocale);
    // An upper-case form that does not fit in 16 bits cannot be returned in one char16_t; the
    // original character is kept.
    if (u <= 0xFFFF) up = static_cast<char16_t>(u);
  }
  Put<char16_t>(Result, up);
}
void _ZaroStringReplace(PParamArray Params, void* Result) {
  const uint32_t flags = Arg<uint8_t>(Params, 3);  // bit 0 rfReplaceAll, bit 1 rfIgnoreCase
  PutStr(Result, StringReplace(ArgStr(Params, 0), ArgStr(Params, 1), ArgStr(Params, 2), (flags & 1) != 0,
                                   (flags & 2) != 0));
}
void _ZaroPos(PParamArray Params, void* Result) {
  // An empty sub is handled apart because find would report it at index 0, making the result 1;
  // here it counts as not found and gives 0. Positions are 1-based, which leaves 0 free for that.
  const std::string_view sub = ArgStr(Params, 0), src = ArgStr(Params, 1);
  // One character (Pos(',', s), the usual search) is a single scan.
  const std::size_t at = sub.empty()       ? std::string_view::npos
                         : sub.size() == 1 ? src.find(sub[0])
                                           : src.find(sub);
  Put<int32_t>(Result, at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1));
}
void _ZaroLastPos(PParamArray Params, void* Result) {
  // Searches from the end for a single character: '.' in "a.b.c" gives 4. As in _ZaroPos, 0 means
  // not found.
  const std::size_t at = ArgStr(Params, 1).rfind(Arg<char>(Params, 0));
  Put<int32_t>(Result, at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1));
}
void _ZaroCharCount(PParamArray Params, void* Result) {
  const bool fold = Arg<uint8_t>(Params, 2) != 0;
  char c = Arg<char>(Params, 1);
  // The character sought is folded once here, and each character of the text in the loop, so both
  // sides are compared in upper case.
  if (fold) c = UpAscii(c);
  int32_t n = 0;
  for (const char x : ArgStr(Params, 0)) n += (fold ? UpAscii(x) : x) == c;
  Put<int32_t>(Result, n);
}

// ---- Text to number and back ------------------------------------------------------------

// The readings skip blanks as the platform's Val does (rtl/convert.h).

void _ZaroStrToInt(PParamArray Params, void* Result) {
  const std::string_view s = ArgStr(Params, 0);
  Put<int32_t>(Result, ValStrToInt(s));
}
void _ZaroStrToIntDef(PParamArray Params, void* Result) {
  // The text passes through ValBlanksBefore and the second argument is the default handed to the
  // conversion. The float and currency variants below use ValBlanksAround instead.
  Put<int32_t>(Result, StrToIntDef(ValBlanksBefore(ArgStr(Params, 0)), Arg<int32_t>(Params, 1)));
}
void _ZaroStrToInt64(PParamArray Params, void* Result) {
  const std::string_view s = ArgStr(Params, 0);
  Put<int64_t>(Result, ValStrToInt64(s));
}
void _ZaroStrToInt64Def(PParamArray Params, void* Result) {
  Put<int64_t>(Result, StrToInt64Def(ValBlanksBefore(ArgStr(Params, 0)), Arg<int64_t>(Params, 1)));
}
void _ZaroStrToUInt64(PParamArray Params, void* Result) {
  const std::string_view s = ArgStr(Params, 0);
  Put<uint64_t>(Result, ValStrToUInt64(s));
}
void _ZaroStrToUInt64Def(PParamArray Params, void* Result) {
  Put<uint64_t>(Result, StrToUInt64Def(ValBlanksBefore(ArgStr(Params, 0)), Arg<uint64_t>(Params, 1)));
}
void _ZaroStrToFloat(PParamArray Params, void* Result) {
  const std::string_view s = ArgStr(Params, 0);
  StoreExtended(Result, ValStrToFloat(s));
}
void _ZaroStrToFloatDef(PParamArray Params, void* Result) {
  StoreExtended(Result, StrToFloatDef(ValBlanksAround(ArgStr(Params, 0)), ArgExtended(Params, 1)));
}
void _ZaroStrToCurr(PParamArray Params, void* Result) {
  const std::string_view s = ArgStr(Params, 0);
  Put<Currency>(Result, ValStrToCurr(s));
}
void _ZaroStrToCurrDef(PParamArray Params, void* Result) {
  Put<Currency>(Result, StrToCurrDef(ValBlanksAround(ArgStr(Params, 0)), Arg<Currency>(Params, 1)));
}
bool StrToBool(std::string_view S) noexcept {
  // The one number taken as true is "1"; "2" is false here, while _ZaroStrToBoolDef treats it as
  // true. Text that is not recognised is false, and blanks are not removed, so " yes" is false as
  // well.
  if (S == "1") return true;
  std::string up(S);
  for (char& c : up) c = UpAscii(c);
  return up == "Y" || up == "YES" || up == "T" || up == "TRUE";
}
void _ZaroStrToBool(PParamArray Params, void* Result) { PutEvalBool(Result, StrToBool(ArgStr(Params, 0))); }
void _ZaroBoolToStr(PParamArray Params, void* Result) {
  PutStr(Result, Arg<int32_t>(Params, 0) != 0 ? "True" : "False");
}
void _ZaroBoolAsStr(PParamArray Params, void* Result) {
  // Selects the argument to return: slot 1 holds the text for true, slot 2 the text for false.
  PutStr(Result, ArgStr(Params, Arg<int32_t>(Params, 0) != 0 ? 1 : 2));
}
// The run-time's text-to-boolean conversion: "True" and "False" in any case,
// or a number (non-zero is true); Default for any other text.
void _ZaroStrToBoolDef(PParamArray Params, void* Result) {
  const std::string_view s = ArgStr(Params, 0);
  std::string up(s);
  for (char& c : up) c = UpAscii(c);
  // The default is set first and stays when none of the branches below applies. "Y" and "T", which
  // StrToBool accepts, are neither words nor numbers here and so give the default, while "0.0"
  // gives false.
  bool value = Arg<int32_t>(Params, 1) != 0;
  Extended number = 0;
  if (up == "TRUE") {
    value = true;
  } else if (up == "FALSE") {
    value = false;
  } else if (TryStrToFloat(s, number)) {
    value = number != 0;
  }
  PutEvalBool(Result, value);
}

// ---- Console line input and slices -----------------------------------------------------

void _ZaroReadLn(PParamArray Params, void* Result) {
  if (!EngineKeepsPositions()) RaiseIoError(kIoNotOpenForInput);
  const int64_t maxch = Arg<int32_t>(Params, 0);
  const bool escexit = Arg<uint8_t>(Params, 1) != 0, tabadvance = Arg<uint8_t>(Params, 2) != 0;
  // What was written so far goes out first, and so does the echo: a write
  // that fails (a reader gone from the pipe, a full device) raises as any
  // output does, instead of a loop of reads and writes that never ends.
  // Keys typed on a terminal show as they come; the echo of other input
  // goes out in pieces of a few kilobytes and with the line (a write for
  // every byte made piped input slow).
  FlushOutput();
  const bool typed = StdinIsTerminal();
  std::string pending;
  const std::string line = ConsoleReadLineStdin(
      [typed, &pending](std::string_view echo) {
        pending += echo;
        if (typed || pending.size() >= 4096) {
          WriteOutput(pending);
          pending.clear();
          FlushOutput();
        }
      },
      maxch, escexit, tabadvance);
  // For input that is not typed, up to 4095 bytes of echo can still be waiting when the line ends;
  // without this write they would be lost.
  WriteOutput(pending);
  FlushOutput();
  PutStr(Result, line);
}
void _ZaroLeft(PParamArray Params, void* Result) { PutStr(Result, CopyOf(ArgStr(Params, 0), 1, Arg<int32_t>(Params, 1))); }
void _ZaroMid(PParamArray Params, void* Result) {
  PutStr(Result, CopyOf(ArgStr(Params, 0), Arg<int32_t>(Params, 1), Arg<int32_t>(Params, 2)));
}
void _ZaroRight(PParamArray Params, void* Result) {
  const std::string_view s = ArgStr(Params, 0);
  const int64_t bytes = Arg<int32_t>(Params, 1);
  // Places the start so that the last bytes characters remain: length 5 and bytes 2 start at 4.
  // Asking for more than there is makes the start less than 1, which CopyOf raises to 1, so the
  // whole text is returned. A zero or negative count gives an empty text.
  PutStr(Result, CopyOf(s, static_cast<int64_t>(s.size()) - bytes + 1, bytes));
}
void _ZaroSpace(PParamArray Params, void* Result) {
  const int32_t n = Arg<int32_t>(Params, 0);
  // A negative n converted to size_t would be an enormous length, so it is replaced by 0.
  PutStr(Result, std::string(n > 0 ? static_cast<std::size_t>(n) : 0, ' '));
}
void _ZaroLengthAsStr(PParamArray Params, void* Result) {
  PutStr(Result, IntToStr(static_cast<int64_t>(ArgStr(Params, 0).size())));
}

// ---- Grouping and debug text ---------------------------------------------------------

// Commas in front of every third character from the right, the minus sign
// not counted; the characters are not tested for digits.
std::string CommaGroup(std::string_view S) {
  const auto n = static_cast<int64_t>(S.size());
  const bool negative = !S.empty() && S[0] == '-';
  // The sign is left out of the count: "-123" gives (4 - 2) / 3 = 0 commas, where (4 - 1) / 3
  // would allow one and produce "-,123". "1234567" gets (7 - 1) / 3 = 2.
  const int64_t commas = n <= 0 ? 0 : (negative ? (n - 2) / 3 : (n - 1) / 3);
  // A comma before the character at n - 3k for k = 1 .. commas, in one pass.
  std::string out;
  out.reserve(static_cast<std::size_t>(n + commas));
  for (int64_t i = 0; i < n; ++i) {
    const int64_t left = n - i;
    // left is the number of characters from here to the end. In "1234567" it is 6 at the 2 and 3
    // at the 5, giving "1,234,567". The upper bound stops a comma in front of the first digit: for
    // "123" left is 3, but commas is 0.
    if (left % 3 == 0 && left / 3 >= 1 && left / 3 <= commas) out += ',';
    out += S[static_cast<std::size_t>(i)];
  }
  return out;
}
void _ZaroIntToCommaStr(PParamArray Params, void* Result) {
  PutStr(Result, CommaGroup(IntToStr(Arg<int64_t>(Params, 0))));
}
void _ZaroStrToCommaStr(PParamArray Params, void* Result) { PutStr(Result, CommaGroup(ArgStr(Params, 0))); }
void _ZaroBetween(PParamArray Params, void* Result) {
  const int32_t c = Arg<int32_t>(Params, 0), l = Arg<int32_t>(Params, 1), h = Arg<int32_t>(Params, 2);
  // Both bounds are included; with l greater than h the result is false for any c.
  PutBoolean(Result, l <= c && c <= h);
}
void _ZaroDebugStr(PParamArray Params, void* Result) {
  std::string out;
  for (const char c : ArgStr(Params, 0)) {
    const auto b = static_cast<unsigned char>(c);
    // Other bytes, the space among them, appear as two hexadecimal digits in angle brackets: "a b"
    // becomes "a<20>b". A "<" in the text is copied as it is, so the output cannot always be
    // turned back into the input.
    if (b >= 33 && b <= 127) {
      out += c;
    } else {
      out += '<';
      out += kHexDigits[b >> 4];
      out += kHexDigits[b & 15];
      out += '>';
    }
  }
  PutStr(Result, out);
}

// ---- UTF-8 ---------------------------------------------------------------------------

void _ZaroUTF8Encode(PParamArray Params, void* Result) {
  const std::u16string_view u = UStrView(Params[0]);
  std::string bytes(Utf16ToUtf8Length(u), '\0');
  // Utf16ToUtf8 returns the end of what it wrote, and the buffer sized beforehand is cut to that
  // length.
  bytes.resize(static_cast<std::size_t>(Utf16ToUtf8(u, bytes.data()) - bytes.data()));
  // The text is stored together with the UTF-8 code page, which marks how its bytes are to be
  // read.
  AStrSetText(Result, bytes, kCodePageUtf8);
}
void _ZaroUTF8Decode(PParamArray Params, void* Result) {
  const std::u16string text = Utf8ToUtf16String(ArgStr(Params, 0));
  UStrSetText(Result, text);
}

}  // namespace vantrel
