/*
 * Exercises the tokenizer, from single literals to whole listings. A tokenizer is built over a
 * string or a file, calls of the Next family scan forward, and the tests then read the kind, text,
 * value and position of the current token. Errors arise either while scanning or when a value is
 * asked for, and Raised turns them into a message to compare. Directive handlers have to be set
 * before the call that scans the directive. The closing tests run on temporary files and on stored
 * listings.
 */
#include "engine/base/tokenizer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/base/token_dump.h"
#include "rtl/exceptions.h"
#include "raised.h"

namespace vantrel {
namespace {

// Joins the kinds of the tokens up to and including the closing NULL, so that a table row can
// state them as one string; blanks, line breaks, comments and directives are passed over.
std::string Kinds(const std::string& text, bool loose) {
  TZaroTokenizerString t(text);
  if (loose) t.SetOptions(ECompilerOptionsSet{lcoLooseSyntax});
  std::string r;
  // Bounds the loop, so a scanner that never reached tk_NULL would fail the comparison instead of
  // hanging.
  for (int guard = 0; guard < 1000; ++guard) {
    EParserToken k = t.NextNoJunk();
    if (!r.empty()) r += ' ';
    r += ZaroTokenToString(k);
    if (k == tk_NULL) break;
  }
  return r;
}

TEST(Tokenizer, TokenSequences) {
  struct Case {
    const char* text;
    int mode;  // 0 strict, 1 loose, 2 both
    const char* kinds;
  };
  // Loose syntax joins characters that strict syntax splits: "!=" is one comparison when loose,
  // but an Unkown followed by "=" when strict. A float needs a digit after the dot, so "1..5" and
  // "1.x" start with an Integer, and "1e5" splits because an exponent needs the fraction first. In
  // "\08" the 8 is no octal digit, so the backslash stands alone and "08" is a plain Integer.
  const Case cases[] = {
      {"", 2, "NULL"},
      {"a:=b+1;", 2, "Identifier op_Assign Identifier op_Plus Integer SemiColon NULL"},
      {"x += 2", 2, "Identifier op_AssignPlus Integer NULL"},
      {"x -= 2; y *= 3; z /= 4", 2,
       "Identifier op_AssignMinus Integer SemiColon Identifier op_AssignMul Integer SemiColon Identifier "
       "op_AssignDiv Integer NULL"},
      {"a <> b", 2, "Identifier cmp_NotEqual Identifier NULL"},
      {"a != b", 0, "Identifier Unkown cmp_Equal Identifier NULL"},
      {"a != b", 1, "Identifier cmp_NotEqual Identifier NULL"},
      {"a && b", 1, "Identifier op_AND Identifier NULL"},
      {"a & b", 1, "Identifier op_Plus Identifier NULL"},
      {"a & b", 0, "Identifier Unkown Identifier NULL"},
      {"a || b", 1, "Identifier op_OR Identifier NULL"},
      {"a || b", 0, "Identifier Unkown Unkown Identifier NULL"},
      {"7 % 2", 1, "Integer op_MOD Integer NULL"},
      {"7 % 2", 0, "Integer Unkown Integer NULL"},
      {"a == b", 1, "Identifier cmp_Equal Identifier NULL"},
      {"a == b", 0, "Identifier cmp_Equal cmp_Equal Identifier NULL"},
      {"1 << 3", 1, "Integer op_SHL Integer NULL"},
      {"1 << 3", 0, "Integer cmp_LessThan cmp_LessThan Integer NULL"},
      {"1 >> 3", 1, "Integer op_SHR Integer NULL"},
      {"1 >> 3", 0, "Integer cmp_GreaterThan cmp_GreaterThan Integer NULL"},
      {"a<=b>=c<d>e", 2,
       "Identifier cmp_LessThanOrEqual Identifier cmp_GreaterThanOrEqual Identifier cmp_LessThan Identifier "
       "cmp_GreaterThan Identifier NULL"},
      {"1..5", 2, "Integer DotDot Integer NULL"},
      {"1.x", 2, "Integer op_Dot Identifier NULL"},
      {"1e5", 2, "Integer Identifier NULL"},
      {"p^.f[1] @q ** 2", 2,
       "Identifier op_Deref op_Dot Identifier op_Index Integer BracketClose op_Addr Identifier op_Power Integer NULL"},
      {"(a, b): c", 2, "ParenthesisOpen Identifier Comma Identifier ParenthesisClose Colon Identifier NULL"},
      {"begin End CLASS and div mod not or shl shr xor in is", 2,
       "Begin End Record op_AND op_DIV op_MOD op_NOT op_OR op_SHL op_SHR op_XOR op_IN op_IS NULL"},
      {"_x1 x_2 beginx", 2, "Identifier Identifier Identifier NULL"},
      {"\\017", 1, "Integer_Oct NULL"},
      {"\\017", 0, "Unkown Integer_Oct NULL"},
      {"\\08", 1, "Unkown Integer NULL"},
      {"`a\nb`;", 1, "String SemiColon NULL"},
      {"`a", 1, "String NULL"},
      {"\x91q\x92 \x93q\x94", 1, "String String NULL"},
      {"\x91q\x92", 0, "Unkown Identifier Unkown NULL"},
      {"? ~", 2, "Unkown Unkown NULL"},
  };
  for (const Case& c : cases) {
    if (c.mode != 1) {
      EXPECT_EQ(Kinds(c.text, false), c.kinds) << "strict: " << c.text;
    }
    if (c.mode != 0) {
      EXPECT_EQ(Kinds(c.text, true), c.kinds) << "loose: " << c.text;
    }
  }
}

TEST(Tokenizer, EndOfDocumentRepeats) {
  TZaroTokenizerString t("");
  EXPECT_EQ(t.Next(), tk_NULL);
  EXPECT_EQ(t.Next(), tk_NULL);
  TZaroTokenizerString u("x");
  EXPECT_EQ(u.Next(), tk_Identifier);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(u.Next(), tk_NULL);
  EXPECT_EQ(u.Pos(), 1);
}

// One literal with the kind of its first token and the exact text that token covers, which may be
// shorter than the input.
struct LiteralCase {
  const char* text;
  EParserToken kind;
  const char* tokenText;
};

TEST(Tokenizer, LiteralForms) {
  // The token text shows where a scan stops. A separator may stand between digits but not first,
  // so "0x_F" stops at "0x" and is Unkown. An exponent without digits is left out, so "1.5ex"
  // gives "1.5". A longer number starting with 0 is octal only if its digits allow it: "017" is
  // octal, "081" is decimal and "01.5" a float. A doubled quote is no escape: "'it''s'" ends its
  // first token at the second quote.
  const LiteralCase cases[] = {
      {"$FF", tk_typ_Integer_Hex, "$FF"},
      {"0xFF", tk_typ_Integer_Hex, "0xFF"},
      {"0xF_F", tk_typ_Integer_Hex, "0xF_F"},
      {"$F_F", tk_typ_Integer_Hex, "$F_F"},
      {"0b1010", tk_typ_Integer_Bin, "0b1010"},
      {"0b1_0", tk_typ_Integer_Bin, "0b1_0"},
      {"1_000", tk_typ_Integer, "1_000"},
      {"0o17", tk_typ_Integer_Oct, "0o17"},
      {"0x_F", tk_Unkown, "0x"},
      {"$", tk_Unkown, "$"},
      {"$G", tk_Unkown, "$"},
      {"0x", tk_Unkown, "0x"},
      {"0b2", tk_Unkown, "0b"},
      {"0o8", tk_Unkown, "0o"},
      {"1.5", tk_typ_Float, "1.5"},
      {"2.0e10", tk_typ_Float, "2.0e10"},
      {"1.5e+3", tk_typ_Float, "1.5e+3"},
      {"1.5e-3", tk_typ_Float, "1.5e-3"},
      {"1.5E3;", tk_typ_Float, "1.5E3"},
      {"1.5ex", tk_typ_Float, "1.5"},
      {"1_0.2_5", tk_typ_Float, "1_0.2_5"},
      {"07", tk_typ_Integer_Oct, "07"},
      {"00", tk_typ_Integer_Oct, "00"},
      {"017", tk_typ_Integer_Oct, "017"},
      {"01_7", tk_typ_Integer_Oct, "01_7"},
      {"09", tk_typ_Integer, "09"},
      {"081", tk_typ_Integer, "081"},
      {"01.5", tk_typ_Float, "01.5"},
      {"01..5", tk_typ_Integer_Oct, "01"},
      {"0", tk_typ_Integer, "0"},
      {"0.5", tk_typ_Float, "0.5"},
      {"#65", tk_typ_Char, "#65"},
      {"#$41", tk_typ_Char, "#$41"},
      {"#$4_1", tk_typ_Char, "#$4"},
      {"#x", tk_Unkown, "#x"},
      {"#$", tk_Unkown, "#$"},
      {"#", tk_Unkown, "#"},
      {"'abc'", tk_typ_String, "'abc'"},
      {"'it''s'", tk_typ_String, "'it'"},
      {"''", tk_typ_String, "''"},
      {"\"a\nb\nc\"", tk_typ_HereString, "\"a\nb\nc\""},
      {"\"\"", tk_typ_HereString, "\"\""},
  };
  for (const LiteralCase& c : cases) {
    TZaroTokenizerString t(c.text);
    EXPECT_EQ(ZaroTokenToString(t.Next()), ZaroTokenToString(c.kind)) << c.text;
    EXPECT_EQ(t.GetTokString(), c.tokenText) << c.text;
  }
}

TEST(Tokenizer, LiteralValues) {
  struct Case {
    const char* text;
    uint64_t value;
  };
  // Size is judged by value, not by digit count: long runs of leading zeros still give 1, and
  // 18446744073709551615 is the largest 64-bit value. "09" and "081" are read as decimal despite
  // the leading 0.
  const Case cases[] = {
      {"$FF", 255},    {"0xFF", 255},    {"0xF_F", 255},  {"0b1010", 10}, {"1_000", 1000},
      {"0", 0},        {"09", 9},        {"081", 81},     {"18446744073709551615", 18446744073709551615ull},
      {"$FFFFFFFFFFFFFFFF", 18446744073709551615ull},
      {"$0000000000000000000001", 1},
      {"0b0000000000000000000000000000000000000000000000000000000000000000000001", 1},
      {"0b1111111111111111111111111111111111111111111111111111111111111111", 18446744073709551615ull},
  };
  for (const Case& c : cases) {
    TZaroTokenizerString t(c.text);
    t.Next();
    EXPECT_EQ(t.GetTokUInt64(), c.value) << c.text;
  }
  TZaroTokenizerString big("4294967297");
  big.Next();
  // 4294967297 is 2^32 + 1, and GetTokInt keeps the low 32 bits, leaving 1.
  EXPECT_EQ(big.GetTokInt(), 1);
  TZaroTokenizerString f("1_0.2_5");
  f.Next();
  EXPECT_EQ(f.GetTokFloat(), 10.25L);
  struct CharCase {
    const char* text;
    char16_t ch;
  };
  // A character code is cut to its low 8 bits: 300 - 256 = 44, the comma. 233 fits and stays as it
  // is.
  const CharCase chars[] = {{"#65", u'A'}, {"#$41", u'A'}, {"#300", u','}, {"#233", u'\u00E9'}, {"#0", u'\0'}};
  for (const CharCase& c : chars) {
    TZaroTokenizerString t(c.text);
    t.Next();
    EXPECT_EQ(static_cast<int>(t.GetTokChar()), static_cast<int>(c.ch)) << c.text;
  }
}

TEST(Tokenizer, ValuesThatDoNotFitAreLocatedErrors) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Each value is past what 64 bits can hold; the decimal one is exactly 2^64.
  const Case cases[] = {
      {"$1FFFFFFFFFFFFFFFF", "\"$1FFFFFFFFFFFFFFFF\" is an invalid integer at line 1, column 1"},
      {"18446744073709551616", "\"18446744073709551616\" is an invalid integer at line 1, column 1"},
      {"0b11111111111111111111111111111111111111111111111111111111111111111",
       "\"0b11111111111111111111111111111111111111111111111111111111111111111\" is an invalid integer at line 1, "
       "column 1"},
  };
  for (const Case& c : cases) {
    TZaroTokenizerString t(c.text);
    // Scanning succeeds; the error comes only when the value is asked for, and it still points at
    // the start of the token.
    t.Next();
    EXPECT_EQ(Raised<Exception>([&] { t.GetTokUInt64(); }), c.message);
  }
  // The exponent is beyond what a long double holds. Two leading blanks put the token at column 3,
  // and the file name given to the constructor is added to the message.
  TZaroTokenizerString f("  1.0e5000", "f.p");
  f.NextNoJunk();
  EXPECT_EQ(Raised<Exception>([&] { f.GetTokFloat(); }), "\"1.0e5000\" is an invalid float at line 1, column 3 in file \"f.p\"");
}

TEST(Tokenizer, ZeroByteInsideTheDocument) {
  std::string text("a\0b", 3);
  TZaroTokenizerString t(text);
  EXPECT_EQ(t.Next(), tk_Identifier);
  // A zero byte is an ordinary unknown character of length 1; only the end of the document gives
  // tk_NULL.
  EXPECT_EQ(t.Next(), tk_Unkown);
  EXPECT_EQ(t.GetTokLen(), 1);
  EXPECT_EQ(t.Next(), tk_Identifier);
  EXPECT_EQ(t.Next(), tk_NULL);
  // Inside a comment a zero byte does not end it.
  TZaroTokenizerString c(std::string("{ x\0y } z", 9));
  EXPECT_EQ(c.NextNoJunk(), tk_Identifier);
  EXPECT_EQ(c.GetTokString(), "z");
}

TEST(Tokenizer, StringErrors) {
  EXPECT_EQ(Raised<Exception>([] { TZaroTokenizerString("'abc\nx'").Next(); }), "EOL while scanning string literal at line 1, column 1");
  // The open string lies one token ahead, and scanning looks no further than the token asked for,
  // so nothing is raised yet.
  EXPECT_EQ(Raised<Exception>([] { TZaroTokenizerString("x 'abc").NextNoJunk(); }), "<nothing raised>");
  EXPECT_EQ(Raised<Exception>([] {
              TZaroTokenizerString t("x 'abc");
              t.NextNoJunk();
              t.NextNoJunk();
            }),
            "EOL while scanning string literal at line 1, column 3");
  // A double-quoted string may run over line breaks, so it fails at the end of the document, while
  // a single-quoted one fails with EOL, even where the text simply ends as above.
  EXPECT_EQ(Raised<Exception>([] { TZaroTokenizerString("\"abc\n").Next(); }), "EOF while scanning string literal at line 1, column 1");
}

TEST(Tokenizer, Comments) {
  const char* comments[] = {"{ a }", "(* a *)", "// a", "/* a */", "(**)", "/**/", "/*/ x */", "{ unterminated",
                            "(* unterminated", "/* unterminated", "{}", "(* a\n*)"};
  for (const char* c : comments) {
    TZaroTokenizerString t(c);
    EXPECT_EQ(t.Next(), tk_Comment) << c;
    EXPECT_EQ(t.GetTokString(), c) << c;
    EXPECT_EQ(t.Next(), tk_NULL) << c;
  }
  TZaroTokenizerString line("// a\nb");
  EXPECT_EQ(line.Next(), tk_Comment);
  EXPECT_EQ(line.GetTokString(), "// a");
  EXPECT_EQ(line.NextNoJunk(), tk_Identifier);
}

struct RecordedDirective {
  std::string name, argument;
};

TEST(Tokenizer, Directives) {
  EXPECT_EQ(Raised<Exception>([] { TZaroTokenizerString("{$X}").Next(); }), "Unknown compiler directive at line 1, column 1");
  EXPECT_EQ(Raised<Exception>([] { TZaroTokenizerString("(*$X*)").Next(); }), "Unknown compiler directive at line 1, column 1");
  struct Case {
    const char* text;
    const char* name;
    const char* argument;
  };
  // The name keeps its spelling, and the argument is the text between the blank after the name and
  // the closing bracket, empty when there is none.
  const Case cases[] = {
      {"{$DEFINE FOO}", "DEFINE", "FOO"},
      {"{$MODE}", "MODE", ""},
      {"(*$I foo.inc*)", "I", "foo.inc"},
      {"{$if a b}", "if", "a b"},
      {"{$Record 1}", "Record", "1"},
  };
  for (const Case& c : cases) {
    std::vector<RecordedDirective> seen;
    TZaroTokenizerString t(c.text);
    t.OnHandleDirective = [&](TZaroTokenizerBase* s, const std::string& n, const std::string& a) {
      EXPECT_EQ(s, &t);
      seen.push_back({n, a});
      return true;
    };
    EXPECT_EQ(t.Next(), tk_Directive) << c.text;
    ASSERT_EQ(seen.size(), 1u) << c.text;
    EXPECT_EQ(seen[0].name, c.name);
    EXPECT_EQ(seen[0].argument, c.argument);
    EXPECT_EQ(t.Next(), tk_NULL) << c.text;
  }
  std::vector<RecordedDirective> seen;
  TZaroTokenizerString t("{$DEFINE A(1)}");
  t.OnHandleDirective = [&](TZaroTokenizerBase*, const std::string& n, const std::string& a) {
    seen.push_back({n, a});
    return true;
  };
  // The argument starts at A in column 10. The handler has already run when the check for the
  // closing bracket fails, so seen holds one entry although Next raises.
  EXPECT_EQ(Raised<Exception>([&] { t.Next(); }), "Found unexpected token \"Identifier\", expected \"}\" at line 1, column 10");
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].argument, "A(1");
  // A handler that refuses, a handler that raises, a bad name.
  TZaroTokenizerString r("x {$NOPE 1}");
  r.OnHandleDirective = [](TZaroTokenizerBase*, const std::string&, const std::string&) { return false; };
  r.Next();
  r.Next();
  // The two calls above pass x and the blank; a handler returning false then gives the
  // unknown-directive error, placed at the argument in column 10.
  EXPECT_EQ(Raised<Exception>([&] { r.Next(); }), "Unknown compiler directive at line 1, column 10");
  TZaroTokenizerString h("{$X 1}");
  h.OnHandleDirective = [](TZaroTokenizerBase*, const std::string&, const std::string&) -> bool {
    throw EConvertError("handler says no");
  };
  EXPECT_EQ(Raised<Exception>([&] { h.Next(); }), "handler says no");
  TZaroTokenizerString h2("{$X (1)}");
  h2.OnHandleDirective = [](TZaroTokenizerBase*, const std::string&, const std::string&) -> bool {
    throw EConvertError("handler says no");
  };
  // Where the argument is also malformed, the syntax error at "(" in column 5 wins over the
  // handler's own exception.
  EXPECT_EQ(Raised<Exception>([&] { h2.Next(); }), "Found unexpected token \"ParenthesisOpen\", expected \"}\" at line 1, column 5");
  TZaroTokenizerString bad("{$and}");
  bad.OnHandleDirective = [](TZaroTokenizerBase*, const std::string&, const std::string&) { return true; };
  // "and" scans as an operator and is refused as a name, whatever the handler would answer; "if"
  // and "Record" were accepted above.
  EXPECT_EQ(Raised<Exception>([&] { bad.Next(); }), "Found unexpected token \"op_AND\" at line 1, column 3");
  // A first-chance parser that consumes the directive.
  TZaroTokenizerString p("{$ZZ}x");
  // Compare moves past what it matches, so a true result here means the text is already consumed.
  // The longer form is tried first, since the shorter one would also match and stop before the
  // brace.
  p.OnParseDirective = [](TZaroTokenizerBase* s) { return s->Compare("$ZZ}") || s->Compare("$ZZ"); };
  EXPECT_EQ(p.NextNoJunk(), tk_Identifier);
  EXPECT_EQ(p.GetTokString(), "x");
}

TEST(Tokenizer, DeeplyNestedDirectivesAreRefused) {
  std::string text;
  // Each "{$X " opens a directive inside the argument of the one before. Such depth must end in an
  // error, since unbounded recursion would exhaust the stack; which message comes is left open.
  for (int i = 0; i < 10000; ++i) text += "{$X ";
  TZaroTokenizerString t(text);
  t.OnHandleDirective = [](TZaroTokenizerBase*, const std::string&, const std::string&) { return true; };
  EXPECT_NE(Raised<Exception>([&] { t.Next(); }), "<nothing raised>");
}

TEST(Tokenizer, Expect) {
  TZaroTokenizerString t("x");
  // The second argument reads a token before checking and the third reads on after a match. The
  // single-token form quotes the found text and the kind it wanted; the set form below names only
  // the found kind.
  EXPECT_EQ(Raised<Exception>([&] { t.Expect(tk_sym_SemiColon, true, false); }),
            "Found unexpected token \"x\", expected \"SemiColon\" at line 1, column 1");
  TZaroTokenizerString u("x");
  EXPECT_EQ(Raised<Exception>([&] { u.Expect(EParserTokenSet{tk_sym_SemiColon, tk_sym_Comma}, true, false); }),
            "Found unexpected token \"Identifier\" at line 1, column 1");
  TZaroTokenizerString v("a ; b");
  EXPECT_EQ(v.Expect(tk_Identifier, true, true), tk_Identifier);
  EXPECT_EQ(v.Tok(), tk_sym_SemiColon);
  EXPECT_EQ(v.Expect(EParserTokenSet{tk_sym_SemiColon}, false, true), tk_sym_SemiColon);
  EXPECT_EQ(v.GetTokString(), "b");
}

TEST(Tokenizer, PeekRestoresEverything) {
  TZaroTokenizerString t("a {c}\n  (* d\n *) b 'x");
  t.Next();
  auto same = [&](const TTokenizerState& s) {
    TTokenizerState n = t.getState();
    EXPECT_EQ(n.Tok, s.Tok);
    EXPECT_EQ(n.LastTok, s.LastTok);
    EXPECT_EQ(n.Pos, s.Pos);
    EXPECT_EQ(n.TokStart, s.TokStart);
    EXPECT_EQ(n.InPeek, s.InPeek);
    EXPECT_EQ(n.Line, s.Line);
    EXPECT_EQ(n.LineStart, s.LineStart);
    EXPECT_EQ(n.TokLine, s.TokLine);
  };
  TTokenizerState s = t.getState();
  EXPECT_EQ(t.Peek(), tk_WhiteSpace);
  same(s);
  EXPECT_EQ(t.PeekNoWhiteSpace(), tk_Comment);
  same(s);
  EXPECT_EQ(t.PeekNoJunk(), tk_Identifier);
  same(s);
  EXPECT_FALSE(t.InPeek());
  EXPECT_EQ(t.NextNoJunk(), tk_Identifier);
  EXPECT_EQ(t.GetDocPos().Line, 3u);
  s = t.getState();
  // A peek that ends in an exception must restore the state as well, hence the comparison after
  // it.
  EXPECT_THROW(t.PeekNoJunk(), zrException);  // the unterminated string ahead
  same(s);
}

TEST(Tokenizer, InPeekSeenByHandlers) {
  TZaroTokenizerString t("a {$X} b");
  std::vector<bool> inPeek;
  t.OnHandleDirective = [&](TZaroTokenizerBase* s, const std::string&, const std::string&) {
    inPeek.push_back(s->InPeek());
    return true;
  };
  t.Next();
  EXPECT_EQ(t.PeekNoJunk(), tk_Identifier);
  EXPECT_EQ(t.NextNoJunk(), tk_Identifier);
  // The directive is scanned twice, first by the peek and then for real, so its handler runs
  // twice; InPeek lets it tell the two apart.
  EXPECT_EQ(inPeek, (std::vector<bool>{true, false}));
}

// Exposes the scan position, as a first-chance directive parser moves it.
struct TPositionedTokenizer : TZaroTokenizerString {
  using TZaroTokenizerString::TZaroTokenizerString;
  using TZaroTokenizerBase::SetScanPos;
};

TEST(Tokenizer, CompareAndSetPos) {
  TPositionedTokenizer t("x begin;");
  EXPECT_FALSE(t.Compare("BEGIN"));  // before the first token
  // Compare starts at the character at Pos and, on a match, leaves Pos on the last matched one:
  // "BEGIN" from 2 ends at 6. A failed match leaves Pos alone. Letter case is ignored.
  t.SetScanPos(2);
  EXPECT_TRUE(t.Compare("BEGIN"));
  EXPECT_EQ(t.Pos(), 6);
  EXPECT_EQ(t.GetCurChar(), 'n');
  EXPECT_FALSE(t.Compare("n;x"));  // runs past the end
  EXPECT_FALSE(t.Compare("m"));
  EXPECT_EQ(t.Pos(), 6);
  EXPECT_FALSE(t.Compare(""));
  EXPECT_TRUE(t.Compare("N;"));
  EXPECT_EQ(t.Pos(), 7);
  EXPECT_EQ(t.Next(), tk_NULL);
  // SetPos makes the token that begins there current.
  t.SetPos(2);
  EXPECT_EQ(t.Tok(), tk_kw_Begin);
  EXPECT_EQ(t.TokStart(), 2);
  EXPECT_EQ(t.Pos(), 6);
  EXPECT_EQ(t.GetTokString(), "begin");
  // GetChar counts from Pos, here 6: 1 gives index 7, while 2 and -7 fall outside the text and
  // give 0.
  EXPECT_EQ(t.GetChar(1), ';');
  EXPECT_EQ(t.GetChar(2), 0);
  EXPECT_EQ(t.GetChar(-7), 0);
}

TEST(Tokenizer, TempRollBackRescansWithTheSamePosition) {
  TZaroTokenizerString t("a\n\"x\ny\" b\nc");
  t.NextNoJunk();
  EXPECT_EQ(t.NextNoJunk(), tk_typ_HereString);
  TDocPos p = t.GetDocPos();
  EXPECT_EQ(t.tempRollBack(), tk_typ_HereString);
  // The rolled-back token spans a line break, so the line count must go back too, or this second
  // scan would report a later line.
  EXPECT_EQ(t.Next(), tk_typ_HereString);
  EXPECT_EQ(t.GetDocPos(), p);
  EXPECT_EQ(t.NextNoJunk(), tk_Identifier);
  EXPECT_EQ(t.GetDocPos().Line, 3u);
  EXPECT_EQ(t.GetDocPos().Col, 4u);
  EXPECT_EQ(t.NextNoJunk(), tk_Identifier);
  EXPECT_EQ(t.GetDocPos().Line, 4u);
  EXPECT_EQ(t.GetDocPos().Col, 1u);
}

TEST(Tokenizer, PositionsAfterMultiLineTokens) {
  TZaroTokenizerString t("(* a\nb *) x");
  EXPECT_EQ(t.NextNoJunk(), tk_Identifier);
  EXPECT_EQ(t.GetDocPos().Line, 2u);
  EXPECT_EQ(t.GetDocPos().Col, 6u);
  TZaroTokenizerString h("  \"1\n2\n3\" q");
  EXPECT_EQ(h.NextNoJunk(), tk_typ_HereString);
  EXPECT_EQ(h.GetDocPos().Line, 1u);
  EXPECT_EQ(h.GetDocPos().Col, 3u);
  EXPECT_EQ(h.NextNoJunk(), tk_Identifier);
  EXPECT_EQ(h.GetDocPos().Line, 3u);
  EXPECT_EQ(h.GetDocPos().Col, 4u);
  TZaroTokenizerString d("{$X a\r\nb} y");
  d.OnHandleDirective = [](TZaroTokenizerBase*, const std::string&, const std::string& a) {
    EXPECT_EQ(a, "a\r\nb");
    return true;
  };
  EXPECT_EQ(d.NextNoJunk(), tk_Identifier);
  EXPECT_EQ(d.GetDocPos().Line, 2u);
  EXPECT_EQ(d.GetDocPos().Col, 4u);
  TZaroTokenizerString l("`a\r\rb` z");
  l.SetOptions(ECompilerOptionsSet{lcoLooseSyntax});
  EXPECT_EQ(l.NextNoJunk(), tk_typ_String);
  EXPECT_EQ(l.NextNoJunk(), tk_Identifier);
  EXPECT_EQ(l.GetDocPos().Line, 3u);
  EXPECT_EQ(l.GetDocPos().Col, 4u);
}

TEST(Tokenizer, OverrideAndNullPositions) {
  TZaroTokenizerString t("a b");
  TDocPos fixed{9, 8, "over.p"};
  t.OverridePos = &fixed;
  t.NextNoJunk();
  EXPECT_EQ(t.GetDocPos(), fixed);
  t.NextNoJunk();
  EXPECT_EQ(t.GetDocPos(), fixed);
  TZaroTokenizerString n("a b");
  n.NullPos.FileName = "null.p";
  n.NextNoJunk();
  n.NextNoJunk();
  // A tokenizer with no file name of its own takes it from NullPos; line and column still come
  // from the scan.
  EXPECT_EQ(n.GetDocPos(), (TDocPos{1, 3, "null.p"}));
  TZaroTokenizerString f("a b", "own.p");
  f.NullPos = TDocPos{10, 5, "null.p"};
  f.NextNoJunk();
  // NullPos gives the position of the document's first character, so the first token is at 10:5.
  // The tokenizer's own file name takes precedence.
  EXPECT_EQ(f.GetDocPos(), (TDocPos{10, 5, "own.p"}));
}

TEST(Tokenizer, LineEndsGiveTheSamePositions) {
  const char* texts[] = {"a\n  b\n\nc := 1;\n", "a\r\n  b\r\n\r\nc := 1;\r\n", "a\r  b\r\rc := 1;\r"};
  std::string reference;
  for (const char* text : texts) {
    TZaroTokenizerString t(text);
    std::string listing;
    for (EParserToken k = t.NextNoJunk(); k != tk_NULL; k = t.NextNoJunk()) {
      TDocPos p = t.GetDocPos();
      listing += ZaroTokenToString(k) + "@" + std::to_string(p.Line) + ":" + std::to_string(p.Col) + " ";
    }
    if (reference.empty()) reference = listing;
    EXPECT_EQ(listing, reference) << text;
  }
  // Fixes the absolute positions, since the loop alone would accept three listings that were wrong
  // in the same way.
  EXPECT_EQ(reference, "Identifier@1:1 Identifier@2:3 Identifier@4:1 op_Assign@4:3 Integer@4:6 SemiColon@4:7 ");
}

// NextNonBlank passes blanks and line breaks as Next does one token at a
// time: the same tokens at the same positions, the same line count and the
// same state after each, the end of the document included.
TEST(Tokenizer, NextNonBlankAgreesWithNextTokenByToken) {
  const char* texts[] = {
      "",
      "   ",
      "\n\r\n\r",
      "  x := x + 1;\n  y := 2;\n",
      "a\r\n\t b\r\rc{ note }\n d (* two\nlines *) e // rest\n\tf",
      "\t\t'str'  #65 \r\n$1F 0b101\r   1.5e3\n",
      "x\r",
      "x\r\n",
      "x \t",
  };
  for (const char* text : texts) {
    TZaroTokenizerString one(text), skip(text);
    for (int guard = 0; guard < 100; ++guard) {
      EParserToken k;
      do k = one.Next();
      while (k == tk_WhiteSpace || k == tk_NewLine);
      EParserToken s = skip.NextNonBlank();
      ASSERT_EQ(ZaroTokenToString(s), ZaroTokenToString(k)) << text << " token " << guard;
      ASSERT_EQ(skip.GetDocPos(), one.GetDocPos()) << text << " token " << guard;
      ASSERT_EQ(skip.Pos(), one.Pos()) << text << " token " << guard;
      ASSERT_EQ(skip.TokStart(), one.TokStart()) << text << " token " << guard;
      ASSERT_EQ(skip.LineCount(), one.LineCount()) << text << " token " << guard;
      ASSERT_EQ(skip.GetTokView(), one.GetTokView()) << text << " token " << guard;
      ASSERT_EQ(skip.LastTok(), one.LastTok()) << text << " token " << guard;
      // Leaves only after the comparisons, so the state at the end of the document is checked too.
      if (k == tk_NULL) break;
    }
  }
}

class TokenizerFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The seed and this fixture's address go into the name to keep tests from sharing a directory,
    // as TearDown deletes the whole of it.
    dir_ = std::filesystem::temp_directory_path() /
           ("vantrel_tok_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
            std::to_string(reinterpret_cast<uintptr_t>(this)));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& bytes) {
    std::filesystem::path p = dir_ / name;
    // Binary mode keeps the line ends exactly as given, and the temporary stream closes at the end
    // of the statement, so the file is complete before it is opened for reading.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
  std::filesystem::path dir_;
};

TEST_F(TokenizerFileTest, LinesBecomeLineFeeds) {
  struct Case {
    std::string bytes, doc;
  };
  // Each line end becomes one line feed, with CR LF counted as one, and a last line without a line
  // end is given one, so "a" gains a line feed. An empty file stays empty. CR CR LF is a lone CR
  // and then a CR LF, hence two.
  const Case cases[] = {
      {"", ""},
      {"a", "a\n"},
      {"a\r\nb\r\n", "a\nb\n"},
      {"a\rb", "a\nb\n"},
      {"a\n\n", "a\n\n"},
      {"\r\n", "\n"},
      {"\r\r\n", "\n\n"},
      {"\n\r", "\n\n"},
      {"ab\r\n\rcd\r", "ab\n\ncd\n"},
      {"\r", "\n"},
  };
  int i = 0;
  for (const Case& c : cases) {
    std::string name = Write("f" + std::to_string(i++) + ".p", c.bytes);
    TZaroTokenizerFile t(name);
    EXPECT_EQ(t.Doc(), c.doc);
    EXPECT_EQ(t.Len(), static_cast<int32_t>(c.doc.size()));
    EXPECT_EQ(t.FileName().str(), name);
  }
  std::string crlf = Write("crlf.p", "x :=\r\n  'a';\r\n");
  TZaroTokenizerFile t(std::u16string(crlf.begin(), crlf.end()));
  t.NextNoJunk();
  t.NextNoJunk();
  EXPECT_EQ(t.NextNoJunk(), tk_typ_String);
  EXPECT_EQ(t.GetDocPos(), (TDocPos{2, 3, crlf}));
}

TEST_F(TokenizerFileTest, MissingFile) {
  std::string name = (dir_ / "missing.p").string();
  try {
    TZaroTokenizerFile t(name);
    FAIL();
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "File not found");
  }
}

// Each fixtures/engine/base/tokens/NAME.p with NAME.tokens (the listing DumpTokens
// gives, strict syntax) and optionally NAME.loose.tokens (loose syntax).
TEST(Tokenizer, ListingFixtures) {
  std::filesystem::path dir = std::filesystem::path(VANTREL_TEST_DATA) / "engine/base/tokens";
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".p") continue;
    ++files;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (bool loose : {false, true}) {
      std::filesystem::path expected = entry.path();
      expected.replace_extension(loose ? ".loose.tokens" : ".tokens");
      // A missing listing skips only that syntax, so a fixture may cover strict, loose or both.
      if (!std::filesystem::exists(expected)) continue;
      std::ifstream ein(expected, std::ios::binary);
      std::string want((std::istreambuf_iterator<char>(ein)), std::istreambuf_iterator<char>());
      TZaroTokenizerString t(text);
      std::string got;
      DumpTokens(t, TTokenDumpOptions{loose, false}, got);
      EXPECT_EQ(got, want) << expected;
    }
  }
  // An empty directory would otherwise pass without testing anything.
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace vantrel
