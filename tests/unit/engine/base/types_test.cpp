/*
 * Pins the engine's basic tables, record layouts, hashes and sorted-array helpers to literal
 * expected values. Most table checks use an enum value as the index, so the order of an enum and
 * the order of its table have to change together. The hash is checked against known values and
 * against a file of vectors whose inputs are regenerated here in the same sequence. The
 * sorted-array checks are written once as a template and run for four item widths.
 */
#include "engine/base/types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/sorted_array.h"

namespace vantrel {
namespace {

TEST(Types, BaseTypeTable) {
  struct Case {
    EZaroBaseType t;
    uint32_t value;
    int32_t size;
    const char* name;
  };
  // A size of -1 marks types with no single fixed size: Unknown, Record, Union and StaticArray.
  static const Case cases[] = {
      {ltUnknown, 0, -1, "Unknown"},        {ltUInt8, 1, 1, "UInt8"},
      {ltInt8, 2, 1, "Int8"},               {ltUInt16, 3, 2, "UInt16"},
      {ltInt16, 4, 2, "Int16"},             {ltUInt32, 5, 4, "UInt32"},
      {ltInt32, 6, 4, "Int32"},             {ltUInt64, 7, 8, "UInt64"},
      {ltInt64, 8, 8, "Int64"},             {ltCurrency, 9, 8, "Currency"},
      {ltSingle, 10, 4, "Single"},          {ltDouble, 11, 8, "Double"},
      {ltExtended, 12, 10, "Extended"},     {ltBoolean, 13, 1, "Boolean"},
      {ltByteBool, 14, 1, "ByteBool"},      {ltWordBool, 15, 2, "WordBool"},
      {ltLongBool, 16, 4, "LongBool"},      {ltAnsiChar, 17, 1, "AnsiChar"},
      {ltWideChar, 18, 2, "WideChar"},      {ltShortString, 19, 256, "ShortString"},
      {ltAnsiString, 20, 8, "AnsiString"},  {ltWideString, 21, 8, "WideString"},
      {ltUnicodeString, 22, 8, "UnicodeString"}, {ltVariant, 23, 24, "Variant"},
      {ltSmallEnum, 24, 4, "SmallEnum"},    {ltLargeEnum, 25, 4, "LargeEnum"},
      {ltSmallSet, 26, 4, "SmallSet"},      {ltLargeSet, 27, 32, "LargeSet"},
      {ltPointer, 28, 8, "Pointer"},        {ltRecord, 29, -1, "Record"},
      {ltUnion, 30, -1, "Union"},           {ltDynArray, 31, 8, "DynArray"},
      {ltStaticArray, 32, -1, "StaticArray"}, {ltScriptMethod, 33, 8, "ScriptMethod"},
      {ltImportedMethod, 34, 8, "ImportedMethod"},
  };
  // The count check forces a new base type to get a row here, and stops the test before a partial
  // comparison.
  ASSERT_EQ(std::size(cases), kZaroBaseTypeCount);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(static_cast<uint32_t>(c.t), c.value);
    EXPECT_EQ(ZaroTypeSize[c.t], c.size);
    EXPECT_EQ(ZaroTypeToString(c.t), c.name);
  }
}

TEST(Types, IntegerLimitTables) {
  // The limit tables hold untyped pointers, so each entry must be read through the integer type of
  // its own index. Another width would read the wrong bytes.
  EXPECT_EQ(*static_cast<const uint8_t*>(ZaroTypeHigh[ltUInt8]), 255);
  EXPECT_EQ(*static_cast<const int8_t*>(ZaroTypeLow[ltInt8]), -128);
  EXPECT_EQ(*static_cast<const int16_t*>(ZaroTypeLow[ltInt16]), -32768);
  EXPECT_EQ(*static_cast<const int16_t*>(ZaroTypeHigh[ltInt16]), 32767);
  EXPECT_EQ(*static_cast<const uint16_t*>(ZaroTypeHigh[ltUInt16]), 65535);
  EXPECT_EQ(*static_cast<const uint32_t*>(ZaroTypeHigh[ltUInt32]), 4294967295u);
  EXPECT_EQ(*static_cast<const int32_t*>(ZaroTypeLow[ltInt32]), INT32_MIN);
  EXPECT_EQ(*static_cast<const uint64_t*>(ZaroTypeHigh[ltUInt64]), 18446744073709551615ull);
  EXPECT_EQ(*static_cast<const int64_t*>(ZaroTypeLow[ltInt64]), INT64_MIN);
  EXPECT_EQ(*static_cast<const uint64_t*>(ZaroTypeLow[ltUInt64]), 0u);
  // Types without integer limits have null entries, which callers must rule out before
  // dereferencing.
  EXPECT_EQ(ZaroTypeLow[ltUnknown], nullptr);
  EXPECT_EQ(ZaroTypeHigh[ltDouble], nullptr);
}

TEST(Types, OperatorTable) {
  struct Case {
    EOperator op;
    const char* str;
    const char* code;
    int prec;
    EOperatorAssociative assoc;
    const char* name;
  };
  // A smaller precedence number binds tighter: Multiply has 5, Plus 6 and the assignments 8.
  // Source text does not identify an operator, since op_Minus and op_UnaryMinus share "-" but
  // differ in precedence and associativity. Codes can repeat too: both equality operators use EQ.
  static const Case cases[] = {
      {op_Unknown, "", "", 0, assocNone, "Unknown"},
      {op_cmp_Equal, "=", "EQ", 7, assocLeft, "cmp_Equal"},
      {op_cmp_EqualToo, "==", "EQ", 7, assocLeft, "cmp_EqualToo"},
      {op_cmp_GreaterThan, ">", "GT", 7, assocLeft, "cmp_GreaterThan"},
      {op_cmp_GreaterThanOrEqual, ">=", "GTEQ", 7, assocLeft, "cmp_GreaterThanOrEqual"},
      {op_cmp_LessThan, "<", "LT", 7, assocLeft, "cmp_LessThan"},
      {op_cmp_LessThanOrEqual, "<=", "LTEQ", 7, assocLeft, "cmp_LessThanOrEqual"},
      {op_cmp_NotEqual, "<>", "NEQ", 7, assocLeft, "cmp_NotEqual"},
      {op_Addr, "@", "ADDR", 2, assocRight, "Addr"},
      {op_AND, "and", "AND", 5, assocLeft, "AND"},
      {op_Assign, ":=", "ASGN", 8, assocRight, "Assign"},
      {op_AssignDiv, "/=", "DIVASGN", 8, assocRight, "AssignDiv"},
      {op_AssignMinus, "-=", "SUBASGN", 8, assocRight, "AssignMinus"},
      {op_AssignMul, "*=", "MULASGN", 8, assocRight, "AssignMul"},
      {op_AssignPlus, "+=", "ADDASGN", 8, assocRight, "AssignPlus"},
      {op_Deref, "^", "DEREF", 1, assocLeft, "Deref"},
      {op_DIV, "div", "IDIV", 5, assocLeft, "DIV"},
      {op_Divide, "/", "DIV", 5, assocLeft, "Divide"},
      {op_Dot, ".", "DOT", 1, assocLeft, "Dot"},
      {op_IN, "in", "IN", 7, assocLeft, "IN"},
      {op_IS, "is", "IS", 7, assocLeft, "IS"},
      {op_Index, "[", "IDX", 1, assocLeft, "Index"},
      {op_Minus, "-", "SUB", 6, assocLeft, "Minus"},
      {op_MOD, "mod", "MOD", 5, assocLeft, "MOD"},
      {op_Multiply, "*", "MUL", 5, assocLeft, "Multiply"},
      {op_NOT, "not", "NOT", 3, assocRight, "NOT"},
      {op_OR, "or", "OR", 6, assocLeft, "OR"},
      {op_Plus, "+", "ADD", 6, assocLeft, "Plus"},
      {op_Power, "**", "POW", 4, assocRight, "Power"},
      {op_SHL, "shl", "SHL", 5, assocLeft, "SHL"},
      {op_SHR, "shr", "SHR", 5, assocLeft, "SHR"},
      {op_XOR, "xor", "XOR", 6, assocLeft, "XOR"},
      {op_UnaryMinus, "-", "UMIN", 3, assocRight, "UnaryMinus"},
      {op_UnaryPlus, "+", "UPOS", 3, assocRight, "UnaryPlus"},
  };
  ASSERT_EQ(std::size(cases), kOperatorCount);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The row position must equal the enum value, so a new operator has to be inserted at its
    // place in the enum.
    EXPECT_EQ(static_cast<std::size_t>(c.op), i);
    EXPECT_STREQ(OP_STR[c.op], c.str);
    // OP_NAME holds the short code, such as IDIV for op_DIV, while the display name comes from
    // ZaroOperatorToString.
    EXPECT_STREQ(OP_NAME[c.op], c.code);
    EXPECT_EQ(OperatorPrecedence[c.op], c.prec);
    EXPECT_EQ(OperatorAssociative[c.op], c.assoc);
    EXPECT_EQ(ZaroOperatorToString(c.op), c.name);
  }
}

TEST(Types, CompilerOptionsAndFlags) {
  static const ECompilerOption opts[] = {
      lcoAssertions,   lcoRangeCheck,     lcoShortCircuit, lcoAlwaysInitialize, lcoFullDisposal, lcoLooseSemicolon,
      lcoLooseSyntax,  lcoAutoInvoke,     lcoOverflowCheck, lcoAutoProperties,  lcoScopedEnums,  lcoConstAddress,
      lcoHints,        lcoContinueCase,   lcoCOperators,   lcoInitExternalResult};
  ASSERT_EQ(std::size(opts), kCompilerOptionCount);
  for (std::size_t i = 0; i < std::size(opts); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(opts[i]), i);
    ECompilerOptionsSet s{opts[i]};
    uint32_t raw;
    // Copying the raw bytes checks the stored form of the set, which Contains alone would not
    // reveal.
    std::memcpy(&raw, &s, 4);
    // Each option owns the bit at its enum position, so reordering the options changes the meaning
    // of stored sets.
    EXPECT_EQ(raw, 1u << i);
    EXPECT_TRUE(s.Contains(opts[i]));
  }
  ECompilerOptionsSet s{lcoLooseSyntax, lcoHints};
  // lcoLooseSyntax is at position 6 and lcoHints at 12, giving 0x40 and 0x1000.
  EXPECT_EQ(s.Bits, 0x40u | 0x1000u);
  s.Exclude(lcoHints);
  EXPECT_EQ(s.Bits, 0x40u);
  EXPECT_EQ(CompilerOptionToString(lcoCOperators), "COperators");

  EXPECT_EQ(static_cast<uint32_t>(bUnknown), 0u);
  EXPECT_EQ(static_cast<uint32_t>(bFalse), 1u);
  EXPECT_EQ(static_cast<uint32_t>(bTrue), 2u);
  EXPECT_EQ(static_cast<uint32_t>(bChain), 3u);
  static_assert(sizeof(TInitBool) == 4 && sizeof(ECompilerOptionsSet) == 4 && sizeof(EOperator) == 4);
}

TEST(Types, DocPosLayoutAndSharing) {
  static_assert(sizeof(TDocPos) == 16);
  TDocPos p{3, 7, "s.p"};
  TDocPos q = p;
  // Copying a position shares the block of the file name rather than duplicating the text.
  EXPECT_TRUE(q.FileName.SameBlock(p.FileName));
  EXPECT_EQ(q, p);
  EXPECT_EQ(q.FileName.str(), "s.p");
  uint32_t line, col;
  // Line must lie at offset 0 and Col at offset 4; reading the bytes catches swapped fields that
  // access by name would hide.
  std::memcpy(&line, reinterpret_cast<const char*>(&p), 4);
  std::memcpy(&col, reinterpret_cast<const char*>(&p) + 4, 4);
  EXPECT_EQ(line, 3u);
  EXPECT_EQ(col, 7u);
  EXPECT_EQ(NullDocPos.Line, 0u);
  EXPECT_EQ(NullDocPos.Col, 0u);
  EXPECT_TRUE(NullDocPos.FileName.empty());
  EXPECT_EQ(NullRange.Lo, 0);
  // Hi below Lo makes the null range empty, whereas 0..0 would still contain one value.
  EXPECT_EQ(NullRange.Hi, -1);
  TDocFileName empty("");
  EXPECT_TRUE(empty.empty());
  // An empty name still yields a valid empty C string; a null pointer would fail this comparison.
  EXPECT_STREQ(empty.c_str(), "");
}

TEST(Types, HashAndCase) {
  struct Case {
    const char* text;
    uint32_t hash;
  };
  // CRGYZ and LMZCE differ but hash alike, so code that finds equal hashes must still compare the
  // text.
  static const Case cases[] = {
      {"", 0x0478224Fu}, {"abc", 0x727FC2BEu}, {"CRGYZ", 0x0FEB7210u}, {"LMZCE", 0x0FEB7210u}, {"foo", 0xA26B02DDu},
  };
  for (const Case& c : cases) EXPECT_EQ(ZaroHash(std::string(c.text)), c.hash) << c.text;
  EXPECT_EQ(ZaroCase("BeGin_9"), "begin_9");
  std::string high;
  for (int b = 128; b < 256; ++b) high.push_back(static_cast<char>(b));
  // Bytes from 128 up pass through unchanged; folding touches ASCII letters only.
  EXPECT_EQ(ZaroCase(high), high);
  EXPECT_EQ(HashFolded("FOO"), 0xA26B02DDu);
  std::string longText(300, 'Q');
  // HashFolded must agree with folding first and hashing afterwards, also for text as long as 300
  // characters.
  EXPECT_EQ(HashFolded(longText), ZaroHash(ZaroCase(longText)));
}

// The same splitmix64 strings as fixtures/engine/base/zaro_hash_vectors.py, whose
// independent hash of each is one line of zaro_hash_vectors.txt.
TEST(Types, HashAgreesWithIndependentVectors) {
  std::filesystem::path file = std::filesystem::path(VANTREL_TEST_DATA) / "engine/base/zaro_hash_vectors.txt";
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  // The seed and the order of draws decide every input, so both must stay in step with the vector
  // script.
  uint64_t state = 20240501;
  auto next = [&state] {
    // Unsigned arithmetic wraps modulo 2^64, which this generator depends on.
    state += 0x9E3779B97F4A7C15ull;
    uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  };
  std::string line;
  int cases = 0;
  while (std::getline(in, line)) {
    // One draw sets a length from 0 to 40, then each byte takes one more. An extra or missing draw
    // would shift all later cases.
    std::string data(next() % 41, '\0');
    for (char& c : data) c = static_cast<char>(next() & 0xFF);
    uint32_t expected = static_cast<uint32_t>(std::stoul(line, nullptr, 16));
    ASSERT_EQ(ZaroHash(data), expected) << "case " << cases;
    ++cases;
  }
  // A shortened file would merely end the loop early, so the total is checked as well.
  EXPECT_EQ(cases, 10000);
}

TEST(Types, DisplayHelpers) {
  void* p = reinterpret_cast<void*>(uintptr_t{4096});
  void* nil = nullptr;
  // The argument is the address of a pointer variable, and the value stored there is printed: 4096
  // becomes 0x1000. A null argument and a stored null both give nil.
  EXPECT_EQ(PointerToString(&p), "0x1000");
  EXPECT_EQ(PointerToString(&nil), "nil");
  EXPECT_EQ(PointerToString(nullptr), "nil");
  EXPECT_EQ(UIntToStr(uint32_t{4294967295u}), "4294967295");
  EXPECT_EQ(UIntToStr(uint32_t{0}), "0");
  EXPECT_EQ(UIntToStr(uint64_t{18446744073709551615ull}), "18446744073709551615");
  void* a = &p;
  void* b = nullptr;
  Swap(a, b);
  EXPECT_EQ(a, nullptr);
  EXPECT_EQ(b, &p);
  bool x = true, y = false;
  Swap(x, y);
  EXPECT_FALSE(x);
  EXPECT_TRUE(y);
}

// Runs one set of checks for a single item width. The function pointer types tie the compare,
// search and insert routines to the same T, except that insert takes untyped memory.
template <typename T>
void CheckSortedFamily(int32_t (*cmp)(const void*, T, int32_t, int32_t),
                       int32_t (*bsearch)(const void*, T, int32_t, int32_t), void (*insert)(void*, int32_t&)) {
  const T a[] = {1, 3, 3, 3, 7};
  // With duplicates the search returns the first one, index 1 among the three equal items.
  EXPECT_EQ(bsearch(a, 3, 0, 4), 1);
  // A missing value gives minus the insert position minus 1: 4 belongs at index 4, hence -5, and 0
  // belongs at index 0, hence -1.
  EXPECT_EQ(bsearch(a, 4, 0, 4), -5);
  EXPECT_EQ(bsearch(a, 0, 0, 4), -1);
  EXPECT_EQ(bsearch(a, 9, 0, 4), -6);
  EXPECT_EQ(bsearch(a, 7, 0, 4), 4);
  EXPECT_EQ(bsearch(a, 3, 0, -1), -1);
  // An empty range must return before memory is touched, which the null pointer makes visible.
  EXPECT_EQ(cmp(nullptr, 3, 0, -1), -1);
  EXPECT_EQ(cmp(nullptr, 3, 5, 4), -1);
  // The pointer addresses the item numbered Lo, and the result uses that numbering. In the next
  // check 7 lies four items on, so the answer is 5 + 4 = 9.
  EXPECT_EQ(cmp(&a[1], 3, 5, 9), 5);
  EXPECT_EQ(cmp(&a[0], 7, 5, 9), 9);
  // Unlike the search, the compare scan reports a missing value as plain -1, with no insert
  // position.
  EXPECT_EQ(cmp(&a[0], 8, 5, 9), -1);
  T b[] = {10, 20, 30, 15};
  int32_t idx = 3;
  // idx names the item to be placed among the sorted items before it, and returns its new
  // position: 15 moves from 3 to 1 and the larger items shift up.
  insert(b, idx);
  EXPECT_EQ(idx, 1);
  EXPECT_EQ(b[0], 10);
  EXPECT_EQ(b[1], 15);
  EXPECT_EQ(b[2], 20);
  EXPECT_EQ(b[3], 30);
  T c[] = {10, 20, 20};
  idx = 2;
  // The last item is already in order after an equal one, so it stays put.
  insert(c, idx);
  EXPECT_EQ(idx, 2);
  T d[] = {20, 30, 20};
  idx = 2;
  insert(d, idx);
  EXPECT_EQ(idx, 0);  // lands before equal items
  EXPECT_EQ(d[0], 20);
  EXPECT_EQ(d[1], 20);
  EXPECT_EQ(d[2], 30);
  idx = 0;
  insert(d, idx);
  EXPECT_EQ(idx, 0);
  // Items compare as unsigned numbers.
  const T e[] = {1, static_cast<T>(~T(0))};
  // The largest value of T would be -1 if compared as signed and would sort before 1. The cast is
  // needed because ~ widens small types to int.
  EXPECT_EQ(bsearch(e, static_cast<T>(~T(0)), 0, 1), 1);
}

TEST(Types, SortedArrayPrimitives) {
  CheckSortedFamily<uint8_t>(_Compare8, _BSearch8, _Insert8);
  CheckSortedFamily<uint16_t>(_Compare16, _BSearch16, _Insert16);
  CheckSortedFamily<uint32_t>(_Compare32, _BSearch32, _Insert32);
  CheckSortedFamily<uint64_t>(_Compare64, _BSearch64, _Insert64);
}

}  // namespace
}  // namespace vantrel
