/*
 * Names parser tokens, recognises keywords and picks the integer type that a literal, value or
 * range needs. The keyword path folds a word to upper case, hashes it to a bucket of a table built
 * during compilation, and compares it with the few candidates there; one file-wide flag can switch
 * that lookup off. The integer path funnels text and int64_t values through a single decimal-text
 * classifier, and the other overloads then widen or combine the types it returns. That widening
 * depends on the enumeration order of the integer types in types.h.
 */
#include "engine/base/tokens.h"

#include <array>
#include <cstring>

#include "rtl/convert.h"

namespace vantrel {

// ---------------------------------------------------------------------------
// Display names

namespace {

constexpr std::string_view kTokenMembers[] = {
#define VANTREL_X(name) #name,
    VANTREL_PARSER_TOKENS(VANTREL_X)
#undef VANTREL_X
};
static_assert(std::size(kTokenMembers) == kParserTokenCount);

// Counts the characters to drop from a member name. It relies on the list order: the tk_sym_ and
// tk_typ_ members form the tail from tk_sym_BracketClose on, and the tk_kw_ members are
// contiguous. A token added outside its group would lose the wrong number of characters.
constexpr std::size_t TokenPrefixLength(std::size_t i) {
  if (i >= static_cast<std::size_t>(tk_sym_BracketClose)) return 7;  // tk_sym_, tk_typ_
  if (i >= static_cast<std::size_t>(tk_kw_Array) && i <= static_cast<std::size_t>(tk_kw_With)) return 6;
  return 3;
}

}  // namespace

// The view points into a string literal, so it stays valid for the whole run. A value beyond the
// last token gives an empty view.
std::string_view TokenName(EParserToken Token) {
  std::size_t i = static_cast<std::size_t>(Token);
  if (i >= kParserTokenCount) return std::string_view();
  return kTokenMembers[i].substr(TokenPrefixLength(i));
}

std::string ZaroTokenToString(EParserToken Token) { return std::string(TokenName(Token)); }

// ---------------------------------------------------------------------------
// Keywords


namespace {

// The cache: rows 2..9 of 256 buckets.  A word of length L (upper case) lies
// in row L, bucket (c1 + cL + 33) mod 256 for L 2..4, and in row 11 - L,
// bucket (c1 + c5 + 64) mod 256 for L 5..9.  Each bucket lists keyword
// indexes in table order.  Built at compile time.
constexpr std::size_t kBucketSlots = 4;
struct TKeywordBucket {
  uint8_t count = 0;
  uint8_t index[kBucketSlots] = {};
};

// Needs len 2..9 and upper-case text. "IF" gives row 0, bucket (73 + 70 + 33) = 176; "BEGIN" gives
// row 4, bucket (66 + 78 + 64) = 208, slot 1232. Lengths 2 and 9, 3 and 8, and 4 and 7 share a
// row, so a bucket can mix lengths.
constexpr std::size_t CacheSlot(const char* upper, std::size_t len) {
  unsigned c1 = static_cast<unsigned char>(upper[0]);
  if (len <= 4) {
    unsigned cl = static_cast<unsigned char>(upper[len - 1]);
    return (len - 2) * 256 + ((c1 + cl + 33) & 255);
  }
  unsigned c5 = static_cast<unsigned char>(upper[4]);
  return (11 - len - 2) * 256 + ((c1 + c5 + 64) & 255);
}


constexpr std::array<TKeywordBucket, 8 * 256> BuildCache() {
  std::array<TKeywordBucket, 8 * 256> cache{};
  for (std::size_t k = 0; k < kZaroKeywordCount; ++k) {
    std::size_t slot = CacheSlot(Zaro_Keywords[k].Keyword.data(), Zaro_Keywords[k].Keyword.size());
    TKeywordBucket& b = cache[slot];
    // CONSTREF and EXTERNAL both land in slot 471, so buckets do hold more than one entry. A fifth
    // keyword in one bucket fails the build instead of being dropped.
    if (b.count >= kBucketSlots) throw "keyword bucket overflow";  // stops constant evaluation
    b.index[b.count++] = static_cast<uint8_t>(k);
  }
  return cache;
}

constexpr std::array<TKeywordBucket, 8 * 256> kKeywordCache = BuildCache();

bool gKeywordCacheReady = true;

}  // namespace

void Zaro_InitKeywordsCache() { gKeywordCacheReady = true; }

// Only the flag changes; the table is constant. While it is off, every word is reported as not a
// keyword.
void Zaro_ClearKeywordsCache() { gKeywordCacheReady = false; }

bool Zaro_IsKeyword(std::string_view Str, EParserToken& Token) {
  std::size_t len = Str.size();
  // The length test comes first because upper holds 9 bytes and CacheSlot subtracts 2 from the
  // length.
  if (len < 2 || len > 9 || !gKeywordCacheReady) return false;
  char upper[9];
  for (std::size_t i = 0; i < len; ++i) {
    char c = Str[i];
    upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - ('a' - 'A')) : c;
  }
  const TKeywordBucket& b = kKeywordCache[CacheSlot(upper, len)];
  for (uint8_t i = 0; i < b.count; ++i) {
    const TZaroKeyword& kw = Zaro_Keywords[b.index[i]];
    // The length must match before memcmp runs, since a candidate from the same bucket may be
    // shorter than the word.
    if (kw.Keyword.size() == len && std::memcmp(kw.Keyword.data(), upper, len) == 0) {
      Token = kw.Token;
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------------------
// Literal conversions

Extended StrToFloatDot(std::string_view Str) { return StrToFloat(Str); }
Extended StrToFloatDotDef(std::string_view Str, Extended Default) { return StrToFloatDef(Str, Default); }

// ---------------------------------------------------------------------------
// Integer types

namespace {

// Compares two digit texts as numbers of equal length: both padded on the
// left with '0' to the longer length, then byte by byte.
int CompareDigits(std::string_view a, std::string_view b) {
  std::size_t n = a.size() > b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t pa = n - a.size(), pb = n - b.size();
    unsigned char ca = i < pa ? '0' : static_cast<unsigned char>(a[i - pa]);
    unsigned char cb = i < pb ? '0' : static_cast<unsigned char>(b[i - pb]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return 0;
}

constexpr bool IsIntType(EZaroBaseType t) { return InZaroIntegerTypeRange(t); }
constexpr bool IsSignedIntType(EZaroBaseType t) {
  return t == ltInt8 || t == ltInt16 || t == ltInt32 || t == ltInt64;
}

}  // namespace

// Expects decimal digits with an optional leading minus; spaces are skipped anywhere, and other
// characters are not rejected. Empty text or a lone minus gives ltUnknown.
EZaroBaseType DetermineIntType(std::string_view Str) {
  char buf[64];
  std::string digits;
  std::size_t n = 0;
  bool small = Str.size() <= sizeof buf;
  for (char c : Str) {
    if (c == ' ') continue;
    if (small)
      buf[n++] = c;
    else
      digits.push_back(c);
  }
  std::string_view v = small ? std::string_view(buf, n) : std::string_view(digits);
  if (v.empty()) return ltUnknown;
  bool negative = false;
  if (v.front() == '-') {
    negative = true;
    v.remove_prefix(1);
    if (v.empty()) return ltUnknown;
  }
  auto le = [&](std::string_view limit) { return CompareDigits(v, limit) <= 0; };
  // Limits are tried from narrow to wide with signed first, so 100 is ltInt8, 200 ltUInt8 and 300
  // ltInt16. Magnitudes past 64 bits end in ltInt64 when negative and ltUInt64 otherwise.
  if ((!negative && le("127")) || (negative && le("128"))) return ltInt8;
  if (!negative && le("255")) return ltUInt8;
  if ((!negative && le("32767")) || (negative && le("32768"))) return ltInt16;
  if (!negative && le("65535")) return ltUInt16;
  if ((!negative && le("2147483647")) || (negative && le("2147483648"))) return ltInt32;
  if (!negative && le("4294967295")) return ltUInt32;
  if ((!negative && le("9223372036854775807")) || negative) return ltInt64;
  return ltUInt64;
}

EZaroBaseType DetermineIntType(EZaroBaseType IntType, uint8_t MinSize) {
  EZaroBaseType t = IntType;
  while (IsIntType(t) && ZaroTypeSize[t] < MinSize) {
    // Signed and unsigned types alternate in the enumeration, so a step of 2 doubles the width and
    // keeps the sign. ltInt8 with MinSize 3 passes ltInt16 and stops at ltInt32; a 64-bit type
    // stays as it is, whatever MinSize asks.
    auto next = static_cast<EZaroBaseType>(static_cast<uint32_t>(t) + 2);
    if (!IsIntType(next)) break;
    t = next;
  }
  return t;
}

EZaroBaseType DetermineIntType(EZaroBaseType Left, EZaroBaseType Right, bool DoGrow) {
  if (!IsIntType(Left) || !IsIntType(Right)) return ltUnknown;
  EZaroBaseType r = Left;
  // At equal width Left wins, so without DoGrow the argument order matters.
  if (Right > Left && ZaroTypeSize[Right] != ZaroTypeSize[Left]) r = Right;
  if (DoGrow && Left != Right && IsSignedIntType(Left) != IsSignedIntType(Right)) {
    EZaroBaseType s = IsSignedIntType(Left) ? Left : Right;
    // Asking for one byte more than the wider type moves the signed one up to the next width:
    // ltInt8 with ltUInt16 needs 3 bytes and becomes ltInt32. With ltUInt64 the result is ltInt64,
    // the widest signed type.
    r = DetermineIntType(s, static_cast<uint8_t>(ZaroTypeSize[r] + 1));
  }
  return r;
}

EZaroBaseType DetermineIntType(std::string_view Str, uint8_t MinSize) {
  return DetermineIntType(DetermineIntType(Str), MinSize);
}
EZaroBaseType DetermineIntType(std::string_view Str, EZaroBaseType MinType, bool DoGrow) {
  return DetermineIntType(DetermineIntType(Str), MinType, DoGrow);
}
EZaroBaseType DetermineIntType(int64_t I) {
  char buf[24];
  char* end = Int64ToChars(buf, I);
  return DetermineIntType(std::string_view(buf, static_cast<std::size_t>(end - buf)));
}
EZaroBaseType DetermineIntType(int64_t I, uint8_t MinSize) { return DetermineIntType(DetermineIntType(I), MinSize); }
EZaroBaseType DetermineIntType(int64_t I, EZaroBaseType MinType, bool DoGrow) {
  return DetermineIntType(DetermineIntType(I), MinType, DoGrow);
}
// The bounds -1 and 200 are ltInt8 and ltUInt8 and give ltInt16. A bound of 0 counts as ltInt8, so
// 0 to 200 gives ltInt16 too.
EZaroBaseType DetermineIntType(int64_t I1, int64_t I2) {
  return DetermineIntType(DetermineIntType(I1), DetermineIntType(I2), true);
}
EZaroBaseType DetermineIntType(int64_t I1, int64_t I2, uint8_t MinSize) {
  return DetermineIntType(DetermineIntType(I1, I2), MinSize);
}
EZaroBaseType DetermineIntType(int64_t I1, int64_t I2, EZaroBaseType MinType, bool DoGrow) {
  return DetermineIntType(DetermineIntType(I1, I2), MinType, DoGrow);
}

EZaroBaseType DetermineIntTypeBySize(int32_t Size, bool Signed) {
  switch (Size) {
    case 1: return Signed ? ltInt8 : ltUInt8;
    case 2: return Signed ? ltInt16 : ltUInt16;
    case 4: return Signed ? ltInt32 : ltUInt32;
    case 8: return Signed ? ltInt64 : ltUInt64;
    default: return ltUnknown;
  }
}

}  // namespace vantrel
