// A long main block is emitted while it is parsed: the code, the output, the
// messages and the hints stay those of the compile that emits after the
// whole parse.  Each case compiles one script twice, streaming from the
// first statement and not at all, and compares the outcomes.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base_definitions_run_util.h"
#include "code_text.h"
#include "engine/base/engine_layout.h"
#include "engine/vm/opcodes.h"

namespace vantrel::test {
namespace {

// Scripts are compiled and run twice, once with the main block streamed and once without, and
// everything observable must agree. CompileRunWith sets the threshold, collects hints through a
// callback, captures standard output and turns a raised error into text, all gathered in this
// struct. The test then compares code, output, error and hints field by field. Emitted is not
// compared between the two: it proves that the streamed compile really streamed, or held back
// where it has to.
struct TOutcome {
  int32_t Emitted = 0;
  std::string Code;
  std::string Out;
  std::string Error;
  std::vector<std::string> Hints;
};

// A failure keeps what was gathered before it: an error while compiling leaves Code empty, while
// one at run time leaves the code and the output printed up to that point.
TOutcome CompileRunWith(const std::string& Src, int32_t Threshold) {
  TOutcome o;
  const ECompilerOptionsSet kq2Options{0xFAFF};
  auto c = NewBaseCompiler(Src, kq2Options);
  c->MainStream().Threshold = Threshold;
  // The callback writes into o by reference; o is declared before the compiler and so outlives it.
  c->OnHint = [&o](TZaroCompilerBase*, const std::string& Msg) { o.Hints.push_back(Msg); };
  // Text still buffered from before must go out first, or it would land in the captured output.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  try {
    c->Compile(false);
    // The code is taken before the run, so a script that fails at run time still has its code
    // compared.
    o.Code = CodeText(*c);
    c->SetDoContinue(bTrue);
    RunCode(*c, c->Emitter()->Code(), static_cast<std::size_t>(c->Emitter()->CodeLen()));
  } catch (const zrException& e) {
    o.Error = e.Message();
  }
  // Read outside the try block, so that scripts with errors report their streamed statements too.
  o.Emitted = c->MainStream().Emitted();
  std::fflush(stdout);
  o.Out = testing::internal::GetCapturedStdout();
  return o;
}

std::string Repeat(const std::string& S, int N) {
  std::string r;
  for (int i = 0; i < N; ++i) r += S;
  return r;
}

// Fails covers errors at compile time and at run time alike.
struct TStreamCase {
  const char* Name;
  std::string Src;
  bool Fails;
  // The compile streams at least one statement (else none).
  bool Streams;
};

TEST(MainStream, SameCodeOutputAndMessages) {
  // The text opens the main block and leaves it open for each case to finish. Since z starts at 0,
  // a later "x div z" raises at run time.
  const std::string head = "var x, z: Integer; s: string; r: Double;\nbegin\n  x := 0; z := 0; s := '';\n";
  // Streaming is expected to stay off when the block holds a section word, in any case and even in
  // a comment, or a directive. Near misses such as "myvar" or "{ $R+ }" with a space must still
  // stream. In "error at emission, then parsed" the streaming compile can reach the misplaced
  // break before the bad expression is parsed, while the plain one parses everything first; both
  // must still report the same error.
  const TStreamCase cases[] = {
      {"assignments", head + Repeat("  x := x + 1;\n", 40) + "  WriteLn(x);\nend.\n", false, true},
      {"calls and strings",
       head + Repeat("  s := s + IntToStr(x) + ','; x := (x * 3 + 1) mod 7; r := r + x / 2;\n", 20) +
           "  if r > 10 then WriteLn(s, ' ', Length(s));\nend.\n",
       false, true},
      {"control statements",
       head + Repeat("  if x < 10 then x := x + 2 else x := x - 3;\n  while x > 5 do x := x - 1;\n", 15) +
           "  for z := 1 to 3 do s := s + 'a';\n  case x of 1: s := s + 'b'; else s := s + 'c'; end;\n"
           "  try x := x div z; except WriteLn('caught'); end;\n  WriteLn(x, s);\nend.\n",
       false, true},
      {"unused variable hints",
       "var unused1: Integer; x: Integer;\nbegin\n" + Repeat("  x := x + 1;\n", 10) + "  WriteLn(x);\nend.\n",
       false, true},
      {"error at run time", head + Repeat("  x := x + 1;\n", 10) + "  x := x div z;\n  WriteLn(x);\nend.\n", true, true},
      {"error parsed late", head + Repeat("  x := x + 1;\n", 10) + "  x := x + ;\n  WriteLn(x);\nend.\n", true, true},
      {"unknown name late", head + Repeat("  x := x + 1;\n", 10) + "  y := 1;\nend.\n", true, true},
      {"error at emission", head + Repeat("  x := x + 1;\n", 10) + "  break;\n  WriteLn(x);\nend.\n", true, true},
      {"error at emission, then parsed",
       head + Repeat("  x := x + 1;\n", 10) + "  break;\n  x := x + ;\nend.\n", true, true},
      {"routines made by emission and by the parser",
       "type\n  TR = record A: Integer; end;\n  TQ = record B: string; C: Integer; end;\n"
       "var x: Integer; s: string; r: TR; q: TQ; a: array of Int32;\nbegin\n  x := 0;\n  a := a + 5;\n"
       "  s := ToString(r);\n  x := x + 1;\n  s := s + ToString(q);\n  a := a + 6;\n"
       "  WriteLn(s, ' ', Length(a), ' ', x);\nend.\n",
       false, true},
      {"section inside the block",
       head + Repeat("  x := x + 1;\n", 10) + "  var y: Integer = 5;\n  x := x + y;\n  WriteLn(x);\nend.\n", false, false},
      {"words that only hold a section word",
       head + Repeat("  x := x + 1;\n", 10) + "  { variable, myvar, const_x, gotoit, labels }\n  WriteLn(x);\nend.\n",
       false, true},
      {"section word in a comment, any case",
       head + Repeat("  x := x + 1;\n", 10) + "  // then GoTo\n  WriteLn(x);\nend.\n", false, false},
      {"directive in parentheses", head + Repeat("  x := x + 1;\n", 10) + "  (*$R+*) WriteLn(x);\nend.\n", false,
       false},
      {"directive in braces", head + Repeat("  x := x + 1;\n", 10) + "  {$R+} WriteLn(x);\nend.\n", false, false},
      {"braces and parentheses without a directive",
       head + Repeat("  x := x + 1;\n", 10) + "  { $R+ } (* $R- *) WriteLn((x));\nend.\n", false, true},
      {"the longest section words",
       head + Repeat("  x := x + 1;\n", 10) + "  // ThreadVar\n  WriteLn(x); // RESOURCESTRING\nend.\n", false,
       false},
      {"library types first named while streaming",
       head + Repeat("  x := x + 1;\n", 10) + "  x := x + SizeOf(TBoxArray) + Ord(rfIgnoreCase);\n"
           "  WriteLn(x, ' ', rfReplaceAll, ' ', SizeOf(BFile), ' ', SizeOf(system.TMethod));\nend.\n",
       false, true},
      {"statements after the block",
       head + Repeat("  x := x + 1;\n", 10) + "end;\nWriteLn(x);\nbegin\n  WriteLn(x + 1);\nend.\n", false, true},
  };
  bool hinted = false;
  for (const TStreamCase& t : cases) {
    SCOPED_TRACE(t.Name);
    // Threshold 1 streams from the first statement and 0 turns streaming off.
    const TOutcome streamed = CompileRunWith(t.Src, 1);
    const TOutcome plain = CompileRunWith(t.Src, 0);
    EXPECT_EQ(streamed.Code, plain.Code);
    EXPECT_EQ(streamed.Out, plain.Out);
    EXPECT_EQ(streamed.Error, plain.Error);
    EXPECT_EQ(streamed.Hints, plain.Hints);
    // Gathered over all the scripts, since one without hints is fine; the check after the loop
    // keeps the hint comparison from passing on empty lists alone.
    hinted = hinted || !plain.Hints.empty();
    EXPECT_EQ(!plain.Error.empty(), t.Fails) << plain.Error;
    // Two empty outputs would also be equal, so a script that succeeds must have printed
    // something.
    if (!t.Fails) { EXPECT_FALSE(plain.Out.empty()); }
    EXPECT_EQ(plain.Emitted, 0);
    // Without this, a compile that quietly never streamed would pass each comparison above.
    EXPECT_EQ(streamed.Emitted > 0, t.Streams) << streamed.Emitted;
  }
  // The interpreter's layout gives hints after the parse (the server's none).
  if (EngineKeepsPositions()) { EXPECT_TRUE(hinted); }
}

}  // namespace
}  // namespace vantrel::test
