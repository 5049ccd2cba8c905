// FormatFloat, WrapText, line breaks, quoting, delimiters and comparison.
#include "rtl/text_format.h"

#include <gtest/gtest.h>

#include "rtl/locale_text.h"

namespace vantrel {
namespace {

TEST(FormatFloat, SectionsPlaceholdersAndRounding) {
  struct Row {
    const char* format;
    long double value;
    const char* expected;
  } rows[] = {
      {"0.00", 2.5L, "2.50"},
      {"#,##0", 1234567, "1,234,567"},
      {".#########", 0.5L, ".5"},
      {"0.00;(0.00)", -1.5L, "(1.50)"},
      {"0.00;(0.00)", 1.5L, "1.50"},
      {"0.00", -1.5L, "-1.50"},
      {"0.0", -0.04L, "0.0"},
      {"#.##;;\"zero\"", 0, "zero"},
      // The value is rounded as it prints, from its 18 significant digits:
      // the Extended nearest 1.005 lies just below it but prints as 1.005;
      // the Double nearest 1.005 prints as 1.00499999999999989.
      {"0.00", 1.005L, "1.01"},
      {"0.00", 2.675L, "2.68"},
      {"0.00", static_cast<long double>(1.005), "1.00"},
      {"0.0", 0.45L, "0.5"},
      {"#,##0.00", 1234.565L, "1,234.57"},
      {"0.00", 99.995L, "100.00"},  // the carry adds a digit
      {"0.00", 0.004L, "0.00"},
      {"0.00", 2.125L, "2.13"},  // an exact tie goes away from zero
      {"#", 0, ""},
      {"0", 0.5L, "1"},  // ties away from zero
      {"000", 7, "007"},
      {"#,##0.00", 1234567.891L, "1,234,567.89"},
      {"0.00E+00", 12345, "1.23E+04"},
      {"0.0E-0", 0.00012345L, "1.2E-4"},
      {"\"$\"#,##0.00", 1234.5L, "$1,234.50"},
      {"0.###", 1.5L, "1.5"},
      {"", 0.5L, "0.5"},
      {".#########", 0.56L, ".56"},
  };
  // The cast to double serves the failure message only; FormatFloat gets the full long double.
  for (const Row& r : rows) EXPECT_EQ(FormatFloat(r.format, r.value), r.expected) << r.format << " " << (double)r.value;
  EXPECT_EQ(FormatCurr("0.00", Currency{15000}), "1.50");
  // A Currency rounds from its own decimal digits, ties away from zero:
  // 24.005 is exact there (its nearest binary float is 24.00499...).
  struct CurrRow {
    const char* format;
    // Ten-thousandths of a unit: 240050 stands for 24.005.
    int64_t count;
    const char* expected;
  };
  // The section follows the rounded value: -50 is -0.005, which rounds to -0.01 and takes the
  // negative section, but -49 rounds to zero and takes the third. INT64_MIN is here because its
  // magnitude does not fit in int64_t, so plain negation would overflow.
  const CurrRow currRows[] = {
      {"0.00", 240050, "24.01"},        {"0.00", -240050, "-24.01"},      {"0.00", 388850, "38.89"},
      {"0.00", 240049, "24.00"},        {"0", 5000, "1"},                 {"0", 4999, "0"},
      {"#,##0.00", 12345678905000, "1,234,567,890.50"}, {"0.000000", 1, "0.000100"},
      {"0.00;(0.00);zero", -50, "(0.01)"}, {"0.00;(0.00);zero", -49, "zero"},
      {"0.00", INT64_MIN, "-922337203685477.58"},
  };
  for (const CurrRow& r : currRows)
    EXPECT_EQ(FormatCurr(r.format, Currency{r.count}), r.expected) << r.format << " " << r.count;
  EXPECT_EQ(FormatFloat("0.00", __builtin_nanl("")), "NaN");
}

TEST(WrapText, BreaksAfterTheLastBreakCharacterWithinTheColumn) {
  TCharSet blank;
  // Space is 32, so this sets bit 0 of byte 4. It assigns the whole byte; a second break character
  // from 32 to 39 would have to be OR-ed in.
  blank.Bits[' ' >> 3] = static_cast<uint8_t>(1u << (' ' & 7));
  struct Row {
    const char* line;
    // The blank stays at the end of its line and may pass this column: with 3, "aaa " takes four
    // characters. A word with no break character is left whole, and blanks inside quotes do not
    // count as breaks.
    int max;
    const char* expected;
  } rows[] = {
      {"aaa bbb ccc", 8, "aaa bbb \nccc"},
      {"aaa bbb ccc", 11, "aaa bbb ccc"},
      {"aaa bbb ccc", 3, "aaa \nbbb \nccc"},
      {"abcdefghij", 4, "abcdefghij"},
      {"'a b c' d", 3, "'a b c' \nd"},
      {"ab\ncd ef", 3, "ab\ncd \nef"},
      {"", 5, ""},
  };
  for (const Row& r : rows) EXPECT_EQ(WrapText(r.line, "\n", blank, r.max), r.expected) << r.line << " " << r.max;
}

TEST(TextRoutines, LineBreaksQuotingAndDelimiters) {
  const std::string mixed = "a\rb\nc\r\nd";
  EXPECT_EQ(AdjustLineBreaks(mixed, TTextLineBreakStyle::tlbsCRLF), "a\r\nb\r\nc\r\nd");
  EXPECT_EQ(AdjustLineBreaks(mixed, TTextLineBreakStyle::tlbsLF), "a\nb\nc\nd");
  EXPECT_EQ(AdjustLineBreaks(mixed, TTextLineBreakStyle::tlbsCR), "a\rb\rc\rd");
  // Only CR followed by LF forms a pair; LF then CR is two breaks.
  EXPECT_EQ(AdjustLineBreaks("\n\r", TTextLineBreakStyle::tlbsCRLF), "\r\n\r\n");
  EXPECT_EQ(QuotedStr("it's"), "'it''s'");
  EXPECT_EQ(AnsiQuotedStr("a\"b", '"'), "\"a\"\"b\"");
  EXPECT_EQ(AnsiDequotedStr("\"a\"\"b\"", '"'), "a\"b");
  // Text without an opening quote, or with one that is never closed, comes back unchanged;
  // whatever follows the closing quote is dropped.
  EXPECT_EQ(AnsiDequotedStr("abc", '"'), "abc");
  EXPECT_EQ(AnsiDequotedStr("\"open", '"'), "\"open");
  EXPECT_EQ(AnsiDequotedStr("\"a\"rest", '"'), "a");
  // Positions count from 1, so the dot in "a/b.c" is at 4 and 0 means none was found.
  EXPECT_EQ(LastDelimiter("/.", "a/b.c"), 4);
  EXPECT_EQ(LastDelimiter("/", ""), 0);
  EXPECT_TRUE(IsDelimiter("/", "a/b", 2));
  EXPECT_FALSE(IsDelimiter("/", "a/b", 0));
  EXPECT_FALSE(IsDelimiter("/", "a/b", 4));
  EXPECT_EQ(TrimLeft("\t x"), "x");
  // The explicit length makes the NUL part of the string, and it is trimmed like the blank and the
  // newline.
  EXPECT_EQ(TrimRight(std::string("x \n\0", 4)), "x");
}

TEST(TextRoutines, ComparisonsByteWiseAndByLocale) {
  EXPECT_LT(CompareStr("B", "a"), 0);
  EXPECT_GT(CompareStr("ab", "a"), 0);
  EXPECT_EQ(CompareStr(std::string("a\0b", 3), std::string("a\0b", 3)), 0);
  EXPECT_LT(CompareText("abc", "ABD"), 0);
  EXPECT_TRUE(SameText("Abc", "aBC"));
  EXPECT_FALSE(SameText("Abc", "aBCd"));
  // The test binaries run under LC_ALL=C: byte order.
  EXPECT_GT(AnsiCompareStr("a", "B"), 0);
  EXPECT_EQ(AnsiCompareText("ab", "AB"), 0);
  EXPECT_EQ(AnsiUpperCase("ab\xE4"), "AB\xE4");
  EXPECT_EQ(AnsiLowerCase("AB"), "ab");
  // The strings differ only after the NUL, so a comparison that stopped there would call them
  // equal.
  EXPECT_LT(AnsiCompareStr(std::string("a\0a", 3), std::string("a\0b", 3)), 0);
  EXPECT_GT(AnsiCompareStrIn("C", "a", "B"), 0);
  const int de = AnsiCompareStrIn("de_DE.UTF-8", "a", "B");
  // In byte order "a" sorts after "A". The same result under the German name is taken to mean that
  // the locale is absent, and the last check is skipped.
  if (AnsiCompareStrIn("de_DE.UTF-8", "a", "A") == AnsiCompareStrIn("C", "a", "A"))
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  EXPECT_LT(de, 0);
}

TEST(TextRoutines, StrAllocBuffers) {
  char* p = StrAlloc(10);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(p[i], 0);
  StrDispose(p);
  StrDispose(nullptr);
  // The result is not checked for a negative size; StrDispose must accept whatever comes back,
  // null included.
  char* z = StrAlloc(-5);
  StrDispose(z);
}

}  // namespace
}  // namespace vantrel
