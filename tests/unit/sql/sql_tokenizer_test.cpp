// The SQL tokenizer.
#include "sql/sql_tokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "sql/sql_strings.h"
#include "util/environment.h"

namespace vantrel::sql {
namespace {

// Feeds short SQL texts to TruqSQLTokenizer and checks the tokens, whether the whole text was read
// and, if not, the position where reading stopped, counted from 1. Tok uses a new tokenizer for
// each text and packs these answers into a Read, so no state passes from one case to the next.
// Names and Ops then reduce the token list to vectors that a table row can spell out. Tokens read
// before a stop stay in the list, which lets the failing cases check how far the tokenizer got.
// Sub-selects are answered by a handler that the test passes in.
struct Read {
  TTokenList tokens;
  bool whole = false;
  int32_t stop = 0;
};

// The stop position is kept in the tokenizer, so it is copied after Tokenize and before t is
// destroyed. With the default null handler a sub-select has nobody to answer it and ends the
// reading.
Read Tok(std::string_view text, TSubExpressionEvent handler = nullptr) {
  TruqSQLTokenizer t;
  t.OnSubExpression = std::move(handler);
  Read r;
  r.whole = t.Tokenize(text, r.tokens);
  r.stop = t.StopPosition();
  return r;
}

// Names keep the letter case of the text, and a keyword of several words keeps just its first:
// "ORDER BY x" gives "ORDER" and "x".
std::vector<std::string> Names(const TTokenList& l) {
  std::vector<std::string> v;
  for (const TToken& t : l) v.push_back(t.Name);
  return v;
}

std::vector<TTokenOperator> Ops(const TTokenList& l) {
  std::vector<TTokenOperator> v;
  for (const TToken& t : l) v.push_back(t.Operator);
  return v;
}

using V = std::vector<std::string>;
using O = std::vector<TTokenOperator>;

TEST(SqlTokenizer, SimpleCondition) {
  Read r = Tok("a = 1 AND b = 2");
  ASSERT_TRUE(r.whole);
  ASSERT_EQ(r.tokens.size(), 7u);
  const TTokenKind kinds[] = {tkOperand, tkOperator, tkOperand, tkOperator, tkOperand, tkOperator, tkOperand};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(r.tokens[i].TokenKind, kinds[i]) << i;
  EXPECT_EQ(Ops(r.tokens), (O{toVariable, toEq, toNumber, toAnd, toVariable, toEq, toNumber}));
  // The comparisons carry Level 3 and the AND between them Level 0, so a change to the ranking of
  // operators shows up here.
  EXPECT_EQ(r.tokens[1].Level, 3);
  EXPECT_EQ(r.tokens[5].Level, 3);
  EXPECT_EQ(r.tokens[3].Level, 0);
  // Whole numbers are stored as Real too, so the value is read from d.
  EXPECT_EQ(r.tokens[2].Value.kind, SqlKind::Real);
  EXPECT_EQ(r.tokens[2].Value.d, 1);
  EXPECT_EQ(r.tokens[6].Value.d, 2);
}

TEST(SqlTokenizer, KeywordsAndLookAhead) {
  struct Case {
    const char* text;
    O ops;
    V names;
  } cases[] = {
      {"select DISTINCT name", {tosqlSELECTDISTINCT, toVariable}, {"select", "name"}},
      {"SELECT DISTINCT(", {tosqlSELECT, toVariable, toOpen}, {"SELECT", "DISTINCT", "("}},
      {"LEFT(name, 2)", {toLeft, toOpen, toVariable, toComma, toNumber, toClose}, {"LEFT", "(", "name", ",", "2", ")"}},
      {"LEFT OUTER JOIN t", {tosqlLEFTOUTERJOIN, toVariable}, {"LEFT", "t"}},
      {"left join t", {tosqlLEFTOUTERJOIN, toVariable}, {"left", "t"}},
      {"RIGHT(x,1)", {toRight, toOpen, toVariable, toComma, toNumber, toClose}, {"RIGHT", "(", "x", ",", "1", ")"}},
      {"full outer join", {tosqlFULLOUTERJOIN}, {"full"}},
      {"ORDER name", {toVariable, toVariable}, {"ORDER", "name"}},
      {"ORDER BY x", {tosqlORDER, toVariable}, {"ORDER", "x"}},
      {"group by x", {tosqlGROUP, toVariable}, {"group", "x"}},
      {"SAVE TABLE t", {tosqlSAVETABLE, toVariable}, {"SAVE", "t"}},
      {"RELEASE TABLE t", {tosqlRELEASETABLE, toVariable}, {"RELEASE", "t"}},
      {"ASSIGN TO v", {tosqlASSIGN, toVariable}, {"ASSIGN", "v"}},
      {"CONNECT TO 'x'", {tosqlCONNECT, toAString}, {"CONNECT", "x"}},
      {"INNER JOIN", {tosqlINNERJOIN}, {"INNER"}},
      {"CROSS JOIN", {tosqlCROSSJOIN}, {"CROSS"}},
      {"JOIN", {tosqlINNERJOIN}, {"JOIN"}},
      {"ORDER BY(x)", {toVariable, toVariable, toOpen, toVariable, toClose}, {"ORDER", "BY", "(", "x", ")"}},
      {"insert into t values", {tosqlINSERT, tosqlINTO, toVariable, tosqlVALUES}, {"insert", "into", "t", "values"}},
      {"Rollback", {tosqlROLLBACK}, {"Rollback"}},
      {"t.id", {toVariable}, {"t.id"}},
      {"fix(x, 2) TRUNC(x, 2)", {toFix, toOpen, toVariable, toComma, toNumber, toClose, toFix, toOpen, toVariable,
                                 toComma, toNumber, toClose},
       {}},
  };
  // Words join into one keyword when the second is followed by a blank or the end of the text. In
  // "ORDER BY(x)" a parenthesis follows BY, so both words come out as plain names, and "SELECT
  // DISTINCT(" likewise leaves DISTINCT a name.
  for (const Case& c : cases) {
    Read r = Tok(c.text);
    EXPECT_TRUE(r.whole) << c.text;
    EXPECT_EQ(Ops(r.tokens), c.ops) << c.text;
    // An empty names list in the table means that the names of that row are not compared.
    if (!c.names.empty()) { EXPECT_EQ(Names(r.tokens), c.names) << c.text; }
  }
  Read k = Tok("ORDER BY x");
  EXPECT_EQ(k.tokens[0].TokenKind, tkKeyword);
  EXPECT_EQ(k.tokens[0].Level, 0);
}

TEST(SqlTokenizer, EveryWordInAnyCase) {
  for (int op = 0; op < kTokenOperatorCount; ++op) {
    const std::string word = TokenOperatorWord(static_cast<TTokenOperator>(op));
    const int arity = FunctionArity(static_cast<TTokenOperator>(op));
    // Operators without arguments are skipped, apart from NOT, LIKE and IN, which are words as
    // well and share Level 7 with the functions.
    if (arity == 0 && op != toNot && op != toLike && op != tosqlIN) continue;
    for (const std::string& w : {word, AsciiUpper(word)}) {
      // Functions and IN are recognised by the "(" after them, so they get " (1)"; NOT and LIKE
      // need no parenthesis and get a plain operand.
      Read r = Tok(w + (arity > 0 || op == tosqlIN ? " (1)" : " x"));
      ASSERT_FALSE(r.tokens.empty()) << w;
      EXPECT_EQ(r.tokens[0].Operator, op) << w;
      EXPECT_EQ(r.tokens[0].Level, 7) << w;
    }
  }
  const char* keywords[] = {"alter", "Table", "column", "ADD", "drop", "commit", "create", "delete", "from", "where",
                            "insert", "into", "values", "as", "update", "on", "using", "set", "asc", "desc", "having"};
  for (const char* k : keywords) {
    Read r = Tok(k);
    ASSERT_EQ(r.tokens.size(), 1u) << k;
    EXPECT_EQ(r.tokens[0].TokenKind, tkKeyword) << k;
    // Both sides are put in upper case because the spellings in the list above are mixed on
    // purpose of the test and the operator table has its own.
    EXPECT_EQ(AsciiUpper(TokenOperatorWord(r.tokens[0].Operator)), AsciiUpper(k)) << k;
  }
}

// A function word without "(" after it is a name: columns such as day,
// year or left stay readable.
TEST(SqlTokenizer, FunctionWordsWithoutParenthesisAreNames) {
  struct Case {
    const char* text;
    O ops;
  } cases[] = {
      {"day >= '2024-02-01'", {toVariable, toGe, toAString}},
      {"day('2024-02-01')", {toDay, toOpen, toAString, toClose}},
      {"year\t(d)", {toYear, toOpen, toVariable, toClose}},
      {"SELECT left, right FROM t", {tosqlSELECT, toVariable, toComma, toVariable, tosqlFROM, toVariable}},
      {"length", {toVariable}},
      {"not x like 'a%'", {toNot, toVariable, toLike, toAString}},
  };
  // The same word is tried both ways: day before ">=" is a variable, day before "(" is the
  // function. A tab between the word and its parenthesis does not matter.
  for (const Case& c : cases) {
    Read r = Tok(c.text);
    EXPECT_TRUE(r.whole) << c.text;
    EXPECT_EQ(Ops(r.tokens), c.ops) << c.text;
  }
}

TEST(SqlTokenizer, OperatorTable) {
  EXPECT_STREQ(TokenOperatorName(toNone), "toNone");
  EXPECT_STREQ(TokenOperatorName(toEq), "toEq");
  EXPECT_STREQ(TokenOperatorName(tosqlROLLBACK), "tosqlROLLBACK");
  // These numbers pin the order of the enumeration; an operator inserted before one of them shifts
  // it and fails the test.
  EXPECT_EQ(static_cast<int>(tosqlSELECTDISTINCT), 47);
  EXPECT_EQ(static_cast<int>(toLOWER), 65);
  EXPECT_EQ(FunctionArity(toMid), 3);
  EXPECT_EQ(FunctionArity(toLeft), 2);
  EXPECT_EQ(FunctionArity(toUPPER), 1);
  EXPECT_EQ(FunctionArity(toEq), 0);
}

TEST(SqlTokenizer, LiteralsAndOperators) {
  Read q = Tok("'It''s'");
  EXPECT_TRUE(q.whole);
  // A doubled quote does not put a quote into the literal: the first string ends there and a
  // second one begins, giving "It" and "s".
  EXPECT_EQ(Names(q.tokens), (V{"It", "s"}));
  EXPECT_EQ(Ops(q.tokens), (O{toAString, toAString}));
  EXPECT_EQ(q.tokens[1].Value.s, "s");

  Read n = Tok("12.5");
  ASSERT_EQ(n.tokens.size(), 1u);
  EXPECT_EQ(n.tokens[0].Value.d, 12.5);

  Read h = Tok("#");
  ASSERT_EQ(h.tokens.size(), 1u);
  EXPECT_EQ(h.tokens[0].TokenKind, tkHash);
  EXPECT_EQ(h.tokens[0].Operator, toHash);

  struct Case {
    const char* text;
    O ops;
    std::vector<int> levels;
  } cases[] = {
      {"a - b + c", {toVariable, toSubtract, toVariable, toAdd, toVariable}, {-1, 3, -1, 4, -1}},
      {"a * b / c", {toVariable, toMultiply, toVariable, toDivide, toVariable}, {-1, 6, -1, 5, -1}},
      {"a<=b<>c>=d", {toVariable, toLe, toVariable, toNe, toVariable, toGe, toVariable}, {-1, 3, -1, 3, -1, 3, -1}},
      {"a*=b=*c<d>e", {toVariable, toLOJ, toVariable, toROJ, toVariable, toLt, toVariable, toGt, toVariable}, {}},
      {"not a or b", {toNot, toVariable, toOr, toVariable}, {7, -1, 0, -1}},
      {"x like 'a%'", {toVariable, toLike, toAString}, {-1, 7, -1}},
  };
  for (const Case& c : cases) {
    Read r = Tok(c.text);
    EXPECT_TRUE(r.whole) << c.text;
    EXPECT_EQ(Ops(r.tokens), c.ops) << c.text;
    // A level of -1 marks an operand whose Level is not compared, and an empty list skips the
    // check for the row. Add and subtract have different levels, 4 and 3, as do multiply and
    // divide, 6 and 5.
    for (std::size_t i = 0; i < c.levels.size() && i < r.tokens.size(); ++i)
      if (c.levels[i] >= 0) { EXPECT_EQ(r.tokens[i].Level, c.levels[i]) << c.text << " token " << i; }
  }
}

TEST(SqlTokenizer, InLists) {
  struct Case {
    const char* text;
    const char* expression;
  } cases[] = {
      {"x in (1, 2, 3)", "[1][2][3]"},
      {"x in ((1),(2))", "[1][2]"},
      {"x in (1, 'a b')", "[1][a b]"},
      {"x IN (  )", ""},
  };
  for (const Case& c : cases) {
    Read r = Tok(c.text);
    EXPECT_TRUE(r.whole) << c.text;
    // The whole list is folded into the IN token, so two tokens remain. Its Expression holds each
    // item in brackets, without quotes or inner parentheses: (1, 'a b') becomes [1][a b], and a
    // blank list becomes an empty text.
    ASSERT_EQ(r.tokens.size(), 2u) << c.text;
    EXPECT_EQ(r.tokens[0].Name, "x");
    EXPECT_EQ(r.tokens[1].Operator, tosqlIN) << c.text;
    EXPECT_EQ(r.tokens[1].Level, 7);
    EXPECT_EQ(r.tokens[1].Expression, c.expression) << c.text;
  }
  // in without "(" stays a name.
  Read plain = Tok("in = 1");
  EXPECT_TRUE(plain.whole);
  EXPECT_EQ(Ops(plain.tokens), (O{toVariable, toEq, toNumber}));
}

TEST(SqlTokenizer, SubSelects) {
  Read none = Tok("x in (SELECT a FROM t)");
  EXPECT_FALSE(none.whole);
  EXPECT_EQ(Names(none.tokens), (V{"x"}));
  // Position 6 is the "(" of the list. The IN token is not added when its list fails, so x is the
  // last name kept.
  EXPECT_EQ(none.stop, 6);

  std::vector<std::string> seen;
  // The handler receives the sub-select without its parentheses and outer blanks. The text it puts
  // in value becomes the Expression of the IN token, so it must already have the bracketed form of
  // a list.
  auto handler = [&](TruqSQLTokenizer&, const std::string& sub, SqlValue& value, bool& handled) {
    seen.push_back(sub);
    value = SqlValue::Text("[1][2]");
    handled = true;
  };
  for (const char* text : {"x in (select a FROM t)", "x in ( SELECT a FROM t )"}) {
    Read r = Tok(text, handler);
    EXPECT_TRUE(r.whole) << text;
    ASSERT_EQ(r.tokens.size(), 2u);
    EXPECT_EQ(r.tokens[1].Operator, tosqlIN);
    EXPECT_EQ(r.tokens[1].Expression, "[1][2]");
  }
  EXPECT_EQ(seen, (V{"select a FROM t", "SELECT a FROM t"}));

  // Leaving handled false has the same effect as having no handler: reading stops at the "(", here
  // position 16.
  auto refuse = [](TruqSQLTokenizer&, const std::string&, SqlValue&, bool& handled) { handled = false; };
  Read refused = Tok("y = 1 and x in (select a from t)", refuse);
  EXPECT_FALSE(refused.whole);
  EXPECT_EQ(refused.stop, 16);
  EXPECT_EQ(Names(refused.tokens), (V{"y", "=", "1", "and", "x"}));
}

TEST(SqlTokenizer, BlanksAndStops) {
  struct Case {
    std::string text;
    V names;
    bool whole;
    int32_t stop;
  } cases[] = {
      {"DELETE FROM t\nWHERE id = 1", {"DELETE", "FROM", "t", "WHERE", "id", "=", "1"}, true, 0},
      {"a\t=\r\n1", {"a", "=", "1"}, true, 0},
      {"ORDER\nBY x", {"ORDER", "x"}, true, 0},
      {"a\v=\f1", {"a", "=", "1"}, true, 0},
      {"a = \"b\"", {"a", "="}, false, 5},
      {"a = 'b", {"a", "="}, false, 5},
      {"a = 1.2.3", {"a", "="}, false, 5},
      {".5", {}, false, 1},
      {"a <", {"a"}, false, 3},
      {"a >", {"a"}, false, 3},
      {"a ! b", {"a"}, false, 3},
      {std::string("a\0b", 3), {"a"}, false, 2},
      {"x in (1, 2", {"x"}, false, 6},
      {"x in (1, \"a\")", {"x"}, false, 6},
      {"a [b]", {"a"}, false, 3},
      {"a; b", {"a"}, false, 2},
      {"", {}, true, 0},
      {"  \n ", {}, true, 0},
  };
  for (const Case& c : cases) {
    Read r = Tok(c.text);
    EXPECT_EQ(r.whole, c.whole) << c.text;
    EXPECT_EQ(Names(r.tokens), c.names) << c.text;
    // The stop is where the failing element begins, not where the fault was noticed: "1.2.3"
    // reports 5, its first digit, and the list with "a" in double quotes reports 6, its
    // parenthesis, although the quote stands at 10. A text read whole reports 0.
    EXPECT_EQ(r.stop, c.stop) << c.text;
  }
  // LookAhead wants a blank or the end after the letters.
  Read tab = Tok("SELECT\tDISTINCT\tname");
  EXPECT_EQ(Ops(tab.tokens), (O{tosqlSELECTDISTINCT, toVariable}));
  Read digit = Tok("ORDER BY2");
  EXPECT_EQ(Ops(digit.tokens), (O{toVariable, toVariable}));
}

TimeOfDay PinnedClock() { return TimeOfDay{1709659845, 250000}; }  // 2024-03-05 17:30:45 UTC

TEST(SqlTokenizer, PiDateAndTime) {
  // The clock is pinned before both NOW and Tok so that they see the same instant. It is released
  // before the first ASSERT, which would otherwise leave the function early and keep the clock
  // pinned for later tests.
  SetClockSource(&PinnedClock);
  const TDateTime now = NOW();
  Read r = Tok("pi date TIME");
  SetClockSource(nullptr);
  ASSERT_EQ(r.tokens.size(), 3u);
  EXPECT_EQ(r.tokens[0].Operator, toNumber);
  EXPECT_DOUBLE_EQ(r.tokens[0].Value.d, M_PI);
  EXPECT_EQ(r.tokens[1].Operator, toAString);
  EXPECT_EQ(r.tokens[1].Value.s, DateToSQLString(now));
  int h, m, s, ms;
  DecodeTime(now, h, m, s, ms);
  char want[16];
  std::snprintf(want, sizeof want, "%.2d:%.2d:%.2d", h, m, s);
  EXPECT_EQ(r.tokens[2].Value.s, want);
  EXPECT_EQ(r.tokens[2].Value.s.size(), 8u);
  // The hour is left out of the fixed text, so this holds in any time zone a whole number of hours
  // from UTC.
  EXPECT_EQ(r.tokens[2].Value.s.substr(3), "30:45");
}

TEST(SqlTokenizer, RandomBytesNeverCrash) {
  // The fixed seed makes each run produce the same texts, so a failure can be repeated. The
  // unsigned state wraps around on overflow by definition.
  uint32_t state = 12345;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    return state >> 16;
  };
  const char alphabet[] = "abcINSELECT()',;#<>=*/+-.0123456789 \t\n\"!_select in";
  for (int i = 0; i < 10000; ++i) {
    std::string text;
    const int len = next() % 201;
    for (int k = 0; k < len; ++k)
      text += (next() % 4 == 0) ? static_cast<char>(next() & 0xFF) : alphabet[next() % (sizeof alphabet - 1)];
    Read r = Tok(text);
    if (!r.whole) {
      // A refused text must name a position inside itself. Since an empty text has none, it has to
      // be read whole.
      EXPECT_GE(r.stop, 1);
      EXPECT_LE(r.stop, static_cast<int32_t>(text.size()));
    }
  }
}

}  // namespace
}  // namespace vantrel::sql
