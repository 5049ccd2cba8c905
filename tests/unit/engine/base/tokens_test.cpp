/*
 * Exercises the parser tokens, keyword lookup and literal helpers by comparing their results with
 * fixed tables and seeded random input. The token checks lean on the order of the enum values. The
 * keyword tests share one cache, so a test that clears it must fill it again before other lookups
 * run in the same process. The literal tests cover the choice of an integer type and the
 * text-to-number calls, partly under a changed process-wide locale that has to be restored.
 */
#include "engine/base/tokens.h"

#include <gtest/gtest.h>

#include <clocale>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "rtl/convert.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

TEST(Tokens, DisplayNames) {
  struct Case {
    EParserToken tok;
    const char* name;
  };
  const Case cases[] = {
      {tk_NULL, "NULL"},           {tk_Unkown, "Unkown"},
      {tk_Identifier, "Identifier"}, {tk_sym_SemiColon, "SemiColon"},
      {tk_kw_Begin, "Begin"},      {tk_kw_Array, "Array"},
      {tk_kw_With, "With"},        {tk_op_AND, "op_AND"},
      {tk_cmp_Equal, "cmp_Equal"}, {tk_cmp_EqualToo, "cmp_EqualToo"},
      {tk_op_XOR, "op_XOR"},       {tk_sym_BracketClose, "BracketClose"},
      {tk_typ_Integer_Hex, "Integer_Hex"}, {tk_typ_Char, "Char"},
      {tk_NewLine, "NewLine"},     {tk_typ_HereString, "HereString"},
  };
  for (const Case& c : cases) EXPECT_EQ(ZaroTokenToString(c.tok), c.name);
  // Every display name is unique and non-empty.
  std::set<std::string> names;
  // Casting the counter to the enum relies on token values running from 0 to kParserTokenCount - 1
  // without gaps.
  for (uint32_t i = 0; i < kParserTokenCount; ++i) {
    std::string n = ZaroTokenToString(static_cast<EParserToken>(i));
    EXPECT_FALSE(n.empty()) << i;
    names.insert(n);
  }
  // A name used twice would collapse in the set and leave it smaller than the token count.
  EXPECT_EQ(names.size(), kParserTokenCount);
}

TEST(Tokens, TokenToOperator) {
  EXPECT_EQ(ParserTokenToOperator(tk_op_Power), op_Power);
  EXPECT_EQ(ParserTokenToOperator(tk_cmp_EqualToo), op_cmp_EqualToo);
  EXPECT_EQ(ParserTokenToOperator(tk_op_XOR), op_XOR);
  EXPECT_EQ(ParserTokenToOperator(tk_cmp_Equal), op_cmp_Equal);
  EXPECT_EQ(ParserTokenToOperator(tk_op_Addr), op_Addr);
  EXPECT_EQ(ParserTokenToOperator(tk_sym_Comma), op_Unknown);
  EXPECT_EQ(ParserTokenToOperator(tk_kw_Begin), op_Unknown);
  EXPECT_EQ(ParserTokenToOperator(tk_kw_With), op_Unknown);
  // Operator tokens and operators share their names.
  for (uint32_t t = static_cast<uint32_t>(tk_cmp_Equal); t <= static_cast<uint32_t>(tk_op_XOR); ++t) {
    // The walk follows enum order, so a token placed between tk_cmp_Equal and tk_op_XOR needs an
    // operator of matching name.
    std::string tok = ZaroTokenToString(static_cast<EParserToken>(t));
    std::string op = ZaroOperatorToString(ParserTokenToOperator(static_cast<EParserToken>(t)));
    // Comparisons read cmp_Equal on both sides, while tk_op_XOR gives op_XOR against XOR and needs
    // the prefix.
    EXPECT_TRUE(tok == op || tok == "op_" + op) << tok << " / " << op;
  }
}

TEST(Tokens, EnumSets) {
  EParserTokenSet s{tk_Identifier, tk_typ_Char};
  EXPECT_TRUE(s.Contains(tk_Identifier));
  EXPECT_TRUE(s.Contains(tk_typ_Char));
  EXPECT_FALSE(s.Contains(tk_NULL));
  // Both ends belong to the range, and tk_kw_Record is inside because of its place in the enum.
  EParserTokenSet r = EParserTokenSet::Range(tk_kw_Array, tk_kw_With);
  EXPECT_TRUE(r.Contains(tk_kw_Array) && r.Contains(tk_kw_With) && r.Contains(tk_kw_Record));
  EXPECT_FALSE(r.Contains(tk_cmp_Equal) || r.Contains(tk_NewLine));
}

TEST(Keywords, Lookup) {
  EParserToken t = tk_NULL;
  EXPECT_TRUE(Zaro_IsKeyword("begin", t));
  EXPECT_EQ(t, tk_kw_Begin);
  // A token cannot be derived from the spelling: class yields tk_kw_Record.
  EXPECT_TRUE(Zaro_IsKeyword("Class", t));
  EXPECT_EQ(t, tk_kw_Record);
  EXPECT_TRUE(Zaro_IsKeyword("constref", t));
  EXPECT_EQ(t, tk_kw_ConstRef);
  EXPECT_TRUE(Zaro_IsKeyword("procedure", t));
  EXPECT_EQ(t, tk_kw_Procedure);
  // A failed lookup must leave the output argument alone, so a preset token reveals an unwanted
  // write.
  t = tk_Comment;
  for (const char* w : {"a", "implementation", "string", "", "begins", "beg", "in_", "xor2"}) {
    EXPECT_FALSE(Zaro_IsKeyword(w, t)) << w;
    EXPECT_EQ(t, tk_Comment) << "token written for " << w;
  }
}

TEST(Keywords, EveryCaseMixAndNothingElse) {
  // The fixed seed makes a failing word come up again on the next run.
  std::mt19937 rng(12345);
  std::set<std::string> keywords;
  for (const TZaroKeyword& k : Zaro_Keywords) {
    keywords.insert(std::string(k.Keyword));
    for (int mix = 0; mix < 8; ++mix) {
      std::string w(k.Keyword);
      // The shift to lower case is only right for A to Z, so the table must store its keywords as
      // capital letters.
      for (char& c : w)
        if (rng() & 1) c = static_cast<char>(c - 'A' + 'a');
      EParserToken t = tk_NULL;
      ASSERT_TRUE(Zaro_IsKeyword(w, t)) << w;
      EXPECT_EQ(t, k.Token) << w;
    }
  }
  EXPECT_EQ(keywords.size(), kZaroKeywordCount);
  int checked = 0;
  while (checked < 100000) {
    std::string w(2 + rng() % 8, 'A');
    for (char& c : w) c = static_cast<char>('A' + rng() % 26);
    // Keywords drawn by chance are skipped without being counted. This has to happen before the
    // first letter is lowered, because the set holds capitals.
    if (keywords.count(w)) continue;
    if (rng() & 1) w[0] = static_cast<char>(w[0] - 'A' + 'a');
    EParserToken t;
    ASSERT_FALSE(Zaro_IsKeyword(w, t)) << w;
    ++checked;
  }
}

TEST(Keywords, ClearAndInit) {
  EParserToken t;
  Zaro_ClearKeywordsCache();
  for (const TZaroKeyword& k : Zaro_Keywords) EXPECT_FALSE(Zaro_IsKeyword(k.Keyword, t));
  // Refilling restores the shared cache for whichever keyword test runs next.
  Zaro_InitKeywordsCache();
  for (const TZaroKeyword& k : Zaro_Keywords) EXPECT_TRUE(Zaro_IsKeyword(k.Keyword, t));
}

TEST(Literals, DetermineIntTypeFromText) {
  struct Case {
    const char* text;
    EZaroBaseType expected;
  };
  // The smallest fitting type wins, signed before unsigned: 127 is Int8, 128 is UInt8 and 256 is
  // Int16. Values beyond 64 bits stay at the widest type of their sign. Spaces and leading zeros
  // do not count, so "1 000" is typed as 1000, and text without digits gives ltUnknown.
  const Case cases[] = {
      {"127", ltInt8},        {"128", ltUInt8},        {"-128", ltInt8},
      {"-129", ltInt16},      {"255", ltUInt8},        {"256", ltInt16},
      {"32767", ltInt16},     {"32768", ltUInt16},     {"-32768", ltInt16},
      {"-32769", ltInt32},    {"65535", ltUInt16},     {"65536", ltInt32},
      {"2147483647", ltInt32}, {"2147483648", ltUInt32}, {"-2147483648", ltInt32},
      {"-2147483649", ltInt64}, {"4294967295", ltUInt32}, {"4294967296", ltInt64},
      {"9223372036854775807", ltInt64}, {"9223372036854775808", ltUInt64},
      {"18446744073709551616", ltUInt64}, {"-9223372036854775809", ltInt64},
      {"1 000", ltInt16},     {"", ltUnknown},         {"-", ltUnknown},
      {" ", ltUnknown},       {"0", ltInt8},           {"0300", ltInt16},
      {"000000000000000000000127", ltInt8},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ZaroTypeToString(DetermineIntType(std::string_view(c.text))), ZaroTypeToString(c.expected)) << c.text;
}

TEST(Literals, DetermineIntTypeCombinations) {
  EXPECT_EQ(DetermineIntType(ltUInt8, ltInt8, false), ltUInt8);
  // With the flag set, the result must hold both types: 0..255 and -128..127 together need Int16.
  // UInt64 with Int64 has no wider type to go to and settles on Int64.
  EXPECT_EQ(DetermineIntType(ltUInt8, ltInt8, true), ltInt16);
  EXPECT_EQ(DetermineIntType(ltUInt32, ltInt8, true), ltInt64);
  EXPECT_EQ(DetermineIntType(ltUInt64, ltInt64, true), ltInt64);
  EXPECT_EQ(DetermineIntType(ltInt16, ltInt32, true), ltInt32);
  EXPECT_EQ(DetermineIntType(ltInt32, ltInt16, true), ltInt32);
  EXPECT_EQ(DetermineIntType(ltDouble, ltInt8, false), ltUnknown);
  // Two bounds are combined into one type: 0 alone is Int8 and 255 alone is UInt8, so the pair
  // becomes Int16.
  EXPECT_EQ(DetermineIntType(int64_t{0}, int64_t{255}), ltInt16);
  EXPECT_EQ(DetermineIntType(int64_t{-1}, int64_t{200}), ltInt16);
  EXPECT_EQ(DetermineIntType(int64_t{0}, int64_t{100}), ltInt8);
  // The uint8_t argument is a minimum size in bytes: 3 is rounded up to 4 and the sign is kept,
  // giving UInt32. The braces with explicit types select the overload.
  EXPECT_EQ(DetermineIntType(ltUInt8, uint8_t{3}), ltUInt32);
  EXPECT_EQ(DetermineIntType(ltInt64, uint8_t{16}), ltInt64);
  EXPECT_EQ(DetermineIntType(ltSingle, uint8_t{8}), ltSingle);
  // Here the arguments are a size and a signed flag, and a size of 3 matches no integer type.
  EXPECT_EQ(DetermineIntType(int32_t{3}, true), ltUnknown);
  EXPECT_EQ(DetermineIntType(int32_t{8}, true), ltInt64);
  EXPECT_EQ(DetermineIntType(int32_t{2}, false), ltUInt16);
  EXPECT_EQ(DetermineIntType(INT64_MIN), ltInt64);
  EXPECT_EQ(DetermineIntType(int64_t{-128}), ltInt8);
  EXPECT_EQ(DetermineIntType(int64_t{300}, uint8_t{4}), ltInt32);
  EXPECT_EQ(DetermineIntType(std::string_view("200"), ltInt8, true), ltInt16);
  EXPECT_EQ(DetermineIntType(std::string_view("5"), uint8_t{8}), ltInt64);
  EXPECT_EQ(DetermineIntType(int64_t{1}, int64_t{2}, uint8_t{2}), ltInt16);
  EXPECT_EQ(DetermineIntType(int64_t{1}, int64_t{2}, ltUInt8, true), ltInt16);
}

TEST(Literals, NumberConversions) {
  // The text is one above the UInt64 maximum, so the fallback 7 comes back instead of a wrapped
  // value.
  EXPECT_EQ(StrToUInt64Def("18446744073709551616", 7), 7u);
  EXPECT_EQ(StrToUInt64Def("18446744073709551615", 7), 18446744073709551615ull);
  EXPECT_EQ(StrToUInt64("$FF"), 255u);
  EXPECT_EQ(StrToUInt64("0xFF"), 255u);
  EXPECT_THROW(StrToUInt64("18446744073709551616"), EConvertError);
  EXPECT_EQ(StrToFloatDotDef("x", -1), -1);
  EXPECT_THROW(StrToFloatDot("2,5"), EConvertError);
}

TEST(Literals, FloatTextIgnoresTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  // The name is copied because a later setlocale call may overwrite the buffer behind the returned
  // pointer.
  std::string saved = old ? old : "C";
  // scripts/install-deps generates the German locale; its decimal comma
  // must not reach the literal reader.
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr) << "locale de_DE.UTF-8 is not installed";
  std::thread other([] {
    // 0.25 and 2.5 are exact in binary, so plain equality is enough.
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(StrToFloatDot("0.25"), 0.25L);
  });
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(StrToFloatDot("2.5"), 2.5L);
  // Joining before the restore keeps the second thread under the German locale for its whole loop.
  other.join();
  std::setlocale(LC_NUMERIC, saved.c_str());
}

}  // namespace
}  // namespace vantrel
