// The units compressions, ciphers, bits, stdlib and htmltools: thin
// wrappers that hand their arguments to the utility library, plus the few
// routines small enough to live here (bit scans, the C-style memory and
// number routines, form fields and HTML entities).
#include "units/small_units.h"

#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/random.h"
#include "rtl/string_list.h"
#include "rtl/strings.h"
#include "units/class_binding.h"
#include "units/native_wrap.h"
#include "util/bitsequence.h"
#include "util/cipher/letter_ciphers.h"
#include "util/cipher/string_cipher.h"
#include "util/compress/bighuff.h"
#include "util/compress/lz78.h"
#include "util/compress/lzw.h"
#include "util/compress/synlz.h"
#include "util/internet.h"
#include "util/lz6.h"

namespace vantrel {
namespace {

using units::RawArg;

// ---- compressions ----------------------------------------------------------------
// OutData is written back only when the routine returns, so a damaged stream
// that raises leaves the script's variable as it was.
void LH6Compress(std::string in, std::string& out) {
  std::string r;
  LZ6ENCODE(in, r);
  out = std::move(r);
}
void LH6Decompress(std::string in, std::string& out) {
  std::string r;
  LZ6DECODE(in, r);
  out = std::move(r);
}
void BHCompress(std::string in, std::string& out) { BIGHUFF_COMPRESS(in, out); }
void BHDecompress(std::string in, std::string& out) { BIGHUFF_DECOMPRESS(in, out); }
void LZCompress(std::string in, std::string& out) { LZ_COMPRESS(in, out); }
void LZDecompress(std::string in, std::string& out) { LZ_DECOMPRESS(in, out); }
void LZWCompress(std::string in, std::string& out) { LZWCOMPRESS(in, out); }
void LZWDecompress(std::string in, std::string& out) { LZWDECOMPRESS(in, out); }
// COMPRESSSYNLZ works in place, so the by-value parameter serves as its working copy and is moved
// to out afterwards. The flag gives the direction: true compresses, false decompresses.
void SynCompress(std::string in, std::string& out) {
  COMPRESSSYNLZ(in, true);
  out = std::move(in);
}
void SynDecompress(std::string in, std::string& out) {
  COMPRESSSYNLZ(in, false);
  out = std::move(in);
}

// ---- ciphers ---------------------------------------------------------------------
std::string EncodeStr(std::string s) { return ENCODESTR(s); }
std::string DecodeStr(std::string s) { return DECODESTR(s); }
std::string EncodeB64(std::string s) { return ENCODEB64(s); }
std::string DecodeB64(std::string s) { return DECODEB64(s); }
std::string Affine(std::string s, bool d, int32_t c, int32_t k) { return AFFINE(s, d, c, k); }
std::string AtBash(std::string s) { return ATBASH(s); }
std::string CaesarianShift(std::string s, int32_t n) { return CAESARIANSHIFT(s, n); }
std::string Rot13(std::string s) { return ROT13(s); }
std::string Vigenere(std::string s, std::string k, bool d, int32_t n) { return VIGENERE(s, k, d, n); }

// ---- bits ------------------------------------------------------------------------
void CheckLength(uint8_t len) {
  // Lengths from 0 to 32 pass, and 33 raises ERangeError. The callers check before they build a
  // BITSEQ or shift, which also keeps the shift count in bitsPlus far below the 64 bits of its
  // operand.
  if (len > 32) throw ERangeError();
}
// The reversal is done on a BITSEQ copy and written back last, so a length that raises leaves the
// script's variable unchanged.
void bitsReverse(uint32_t& bits, uint8_t len) {
  CheckLength(len);
  BITSEQ b{bits, len};
  BITSEQREVERSE(b);
  bits = b.BITS;
}
std::string bitsAsString(uint32_t bits, uint8_t len) {
  CheckLength(len);
  return BITSEQASSTRING(BITSEQ{bits, len});
}
// The shifted part is formed in 64 bits, then cut to 32: a shift of 32 drops it.
uint32_t bitsPlus(uint32_t a, uint32_t b, uint8_t len) {
  CheckLength(len);
  // Both sequences have the same length, so the result needs twice that: 16 gives 32 and fits, 17
  // gives 34 and prints the message. The message does not stop the call; the sum cut to 32 bits is
  // still returned.
  if (2u * len > 32) {
    std::fputs("bit sequence concatenation overflow\n", stdout);
    std::fflush(stdout);
  }
  // a supplies the low bits and b goes above them: a = 3, b = 1, len = 4 gives 3 + 16 = 19.
  // Because the parts are added, a must have no bits set at position len or higher, or they would
  // carry into b's part.
  return static_cast<uint32_t>(a + static_cast<uint32_t>(static_cast<uint64_t>(b) << len));
}
bool bitsEqual(uint32_t a, uint32_t b, uint8_t len) {
  CheckLength(len);
  return BITSEQEQUAL(BITSEQ{a, len}, BITSEQ{b, len});
}
// The index is taken modulo 64, so 64 means bit 0 and 65 means bit 1; without the mask such a
// shift would be undefined in C++. The constant has to be 64 bits wide for the upper half to be
// reachable.
void ClearBit(uint64_t& v, uint8_t i) { v &= ~(uint64_t{1} << (i & 63)); }
void SetBit(uint64_t& v, uint8_t i, bool s) {
  const uint64_t m = uint64_t{1} << (i & 63);
  v = s ? (v | m) : (v & ~m);
}
bool GetBit(uint64_t v, uint8_t i) { return (v >> (i & 63)) & 1; }
// No bit set: -1.
int32_t BitScanForward(int64_t bb) {
  // The standard bit functions accept unsigned types alone, so a negative value is scanned by its
  // two's complement bits. For 8 the result is 3; for 0 countr_zero would give 64, hence the
  // separate answer.
  const auto u = static_cast<uint64_t>(bb);
  return u == 0 ? -1 : std::countr_zero(u);
}
int32_t BitScanBackward(int64_t bb) {
  const auto u = static_cast<uint64_t>(bb);
  // The number of leading zeros is turned into the index of the highest set bit: 8 has 60 of them,
  // giving 63 - 60 = 3, and -1 has none, giving 63.
  return u == 0 ? -1 : 63 - std::countl_zero(u);
}
// Instantiated for the four unsigned widths behind the BitCount overloads. The largest possible
// count is 64, so the byte result cannot overflow.
template <class T>
uint8_t BitCount(T v) {
  return static_cast<uint8_t>(std::popcount(v));
}

// ---- stdlib ----------------------------------------------------------------------
double atof_(std::string_view s) { return static_cast<double>(StrToFloat(s)); }
// Parses at 32 bits and then narrows with a check: "32767" passes, while "32768" raises
// ERangeError instead of wrapping to -32768. atol_ returns the 32-bit value as it is.
int16_t atoi_(std::string_view s) {
  const int32_t v = StrToInt(s);
  if (v < INT16_MIN || v > INT16_MAX) throw ERangeError();
  return static_cast<int16_t>(v);
}
int32_t atol_(std::string_view s) { return StrToInt(s); }
// The heap the system library's GetMem and FreeMem use, with its size cap.
void* Allocate(int64_t size, bool zero) {
  // The sign is tested before the cap and before the conversion to size_t, where a negative size
  // would turn into a huge one.
  if (size < 0) throw ERangeError();
  if (size > kMaxValueBlockBytes) throw EOutOfMemory();
  // A request for 0 bytes becomes 1, because malloc and calloc may answer a zero size with null,
  // and null is taken as out of memory below.
  const std::size_t n = size == 0 ? 1 : static_cast<std::size_t>(size);
  void* p = zero ? std::calloc(n, 1) : std::malloc(n);
  if (p == nullptr) throw EOutOfMemory();
  return p;
}
// The product is formed in 64 bits so that the checks in Allocate see its true size: 65536 * 65536
// is 4294967296 there, but would not fit in 32 bits.
void* calloc_(int32_t e, int32_t s) { return Allocate(static_cast<int64_t>(e) * s, true); }
// Null does nothing, as std::free defines. Another pointer must come from this same heap, for
// instance from malloc_, calloc_ or realloc_.
void free_(void* p) { std::free(p); }
void* malloc_(int32_t s) { return Allocate(s, false); }
// A null pointer makes this a plain allocation. The script must go on with the returned pointer,
// since the block may have moved; bytes added by growing are not cleared.
void* realloc_(void* p, int32_t s) {
  if (s < 0) throw ERangeError();
  if (p == nullptr) return Allocate(s, false);
  // Size 0 is raised to 1, because realloc with 0 may free the block and return null. When realloc
  // fails, the old block is still allocated and still the script's to free.
  void* q = std::realloc(p, s == 0 ? 1 : static_cast<std::size_t>(s));
  if (q == nullptr) throw EOutOfMemory();
  return q;
}
// The bound of 32768 keeps the result at or below 32767, the top of SmallInt, so the narrowing
// loses nothing.
int16_t rand_() { return static_cast<int16_t>(RandomBelow(32768)); }

// ---- htmltools -------------------------------------------------------------------
// The value after Name + "=" in the first field that starts with it.
bool FindField(std::string_view data, std::string_view name, std::string_view* value) {
  // Walks the fields between '&' signs. With data "ab=1&a=2" and name "a", the first field starts
  // with the name but has 'b' where '=' is needed, so the search moves on to position 5 and finds
  // "2". The comparison is case-sensitive and nothing is unescaped.
  std::size_t start = 0;
  for (;;) {
    // find answers npos when no '&' is left; the minimum turns that into the end of the data, so
    // the last field needs no code of its own.
    const std::size_t end = std::min(data.find('&', start), data.size());
    const std::string_view field = data.substr(start, end - start);
    // The strict size test comes first because it guarantees that a character exists behind the
    // name for the '=' test.
    if (field.size() > name.size() && field.compare(0, name.size(), name) == 0 && field[name.size()] == '=') {
      // HTMLFieldExists passes null since it needs no value. The view points into data and so is
      // valid only as long as data is.
      if (value) *value = field.substr(name.size() + 1);
      return true;
    }
    if (end >= data.size()) return false;
    start = end + 1;
  }
}

// Takes the raw parameters because the list is a script object; this is a plain routine without
// Self, so Data is P[0]. The list is resolved before anything is cleared, and its earlier content
// is dropped even when Data holds no field.
void HTMLGetFields(PParamArray P) {
  const std::string_view data = AStrView(P[0]);
  TStringList& list = RequiredArg<TStringList>(P, 1);
  list.Clear();
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(data.find('&', start), data.size());
    const std::string_view field = data.substr(start, end - start);
    const std::size_t eq = field.find('=');
    // Adds the name in front of the first '='. A field without '=' is skipped here but counted by
    // HTMLFieldCount: "a=1&b" yields one name and a count of 2. Repeated names are each passed to
    // Add.
    if (eq != std::string_view::npos) list.Add(std::string(field.substr(0, eq)));
    if (end >= data.size()) break;
    start = end + 1;
  }
}
// Counts separators plus one, so empty data also gives 1.
int32_t HTMLFieldCount(std::string_view d) { return 1 + static_cast<int32_t>(std::count(d.begin(), d.end(), '&')); }
bool HTMLFieldExists(std::string_view d, std::string_view n) { return FindField(d, n, nullptr); }
// A missing field and a field with an empty value both give an empty string; HTMLFieldExists tells
// them apart.
std::string HTMLGetValue(std::string_view d, std::string_view n) {
  std::string_view v;
  return FindField(d, n, &v) ? std::string(v) : std::string();
}
std::string IPIntToIPStr(uint32_t ip) { return IPINTTOIPSTR(ip); }
uint32_t IPStrToIPInt(std::string s) { return IPSTRTOIPINT(s); }
std::string EscapeDecode(std::string s) { return ESCAPEDECODE(s); }
std::string EscapeEncode(std::string s, bool plus) { return ESCAPEENCODE(s, plus); }

// The search runs over the source and resumes behind each match, so inserted text is not searched
// again; that is what lets "&" be replaced by "&amp;". from must not be empty: it would match at
// the same position without end.
std::string ReplaceAll(const std::string& s, std::string_view from, std::string_view to) {
  std::string r;
  r.reserve(s.size());
  std::size_t pos = 0;
  for (;;) {
    const std::size_t hit = s.find(from, pos);
    if (hit == std::string::npos) break;
    r.append(s, pos, hit - pos);
    r.append(to);
    pos = hit + from.size();
  }
  r.append(s, pos);
  return r;
}
std::string HTMLSpecialCharsEncode(std::string s) {
  // The ampersand has to go first. Replaced later, it would also hit the entities just written,
  // and "<" would end up as "&amp;lt;".
  s = ReplaceAll(s, "&", "&amp;");
  s = ReplaceAll(s, "\"", "&quot;");
  s = ReplaceAll(s, "'", "&apos;");
  s = ReplaceAll(s, "<", "&lt;");
  return ReplaceAll(s, ">", "&gt;");
}
std::string HTMLSpecialCharsDecode(std::string s) {
  s = ReplaceAll(s, "&gt;", ">");
  s = ReplaceAll(s, "&lt;", "<");
  s = ReplaceAll(s, "&apos;", "'");
  s = ReplaceAll(s, "&quot;", "\"");
  // The ampersand goes last, mirroring the encoder. "&amp;lt;" thus becomes "&lt;", the text that
  // was encoded; decoded first, it would turn into "<".
  return ReplaceAll(s, "&amp;", "&");
}
// A length of 0 hands S back unchanged.
std::string ChunkSplit(std::string_view s, uint16_t len, std::string_view e) {
  if (len == 0) return std::string(s);
  std::string r;
  // Reserves the exact result size, as one separator follows each full chunk: 5 characters in
  // chunks of 2 with a 2-character separator need 5 + 2 * 2 = 9.
  r.reserve(s.size() + e.size() * (s.size() / len));
  for (std::size_t i = 0; i < s.size(); i += len) {
    const std::size_t n = std::min<std::size_t>(len, s.size() - i);
    r.append(s.substr(i, n));
    // A shorter last chunk gets no separator, a full one does: with length 2 and "-", "abcde"
    // gives "ab-cd-e" and "abcd" gives "ab-cd-".
    if (n == len) r.append(e);
  }
  return r;
}

// The function is a template argument of the wrapper, so each row gets its own native, stored as
// an untyped pointer. Nothing compares the header text with the C++ signature; number, order and
// types of the parameters must be kept in step by hand.
#define FUNC(text, fn) TUnitRow{EUnitRowKind::Function, text, nullptr, reinterpret_cast<void*>(&units::NativeFunc<&fn>), 0, 0.0L}
#define PROC(text, fn) TUnitRow{EUnitRowKind::Procedure, text, nullptr, reinterpret_cast<void*>(&units::NativeProc<&fn>), 0, 0.0L}

// Each "Var OutData" in a header matches a std::string& in the C++ function; InSource is taken by
// value.
const TUnitRow kCompressions[] = {
    PROC("LH6Compress(InSource:String;Var OutData:String)", LH6Compress),
    PROC("LH6Decompress(InSource:String;Var OutData:String)", LH6Decompress),
    PROC("BHCompress(InSource:String;Var OutData:String)", BHCompress),
    PROC("BHDecompress(InSource:String;Var OutData:String)", BHDecompress),
    PROC("LZCompress(InSource:String;Var OutData:String)", LZCompress),
    PROC("LZDecompress(InSource:String;Var OutData:String)", LZDecompress),
    PROC("LZWCompress(InSource:String;Var OutData:String)", LZWCompress),
    PROC("LZWDecompress(InSource:String;Var OutData:String)", LZWDecompress),
    PROC("SynCompress(InSource:String;Var OutData:String)", SynCompress),
    PROC("SynDecompress(InSource:String;Var OutData:String)", SynDecompress),
};
static_assert(std::size(kCompressions) == 10);

const TUnitRow kCiphers[] = {
    FUNC("EncodeStr(const InString:String):String", EncodeStr),
    FUNC("DecodeStr(InString:String):String", DecodeStr),
    FUNC("EncodeB64(const InString:String):String", EncodeB64),
    FUNC("DecodeB64(InString:String):String", DecodeB64),
    FUNC("Affine(const S:String;bDecrypt:Boolean;coprime,key:Integer):String", Affine),
    FUNC("AtBash(const S:String):String", AtBash),
    FUNC("CaesarianShift(const S:String;shift:Integer):String", CaesarianShift),
    FUNC("ROT13(const S:String):String", Rot13),
    FUNC("Vigenere(sSource,sKey:String;bDecrypt:Boolean;iTableSize:Longint):String", Vigenere),
};
static_assert(std::size(kCiphers) == 9);

// The four BitCount rows share one script name and differ in the parameter type, so each carries
// the overload directive and its own instantiation.
const TUnitRow kBits[] = {
    PROC("bitsReverse(var bits_:Longword;Const bitLength:Byte)", bitsReverse),
    FUNC("bitsAsString(const bits_:Longword;Const bitLength:Byte):String", bitsAsString),
    FUNC("bitsPlus(const bitSeq1,bitSeq2:Longword;Const bitLength:Byte):Longword", bitsPlus),
    FUNC("bitsEqual(const bitSeq1,bitSeq2:Longword;Const bitLength:Byte):boolean", bitsEqual),
    PROC("ClearBit(var Value:QWord;Index:Byte)", ClearBit),
    PROC("SetBit(var Value:QWord;Index:Byte;State:Boolean)", SetBit),
    FUNC("GetBit(Value:QWord;Index:Byte):Boolean", GetBit),
    FUNC("BitScanForward(BB:Int64):Integer", BitScanForward),
    FUNC("BitScanBackward(BB:Int64):Integer", BitScanBackward),
    FUNC("BitCount(B:Byte):Byte;overload", BitCount<uint8_t>),
    FUNC("BitCount(W:Word):Byte;overload", BitCount<uint16_t>),
    FUNC("BitCount(W:LongWord):Byte;overload", BitCount<uint32_t>),
    FUNC("BitCount(W:LargeWord):Byte;overload", BitCount<uint64_t>),
};
static_assert(std::size(kBits) == 13);

const TUnitRow kStdlib[] = {
    FUNC("atof(S:String):Double", atof_),
    FUNC("atoi(S:String):SmallInt", atoi_),
    FUNC("atol(S:String):LongInt", atol_),
    FUNC("calloc(e,s:Longint):Pointer", calloc_),
    PROC("free(p:Pointer)", free_),
    FUNC("malloc(s:Longint):Pointer", malloc_),
    FUNC("realloc(p:Pointer;s:Longint):Pointer", realloc_),
    FUNC("rand():smallint", rand_),
};
static_assert(std::size(kStdlib) == 8);

// HTMLGetFields is written out in full because it already has the raw native signature; PROC would
// wrap it a second time.
const TUnitRow kHtmlTools[] = {
    TUnitRow{EUnitRowKind::Procedure, "HTMLGetFields(Data:String;var List:TStringList)", nullptr,
             reinterpret_cast<void*>(&HTMLGetFields), 0, 0.0L},
    FUNC("HTMLFieldCount(Data:String):Longint", HTMLFieldCount),
    FUNC("HTMLFieldExists(Data,Name:String):Boolean", HTMLFieldExists),
    FUNC("HTMLGetValue(Data,Name:String):String", HTMLGetValue),
    FUNC("IPIntToIPStr(const IPAddr:LongWord):string", IPIntToIPStr),
    FUNC("IPStrToIPInt(IPAddr:string):LongWord", IPStrToIPInt),
    FUNC("EscapeDecode(const S:string):string", EscapeDecode),
    FUNC("EscapeEncode(const S:string;const SpaceAsPlus:Boolean=False):string", EscapeEncode),
    FUNC("HTMLSpecialCharsEncode(const S:string):string", HTMLSpecialCharsEncode),
    FUNC("HTMLSpecialCharsDecode(const S:string):string", HTMLSpecialCharsDecode),
    FUNC("ChunkSplit(const S:string;len:Word=76;E:String=#13#10):string", ChunkSplit),
};
static_assert(std::size(kHtmlTools) == 11);

#undef FUNC
#undef PROC

}  // namespace

// The spans refer to the constant tables above, which last as long as the program, so callers may
// keep them.
std::span<const TUnitRow> CompressionsUnitRows() { return kCompressions; }
std::span<const TUnitRow> CiphersUnitRows() { return kCiphers; }
std::span<const TUnitRow> BitsUnitRows() { return kBits; }
std::span<const TUnitRow> StdlibUnitRows() { return kStdlib; }
std::span<const TUnitRow> HtmlToolsUnitRows() { return kHtmlTools; }

// Registers the same table its span function hands out, so the two cannot drift apart.
void REGISTER_COMPRESSION(TZaroCompiler& C) { RegisterUnitRows(C, kCompressions); }
void REGISTER_CIPHER(TZaroCompiler& C) { RegisterUnitRows(C, kCiphers); }
void REGISTER_BITSEQUENCE(TZaroCompiler& C) { RegisterUnitRows(C, kBits); }
void REGISTER_STDLIB(TZaroCompiler& C) { RegisterUnitRows(C, kStdlib); }
void REGISTER_HTMLTOOLS(TZaroCompiler& C) { RegisterUnitRows(C, kHtmlTools); }

}  // namespace vantrel
