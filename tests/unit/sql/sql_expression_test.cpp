// The SQL expression evaluator.
#include "sql/sql_expression.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace vantrel::sql {
namespace {

// An evaluator whose callback knows a few names.
struct Fixture {
  // Values the callback can supply. Tests change them between runs without converting the
  // expression again.
  std::map<std::string, SqlValue> names;
  TruqSQLExpression2 e;
  Fixture() {
    // The lambda captures this, so the fixture must stay where it was built. On a miss it leaves
    // handled untouched, and the evaluator then uses the name itself as text: foo yields "foo".
    e.OnGetVariable = [this](TruqSQLExpression2&, const std::string& name, SqlValue& value, bool& handled) {
      auto it = names.find(name);
      if (it == names.end()) return;
      value = it->second;
      handled = true;
    };
  }
  // Replaces the previous expression and runs the new one, so LastError() and Parsed() afterwards
  // refer to this text only.
  SqlValue Eval(std::string_view text) {
    e.SetExpression(text);
    return e.Evaluate();
  }
  std::string Text(std::string_view text) { return SqlToText(Eval(text)); }
  std::string Postfix(std::string_view text) {
    e.SetExpression(text);
    std::vector<std::string> out;
    e.GetPostfix(out);
    std::string joined;
    for (const std::string& s : out) joined += (joined.empty() ? "" : " ") + s;
    return joined;
  }
};

// The precedence differs from standard SQL. Here + binds tighter than -, so 10 - 2 + 3 is 10 - 5 =
// 5, and * binds tighter than /, so 12 / 2 * 3 is 12 / 6 = 2. Comparison and - share a level and
// group from the left, which makes a > b - 1 into (a > b) - 1.
TEST(SqlExpression, PrecedenceThroughPostfixAndValues) {
  Fixture f;
  f.names["a"] = SqlValue::Text("1");
  f.names["b"] = SqlValue::Text("0");
  f.names["c"] = SqlValue::Text("3");
  struct Case {
    const char* expr;
    const char* postfix;
  } cases[] = {
      {"10 - 2 + 3", "10 2 3 + -"}, {"12 / 2 * 3", "12 2 3 * /"}, {"a > b - 1", "a b > 1 -"},
      {"a - 1 > b", "a 1 - b >"},   {"not a = 1", "a not 1 ="},   {"upper(name) = 'X'", "name upper X ="},
      {"a = (1", "a 1"},
  };
  for (const Case& c : cases) EXPECT_EQ(f.Postfix(c.expr), c.postfix) << c.expr;
  EXPECT_EQ(f.Text("10 - 2 + 3"), "5");
  EXPECT_EQ(f.Text("12 / 2 * 3"), "2");
  // AND does not bind tighter than OR here: (True or True) and False is False, where AND first
  // would give True.
  EXPECT_EQ(f.Text("1 = 1 or 1 = 1 and 1 = 2"), "False");
  EXPECT_EQ(f.Text("a = 1 and (b = 2 or c = 3)"), "True");
  EXPECT_EQ(f.Text("(a = 1 or b = 2) and c = 3"), "True");
  f.names["x"] = SqlValue::Text("0");
  // NOT takes only the operand next to it, so this is (not x) = 1. The brackets in the following
  // check are needed to negate the comparison.
  EXPECT_EQ(f.Text("not x = 1"), "False");
  EXPECT_EQ(f.Text("not (x = 1)"), "True");
  f.names["name"] = SqlValue::Text("x");
  EXPECT_EQ(f.Text("upper(name) = 'X'"), "True");
}

// Two texts are joined by + and compared as text, while one number among the operands makes the
// operation numeric: '10' < '9' is True but '10' < 9 is False. LIKE ignores case when the pattern
// has no %, and respects it with one; _ is an ordinary character.
TEST(SqlExpression, ValuesAndComparisons) {
  Fixture f;
  struct Case {
    const char* expr;
    const char* want;
  } cases[] = {
      {"'3' + '4'", "34"},        {"'3' * '4'", "12"},      {"'3' + 4", "7"},          {"'x' + 4", ""},
      {"1 / 0", ""},              {"= 1", ""},              {"sqrt(0 - 1)", ""},       {"'1,000' > 999", "True"},
      {"'B' < 'a'", "True"},      {"'ab' < 'abc'", "True"}, {"foo", "foo"},            {"", ""},
      {"a = (1", "1"},            {"1 / 4", "0.25"},        {"3 * 2.5", "7.5"},        {"'2.5' * 2", "5"},
      {"'abc' like 'ABC'", "True"}, {"'abc' like 'A%'", "False"}, {"'abcab' like '%ab'", "True"},
      {"'ab' like 'a%b'", "False"}, {"'x' like '%'", "False"},   {"'x' like '%%'", "False"},
      {"'abc' like '%b%'", "True"}, {"'a_c' like 'a_c'", "True"}, {"'abc' like 'a_c'", "False"},
      {"2 >= 2", "True"},           {"2 <> 2", "False"},          {"'10' < '9'", "True"},
      {"'10' < 9", "False"},
  };
  for (const Case& c : cases) EXPECT_EQ(f.Text(c.expr), c.want) << c.expr;

  // IN matches on the text form: the real 2 prints as "2" and is found, whereas the text "2.0"
  // equals neither "1" nor "2".
  for (auto [value, want] : {std::pair{SqlValue::Text("2"), "True"}, std::pair{SqlValue::Real(2), "True"},
                             std::pair{SqlValue::Text("2.0"), "False"}}) {
    f.names["x"] = value;
    EXPECT_EQ(f.Text("x in (1, 2)"), want) << SqlToText(value);
  }
}

// Unusable arguments here give a fallback value and no error. sqr stays in 32 bits and wraps:
// 46341 squared is 2147488281, less 4294967296 gives -2147479015. Adding months clamps to the
// month's last day, so 2024-01-31 plus one is 2024-02-29, and a count that leaves the date range
// returns the date unchanged. Weeks start on Sunday: 2024-01-07 opens week 2.
TEST(SqlExpression, Functions) {
  Fixture f;
  struct Case {
    const char* expr;
    const char* want;
  } cases[] = {
      {"left('abc', 5)", "abc"},
      {"left('abc', 0 - 1)", ""},
      {"right('abc', 2)", "bc"},
      {"right('abc', 9)", "abc"},
      {"mid('abcdef', 0, 2)", "ab"},
      {"mid('abcdef', 3, 100)", "cdef"},
      {"mid('abc', 5, 1)", ""},
      {"substr_after('a=b', '=')", "b"},
      {"substr_before('a=b', 'x')", ""},
      {"substr_before('a=b', '=')", "a"},
      {"replace('aXbx', 'x', '-')", "a-b-"},
      {"replace('abc', '', '-')", "abc"},
      {"lower('AbC')", "abc"},
      {"upper('AbC')", "ABC"},
      {"trim(' a ')", "a"},
      {"length('abc')", "3"},
      {"soundex('tables')", "2606"},
      {"sqr(3)", "9"},
      {"sqr(46341)", "-2147479015"},
      {"ceil(2.1)", "3"},
      {"floor(0 - 2.1)", "-3"},
      {"asnumber('abc')", "0"},
      {"asnumber('2.5')", "2.5"},
      {"fix(3.14159, 2)", "3.14"},
      {"trunc(2.5, 0)", "3"},
      {"fix('abc', 2)", "abc"},
      {"format(42, '%5d')", "   42"},
      {"format(255, '%x')", "FF"},
      {"format('a', '')", "a"},
      {"format('a', '%d')", "a"},
      {"format('ab', '%4s')", "  ab"},
      {"format('ab', '%s!')", "ab"},
      {"format(2.5, '%.2f')", "2.50"},
      {"year('2024-03-05')", "2024"},
      {"month('2024-03-05')", "3"},
      {"day('x')", "0"},
      {"dateadd('d', 3, '2024-01-30')", "2024-02-02"},
      {"dateadd('w', 1, '2024-01-30')", "2024-02-06"},
      {"dateadd('m', 1, '2024-01-31')", "2024-02-29"},
      {"dateadd('M', 1, '2024-03-31')", "2024-04-30"},
      {"dateadd('m', 11, '2024-12-31')", "2025-11-30"},
      {"dateadd('q', 1, '2024-01-31')", "2024-04-30"},
      {"dateadd('y', 1, '2024-02-29')", "2024-02-29"},
      {"dateadd('y', 1, '2024-02-28')", "2025-02-28"},
      {"dateadd('x', 1, '2024-01-30')", "2024-01-30"},
      {"dateadd('d', 1, 'nodate')", "nodate"},
      {"dateadd('y', 9000, '2024-01-01')", "2024-01-01"},
      {"dateadd('m', 9000000000000000000, '2024-01-01')", "2024-01-01"},
      {"dateadd('q', 9000000000000000000, '2024-01-01')", "2024-01-01"},
      {"dateadd('y', 9000000000000000000, '2024-01-01')", "2024-01-01"},
      {"dateadd('d', 9000000000000000000, '2024-01-01')", "2024-01-01"},
      {"easter(2024)", "2024-03-31"},
      {"easter('x')", ""},
      {"easter(0)", ""},
      {"weeknumber('2024-01-07')", "2"},
      {"weeknumber('x')", "52"},
      {"isnumeric('2.5')", "True"},
      {"isnumeric('x')", "False"},
      {"isdate('2024-02-30')", "False"},
      {"isdate('2024-02-29')", "True"},
      {"sin(0)", "0"},
      {"cos(0)", "1"},
      {"sqrt(16)", "4"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.Text(c.expr), c.want) << c.expr;
    EXPECT_EQ(f.e.LastError(), "") << c.expr;
  }
  // The kinds are checked apart because the text form hides them: a 3 looks alike in 32 and 64
  // bits.
  EXPECT_EQ(f.Eval("length('abc')").kind, SqlKind::Int64);
  EXPECT_EQ(f.Eval("sqr(3)").kind, SqlKind::Int32);
  EXPECT_EQ(f.Eval("asnumber('abc')").kind, SqlKind::Int32);
}

TEST(SqlExpression, Reports) {
  Fixture f;
  f.Eval("1 + 1");
  EXPECT_EQ(f.e.LastError(), "");
  EXPECT_TRUE(f.e.Parsed());

  f.Eval("1 / 0");
  EXPECT_EQ(f.e.LastError(), "Division by zero");
  // Each of these must fail with a message of its own; the general "Malformed expression" is kept
  // for operands left over at the end.
  for (const char* expr : {"'x' + 4", "= 1", "sqrt(0 - 1)", "ceil(1e20)", "left('a', 'x')"}) {
    EXPECT_EQ(f.Text(expr), "") << expr;
    EXPECT_NE(f.e.LastError(), "") << expr;
    EXPECT_NE(f.e.LastError(), "Malformed expression") << expr;
  }

  // A doubled quote is no escape. The text reads as two literals, It and s; the last one becomes
  // the result and the other is left over, which is what gets reported.
  EXPECT_EQ(f.Text("'It''s'"), "s");
  EXPECT_EQ(f.e.LastError(), "Malformed expression");
  f.names["id"] = SqlValue::Text("7");
  EXPECT_EQ(f.Text("count(id)"), "7");
  EXPECT_EQ(f.e.LastError(), "Malformed expression");
  // A clean run after a faulty one reports nothing.
  EXPECT_EQ(f.Text("2"), "2");
  EXPECT_EQ(f.e.LastError(), "");

  // Parsed() reports on the shape of the text, such as brackets and quotes, and is separate from
  // LastError(), which belongs to a run. An empty text counts as parsed.
  struct Parse {
    const char* expr;
    bool parsed;
  } parses[] = {{"a = \"b\"", false}, {"a = (1", false}, {"a = 1)", false}, {"a = 1", true}, {"", true},
                {"x in (1, 2", false}};
  for (const Parse& p : parses) {
    f.e.SetExpression(p.expr);
    EXPECT_EQ(f.e.Parsed(), p.parsed) << p.expr;
  }
  TTokenList tokens;
  TruqSQLTokenizer t;
  t.Tokenize("x = (1", tokens);
  // Loading a token range replaces the current expression, and Parsed() judges that range alone:
  // the first includes the open bracket, the second stops before it.
  f.e.GetTokenList(tokens, 0, 3);
  EXPECT_FALSE(f.e.Parsed());
  f.e.GetTokenList(tokens, 0, 1);
  EXPECT_TRUE(f.e.Parsed());
}

// The limit is 101 operands. One more fails without a value, while exactly 101 still run: the last
// 1 is the result and the 100 below it make the expression malformed.
TEST(SqlExpression, OperandStackIsBounded) {
  Fixture f;
  std::string many;
  for (int i = 0; i < 102; ++i) many += "1 ";
  EXPECT_EQ(f.Text(many), "");
  EXPECT_NE(f.e.LastError(), "");
  std::string fits;
  for (int i = 0; i < 101; ++i) fits += "1 ";
  EXPECT_EQ(f.Text(fits), "1");
  EXPECT_EQ(f.e.LastError(), "Malformed expression");
}

// The expression is converted once and names are looked up on every Evaluate(), so no value from
// an earlier run may survive. For i = 5, 11 > 10 and "abc" matches, giving True; for i = 6, 13 >
// 10 but "xbc" does not match.
TEST(SqlExpression, OneConversionManyRuns) {
  Fixture f;
  f.e.SetExpression("q * 2 + 1 > 10 and name like 'a%'");
  for (int i = 0; i < 1000; ++i) {
    f.names["q"] = SqlValue::Text(std::to_string(i));
    f.names["name"] = SqlValue::Text(i % 2 ? "abc" : "xbc");
    const bool want = i * 2 + 1 > 10 && i % 2 == 1;
    ASSERT_EQ(SqlToText(f.e.Evaluate()), want ? "True" : "False") << i;
  }
}

// A sum too large for 32 bits moves to 64 bits, and one too large for 64 bits becomes a real.
// Reals print with 15 significant digits, which also turns 0.30000000000000004 into 0.3.
TEST(SqlExpression, IntegersWidenAndRealsStayReal) {
  Fixture f;
  f.names["big"] = SqlValue::Int32(2147483647);
  EXPECT_EQ(f.Text("big + big"), "4294967294");
  f.names["huge"] = SqlValue::Int64(INT64_MAX);
  EXPECT_EQ(f.Text("huge + huge"), "1.84467440737096E19");
  EXPECT_EQ(f.Text("0.1 + 0.2"), "0.3");
}

TEST(SqlExpression, NumbersIgnoreTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string behind the returned pointer.
  std::string saved = old ? old : "C";
  // German uses a comma as its decimal sign, so a conversion that followed the C locale would
  // misread 2.5.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  Fixture f;
  EXPECT_EQ(f.Text("2.5"), "2.5");
  EXPECT_EQ(f.Text("'2.5' * 2"), "5");
  EXPECT_EQ(f.Text("1 / 4"), "0.25");
  // The locale belongs to the whole process and would otherwise leak into the tests that run
  // afterwards.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(SqlExpression, RandomTextsNeverCrash) {
  Fixture f;
  f.names["a"] = SqlValue::Text("1");
  // A fixed start value makes each run produce the same texts, so a crash can be repeated.
  uint32_t state = 99;
  auto next = [&] {
    state = state * 1103515245u + 12345u;
    // Drops the low bits, which repeat after short periods in a generator of this kind.
    return state >> 16;
  };
  const char* words[] = {"a", "1", "'x'", "(", ")", "+", "-", "*", "/", "=", "<", ">", "not", "and", "or",
                         "like", "in (1,2)", "left", "mid", "dateadd", "'d'", "format", "'%d'", "sqr", ",", "2.5",
                         "fix", "easter", "'%s'", "replace", "soundex", "ceil", "1e300", "0"};
  for (int i = 0; i < 10000; ++i) {
    std::string text;
    const int n = next() % 30;
    for (int k = 0; k < n; ++k) {
      // About one piece in ten is a random byte, which may be NUL, a control character or above
      // 127.
      if (next() % 10 == 0)
        text += static_cast<char>(next() & 0xFF);
      else
        text += words[next() % (sizeof words / sizeof *words)];
      text += ' ';
    }
    // The result does not matter here; the check is that conversion and evaluation survive any
    // text.
    f.e.SetExpression(text);
    (void)f.e.Evaluate();
  }
}

}  // namespace
}  // namespace vantrel::sql
