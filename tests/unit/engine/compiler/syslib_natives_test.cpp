// The system library natives called directly with argument-address blocks.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/compiler/syslib_natives.h"
#include "rtl/binary_reader.h"
#include "rtl/currency.h"
#include "rtl/dynarray.h"
#include "rtl/exceptions.h"
#include "rtl/extended.h"
#include "rtl/io_result.h"
#include "rtl/run_resources.h"
#include "rtl/strings.h"

namespace vantrel {
namespace {

// Checks results, result widths, in-place updates and failure behaviour of the natives without
// compiling a script. A native takes an array of pointers to its arguments and, when it is a
// function, a second pointer to storage for its result. Call builds that array from by-value
// copies and returns a fixed-size result, while CallStr takes addresses from the test and returns
// a string. Tests that need changed arguments or guard bytes build the array by hand. The file
// tests first enter a RunResources scope and clear the pending I/O result, because a quiet failure
// in one call is raised by a later one.
template <typename R, typename... A>
R Call(TZaroImportedFunc fn, A... args) {
  // The entries point at this function's own copies, so whatever a native writes into an argument
  // is lost on return. The trailing nullptr also keeps the array from having zero length when
  // there are no arguments, as with _ZaroIOResult.
  void* block[] = {static_cast<void*>(&args)..., nullptr};
  R result{};
  fn(block, &result);
  return result;
}
// The caller supplies the addresses, so they must stay valid for the call, and a native that
// changes an argument changes the caller's variable. The text is copied into a std::string before
// the local AnsiString is destroyed. An empty list is allowed for natives without parameters.
std::string CallStr(TZaroImportedFunc fn, std::initializer_list<void*> args) {
  std::vector<void*> block(args);
  AnsiString result;
  fn(block.data(), result.Slot());
  return std::string(result.View());
}

TEST(SyslibOrdinals, Table) {
  // The suffix follows the last decimal digit alone: 11 ends in 1 and gives "st", 12 gives "nd",
  // 100 gives "th".
  const struct { uint8_t b; const char* s; } ord[] = {{1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {11, "st"},
                                                      {12, "nd"}, {13, "rd"}, {22, "nd"}, {100, "th"}, {101, "st"}};
  for (auto c : ord) {
    uint8_t b = c.b;
    EXPECT_EQ(CallStr(&_ZaroOrdIndicator<uint8_t>, {&b}), c.s) << int(c.b);
  }
  // This value does not fit in 32 bits, so a native that narrowed its argument would look at
  // different digits; the last digit is 2, hence "nd".
  uint64_t q = 1000000000000000012ull;
  EXPECT_EQ(CallStr(&_ZaroOrdIndicator<uint64_t>, {&q}), "nd");
  // For a single byte the halves are nibbles: 0xAB splits into 0xA = 10 and 0xB = 11.
  EXPECT_EQ(Call<uint8_t>(&_ZaroHiByte, uint8_t{0xAB}), 10);
  EXPECT_EQ(Call<uint8_t>(&_ZaroLoByte, uint8_t{0xAB}), 11);
  EXPECT_EQ(Call<uint8_t>(&_ZaroHi<uint16_t>, uint16_t{0x1234}), 18);
  EXPECT_EQ(Call<uint8_t>(&_ZaroLo<uint16_t>, uint16_t{0x1234}), 52);
  // The signed value is split by its bit pattern: -2 is 0xFFFE, so the halves are 0xFF = 255 and
  // 0xFE = 254, both returned unsigned.
  EXPECT_EQ(Call<uint8_t>(&_ZaroHi<int16_t>, int16_t{-2}), 255);
  EXPECT_EQ(Call<uint8_t>(&_ZaroLo<int16_t>, int16_t{-2}), 254);
  EXPECT_EQ(Call<uint16_t>(&_ZaroHi<int32_t>, int32_t{0x12345678}), 4660);
  EXPECT_EQ(Call<uint16_t>(&_ZaroLo<int32_t>, int32_t{0x12345678}), 22136);
  EXPECT_EQ(Call<uint32_t>(&_ZaroHi<int64_t>, int64_t{0x123456789A}), 18u);
  EXPECT_EQ(Call<uint32_t>(&_ZaroLo<int64_t>, int64_t{0x123456789A}), 878082202u);
  EXPECT_EQ(Call<uint32_t>(&_ZaroSwapEndian<uint32_t>, uint32_t{0x11223344}), 1144201745u);
  EXPECT_EQ(Call<int16_t>(&_ZaroSwapEndian<int16_t>, int16_t{0x0102}), 513);
  // 384 is 0x0180, which swaps to 0x8001. Read back as a signed 16-bit value that is -32767, so
  // the sign bit can appear out of a positive input.
  EXPECT_EQ(Call<int16_t>(&_ZaroSwapEndian<int16_t>, int16_t{384}), -32767);
  EXPECT_EQ(Call<uint64_t>(&_ZaroSwapEndian<uint64_t>, uint64_t{0x0102030405060708}), 578437695752307201ull);
}

// Results are written at the declared width only: the guard bytes after
// them stay.
TEST(SyslibOrdinals, ResultWidth) {
  uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
  int32_t l = 0x12345678;
  void* block[] = {&l};
  _ZaroHi<int32_t>(block, out);
  // The high half of 0x12345678 is 0x1234, stored low byte first as 0x34, 0x12. A native that
  // wrote a full 32-bit result would overwrite the 0xEE in out[2].
  EXPECT_EQ(out[0], 0x34);
  EXPECT_EQ(out[1], 0x12);
  EXPECT_EQ(out[2], 0xEE);
}

// Runs one increment or decrement on a copy and returns the changed copy. The native has no result
// pointer: it updates the variable behind the first entry, and the step behind the second is read
// as 64 bits whatever T is, so b must stay an int64_t.
template <typename T>
T Step(int sign, T v, int64_t b) {
  void* block[] = {&v, &b};
  (sign > 0 ? &_ZaroIncDec<T, 1> : &_ZaroIncDec<T, -1>)(block);
  return v;
}

TEST(SyslibIncDec, WrapAndFloats) {
  // Integer steps wrap modulo the width of T and raise nothing. Signed cases run through the
  // unsigned type of the same width and are cast back, for example 127 + 1 = 128, which is -128 as
  // int8_t.
  EXPECT_EQ(Step<uint8_t>(1, 255, 1), 0);
  EXPECT_EQ(static_cast<int8_t>(Step<uint8_t>(1, 127, 1)), -128);
  EXPECT_EQ(Step<uint16_t>(-1, 0, 1), 65535);
  EXPECT_EQ(static_cast<int32_t>(Step<uint32_t>(1, 0, -5)), -5);
  EXPECT_EQ(static_cast<int64_t>(Step<uint64_t>(1, INT64_MAX, 1)), INT64_MIN);
  EXPECT_EQ(Step<uint8_t>(1, 'a', 2), 'c');
  EXPECT_EQ(Step<uint8_t>(1, 0, 2), 2);  // a Boolean holding 2
  // 65535 + 65535 = 131070, and 131070 - 65536 = 65534.
  EXPECT_EQ(Step<uint16_t>(1, 65535, 65535), 65534);
  EXPECT_EQ(Step<float>(1, 1.5f, 2), 3.5f);
  EXPECT_EQ(Step<double>(-1, 0.5, 3), -2.5);
  EXPECT_EQ(Step<uint64_t>(1, 4096, 3), 0x1003u);
  // Currency counts ten-thousandths, so a step of 1 moves the count by 10000: 15000 (1.5) becomes
  // 5000 (0.5).
  EXPECT_EQ(Step<Currency>(-1, Currency{15000}, 1).count, 5000);
  // Extended in its 10 bytes, the rest untouched.
  unsigned char ext[16];
  std::memset(ext, 0xEE, sizeof ext);
  StoreExtended(ext, 1.25L);
  int64_t b = 2;
  void* block[] = {ext, &b};
  _ZaroIncDec<long double, 1>(block);
  EXPECT_EQ(LoadExtended(ext), 3.25L);
  EXPECT_EQ(ext[10], 0xEE);
}

TEST(SyslibOddMinMax, SignednessAndWidth) {
  EXPECT_EQ(Call<uint8_t>(&_ZaroOdd<int32_t>, int32_t{-3}), 1);
  EXPECT_EQ(Call<uint8_t>(&_ZaroOdd<uint64_t>, uint64_t{4}), 0);
  EXPECT_EQ(Call<int8_t>(&_ZaroMin<int8_t>, int8_t{-1}, int8_t{1}), -1);
  EXPECT_EQ(Call<uint8_t>(&_ZaroMin<uint8_t>, uint8_t{255}, uint8_t{1}), 1);
  EXPECT_EQ(Call<uint64_t>(&_ZaroMax<uint64_t>, uint64_t{1}, ~uint64_t{0}), ~uint64_t{0});
  EXPECT_EQ(Call<int64_t>(&_ZaroMax<int64_t>, int64_t{-5}, int64_t{-7}), -5);
  DynArrayOf<uint16_t> empty, one(1);
  one.Set(0, 65535);
  // With no elements the result is the starting pair: the largest uint16_t as minimum and 0 as
  // maximum. A single 65535 replaces the maximum and leaves the minimum at 65535, so the result
  // has two entries either way.
  for (auto* a : {&empty, &one}) {
    DynArrayOf<uint16_t> result;
    void* block[] = {a->Slot()};
    _ZaroMinAndMax<uint16_t>(block, result.Slot());
    ASSERT_EQ(result.Length(), 2);
    EXPECT_EQ(result[0], 65535);
    EXPECT_EQ(result[1], a->Length() ? 65535 : 0);
  }
}

TEST(SyslibIntTexts, FixedDigitCounts) {
  int32_t v = 4660;
  // 4660 is 0x1234, and this native yields just the last two hex digits, so the upper part of a
  // wider value does not show.
  EXPECT_EQ(CallStr(&_ZaroIntToHexW<int32_t>, {&v}), "34");
  int8_t m = -1;
  EXPECT_EQ(CallStr(&_ZaroIntToHexW<int8_t>, {&m}), "FF");
  EXPECT_EQ(CallStr(&_ZaroIntToStrW<int8_t>, {&m}), "-1");
  uint8_t five = 5, ff = 255;
  EXPECT_EQ(CallStr(&_ZaroIntToBinW<uint8_t>, {&five}), "00000101");
  EXPECT_EQ(CallStr(&_ZaroIntToOctW<uint8_t>, {&ff}), "377");
  int64_t neg = -1;
  int32_t digits = 1;
  // The digit count is a minimum, not a limit: -1 needs all 16 digits and keeps them although 1
  // was asked for. A count of 0 adds no padding, and 20 pads 1F with eighteen zeros, beyond the
  // width of the type.
  EXPECT_EQ(CallStr(&_ZaroIntToHexDigits<int64_t>, {&neg, &digits}), "FFFFFFFFFFFFFFFF");
  uint64_t small = 0x1F;
  digits = 0;
  EXPECT_EQ(CallStr(&_ZaroIntToHexDigits<uint64_t>, {&small, &digits}), "1F");
  digits = 20;
  EXPECT_EQ(CallStr(&_ZaroIntToHexDigits<uint64_t>, {&small, &digits}), "0000000000000000001F");
}

TEST(SyslibConvert, HexAndVal) {
  AnsiString ab("AB"), odd("414"), bad("zz41"), hex1("1F"), hexff("ff"), g1("G1");
  EXPECT_EQ(CallStr(&_ZaroStrToHex, {ab.Slot()}), "4142");
  // Hex digits are taken in pairs: the unpaired last 4 of "414" is dropped, and the pair "zz"
  // yields a zero byte and no error.
  EXPECT_EQ(HexDumpNoSpacing(HexOut("414")), "41");
  EXPECT_EQ(HexDumpNoSpacing(HexOut("zz41")), "0041");
  EXPECT_EQ(Call<int32_t>(&_ZaroHexToInt, hex1), 31);
  EXPECT_EQ(Call<int32_t>(&_ZaroHexToInt, hexff), 255);
  // A character that is no hex digit counts as zero here too, so "G1" is 0 * 16 + 1.
  EXPECT_EQ(Call<int32_t>(&_ZaroHexToInt, g1), 1);
  int32_t n = -5;
  AnsiString s;
  // The string is a second argument that the native fills, not a function result, so its slot
  // belongs in the block.
  void* str_block[] = {&n, s.Slot()};
  _ZaroStr(str_block);
  EXPECT_EQ(s.View(), "-5");
  // Val writes Code at 2 and 4 bytes, leaving the guard bytes after it.
  for (bool word : {true, false}) {
    AnsiString text("12x");
    int32_t v = 7;
    unsigned char code[8];
    std::memset(code, 0xEE, sizeof code);
    void* block[] = {text.Slot(), &v, code};
    (word ? _ZaroValWord : _ZaroValLongint)(block);
    const int width = word ? 2 : 4;
    // Code is the 1-based position of the first bad character, 3 for the x in "12x". The low byte
    // comes first, so the remaining bytes of the declared width must be zero, which shows that the
    // whole variable was written.
    EXPECT_EQ(code[0], 3);
    for (int i = 1; i < width; ++i) EXPECT_EQ(code[i], 0);
    EXPECT_EQ(code[width], 0xEE);
  }
  int32_t code = -1;
  EXPECT_EQ(ValInt32("123", code), 123);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ValInt32("-2147483648", code), INT32_MIN);
  EXPECT_EQ(code, 0);
  // The value is one above the largest Longint and overflows on its last digit, so Code is 10.
  // Success sets Code to 0, and an empty text sets it to 1, the position where a digit was
  // expected.
  ValInt32("2147483648", code);
  EXPECT_EQ(code, 10);
  ValInt32("", code);
  EXPECT_EQ(code, 1);
}

TEST(SyslibConvert, StrToAndBool) {
  AnsiString a("42"), h("$FF"), x("x"), big("2147483648"), empty("");
  EXPECT_EQ(Call<int32_t>(&_ZaroStrToInt, a), 42);
  EXPECT_EQ(Call<int32_t>(&_ZaroStrToInt, h), 255);
  EXPECT_EQ(Call<int32_t>(&_ZaroStrToIntDef, x, int32_t{7}), 7);
  try {
    // Out of range raises and does not wrap. FAIL is reached just when the call returns normally,
    // and it leaves the test at once.
    Call<int32_t>(&_ZaroStrToInt, big);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "\"2147483648\" is an invalid integer");
  }
  EXPECT_THROW(Call<int64_t>(&_ZaroStrToInt64, empty), EConvertError);
  AnsiString u("18446744073709551615"), m1("-1");
  EXPECT_EQ(Call<uint64_t>(&_ZaroStrToUInt64, u), ~uint64_t{0});
  EXPECT_EQ(Call<uint64_t>(&_ZaroStrToUInt64Def, m1, uint64_t{7}), 7u);
  AnsiString f("-1.5e-3");
  unsigned char ext[10];
  void* fb[] = {f.Slot()};
  _ZaroStrToFloat(fb, ext);
  EXPECT_EQ(LoadExtended(ext), -0.0015L);
  AnsiString c("1.23456");
  // Currency keeps four decimals and the rest is rounded: 1.23456 is 12345.6 ten-thousandths,
  // stored as 12346.
  EXPECT_EQ(Call<Currency>(&_ZaroStrToCurr, c).count, 12346);
  try {
    Call<Currency>(&_ZaroStrToCurr, x);
    FAIL();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Invalid currency: \"x\"");
  }
  for (const char* t : {"1", "y", "YES", "t", "True"}) EXPECT_TRUE(StrToBool(t)) << t;
  // The accepted words match in either case but must match whole, so the trailing space in "true "
  // makes it false. Text that is not recognised is false as well, with no error.
  for (const char* t : {"true ", "0", "", "no", "x"}) EXPECT_FALSE(StrToBool(t)) << t;
  AnsiString maybe("maybe"), no("no");
  // Unlike StrToBool, this form tells unknown text from a recognised false: "maybe" returns the
  // default -1, while "false" returns 0.
  EXPECT_EQ(Call<int32_t>(&_ZaroStrToBoolDef, maybe, int32_t{-1}), -1);
  EXPECT_EQ(Call<int32_t>(&_ZaroStrToBoolDef, AnsiString("false"), int32_t{-1}), 0);
  AnsiString on("on"), off("off");
  int32_t f0 = 0;
  EXPECT_EQ(CallStr(&_ZaroBoolAsStr, {&f0, on.Slot(), off.Slot()}), "off");
  AnsiString pi("99999999999"), lead("12ab"), sign("-5");
  EXPECT_THROW(Call<int32_t>(&_ZaroParseInt, pi), EConvertError);
  // ParseInt reads leading digits and stops at the first other character. "12ab" gives 12, and
  // "-5" gives 0 because the sign already stops it. Too many digits still raise, as the line
  // before shows.
  EXPECT_EQ(Call<int32_t>(&_ZaroParseInt, lead), 12);
  EXPECT_EQ(Call<int32_t>(&_ZaroParseInt, sign), 0);
}

TEST(SyslibText, CaseSearchSlicesGrouping) {
  AnsiString s("Hello World"), o("o"), empty;
  EXPECT_EQ(CallStr(&_ZaroUpperCase, {s.Slot()}), "HELLO WORLD");
  // Positions are 1-based and 0 means not found; an empty search text also gives 0.
  EXPECT_EQ(Call<int32_t>(&_ZaroPos, o, s), 5);
  EXPECT_EQ(Call<int32_t>(&_ZaroPos, empty, s), 0);
  EXPECT_EQ(Call<int32_t>(&_ZaroLastPos, 'o', s), 8);
  EXPECT_EQ(Call<int32_t>(&_ZaroCharCount, s, 'L', uint8_t{1}), 3);
  EXPECT_EQ(Call<int32_t>(&_ZaroCharCount, s, 'L', uint8_t{0}), 0);
  EXPECT_EQ(Call<char16_t>(&_ZaroUpCaseWideChar, char16_t{0xE9}), 0xC9);
  // The first flag replaces all matches and the second ignores case. With both, each letter of
  // "aAaA" matches; with neither, just the first exact match is replaced.
  EXPECT_EQ(StringReplace("aAaA", "a", "x", true, true), "xxxx");
  EXPECT_EQ(StringReplace("aAaA", "a", "x", false, false), "xAaA");
  EXPECT_EQ(StringReplace("aAaA", "A", "x", true, false), "axax");
  AnsiString abc("abc");
  int32_t five = 5, zero = 0, two = 2, minus = -1;
  EXPECT_EQ(CallStr(&_ZaroRight, {abc.Slot(), &five}), "abc");
  EXPECT_EQ(CallStr(&_ZaroLeft, {abc.Slot(), &zero}), "");
  // A start below 1 is moved to 1 without shortening the count, so -1 with count 2 still returns
  // two characters. A count that runs past the end is cut to what is there.
  EXPECT_EQ(CallStr(&_ZaroMid, {abc.Slot(), &minus, &two}), "ab");
  EXPECT_EQ(CallStr(&_ZaroMid, {abc.Slot(), &two, &five}), "bc");
  EXPECT_EQ(CallStr(&_ZaroSpace, {&minus}), "");
  const struct { int64_t v; const char* s; } groups[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-1234, "-1,234"}, {-123, "-123"}, {-999, "-999"}};
  for (auto g : groups) {
    int64_t v = g.v;
    EXPECT_EQ(CallStr(&_ZaroIntToCommaStr, {&v}), g.s);
  }
  // Groups of three are counted from the right over characters, with no notion of a decimal point:
  // "1234.56" splits into 1, 234 and .56. The table above shows that a leading minus gets no comma
  // straight after it, as in "-123".
  EXPECT_EQ(CommaGroup("1234.56"), "1,234,.56");
  AnsiString dbg("a b\n");
  EXPECT_EQ(CallStr(&_ZaroDebugStr, {dbg.Slot()}), "a<20>b<0A>");
  EXPECT_EQ(Call<uint8_t>(&_ZaroBetween, int32_t{5}, int32_t{1}, int32_t{5}), 1);
  EXPECT_EQ(Call<uint8_t>(&_ZaroBetween, int32_t{0}, int32_t{1}, int32_t{5}), 0);
  EXPECT_EQ(Call<int32_t>(&_ZaroMinNotZero, int32_t{5}, int32_t{0}), 0);
  EXPECT_EQ(Call<int32_t>(&_ZaroMinNotZero, int32_t{0}, int32_t{5}), 5);
  EXPECT_EQ(Call<int32_t>(&_ZaroCompare, int64_t{1}, int64_t{2}), -1);
  EXPECT_EQ(Call<int32_t>(&_ZaroCompare, int64_t{2}, int64_t{1}), 1);
}

TEST(SyslibText, Utf8) {
  // The euro sign takes three UTF-8 bytes. The second character is a surrogate pair in UTF-16 and
  // must become one four-byte sequence, not two three-byte ones.
  UnicodeString u(u"\u20AC\U0001F600");
  AnsiString a;
  void* block[] = {u.Slot()};
  _ZaroUTF8Encode(block, a.Slot());
  EXPECT_EQ(a.View(), "\xE2\x82\xAC\xF0\x9F\x98\x80");
  UnicodeString back;
  void* block2[] = {a.Slot()};
  _ZaroUTF8Decode(block2, back.Slot());
  EXPECT_EQ(back.View(), u.View());
  AnsiString invalid("\xFF");
  void* block3[] = {invalid.Slot()};
  _ZaroUTF8Decode(block3, back.Slot());
  // A byte that cannot start a UTF-8 sequence decodes to the replacement character and raises
  // nothing. The text left in back by the previous call is replaced, not appended to.
  EXPECT_EQ(back.View(), u"\uFFFD");
}

TEST(SyslibArrays, Routines) {
  DynArrayOf<int32_t> nums(3);
  nums.Set(0, 1);
  nums.Set(1, 2);
  nums.Set(2, 2);
  // The value 2 stands at indexes 1 and 2, and the last match is returned.
  EXPECT_EQ(Call<int32_t>(&_ZaroArrayIndexOf<int32_t>, int32_t{2}, nums), 2);
  EXPECT_EQ(CallStr(&_ZaroArrayJoin<int32_t>, {nums.Slot()}), "1,2,2");
  // The average is an integer: 5 / 3 is cut to 1.
  EXPECT_EQ(Call<int32_t>(&_ZaroArrayAvg, nums), 1);
  EXPECT_EQ(Call<int32_t>(&_ZaroArraySum, nums), 5);
  DynArrayOf<int32_t> none;
  // On an empty array All holds and Any does not, the usual convention for a test over no
  // elements.
  EXPECT_EQ(Call<uint8_t>(&_ZaroArrayAll<int32_t>, none), 1);
  EXPECT_EQ(Call<uint8_t>(&_ZaroArrayAny<int32_t>, none), 0);
  // Pop and Shift on a shared array leave the other reference alone.
  DynArrayOf<AnsiString> strs(2), shared;
  strs.Set(0, AnsiString("a"));
  strs.Set(1, AnsiString("b"));
  shared = strs;
  AnsiString first;
  // The entry is the address of the array variable, not of its elements. That lets the same block
  // be used again after a call has given strs a new buffer.
  void* sblock[] = {strs.Slot()};
  _ZaroArrayShift<AnsiString>(sblock, first.Slot());
  EXPECT_EQ(first.View(), "a");
  ASSERT_EQ(strs.Length(), 1);
  EXPECT_EQ(strs[0].View(), "b");
  EXPECT_EQ(shared.Length(), 2);
  AnsiString c("c");
  // Push takes the element first and the array second.
  void* pblock[] = {c.Slot(), strs.Slot()};
  _ZaroArrayPush<AnsiString>(pblock);
  _ZaroArrayPop<AnsiString>(sblock);
  _ZaroArrayPop<AnsiString>(sblock);
  // The array holds "b" and "c" here, so the third Pop meets an empty array and must leave it
  // empty without raising. The Shift below likewise writes an empty string over the "a" still in
  // first.
  _ZaroArrayPop<AnsiString>(sblock);
  EXPECT_EQ(strs.Length(), 0);
  _ZaroArrayShift<AnsiString>(sblock, first.Slot());
  EXPECT_EQ(first.View(), "");
  DynArrayOf<AnsiString> one(1), two(2), cat;
  one.Set(0, AnsiString("a"));
  two.Set(0, AnsiString("b"));
  two.Set(1, AnsiString("c"));
  void* cblock[] = {one.Slot(), two.Slot()};
  _ZaroArrayConcat<AnsiString>(cblock, cat.Slot());
  ASSERT_EQ(cat.Length(), 3);
  EXPECT_EQ(cat[2].View(), "c");
  // StrToArray splits on ", " only.
  AnsiString list("[a, b, c]"), tight("[1,2,3]");
  DynArrayOf<AnsiString> out;
  void* lblock[] = {list.Slot(), out.Slot()};
  _ZaroStrToArray<AnsiString>(lblock);
  ASSERT_EQ(out.Length(), 3);
  EXPECT_EQ(out[1].View(), "b");
  void* tblock[] = {tight.Slot(), out.Slot()};
  _ZaroStrToArray<AnsiString>(tblock);
  ASSERT_EQ(out.Length(), 3);
  // Without a space after the commas the text between the brackets stays whole in element 0. The
  // length is still 3, and element 1 is empty.
  EXPECT_EQ(out[0].View(), "1,2,3");
  EXPECT_EQ(out[1].View(), "");
  // The geometric mean over 10-byte elements.
  void* ext = DynArrayNew(2, 10);
  StoreExtended(ext, 2.0L);
  // Elements lie 10 bytes apart with no padding, unlike an array of long double in C++, so the
  // second one is addressed by hand. The expected mean is the square root of 2 * 8 = 16.
  StoreExtended(static_cast<char*>(ext) + 10, 8.0L);
  unsigned char res[10];
  void* gblock[] = {&ext};
  _ZaroArrayGeoAvg(gblock, res);
  EXPECT_NEAR(static_cast<double>(LoadExtended(res)), 4.0, 1e-12);
  // No DynArrayOf owns this block, so it must be released explicitly, with the same element size
  // it was created with.
  DynArrayRelease(&ext, DynArrayPlainElements(10));
}

TEST(SyslibRuntimeErrors, Messages) {
  const struct { TZaroImportedProc fn; const char* msg; } cases[] = {
      {&_ZaroRuntimeErrorCode<203>, "Out of memory"}, {&_ZaroRuntimeErrorCode<204>, "Invalid pointer operation"},
      {&_ZaroRuntimeErrorCode<200>, "Division by zero"}, {&_ZaroRuntimeErrorCode<201>, "Range check error"},
      {&_ZaroRuntimeErrorCode<216>, "Access violation"}, {&_ZaroRuntimeErrorCode<0>, "Unknown Run-Time error : 000"},
      {&_ZaroRuntimeErrorCode<210>, "Object reference is Nil"}};
  for (auto c : cases) {
    try {
      // These routines take no arguments, so a null block is passed. The code is a template
      // argument, whereas _ZaroRuntimeError below reads it from the block. Codes without a text of
      // their own are shown padded to three digits.
      c.fn(nullptr);
      FAIL() << c.msg;
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), c.msg);
    }
  }
  for (auto [w, msg] : {std::pair<uint16_t, const char*>{7, "Unknown Run-Time error : 007"}, {2, "File not found"},
                        {103, "File not open"}, {999, "Unknown Run-Time error : 999"}}) {
    void* block[] = {&w};
    try {
      _ZaroRuntimeError(block);
      FAIL();
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), msg);
    }
  }
}

// Gives each file test an empty folder and its own RunResources. run_ is a member, so it outlives
// the Scope that a test body opens on it.
class SyslibFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so the template must be a writable array and
    // not a pointer to a literal.
    char tmpl[] = "/tmp/syslib_files_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Discards an I/O result left pending by earlier code; otherwise the first checked file call
    // of the test could raise an error that is not its own.
    IoResultTake();
  }
  // googletest calls this even when SetUp failed. dir_ is then still empty, and the command gets
  // an empty name to remove.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  std::string Path(const char* name) { return dir_ + "/" + name; }
  std::string dir_;
  RunResources run_;
};

TEST_F(SyslibFiles, UntypedAndQuietRaisingSplit) {
  RunResources::Scope scope(run_);
  void* f = nullptr;
  AnsiString name(Path("b.bin"));
  void* assign[] = {&f, name.Slot()};
  _ZaroAssignFile(assign);
  int32_t one = 1;
  // The second entry is the record size. With 1, the counts, positions and file sizes below are in
  // bytes.
  void* open[] = {&f, &one};
  _ZaroRewriteFile(open);
  char buf[4] = {'a', 'b', 'c', 'd'};
  int32_t count = 4, n = 0;
  void* rw[] = {&f, buf, &count, &n};
  _ZaroBlockWrite<int32_t>(rw);
  EXPECT_EQ(n, 4);
  void* fonly[] = {&f};
  EXPECT_EQ(Call<int64_t>(&_ZaroFileSize, f), 4);
  int32_t two = 2;
  void* seek[] = {&f, &two};
  _ZaroSeekFile(seek);
  // Truncate cuts at the current position, so after the seek to 2 just "ab" remains of the four
  // bytes. The size is read through stat after the close, when the data has reached the file.
  _ZaroTruncate(fonly);
  _ZaroCloseFile(fonly);
  struct stat st {};
  ASSERT_EQ(stat(Path("b.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 2);
  EXPECT_THROW(_ZaroCloseFile(fonly), EInOutError);  // "File not open"
  // Reading into a 2-character string with count 10.
  _ZaroResetFile(open);
  AnsiString s("xy");
  int32_t ten = 10;
  void* rs[] = {&f, s.Slot(), &ten, &n};
  _ZaroBlockReadStr<int32_t>(rs);
  EXPECT_EQ(n, 2);
  // The string is lengthened to the requested count even though the file had two bytes. n, not the
  // length of s, tells how much was read.
  EXPECT_EQ(s.Length(), 10);
  EXPECT_EQ(Call<uint8_t>(&_ZaroEndOfFile, f), 1);
  _ZaroCloseFile(fonly);
  // A failed quiet Reset leaves 2 pending; FileSize raises it.
  void* g = nullptr;
  AnsiString missing(Path("missing.bin"));
  void* assign2[] = {&g, missing.Slot()};
  _ZaroAssignFile(assign2);
  void* open2[] = {&g, &one};
  _ZaroResetFile(open2);
  EXPECT_EQ(Call<uint16_t>(&_ZaroIOResult), 2);
  EXPECT_EQ(Call<uint16_t>(&_ZaroIOResult), 0);
  // Reading IOResult cleared the pending 2, so the failing Reset is repeated to give FileSize an
  // error to raise.
  _ZaroResetFile(open2);
  try {
    Call<int64_t>(&_ZaroFileSize, g);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "File not found");
  }
}

TEST_F(SyslibFiles, TextFilesAndSeekEof) {
  RunResources::Scope scope(run_);
  void* t = nullptr;
  AnsiString name(Path("a.txt"));
  void* assign[] = {&t, name.Slot()};
  _ZaroAssignText(assign);
  void* tonly[] = {&t};
  _ZaroRewriteText(tonly);
  AnsiString x("x"), y("y");
  void* wx[] = {&t, x.Slot()};
  void* wy[] = {&t, y.Slot()};
  _ZaroWriteLnText(wx);
  _ZaroWriteText(wy);
  _ZaroCloseText(tonly);
  _ZaroResetText(tonly);
  EXPECT_EQ(CallStr(&_ZaroReadLnText, {&t}), "x");
  EXPECT_EQ(Call<uint8_t>(&_ZaroEndOfText, t), 0);
  // SeekEOF writes its Largeint result: "y" is left, so 0.
  int64_t r = 77;
  _ZaroSeekEOF(tonly, &r);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(CallStr(&_ZaroReadLnText, {&t}), "y");
  // 77 is neither possible answer, so a result that was not written would be noticed. The two
  // answers are 0 while text remains and -1 at the end of the file.
  r = 77;
  _ZaroSeekEOF(tonly, &r);
  EXPECT_EQ(r, -1);
  _ZaroCloseText(tonly);
  // Whole-file routines.
  AnsiString log(Path("log.txt")), a("a"), b("b");
  void* app1[] = {log.Slot(), a.Slot()};
  void* app2[] = {log.Slot(), b.Slot()};
  _ZaroAppendToFile(app1);
  _ZaroAppendToFile(app2);
  std::ifstream in(Path("log.txt"));
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(content, "a\nb\n");
  AnsiString nodir(Path("no/such/log.txt"));
  void* app3[] = {nodir.Slot(), a.Slot()};
  // A missing folder raises from this call itself, unlike the quiet Reset, which only leaves a
  // code behind. A missing file is no error: the first append above created it.
  EXPECT_THROW(_ZaroAppendToFile(app3), EInOutError);
  EXPECT_EQ(Call<uint8_t>(&_ZaroDeleteFile, log), 1);
  EXPECT_EQ(Call<uint8_t>(&_ZaroDeleteFile, log), 0);
}

TEST_F(SyslibFiles, BufferedReader) {
  RunResources::Scope scope(run_);
  {
    std::ofstream out(Path("r.bin"), std::ios::binary);
    out << "ab\ncd";
  }
  alignas(8) static BufFile bf;
  AnsiString name(Path("r.bin"));
  // The entry is the address of the record itself, whereas the other file tests pass the address
  // of a pointer variable.
  void* assign[] = {&bf, name.Slot()};
  _ZaroAssignBFile(assign);
  void* only[] = {&bf};
  _ZaroResetBFile(only);
  EXPECT_EQ(Call<uint16_t>(&_ZaroBFileIOResult), 0);
  char dest[16] = {};
  uint16_t count = 16, act = 0;
  char del = '\n';
  // The entries are the record, the destination, its capacity, the delimiter and the count of
  // bytes delivered. The function result tells whether the delimiter was met.
  void* rd[] = {&bf, dest, &count, &del, &act};
  uint8_t found = 0;
  _ZaroReadBFileToChar(rd, &found);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(act, 3);
  EXPECT_EQ(std::string(dest, act), "ab\n");
  _ZaroReadBFileToChar(rd, &found);
  EXPECT_EQ(found, 0);
  // The second read starts again at dest[0] and stops at the end of the file with act = 2. The old
  // newline is still in dest[2], so the text must be cut by act.
  EXPECT_EQ(std::string(dest, act), "cd");
  _ZaroCloseBFile(only);
  AnsiString missing(Path("none.bin"));
  void* assign2[] = {&bf, missing.Slot()};
  _ZaroAssignBFile(assign2);
  _ZaroResetBFile(only);
  EXPECT_EQ(Call<uint16_t>(&_ZaroBFileIOResult), 2);
  // Reading this result does not clear it, in contrast to _ZaroIOResult, which returns 0 the
  // second time.
  EXPECT_EQ(Call<uint16_t>(&_ZaroBFileIOResult), 2);
}

TEST(SyslibProcess, DirectoryArgumentsLibraries) {
  // The working directory belongs to the whole process, so it is saved here and restored below
  // before later tests use relative paths. getcwd allocates the buffer, which is why it is freed.
  char* old = getcwd(nullptr, 0);
  AnsiString root("/"), nowhere("/nonexistent");
  EXPECT_EQ(Call<uint8_t>(&_ZaroSetCurrentDir, root), 1);
  EXPECT_EQ(CallStr(&_ZaroGetCurrentDir, {}), "/");
  EXPECT_EQ(Call<uint8_t>(&_ZaroSetCurrentDir, nowhere), 0);
  // 2 is ENOENT from the failed change of directory. It has to be read before another system call
  // can replace it.
  EXPECT_EQ(Call<int32_t>(&_ZaroLastOSError), 2);
  ASSERT_EQ(chdir(old), 0);
  std::free(old);
  const auto saved = ProgramArguments();
  SetProgramArguments({"/usr/bin/kq2", "process.p", "alpha", "beta"});
  // The count leaves out entry 0, the program: four entries give 3. Paramstr uses the same
  // numbering, so index 3 is the last one, and an index past the end gives an empty string.
  EXPECT_EQ(Call<int32_t>(&_ZaroParamcount), 3);
  int32_t i = 3, nine = 9;
  EXPECT_EQ(CallStr(&_ZaroParamstr, {&i}), "beta");
  EXPECT_EQ(CallStr(&_ZaroParamstr, {&nine}), "");
  EXPECT_EQ(CallStr(&_ZaroApplicationName, {}), "kq2");
  SetProgramArguments(saved);
  EXPECT_EQ(Call<uint32_t>(&_ZaroGetProcessID), static_cast<uint32_t>(getpid()));
  EXPECT_NE(Call<uint32_t>(&_ZaroGetThreadID), 0u);
  // The library handle travels as all 64 bits.
  AnsiString libm("libm.so.6"), cosname("cos"), nosym("no_such_symbol"), nope("nope.so");
  const uint64_t h = Call<uint64_t>(&_ZaroLoadLibrary, libm);
  ASSERT_NE(h, 0u);
  EXPECT_NE(Call<void*>(&_ZaroGetProcedureAddress, h, cosname), nullptr);
  EXPECT_EQ(Call<void*>(&_ZaroGetProcedureAddress, h, nosym), nullptr);
  EXPECT_EQ(Call<uint8_t>(&_ZaroUnloadLibrary, h), 1);
  // A library that cannot be loaded gives handle 0, and an unknown symbol gives a null address;
  // neither raises.
  EXPECT_EQ(Call<uint64_t>(&_ZaroLoadLibrary, nope), 0u);
}

TEST(SyslibDates, UnixTime) {
  EXPECT_EQ(Call<int64_t>(&_ZaroDateTimeToUnix, 25569.0), 0);
  // Day 25569 is 1 January 1970, so 25570.5 is one and a half days later: 1.5 * 86400 = 129600
  // seconds.
  EXPECT_EQ(Call<int64_t>(&_ZaroDateTimeToUnix, 25570.5), 129600);
  EXPECT_EQ(Call<double>(&_ZaroUnixToDateTime, int64_t{86400}), 25570.0);
  // Halves round to even: 2^-8 days is 337.5 s, 3 * 2^-8 days 1012.5 s.
  EXPECT_EQ(Call<int64_t>(&_ZaroDateTimeToUnix, 25569.0 + 0.00390625), 338);
  // Both fractions are multiples of a power of two and exact in a double, so the products are true
  // halves and the test really exercises the tie rule.
  EXPECT_EQ(Call<int64_t>(&_ZaroDateTimeToUnix, 25569.0 + 0.01171875), 1012);
}

TEST(SyslibRandom, Ranges) {
  // RandomRange includes both ends, so 5 to 5 leaves one value. RandomBelow excludes its limit, so
  // below 1 leaves 0.
  EXPECT_EQ(Call<int64_t>(&_ZaroRandomRange, int64_t{5}, int64_t{5}), 5);
  EXPECT_EQ(Call<int64_t>(&_ZaroRandomBelow, int64_t{1}), 0);
  bool seen[7] = {};
  for (int i = 0; i < 10000; ++i) {
    const int64_t v = Call<int64_t>(&_ZaroRandomRange, int64_t{1}, int64_t{6});
    // This must be a fatal check, because v is used as an index into seen on the next line. Index
    // 0 of seen stays unused.
    ASSERT_TRUE(v >= 1 && v <= 6);
    seen[v] = true;
  }
  // With 10000 even draws over six values, the chance that one of them never turns up is
  // negligible, so a miss points to a wrong range.
  for (int v = 1; v <= 6; ++v) EXPECT_TRUE(seen[v]) << v;
  int64_t n = 64;
  const std::string chars = CallStr(&_ZaroRandomChars, {&n});
  EXPECT_EQ(chars.size(), 64u);
  EXPECT_EQ(chars.find_first_not_of("./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"),
            std::string::npos);
}

}  // namespace
}  // namespace vantrel
