// The strings unit's own algorithms: numbers in words, the wildcard
// matcher and the n-gram score.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "units/strings_unit.h"

namespace vantrel {
namespace {

TEST(ConvertToWords, NumbersCentsAndLimits) {
  struct Row {
    double n;
    bool currency;
    const char* expected;
  } rows[] = {
      {1234.56, true, "one thousand, two hundred and thirty four dollars and fifty six cents."},
      {115, false, "one hundred and fifteen "},
      {12.5, false, "twelve decimal five "},
      {-7, true, "minus seven dollars."},
      {0, false, "zero "},
      {100, false, "one hundred "},
      {0.05, true, "zero dollars and five cents."},
      {-0.5, false, "negative zero decimal five "},
      {1000, false, "one thousand "},
      {1000, true, "one thousand dollars."},
      {2000005, false, "two million, five "},
      {3000000000.0, false, "three billion "},
      {1000000, false, "one million "},
      {1001000, false, "one million, one thousand "},
      {0.999, true, "zero dollars and ninety nine cents."},  // cents are cut, not rounded
      {0.125, false, "zero decimal one two five "},
      {11, false, "eleven "},
      {20, false, "twenty "},
      {1e15, false, "one quadrillion "},
      {1e18, false, "ERROR:"},
      {-1e19, false, "ERROR:"},
      {std::numeric_limits<double>::quiet_NaN(), false, "ERROR:"},
      {std::numeric_limits<double>::infinity(), true, "ERROR:"},
  };
  for (const Row& r : rows) EXPECT_EQ(ConvertToWords(r.n, r.currency), r.expected) << r.n << " " << r.currency;
}

TEST(IsMatch, PatternsSetsAndMalformedSets) {
  struct Row {
    const char* pattern;
    const char* text;
    bool ci;
    bool expected;
  } rows[] = {
      {"*.TXT", "readme.txt", true, true},   {"*.TXT", "readme.txt", false, false},
      {"*z", "abc", true, false},            {"a?c", "abc", true, true},
      {"a?c", "ac", true, false},            {"[a-c]x", "bx", true, true},
      {"[c-a]x", "bx", true, true},          {"[!a-c]x", "bx", true, false},
      {"[^a]x", "bx", true, true},           {"[]x", "x", true, false},
      {"[a-", "a", true, false},             {"[a", "a", true, false},
      {"[a-]", "a", true, false},            {"*", "", true, true},
      {"", "", true, true},                  {"", "a", true, false},
      {"a**", "ab", true, true},             {"a**", "a", true, false},
      {"*?", "", true, false},               {"*?", "x", true, true},
      {"*[xy]", "abcy", true, true},         {"a*b*c", "aXbYc", true, true},
      {"a*b*c", "aXbYd", true, false},       {"[abc][!x]?", "bq1", true, true},
      {"ab", "abc", true, false},
  };
  for (const Row& r : rows)
    EXPECT_EQ(IsMatch(r.pattern, r.text, r.ci), r.expected) << "'" << r.pattern << "' '" << r.text << "'";
}

TEST(FuzzyMatch, ScoresAndTheEmptyNGramCase) {
  EXPECT_EQ(FuzzyMatch("abc", "abc"), 1.0L);
  EXPECT_NEAR(static_cast<double>(FuzzyMatch("abc", "xabcx")), 0.97, 1e-6);
  EXPECT_EQ(FuzzyMatch("abc", std::string(300, 'x')), 0.0L);
  EXPECT_EQ(FuzzyMatch("a", "abc"), 0.0L);  // no n-grams: 0 instead of 0/0
  EXPECT_EQ(FuzzyMatch("", ""), 0.0L);
  EXPECT_EQ(FuzzyMatch("ABC", "abc"), 1.0L);  // case does not count
  const long double partial = FuzzyMatch("abcdefgh", "abcdxxxx");
  EXPECT_GT(partial, 0.0L);
  EXPECT_LT(partial, 1.0L);
}

}  // namespace
}  // namespace vantrel
