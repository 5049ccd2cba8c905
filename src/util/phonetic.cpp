#include "util/phonetic.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "util/ascii_chars.h"
#include "util/string_util.h"

namespace vantrel {

namespace {

inline bool IsUpperLetter(char c) { return c >= 'A' && c <= 'Z'; }

// Membership in a comma list ("ci,ce,cy,"): the group followed by "," occurs in it.
bool InList(const std::string& group, const char* list) { return QUICKPOS(group + ",", list) > 0; }

// Replaces every occurrence, left to right; "" stays "".
void ReplaceAll(std::string& t, const char* from, const char* to) { t = STRINGREPLACE(t, from, to, rfReplaceAll); }

constexpr const char* kNeighbours[26] = {
    "QWSZ", "VGHN", "XDFV",   "SEFCX", "WSDR", "DRTGVC", "FTYHBV", "GYUJNB", "UJKO",
    "HUIKMN", "JIOLM", "LKOP", "NJK",   "BHJM", "IKLP",   "OL",     "AW",     "EDFT",
    "AWDXZ", "RFGY", "YHJI",  "CFGB",  "QASE", "ZSDC",   "TGHU",   "ASX"};

constexpr char kSoundexTable[] = ".123.12..22455.12623.1.2.2";
static_assert(sizeof(kSoundexTable) == 27);

// The edit distance (insert, delete, substitute, each 1) of the usual
// (N+1) x (M+1) matrix, computed a column of 64 cells at a time with the
// bit-vector method (vertical deltas as bit sets): the same value in
// O(N/64) words of state plus one match mask per byte value.
size_t EditDistance(const std::string& pattern, const std::string& text) {
  const size_t m = pattern.size();
  const size_t blocks = (m + 63) / 64;
  std::vector<uint64_t> peq(256 * blocks, 0);
  for (size_t i = 0; i < m; ++i)
    peq[static_cast<unsigned char>(pattern[i]) * blocks + i / 64] |= uint64_t{1} << (i % 64);
  std::vector<uint64_t> vp(blocks, ~uint64_t{0}), vn(blocks, 0);
  const int lastBit = static_cast<int>((m - 1) % 64);
  size_t score = m;
  for (unsigned char c : text) {
    const uint64_t* eqRow = &peq[c * blocks];
    int hin = 1;  // the top row grows by one per column
    for (size_t b = 0; b < blocks; ++b) {
      uint64_t eq = eqRow[b];
      const uint64_t pv = vp[b], mv = vn[b];
      const uint64_t hinNeg = hin < 0 ? 1 : 0;
      const uint64_t xv = eq | mv;
      eq |= hinNeg;
      const uint64_t xh = (((eq & pv) + pv) ^ pv) | eq;
      uint64_t ph = mv | ~(xh | pv);
      uint64_t mh = pv & xh;
      const int top = b + 1 == blocks ? lastBit : 63;
      const int hout = static_cast<int>((ph >> top) & 1) - static_cast<int>((mh >> top) & 1);
      ph = (ph << 1) | (hin > 0 ? 1 : 0);
      mh = (mh << 1) | hinNeg;
      vp[b] = mh | ~(xv | ph);
      vn[b] = ph & xv;
      hin = hout;
    }
    score = static_cast<size_t>(static_cast<int64_t>(score) + hin);
  }
  return score;
}

}  // namespace

bool FATFINGERSIMILAR(char C1, char C2) {
  if (C1 == C2) return true;
  if (!IsUpperLetter(C1)) return false;
  for (const char* p = kNeighbours[C1 - 'A']; *p; ++p)
    if (*p == C2) return true;
  return false;
}

std::string SOUNDEX(const std::string& S) {
  if (S.empty()) return std::string();
  const char first = UpperAscii(S[0]);
  if (static_cast<unsigned char>(first) <= 64) return std::string();
  auto code = [&](size_t i) -> char {
    if (i >= S.size()) return '0';
    const char c = UpperAscii(S[i]);
    return IsUpperLetter(c) ? kSoundexTable[c - 'A'] : '.';
  };
  // Codes of the characters after the first: "." codes drop out, and of a
  // run of directly adjacent equal codes only the last is kept (so vowels,
  // H and W separate equal codes).  Runs over the whole word, any length.
  std::string result(1, first);
  for (size_t i = 1; i < S.size() && result.size() < 4; ++i) {
    const char c = code(i);
    if (c == '.' || c == code(i + 1)) continue;
    result += c;
  }
  result.resize(4, '0');
  return result;
}

std::string METAPHONE(const std::string& S) {
  if (S.empty()) return std::string();
  std::string w = LowerAscii(S);
  if (InList(w.substr(0, 2), "ae,gn,kn,pn,wr,"))
    w.erase(0, 1);
  else if (w.compare(0, 2, "wh") == 0)
    w.erase(1, 1);
  if (w.empty()) return std::string();
  auto isVowel = [](char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; };
  std::string result;
  if (w[0] == 'x') {
    w[0] = 's';
  } else if (isVowel(w[0])) {
    result += w[0];
    w.erase(0, 1);
  }
  const size_t n = w.size();
  // 1-based helpers over w.
  auto at = [&](size_t i) -> char { return i >= 1 && i <= n ? w[i - 1] : '\0'; };
  auto sub = [&](size_t i, size_t len) { return i >= 1 && i <= n ? w.substr(i - 1, len) : std::string(); };
  for (size_t i = 1; i <= n; ++i) {
    const char c = at(i);
    const char p = i == 1 ? ' ' : at(i - 1);
    if (c == p) continue;
    switch (c) {
      case 'b':
        if (!(i == n && p == 'm')) result += 'b';
        break;
      case 'c':
        if (sub(i, 2) == "ch" || sub(i, 3) == "cia")
          result += 'x';
        else if (InList(sub(i, 2), "ci,ce,cy,") && p != 's')
          result += 's';
        else
          result += 'k';
        break;
      case 'd':
        result += InList(sub(i, 3), "dge,dgy,dgi,") ? 'j' : 't';
        break;
      case 'f': case 'j': case 'l': case 'm': case 'n': case 'r':
        result += c;
        break;
      case 'g':
        if (i == 1) break;
        if (InList(sub(i - 1, 3), "dge,dgy,dgi,")) break;
        result += InList(sub(i, 2), "gi,ge,gy,") ? 'j' : 'k';
        break;
      case 'h':
        if (isVowel(p) || InList(sub(i, 2), "ha,he,hi,ho,hu,") || (p == 'c' || p == 'g' || p == 'p' || p == 's' || p == 't'))
          break;
        result += 'h';
        break;
      case 'k':
        if (p != 'c') result += 'k';
        break;
      case 'p':
        result += sub(i, 2) == "ph" ? 'f' : 'p';
        break;
      case 'q':
        result += 'k';
        break;
      case 's':
        result += (InList(sub(i, 3), "sia,sio,") || sub(i, 2) == "sh") ? 'x' : 's';
        break;
      case 't':
        if (InList(sub(i, 3), "tia,tio,"))
          result += 'x';
        else if (sub(i, 2) == "th")
          result += '0';
        else if (sub(i, 3) == "too")
          result += '2';
        else if (sub(i, 3) == "tch")
          result += 't';
        break;
      case 'v':
        result += 'f';
        break;
      case 'w':
        if (!InList(sub(i, 2), "wa,we,wi,wo,wu,")) result += 'w';
        break;
      case 'x':
        result += "ks";
        break;
      case 'y':
        if (!InList(sub(i, 2), "ya,ye,yi,yo,yu,")) result += 'y';
        break;
      case 'z':
        result += 's';
        break;
      default:
        break;
    }
  }
  return result;
}

std::string METAPHONE2(const std::string& SOURCE) {
  const std::string upper = UpperAscii(SOURCE);
  const size_t limit = upper.size();  // L: the length before the letters are filtered
  std::string t;
  for (char c : upper)
    if (IsUpperLetter(c)) t += c;
  if (t.empty()) return std::string();
  static const char kFirst[] = "AGKPW", kSecond[] = "ENNNR";
  if (t.size() > 1)
    for (int k = 0; k < 5; ++k)
      if (t[0] == kFirst[k] && t[1] == kSecond[k]) {
        t.erase(0, 1);
        break;
      }
  if (t[0] == 'X') t[0] = 'S';
  if (t.size() > 2 && t.compare(0, 2, "WH") == 0) t = "W" + t.substr(2);
  if (t.size() > 1 && t.back() == 'S') t.pop_back();

  auto isVowel = [](char c) { return c == 'A' || c == 'E' || c == 'I' || c == 'O' || c == 'U'; };
  auto isFront = [](char c) { return c == 'E' || c == 'I' || c == 'Y'; };
  const size_t len = t.size();
  auto at = [&](size_t i) -> char { return i >= 1 && i <= len ? t[i - 1] : ' '; };
  std::string code;
  for (size_t i = 1; i <= len; ++i) {
    const char c = at(i), p = i == 1 ? ' ' : at(i - 1);
    const char n1 = at(i + 1), n2 = at(i + 2), n3 = at(i + 3);
    const bool vowelBefore = isVowel(p), vowelAfter = isVowel(n1), frontAfter = isFront(n1);
    const int64_t ii = static_cast<int64_t>(i), ln = static_cast<int64_t>(len);
    if (i == 1 && isVowel(c)) {
      code += c;
    } else if (c == n1) {
      // the second of a doubled letter is the one coded
    } else {
      switch (c) {
        case 'B':
          if (!(i == len && p == 'M')) code += 'B';
          break;
        case 'C':
          if (i > 2 && p == 'S' && frontAfter) break;
          if (i > 1 && n1 == 'I' && n2 == 'A') code += 'X';
          else if (frontAfter) code += 'S';
          else if (i > 2 && p == 'S' && n1 == 'H') code += 'K';
          else if (n1 == 'H') code += (i == 1 && !isVowel(n2)) ? 'K' : 'X';
          else if (p == 'C') code += 'C';
          else code += 'K';
          break;
        case 'D':
          code += (n1 == 'G' && isFront(n2)) ? 'J' : 'T';
          break;
        case 'F': case 'J': case 'L': case 'M': case 'N': case 'R':
          code += c;
          break;
        case 'G': {
          const bool silent = (n1 == 'H' && !isVowel(n2) && i != len) ||
                              (ii == ln - 4 && n1 == 'N' && n2 == 'E' && n3 == 'D') || (ii == ln - 2 && n1 == 'N') ||
                              (p == 'D' && frontAfter);
          if (!silent) code += (frontAfter && p != 'G') ? 'J' : 'K';
          break;
        }
        case 'H':
          if (p == 'C' || p == 'S' || p == 'P' || p == 'T' || p == 'G' || (vowelBefore && !vowelAfter)) break;
          code += 'H';
          break;
        case 'K':
          if (p != 'C') code += 'K';
          break;
        case 'P':
          code += n1 == 'H' ? 'F' : 'P';
          break;
        case 'Q':
          code += 'K';
          break;
        case 'S':
          if (i > 2 && n1 == 'I' && (n2 == 'O' || n2 == 'A')) code += 'X';
          code += n1 == 'H' ? 'X' : 'S';
          break;
        case 'T':
          if (n1 == 'I' && (n2 == 'O' || n2 == 'A')) code += 'X';
          if (n1 == 'H')
            code += (i > 1 || isVowel(n2)) ? '0' : 'T';
          else if (!(ii < ln - 3 && n1 == 'C' && n2 == 'H'))
            code += 'T';
          break;
        case 'V':
          code += 'F';
          break;
        case 'W':
        case 'Y':
          if (vowelAfter && ii < ln - 1) code += c;
          break;
        case 'X':
          code += "KS";
          break;
        case 'Z':
          code += 'S';
          break;
        default:
          break;
      }
    }
    if (code.size() >= limit) break;
  }
  return code;
}

std::string CARVERPHONE(const std::string& S) {
  if (S.empty()) return std::string();
  std::string t = LowerAscii(SPACESONLY(UpperAscii(S)));
  if (!t.empty() && t.back() == 'e') t.pop_back();
  if (t.empty()) return std::string();
  ReplaceAll(t, "ugh", "u2f");
  ReplaceAll(t, "gn", "2n");
  if (t.size() >= 2 && t.compare(t.size() - 2, 2, "mb") == 0) {
    t.resize(t.size() - 2);
    t += '2';
  }
  static const char* const kStep5[][2] = {{"cq", "2q"}, {"ci", "si"},   {"ce", "se"},  {"cy", "sy"},  {"tch", "2ch"},
                                          {"c", "k"},   {"q", "k"},     {"x", "k"},    {"v", "f"},    {"dg", "2g"},
                                          {"tio", "sio"}, {"tia", "sia"}, {"d", "t"},  {"ph", "fh"},  {"b", "p"},
                                          {"sh", "s2"}, {"z", "s"}};
  for (const auto& r : kStep5) ReplaceAll(t, r[0], r[1]);
  auto isVowel = [](char c) { return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u'; };
  if (!t.empty() && isVowel(t[0])) t[0] = 'A';
  for (size_t i = 1; i < t.size(); ++i)
    if (isVowel(t[i])) t[i] = '3';
  ReplaceAll(t, "j", "y");
  if (t.compare(0, 2, "y3") == 0) t[0] = 'Y';
  if (!t.empty() && t[0] == 'y') t[0] = 'A';
  ReplaceAll(t, "y", "3");
  static const char* const kStep8[][2] = {{"3gh3", "3kh3"}, {"gh", "22"}, {"g", "k"}, {"s", "S"}, {"t", "T"},
                                          {"p", "P"},       {"k", "K"},   {"f", "F"}, {"m", "M"}, {"n", "N"},
                                          {"w3", "W3"},     {"wh3", "Wh3"}};
  for (const auto& r : kStep8) ReplaceAll(t, r[0], r[1]);
  if (!t.empty() && t.back() == 'w') t.back() = '3';
  ReplaceAll(t, "w", "2");
  if (!t.empty() && t[0] == 'h') t[0] = 'A';
  ReplaceAll(t, "h", "2");
  ReplaceAll(t, "r3", "R3");
  if (!t.empty() && t.back() == 'r') t.back() = '3';
  ReplaceAll(t, "r", "2");
  ReplaceAll(t, "l3", "L3");
  if (!t.empty() && t.back() == 'l') t.back() = '3';
  ReplaceAll(t, "l", "2");
  if (!t.empty() && t.back() == '3') t.back() = 'A';
  ReplaceAll(t, "3", "");
  return (t + "1111111111").substr(0, 10);
}

long double LEVENSHTEIN(const std::string& STRING1, const std::string& STRING2) {
  const size_t n = STRING1.size(), m = STRING2.size();
  if (n == 0 || m == 0) return 0;
  const double r = 1.0 - static_cast<double>(EditDistance(STRING1, STRING2)) / static_cast<double>(std::max(n, m));
  return r < 0 ? 0.0L : static_cast<long double>(r) * 100.0L;
}

namespace {
// The length of the longest common subsequence of A and B, row by row: the
// number the recursive search with pruning finds, in time A x B instead of
// exponential time (pairs of 40 characters ran for hours).
int CommonSubsequence(const std::string& a, const std::string& b) {
  std::vector<int> prev(b.size() + 1, 0), cur(b.size() + 1, 0);
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j)
      cur[j] = a[i - 1] == b[j - 1] ? prev[j - 1] + 1 : std::max(prev[j], cur[j - 1]);
    std::swap(prev, cur);
  }
  return prev[b.size()];
}
}  // namespace

long double SIMILARITY(const std::string& STRING1, const std::string& STRING2) {
  if (STRING1.empty() || STRING2.empty()) return 0;
  if (STRING1.size() + STRING2.size() >= 50) return 0;
  std::string a, b;
  for (char c : STRING1)
    if (STRING2.find(c) != std::string::npos) a += c;
  for (char c : STRING2)
    if (a.find(c) != std::string::npos) b += c;
  const double k = static_cast<uint8_t>(CommonSubsequence(a, b));
  return static_cast<long double>(k / static_cast<double>(std::max(STRING1.size(), STRING2.size()))) * 100.0L;
}

}  // namespace vantrel
