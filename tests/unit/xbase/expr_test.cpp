// The expression engine: evaluation, parsing and rebuilding, the handler,
// binding, and the function library.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "xbase/xb_globals.h"
#include "xbase/dbf_date.h"
#include "xbase/expr_handler.h"
#include "xbase/xb_errors.h"

namespace vantrel::expr_test {
namespace {

// Drives expression text through TxbExpHandler and compares what comes out: a value, the rebuilt
// text, a result type or an error message. Most tests are tables run through Eval or Rebuild; both
// turn a thrown Exception into its message, so a row can expect a failure the same way it expects
// a value. TestLink supplies the variables the expressions name, and SupplyingLink adds a function
// the library lacks. The environment is fixed during static initialization, before a test body
// runs.
const bool kEnv = [] {
  // The last argument overwrites a value inherited from the shell, and tzset below makes the C
  // library read the new TZ.
  setenv("TZ", "UTC", 1);
  setenv("LC_ALL", "C", 1);
  tzset();
  return true;
}();

// A variable whose value, result type and variable type are set at construction, so an evaluation
// can be compared with a known answer.
class FixedVar : public TxbUserDefFieldVar {
 public:
  FixedVar(const std::string& name, XbValue v, TxbExpResultType t, int32_t type = XBSQLTYPEVARSTD)
      : TxbUserDefFieldVar(name), value(std::move(v)), rt(t), type_(type) {}
  // Copies the value out and leaves the member as it was, so repeated evaluations of one tree see
  // the same input.
  void FieldVarResult(XbValue& BufVar, TxbExpResultType& ExpResult) override {
    BufVar = value;
    ExpResult = rt;
  }
  int32_t FieldVarType() const override { return type_; }
  XbValue value;
  TxbExpResultType rt;
  int32_t type_;
};

// NAME = "SMITH", A = 1, B = 2, C = .T., and the field CUSTOMERNU.
class TestLink : public TxbExpUserLink {
 public:
  // CUSTOMERNU is ten characters long and answers for CUSTOMERNUMBER in the Evaluation table. It
  // is also the one variable registered as XBSQLTYPEVARDBF, which the EnumerateType(17) checks
  // rely on. The variable TRUE holds false, so a result of .T. shows that the built-in was used.
  TestLink() {
    RegisterFieldVar(new FixedVar("NAME", XbValue::OfText("SMITH"), rtText));
    RegisterFieldVar(new FixedVar("A", XbValue::OfNumber(1), rtFloat));
    RegisterFieldVar(new FixedVar("B", XbValue::OfNumber(2), rtFloat));
    RegisterFieldVar(new FixedVar("C", XbValue::OfBool(true), rtBoolean));
    RegisterFieldVar(new FixedVar("CUSTOMERNU", XbValue::OfText("42"), rtText, XBSQLTYPEVARDBF));
    RegisterFieldVar(new FixedVar("TRUE", XbValue::OfBool(false), rtBoolean));  // a field named TRUE
  }
};

// Evaluates text and returns the result as a string. Text comes back inside quotes, so the number
// 1 and the text "1" stay apart and padding blanks show up in a failure.
std::string Eval(TxbExpUserLink* link, const std::string& text, TxbExpResultType* type = nullptr,
                 bool caseInsensitive = false) {
  try {
    // Built with empty text first, because CaseInsensitive has to be set before SetExpression; a
    // tree that is already built does not follow a later change.
    TxbExpHandler h(link, "");
    h.CaseInsensitive = caseInsensitive;
    h.SetExpression(text);
    XbValue v;
    h.ExpressionResult(v);
    // Reached only when evaluation succeeded; after an exception the caller's variable keeps its
    // old value.
    if (type) *type = h.ResultType;
    switch (v.kind) {
      case XbValue::Boolean: return v.bln ? ".T." : ".F.";
      case XbValue::Number: return FloatToStr(v.num);
      case XbValue::Text: return "\"" + v.text + "\"";
      case XbValue::Null: return "null";
    }
  } catch (const Exception& e) {
    // The message stands in for the result, so tables can list errors beside values. Exceptions of
    // other types pass through to the test.
    return e.Message();
  }
  // Reached only for a kind outside the four cases above.
  return "?";
}

// The rows pin rules that are easy to break. Trailing blanks do not count in "=", text minus text
// moves the left side's trailing blanks to the end, and NOT covers the whole comparison after it.
// Powers group from the left: 2 ^ 3 ^ 2 is 8 ^ 2 = 64, not 2 ^ 9 = 512. A fractional exponent is
// cut, so 2 ^ 3.9 is 2 ^ 3 = 8.
TEST(XbExpressions, Evaluation) {
  TestLink link;
  struct {
    const char* text;
    // Comparing a number with a date gives .F., while text against a number is an error.
    const char* result;
  } cases[] = {
      {"\"ABC\" = \"ABC  \"", ".T."},
      {"\"AB\" = \"ABC\"", ".F."},
      {"\"AB\" < \"ABC\"", ".T."},
      {"NAME = \"SM*\"", ".T."},
      {"\"SMITH\" = \"*IT*\"", ".T."},
      {"\"SMITH\" = \"SMITH*\"", ".F."},
      {"NAME = \"S?ITH\"", ".F."},
      {"\"AB\" $ \"XABY\"", ".T."},
      {"\"ab\" $ \"XABY\"", ".F."},
      {"\"ab\" # \"AB\"", ".T."},
      {"\"AB  \" - \"CD\"", "\"ABCD  \""},
      {"\"AB\" + \"CD\"", "\"ABCD\""},
      {"2 + 3 * 4", "14"},
      {"2 ^ 3 ^ 2", "64"},
      {"2 ^ 3.9", "8"},
      {"2 ^ 1", "2"},
      {"2 ^ 0", "1"},
      {"2 ^ -1", "0.5"},
      {"0 ^ -1", "Division by zero"},
      {"1 / 0", "Division by zero"},
      {"1 = DATE()", ".F."},
      {".T. > .F.", "A assigned value is required but invalid"},
      {".T. + .F.", "A number value is required but invalid"},
      {".NOT. \"A\"", "A assigned value is required but invalid"},
      {"\"A\" = 1", "The two sides of an operation do not match"},
      {"A + B * 2 = 5 .AND. C", ".T."},
      {"NOT A = B", ".T."},
      {"A .AND. NOT B .OR. C", "A assigned value is required but invalid"},  // NOT of a number
      {"C .AND. NOT C .OR. C", ".T."},
      {"!C", ".F."},
      {"\"\" < \" \"", ".T."},
      {"\" \" = \"  \"", ".T."},
      {"NAME < \"AB*\"", ".T."},
      {"TRUE", ".T."},  // the built-in wins over the field
      {"CUSTOMERNUMBER", "\"42\""},
  };
  // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the streamed text
  // names the row that failed.
  for (const auto& c : cases) EXPECT_EQ(Eval(&link, c.text), c.result) << c.text;
  // The same text gives .T. in the table above, so the flag alone changes the answer.
  EXPECT_EQ(Eval(&link, "\"ab\" # \"AB\"", nullptr, true), ".F.");
  TxbExpResultType t;
  // The value changes daily, so only the type is checked. In these two sums the type follows the
  // right operand: DATE() + 1 is a number, 1 + DATE() a date.
  Eval(&link, "DATE() + 1", &t);
  EXPECT_EQ(t, rtFloat);
  Eval(&link, "1 + DATE()", &t);
  EXPECT_EQ(t, rtDate);
}

// Parses and writes the tree back without evaluating it, so "A $ B" rebuilds even though both
// variables are numbers. The link may be null.
std::string Rebuild(TxbExpUserLink* link, const std::string& text) {
  try {
    TxbExpHandler h(link, text);
    return h.GetExpression();
  } catch (const Exception& e) {
    return e.Message();
  }
}

// Rebuilding yields one spelling for several inputs: blanks go, ==, EQ and .EQ. become =, names
// turn to upper case and single quotes become double. A number keeps its written digits, as in
// 1.50. A NOT after the start takes the rest as a group, so A .AND. NOT B .OR. C comes back with
// parentheses around .NOT.B.OR.C, while a leading NOT gets none.
TEST(XbExpressions, ParsingAndRebuilding) {
  TestLink link;
  struct {
    const char* text;
    const char* rebuilt;
  } cases[] = {
      {"A == B", "A=B"},
      {"A = B", "A=B"},
      {"A EQ B", "A=B"},
      {"A .EQ. B", "A=B"},
      {"A <> B", "A#B"},
      {"A $ B", "Ain stringB"},
      {"(A+1)*2", "(A+1)*2"},
      {"upper(name)", "UPPER(NAME)"},
      {"{19800101}", "{01/01/1980}"},
      {"A * 1.50", "A*1.50"},
      {".t.", ".T."},
      {"'x'", "\"x\""},
      {"NOT A = B", ".NOT.A=B"},
      {"!A", ".NOT.A"},
      {"A .AND. NOT B .OR. C", "A.AND.(.NOT.B.OR.C)"},
      {"A - -5", "A--5"},
      {"A--5", "A--5"},
      {"(A = 1", "Missing closing parentheses"},
      {"UPPER(A", "Missing closing parentheses"},
      {"'ABC", "Missing closing \"'\" on literal"},
      {".X", "Missing closing period"},
      {".X.", "Expecting \".T.\" or \".F.\""},
      {"A B", "Syntax Error in expression \"A B\""},
      {"A +", "Syntax Error in expression \"A +\""},
      {"\"a\x01z\"", "Syntax Error in expression \"\"a\x01z\"\""},
      {"ZZZ", "There is no function for ZZZ"},
      {"FOO(1)", "There is no function for FOO"},
  };
  for (const auto& c : cases) EXPECT_EQ(Rebuild(&link, c.text), c.rebuilt) << c.text;
  // Without a link even the built-in name TRUE is not resolved.
  EXPECT_EQ(Rebuild(nullptr, "TRUE"), "Field/variable TRUE is unknown");
  {
    // The period after the digit belongs to .AND. and must not be read as a decimal point.
    TxbExpHandler h(&link, "1.AND.C");
    EXPECT_EQ(h.GetExpression(), "1.AND.C");
  }
  {
    // The empty argument between the two commas is dropped, which leaves two, and the parenthesis
    // inside the literal does not end the call.
    TxbExpHandler h(&link, "UPPER(NAME,,\"a)b\")");
    auto* call = dynamic_cast<TxbExpFunction*>(h.ObjExpression.get());
    // Stops the test here if the root of the tree is not a function call, before the pointer is
    // used.
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(call->ArgCount(), 2);
    // The call has no argument 5; the length reported for it is 10.
    EXPECT_EQ(call->FetchArgLen(5), 10);
  }
}

TEST(XbExpressions, DeepTextsAreRefusedWithoutExhaustingTheStack) {
  TestLink link;
  // 200,001 characters, as is the chain below, so both exceed the length limit of 65,536 and are
  // refused for size.
  const std::string nested = std::string(100000, '(') + "1" + std::string(100000, ')');
  EXPECT_EQ(Rebuild(&link, nested), "Expression cannot be evaluated");
  std::string chain = "1";
  for (int i = 0; i < 100000; ++i) chain += "+1";
  EXPECT_EQ(Rebuild(&link, chain), "Expression cannot be evaluated");
  // 5000 nested calls take 30,000 + 4 + 5000 = 35,004 characters, well under the length limit, so
  // this refusal comes from the nesting depth.
  std::string calls;
  for (int i = 0; i < 5000; ++i) calls += "UPPER(";
  calls += "NAME" + std::string(5000, ')');
  EXPECT_EQ(Rebuild(&link, calls), "Expression cannot be evaluated");
  // Moderate depth still works.
  EXPECT_EQ(Eval(&link, std::string(200, '(') + "1" + std::string(200, ')')), "1");
}

// Texts over the length limit are refused before they are scanned; long
// texts under it parse in one pass: chains of operators, NOTs after the
// start, nested calls and groups, qualified names and alias prefixes.
TEST(XbExpressions, LongTexts) {
  TestLink link;
  // The value is 65,536; the sizes in this test are chosen around it.
  const size_t limit = TxbExpHandler::kMaxExpressionLength;
  auto repeat = [](const std::string& part, size_t times) {
    std::string s;
    s.reserve(part.size() * times);
    for (size_t i = 0; i < times; ++i) s += part;
    return s;
  };
  // A NOT after the start takes the rest as a group: 200 KB of them.
  const std::string nots = "C" + repeat(" .AND. NOT C", 200000 / 12);
  // Guards the next check: 16,666 pieces of 12 characters plus one make 199,993, so the refusal is
  // for length and not for depth.
  EXPECT_GT(nots.size(), limit);
  EXPECT_EQ(Rebuild(&link, nots), "Expression cannot be evaluated");
  EXPECT_EQ(Rebuild(&link, repeat("(", 150000) + "1" + repeat(")", 150000)), "Expression cannot be evaluated");
  {
    // Starts with a valid tree, to show what a refused text does to it.
    TxbExpHandler h(&link, "A");
    std::string message;
    try {
      // 32,768 pairs plus one digit give 65,537 characters, one more than allowed.
      h.SetExpression(repeat("1+", limit / 2) + "1");
    } catch (const Exception& e) {
      message = e.Message();
    }
    EXPECT_EQ(message, "Expression cannot be evaluated");
    // The tree for "A" is gone after the refusal, so the handler cannot go on answering for the
    // earlier text.
    EXPECT_EQ(h.ObjExpression, nullptr);
  }

  // The rows separate length from depth. 7000 times " .AND. C" and 4000 times " .AND. NOT .F." are
  // both 56,001 characters, yet the second fails because each NOT opens another group inside the
  // last. The first row adds 32,767 ones and a final 11, giving 32,778; the second adds 1 - 2
  // fifteen thousand times.
  struct {
    std::string text;
    std::string result;
  } cases[] = {
      // Exactly at the limit: a chain of '+' 32767 operators long.
      {repeat("1+", limit / 2 - 1) + "11", "32778"},
      // 60 KB of A + B - ... left to right.
      {"0" + repeat("+A-B", 15000), "-15000"},
      {repeat("\"ab\"+", 10000) + "\"c\"", "\"" + repeat("ab", 10000) + "c\""},
      {"C" + repeat(" .AND. C", 7000), ".T."},
      {"C" + repeat(" .AND. NOT .F.", 400), ".T."},
      {"C" + repeat(" .AND. NOT .F.", 4000), "Expression cannot be evaluated"},
      {repeat("UPPER(", 400) + "NAME" + repeat(")", 400), "\"SMITH\""},
      {repeat("(", 900) + "A+B" + repeat(")", 900), "3"},
      {repeat("UPPER(\")(\"+", 300) + "NAME" + repeat(")", 300), "\"" + repeat(")(", 300) + "SMITH\""},
      {"X" + repeat(".X", 30000), "There is no function for X"},
  };
  for (const auto& c : cases) {
    // Keeps the rows within the length limit, so an expected refusal can only be about nesting.
    ASSERT_LE(c.text.size(), limit);
    EXPECT_EQ(Eval(&link, c.text), c.result) << c.text.substr(0, 40);
  }
  // Rebuilt without blanks, names and operators as the tree holds them.
  EXPECT_EQ(Rebuild(&link, "0" + repeat(" + A", 15000)), "0" + repeat("+A", 15000));
  TxbExpHandler fields(&link, repeat("CUSTOMERNU+", 5000) + "NAME");
  // A field is listed once per use, duplicates included, with a semicolon after each. NAME is
  // absent because its variable type differs.
  EXPECT_EQ(fields.EnumerateType(17), repeat("CUSTOMERNU;", 5000));
  // Every alias prefix goes, each found once.
  TxbExpHandler alias(&link, "0" + repeat("+CUST.A-CUST->B", 4000), "CUST");
  XbValue v;
  // Each piece contributes 1 - 2, so 4000 of them give -4000, with both the period and the arrow
  // form of the prefix removed.
  alias.ExpressionResult(v);
  EXPECT_EQ(v.num, -4000);
  // Taking CUST. out of the middle leaves CUST.A, which is a prefix again; the expected A=1 shows
  // that it goes too.
  TxbExpHandler nested(&link, "CUSCUST.T.A = 1", "CUST");
  EXPECT_EQ(nested.GetExpression(), "A=1");
}

TEST(XbExpressions, Handler) {
  TestLink link;
  TxbExpHandler h(&link, "CUST.NAME = \"X\" .AND. CUST->A > 3", "CUST");
  EXPECT_EQ(h.GetExpression(), "NAME=\"X\".AND.A>3");
  // The prefix is removed inside quoted text as well, so this literal becomes "X".
  TxbExpHandler lit(&link, "NAME = \"CUST.X\"", "CUST");
  EXPECT_EQ(lit.GetExpression(), "NAME=\"X\"");
  // The fourth argument switches the wildcard characters to those of SQL's LIKE.
  TxbExpHandler sql(&link, "", "", true);
  EXPECT_EQ(sql.WildCardAll, '%');
  EXPECT_EQ(sql.WildCardOne, '_');

  TxbExpHandler ci(&link, "");
  ci.CaseInsensitive = true;
  ci.SetExpression("NAME = \"smith\"");
  XbValue v;
  ci.ExpressionResult(v);
  EXPECT_TRUE(v.bln);
  ci.CaseInsensitive = false;  // the built tree keeps its setting
  ci.ExpressionResult(v);
  EXPECT_TRUE(v.bln);

  TxbExpHandler num(&link, "A * 1.5 + 2.125");
  // Counts the operands A, 1.5 and 2.125. DecimalCount is the largest number of decimals among
  // them, 3, not the sum of 1 and 3.
  EXPECT_EQ(num.ArgCount, 3);
  EXPECT_EQ(num.DecimalCount, 3);
  EXPECT_EQ(num.EnumerateType(17), "");
  TxbExpHandler fields(&link, "UPPER(CUSTOMERNU)+CUSTOMERNU+NAME");
  // The use inside UPPER( ) is listed along with the one outside it.
  EXPECT_EQ(fields.EnumerateType(17), "CUSTOMERNU;CUSTOMERNU;");

  // The variant's type and the handler's ResultType are checked separately because they can
  // differ: empty text gives a text variant but rtUnknown.
  struct {
    const char* text;
    TxbVariantType type;
    TxbExpResultType rt;
  } vars[] = {{"NAME", xbvtText, rtText}, {"A*2", xbvtFloat, rtFloat}, {"DATE()", xbvtDate, rtDate},
              {"CTOD(\"\")", xbvtDate, rtDate}, {".T.", xbvtBoolean, rtBoolean}, {"", xbvtText, rtUnknown}};
  for (const auto& c : vars) {
    TxbVariant out;
    TxbExpHandler e(&link, c.text);
    e.ExpressionAsVariant(out);
    EXPECT_EQ(out.TypeOfVar, c.type) << c.text;
    EXPECT_EQ(e.ResultType, c.rt) << c.text;
  }
  TxbVariant today;
  TxbExpHandler d(&link, "DATE()");
  d.ExpressionAsVariant(today);
  EXPECT_EQ(today.GetDate(), DBFDATE.Date());
  TxbExpHandler empty(&link, "CTOD(\"\")");
  // Reuses the variant that holds today's date, so the 0 below shows that an empty date overwrites
  // it.
  empty.ExpressionAsVariant(today);
  EXPECT_EQ(today.GetDate(), 0);
}

TEST(XbExpressions, ResultsIntoTheRunTimesVariant) {
  TestLink link;
  struct {
    const char* text;
    uint16_t type;
    std::string asText;
  } cases[] = {{"NAME", VarString, "SMITH"}, {"A + 1.5", VarDouble, "2.5"}, {"C", VarBoolean, "True"}};
  // Here a boolean reads "True", the run-time's wording, and not the ".T." that Eval writes.
  for (const auto& c : cases) {
    Variant v;
    TxbExpHandler h(&link, c.text);
    h.ExpressionResult(v);
    // The mask strips the array and by-reference flags, leaving the base type to compare.
    EXPECT_EQ(VarType(&v) & VarTypeMask, c.type) << c.text;
    EXPECT_EQ(VarToUtf8(&v), c.asText) << c.text;
    // Releases what the variant holds, such as the string of the first row, before the next row
    // declares a new one.
    VarClear(&v);
  }
}

// Answers a request for a missing function with its own member. The pointer stays valid only while
// the link lives, and the receiver must not delete it.
class SupplyingLink : public TestLink {
 public:
  class One : public TxbUserDefFunction {
   public:
    std::string FunctionName() const override { return "FOO"; }
    // Ignores its arguments and gives 7, so FOO(1) + 1 is 8.
    void FunctionResult(TxbExpFunction&, XbValue& BufVar, TxbExpResultType& ExpResult) override {
      BufVar = XbValue::OfNumber(7);
      ExpResult = rtFloat;
    }
  };
  TxbUserDefFunction* OnNoFunction(const std::string&) override { return &one; }
  One one;
};

TEST(XbExpressions, ALinkMaySupplyMissingFunctions) {
  SupplyingLink link;
  EXPECT_EQ(Eval(&link, "FOO(1) + 1"), "8");
}

// The third argument of AT picks an occurrence: "a" stands at 2, 4 and 6 in "banana", and asking
// for the fifth gives the last, 6. Matches may overlap, so the second "aa" in "aaa" is at 2.
// STRTRAN takes a first occurrence and then a count. PADL repeats its fill: PADR("x",2,"-") is
// "x-", which fills four places as "x-x-" before "ab".
TEST(XbFunctionLibrary, Calls) {
  TestLink link;
  // Rounding differs between functions: ABS(-2.5) is 2, while ROUND(-2.5) is -3, away from zero.
  // MOD drops fractions first, so MOD(7.9,2) is 7 mod 2 = 1. IIF leaves the branch it does not
  // take unevaluated, or the 1/0 row would fail. Oversized lengths must end in an error before a
  // huge string is built.
  struct {
    const char* call;
    const char* result;
  } cases[] = {
      {"AT(\"a\",\"banana\")", "2"},
      {"AT(\"a\",\"banana\",2)", "4"},
      {"AT(\"a\",\"banana\",5)", "6"},
      {"AT(\"x\",\"banana\")", "0"},
      {"AT(\"aa\",\"aaa\",2)", "2"},
      {"ATC(\"NA\",\"banana\")", "3"},
      {"LEFT(\"ab\",4)", "\"ab  \""},
      {"LEFT(\"ab\",0.005)", "\"\""},
      {"RIGHT(\"abc\",2)", "\"bc\""},
      {"RIGHT(\"abc\",0)", "\"abc\""},
      {"RIGHT(\"abc\",-1)", "\"abc\""},
      {"RIGHT(\"abc\",5)", "\"abc\""},
      {"SUBSTR(\"abcdef\",3)", "\"cdef\""},
      {"SUBSTR(\"abcdef\",3,2)", "\"cd\""},
      {"SUBSTR(\"abcdef\",7)", "\"\""},
      {"SUBSTR(\"abcdef\",0)", "\"\""},
      {"SUBSTR(\"abcdef\",-1,2)", "\"ab\""},
      {"STR(3.14159,6,2)", "\"  3.14\""},
      {"STR(123456,4)", "\"****\""},
      {"STRZERO(-5,5)", "\"000-5\""},
      {"STRTRAN(\"a.b.c\",\".\",\"-\")", "\"a-b-c\""},
      {"STRTRAN(\"a.b.c\",\".\",\"-\",2)", "\"a.b-c\""},
      {"STRTRAN(\"a.b.c\",\".\",\"-\",1,1)", "\"a-b.c\""},
      {"STRTRAN(\"a.b.c\",\".\")", "\"abc\""},
      {"PADR(\"ab   \",4)", "\"ab  \""},
      {"PADL(\"abcdef\",3)", "\"abcdef\""},
      {"PADL(\"ab\",5,\"xy\")", "\"xyxab\""},
      {"PADC(\"ab\",5)", "\" ab  \""},
      {"PADL(\"ab\",6,PADR(\"x\",2,\"-\"))", "\"x-x-ab\""},
      {"DESCEND(CHR(65)) = CHR(191)", ".T."},
      {"DESCEND(0)", "0"},
      {"EMPTY(DESCEND(CTOD(\"\")))", ".T."},
      {"DESCEND(CTOD(\"19800101\"))", "2787568"},
      {"EMPTY(\"   \")", ".T."},
      {"EMPTY(.F.)", ".T."},
      {"EMPTY(0)", ".T."},
      {"EMPTY(CTOD(\"\"))", ".T."},
      {"EMPTY()", ".F."},
      {"INLIST(\"ab  \",\"x\",\"ab\")", ".T."},
      {"IIF(.T.,1,1/0)", "1"},
      {"BETWEEN(5,1,10)", ".T."},
      {"MAX(1,3,2)", "3"},
      {"MIN(\"b\",\"a\")", "\"a\""},
      {"MAX(1,\"a\")", "All arguments for Max() must be of the same type"},
      {"MAX()", "A value is required for Max()"},
      {"MOD(7.9,2)", "1"},
      {"MOD(-7,2)", "-1"},
      {"MOD(1,0)", "Division by zero"},
      {"ABS(-2.5)", "2"},
      {"ABS(2.7)", "3"},
      {"INT(-2.7)", "-2"},
      {"CEILING(2.1)", "3"},
      {"FLOOR(-2.1)", "-3"},
      {"PROPER(\"o'neil mc-donald\")", "\"O'neil Mc-Donald\""},
      {"SOUNDEX(\"Robert\")", "\"R163\""},
      {"SPACE(3)", "\"   \""},
      {"VAL(\"12.5\")", "12.5"},
      {"VAL(\"abc\")", "0"},
      {"VAL(\"\")", "0"},
      // Text beyond the Double range is text the conversion rejects; below
      // its smallest denormal, a zero.
      {"VAL(\"  12.5  \")", "12.5"},  // a padded character field
      {"VAL(\"1 2\")", "0"},
      {"VAL(\"1.8e308\")", "0"},
      {"VAL(\"-1e400\")", "0"},
      {"VAL(\"1e-400\")", "0"},
      {"VAL(\"1.7e308\") > 0", ".T."},
      {"99999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999", "0"},
      {"CHR(65.5)", "\"B\""},
      {"CHR(256)", "A Byte value is required but invalid"},
      {"DTOC(CTOD(\"19800101\"))", "\"01/01/1980\""},
      {"DTOC(CTOD(\"19800101\"),1)", "\"19800101\""},
      {"DOW(CTOD(\"\"))", "0"},
      {"DTOS(CTOD(\"\"))", "\"        \""},
      {"UPPER(1)", "Text needed for Argument 1 of UPPER"},
      {"LEN()", "Text needed for Argument 1 of LEN"},
      {"SUBSTR(\"abc\")", "Number needed for Argument 2 of SUBSTR"},
      {"LOG(0)", "Argument for LOG must be > 0"},
      {"ACOS(2)", "Argument for ACOS must be -1 to +1"},
      {"ACOS(1.2)", "Argument for ACOS must be -1 to +1"},
      {"ROUND(2.125,2)", "2.13"},
      {"ROUND(-2.5)", "-3"},
      {"ROUND(1234.5678,-2)", "1200"},
      {"ROUND(\"a\")", "Number needed for Argument 1 of Round"},
      {"round(2.5)", "3"},
      {"PI() = PI", ".T."},
      {"CHR(1000000)", "A Byte value is required but invalid"},
      {"SPACE(99999999999)", "Invalid floating point operation"},
      {"SPACE(2000000000)", "A Size value is required but invalid"},
      {"PADL(\"a\",1850480693)", "A Size value is required but invalid"},
      {"LEFT(\"a\",2000000000)", "A Size value is required but invalid"},
      {"STR(1,2000000000)", "A Size value is required but invalid"},
      {"LEN(SPACE(1048576))", "1048576"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(&link, c.call), c.result) << c.call;
  TxbExpResultType t;
  Eval(&link, "DESCEND(CTOD(\"19800101\"))", &t);
  EXPECT_EQ(t, rtDate);
  // These counts are exact, so registering or removing a function or variable means updating them
  // here.
  EXPECT_EQ(XBFUNCTIONREGISTRY().Count(), 54);
  EXPECT_EQ(XBVARIABLEREGISTRY().Count(), 3);
  // The value passes through decimal text, hence a tolerance instead of an equality check.
  EXPECT_NEAR(std::stod(Eval(&link, "PI")), 3.141592653589793, 1e-13);
}

// Two threads evaluate the same nested pads at once and must agree with a single-threaded result.
// The calls use different fills at different depths, the outermost being "abx", so a fill shared
// between calls or threads would show up as wrong text.
TEST(XbFunctionLibrary, PadFunctionsKeepTheirValuesPerCall) {
  TestLink link;
  const std::string expr = "PADL(PADC(NAME,9,PADR(\"<\",2,\"-\")),12,PADL(\"x\",3,\"ab\"))";
  const std::string single = Eval(&link, expr);
  auto worker = [&](bool& ok) {
    // Each thread has its own link and handler; the expression and the expected text are shared
    // but only read.
    TestLink own;
    TxbExpHandler h(&own, expr);
    for (int i = 0; i < 20000 && ok; ++i) {
      XbValue v;
      h.ExpressionResult(v);
      // Adds the quotes that Eval puts around text, so both sides have the same form. The first
      // mismatch ends the loop.
      ok = "\"" + v.text + "\"" == single;
    }
  };
  bool ok1 = true, ok2 = true;
  std::thread t1(worker, std::ref(ok1)), t2(worker, std::ref(ok2));
  // Both threads must finish before the flags are read, and before the locals they refer to go out
  // of scope.
  t1.join();
  t2.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}

}  // namespace
}  // namespace vantrel::expr_test
