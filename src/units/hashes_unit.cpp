// The script unit "hashes": the utility library's checksums and digests as
// text or numbers, two check digits, an Internet checksum, a Kermit CRC and
// eighteen classic 32-bit string hashes.  All arithmetic is on uint32_t /
// uint64_t, so every step wraps.
#include "units/hashes_unit.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "rtl/exceptions.h"
#include "units/unit_decl.h"
#include "util/digest/checksums.h"
#include "util/digest/digests.h"

namespace vantrel {
namespace {

using U32 = uint32_t;
// Shared by HexMin, HexLE and HexBytes, so the text they build is upper case.
constexpr char kHex[] = "0123456789ABCDEF";

// IntToHex with a minimum digit count (upper case); a 32-bit value.
std::string HexMin(uint64_t v, int digits) {
  std::string r;
  // The test comes last so that zero still yields one digit, "0", before padding.
  do {
    r.insert(r.begin(), kHex[v & 15]);
    v >>= 4;
  } while (v != 0);
  // Pads but doesn't cut: with four digits asked for, 0x1A gives "001A" and 0x12345 gives "12345".
  if (static_cast<int>(r.size()) < digits) r.insert(r.begin(), static_cast<std::size_t>(digits) - r.size(), '0');
  return r;
}
// Going through uint32_t stops sign extension: -1 gives "FFFFFFFF", not sixteen F digits.
std::string Hex32(int32_t v, int digits) { return HexMin(static_cast<uint32_t>(v), digits); }

// The four bytes of a 32-bit value as they lie in memory, least significant first.
std::string HexLE(U32 h) {
  std::string r(8, '0');
  for (int i = 0; i < 4; ++i) {
    // Byte i comes from bits 8*i upwards and fills characters 2*i and 2*i+1, so 0x12345678 becomes
    // "78563412".
    const uint8_t b = static_cast<uint8_t>(h >> (8 * i));
    r[2 * i] = kHex[b >> 4];
    r[2 * i + 1] = kHex[b & 15];
  }
  return r;
}

// Two digits per byte in array order, with no byte swapping: a 16-byte digest gives 32 characters.
template <std::size_t N>
std::string HexBytes(const std::array<uint8_t, N>& d) {
  std::string r;
  r.reserve(2 * N);
  for (uint8_t b : d) {
    r.push_back(kHex[b >> 4]);
    r.push_back(kHex[b & 15]);
  }
  return r;
}

// Changes ASCII letters only, independent of the locale.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return s;
}

// Plain char may be signed. Without this step a byte such as 0xE9 would enter the sums below as
// -23 instead of 233.
uint8_t B(char c) { return static_cast<uint8_t>(c); }

// ---- CRCs and checksums ----------------------------------------------------------
uint64_t CRC64ByChar(char c, uint64_t s) { return CRC64BYCHAR(c, s); }
uint64_t CRC64(std::string_view S, uint64_t s) { return CRC64BYSTRING(S, s); }
int32_t CRC32ByChar(char c, int32_t s) { return CRC32BYCHAR(c, s); }
std::string CRC32(std::string_view S, int32_t s) { return Hex32(CRC32BYSTRING(S, s), 8); }
int32_t CRC32Ex(std::string_view S, int32_t s) { return CRC32BYSTRING(S, s); }
int32_t CRC24ByChar(char c, int32_t s) { return CRC24BYCHAR(c, s); }
std::string CRC24(std::string_view S, int32_t s) { return Hex32(CRC24BYSTRING(S, s), 6); }
uint16_t CRC16ByChar(char c, uint16_t s) { return CRC16BYCHAR(c, s); }
std::string CRC16(std::string_view S, uint16_t s) { return HexMin(CRC16BYSTRING(S, s), 4); }
uint16_t CRCARCByChar(char c, uint16_t s) { return CRCARCBYCHAR(c, s); }
std::string CRCARC(std::string_view S, uint16_t s) { return HexMin(CRCARCBYSTRING(S, s), 4); }
int16_t ChecksumByChar(char c, int16_t s) {
  // The script's Smallint is treated as 16 raw bits: -1 goes in as 0xFFFF, and the result is cast
  // back the same way.
  return static_cast<int16_t>(UPDATECRC16(B(c), static_cast<uint16_t>(s)));
}
std::string Checksum(std::string_view S, int16_t s) {
  uint16_t crc = static_cast<uint16_t>(s);
  for (char c : S) crc = UPDATECRC16(B(c), crc);
  // Two is a minimum, while the value has 16 bits: 5 gives "05" and 0x1234 gives "1234".
  return HexMin(crc, 2);
}
std::string InternetChecksum(std::string_view S, uint32_t start) {
  uint64_t sum = start;
  for (std::size_t i = 0; i < S.size(); ++i) {
    // Bytes pair up as 16-bit words with the low byte first: even positions add as they are, odd
    // ones shifted up by eight. An odd last byte counts as a low byte.
    sum += (i & 1) ? static_cast<uint64_t>(B(S[i])) << 8 : B(S[i]);
    // The sum is kept in 64 bits so that passing 32 bits can be seen and raised instead of
    // wrapping.
    if (sum > 0xFFFFFFFFull) throw ERangeError();
  }
  const U32 s = static_cast<U32>(sum);
  // Adds the high half to the low half, then takes the complement in 16 bits. "ab" from 0 sums to
  // 0x6261 and gives 0x9D9E, shown as "0000000000009D9E".
  const U32 r = ~((s & 0xFFFF) + (s >> 16)) & 0xFFFF;
  return HexMin(r, 16);
}
std::string Kermit16(std::string_view S, uint16_t start) {
  uint16_t reg = start;
  for (char ch : S) {
    uint8_t b = B(ch);
    for (int k = 0; k < 8; ++k) {
      // The lowest bits of data and register are compared before the register shifts, since the
      // shift drops the bit that decides whether 0x8408, the bit-reversed form of polynomial
      // 0x1021, is applied. Data bits go in lowest first.
      const uint16_t t = static_cast<uint16_t>(b ^ reg);
      reg = static_cast<uint16_t>(reg >> 1);
      if (t & 1) reg ^= 0x8408;
      b = static_cast<uint8_t>(b >> 1);
    }
  }
  // The two bytes swap places for the text: a register of 0x1234 shows as "3412".
  return HexMin(static_cast<uint16_t>((reg >> 8) | ((reg & 0xFF) << 8)), 4);
}
// Updates the caller's variable in place, which is why it is registered as a procedure with a var
// parameter.
void Adler32ByChar(char c, uint32_t& v) { ADLER32BYCHAR(c, v); }
std::string Adler32(std::string_view S, uint32_t s) { return HexMin(ADLER32BYSTRING(S, s), 16); }

// ---- Digests ---------------------------------------------------------------------
std::string MD2(std::string_view S) { return HexBytes(MD2BYSTRING(S)); }
std::string MD4(std::string_view S) { return HexBytes(MD4BYSTRING(S)); }
std::string MD5(std::string_view S) { return HexBytes(MD5BYSTRING(S)); }
std::string SHA1(std::string_view S) { return HexBytes(SHA1BYSTRING(S)); }
// SHA256HASH and RIPEMD160HASH return text already, so upper-casing is enough to match the digests
// built with HexBytes.
std::string SHA256(std::string_view S) { return Upper(SHA256HASH(S)); }
std::string RIPEMD160(std::string_view S) { return Upper(RIPEMD160HASH(S)); }

// ---- Check digits ----------------------------------------------------------------
// A character missing from a short string counts as an invalid one (-1).
char SEDOL(std::string_view S) {
  static constexpr int w[6] = {1, 3, 1, 7, 3, 9};
  static constexpr std::string_view kDigits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  int sum = 0;
  for (std::size_t i = 0; i < 6; ++i) {
    int v = -1;
    if (i < S.size()) {
      // A character's value is its position: '0' to '9' give 0 to 9, 'A' gives 10 and 'Z' 35.
      // Lower-case letters aren't found and count as -1.
      const auto p = kDigits.find(S[i]);
      if (p != std::string_view::npos) v = static_cast<int>(p);
    }
    sum += v * w[i];
  }
  // The outer remainder turns 10 into 0 when the sum is a multiple of ten, and keeps a negative
  // sum within one digit. "710889" sums to 171 and gives '9'; an empty string sums to -24 and
  // gives '4'.
  return static_cast<char>(48 + ((10 - (sum % 10)) % 10));
}
bool LUNHTEST(std::string_view S) {
  uint32_t sum = 0;
  bool odd = true;
  // Walks from the right, because the doubling starts at the second digit from the end whatever
  // the length. An empty string skips the loop and passes with a sum of 0.
  for (std::size_t i = S.size(); i-- > 0;) {
    // Meant for digits: another character wraps in eight bits, so a space counts as 240.
    const uint8_t d = static_cast<uint8_t>(B(S[i]) - 48);
    if (odd)
      sum += d;
    else
      sum += d < 5 ? 2u * d : 2u * d - 9;
    odd = !odd;
  }
  return sum % 10 == 0;
}

// ---- String hashes ---------------------------------------------------------------
U32 KR(std::string_view s) {
  U32 h = 0;
  // "ab" gives 97 * 31 + 98 = 3105, or 0xC21.
  for (char c : s) h = h * 31 + B(c);
  return h;
}
U32 RS(std::string_view s) {
  U32 h = 0, a = 63689;
  for (char c : s) {
    h = h * a + B(c);
    // The multiplier itself changes after being used, so a character's weight depends on its
    // position.
    a *= 378551;
  }
  return h;
}
U32 JS(std::string_view s) {
  // The start value is also the result for an empty string.
  U32 h = 1315423911u;
  for (char c : s) h ^= (h << 5) + B(c) + (h >> 2);
  return h;
}
U32 PJW(std::string_view s) {
  U32 h = 0;
  for (char c : s) {
    h = (h << 4) + B(c);
    const U32 t = h & 0xF0000000u;
    // The top four bits are folded into bits 4 to 7 and then cleared, so the hash stays below 2^28
    // and the next shift by four loses nothing.
    if (t != 0) h = (h ^ (t >> 24)) & 0x0FFFFFFFu;
  }
  return h;
}
U32 ELF(std::string_view s) {
  U32 h = 0;
  for (char c : s) {
    h = (h << 4) + B(c);
    const U32 x = h & 0xF0000000u;
    if (x != 0) h ^= x >> 24;
    // x holds exactly the top bits that are set, so this clears them. The result equals that of
    // PJW for the same string.
    h &= ~x;
  }
  return h;
}
U32 BKDR(std::string_view s) {
  U32 h = 0;
  for (char c : s) h = h * 131 + B(c);
  return h;
}
U32 SDBM(std::string_view s) {
  U32 h = 0;
  // The shifts amount to h * 65599 + c, as 64 + 65536 - 1 = 65599.
  for (char c : s) h = B(c) + (h << 6) + (h << 16) - h;
  return h;
}
U32 DJB(std::string_view s) {
  U32 h = 5381;
  // This is h * 33 + c: "a" gives 5381 * 33 + 97 = 177670.
  for (char c : s) h = (h << 5) + h + B(c);
  return h;
}
U32 DEK(std::string_view s) {
  U32 h = static_cast<U32>(s.size());
  // The two shifts form a rotation right by five bits; their parts don't overlap, so the xor just
  // joins them.
  for (char c : s) h = (h >> 5) ^ (h << 27) ^ B(c);
  return h;
}
U32 BP(std::string_view s) {
  U32 h = 0;
  // Nothing brings back the bits shifted out, so only the last five characters affect the result:
  // a character five places from the end has moved up 35 bits.
  for (char c : s) h = (h << 7) ^ B(c);
  return h;
}
U32 FNV(std::string_view s) {
  U32 h = 0;
  for (char c : s) {
    // Multiplies before the xor and starts from 0, so leading zero bytes leave the hash at 0.
    // FNV1a below starts from this constant instead and does the xor first.
    h *= 0x811C9DC5u;
    h ^= B(c);
  }
  return h;
}
U32 FNV1a(std::string_view s) {
  U32 h = 0x811C9DC5u;
  for (char c : s) h = (h ^ B(c)) * 16777619u;
  return h;
}
U32 AP(std::string_view s) {
  U32 h = 0xAAAAAAAAu;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const U32 c = B(s[i]);
    // Even and odd positions, counted from 0, are mixed by different formulas, so the index
    // matters as well as the byte.
    if ((i & 1) == 0)
      h ^= (h << 7) ^ (c * (h >> 3));
    else
      h ^= ~(((h << 11) + c) ^ (h >> 5));
  }
  return h;
}
U32 CK(std::string_view s) {
  U32 h = 0;
  for (char c : s) h = ((h << 7) | (h >> 25)) + B(c);
  return h;
}
U32 HashOf(std::string_view s) {
  U32 h = 0;
  // Rotates left by two bits and then mixes in the byte with xor, where CK rotates by seven and
  // adds.
  for (char c : s) h = ((h << 2) | (h >> 30)) ^ B(c);
  return h;
}
U32 Load32(const char* p) {
  // Built from single bytes, so neither the host's byte order nor the alignment of p matters. The
  // caller must ensure that four bytes can be read.
  return U32(B(p[0])) | U32(B(p[1])) << 8 | U32(B(p[2])) << 16 | U32(B(p[3])) << 24;
}
U32 Load16(const char* p) { return U32(B(p[0])) | U32(B(p[1])) << 8; }
U32 Murmur(std::string_view s) {
  constexpr U32 m = 0x5BD1E995u;
  U32 h = 0x9747B28Cu ^ static_cast<U32>(s.size());
  std::size_t i = 0;
  // Whole blocks of four bytes are mixed here; seven bytes make one block and leave three for the
  // switch.
  for (; i + 4 <= s.size(); i += 4) {
    U32 k = Load32(s.data() + i);
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
  }
  // The cases fall through on purpose to gather the one to three bytes left, and h is multiplied
  // once for them. With none left no case matches and h stays as it is.
  switch (s.size() - i) {
    case 3: h ^= U32(B(s[i + 2])) << 16; [[fallthrough]];
    case 2: h ^= U32(B(s[i + 1])) << 8; [[fallthrough]];
    case 1:
      h ^= B(s[i]);
      h *= m;
  }
  // Spreads the last bytes mixed in over the whole value.
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

// Takes four bytes as two 16-bit halves. The first must be added to h before t is formed, since t
// uses the new h.
inline void SfhGroup(U32& h, const char* p) {
  h += Load16(p);
  const U32 t = (Load16(p + 2) << 11) ^ h;
  h = (h << 16) ^ t;
  h += h >> 11;
}
// p points at the first byte after the whole groups and rem is the length modulo 4. With rem 0 no
// byte is read and just the closing shifts apply.
U32 SfhTail(U32 h, const char* p, std::size_t rem) {
  switch (rem) {
    case 3:
      h += Load16(p);
      h ^= h << 16;
      h ^= U32(B(p[2])) << 18;
      h += h >> 11;
      break;
    case 2:
      h += Load16(p);
      h ^= h << 11;
      h += h >> 17;
      break;
    case 1:
      h += B(p[0]);
      h ^= h << 10;
      h += h >> 1;
      break;
  }
  h ^= h << 3;
  h += h >> 5;
  h ^= h << 4;
  h += h >> 17;
  h ^= h << 25;
  h += h >> 6;
  return h;
}

// The text functions below print the hash lowest byte first: "ab", hashed to 0xC21, gives
// "210C0000".
std::string KRHash(std::string_view s) { return HexLE(KR(s)); }
std::string RSHash(std::string_view s) { return HexLE(RS(s)); }
std::string JSHash(std::string_view s) { return HexLE(JS(s)); }
std::string PJWHash(std::string_view s) { return HexLE(PJW(s)); }
std::string ELFHash(std::string_view s) { return HexLE(ELF(s)); }
std::string BKDRHash(std::string_view s) { return HexLE(BKDR(s)); }
std::string SDBMHash(std::string_view s) { return HexLE(SDBM(s)); }
std::string DJBHash(std::string_view s) { return HexLE(DJB(s)); }
std::string DEKHash(std::string_view s) { return HexLE(DEK(s)); }
std::string BPHash(std::string_view s) { return HexLE(BP(s)); }
std::string FNVHash(std::string_view s) { return HexLE(FNV(s)); }
std::string FNV1aHash(std::string_view s) { return HexLE(FNV1a(s)); }
std::string APHash(std::string_view s) { return HexLE(AP(s)); }
std::string CKHash(std::string_view s) { return HexLE(CK(s)); }
std::string Murmur2(std::string_view s) { return HexLE(Murmur(s)); }
// Differs from HashOf in letter case alone: that one returns the number, this one its text.
std::string Hashof(std::string_view s) { return HexLE(HashOf(s)); }
// An empty string gives empty text here, not the "00000000" that its hash of 0 would print as.
std::string SuperFastHash(std::string_view s) { return s.empty() ? std::string() : HexLE(HashSuperFast(s)); }
uint32_t SuperFastHashLargeData(std::string_view s) { return HashSuperFastLarge(s); }

#define FUNC(text, fn) VANTREL_UNIT_FUNC(text, fn)
#define PROC(text, fn) VANTREL_UNIT_PROC(text, fn)

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> HashRoutines() {
  static const TUnitRow rows[] = {
      FUNC("CRC64ByChar(Ch:Char;starting_crc:QWord):QWord", CRC64ByChar),
      FUNC("CRC64(S:AnsiString;starting_crc:QWord):QWord", CRC64),
      FUNC("CRC32ByChar(Ch:Char;starting_crc:LONGINT):LONGINT", CRC32ByChar),
      FUNC("CRC32(S:AnsiString;starting_crc:LONGINT):String", CRC32),
      FUNC("CRC32Ex(S:AnsiString;starting_crc:LONGINT):LONGINT", CRC32Ex),
      FUNC("CRC24ByChar(Ch:Char;starting_crc:LONGINT):LONGINT", CRC24ByChar),
      FUNC("CRC24(S:AnsiString;starting_crc:LONGINT):String", CRC24),
      FUNC("CRC16ByChar(Ch:Char;starting_crc:word):word", CRC16ByChar),
      FUNC("CRC16(S:AnsiString;starting_crc:word):String", CRC16),
      FUNC("CRCARCByChar(Ch:Char;starting_crc:word):word", CRCARCByChar),
      FUNC("CRCARC(S:AnsiString;starting_crc:word):String", CRCARC),
      FUNC("ChecksumByChar(Ch:Char;starting_crc:Smallint):Smallint", ChecksumByChar),
      FUNC("Checksum(S:AnsiString;starting_crc:Smallint):String", Checksum),
      FUNC("InternetChecksum(S:AnsiString;starting_crc:LongWord):String", InternetChecksum),
      FUNC("Kermit16(S:AnsiString;starting_crc:Word):String", Kermit16),
      PROC("Adler32ByChar(Ch:Char;var starting_crc:Longword)", Adler32ByChar),
      FUNC("Adler32(S:AnsiString;starting_crc:Longword):String", Adler32),
      FUNC("MD2(S:AnsiString):AnsiString", MD2),
      FUNC("MD4(S:AnsiString):AnsiString", MD4),
      FUNC("MD5(S:AnsiString):AnsiString", MD5),
      FUNC("SHA1(S:AnsiString):AnsiString", SHA1),
      FUNC("SHA256(S:AnsiString):AnsiString", SHA256),
      FUNC("RIPEMD160(S:AnsiString):AnsiString", RIPEMD160),
      FUNC("SEDOL(S:AnsiString):Char", SEDOL),
      FUNC("LUNHTEST(creditcardnumber:string):boolean", LUNHTEST),
      FUNC("KRHash(Str:String):String", KRHash),
      FUNC("RSHash(Str:String):String", RSHash),
      FUNC("JSHash(Str:String):String", JSHash),
      FUNC("PJWHash(Str:String):String", PJWHash),
      FUNC("ELFHash(Str:String):String", ELFHash),
      FUNC("BKDRHash(Str:String):String", BKDRHash),
      FUNC("SDBMHash(Str:String):String", SDBMHash),
      FUNC("DJBHash(Str:String):String", DJBHash),
      FUNC("DEKHash(Str:String):String", DEKHash),
      FUNC("BPHash(Str:String):String", BPHash),
      FUNC("FNVHash(Str:String):String", FNVHash),
      FUNC("FNV1aHash(Str:String):String", FNV1aHash),
      FUNC("APHash(Str:String):String", APHash),
      FUNC("CKHash(Str:String):String", CKHash),
      FUNC("Murmur2(Str:String):String", Murmur2),
      FUNC("Hashof(Str:String):String", Hashof),
      FUNC("SuperFastHash(Str:String):String", SuperFastHash),
      FUNC("SuperFastHashLargeData(Str:String):Cardinal", SuperFastHashLargeData),
  };
  // Adding or removing a row must be matched here, or the build stops.
  static_assert(std::size(rows) == 43);
  return rows;
}

#undef FUNC
#undef PROC

}  // namespace

uint32_t HashSuperFast(std::string_view s) {
  if (s.empty()) return 0;
  U32 h = static_cast<U32>(s.size());
  const std::size_t groups = s.size() / 4;
  for (std::size_t g = 0; g < groups; ++g) SfhGroup(h, s.data() + 4 * g);
  // Eleven bytes, for example, make two groups and leave three bytes for the tail.
  return SfhTail(h, s.data() + 4 * groups, s.size() & 3);
}

// Four groups per turn while more than three remain, then one by one.
uint32_t HashSuperFastLarge(std::string_view s) {
  if (s.empty()) return 0;
  U32 h = static_cast<U32>(s.size());
  std::size_t groups = s.size() / 4;
  const char* p = s.data();
  // Gives the same value as HashSuperFast, as the groups are taken in the same order: 27 bytes
  // make six groups, four in one turn here and two in the loop below, with three bytes for the
  // tail.
  while (groups > 3) {
    SfhGroup(h, p);
    SfhGroup(h, p + 4);
    SfhGroup(h, p + 8);
    SfhGroup(h, p + 12);
    p += 16;
    groups -= 4;
  }
  for (; groups > 0; --groups, p += 4) SfhGroup(h, p);
  return SfhTail(h, p, s.size() & 3);
}

// Both calls return the same static table, so the two iterators belong to one range.
std::vector<TUnitRow> HashesUnitRows() { return {std::begin(HashRoutines()), std::end(HashRoutines())}; }

void REGISTER_HASH(TZaroCompiler& C) { RegisterUnitRows(C, HashesUnitRows()); }

}  // namespace vantrel
