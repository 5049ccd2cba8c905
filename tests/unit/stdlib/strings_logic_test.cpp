// The strings unit's own algorithms: numbers in words, the wildcard
// matcher and the n-gram score.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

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

// Star patterns against the exhaustive search (every place a star may end,
// with the matcher's own rules: a lone star matches the end of the text, a
// star followed by more pattern does not), over every pattern and text of a
// small alphabet; and a pattern of many stars over a long text that cannot
// match, which ends at once (each star multiplied the tries by the text's
// length).
bool SearchMatch(const std::string& p, std::size_t pi, const std::string& t, std::size_t ti);
bool SearchAfterStar(const std::string& p, std::size_t pi, const std::string& t, std::size_t ti) {
  for (; pi < p.size() && (p[pi] == '*' || p[pi] == '?'); ++pi)
    if (p[pi] == '?' && ti++ >= t.size()) return false;
  if (pi >= p.size()) return true;
  for (; ti < t.size(); ++ti)
    if (p[pi] == t[ti] && SearchMatch(p, pi, t, ti)) return true;
  return false;
}
bool SearchMatch(const std::string& p, std::size_t pi, const std::string& t, std::size_t ti) {
  for (; pi < p.size(); ++pi, ++ti) {
    if (ti >= t.size()) return p.substr(pi) == "*";
    if (p[pi] == '*') return SearchAfterStar(p, pi, t, ti);
    if (p[pi] != '?' && p[pi] != t[ti]) return false;
  }
  return ti >= t.size();
}

TEST(IsMatch, StarsAgreeWithTheExhaustiveSearch) {
  const char alphabet[] = {'a', 'b', '*', '?'};
  auto words = [](const char* chars, int kinds, int maxLen) {
    std::vector<std::string> out{""};
    for (std::size_t from = 0; from < out.size(); ++from)
      if (static_cast<int>(out[from].size()) < maxLen)
        for (int k = 0; k < kinds; ++k) out.push_back(out[from] + chars[k]);
    return out;
  };
  const std::vector<std::string> patterns = words(alphabet, 4, 5), texts = words(alphabet, 2, 6);
  for (const std::string& p : patterns)
    for (const std::string& t : texts) ASSERT_EQ(IsMatch(p, t, false), SearchMatch(p, 0, t, 0)) << p << " " << t;
  EXPECT_FALSE(IsMatch("*e*e*e*e*e*e*x", std::string(5000, 'e'), false));
  EXPECT_TRUE(IsMatch("*e*e*e*e*e*e*x", std::string(5000, 'e') + "x", false));
}

TEST(FuzzyMatch, ScoresAndTheEmptyNGramCase) {
  EXPECT_EQ(FuzzyMatch("abc", "abc"), 1.0L);
  EXPECT_NEAR(static_cast<double>(FuzzyMatch("abc", "xabcx")), 0.97, 1e-6);
  EXPECT_EQ(FuzzyMatch("abc", std::string(300, 'x')), 0.0L);
  EXPECT_EQ(FuzzyMatch("abc", "abc" + std::string(250, 'x')), 0.0L);  // the penalty stops at 0
  EXPECT_NEAR(static_cast<double>(FuzzyMatch("abc", "abc" + std::string(50, 'x'))), 0.49, 1e-6);
  EXPECT_EQ(FuzzyMatch("a", "abc"), 0.0L);  // no n-grams: 0 instead of 0/0
  EXPECT_EQ(FuzzyMatch("", ""), 0.0L);
  EXPECT_EQ(FuzzyMatch("ABC", "abc"), 1.0L);  // case does not count
  const long double partial = FuzzyMatch("abcdefgh", "abcdxxxx");
  EXPECT_GT(partial, 0.0L);
  EXPECT_LT(partial, 1.0L);
}

}  // namespace
}  // namespace vantrel
