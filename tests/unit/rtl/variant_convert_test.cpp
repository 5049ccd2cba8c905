// Variant: conversions out to every destination type.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>

#include "rtl/exceptions.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"
#include "rtl/variant.h"
#include "variant_test_values.h"

namespace vantrel {
namespace {

using namespace testing_variants;

// Checks the conversions from a Variant to integers, reals, Currency, Boolean, text, characters
// and ShortStrings, and the cast to a type code. Most tests walk a table of source values and
// compare the converted value, or the class and message of the exception. String conversions are
// also checked for ownership: a string going to its own kind shares the block and raises its
// count, one going to the other kind is converted into a new block. The cast writes a Variant, so
// its failures must leave the destination as it was.
TEST(VariantConvert, Integers) {
  // One source value with its expected result in five integer types, so a row shows both the
  // rounding or parsing and the narrowing that follows.
  struct Case {
    ScopedVariant v;
    int64_t i64;
    uint64_t u64;
    int32_t i32;
    int8_t i8;
    uint8_t u8;
  };
  // Narrowing keeps the low bits. 300 is $12C, whose low byte $2C is 44. "1.5e3" becomes 1500, or
  // $5DC, and the low byte $DC reads as 220 unsigned and -36 signed. Currency is a count of
  // ten-thousandths, so 25000 is 2.5 and goes to the even 2, while 15001 is just above 1.5 and
  // goes to 2.
  Case cases[] = {
      {VEmpty(), 0, 0, 0, 0, 0},
      {VInt(300), 300, 300, 300, 44, 44},
      {VInt(-1), -1, UINT64_MAX, -1, -1, 255},
      {VU32(4294967295u), 4294967295, 4294967295u, -1, -1, 255},
      {VI64(0x100000102), 0x100000102, 0x100000102, 0x102, 2, 2},
      {VU64(UINT64_MAX), -1, UINT64_MAX, -1, -1, 255},
      // Reals and Currency: rounded half to even.
      {VDbl(2.5), 2, 2, 2, 2, 2},
      {VDbl(3.5), 4, 4, 4, 4, 4},
      {VDbl(-2.5), -2, static_cast<uint64_t>(-2), -2, -2, 254},
      {VSgl(0.5f), 0, 0, 0, 0, 0},
      {VDate(1.5), 2, 2, 2, 2, 2},
      {VCur(25000), 2, 2, 2, 2, 2},
      {VCur(35000), 4, 4, 4, 4, 4},
      {VCur(-25000), -2, static_cast<uint64_t>(-2), -2, -2, 254},
      {VCur(15001), 2, 2, 2, 2, 2},
      {VCur(-15001), -2, static_cast<uint64_t>(-2), -2, -2, 254},
      {VBool(true), -1, UINT64_MAX, -1, -1, 255},
      {VBool(false), 0, 0, 0, 0, 0},
      // Strings: the locale-free conversions.
      {VStr("12"), 12, 12, 12, 12, 12},
      {VStr("-3"), -3, static_cast<uint64_t>(-3), -3, -3, 253},
      {VStr("$1F"), 31, 31, 31, 31, 31},
      {VStr("0x1F"), 31, 31, 31, 31, 31},
      {VStr("1.5e3"), 1500, 1500, 1500, -36, 220},
      {VWStr(u"42"), 42, 42, 42, 42, 42},
      {VStr("18446744073709551615"), -1, UINT64_MAX, -1, -1, 255},
  };
  for (Case& c : cases) {
    const Variant* v = c.v.get();
    EXPECT_EQ(VarToInt64(v), c.i64) << Describe(*v);
    EXPECT_EQ(VarToUInt64(v), c.u64) << Describe(*v);
    EXPECT_EQ(VarToInt32(v), c.i32) << Describe(*v);
    EXPECT_EQ(VarToInt8(v), c.i8) << Describe(*v);
    EXPECT_EQ(VarToUInt8(v), c.u8) << Describe(*v);
  }
  // 2^63 and more fit an unsigned destination only.
  ScopedVariant big = VDbl(1e19);
  // 1e19 lies between 2^63 (about 9.22e18) and 2^64 (about 1.84e19).
  EXPECT_EQ(VarToUInt64(big.get()), 10000000000000000000u);
  // A real out of range throws, whereas the integer UINT64_MAX in the table above is taken bit for
  // bit and reads as -1.
  EXPECT_THROW(VarToInt64(big.get()), EInvalidOp);
}

TEST(VariantConvert, FailuresNameTheirCause) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    ScopedVariant v;
    // Each row carries its own conversion, because the cause of a failure depends on the
    // destination type as much as on the source.
    std::function<void(const void*)> convert;
    const char* cls;
    const char* message;
  };
  // The result is dropped, since these rows are about the exception.
  auto to_i64 = [](const void* v) { VarToInt64(v); };
  auto to_str = [](const void* v) { VarToUtf8(v); };
  // EVariantError means the source has no reading in that type: Null, text that does not parse (a
  // leading blank or an empty string included), arrays, references and interfaces. EInvalidOp
  // means NaN or a number outside an integer or Currency range; INT64_MAX fails for Currency
  // because the count would be 10000 times larger. EOverflow is the Single case, where 1e300 is
  // beyond the format's largest value, about 3.4e38.
  Case cases[] = {
      {VNull(), to_i64, "EVariantError", "Invalid variant cast"},
      {VNull(), [](const void* v) { VarToDouble(v); }, "EVariantError", "Invalid variant cast"},
      {VNull(), [](const void* v) { VarToBool(v); }, "EVariantError", "Invalid variant cast"},
      {VNull(), to_str, "EVariantError", "Invalid variant cast"},
      {VNull(), [](const void* v) { VarToCurrency(v); }, "EVariantError", "Invalid variant cast"},
      {VStr("abc"), to_i64, "EVariantError", "Invalid variant cast"},
      {VStr(" 1"), to_i64, "EVariantError", "Invalid variant cast"},
      {VStr(""), to_i64, "EVariantError", "Invalid variant cast"},
      {VStr("abc"), [](const void* v) { VarToDouble(v); }, "EVariantError", "Invalid variant cast"},
      {VStr("yes"), [](const void* v) { VarToBool(v); }, "EVariantError", "Invalid variant cast"},
      {VStr("abc"), [](const void* v) { VarToCurrency(v); }, "EVariantError", "Invalid variant cast"},
      {VDbl(nan), to_i64, "EInvalidOp", "Invalid floating point operation"},
      {VDbl(1e20), [](const void* v) { VarToUInt64(v); }, "EInvalidOp", "Invalid floating point operation"},
      {VDbl(-1e19), to_i64, "EInvalidOp", "Invalid floating point operation"},
      {VDbl(1e300), [](const void* v) { VarToSingle(v); }, "EOverflow", "Floating point overflow"},
      {VDbl(1e300), [](const void* v) { VarToCurrency(v); }, "EInvalidOp", "Invalid floating point operation"},
      {VI64(INT64_MAX), [](const void* v) { VarToCurrency(v); }, "EInvalidOp", "Invalid floating point operation"},
      {VRaw(VarArray | VarInteger), to_i64, "EVariantError", "Invalid variant cast"},
      {VRaw(VarByRef | VarInteger), to_str, "EVariantError", "Invalid variant cast"},
      {VRaw(VarDispatch), to_str, "EVariantError", "Invalid variant cast"},
      {VRaw(VarError, 5), to_i64, "EVariantError", "Invalid variant cast"},
      {VRaw(VarUnknown), [](const void* v) { VarToBool(v); }, "EVariantError", "Invalid variant cast"},
      {VRaw(0x0110), to_str, "EVariantError", "Invalid variant cast"},
  };
  for (Case& c : cases) {
    try {
      c.convert(c.v.get());
      // Reached only when the conversion returned a value.
      ADD_FAILURE() << Describe(*c.v.get()) << " converted";
    } catch (const Exception& e) {
      EXPECT_STREQ(e.ClassName(), c.cls) << Describe(*c.v.get());
      EXPECT_EQ(e.Message(), c.message) << Describe(*c.v.get());
    }
  }
}

TEST(VariantConvert, Reals) {
  EXPECT_EQ(VarToDouble(VEmpty().get()), 0.0);
  EXPECT_EQ(VarToDouble(VInt(-7).get()), -7.0);
  // Widening keeps the Single's own value, which differs from the Double nearest 0.1.
  EXPECT_EQ(VarToDouble(VSgl(0.1f).get()), static_cast<double>(0.1f));
  EXPECT_EQ(VarToDouble(VCur(12345).get()), 1.2345);  // the Double nearest 1.2345
  EXPECT_EQ(VarToDouble(VStr("1.5e3").get()), 1500.0);
  EXPECT_EQ(VarToDouble(VStr("$10").get()), 16.0);
  EXPECT_EQ(VarToDouble(VBool(true).get()), -1.0);
  // UINT64_MAX needs 64 significant bits and a Double has 53, so a detour through Double would
  // give 2^64.
  EXPECT_EQ(VarToExtended(VU64(UINT64_MAX).get()), 18446744073709551615.0L);  // exact
  EXPECT_EQ(VarToSingle(VDbl(0.1).get()), 0.1f);
  EXPECT_EQ(VarToDate(VDate(2.25).get()), 2.25);
}

TEST(VariantConvert, Currency) {
  // The expected numbers are counts of ten-thousandths. "1.23456" is 12345.6 counts and rounds to
  // 12346, and "$1F" is 31, or 310000. 922337203685477 is the largest whole number that fits: one
  // more would need the count 9223372036854780000, above INT64_MAX.
  const std::pair<ScopedVariant, int64_t> cases[] = {
      {VEmpty(), 0},          {VInt(3), 30000},
      {VDbl(2.5), 25000},     {VSgl(0.1f), 1000},  // the Single product rounds to 1000
      {VCur(-5), -5},         {VStr("1.23456"), 12346},
      {VStr("$1F"), 310000},  {VBool(true), -10000},
      {VU64(922337203685477), 9223372036854770000},
  };
  for (const auto& [v, count] : cases) EXPECT_EQ(VarToCurrency(v.get()).count, count) << Describe(*v.get());
}

TEST(VariantConvert, Booleans) {
  // Numbers are compared with zero and not rounded first: 0.5 is True although it would round to
  // the integer 0, and so is a Currency count of 1 (0.0001). Text may be the word True or False in
  // any case, or a number, which makes "0.0" False.
  const std::pair<ScopedVariant, bool> cases[] = {
      {VEmpty(), false},      {VInt(0), false},         {VInt(2), true},       {VDbl(0.5), true},
      {VDbl(0.0), false},     {VCur(1), true},          {VBool(true), true},   {VStr("True"), true},
      {VStr("FALSE"), false}, {VWStr(u"tRuE"), true},   {VStr("0"), false},    {VStr("-2"), true},
      {VStr("0.0"), false},   {VU64(UINT64_MAX), true},
  };
  for (const auto& [v, b] : cases) EXPECT_EQ(VarToBool(v.get()), b) << Describe(*v.get());
}

TEST(VariantConvert, Text) {
  // Reals show up to 15 significant digits, as 2/3 does. The largest Currency,
  // 922337203685477.5807, is cut to 15 digits as well and so rounds up to ...478. Date 0.5 is noon
  // on day zero, December 30, 1899.
  const std::pair<ScopedVariant, std::string> cases[] = {
      {VEmpty(), ""},
      {VInt(-5), "-5"},
      {VU32(4294967295u), "4294967295"},
      {VU64(UINT64_MAX), "18446744073709551615"},
      {VI64(INT64_MIN), "-9223372036854775808"},
      {VDbl(0.1), "0.1"},
      {VDbl(1e20), "1E20"},
      {VDbl(2.0 / 3.0), "0.666666666666667"},
      {VSgl(0.5f), "0.5"},
      {VCur(15000), "1.5"},
      {VCur(9223372036854775807), "922337203685478"},
      {VBool(true), "True"},
      {VBool(false), "False"},
      {VStr("abc"), "abc"},
      {VWStr(u"\u00e9\u20ac"), "\xC3\xA9\xE2\x82\xAC"},
      {VDate(0.5), "12/30/99 12:00:00"},  // the C locale's short date
  };
  // The three text conversions must agree; the UnicodeString is turned back into UTF-8 so one
  // expected string serves them all.
  for (const auto& [v, text] : cases) {
    EXPECT_EQ(VarToUtf8(v.get()), text) << Describe(*v.get());
    AnsiString a;
    VarToAStr(a.Slot(), v.get());
    EXPECT_EQ(a.View(), text);
    UnicodeString u;
    VarToUStr(u.Slot(), v.get());
    EXPECT_EQ(u.ToUtf8(), text);
  }
}

TEST(VariantConvert, StringsShareIntoTheirOwnKind) {
  ScopedVariant a = VStr("eight"), w = VWStr(u"wide");
  AnsiString as;
  VarToAStr(as.Slot(), a.get());
  // Same block address, so no characters were copied; the count of 2 below is the Variant and as.
  EXPECT_EQ(as.Block(), a.get()->VString);
  EXPECT_EQ(as.RefCount(), 2);
  UnicodeString us;
  VarToUStr(us.Slot(), w.get());
  EXPECT_EQ(us.Block(), w.get()->VString);
  EXPECT_EQ(us.RefCount(), 2);
  // Across kinds: converted copies.
  VarToUStr(us.Slot(), a.get());
  // us held the wide block until this conversion replaced it with new text.
  EXPECT_EQ(us.View(), u"eight");
  VarToAStr(as.Slot(), w.get());
  EXPECT_EQ(as.View(), "wide");
  // The block of a is back to one holder, because overwriting as with the converted "wide"
  // released the hold taken at the start.
  EXPECT_EQ(StrBlockRefCount(a.get()->VString), 1);
}

TEST(VariantConvert, Characters) {
  EXPECT_EQ(VarToAnsiChar(VStr("xyz").get()), 'x');
  EXPECT_EQ(VarToAnsiChar(VStr("").get()), '\0');
  EXPECT_EQ(VarToAnsiChar(VEmpty().get()), '\0');
  // A number is turned into text first, and the first character of "42" is taken.
  EXPECT_EQ(VarToAnsiChar(VInt(42).get()), '4');
  EXPECT_EQ(VarToWideChar(VWStr(u"\u20acx").get()), u'\u20ac');
  // The two UTF-8 bytes are decoded into one UTF-16 unit; taking the first byte alone would give
  // another character.
  EXPECT_EQ(VarToWideChar(VStr("\xC3\xA9").get()), u'\u00e9');
  EXPECT_EQ(VarToWideChar(VWStr(u"").get()), u'\0');
  // Null throws, while Empty and the empty string above give the zero character.
  EXPECT_THROW(VarToWideChar(VNull().get()), EVariantError);
}

TEST(VariantConvert, ShortStrings) {
  ShortString s;
  VarToShortString(&s, VStr(std::string(300, 'a')).get());
  // 300 characters are cut to the type's limit of 255 without an exception.
  EXPECT_EQ(s.length, 255);
  // 200 x U+00E9: two bytes each; 127 whole characters fit 255 bytes.
  VarToShortString(&s, VWStr(std::u16string(200, u'\u00e9')).get());
  EXPECT_EQ(s.length, 254);
  // The last two bytes form a whole character: 127 * 2 is 254, and the one byte left over stays
  // unused rather than holding half of the next character.
  EXPECT_EQ(s.View().substr(252), "\xC3\xA9");
  VarToShortString(&s, VDbl(2.5).get());
  EXPECT_EQ(s.View(), "2.5");
}

TEST(VariantConvert, CastToATypeCode) {
  struct Case {
    ScopedVariant v;
    uint16_t code;
    const char* result;
  };
  // The type code selects the same conversions as above, so 300 as Byte keeps the low byte 44 and
  // -1 as Word becomes 65535. Null and Empty are accepted as targets and discard the value, and
  // Null itself may be cast to Null.
  const Case cases[] = {
      {VStr("12"), VarInteger, "Integer 12"},
      {VInt(300), VarByte, "Byte 44"},
      {VInt(-1), VarWord, "Word 65535"},
      {VDbl(2.5), VarInt64, "Int64 2"},
      {VInt(3), VarCurrency, "Currency count 30000"},
      {VInt(0), VarBoolean, "Boolean False"},
      {VDbl(0.5), VarString, "String '0.5'"},
      {VStr("ab"), VarOleStr, "OleStr 'ab'"},
      {VStr("ab"), VarUString, "UString 'ab'"},
      {VInt(5), VarNull, "Null"},
      {VInt(5), VarEmpty, "Empty"},
      {VStr("x"), VarString, "String 'x'"},
      {VNull(), VarNull, "Null"},
  };
  for (const Case& c : cases) {
    // The old string gives the cast something to release before it stores the result.
    ScopedVariant dest = VStr("old");
    VarCast(dest.get(), c.v.get(), c.code);
    EXPECT_EQ(Describe(*dest.get()), c.result) << Describe(*c.v.get());
  }
  ScopedVariant dest = VInt(1);
  EXPECT_THROW(VarCast(dest.get(), VStr("x").get(), VarInteger), EVariantError);
  EXPECT_THROW(VarCast(dest.get(), VInt(1).get(), VarDispatch), EVariantError);
  EXPECT_THROW(VarCast(dest.get(), VNull().get(), VarInteger), EVariantError);
  // None of the three failing casts touched the destination: not the unreadable text, the
  // unsupported target type or the Null source.
  EXPECT_EQ(Describe(*dest.get()), "Integer 1");
  // In place.
  VarCast(dest.get(), dest.get(), VarString);
  // Source and destination are one record, so the text must be built from the Integer before the
  // record is overwritten.
  EXPECT_EQ(Describe(*dest.get()), "String '1'");
}

}  // namespace
}  // namespace vantrel
