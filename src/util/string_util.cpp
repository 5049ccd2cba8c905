/*
 * Stateless text helpers for byte strings: number parsing, searching, cutting, cleaning, padding,
 * hex, wildcard matching, replacing and Base64. Most public functions are thin fronts over a few
 * shared workers: FetchAt cuts tokens off a string, CollapseFilter cleans text, HexOf writes
 * dumps, and STRINGREPLACE serves the line-end and tab routines. Bytes are compared or used as
 * table indexes through unsigned char where codes above 127 matter. Searches work with 0-based
 * offsets inside and add 1 on return, so that 0 can mean not found. Most results are new strings;
 * the Fetch family and INVERSESTRING change their argument instead.
 */
#include "util/string_util.h"

#include <algorithm>
#include <cstring>

#include "rtl/convert.h"
#include "util/ascii_chars.h"

namespace vantrel {

namespace {

// A character's index is its 6-bit value. BASE64TOSTRING builds its reverse table from this same
// array, so the two directions cannot drift apart.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

inline char Low(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
inline bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Output of CLEANCHAR for codes 0-31 and 128-255; codes 32-127 pass unchanged.
constexpr char kCtlChars[] = "oooooooooXoollo><|!Pg*|^v><-^v  ";
constexpr char kHiChars[] =
    "CueaaaageeeiiiAAEaaooouuyOUcLYPfarounNao?--//!<>***|||||||||||||"
    "|--|-+||||=+|=++-=--==-||||*****abcnEduto0nd80En=+><fj/~oo.vn2* ";
// 32 and 128 entries plus the terminator. CLEANCHAR indexes with c and c - 128 without a bounds
// check, so a shorter table would be read past its end.
static_assert(sizeof(kCtlChars) == 33);
static_assert(sizeof(kHiChars) == 129);

// OEM/ANSI pairs: ASCIITOOEM maps first to second, OEMTOASCII the reverse.
constexpr unsigned char kOemPairs[][2] = {{129, 252}, {132, 228}, {142, 196}, {148, 246},
                                          {153, 214}, {154, 220}, {225, 223}};

// Each byte that stands at index FROM of a pair becomes the pair's other byte.
std::string MapOemPairs(std::string s, int from) {
  // A byte already in the target column passes unchanged, so mapping there and back can alter
  // text: with FROM 0 both 129 and 252 give 252, and the way back makes both 129.
  for (char& c : s)
    for (const auto& p : kOemPairs)
      if (static_cast<unsigned char>(c) == p[from]) {
        c = static_cast<char>(p[1 - from]);
        break;
      }
  return s;
}

// Keeps characters of the keep-set; each run of others becomes one blank; then TRIM.
template <class Keep>
std::string CollapseFilter(const std::string& src, Keep keep) {
  std::string out;
  out.reserve(src.size());
  // Starts false, so leading rejected characters do produce a blank; the closing TRIM removes it,
  // as it does one at the end. With letters kept, "1ab--c2" becomes " ab c " and then "ab c".
  bool lastBlank = false;
  for (char c : src) {
    if (keep(static_cast<unsigned char>(c))) {
      out += c;
      lastBlank = false;
    } else {
      if (!lastBlank) out += ' ';
      lastBlank = true;
    }
  }
  return TRIM(out);
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::string FetchAt(std::string& s, size_t p, size_t delimLen) {
  // No delimiter: the whole text is the token. Clearing s is needed because a moved-from string
  // has no guaranteed content, and callers rely on it being empty to end their loop.
  if (p == std::string::npos) {
    std::string all = std::move(s);
    s.clear();
    return all;
  }
  std::string token = s.substr(0, p);
  // The delimiter goes with the token: "a,b,c" cut at offset 1 with length 1 returns "a" and
  // leaves "b,c".
  s.erase(0, p + delimLen);
  return token;
}

std::string HexOf(const unsigned char* p, size_t n, bool spaced) {
  std::string out;
  out.reserve(n * (spaced ? 3 : 2));
  for (size_t i = 0; i < n; ++i) {
    out += kHexDigits[p[i] >> 4];
    out += kHexDigits[p[i] & 15];
    // The blank follows each byte, the last one included: bytes 1 and 16 give "01 10 ". That is
    // why three characters per byte are reserved.
    if (spaced) out += ' ';
  }
  return out;
}

// Segment search of WILDCOMPARE: 0-based offset of the first match at or
// after `from`, or npos.  A '?' matches any character; '_' is literal.
size_t FindSegment(const std::string& seg, const std::string& src, size_t from) {
  // WILDCOMPARE squeezes runs of stars first, so it never asks for an empty segment between two of
  // them.
  if (seg.empty()) return std::string::npos;
  if (seg.find('?') == std::string::npos) return src.find(seg, from);
  // Plain trial at each offset, since find cannot handle '?'. Writing the bound as a sum avoids an
  // unsigned underflow when seg is longer than src.
  for (size_t start = from; start + seg.size() <= src.size(); ++start) {
    size_t k = 0;
    while (k < seg.size() && (seg[k] == '?' || seg[k] == src[start + k])) ++k;
    if (k == seg.size()) return start;
  }
  return std::string::npos;
}

}  // namespace

std::string UpperAscii(std::string S) {
  for (char& c : S) c = UpperAscii(c);
  return S;
}

std::string LowerAscii(std::string S) {
  for (char& c : S) c = Low(c);
  return S;
}

bool ISCHARALPHA(char C) { return IsLetter(C); }
bool ISCHARALPHANUMERIC(char C) { return IsLetter(C) || IsDigit(C); }

// Takes the leading run only and does not check that it forms a number: "1-2.3x4" gives "1-2.3",
// and "x4" gives "".
std::string ONLYNUMERICSTRING(const std::string& S) {
  size_t n = 0;
  while (n < S.size() && (IsDigit(S[n]) || S[n] == '-' || S[n] == '.')) ++n;
  return S.substr(0, n);
}

uint32_t STRINGTOADDRESS(const std::string& S) {
  uint64_t v;
  // Parsed in 64 bits so that a value above 32 bits yields 0 instead of being cut to its low half.
  // v is read only after the parse succeeded.
  return TryStrToUInt64(S, v) && v <= 0xFFFFFFFFu ? static_cast<uint32_t>(v) : 0;
}

// As the run-time library's Val reads it: blanks and tabs before the number
// are passed over.
int32_t STRINGTOINTEGER(const std::string& S) {
  const std::size_t start = S.find_first_not_of(" \t");
  return start == std::string::npos ? 0 : StrToIntDef(std::string_view(S).substr(start), 0);
}

// A negative number comes back as its two's complement: "-1" gives the largest uint64_t.
uint64_t STRINGTOINTEGER64(const std::string& S) { return static_cast<uint64_t>(StrToInt64(S)); }

uint8_t STRINGTOBINARY(const std::string& S) {
  std::string t = TRIM(S);
  // Zeros on the left keep the last digit at bit 0: "101" becomes "00000101" and gives 5. Of a
  // longer text only the first eight characters count, and anything but '1' reads as 0.
  if (t.size() < 8) t.insert(0, 8 - t.size(), '0');
  uint8_t r = 0;
  for (int i = 0; i < 8; ++i)
    if (t[i] == '1') r = static_cast<uint8_t>(r | (0x80 >> i));
  return r;
}

// Shifting a 64-bit value by 64 or more is undefined in C++, hence the test before the shift.
uint64_t _SHR(uint64_t X, uint8_t Y) { return Y >= 64 ? 0 : X >> Y; }

int32_t QUICKPOS(std::string_view AFINDSTRING, std::string_view ASOURCESTRING) {
  // find reports an empty pattern at offset 0, which would come out as position 1; here it counts
  // as not found.
  if (AFINDSTRING.empty()) return 0;
  size_t p = ASOURCESTRING.find(AFINDSTRING);
  return p == std::string_view::npos ? 0 : static_cast<int32_t>(p + 1);
}

int32_t CHARPOS(char C, std::string_view ASOURCE) {
  size_t p = ASOURCE.find(C);
  return p == std::string_view::npos ? 0 : static_cast<int32_t>(p + 1);
}

int32_t POSLASTCHAR(char CH, std::string_view S) {
  size_t p = S.rfind(CH);
  return p == std::string_view::npos ? 0 : static_cast<int32_t>(p + 1);
}

int32_t INSTRARRAY(const std::string& SEARCHSTR, const std::vector<std::string>& KNOWNCOMMANDS) {
  // Runs from the end so that the first hit is the highest index among duplicates. The test
  // decrements i before the body uses it, which also makes an empty list safe for the unsigned
  // counter.
  for (size_t i = KNOWNCOMMANDS.size(); i-- > 0;)
    if (KNOWNCOMMANDS[i] == SEARCHSTR) return static_cast<int32_t>(i);
  return -1;
}

int32_t PCHARLEN(const char* STR) { return STR ? static_cast<int32_t>(std::strlen(STR)) : 0; }

std::string FETCH(std::string& S, const std::string& SUB) {
  // An empty delimiter would be found at offset 0 and remove nothing, so a caller looping until S
  // is empty would never finish. Passing npos hands over the whole text instead.
  return FetchAt(S, SUB.empty() ? std::string::npos : S.find(SUB), SUB.size());
}

std::string FETCHIGNORE(std::string& S, const std::string& SUB) {
  // The offset found in the upper-cased copy is valid in S because the case change keeps the
  // length. The token is cut from S and so keeps its own case.
  return FetchAt(S, SUB.empty() ? std::string::npos : UpperAscii(S).find(UpperAscii(SUB)), SUB.size());
}

std::string FETCHBYCHAR(std::string& S, char SUB) { return FetchAt(S, S.find(SUB), 1); }

std::string FETCHBYCHARIGNORE(std::string& S, char SUB) {
  const char u = UpperAscii(SUB);
  size_t p = std::string::npos;
  for (size_t i = 0; i < S.size(); ++i)
    if (UpperAscii(S[i]) == u) {
      p = i;
      break;
    }
  return FetchAt(S, p, 1);
}

std::string FETCHBYLENGTH(std::string& S, int32_t LEN) {
  if (LEN <= 0) return std::string();
  // Clamping to the size keeps the offset valid, and the delimiter length 0 means nothing beyond
  // the token is removed.
  return FetchAt(S, std::min(S.size(), static_cast<size_t>(LEN)), 0);
}

std::string PROPERCASE(const std::string& S) {
  std::string r = LowerAscii(S);
  // Going backwards matters: r[i] is tested before it can be capitalised itself. Forwards, a fresh
  // capital would fail the a..z test and capitalise its neighbour too, turning "ab cd" into "Ab
  // CD". Any character other than a letter starts a word, so "it's" gives "It'S".
  for (size_t i = r.size(); i-- > 0;)
    if (!(r[i] >= 'a' && r[i] <= 'z') && i + 1 < r.size()) r[i + 1] = UpperAscii(r[i + 1]);
  if (!r.empty()) r[0] = UpperAscii(r[0]);
  return r;
}

std::string TRIM(const std::string& S) {
  size_t b = S.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  size_t e = S.find_last_not_of(' ');
  return S.substr(b, e - b + 1);
}

// Only the pair is removed; a CR or LF standing alone stays.
std::string NOCRLF(const std::string& S) { return STRINGREPLACE(S, "\r\n", "", rfReplaceAll); }

std::string NOANGLEBRACKETS(const std::string& S) {
  // Strips one outer pair, so "<<a>>" gives "<a>" and "<>" gives "". The size test keeps substr's
  // length from underflowing.
  if (S.size() >= 2 && S.front() == '<' && S.back() == '>') return S.substr(1, S.size() - 2);
  return S;
}

char CLEANCHAR(char INCHAR) {
  const unsigned char c = static_cast<unsigned char>(INCHAR);
  if (c < 32) return kCtlChars[c];
  if (c >= 128) return kHiChars[c - 128];
  return INCHAR;
}

std::string CLEANSTR(const std::string& INSTR) {
  std::string r = INSTR;
  for (char& c : r) c = CLEANCHAR(c);
  return r;
}

std::string ASCIITOOEM(const std::string& S) { return MapOemPairs(S, 0); }
std::string OEMTOASCII(const std::string& S) { return MapOemPairs(S, 1); }

std::string REPLACECHAR(const std::string& S1, char OLDCHAR, char NEWCHAR) {
  std::string r = S1;
  std::replace(r.begin(), r.end(), OLDCHAR, NEWCHAR);
  return r;
}

// CS names the characters to drop, not those to keep.
std::string FILTER(const std::string& S, const QJCHARSET& CS) {
  std::string r;
  r.reserve(S.size());
  for (char c : S)
    if (!CS.Contains(static_cast<unsigned char>(c))) r += c;
  return r;
}

std::string ALPHAONLY(const std::string& SRC) {
  std::string r;
  for (char c : SRC)
    if (IsLetter(c)) r += c;
  return r;
}

std::string SPACESONLY(const std::string& SRC) {
  return CollapseFilter(SRC, [](unsigned char c) { return IsLetter(static_cast<char>(c)); });
}

std::string ALPHANUMERICSPACESONLY(const std::string& SRC) {
  return CollapseFilter(SRC, [](unsigned char c) { return ISCHARALPHANUMERIC(static_cast<char>(c)); });
}

std::string ALPHANUMERICSPACESPUNCTUATIONONLY(const std::string& SRC) {
  // Codes 91 to 96 and 123 upwards, such as '[', '_' and '{', are not kept and collapse to blanks
  // like the control codes.
  return CollapseFilter(SRC, [](unsigned char c) { return (c >= 33 && c <= 90) || (c >= 97 && c <= 122); });
}

std::string REVERSESTR(const std::string& ASOURCESTRING) {
  return std::string(ASOURCESTRING.rbegin(), ASOURCESTRING.rend());
}

void INVERSESTRING(std::string& S, int32_t COUNT) {
  if (COUNT <= 0) return;
  const size_t n = std::min(S.size(), static_cast<size_t>(COUNT));
  std::reverse(S.begin(), S.begin() + static_cast<std::ptrdiff_t>(n));
}

std::string SORTLETTERS(const std::string& SRC) {
  std::string r = SRC;
  // Compared as unsigned so that codes 128 to 255 sort after ASCII even where char is signed.
  std::stable_sort(r.begin(), r.end(),
                   [](char a, char b) { return static_cast<unsigned char>(a) < static_cast<unsigned char>(b); });
  return r;
}

std::string HEXDUMP(std::string_view S) {
  return HexOf(reinterpret_cast<const unsigned char*>(S.data()), S.size(), true);
}

std::string HEXDUMPNOSPACING(std::string_view S) {
  return HexOf(reinterpret_cast<const unsigned char*>(S.data()), S.size(), false);
}

std::string HEXDUMPMEMORY(const void* P, int32_t SIZE) {
  if (!P || SIZE <= 0) return std::string();
  return HexOf(static_cast<const unsigned char*>(P), static_cast<size_t>(SIZE), true);
}

std::string HEXDUMPMEMORYNOSPACING(const void* P, int32_t SIZE) {
  if (!P || SIZE <= 0) return std::string();
  return HexOf(static_cast<const unsigned char*>(P), static_cast<size_t>(SIZE), false);
}

std::string HEXOUT(const std::string& S) {
  // Each pair reads as "$" + pair by the signed Val: two hex digits give
  // their value, anything else gives 0.  An odd last digit is ignored.
  std::string out;
  out.reserve(S.size() / 2);
  for (size_t i = 0; i + 1 < S.size(); i += 2) {
    int hi = HexValue(S[i]), lo = HexValue(S[i + 1]);
    out += static_cast<char>(hi < 0 || lo < 0 ? 0 : hi * 16 + lo);
  }
  return out;
}

// Reads from the right, one 4-bit place per character. A character that is no hex digit adds
// nothing but still takes its place: "$1F" gives 31, while "1-0" gives 256. After eight places
// mult has shifted to 0, so earlier characters have no effect. "FFFFFFFF" gives -1.
int32_t HEXTOINTEGER(const std::string& STR) {
  uint32_t result = 0, mult = 1;
  for (size_t i = STR.size(); i-- > 0;) {
    const char c = UpperAscii(STR[i]);
    if (c >= '1' && c <= '9')
      result += static_cast<uint32_t>(c - '0') * mult;
    else if (c >= 'A' && c <= 'F')
      result += static_cast<uint32_t>(c - 'A' + 10) * mult;
    mult <<= 4;
  }
  return static_cast<int32_t>(result);
}

std::string EXTRACTLEFT(const std::string& ASOURCESTRING, int32_t SIZE) {
  if (SIZE <= 0) return std::string();
  return ASOURCESTRING.substr(0, static_cast<size_t>(SIZE));
}

std::string EXTRACTRIGHT(const std::string& ASOURCESTRING, int32_t SIZE) {
  if (SIZE <= 0) return std::string();
  if (static_cast<size_t>(SIZE) >= ASOURCESTRING.size()) return ASOURCESTRING;
  return ASOURCESTRING.substr(ASOURCESTRING.size() - static_cast<size_t>(SIZE));
}

// Grows outwards from the 1-based POSITION over letters and digits: in "ab cd", position 4 gives
// "cd" and position 3, the blank, gives "".
std::string EXTRACTWORDAT(const std::string& TEXT, int32_t POSITION) {
  if (TEXT.empty() || POSITION < 1 || static_cast<size_t>(POSITION) > TEXT.size()) return std::string();
  size_t p = static_cast<size_t>(POSITION) - 1;
  if (!ISCHARALPHANUMERIC(TEXT[p])) return std::string();
  size_t b = p, e = p;
  while (b > 0 && ISCHARALPHANUMERIC(TEXT[b - 1])) --b;
  while (e < TEXT.size() && ISCHARALPHANUMERIC(TEXT[e])) ++e;
  return TEXT.substr(b, e - b);
}

std::string LEFTJUSTIFYCH(const std::string& S, char CH, int32_t MAXLENGTH) {
  if (S.empty() || MAXLENGTH == 0) return std::string();
  // Compared as signed 64-bit; as size_t a negative MAXLENGTH would look huge and reach the
  // padding below.
  if (MAXLENGTH < static_cast<int64_t>(S.size())) return MAXLENGTH < 0 ? std::string() : S.substr(0, MAXLENGTH);
  std::string r = S;
  r.append(static_cast<size_t>(MAXLENGTH) - S.size(), CH);
  return r;
}

std::string RIGHTJUSTIFYCH(const std::string& S, char CH, int32_t MAXLENGTH) {
  if (S.empty() || MAXLENGTH == 0) return std::string();
  // Text that is too long keeps its left part here as well: "abcd" at 3 gives "abc".
  if (MAXLENGTH < static_cast<int64_t>(S.size())) return MAXLENGTH < 0 ? std::string() : S.substr(0, MAXLENGTH);
  return std::string(static_cast<size_t>(MAXLENGTH) - S.size(), CH) + S;
}

std::string LEFTJUSTIFY(const std::string& S, int32_t MAXLENGTH) { return LEFTJUSTIFYCH(S, ' ', MAXLENGTH); }
std::string RIGHTJUSTIFY(const std::string& S, int32_t MAXLENGTH) { return RIGHTJUSTIFYCH(S, ' ', MAXLENGTH); }

std::string CENTER(const std::string& S, char CH, int32_t MAXWIDTH) {
  if (S.empty() || MAXWIDTH == 0) return std::string();
  std::string r = S;
  int64_t len = static_cast<int64_t>(r.size());
  // Text and remaining width are each made even first, with the extra CH on the right, so the rest
  // splits equally. "abc" in 7 with '.' goes to "abc.", then "abc..", then ".abc...".
  if (len % 2) {
    r += CH;
    ++len;
  }
  if (len < MAXWIDTH) {
    int64_t d = MAXWIDTH - len;
    if (d % 2) {
      r += CH;
      --d;
    }
    if (d > 0) {
      std::string side(static_cast<size_t>(d / 2), CH);
      r = side + r + side;
    }
  }
  return r;
}

std::string REPLICATE(const std::string& SOURCE, int32_t NUMBEROFTIMES) {
  std::string r;
  if (SOURCE.empty() || NUMBEROFTIMES <= 0) return r;
  r.reserve(SOURCE.size() * static_cast<size_t>(NUMBEROFTIMES));
  for (int32_t i = 0; i < NUMBEROFTIMES; ++i) r += SOURCE;
  return r;
}

std::string ENCODETABS(const std::string& S, uint8_t TABSIZE) {
  // Replaces each full run of TABSIZE blanks wherever it stands, without regard to columns.
  // TABSIZE 0 makes an empty pattern, for which STRINGREPLACE returns "".
  return STRINGREPLACE(S, std::string(TABSIZE, ' '), "\t", rfReplaceAll);
}

std::string DECODETABS(const std::string& S, uint8_t TABSIZE) {
  return STRINGREPLACE(S, "\t", std::string(TABSIZE, ' '), rfReplaceAll);
}

int32_t WORDCOUNT(const std::string& S) {
  auto sep = [](char c) { return c == ' ' || c == '\t' || c == ';'; };
  int32_t n = 0;
  size_t i = 0;
  while (i < S.size()) {
    while (i < S.size() && sep(S[i])) ++i;
    // Counts only if a character is left after the separators, so trailing ones add no word: "a;
    // b;" gives 2.
    if (i < S.size()) ++n;
    while (i < S.size() && !sep(S[i])) ++i;
  }
  return n;
}

bool ISWILDCARD(const std::string& SOURCE) { return SOURCE.find_first_of("*?%") != std::string::npos; }

bool WILDCOMPARE(const std::string& LOOKINGFOR, const std::string& SOURCESTR) {
  if (SOURCESTR.empty()) return false;
  std::string mask;
  mask.reserve(LOOKINGFOR.size());
  for (char c : LOOKINGFOR) {
    // '%' is a second spelling of '*', and neighbouring stars merge into one, so "a%*b" is matched
    // as "a*b".
    if (c == '%') c = '*';
    if (c == '*' && !mask.empty() && mask.back() == '*') continue;
    mask += c;
  }
  if (mask.empty()) return false;
  const std::string& src = SOURCESTR;
  size_t si = 0, mi = 0;
  for (;;) {
    const char sc = src[si], mc = mask[mi];
    if (sc == mc || mc == '?' || mc == '_') {
      ++si;
      ++mi;
    } else if (mc == '*') {
      // A star followed by another star needs only the first place where the text between them
      // occurs. Mask "*b*d" on "abcd" finds "b" at offset 1, continues at offset 2 and then checks
      // "d" as the tail.
      const size_t next = mask.find('*', mi + 1);
      if (next == std::string::npos) {
        const std::string seg = mask.substr(mi + 1);
        if (seg.empty()) return true;
        if (seg.size() > src.size()) return false;
        // After the last star the rest of the mask is compared with the end of the text, backwards
        // from the last character: for "a*c?" on "abcd", '?' meets 'd' and 'c' meets 'c'.
        for (size_t k = 1; k <= seg.size(); ++k) {
          const char a = seg[seg.size() - k];
          if (a != '?' && a != src[src.size() - k]) return false;
        }
        return true;
      }
      const std::string seg = mask.substr(mi + 1, next - mi - 1);
      const size_t at = FindSegment(seg, src, si);
      if (at == std::string::npos) return false;
      si = at + seg.size();
      mi = next;
    } else {
      return false;
    }
    // Leaves before either index could pass its end; the match holds only if both ran out
    // together.
    if (si >= src.size() || mi >= mask.size()) return si >= src.size() && mi >= mask.size();
  }
}

std::string STRINGREPLACE(const std::string& S, const std::string& OLDPATTERN, const std::string& NEWPATTERN,
                          TReplaceFlags FLAGS) {
  std::string result;
  if (S.empty() || OLDPATTERN.empty()) return result;
  const bool ignore = (FLAGS & rfIgnoreCase) != 0;
  const std::string upperS = ignore ? UpperAscii(S) : std::string();
  const std::string upperPat = ignore ? UpperAscii(OLDPATTERN) : std::string();
  const std::string& search = ignore ? upperS : S;
  const std::string& pat = ignore ? upperPat : OLDPATTERN;
  size_t pos = 0;
  while (pos < S.size()) {
    const size_t p = search.find(pat, pos);
    if (p == std::string::npos) break;
    // Copied from S, not from the upper-cased search text, so the untouched parts keep their case;
    // both have the same length, so p fits either.
    result.append(S, pos, p - pos);
    result += NEWPATTERN;
    // Continues behind the match in S, so inserted text is never searched again: replacing "a" by
    // "aa" in "aaa" ends with six letters.
    pos = p + pat.size();
    if (!(FLAGS & rfReplaceAll)) break;
  }
  result.append(S, std::min(pos, S.size()), std::string::npos);
  return result;
}

std::string STRINGTOBASE64(std::string_view S1) {
  std::string out;
  out.reserve((S1.size() + 2) / 3 * 4);
  const auto* p = reinterpret_cast<const unsigned char*>(S1.data());
  size_t i = 0;
  for (; i + 3 <= S1.size(); i += 3) {
    const uint32_t v = (uint32_t{p[i]} << 16) | (uint32_t{p[i + 1]} << 8) | p[i + 2];
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  const size_t rest = S1.size() - i;
  // One byte left fills two characters, the second padded with four zero bits: "A" is 65, giving
  // 16 and 16, so "QQ==".
  if (rest == 1) {
    out += kAlphabet[p[i] >> 2];
    out += kAlphabet[(p[i] & 3) << 4];
    out += "==";
  } else if (rest == 2) {
    out += kAlphabet[p[i] >> 2];
    out += kAlphabet[((p[i] & 3) << 4) | (p[i + 1] >> 4)];
    out += kAlphabet[(p[i + 1] & 15) << 2];
    out += '=';
  }
  return out;
}

std::string BASE64TOSTRING(std::string_view S) {
  // Built once, on the first call. Characters outside the alphabet keep the value 0 and decode
  // like 'A'; they are neither skipped nor rejected.
  static const auto kValues = [] {
    struct Table {
      uint8_t v[256] = {};
    } t;
    for (int i = 0; i < 64; ++i) t.v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
    return t;
  }();
  std::string out;
  out.reserve(S.size() / 4 * 3);
  // Works on whole groups of four; a shorter remainder is ignored.
  for (size_t i = 0; i + 4 <= S.size(); i += 4) {
    const uint32_t c1 = kValues.v[static_cast<unsigned char>(S[i])];
    const uint32_t c2 = kValues.v[static_cast<unsigned char>(S[i + 1])];
    const uint32_t c3 = kValues.v[static_cast<unsigned char>(S[i + 2])];
    const uint32_t c4 = kValues.v[static_cast<unsigned char>(S[i + 3])];
    out += static_cast<char>(((c1 << 2) | (c2 >> 4)) & 255);
    // Padding ends this group only, and the loop goes on with the next: "QQ==QQ==" gives "AA".
    if (S[i + 2] == '=') continue;
    out += static_cast<char>(((c2 << 4) | (c3 >> 2)) & 255);
    if (S[i + 3] == '=') continue;
    out += static_cast<char>(((c3 << 6) | c4) & 255);
  }
  return out;
}

void FILLCHAR2(void* DEST, int32_t COUNT, char VALUE) {
  if (DEST && COUNT > 0) std::memset(DEST, static_cast<unsigned char>(VALUE), static_cast<size_t>(COUNT));
}

void FASTMOVE(const void* SOURCE, void* DEST, int32_t COUNT) {
  // memmove, so the two areas may overlap.
  if (SOURCE && DEST && COUNT > 0) std::memmove(DEST, SOURCE, static_cast<size_t>(COUNT));
}

}  // namespace vantrel
