/*
 * Formats argument lists and compares the text, or the raised error, with literals. The typed
 * calls to Format and FormatMsg take plain C++ values, while FormatBuf and FormatAppend get
 * hand-built TVarRec arrays, whose records may point at values living elsewhere in the test. A
 * directive that doesn't fit its argument has to raise EConvertError, whereas a Variant that can't
 * be converted raises EVariantError. Text comes out as UTF-8, and width and precision count its
 * bytes. The last test compares reals with precomputed decimal expansions, so rounding is judged
 * on the exact binary value.
 */
#include "rtl/format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace vantrel {
namespace {

// ---- The directive table, through the typed front end ---------------------------
TEST(Format, DirectiveCases) {
  struct Case {
    std::string got, want;
  };
  // The bar after a left-justified directive makes trailing blanks visible. A negative width taken
  // from a star argument means left-justify: {-5, 42} gives "42" and three blanks. An explicit
  // index also moves the position for what follows, so "%1:s %s %0:s" on a, b, c takes b, then c,
  // then a. A value that rounds to zero loses its minus sign, as -0.001 does under "%.2f". Hex
  // width follows the argument's type: -1 gives eight digits as a 32-bit integer and sixteen as an
  // int64_t.
  const Case cases[] = {
      {Format("%s at line %d, column %d", {"Oops", 3, 7}), "Oops at line 3, column 7"},
      {Format("%3.3d", {5}), "005"},
      {Format("%.4d-%.2d-%.2d", {2024, 1, 5}), "2024-01-05"},
      {Format("%5d", {42}), "   42"},
      {Format("%-5d|", {42}), "42   |"},
      {Format("%*d", {5, 42}), "   42"},
      {Format("%-*d|", {5, 42}), "42   |"},
      {Format("%*d|", {-5, 42}), "42   |"},
      {Format("%.*d", {4, 7}), "0007"},
      {Format("%u", {int32_t{-1}}), "4294967295"},
      {Format("%u", {int64_t{-1}}), "18446744073709551615"},
      {Format("%x", {255}), "FF"},
      {Format("%.4x", {255}), "00FF"},
      {Format("%x", {-1}), "FFFFFFFF"},
      {Format("%X", {int64_t{-1}}), "FFFFFFFFFFFFFFFF"},
      {Format("%d", {uint64_t{18446744073709551615u}}), "18446744073709551615"},
      {Format("%d", {int64_t{INT64_MIN}}), "-9223372036854775808"},
      {Format("%.3d", {-5}), "-005"},
      {Format("%.3s", {"abcdef"}), "abc"},
      {Format("%s", {"100%d"}), "100%d"},
      {Format("[%6s][%-6s]", {"ab", "ab"}), "[    ab][ab    ]"},
      {Format("%3s", {"abcdef"}), "abcdef"},
      {Format("%f", {2.5}), "2.50"},
      {Format("%.2f", {3.14159}), "3.14"},
      {Format("%.0f", {2.5}), "3"},
      {Format("%.0f", {-2.5}), "-3"},
      {Format("%.0f", {0.5}), "1"},
      {Format("%.2f", {-0.001}), "0.00"},
      {Format("%n", {1234567.5}), "1,234,567.50"},
      {Format("%.0n", {-999.5}), "-1,000"},
      {Format("%m", {1234.5}), "$1,234.50"},
      {Format("%m", {-0.5}), "-$0.50"},
      {Format("%g", {0.1}), "0.1"},
      {Format("%g", {1e20}), "1E20"},
      {Format("%g", {0.00001}), "1E-5"},
      {Format("%.3g", {1234.5}), "1.23E3"},
      {Format("%g", {100.0}), "100"},
      {Format("%e", {1.5}), "1.50000000000000E+000"},
      {Format("%.3e", {-0.00012345}), "-1.23E-004"},
      {Format("%e", {0.0}), "0.00000000000000E+000"},
      {Format("%10.2e|", {1e100}), "  1.0E+100|"},
      {Format("%.1e", {1e100}), "1E+100"},
      {Format("%p", {reinterpret_cast<const void*>(uintptr_t{4096})}), "0000000000001000"},
      {Format("%p", {nullptr}), "0000000000000000"},
      {Format("%1:s %0:s", {"a", "b"}), "b a"},
      {Format("%1:s %s %0:s", {"a", "b", "c"}), "b c a"},
      {Format("100%%", {}), "100%"},
      {Format("%%%d%%", {1}), "%1%"},
      {Format("no directives", {1, 2}), "no directives"},
      {Format("%s|%s", {'x', u'\u00e9'}), "x|\xC3\xA9"},
      {Format("%f|%e|%g", {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity()}),
       "NaN|Inf|-Inf"},
      {Format("%.2f", {Currency{12345}}), "1.23"},  // exact digits of the count, 1.2345 -> half away
      {Format("%.3f", {Currency{-5}}), "-0.001"},
      {Format("%m", {Currency{-12345678}}), "-$1,234.57"},
      {Format("%g", {Currency{9223372036854775807}}), "922337203685478"},
      {Format("%e", {Currency{15000}}), "1.50000000000000E+000"},
      {FormatMsg("%s: %d of %d (%.1f%%)", std::string("done"), 3, 4u, 75.0), "done: 3 of 4 (75.0%)"},
  };
  // The Format calls have already run while the array was built, so an exception from one row ends
  // the test before this loop compares anything.
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// The message quotes just the directive, from its percent sign to the letter that fails, without
// the text around it: "a %k b" reports "%k". A directive cut off by the end of the string is
// quoted as far as it goes, as in "%-10".
TEST(Format, InvalidDirectivesNameTheDirective) {
  struct Case {
    const char* format;
    std::vector<int> ints;  // integer arguments
    bool string_arg;        // pass one string instead
    const char* message;
  };
  // The rows fail for different reasons: an unknown letter, an argument of the wrong kind, or no
  // argument left. In "%d %d" with one integer the first directive succeeds and the second finds
  // nothing; "%3:d" points past two arguments; "%*d" finds a string where the star needs an
  // integer width.
  const Case cases[] = {
      {"%c", {65}, false, "Invalid format \"%c\""},
      {"a %k b", {1}, false, "Invalid format \"%k\""},
      {"%d", {}, true, "Invalid format \"%d\""},
      {"%d", {}, false, "Invalid format \"%d\""},
      {"%d %d", {1}, false, "Invalid format \"%d\""},
      {"%5.2k", {1}, false, "Invalid format \"%5.2k\""},
      {"abc %", {1}, false, "Invalid format \"%\""},
      {"%-10", {1}, false, "Invalid format \"%-10\""},
      {"%s", {1}, false, "Invalid format \"%s\""},
      {"%f", {1}, false, "Invalid format \"%f\""},
      {"%p", {1}, false, "Invalid format \"%p\""},
      {"%3:d", {1, 2}, false, "Invalid format \"%3:d\""},
      {"%*d", {}, true, "Invalid format \"%*d\""},
  };
  for (const Case& c : cases) {
    std::vector<TVarRec> recs;
    // The record keeps the address of this view, not its characters, so the view has to live until
    // Format has run.
    std::string_view text = "x";
    if (c.string_arg) {
      TVarRec r{};
      r.VType = vtStringView;
      r.VText = &text;
      recs.push_back(r);
    }
    for (int v : c.ints) {
      TVarRec r{};
      r.VType = vtInteger;
      r.VInteger = v;
      recs.push_back(r);
    }
    try {
      Format(c.format, recs);
      // Without this line a call that returns normally would pass unnoticed. ADD_FAILURE doesn't
      // leave the function, so the remaining rows still run.
      ADD_FAILURE() << c.format << " did not raise";
    } catch (const EConvertError& e) {
      EXPECT_EQ(e.Message(), c.message) << c.format;
    }
  }
}

// ---- Arguments as the engine passes them: raw records into script memory ------------
TEST(Format, ScriptArgumentKinds) {
  // The aligned base makes the offsets below truly misaligned: 13, 23 and 33 leave remainders 5, 7
  // and 1 when divided by 8. The stored values don't overlap and all end within the 64 bytes.
  alignas(8) unsigned char memory[64] = {};
  // An Extended at an odd address, a Currency and an Int64 unaligned too.
  StoreExtended(memory + 1, 2.25L);
  // A Currency is a count of ten-thousandths, so 15000 stands for 1.5 and prints as "1.50".
  int64_t count = 15000, big = -9000000000;
  // The value lies above INT64_MAX, so it prints correctly only if it is read as unsigned.
  uint64_t qword = 18000000000000000000u;
  // memcpy is needed because storing through an int64_t pointer at an odd address would be
  // undefined behaviour.
  std::memcpy(memory + 13, &count, 8);
  std::memcpy(memory + 23, &big, 8);
  std::memcpy(memory + 33, &qword, 8);
  ShortString ss = ShortString::From("short");
  AnsiString a("ansi");
  UnicodeString u(u"wide\u00e9");
  Variant v;
  VarFromInt32(&v, 12);

  // The records hold addresses of the buffer and of the locals above, which therefore have to stay
  // alive and unchanged until the last FormatBuf call.
  TVarRec r[12] = {};
  r[0].VType = vtExtended, r[0].VExtended = memory + 1;
  r[1].VType = vtCurrency, r[1].VCurrency = memory + 13;
  r[2].VType = vtInt64, r[2].VInt64 = memory + 23;
  r[3].VType = vtQWord, r[3].VQWord = memory + 33;
  r[4].VType = vtString, r[4].VString = &ss;
  r[5].VType = vtAnsiString, r[5].VAnsiString = a.Block();
  r[6].VType = vtWideString, r[6].VWideString = u.Block();
  r[7].VType = vtVariant, r[7].VVariant = &v;
  r[8].VType = vtAnsiString, r[8].VAnsiString = nullptr;  // ''
  r[9].VType = vtChar, r[9].VChar = 'c';
  r[10].VType = vtWideChar, r[10].VWideChar = u'\u20ac';
  r[11].VType = vtBoolean, r[11].VBoolean = 1;
  // Only the first 11 records are passed; the Boolean is left for the two checks below. 2.25 is
  // exact in binary, so "%.1f" meets a true tie and rounds away from zero to 2.3. The null
  // AnsiString shows up as the empty brackets.
  EXPECT_EQ(FormatBuf("%.1f %.2f %d %u %s %s %s %d [%s] %s %s", r, 11),
            "2.3 1.50 -9000000000 18000000000000000000 short ansi wide\xC3\xA9 12 [] c \xE2\x82\xAC");
  EXPECT_THROW(FormatBuf("%s", r + 11, 1), EConvertError);  // a Boolean prints with no letter
  EXPECT_THROW(FormatBuf("%d", r + 11, 1), EConvertError);
}

TEST(Format, VariantArguments) {
  ScopedVariant d, s, c, i64, u64, n;
  VarFromDouble(d.get(), 2.5);
  VarFromText(s.get(), "text");
  VarFromCurrency(c.get(), Currency{12345});
  VarFromInt64(i64.get(), -1);
  VarFromUInt64(u64.get(), UINT64_MAX);
  VarSetNull(n.get());
  // The letter chooses the conversion, not the type held: the same Double Variant serves both
  // "%.1f" and "%s".
  EXPECT_EQ(FormatMsg("%.1f %s %s %.2f", *d.get(), *d.get(), *s.get(), *c.get()), "2.5 2.5 text 1.23");
  // Int64 -1 and the largest UInt64 share one bit pattern, so "%x" prints the same sixteen digits
  // for both.
  EXPECT_EQ(FormatMsg("%x %x %u", *i64.get(), *u64.get(), *u64.get()),
            "FFFFFFFFFFFFFFFF FFFFFFFFFFFFFFFF 18446744073709551615");
  ScopedVariant small;
  VarFromInt32(small.get(), -1);
  // The hex width comes from the type stored in the Variant: an Int32 -1 gives eight digits, not
  // sixteen.
  EXPECT_EQ(FormatMsg("%x %d", *small.get(), 1), "FFFFFFFF 1");
  // A Variant that cannot become the argument raises the variant's error.
  EXPECT_THROW(FormatMsg("%d", *s.get()), EVariantError);
  // Null isn't treated as empty text here; asking for a string raises.
  EXPECT_THROW(FormatMsg("%s", *n.get()), EVariantError);
}

TEST(Format, AppendsAfterWhatIsThere) {
  // Padding goes in front of the directive's own text, never of what OUT held.
  AnsiString latin("\xE9t\xE9", kCodePageLatin1);
  TVarRec r[4] = {};
  r[0].VType = vtInteger, r[0].VInteger = -42;
  r[1].VType = vtInteger, r[1].VInteger = -42;
  r[2].VType = vtAnsiString, r[2].VAnsiString = latin.Block();
  r[3].VType = vtAnsiString, r[3].VAnsiString = latin.Block();
  std::string out = "head:";
  // In UTF-8 the three Latin-1 characters take 2 + 1 + 2 = 5 bytes, so "%7s" adds two blanks, and
  // "%.3s" keeps the first character and the t.
  FormatAppend(out, "[%6d][%-4d][%7s][%.3s]", r, 4);
  // The Latin-1 text is converted before it is padded or cut.
  EXPECT_EQ(out, "head:[   -42][-42 ][  \xC3\xA9t\xC3\xA9][\xC3\xA9t]");
  // substr(5) drops "head:", so both entry points have to produce the same text.
  EXPECT_EQ(FormatBuf("[%6d][%-4d][%7s][%.3s]", r, 4), out.substr(5));
}

TEST(Format, PrecisionNeverSplitsACharacter) {
  // "é" is two bytes: a cut after 2 bytes of "aé" would split it.
  EXPECT_EQ(Format("%.2s|", {"a\xC3\xA9z"}), "a|");
  // The third byte completes the two-byte character, so nothing has to be dropped.
  EXPECT_EQ(Format("%.3s|", {"a\xC3\xA9z"}), "a\xC3\xA9|");
  EXPECT_EQ(Format("%.0s|", {"abc"}), "|");
  // Bytes of another charset after the cut are no UTF-8 characters: the
  // cut takes its full count (a Latin-1 pound sign, a lone continuation).
  EXPECT_EQ(Format("[%.5s]", {"Price\xA3" "5"}), "[Price]");
  // The byte before the cut is a plain c, so the 0x80 after it belongs to no character and all
  // three bytes stay. The literal is split because d and e are hex digits and would otherwise
  // extend the escape.
  EXPECT_EQ(Format("%.3s|", {"abc\x80" "de"}), "abc|");
  EXPECT_EQ(Format("%.2s|", {"a\x80\x80\x80\x80"}), "a\x80|");
  // A three- and a four-byte character cut in their middle go whole.
  EXPECT_EQ(Format("%.3s|", {"a\xE2\x82\xAC"}), "a|");
  // One byte plus a three-byte character fill the precision of 4 exactly. In the next check the
  // same cut leaves three bytes of a four-byte character, and all three are dropped.
  EXPECT_EQ(Format("%.4s|", {"a\xE2\x82\xAC"}), "a\xE2\x82\xAC|");
  EXPECT_EQ(Format("%.4s|", {"a\xF0\x9F\x98\x80"}), "a|");
}

// ---- Reals against an independent oracle ------------------------------------------
// Expected texts from python3's decimal module on the exact binary value
// (Decimal(x).quantize(..., ROUND_HALF_UP)): "%.2f", "%.0f", "%.4n",
// "%e" (15 digits), "%.4e".
TEST(Format, RealsMatchExactDecimalRounding) {
  struct Row {
    double x;
    const char *f2, *f0, *n4, *e15, *e4;
  };
  // The stored double decides, not its decimal spelling: 0.125 is exact and rounds up to 0.13, but
  // 2.675 is stored slightly below and gives 2.67. 999.9995 under "%.4e" carries through every
  // digit into the exponent, giving 1.000E+003. The smallest denormal and the largest double mark
  // the ends of the range.
  const Row rows[] = {
    {0.125, "0.13", "0", "0.1250", "1.25000000000000E-001", "1.250E-001"},
    {2.675, "2.67", "3", "2.6750", "2.67500000000000E+000", "2.675E+000"},
    {1.005, "1.00", "1", "1.0050", "1.00500000000000E+000", "1.005E+000"},
    {-1234567.891, "-1234567.89", "-1234568", "-1,234,567.8910", "-1.23456789100000E+006", "-1.235E+006"},
    {0.000123456, "0.00", "0", "0.0001", "1.23456000000000E-004", "1.235E-004"},
    {9.995, "9.99", "10", "9.9950", "9.99500000000000E+000", "9.995E+000"},
    {1000000000000000.25, "1000000000000000.25", "1000000000000000", "1,000,000,000,000,000.2500", "1.00000000000000E+015", "1.000E+015"},
    {123456789012.34567, "123456789012.35", "123456789012", "123,456,789,012.3457", "1.23456789012346E+011", "1.235E+011"},
    {-0.0049, "0.00", "0", "-0.0049", "-4.90000000000000E-003", "-4.900E-003"},
    {5e-324, "0.00", "0", "0.0000", "4.94065645841247E-324", "4.941E-324"},
    {1.7976931348623157e+308, "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368.00", "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878171540458953514382464234321326889464182768467546703537516986049910576551282076245490090389328944075868508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184124858368", "179,769,313,486,231,570,814,527,423,731,704,356,798,070,567,525,844,996,598,917,476,803,157,260,780,028,538,760,589,558,632,766,878,171,540,458,953,514,382,464,234,321,326,889,464,182,768,467,546,703,537,516,986,049,910,576,551,282,076,245,490,090,389,328,944,075,868,508,455,133,942,304,583,236,903,222,948,165,808,559,332,123,348,274,797,826,204,144,723,168,738,177,180,919,299,881,250,404,026,184,124,858,368.0000", "1.79769313486232E+308", "1.798E+308"},
    {0.1, "0.10", "0", "0.1000", "1.00000000000000E-001", "1.000E-001"},
    {2.5, "2.50", "3", "2.5000", "2.50000000000000E+000", "2.500E+000"},
    {-2.5, "-2.50", "-3", "-2.5000", "-2.50000000000000E+000", "-2.500E+000"},
    {999.9995, "1000.00", "1000", "999.9995", "9.99999500000000E+002", "1.000E+003"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Format("%.2f", {r.x}), r.f2) << r.x;
    EXPECT_EQ(Format("%.0f", {r.x}), r.f0) << r.x;
    EXPECT_EQ(Format("%.4n", {r.x}), r.n4) << r.x;
    EXPECT_EQ(Format("%e", {r.x}), r.e15) << r.x;
    // With E the precision counts significant digits, not decimals: 0.125 becomes 1.250E-001, four
    // digits in all.
    EXPECT_EQ(Format("%.4e", {r.x}), r.e4) << r.x;
  }
}

}  // namespace
}  // namespace vantrel
