/*
 * Checks functions that compare words by sound, by keyboard neighbourhood and by spelling. The
 * phonetic codes are compared with tables of fixed results, which record what these functions
 * return even where that differs from commonly published codes. The Levenshtein score is also
 * checked against FullDistance, a simple matrix version, on seeded random strings. Both similarity
 * scores run from 0 to 100, and large or awkward inputs guard against excessive memory or time.
 */
#include "util/phonetic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vantrel {
namespace {

// Neighbouring keys match only as capitals: A and S do, a and s do not. Equal characters match in
// either case.
TEST(PhoneticKeys, FatFinger) {
  EXPECT_TRUE(FATFINGERSIMILAR('A', 'S'));
  EXPECT_FALSE(FATFINGERSIMILAR('a', 's'));
  EXPECT_TRUE(FATFINGERSIMILAR('x', 'x'));
  EXPECT_FALSE(FATFINGERSIMILAR('A', 's'));
  EXPECT_TRUE(FATFINGERSIMILAR('P', 'L'));
  EXPECT_FALSE(FATFINGERSIMILAR('P', 'K'));
  EXPECT_TRUE(FATFINGERSIMILAR('L', 'L'));
  EXPECT_FALSE(FATFINGERSIMILAR('1', '2'));
}

// The first letter's own code does not suppress the next one: in Pfister the f still gives 1,
// hence P123. An h separates equal codes, so s and c in Ashcraft both count, giving A226. A word
// that starts with a digit or a space has no code.
TEST(PhoneticCodes, Soundex) {
  // The last expected text is written as two literals because a hex escape takes in all hex digits
  // that follow, and would swallow the 300.
  struct {
    const char* in;
    const char* out;
  } rows[] = {{"Robert", "R163"}, {"Rupert", "R163"}, {"A", "A000"},      {"1abc", ""},      {"Pfister", "P123"},
              {"Ashcraft", "A226"}, {"", ""},        {"Tymczak", "T522"}, {"lloyd", "L430"}, {"bb", "B100"},
              {" x", ""},         {"O'Hara", "O600"}, {"\xE9t", "\xE9" "300"}};
  for (auto& r : rows) EXPECT_EQ(SOUNDEX(r.in), r.out) << r.in;
  // Words longer than 256 characters are coded over the whole word.
  std::string longWord = "R" + std::string(300, 'a') + "bt";
  // The 300 vowels add nothing, and b and t give 1 and 3. Cut at 256 characters, the word would
  // lose both and give R000.
  EXPECT_EQ(SOUNDEX(longWord), "R130");
}

// Codes are in lower case, with 0 for the sound of th and x for that of ch. Results such as "t"
// for good and "2" for too are fixed on purpose here, so a change to the usual rules would fail.
TEST(PhoneticCodes, Metaphone) {
  struct {
    const char* in;
    const char* out;
  } rows[] = {{"knight", "nk"}, {"thumb", "0m"},  {"good", "t"},      {"", ""},         {"e", ""},
              {"whale", "l"},  {"xray", "sry"},  {"apple", "apl"},    {"church", "xrx"}, {"science", "skns"},
              {"judge", "jj"},  {"phone", "fn"},  {"nation", "nxn"},   {"too", "2"},      {"match", "mtx"},
              {"quick", "kk"},  {"zoo", "s"},     {"fox", "fks"}};
  for (auto& r : rows) EXPECT_EQ(METAPHONE(r.in), r.out) << r.in;
}

TEST(PhoneticCodes, Metaphone2) {
  EXPECT_EQ(METAPHONE2("CATS"), "KT");
  EXPECT_EQ(METAPHONE2("CAT"), "KT");
  EXPECT_EQ(METAPHONE2("KNIGHT"), "NT");
  EXPECT_EQ(METAPHONE2(""), "");
  EXPECT_EQ(METAPHONE2("123"), "");
  EXPECT_EQ(METAPHONE2("apple"), "APL");
  EXPECT_EQ(METAPHONE2("Xavier"), "SFR");
  EXPECT_EQ(METAPHONE2("PHONE"), "FN");
  EXPECT_EQ(METAPHONE2("THOMAS"), "0M");
  EXPECT_EQ(METAPHONE2("SMITH"), "SM0");
  // The walk stops once the code is at least as long as the source text.
  EXPECT_EQ(METAPHONE2("FIX"), "FKS");
  // An X adds two characters in one step, so the code can end up longer than the source: A then KS
  // makes 3 from 2.
  EXPECT_EQ(METAPHONE2("AX"), "AKS");
}

// A code that is not empty has ten characters, filled up with 1: Lamb gives L2 and eight of them.
// A space between words is kept and counts towards the ten. Input with nothing to code gives an
// empty string, not a row of 1s.
TEST(PhoneticCodes, Carverphone) {
  EXPECT_EQ(CARVERPHONE("Thompson"), "T2MPSN1111");
  EXPECT_EQ(CARVERPHONE("e"), "");
  EXPECT_EQ(CARVERPHONE(""), "");
  EXPECT_EQ(CARVERPHONE("!!!"), "");
  const std::string two = CARVERPHONE("Tom Lee");
  EXPECT_EQ(two.size(), 10u);
  EXPECT_NE(two.find(' '), std::string::npos) << two;
  EXPECT_EQ(two, "TM LA11111");
  EXPECT_EQ(CARVERPHONE("Stevenson"), "STFNSN1111");
  EXPECT_EQ(CARVERPHONE("Lamb"), "L211111111");
}

// The plain (N+1) x (M+1) matrix, for comparison with the two-row form.
int FullDistance(const std::string& a, const std::string& b) {
  std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = static_cast<int>(i);
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i)
    for (size_t j = 1; j <= b.size(); ++j)
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
  return d[a.size()][b.size()];
}

TEST(PhoneticSimilarity, Levenshtein) {
  // Three edits over the longer length 7: (1 - 3/7) * 100 = 400/7.
  EXPECT_NEAR(static_cast<double>(LEVENSHTEIN("kitten", "sitting")), 400.0 / 7, 1e-9);
  EXPECT_EQ(LEVENSHTEIN("same", "same"), 100);
  EXPECT_EQ(LEVENSHTEIN("", "abc"), 0);
  EXPECT_EQ(LEVENSHTEIN("abc", ""), 0);
  EXPECT_EQ(LEVENSHTEIN("", ""), 0);
  EXPECT_EQ(LEVENSHTEIN("abc", "xyz"), 0);
  std::mt19937 rng(5);
  for (int t = 0; t < 200; ++t) {
    std::string a(rng() % 12, 'a'), b(rng() % 12, 'a');
    // Three letters only, so that random pairs share many characters and the distances vary.
    for (char& c : a) c = static_cast<char>('a' + rng() % 3);
    for (char& c : b) c = static_cast<char>('a' + rng() % 3);
    // An empty string scores 0 by definition, as checked above, which the formula does not give
    // for two empty ones: it would divide by zero.
    if (a.empty() || b.empty()) continue;
    const double expect = (1.0 - static_cast<double>(FullDistance(a, b)) / std::max(a.size(), b.size())) * 100;
    EXPECT_NEAR(static_cast<double>(LEVENSHTEIN(a, b)), expect, 1e-9) << a << " " << b;
  }
  // Lengths across several 64-character blocks, all byte values.
  for (int t = 0; t < 60; ++t) {
    std::string a(1 + rng() % 300, 'a'), b(1 + rng() % 300, 'a');
    // Odd rounds use four values, for many matches; even rounds use all 256, which include zero
    // bytes and bytes that are negative as a signed char.
    const unsigned alphabet = t % 2 ? 4 : 256;
    for (char& c : a) c = static_cast<char>(rng() % alphabet);
    for (char& c : b) c = static_cast<char>(rng() % alphabet);
    const double expect = (1.0 - static_cast<double>(FullDistance(a, b)) / std::max(a.size(), b.size())) * 100;
    EXPECT_NEAR(static_cast<double>(LEVENSHTEIN(a, b)), expect, 1e-9) << a.size() << " " << b.size();
  }
}

// A full matrix of 32-bit cells would need about 40 GB here. One replacement in 100000 characters
// gives 99.999.
TEST(PhoneticSimilarity, LevenshteinOnLongStringsInBoundedMemory) {
  std::string a(100000, 'x'), b(100000, 'x');
  b[50000] = 'y';
  EXPECT_NEAR(static_cast<double>(LEVENSHTEIN(a, b)), 99.999, 1e-9);
}

TEST(PhoneticSimilarity, CommonSubsequence) {
  EXPECT_EQ(SIMILARITY("hello", "hello"), 100);
  EXPECT_EQ(SIMILARITY(std::string(24, 'a'), std::string(24, 'a')), 100);
  // Texts of 25 characters score 0 even when identical; 24 is the longest length compared here.
  EXPECT_EQ(SIMILARITY(std::string(25, 'a'), std::string(25, 'a')), 0);
  EXPECT_EQ(SIMILARITY("", "a"), 0);
  EXPECT_EQ(SIMILARITY("abc", "xyz"), 0);
  EXPECT_NEAR(static_cast<double>(SIMILARITY("abcd", "acd")), 75.0, 1e-12);
  // The longest common subsequence is GTAB, 4 characters, divided by the longer length 7.
  EXPECT_NEAR(static_cast<double>(SIMILARITY("AGGTAB", "GXTXAYB")), 4.0 / 7 * 100, 1e-9);
  // Pairs of many characters in common and few in order: the longest common
  // subsequence of a text and its reverse is one character, of two
  // interleavings of the alphabet twelve (these searches took hours).
  EXPECT_NEAR(static_cast<double>(SIMILARITY("abcdefghijklmnopqrst", "tsrqponmlkjihgfedcba")), 5.0, 1e-12);
  // The twelve letters a, c, e to w are in order in both texts, and the x that ends both follows
  // them: 13 of 24.
  EXPECT_NEAR(static_cast<double>(SIMILARITY("abcdefghijklmnopqrstuvwx", "acegikmoqsuwbdfhjlnprtvx")),
              13.0 / 24 * 100, 1e-9);
}

}  // namespace
}  // namespace vantrel
