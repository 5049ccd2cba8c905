// The vocabulary every layer of the script engine shares: base types,
// operators, compiler options, the run flag, source positions, native routine
// shapes, identifier folding and hashing, and small display helpers.
//
// Every enumeration is stored in 4 bytes.  Their members are also brought into
// namespace vantrel (`using enum`), so code writes `ltInt16`, `op_Plus`,
// `lcoLooseSyntax`, `bTrue` as the engine has always spelled them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/doc_file_name.h"

namespace vantrel {

// ---------------------------------------------------------------------------
// Indexing constant tables by an enumeration.

template <typename E, typename T, std::size_t N>
struct TEnumTable {
  T items[N];
  constexpr const T& operator[](E e) const { return items[static_cast<std::size_t>(e)]; }
  static constexpr std::size_t size() { return N; }
};

// ---------------------------------------------------------------------------
// Base types: X(member, size in bytes; -1 where the declared type decides)

#define VANTREL_ZARO_BASE_TYPES(X) \
  X(ltUnknown, -1)                 \
  X(ltUInt8, 1)                    \
  X(ltInt8, 1)                     \
  X(ltUInt16, 2)                   \
  X(ltInt16, 2)                    \
  X(ltUInt32, 4)                   \
  X(ltInt32, 4)                    \
  X(ltUInt64, 8)                   \
  X(ltInt64, 8)                    \
  X(ltCurrency, 8)                 \
  X(ltSingle, 4)                   \
  X(ltDouble, 8)                   \
  X(ltExtended, 10)                \
  X(ltBoolean, 1)                  \
  X(ltByteBool, 1)                 \
  X(ltWordBool, 2)                 \
  X(ltLongBool, 4)                 \
  X(ltAnsiChar, 1)                 \
  X(ltWideChar, 2)                 \
  X(ltShortString, 256)            \
  X(ltAnsiString, 8)               \
  X(ltWideString, 8)               \
  X(ltUnicodeString, 8)            \
  X(ltVariant, 24)                 \
  X(ltSmallEnum, 4)                \
  X(ltLargeEnum, 4)                \
  X(ltSmallSet, 4)                 \
  X(ltLargeSet, 32)                \
  X(ltPointer, 8)                  \
  X(ltRecord, -1)                  \
  X(ltUnion, -1)                   \
  X(ltDynArray, 8)                 \
  X(ltStaticArray, -1)             \
  X(ltScriptMethod, 8)             \
  X(ltImportedMethod, 8)

enum class EZaroBaseType : uint32_t {
#define VANTREL_X(name, size) name,
  VANTREL_ZARO_BASE_TYPES(VANTREL_X)
#undef VANTREL_X
};
using enum EZaroBaseType;
inline constexpr std::size_t kZaroBaseTypeCount = 35;
static_assert(static_cast<std::size_t>(ltImportedMethod) + 1 == kZaroBaseTypeCount);
static_assert(sizeof(EZaroBaseType) == 4);

inline constexpr TEnumTable<EZaroBaseType, int32_t, kZaroBaseTypeCount> ZaroTypeSize = {{
#define VANTREL_X(name, size) size,
    VANTREL_ZARO_BASE_TYPES(VANTREL_X)
#undef VANTREL_X
}};

// The integer types ltUInt8 .. ltInt64: unsigned first at each width.
inline constexpr EZaroBaseType IntegerTypeLow = ltUInt8;
inline constexpr EZaroBaseType IntegerTypeHigh = ltInt64;
constexpr bool InZaroIntegerTypeRange(EZaroBaseType t) {
  return t >= IntegerTypeLow && t <= IntegerTypeHigh;
}

inline constexpr uint8_t LowUInt8 = 0;
inline constexpr uint8_t HighUInt8 = 255;
inline constexpr int8_t LowInt8 = -128;
inline constexpr int8_t HighInt8 = 127;
inline constexpr uint16_t LowUInt16 = 0;
inline constexpr uint16_t HighUInt16 = 65535;
inline constexpr int16_t LowInt16 = -32768;
inline constexpr int16_t HighInt16 = 32767;
inline constexpr uint32_t LowUInt32 = 0;
inline constexpr uint32_t HighUInt32 = 4294967295u;
inline constexpr int32_t LowInt32 = INT32_MIN;
inline constexpr int32_t HighInt32 = INT32_MAX;
inline constexpr uint64_t LowUInt64 = 0;
inline constexpr uint64_t HighUInt64 = UINT64_MAX;
inline constexpr int64_t LowInt64 = INT64_MIN;
inline constexpr int64_t HighInt64 = INT64_MAX;

// Addresses of the limit constants of one integer type: ZaroTypeLow[ltInt16]
// points at an int16_t holding -32768.  Entries outside the integer range are
// null.
struct TLimitTable {
  const void* items[kZaroBaseTypeCount];
  const void* operator[](EZaroBaseType e) const { return items[static_cast<std::size_t>(e)]; }
};
extern const TLimitTable ZaroTypeLow;
extern const TLimitTable ZaroTypeHigh;

// "UInt8" for ltUInt8: the member name without "lt".
std::string ZaroTypeToString(EZaroBaseType Token);

// ---------------------------------------------------------------------------
// Operators: X(member, written form, code name, precedence, associativity)

enum class EOperatorAssociative : uint32_t { assocNone, assocLeft, assocRight };
using enum EOperatorAssociative;
static_assert(sizeof(EOperatorAssociative) == 4);

#define VANTREL_ZARO_OPERATORS(X)                                      \
  X(op_Unknown, "", "", 0, assocNone)                                  \
  X(op_cmp_Equal, "=", "EQ", 7, assocLeft)                             \
  X(op_cmp_EqualToo, "==", "EQ", 7, assocLeft)                         \
  X(op_cmp_GreaterThan, ">", "GT", 7, assocLeft)                       \
  X(op_cmp_GreaterThanOrEqual, ">=", "GTEQ", 7, assocLeft)             \
  X(op_cmp_LessThan, "<", "LT", 7, assocLeft)                          \
  X(op_cmp_LessThanOrEqual, "<=", "LTEQ", 7, assocLeft)                \
  X(op_cmp_NotEqual, "<>", "NEQ", 7, assocLeft)                        \
  X(op_Addr, "@", "ADDR", 2, assocRight)                               \
  X(op_AND, "and", "AND", 5, assocLeft)                                \
  X(op_Assign, ":=", "ASGN", 8, assocRight)                            \
  X(op_AssignDiv, "/=", "DIVASGN", 8, assocRight)                      \
  X(op_AssignMinus, "-=", "SUBASGN", 8, assocRight)                    \
  X(op_AssignMul, "*=", "MULASGN", 8, assocRight)                      \
  X(op_AssignPlus, "+=", "ADDASGN", 8, assocRight)                     \
  X(op_Deref, "^", "DEREF", 1, assocLeft)                              \
  X(op_DIV, "div", "IDIV", 5, assocLeft)                               \
  X(op_Divide, "/", "DIV", 5, assocLeft)                               \
  X(op_Dot, ".", "DOT", 1, assocLeft)                                  \
  X(op_IN, "in", "IN", 7, assocLeft)                                   \
  X(op_IS, "is", "IS", 7, assocLeft)                                   \
  X(op_Index, "[", "IDX", 1, assocLeft)                                \
  X(op_Minus, "-", "SUB", 6, assocLeft)                                \
  X(op_MOD, "mod", "MOD", 5, assocLeft)                                \
  X(op_Multiply, "*", "MUL", 5, assocLeft)                             \
  X(op_NOT, "not", "NOT", 3, assocRight)                               \
  X(op_OR, "or", "OR", 6, assocLeft)                                   \
  X(op_Plus, "+", "ADD", 6, assocLeft)                                 \
  X(op_Power, "**", "POW", 4, assocRight)                              \
  X(op_SHL, "shl", "SHL", 5, assocLeft)                                \
  X(op_SHR, "shr", "SHR", 5, assocLeft)                                \
  X(op_XOR, "xor", "XOR", 6, assocLeft)                                \
  X(op_UnaryMinus, "-", "UMIN", 3, assocRight)                         \
  X(op_UnaryPlus, "+", "UPOS", 3, assocRight)

enum class EOperator : uint32_t {
#define VANTREL_X(name, str, code, prec, assoc) name,
  VANTREL_ZARO_OPERATORS(VANTREL_X)
#undef VANTREL_X
};
using enum EOperator;

// The six comparisons (op_cmp_EqualToo, the identity test, is not one of them).
constexpr bool IsComparisonOp(EOperator Op) {
  return Op == op_cmp_Equal || Op == op_cmp_GreaterThan || Op == op_cmp_GreaterThanOrEqual ||
         Op == op_cmp_LessThan || Op == op_cmp_LessThanOrEqual || Op == op_cmp_NotEqual;
}
inline constexpr std::size_t kOperatorCount = 34;
static_assert(static_cast<std::size_t>(op_UnaryPlus) + 1 == kOperatorCount);
static_assert(sizeof(EOperator) == 4);

inline constexpr TEnumTable<EOperator, const char*, kOperatorCount> OP_STR = {{
#define VANTREL_X(name, str, code, prec, assoc) str,
    VANTREL_ZARO_OPERATORS(VANTREL_X)
#undef VANTREL_X
}};
inline constexpr TEnumTable<EOperator, const char*, kOperatorCount> OP_NAME = {{
#define VANTREL_X(name, str, code, prec, assoc) code,
    VANTREL_ZARO_OPERATORS(VANTREL_X)
#undef VANTREL_X
}};
inline constexpr TEnumTable<EOperator, uint8_t, kOperatorCount> OperatorPrecedence = {{
#define VANTREL_X(name, str, code, prec, assoc) prec,
    VANTREL_ZARO_OPERATORS(VANTREL_X)
#undef VANTREL_X
}};
inline constexpr TEnumTable<EOperator, EOperatorAssociative, kOperatorCount> OperatorAssociative = {{
#define VANTREL_X(name, str, code, prec, assoc) assoc,
    VANTREL_ZARO_OPERATORS(VANTREL_X)
#undef VANTREL_X
}};

// "cmp_Equal" for op_cmp_Equal: the member name without "op_".
std::string ZaroOperatorToString(EOperator Token);

// ---------------------------------------------------------------------------
// Compiler options and their 4-byte set (bit n for the option of ordinal n).

#define VANTREL_ZARO_COMPILER_OPTIONS(X) \
  X(lcoAssertions)                       \
  X(lcoRangeCheck)                       \
  X(lcoShortCircuit)                     \
  X(lcoAlwaysInitialize)                 \
  X(lcoFullDisposal)                     \
  X(lcoLooseSemicolon)                   \
  X(lcoLooseSyntax)                      \
  X(lcoAutoInvoke)                       \
  X(lcoOverflowCheck)                    \
  X(lcoAutoProperties)                   \
  X(lcoScopedEnums)                      \
  X(lcoConstAddress)                     \
  X(lcoHints)                            \
  X(lcoContinueCase)                     \
  X(lcoCOperators)                       \
  X(lcoInitExternalResult)

enum class ECompilerOption : uint32_t {
#define VANTREL_X(name) name,
  VANTREL_ZARO_COMPILER_OPTIONS(VANTREL_X)
#undef VANTREL_X
};
using enum ECompilerOption;
inline constexpr std::size_t kCompilerOptionCount = 16;
static_assert(static_cast<std::size_t>(lcoInitExternalResult) + 1 == kCompilerOptionCount);

// "LooseSyntax" for lcoLooseSyntax: the member name without "lco".
std::string CompilerOptionToString(ECompilerOption Option);

// A set of compiler options in 4 bytes.
struct ECompilerOptionsSet {
  uint32_t Bits = 0;

  constexpr ECompilerOptionsSet() = default;
  constexpr explicit ECompilerOptionsSet(uint32_t bits) : Bits(bits) {}
  constexpr ECompilerOptionsSet(std::initializer_list<ECompilerOption> opts) {
    for (ECompilerOption o : opts) Include(o);
  }
  static constexpr uint32_t Bit(ECompilerOption o) { return uint32_t(1) << static_cast<uint32_t>(o); }
  constexpr bool Contains(ECompilerOption o) const { return (Bits & Bit(o)) != 0; }
  constexpr void Include(ECompilerOption o) { Bits |= Bit(o); }
  constexpr void Exclude(ECompilerOption o) { Bits &= ~Bit(o); }
  constexpr void Set(ECompilerOption o, bool on) { on ? Include(o) : Exclude(o); }
  constexpr bool Empty() const { return Bits == 0; }
  friend constexpr bool operator==(ECompilerOptionsSet, ECompilerOptionsSet) = default;
};
using PCompilerOptionsSet = ECompilerOptionsSet*;
static_assert(sizeof(ECompilerOptionsSet) == 4);

// The options the programs' scripts start from: every run of the
// interpreter (kq2) all on except overflow checking and scoped
// enumerations; a server (brelvox2) session the same but hints.  The core
// routines' template of each engine layout is made with its program's.
inline constexpr uint32_t kDefaultUseOptions = 0xFAFF;
inline constexpr uint32_t kServerUseOptions = 0xEAFF;

// ---------------------------------------------------------------------------
// The run flag the virtual machine reads before every instruction.

enum class TInitBool : uint32_t { bUnknown, bFalse, bTrue, bChain };
using enum TInitBool;
static_assert(sizeof(TInitBool) == 4);

// The 4-byte boolean every comparison, `in` test and boolean operation
// delivers (ltLongBool storage: zero is false, anything else true).
using EvalBool = int32_t;
using PEvalBool = EvalBool*;
static_assert(sizeof(EvalBool) == 4);

// ---------------------------------------------------------------------------
// Source positions and ranges.

// A place in a script source.  Line and Col count from 1; 0 means "no
// position recorded".  FileName is empty when the text came from no file.
// Laid out as the instruction header copies it: Line at 0, Col at 4,
// FileName (an 8-byte shared reference) at 8.
struct TDocPos {
  uint32_t Line = 0;
  uint32_t Col = 0;
  TDocFileName FileName;

  friend bool operator==(const TDocPos& a, const TDocPos& b) {
    return a.Line == b.Line && a.Col == b.Col && a.FileName == b.FileName;
  }
};
using PDocPos = TDocPos*;
static_assert(sizeof(TDocPos) == 16);
static_assert(offsetof(TDocPos, Line) == 0);
static_assert(offsetof(TDocPos, Col) == 4);
static_assert(offsetof(TDocPos, FileName) == 8);

inline const TDocPos NullDocPos{};

// An ordinal range; (0, -1) is empty.
struct TZaroRange {
  int64_t Lo = 0;
  int64_t Hi = -1;
  friend constexpr bool operator==(const TZaroRange&, const TZaroRange&) = default;
};
inline constexpr TZaroRange NullRange{0, -1};

// Where an operand lives while code is generated.
enum class EMemoryPos : uint32_t { mpNone, mpStack, mpMem, mpVar };
using enum EMemoryPos;
// The kinds of counting loop the compiler generates.
enum class ELoopType : uint32_t { loopUp, loopDown, loopOver };
using enum ELoopType;
static_assert(sizeof(EMemoryPos) == 4 && sizeof(ELoopType) == 4);

// The native shapes behind ltSmallEnum, ltLargeEnum, ltSmallSet, ltLargeSet.
// Enumerations hold 0..31 and 0..255; bit n of a set stands for element n.
enum class EZaroSmallEnum : uint32_t {};
enum class EZaroLargeEnum : uint32_t {};
inline constexpr uint32_t kZaroSmallEnumCount = 32;
inline constexpr uint32_t kZaroLargeEnumCount = 256;
using TZaroSmallSet = uint32_t;
struct TZaroLargeSet {
  uint64_t Words[4];
};
using PZaroSmallEnum = EZaroSmallEnum*;
using PZaroLargeEnum = EZaroLargeEnum*;
using PZaroSmallSet = TZaroSmallSet*;
using PZaroLargeSet = TZaroLargeSet*;
static_assert(sizeof(EZaroSmallEnum) == 4 && sizeof(EZaroLargeEnum) == 4);
static_assert(sizeof(TZaroSmallSet) == 4 && sizeof(TZaroLargeSet) == 32);

// ---------------------------------------------------------------------------
// Native routine shapes.  A native routine receives the addresses of its
// arguments' storage, argument i at Params[i] (0 .. 65535).

using TParamArray = void* [65536];
using PParamArray = void* const*;
using TZaroImportedProc = void (*)(PParamArray Params);
using TZaroImportedFunc = void (*)(PParamArray Params, void* Result);
// An operator procedure: reads the operands at Left and Right completely,
// then writes the result at Dest.
using TZaroEvalProc = void (*)(void* Dest, const void* Left, const void* Right);

using TStringArray = std::vector<std::string>;
using TIntegerArray = std::vector<int32_t>;
using TByteArray = std::vector<uint8_t>;
using TDynByteArray = std::vector<uint8_t>;
using TDynWordArray = std::vector<uint16_t>;

// ---------------------------------------------------------------------------
// Identifier folding and hashing.

// ASCII A..Z become a..z; every other byte stays.
std::string ZaroCase(std::string_view Str);
// Folds in place.
void CaseInPlace(std::string& Str);
inline constexpr char CaseChar(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + ('a' - 'A')) : c;
}

// MurmurHash2 (m 0x5BD1E995, r 24, fixed seed 0xC58F1A7B) over Size bytes:
// Word(I) gives the little-endian word of bytes I..I+3, Byte(I) byte I
// (0..255).  A constant expression when both are (tables of hashes made
// with the program).
template <class TWord, class TByte>
constexpr uint32_t Murmur2Hash(std::size_t Size, TWord Word, TByte Byte) {
  constexpr uint32_t m = 0x5BD1E995u;
  uint32_t h = 0xC58F1A7Bu ^ static_cast<uint32_t>(Size);
  std::size_t at = 0;
  while (Size >= 4) {
    uint32_t k = Word(at);
    k *= m;
    k ^= k >> 24;
    k *= m;
    h *= m;
    h ^= k;
    at += 4;
    Size -= 4;
  }
  switch (Size) {
    case 3: h ^= static_cast<uint32_t>(Byte(at + 2)) << 16; [[fallthrough]];
    case 2: h ^= static_cast<uint32_t>(Byte(at + 1)) << 8; [[fallthrough]];
    case 1: h ^= static_cast<uint32_t>(Byte(at)); h *= m;
  }
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}
inline uint32_t ZaroHash(const void* data, std::size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  return Murmur2Hash(
      size,
      [p](std::size_t i) {
        uint32_t k;
        std::memcpy(&k, p + i, 4);  // little-endian host
        return k;
      },
      [p](std::size_t i) { return p[i]; });
}
inline uint32_t ZaroHash(std::string_view Value) { return ZaroHash(Value.data(), Value.size()); }

// The hash of ZaroCase(Value) without building the folded text.
uint32_t HashFolded(std::string_view Value);

// ---------------------------------------------------------------------------
// Display helpers.

// "0x" and the upper-case hex digits of the pointer stored at P; "nil" when P
// or the pointer it holds is null.
std::string PointerToString(const void* const* P);
std::string UIntToStr(uint32_t I);
// The 64-bit form is the run-time layer's (rtl/convert.h).
std::string UIntToStr(uint64_t I);
inline void Swap(void*& A, void*& B) { void* t = A; A = B; B = t; }
inline void Swap(bool& A, bool& B) { bool t = A; A = B; B = t; }

}  // namespace vantrel
