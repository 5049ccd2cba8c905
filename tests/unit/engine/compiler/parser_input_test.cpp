/*
 * Exercises the token input that the parser reads from: what it hides, how it looks ahead without
 * lasting effects, how it matches expected tokens, and how it enters and leaves macro texts and
 * include files. Input bundles the compiler fields with the TParserInput that works on them, and
 * ReadAll joins the remaining tokens into one string. Tests of include files write them to a
 * temporary directory and install a file tokenizer themselves.
 */
#include "engine/compiler/parser_input.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "engine/base/exceptions.h"
#include "../error_of.h"

namespace vantrel {
namespace {

// The compiler fields the parser input works on, and the input itself.
struct Input {
  ECompilerOptionsSet Options;
  uint8_t Pack = 8;
  bool HasHintDefine = false;
  // Must come after the fields above: members are built in declaration order, and this one is
  // constructed from them and goes on working on them.
  TParserInput In{Options, Pack, HasHintDefine};

  explicit Input(const std::string& Text = std::string(), const std::string& FileName = "main.p") {
    In.FreeTokenizer = true;
    if (!Text.empty() || !FileName.empty()) In.SetTokenizer(new TZaroTokenizerString(Text, FileName));
  }
  // Significant tokens' texts joined by blanks.
  std::string ReadAll() {
    std::string r;
    // Moves before it reads, so the token that is current at the call is left out.
    while (In.Next() != tk_NULL) {
      if (!r.empty()) r += ' ';
      r += In.TokString();
    }
    return r;
  }
};

using test::ErrorOf;

TEST(ParserInput, JunkAndFalseSectionsAreInvisible) {
  Input i("a { c } (* d *) // e\n  b {$ifdef NOPE} x y {$endif} c");
  EXPECT_EQ(i.ReadAll(), "a b c");
  EXPECT_EQ(i.In.Next(), tk_NULL);  // and it stays at the end
  EXPECT_EQ(i.In.Next(), tk_NULL);
}

TEST(ParserInput, LastTokIsThePreviousSignificantToken) {
  Input i("begin { junk } end");
  EXPECT_EQ(i.In.Next(), tk_kw_Begin);
  EXPECT_EQ(i.In.Next(), tk_kw_End);
  EXPECT_EQ(i.In.GetTokenizer()->LastTok(), tk_kw_Begin);
}

TEST(ParserInput, IsNextConsumesOnlyOnAMatch) {
  Input i("; x");
  EXPECT_TRUE(i.In.IsNext({tk_sym_SemiColon}));
  EXPECT_FALSE(i.In.IsNext({tk_sym_SemiColon}));
  EXPECT_EQ(i.In.Next(), tk_Identifier);
  EXPECT_EQ(i.In.TokString(), "x");
  EXPECT_EQ(i.In.GetTokenizer()->LastTok(), tk_sym_SemiColon);
  EXPECT_FALSE(i.In.GetTokenizer()->InPeek());
}

TEST(ParserInput, PeekConsumesNothingAndUndoesDirectives) {
  Input i("{$define X}{$R+} a b");
  // Both directives have to run for the look-ahead to reach a; their effects are then undone, and
  // Next below runs them again for good.
  EXPECT_EQ(i.In.Peek(), tk_Identifier);
  EXPECT_FALSE(i.In.Directives.HasDefine("X"));
  EXPECT_FALSE(i.Options.Contains(lcoRangeCheck));
  EXPECT_EQ(i.In.Next(), tk_Identifier);
  EXPECT_EQ(i.In.TokString(), "a");
  EXPECT_TRUE(i.In.Directives.HasDefine("X"));
  EXPECT_TRUE(i.Options.Contains(lcoRangeCheck));
}

TEST(ParserInput, FailedLookAheadRestoresTheState) {
  Input i("a {$frobnicate} b");
  EXPECT_EQ(i.In.Next(), tk_Identifier);
  // The error leaves from the middle of a look-ahead, which must still be closed: a stays current
  // and peek mode ends.
  EXPECT_NE(ErrorOf([&] { i.In.Peek(); }).find("Unknown compiler directive"), std::string::npos);
  EXPECT_EQ(i.In.TokString(), "a");
  EXPECT_FALSE(i.In.GetTokenizer()->InPeek());
}

TEST(ParserInput, ExpectMessages) {
  Input i("if a do");
  // The second argument takes the next token first; the third moves on after a match, so the
  // result is the matched token while a is already current.
  EXPECT_EQ(i.In.Expect(tk_kw_If, true, true), tk_kw_If);
  EXPECT_EQ(i.In.TokString(), "a");
  EXPECT_EQ(ErrorOf([&] { i.In.Expect(tk_kw_Then, true, false); }),
            "Found unexpected token \"do\", expected \"Then\" at line 1, column 6 in file \"main.p\"");
  // The failed call above left do current, so this one tests it without reading on. With two
  // tokens to choose from, the message names neither.
  EXPECT_EQ(ErrorOf([&] { i.In.Expect(EParserTokenSet{tk_kw_Then, tk_sym_SemiColon}, false, false); }),
            "Found unexpected token \"Do\" at line 1, column 6 in file \"main.p\"");
  EXPECT_EQ(i.In.Expect(EParserTokenSet{tk_kw_Do, tk_kw_Then}, false, true), tk_kw_Do);
  EXPECT_EQ(i.In.Tok(), tk_NULL);
}

TEST(ParserInput, LooseSemicolons) {
  {
    Input i("a end");
    i.In.Next();
    EXPECT_NE(ErrorOf([&] { i.In.ParseExpressionEnd(tk_sym_SemiColon, true, true); }).find("Found unexpected token"),
              std::string::npos);
  }
  {
    Input i("a end");
    i.Options.Include(lcoLooseSemicolon);
    i.In.Next();
    i.In.ParseExpressionEnd(tk_sym_SemiColon, true, true);
    EXPECT_EQ(i.In.TokString(), "a");  // nothing consumed: no terminator there
    EXPECT_EQ(i.In.Next(), tk_kw_End);
  }
  {
    Input i("a ; end");
    i.Options.Include(lcoLooseSemicolon);
    i.In.Next();
    i.In.ParseExpressionEnd(tk_sym_SemiColon, true, true);
    EXPECT_EQ(i.In.Tok(), tk_kw_End);
  }
}

TEST(ParserInput, MacroTextIsReadInPlace) {
  Input i("{$define N := 4 2}x {$macro N} y");
  EXPECT_EQ(i.ReadAll(), "x 4 2 y");
  EXPECT_EQ(i.In.TokenizerIndex(), 0);
}

class ParserInputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters in place, so this has to be a writable array.
    char tmpl[] = "/tmp/vantrel_pinXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  // The stream is a temporary, closed at the end of the statement, so the text is written out
  // before a tokenizer opens the file.
  void Write(const std::string& Name, const std::string& Text) { std::ofstream(Dir + "/" + Name) << Text; }
  std::string Dir;
};

TEST_F(ParserInputFiles, IncludesThatEndTogether) {
  // b.inc ends exactly where a.inc ends: the main file still goes on.
  Write("a.inc", "A {$include b.inc}");
  Write("b.inc", "B");
  Write("main.p", "{$include a.inc} M ; N");
  Input i("", "");
  i.In.SetTokenizer(new TZaroTokenizerFile(Dir + "/main.p"));
  EXPECT_EQ(i.In.Next(), tk_Identifier);
  EXPECT_EQ(i.In.TokString(), "A");
  // A look-ahead across both ends steps down without losing the includes.
  EXPECT_TRUE(i.In.IsNext({tk_Identifier}));
  // B is current now, so M lies past the ends of both includes; they are put back afterwards,
  // since the calls below cross the same ends again.
  EXPECT_EQ(i.In.Peek(), tk_Identifier);
  EXPECT_FALSE(i.In.IsNext({tk_sym_SemiColon}));
  EXPECT_EQ(i.ReadAll(), "M ; N");
  EXPECT_EQ(i.In.TokenizerIndex(), 0);
}

TEST_F(ParserInputFiles, IncludeOnceSeenInAnUndoneLookAheadIsStillIncluded) {
  Write("a.inc", "A");
  Write("main.p", "x {$include_once a.inc} {$include_once a.inc} M");
  Input i("", "");
  i.In.SetTokenizer(new TZaroTokenizerFile(Dir + "/main.p"));
  EXPECT_EQ(i.In.Next(), tk_Identifier);
  EXPECT_EQ(i.In.Peek(), tk_Identifier);
  // The look-ahead went into a.inc; if its record stayed, the real read would skip the file and
  // give M alone.
  EXPECT_TRUE(i.In.Directives.Includes().empty());
  EXPECT_EQ(i.ReadAll(), "A M");
  EXPECT_EQ(i.In.Directives.Includes().size(), 1u);
}

TEST_F(ParserInputFiles, ResetStackPopsIncludesAndRewindsTheMainFile) {
  Write("a.inc", "A B");
  Write("main.p", "{$include a.inc} M");
  Input i("", "");
  i.In.SetTokenizer(new TZaroTokenizerFile(Dir + "/main.p"));
  i.In.Next();
  EXPECT_EQ(i.In.TokenizerIndex(), 1);
  auto snapshot = i.In.GetState();  // holds a lock on the include
  i.In.ResetStack();
  EXPECT_EQ(i.In.TokenizerIndex(), 0);
  i.In.FreeState(std::move(snapshot));  // the include is freed now
  i.In.Directives.Reset();
  EXPECT_EQ(i.ReadAll(), "A B M");
}

TEST(ParserInput, TokenizerLocks) {
  auto* t = new TZaroTokenizerString("x");
  TParserInput::IncTokenizerLock(t);
  TZaroTokenizerBase* p = t;
  TParserInput::DecTokenizerLock(p, true);  // back to 0: kept
  EXPECT_EQ(p, t);
  TParserInput::DecTokenizerLock(p, false);  // below 0 without freeing
  EXPECT_EQ(p, t);
  // Tag is the lock count, now -1. From 0 the next call goes below zero with freeing allowed: it
  // deletes the tokenizer and nulls p, after which t dangles.
  t->Tag = 0;
  TParserInput::DecTokenizerLock(p, true);
  EXPECT_EQ(p, nullptr);
}

}  // namespace
}  // namespace vantrel
