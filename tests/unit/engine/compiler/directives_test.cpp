#include "engine/compiler/directives.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/base/exceptions.h"

namespace vantrel {
namespace {

// A compiler stand-in: a tokenizer stack, options and a reader that returns
// the significant tokens the way the parser sees them.
class FakeHost : public IZaroDirectiveHost {
 public:
  FakeHost() : D(*this) { D.Output = &Out; }
  ~FakeHost() override {
    for (TZaroTokenizerBase* t : Slots) delete t;
  }

  TDocPos DirectiveCompilerPos() override {
    TZaroTokenizerBase* t = DirectiveTokenizerAt(Index);
    return t ? t->GetDocPos() : TDocPos();
  }
  ECompilerOptionsSet& DirectiveOptions() override { return Options; }
  uint8_t& DirectivePackRecords() override { return Pack; }
  void DirectiveSetHasHintDefine(bool Value) override { HasHintDefine = Value; }
  bool DirectiveHasDeclaration(const std::string& Name) override { return Name == "Declared"; }
  int32_t DirectiveTokenizerIndex() override { return Index; }
  TZaroTokenizerBase* DirectiveTokenizerAt(int32_t I) override {
    return I >= 0 && I < static_cast<int32_t>(Slots.size()) ? Slots[static_cast<std::size_t>(I)] : nullptr;
  }
  void DirectivePushTokenizer(TZaroTokenizerBase* T) override {
    std::size_t slot = static_cast<std::size_t>(Index + 1);
    if (slot < Slots.size()) {
      if (Slots[slot] != T) delete Slots[slot];
      Slots[slot] = T;
    } else {
      Slots.push_back(T);
    }
    ++Index;
  }

  void Start(const std::string& Text, const std::string& FileName = "main.p") {
    auto* t = new TZaroTokenizerString(Text, FileName);
    D.Install(t);
    Slots.push_back(t);
    Index = 0;
  }
  void StartFile(const std::string& FileName) {
    auto* t = new TZaroTokenizerFile(FileName);
    D.Install(t);
    Slots.push_back(t);
    Index = 0;
  }

  EParserToken Next() {
    for (;;) {
      TZaroTokenizerBase* t = Slots[static_cast<std::size_t>(Index)];
      EParserToken tok = t->Next();
      while (tok == tk_NULL && Index > 0) {
        delete Slots[static_cast<std::size_t>(Index)];
        Slots[static_cast<std::size_t>(Index)] = nullptr;
        --Index;
        t = Slots[static_cast<std::size_t>(Index)];
        tok = t->Next();
      }
      if (tok == tk_NULL) return tok;
      if (tok == tk_Comment || tok == tk_Directive || tok == tk_WhiteSpace || tok == tk_NewLine || D.InIgnore())
        continue;
      return tok;
    }
  }
  // The significant tokens' texts, joined by blanks.
  std::string ReadAll() {
    std::string r;
    while (Next() != tk_NULL) {
      if (!r.empty()) r += ' ';
      r += Slots[static_cast<std::size_t>(Index)]->GetTokString();
    }
    return r;
  }
  std::string Run(const std::string& Text) {
    Start(Text);
    return ReadAll();
  }
  // The message of the engine error reading Text raises.
  std::string Error(const std::string& Text) {
    try {
      Start(Text);
      ReadAll();
      D.CheckAfterCompile();
    } catch (const zrException& e) {
      return e.Message();
    }
    return "(no error)";
  }

  std::vector<TZaroTokenizerBase*> Slots;
  int32_t Index = -1;
  ECompilerOptionsSet Options;
  uint8_t Pack = 8;
  bool HasHintDefine = false;
  std::ostringstream Out;
  TDirectives D;
};

TEST(Directives, Conditionals) {
  struct Case {
    const char* Source;
    const char* Tokens;
  } cases[] = {
      {"{$define X}{$ifdef X}A{$else}B{$endif}", "A"},
      {"{$define X}{$ifndef X}A{$else}B{$endif}", "B"},
      {"{$ifdef NOPE}{$ifdef NOPE2}A{$else}B{$endif}{$endif}C", "C"},
      {"{$define X}{$ifdef X}A{$else}B{$else}C{$endif}", "A C"},
      {"{$ifdef NOPE}{$frobnicate}{$endif}D", "D"},
      {"{$IFDEF x}A{$ENDIF}{$define x}{$ifdef X}B{$endif}", "B"},  // case-insensitive
      {"{$define X}{$undef X}{$ifdef X}A{$else}B{$endif}", "B"},
      {"{$ifdecl Declared}A{$endif}{$ifndecl Declared}B{$endif}{$ifndecl Other}C{$endif}", "A C"},
      {"{$ifdef NOPE}{$define Y}{$R+}{$endif}{$ifdef Y}A{$endif}{$ifopt R+}B{$endif}", ""},
      {"{$ifdef booleval}A{$endif}{$B+}{$ifdef BOOLEVAL}B{$endif}", "B"},
  };
  for (const Case& c : cases) {
    FakeHost h;
    EXPECT_EQ(h.Run(c.Source), c.Tokens) << c.Source;
    EXPECT_EQ(h.D.ConditionalCount(), 0u) << c.Source;
  }
}

TEST(Directives, ConditionalErrors) {
  struct Case {
    const char* Source;
    const char* Message;
  } cases[] = {
      {"A {$frobnicate}", "Unknown compiler directive"},
      {"{$else}", "Found conditional without matching opening statement"},
      {"{$endif}", "Found conditional without matching opening statement"},
      {"\n  {$ifdef X} A", "Conditional statement not properly closed at line 2, column 3 in file \"main.p\""},
  };
  for (const Case& c : cases) {
    FakeHost h;
    EXPECT_EQ(h.Error(c.Source).rfind(c.Message, 0), 0u) << c.Source << ": " << h.Error(c.Source);
  }
}

TEST(Directives, OptionSwitchesAddTheirWordToTheBaseListOnly) {
  FakeHost h;
  EXPECT_EQ(h.Run("{$RANGECHECKS ON}{$ifdef RANGECHECKS_ON}A{$endif}{$ifopt R+}B{$endif}"), "B");
  EXPECT_TRUE(h.Options.Contains(lcoRangeCheck));
  EXPECT_TRUE(h.D.BaseDefines().Has("RANGECHECKS_ON"));
  h.D.Reset();
  EXPECT_TRUE(h.D.HasDefine("rangechecks_on"));
  // Switching off adds the word too.
  FakeHost off;
  off.Run("{$hints off}");
  EXPECT_TRUE(off.D.BaseDefines().Has("HINTS_ON"));
}

TEST(Directives, IfOptKnowsOnlyTheLetters) {
  FakeHost h;
  h.Options.Include(lcoRangeCheck);
  EXPECT_EQ(h.Run("{$ifopt R+}A{$endif}{$ifopt $R+}B{$endif}{$ifopt rangechecks+}C{$endif}"
                  "{$ifopt r-}D{$endif}{$ifnopt r-}E{$endif}{$ifopt q+}F{$endif}"),
            "A B E");
}

TEST(Directives, OptionSwitchForms) {
  FakeHost h;
  h.Run("{$A+}{$booleval on}{$C ON}{$x+}{$x-}{$Z+}{$Z -}");
  EXPECT_TRUE(h.Options.Contains(lcoAssertions));
  EXPECT_TRUE(h.Options.Contains(lcoShortCircuit));
  EXPECT_TRUE(h.Options.Contains(lcoCOperators));
  EXPECT_FALSE(h.Options.Contains(lcoLooseSyntax));
  EXPECT_FALSE(h.Options.Contains(lcoContinueCase));
}

TEST(Directives, HintFlagFollowsTheLastSwitch) {
  FakeHost a;
  a.Run("{$HINTS ON}{$R+}");
  EXPECT_FALSE(a.HasHintDefine);
  FakeHost b;
  b.Run("{$R+}{$HINTS OFF}");
  EXPECT_TRUE(b.HasHintDefine);
}

TEST(Directives, DefinesMacrosAndAlignmentErrors) {
  {
    FakeHost h;
    EXPECT_EQ(h.Run("{$define N := 42}{$macro N} + 1"), "42 + 1");
  }
  struct Case {
    const char* Source;
    const char* Message;
  } cases[] = {
      {"{$define M}{$macro M}", "Unknown declaration \"M\""},
      {"{$macro Missing}", "Unknown declaration \"Missing\""},
      {"{$define := 3}", "Invalid evaluation"},
      {"{$R maybe}", "Invalid condition"},
      {"{$align 3}", "Invalid condition"},
      {"{$align x}", "Invalid condition"},
  };
  for (const Case& c : cases) {
    FakeHost h;
    EXPECT_EQ(h.Error(c.Source).rfind(c.Message, 0), 0u) << c.Source << ": " << h.Error(c.Source);
    EXPECT_FALSE(h.D.BaseDefines().Has("RANGECHECKS_ON")) << c.Source;
  }
}

TEST(Directives, AlignmentAndShowOpts) {
  struct Case {
    const char* Source;
    uint8_t Pack;
  } cases[] = {{"{$align off}", 1}, {"{$align on}", 8}, {"{$align 16}", 16}, {"{$a2}", 2},
               {"{$align4}", 4},     {"{$A16}", 16}};
  for (const Case& c : cases) {
    FakeHost h;
    h.Pack = 0;
    h.Run(c.Source);
    EXPECT_EQ(h.Pack, c.Pack) << c.Source;
  }
  FakeHost h;
  h.Run("{$align off}{$R+}{$b+}{$showopts}");
  EXPECT_EQ(h.Out.str(), "$A-,$B+,$C-,$D-,$F-,$J-,$L-,$M-,$O-,$P-,$R+,$S-,$X-,$Z-,align to byte\n");
  FakeHost on;
  on.Run("{$align on}{$showopts}");
  EXPECT_TRUE(on.D.BaseDefines().Has("ALIGN_ON"));
  EXPECT_NE(on.Out.str().find(",align on 8\n"), std::string::npos);
}

TEST(Directives, Messages) {
  FakeHost h;
  h.Run("{$note  plain text }{$u xrest}{$info  'quoted' }{$mode objfpc}");
  EXPECT_EQ(h.Out.str(), "plain text \nrest\nquoted\n");
}

TEST(Directives, StopAndWaitGoThroughTheirHooks) {
  FakeHost h;
  int stops = 0, waits = 0;
  h.D.OnStop = [&] { ++stops; };
  h.D.OnWait = [&] { ++waits; };
  EXPECT_EQ(h.Run("A{$stop}{$wait}B"), "A B");
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(waits, 1);
}

TEST(Directives, HostSeesEveryDirectiveFirst) {
  FakeHost h;
  std::vector<std::string> seen;
  h.D.OnHandleDirective = [&](TZaroCompiler*, const std::string& d, const std::string& a, bool, bool ignoring) {
    seen.push_back(d + "|" + a + (ignoring ? "|ign" : ""));
    return d == "Custom";
  };
  EXPECT_EQ(h.Run("{$Custom arg}{$ifdef NOPE}{$frob}{$endif}X"), "X");
  EXPECT_EQ(seen, (std::vector<std::string>{"Custom|arg", "ifdef|NOPE", "frob||ign", "endif||ign"}));
}

TEST(Directives, DefineListSnapshotsAreCopyOnWrite) {
  FakeHost h;
  h.Start("");
  h.D.MutableDefines().Set("A", "1");
  TDirectiveState s = h.D.GetState();
  h.D.PushConditional(true, TDocPos());
  h.D.MutableDefines().Set("A", "2");
  h.D.MutableDefines().Add("B");
  EXPECT_EQ(*s.Defines->Value("A"), "1");
  EXPECT_FALSE(s.Defines->Has("B"));
  h.D.SetState(s);
  EXPECT_EQ(*h.D.Defines().Value("A"), "1");
  EXPECT_EQ(h.D.ConditionalCount(), 0u);
  EXPECT_EQ(h.D.Defines().Text(), "A=1\n");
}

// Include fixtures in a fresh temporary folder; the working directory is
// left alone, so relative names are found beside the including file.
class IncludeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vantrel_incXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    Dir = tmpl;
  }
  void TearDown() override { std::filesystem::remove_all(Dir); }
  void Write(const std::string& Name, const std::string& Text) {
    std::filesystem::create_directories(std::filesystem::path(Dir + "/" + Name).parent_path());
    std::ofstream(Dir + "/" + Name) << Text;
  }
  std::string Run(FakeHost& h, const std::string& Main) {
    Write("main.p", Main);
    h.StartFile(Dir + "/main.p");
    return h.ReadAll();
  }
  std::string Dir;
};

TEST_F(IncludeTest, QuotedNamesBesideTheIncludingFile) {
  Write("a.inc", "A1 A2");
  FakeHost h;
  EXPECT_EQ(Run(h, "X {$include ' a.inc '} Y {$i \"a.inc\"} Z"), "X A1 A2 Y A1 A2 Z");
  EXPECT_TRUE(h.D.BaseDefines().Has("A.INC"));
  ASSERT_EQ(h.D.Includes().size(), 1u);
  EXPECT_EQ(h.D.Includes()[0], Dir + "/a.inc");
}

TEST_F(IncludeTest, IncludeOnceAndPlainInclude) {
  Write("a.inc", "A");
  FakeHost once;
  EXPECT_EQ(Run(once, "{$include_once a.inc}{$include_once a.inc}B"), "A B");
  FakeHost twice;
  EXPECT_EQ(Run(twice, "{$include a.inc}{$include a.inc}B"), "A A B");
  FakeHost sw;
  EXPECT_EQ(Run(sw, "{$i +}{$i -}{$i on}B"), "B");
}

TEST_F(IncludeTest, NestedIncludesSearchDownTheStack) {
  // sub/b.inc includes c.inc, which lies beside main.p only.
  Write("sub/b.inc", "B {$include c.inc} B2");
  Write("c.inc", "C");
  FakeHost h;
  EXPECT_EQ(Run(h, "{$include sub/b.inc} M"), "B C B2 M");
}

TEST_F(IncludeTest, BesideTheIncludingFileBeforeTheWorkingFolder) {
  // The working folder holds files of the same names: the ones beside the
  // including file win, at every level, from whatever folder the compile
  // is started.
  Write("a.inc", "RIGHT {$include sub/b.inc}");
  Write("sub/b.inc", "{$include w.inc}");
  Write("sub/w.inc", "SUB");
  Write("w.inc", "MAIN");
  Write("cwd/a.inc", "WRONG");
  Write("cwd/sub/b.inc", "WRONG");
  const std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(Dir + "/cwd");
  FakeHost h;
  std::string text;
  try {
    text = Run(h, "{$include a.inc} M");
  } catch (...) {
    std::filesystem::current_path(old);
    throw;
  }
  std::filesystem::current_path(old);
  EXPECT_EQ(text, "RIGHT SUB M");
  // Only what no including file's folder holds comes from the working one.
  Write("cwd/only.inc", "CWD");
  std::filesystem::current_path(Dir + "/cwd");
  FakeHost w;
  try {
    text = Run(w, "{$include only.inc} M");
  } catch (...) {
    std::filesystem::current_path(old);
    throw;
  }
  std::filesystem::current_path(old);
  EXPECT_EQ(text, "CWD M");
}

TEST_F(IncludeTest, MissingFile) {
  FakeHost h;
  Write("main.p", "{$include nope.inc}");
  h.StartFile(Dir + "/main.p");
  try {
    h.ReadAll();
    FAIL() << "no error";
  } catch (const zrException& e) {
    EXPECT_EQ(std::string(e.Message()).rfind("File \"nope.inc\" not found at line 1, column 1 in file", 0), 0u) << e.Message();
  }
}

TEST_F(IncludeTest, UnguardedSelfIncludeStopsAtTheDepthLimit) {
  Write("self.inc", "S {$include self.inc}");
  FakeHost h;
  Write("main.p", "{$include self.inc}");
  h.StartFile(Dir + "/main.p");
  try {
    h.ReadAll();
    FAIL() << "no error";
  } catch (const zrException& e) {
    EXPECT_EQ(std::string(e.Message()).rfind("Too many nested includes or macros", 0), 0u) << e.Message();
  }
  Write("guard.inc", "{$ifndef G}{$define G}G {$include guard.inc}{$endif}");
  FakeHost g;
  EXPECT_EQ(Run(g, "{$include guard.inc} E"), "G E");
}

TEST_F(IncludeTest, FindFileHookMaySupplyTheText) {
  FakeHost h;
  h.D.OnFindFile = [&](TZaroCompiler*, std::string& Name) -> TZaroTokenizerBase* {
    if (Name != "virtual.inc") return nullptr;
    Name = Dir + "/main.p";  // an existing name, so no search
    return new TZaroTokenizerString("V1 V2", "virtual.inc");
  };
  EXPECT_EQ(Run(h, "{$include virtual.inc} M"), "V1 V2 M");
}

TEST(Directives, TimeAndDateLiterals) {
  FakeHost h;
  h.Start("{$include %time%} {$include %DATE%}");
  ASSERT_EQ(h.Next(), tk_typ_String);
  std::string t = h.Slots[static_cast<std::size_t>(h.Index)]->GetTokString();
  EXPECT_TRUE(std::regex_match(t, std::regex("'\\d\\d:\\d\\d:\\d\\d'"))) << t;
  ASSERT_EQ(h.Next(), tk_typ_String);
  std::string d = h.Slots[static_cast<std::size_t>(h.Index)]->GetTokString();
  EXPECT_TRUE(std::regex_match(d, std::regex("'\\d\\d/\\d\\d/\\d{4}'"))) << d;
}

}  // namespace
}  // namespace vantrel
