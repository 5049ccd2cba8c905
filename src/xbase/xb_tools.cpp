/*
 * Searches byte buffers, splits file names, converts hex digits, pads and trims text, and makes
 * short names from the clock. The exact and the case-ignoring search are two instances of one
 * template. The file-name routines first find where the folder part ends, so that a dot in a
 * folder name is not taken for an extension. STRPADR and STRTRIMR edit the caller's buffer in
 * place, while the other text helpers return new strings. Only UNIQUE_FIELD keeps state between
 * calls, the last name it gave, and a mutex guards it.
 */
#include "xbase/xb_tools.h"

#include <time.h>

#include <mutex>
#include <thread>

#include "util/environment.h"
#include "xbase/xb_globals.h"

namespace vantrel {

namespace {

// Bytes outside 'a'..'z', those from 128 up included, pass unchanged whatever the locale.
inline uint8_t UpAscii(uint8_t c) { return (c >= 'a' && c <= 'z') ? static_cast<uint8_t>(c - 32) : c; }

// The skip table holds integers, so patterns of any length get correct shifts.
template <bool Fold>
int32_t Search(const void* Pattern, const void* Source, int32_t StartPos, int32_t PatLen, int32_t SrcLen) {
  // The sum is taken in 64 bits because StartPos + PatLen could overflow int32_t.
  if (!Pattern || !Source || StartPos < 0 || PatLen < 1 ||
      static_cast<int64_t>(StartPos) + PatLen > static_cast<int64_t>(SrcLen))
    return -1;
  const uint8_t* pat0 = static_cast<const uint8_t*>(Pattern);
  const uint8_t* src = static_cast<const uint8_t*>(Source);
  std::string folded;
  const uint8_t* pat = pat0;
  if constexpr (Fold) {
    // The pattern is folded once in a copy and source bytes are folded as they are read, so the
    // caller's buffers stay unchanged. The copy must live as long as pat points into it.
    folded.assign(reinterpret_cast<const char*>(pat0), static_cast<size_t>(PatLen));
    for (char& c : folded) c = static_cast<char>(UpAscii(static_cast<uint8_t>(c)));
    pat = reinterpret_cast<const uint8_t*>(folded.data());
  }
  int32_t table[256] = {};
  // Each entry is the last position of that byte counted from 1, and 0 means absent: "ABA" gives A
  // 3 and B 2.
  for (int32_t j = 0; j < PatLen; ++j) table[pat[j]] = j + 1;
  int32_t pos = StartPos;
  const int32_t last = SrcLen - PatLen;
  while (pos <= last) {
    int32_t j = PatLen - 1;
    uint8_t s = 0;
    while (j >= 0) {
      s = Fold ? UpAscii(src[pos + j]) : src[pos + j];
      if (s != pat[j]) break;
      --j;
    }
    if (j < 0) return pos;
    // Lines up the mismatched source byte with its last occurrence in the pattern. For "ABC"
    // failing at j = 2, an 'A' shifts by 3 - 1 = 2 and an absent byte by 3. When that occurrence
    // lies right of j the result is negative, as with "ABA" failing at j = 1 on 'A' (2 - 3), and
    // the search moves on by 1.
    const int32_t shift = j + 1 - table[s];
    pos += shift > 0 ? shift : 1;
  }
  return -1;
}

size_t NameStart(const std::string& f) {
  const size_t slash = f.find_last_of("/\\");
  return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

int32_t SEARCHBUF(const void* Pattern, const void* Source, int32_t StartPos, int32_t PatLen, int32_t SrcLen) {
  return Search<false>(Pattern, Source, StartPos, PatLen, SrcLen);
}

int32_t SEARCHBUFI(const void* Pattern, const void* Source, int32_t StartPos, int32_t PatLen, int32_t SrcLen) {
  return Search<true>(Pattern, Source, StartPos, PatLen, SrcLen);
}

std::string XbExtractFileExt(const std::string& FileName) {
  const size_t start = NameStart(FileName);
  const size_t dot = FileName.find_last_of('.');
  // In "a.b/c" the dot at 1 lies before the name start at 4, so there is no extension. A leading
  // dot counts: ".cfg" is all extension.
  if (dot == std::string::npos || dot < start) return "";
  return FileName.substr(dot);
}

std::string XbChangeFileExt(const std::string& FileName, const std::string& Extension) {
  const size_t start = NameStart(FileName);
  const size_t dot = FileName.find_last_of('.');
  // Extension is added as it stands, so it must bring its own dot.
  if (dot == std::string::npos || dot < start) return FileName + Extension;
  return FileName.substr(0, dot) + Extension;
}

std::string CHANGEFILEEXTEMPTY(const std::string& FileName, const std::string& Extension) {
  // A final dot already counts as an extension, so "T." is returned unchanged.
  return XbExtractFileExt(FileName).empty() ? FileName + Extension : FileName;
}

std::string EXTRACTFILENAMEONLY(const std::string& FileName) {
  std::string name = FileName.substr(NameStart(FileName));
  const size_t dot = name.find_last_of('.');
  if (dot != std::string::npos) name.resize(dot);
  return name;
}

void BYTE2HEX(uint8_t Byt, char& Ch1, char& Ch2) {
  static const char kHex[] = "0123456789ABCDEF";
  Ch1 = kHex[Byt >> 4];
  Ch2 = kHex[Byt & 15];
}

void HEX2BYTE(uint8_t& Byt, char Ch1, char Ch2) {
  auto val = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
  };
  Byt = static_cast<uint8_t>(val(Ch1) * 16 + val(Ch2));
}

// Comparing avoids the overflow that A - B could cause.
int32_t CMPRINTEGERS(int64_t A, int64_t B) { return A < B ? -1 : (A > B ? 1 : 0); }

std::string PADL(const std::string& Strn, int32_t Lth) {
  if (Strn.empty()) return "";
  if (Lth > 255) Lth = 255;
  if (Lth < 0) Lth = 0;
  const size_t n = static_cast<size_t>(Lth);
  // Keeps the right end: PADL("12345", 3) gives "345".
  if (Strn.size() >= n) return Strn.substr(Strn.size() - n);
  return std::string(n - Strn.size(), ' ') + Strn;
}

std::string PADR(const std::string& Strn, int32_t Lth) {
  if (Strn.empty()) return "";
  if (Lth < 0) Lth = 0;
  const size_t n = static_cast<size_t>(Lth);
  if (Strn.size() >= n) return Strn.substr(0, n);
  return Strn + std::string(n - Strn.size(), ' ');
}

std::string STRIP_FLIP(const std::string& S) {
  size_t e = S.size();
  while (e > 0 && S[e - 1] == ' ') --e;
  std::string t(S, 0, e);
  t += ' ';
  const size_t tilde = t.find('~');
  if (tilde == std::string::npos) return t;
  std::string after = t.substr(tilde + 1);
  while (!after.empty() && after.back() == ' ') after.pop_back();
  // Only the first '~' splits; later ones stay in the part that moves to the front.
  return after + " " + t.substr(0, tilde);
}

void STRPADR(char* S, size_t Capacity, char C, int32_t N) {
  if (!S || Capacity == 0) return;
  // Stopping at Capacity - 1 leaves room for the terminator even if S holds no zero byte.
  size_t len = strnlen(S, Capacity - 1);
  size_t target = N < 0 ? 0 : static_cast<size_t>(N);
  if (target > Capacity - 1) target = Capacity - 1;
  while (len < target) S[len++] = C;
  S[len] = 0;
}

void STRTRIMR(char* S, size_t Capacity) {
  if (!S || Capacity == 0) return;
  size_t len = strnlen(S, Capacity - 1);
  while (len > 0 && S[len - 1] == ' ') --len;
  S[len] = 0;
}

namespace {

std::mutex gUniqueMutex;
std::string gLastUnique;  // LASTUNIQUE

std::string UniqueFromClock() {
  const TimeOfDay now = CurrentTimeOfDay();
  const time_t secs = static_cast<time_t>(now.tv_sec);
  tm t{};
  localtime_r(&secs, &t);
  const int64_t ms = now.tv_usec / 1000;
  // The added 10000 keeps a within 10101..11231, which always yields one letter and two base-36
  // digits. The hour plus 10 likewise keeps b at five digits, for 8 characters in all.
  int64_t a = 10000 + 100 * (t.tm_mon + 1) + t.tm_mday;
  // A leap second, tm_sec 60, is counted as 59.
  int64_t b = (t.tm_hour + 10) * 1000000LL + 10000LL * t.tm_min + 100LL * (t.tm_sec > 59 ? 59 : t.tm_sec) + ms;
  // The name starts with a letter, and the digits follow lowest first: for March 5, a is 10305,
  // giving 'J' (remainder 9), then 396 as "0B".
  std::string name(1, static_cast<char>('A' + a % 26));
  a /= 26;
  do {
    name += CHRSAVAIL[static_cast<size_t>(a % 36)];
    a /= 36;
  } while (a > 0);
  do {
    name += CHRSAVAIL[static_cast<size_t>(b % 36)];
    b /= 36;
  } while (b > 0);
  return name;
}

}  // namespace

std::string UNIQUE_FIELD() {
  // Held from reading the clock until the name is stored, so two threads cannot both pass the
  // comparison with the same name; other callers wait meanwhile.
  std::lock_guard<std::mutex> guard(gUniqueMutex);
  std::string name = UniqueFromClock();
  while (name == gLastUnique) {
    std::this_thread::yield();
    name = UniqueFromClock();
  }
  gLastUnique = name;
  return name;
}

}  // namespace vantrel
