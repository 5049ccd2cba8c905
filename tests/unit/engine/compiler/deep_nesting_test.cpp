// Deep and long expressions and statements: every form either compiles and
// runs or ends in the located engine error "Too deeply nested"; none runs
// the compiler out of stack or into time exponential in its length.  The
// inputs are generated here.  Run-away recursion of a script ends in the
// catchable run-time error EStackOverflow at the machine's call depth limit.
#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base_definitions_run_util.h"
#include "engine/base/engine_layout.h"
#include "engine/compiler/engine_init.h"
#include "engine/compiler/parser.h"

namespace vantrel::test {
namespace {

std::string Rep(const std::string& S, int N) {
  std::string r;
  r.reserve(S.size() * static_cast<std::size_t>(N));
  for (int i = 0; i < N; ++i) r += S;
  return r;
}

struct TDeepCase {
  const char* Name;
  std::string (*Make)(int N);
  const char* Output;  // at kChainLength
};

// Chains as long as an expression may be deep.
constexpr int kChainLength = kZaroMaxExprDepth - 8;

const TDeepCase kChains[] = {
    {"plus", [](int n) { return "var a: Int32;\nbegin a := 1" + Rep("+1", n) + "; WriteLn(a); end."; },
     "1017\n"},
    {"times", [](int n) { return "var a: Int32;\nbegin a := 1" + Rep("*1", n) + "; WriteLn(a); end."; }, "1\n"},
    {"concat",
     [](int n) { return "var s: string;\nbegin s := 'a'" + Rep("+'b'", n) + "; WriteLn(Length(s)); end."; },
     "1017\n"},
    {"variable sum",
     [](int n) { return "var a, b: Int32;\nbegin b := 1; a := b" + Rep(" + b", n) + "; WriteLn(a); end."; },
     "1017\n"},
    {"not", [](int n) { return "var b: Boolean;\nbegin b := " + Rep("not ", n) + "True; WriteLn(b); end."; },
     "True\n"},
    {"and",
     [](int n) { return "var b: Boolean;\nbegin b := True" + Rep(" and True", n) + "; WriteLn(b); end."; },
     "True\n"},
    {"or variables",
     [](int n) { return "var b, f: Boolean;\nbegin f := False; b := f" + Rep(" or f", n) + "; WriteLn(b); end."; },
     "False\n"},
    {"comparison",
     [](int n) { return "var b: Boolean;\nbegin b := 1 = 1" + Rep(" = True", n) + "; WriteLn(b); end."; },
     "True\n"},
    // Right operands nested in right operands: each level was walked twice.
    {"power", [](int n) { return "var d: Double;\nbegin d := 1" + Rep(" ** 1", n) + "; WriteLn(d); end."; },
     "1\n"},
    {"power of a byte",
     [](int n) {
       return "var d: Double; b: Byte;\nbegin b := 1; d := b" + Rep(" ** b", n) + "; WriteLn(d); end.";
     },
     "1\n"},
    {"assignment chain",
     [](int n) { return "var a: Int32;\nbegin a := " + Rep("a := ", n) + "7; WriteLn(a); end."; }, "7\n"},
};

class DeepChain : public testing::TestWithParam<TDeepCase> {};

TEST_P(DeepChain, RunsAtTheDepthLimitAndIsRefusedBeyondIt) {
  const TDeepCase& c = GetParam();
  TRunResult ok = CompileRun(c.Make(kChainLength));
  EXPECT_EQ(ok.Error, "");
  EXPECT_EQ(ok.Out, c.Output);
  for (int n : {kZaroMaxExprDepth + 1, 100000}) {
    TRunResult r = CompileRun(c.Make(n));
    EXPECT_EQ(r.Error.rfind("Too deeply nested", 0), 0u) << n << ": " << r.Error;
    EXPECT_EQ(r.Out, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Chains, DeepChain, testing::ValuesIn(kChains), [](const auto& I) {
  std::string n = I.param.Name;
  for (char& ch : n)
    if (ch == ' ') ch = '_';
  return n;
});

// Nestings the parser itself limits, and their mixes with chains: a chain
// inside nested calls counts towards one depth.
TEST(DeepNesting, EveryFormOfNestingIsRefusedWithTheLocatedError) {
  const int n = 100000;
  const std::string f = "function F(x: Int32): Int32; begin Result := x; end;\n";
  const std::string cases[] = {
      "var a: Int32;\nbegin a := " + Rep("(", n) + "1" + Rep(")", n) + "; end.",
      f + "var a: Int32;\nbegin a := " + Rep("F(", n) + "1" + Rep(")", n) + "; end.",
      "var a: array of Int32;\nbegin SetLength(a, 1); a[0] := a" + Rep("[a", n) + "[0" + Rep("]", n) + "]; end.",
      "begin WriteLn(" + Rep("[", n) + "1" + Rep("]", n) + "); end.",
      "begin " + Rep("if True then ", n) + "WriteLn(1); end.",
      "begin " + Rep("while False do ", n) + "WriteLn(1); end.",
      "begin " + Rep("repeat ", n) + "WriteLn(1);" + Rep(" until True;", n) + "; end.",
      "begin " + Rep("try ", n) + "WriteLn(1);" + Rep(" finally end;", n) + "; end.",
      "begin " + Rep("case 1 of 1: ", n) + "WriteLn(1)" + Rep(" end", n) + "; end.",
      "begin " + Rep("begin ", n) + "WriteLn(1)" + Rep(" end", n) + "; end.",
      // 200 nested calls, each the first operand of a chain of 100: 20,000 deep.
      f + "var a: Int32;\nbegin a := " + Rep("F(", 200) + "1" + Rep(Rep("+1", 100) + ")", 200) + "; end.",
      "var a: Int32;\nbegin a := " + Rep("(", 200) + "1" + Rep(Rep("+1", 100) + ")", 200) + "; end.",
      "begin WriteLn([1" + Rep("+1", 5000) + "]); end.",
      // Statements nested inside the links of an else-if chain still nest.
      "begin if False then " + Rep("else begin if False then ", n) + "WriteLn(1)" + Rep(" end", n) + "; end.",
      "var f: Boolean;\nbegin if f then " + Rep("else if f then if f then ", n) + "WriteLn(1); end.",
  };
  for (const std::string& src : cases) {
    TRunResult r = CompileRun(src);
    EXPECT_EQ(r.Error.rfind("Too deeply nested", 0), 0u) << r.Error << "\n" << src.substr(0, 120);
  }
}

// Runs Body on a new thread whose stack is StackSize bytes, as a server
// session runs; false when the thread could not be made.
bool OnThreadWithStack(std::size_t StackSize, const std::function<void()>& Body) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_attr_setstacksize(&attr, StackSize);
  pthread_t thread;
  auto entry = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  const bool made = pthread_create(&thread, &attr, entry, const_cast<std::function<void()>*>(&Body)) == 0;
  pthread_attr_destroy(&attr);
  if (made) pthread_join(thread, nullptr);
  return made;
}

// The deepest the engine lets a script go, on a thread of the stack that a
// server session gets (kScriptThreadStackSize): nestings at the parser's
// limit and one level past it, expression chains at the tree's limit and
// past it, a run-away recursion and one through native callbacks.  Each
// either runs or ends in the engine's own error; none overflows the stack.
TEST(DeepNesting, FitsTheStackOfAScriptThread) {
  const std::string f = "function F(x: Int32): Int32; begin Result := x; end;\n";
  // Nestings by depth; each written so that it compiles at a depth below
  // the limit.
  const std::vector<std::function<std::string(int)>> nestings = {
      [](int n) { return "var a: Int32;\nbegin a := " + Rep("(", n) + "1" + Rep(")", n) + "; WriteLn(a); end."; },
      [f](int n) { return f + "var a: Int32;\nbegin a := " + Rep("F(", n) + "1" + Rep(")", n) + "; WriteLn(a); end."; },
      [](int n) { return "begin " + Rep("if True then ", n) + "WriteLn(1); end."; },
      [](int n) { return "begin " + Rep("while True do begin ", n) + "WriteLn(1); break" + Rep("; break; end", n) + "; end."; },
      [](int n) { return "begin " + Rep("repeat ", n) + "WriteLn(1);" + Rep(" until True;", n) + "; end."; },
      [](int n) { return "begin " + Rep("try ", n) + "WriteLn(1);" + Rep(" finally end;", n) + "; end."; },
      [](int n) { return "begin " + Rep("try ", n) + "WriteLn(1);" + Rep(" except end;", n) + "; end."; },
      [](int n) { return "begin " + Rep("case 1 of 1: ", n) + "WriteLn(1);" + Rep(" end;", n) + " end."; },
      [](int n) { return "begin " + Rep("begin ", n) + "WriteLn(1);" + Rep(" end;", n) + " end."; },
      [](int n) {
        return "var a: array of Int32;\nbegin SetLength(a, 1); a[0] := 0; a[0] := a" + Rep("[a", n) + "[0" +
               Rep("]", n) + "]; WriteLn(a[0]); end.";
      },
  };
  std::vector<std::string> problems;
  const bool ran = OnThreadWithStack(kScriptThreadStackSize, [&] {
    for (std::size_t i = 0; i < nestings.size(); ++i) {
      // The deepest accepted depth (found by halving), then far past the
      // limit.
      int lo = 1, hi = kZaroMaxParseDepth + 1;  // lo compiles, hi does not
      while (hi - lo > 1) {
        const int n = (lo + hi) / 2;
        const TRunResult r = CompileRun(nestings[i](n));
        if (r.Error.empty()) {
          lo = n;
        } else {
          hi = n;
          if (r.Error.rfind("Too deeply nested", 0) != 0)
            problems.push_back("nesting " + std::to_string(i) + " at " + std::to_string(n) + ": " + r.Error);
        }
      }
      const TRunResult deepest = CompileRun(nestings[i](lo));
      if (lo < kZaroMaxParseDepth / 4 || (deepest.Out != "1\n" && deepest.Out != "0\n"))
        problems.push_back("nesting " + std::to_string(i) + " at " + std::to_string(lo) + ": " + deepest.Error +
                           deepest.Out);
      const TRunResult beyond = CompileRun(nestings[i](100000));
      if (beyond.Error.rfind("Too deeply nested", 0) != 0)
        problems.push_back("nesting " + std::to_string(i) + " beyond the limit: " + beyond.Error);
    }
    for (const TDeepCase& c : kChains) {
      const TRunResult ok = CompileRun(c.Make(kChainLength));
      if (!ok.Error.empty() || ok.Out != c.Output) problems.push_back(std::string(c.Name) + ": " + ok.Error + ok.Out);
      const TRunResult beyond = CompileRun(c.Make(kZaroMaxExprDepth + 1));
      if (beyond.Error.rfind("Too deeply nested", 0) != 0)
        problems.push_back(std::string(c.Name) + " beyond the limit: " + beyond.Error);
    }
    const TRunResult recursion = CompileRun(
        "var n: Int32;\nprocedure Down; begin Inc(n); Down; end;\n"
        "begin try Down; except WriteLn('caught at ', n); end; end.");
    if (recursion.Out != "caught at 1000000\n") problems.push_back("recursion: " + recursion.Error + recursion.Out);
    const TRunResult callbacks = CompileRun(
        "var n: Int32;\nprocedure Handler; begin Inc(n); CallBack(@Handler); end;\n"
        "begin try CallBack(@Handler); except WriteLn('caught ', n > 0); end; end.",
        std::nullopt, DeclareCallBack);
    if (callbacks.Out != "caught True\n") problems.push_back("callbacks: " + callbacks.Error + callbacks.Out);
  });
  ASSERT_TRUE(ran);
  for (const std::string& p : problems) ADD_FAILURE() << p;
}

// Forms that compiled in time exponential or cubic in their size, or
// recursed once per element: the value lists of `in` and of case arms are
// tried in order, and many case arms compile one after the other.
TEST(DeepNesting, LongListsAndRightNestingCompileAndRun) {
  std::string values, arms, labels;
  for (int i = 0; i < 3000; ++i) {
    values += (i ? "," : "") + std::to_string(i * 2);
    arms += std::to_string(i) + ": WriteLn('arm ', " + std::to_string(i) + ");\n";
  }
  struct TCase {
    std::string Src;
    const char* Out;
  } cases[] = {
      {"var a: Int32;\nbegin a := 5998; WriteLn(a in [" + values + "], ' ', (a + 1) in [" + values + "]); end.",
       "True False\n"},
      {"var a: Int32;\nbegin a := 4000;\ncase a of " + values + ": WriteLn('even'); else WriteLn('odd'); end;\n"
       "a := 4001;\ncase a of " + values + ": WriteLn('even'); else WriteLn('odd'); end; end.",
       "even\nodd\n"},
      {"var a: Int32;\nbegin for a in [0, 1500, 2999, 3000] do\ncase a of\n" + arms + "else WriteLn('none'); end; end.",
       "arm 0\narm 1500\narm 2999\nnone\n"},
      {"var a: Int32;\nbegin a := 2999;\ncase a of\n" + arms + "end; a := 3000;\ncase a of\n" + arms + "end; end.",
       "arm 2999\n"},
      {"var a: Int32;\nbegin a := " + Rep("1 + (", 250) + "1" + Rep(")", 250) + "; WriteLn(a); end.", "251\n"},
      {"var d: Double; b: Byte;\nbegin b := 2; d := " + Rep("b / (", 250) + "1" + Rep(")", 250) +
           "; WriteLn(d > 0); end.",
       "True\n"},
  };
  for (const TCase& c : cases) {
    TRunResult r = CompileRun(c.Src);
    EXPECT_EQ(r.Error, "") << c.Src.substr(0, 200);
    EXPECT_EQ(r.Out, c.Out) << c.Src.substr(0, 200);
  }
}

// An else-if chain is one statement however long: it parses, compiles, runs
// and is freed link by link, with each link's own nesting counted afresh.
TEST(DeepNesting, ElseIfChainsOfAnyLengthCompileAndRun) {
  std::string arms;
  for (int i = 1; i < 3000; ++i) arms += "else if a = " + std::to_string(i) + " then WriteLn('arm ', a)\n";
  struct TCase {
    std::string Src;
    const char* Out;
  } cases[] = {
      {"var a: Int32;\nbegin for a in [0, 300, 2999, 3000] do\nif a = 0 then WriteLn('first')\n" + arms +
           "else WriteLn('none ', a); end.",
       "first\narm 300\narm 2999\nnone 3000\n"},
      // Links without a body of their own, and no final else.
      {"var a: Int32;\nbegin for a := 0 to 2 do\nif a = 0 then " + Rep("else if a = 0 then ", 2000) +
           "else if a = 2 then WriteLn('two'); end.",
       "two\n"},
      // Break and continue from deep inside the chain reach the loop.
      {"var a, n: Int32;\nbegin n := 0; for a := 0 to 9 do\nif a = 100 then n := -1 " +
           Rep("else if a = 100 then n := -1 ", 2000) + "else if a = 3 then continue else if a = 6 then break "
           "else Inc(n);\nWriteLn(n); end.",
       "5\n"},
      // 50,000 links, each with a condition and a body.
      {"var f: Boolean; i: Int32;\nbegin f := False; i := 0;\nif f then Inc(i) " + Rep("else if f then Inc(i) ", 50000) +
           "else WriteLn('last ', i); end.",
       "last 0\n"},
      // Each link may nest up to the limit again.
      {"var f: Boolean;\nbegin f := True;\nif not f then " +
           Rep("else if not f then begin " + Rep("if f then ", 200) + "WriteLn(0); end ", 50) + "else WriteLn('end'); end.",
       "end\n"},
  };
  for (const TCase& c : cases) {
    TRunResult r = CompileRun(c.Src);
    EXPECT_EQ(r.Error, "") << c.Src.substr(0, 200);
    EXPECT_EQ(r.Out, c.Out) << c.Src.substr(0, 200);
  }
  // A chain that fails to compile deep inside is freed with the located error.
  TRunResult bad = CompileRun("type TR = record a: Int32; end;\nvar f: Boolean; x: TR;\nbegin\nif f then " +
                              Rep("else if f then ", 5000) + "\nelse if x then;\nend.");
  EXPECT_EQ(bad.Error.rfind("Invalid condition at line 5, column 9", 0), 0u) << bad.Error;
}

// A routine that calls itself without end: the run-time error at the limit,
// caught by the script, which then goes on; the frames it leaves release
// what their variables hold (the sanitizer build checks that).  The class
// and message as a script sees them: tests/scripts/errors/stack_overflow*.
TEST(RunAwayRecursion, EndsInACatchableStackOverflow) {
  const std::string body =
      "var n: Int32;\n"
      "function Down(s: string): Int32;\n"
      "var t: string;\n"
      "begin\n"
      "  Inc(n);\n"
      "  t := s;\n"
      "  Result := Down(t) + 1;\n"
      "end;\n";
  TRunResult caught = CompileRun(body +
                                 "begin\n"
                                 "  try\n"
                                 "    WriteLn(Down('abc'));\n"
                                 "  except\n"
                                 "    WriteLn('caught at ', n);\n"
                                 "  end;\n"
                                 "  n := 0;\n"
                                 "  try Down('again'); except WriteLn('again at ', n); end;\n"
                                 "  WriteLn('goes on');\n"
                                 "end.");
  EXPECT_EQ(caught.Error, "");
  EXPECT_EQ(caught.Out, "caught at 1000000\nagain at 1000000\ngoes on\n");

  TRunResult uncaught = CompileRun(body + "begin\n  WriteLn('start');\n  Down('x');\n  WriteLn('no');\nend.");
  EXPECT_EQ(uncaught.Out, "start\n");
  if (EngineKeepsPositions())
    EXPECT_EQ(uncaught.Error, "Runtime error: \"Stack overflow\" at line 7, column 17 in file \"t.p\"");
  else
    EXPECT_NE(uncaught.Error.find("Stack overflow"), std::string::npos) << uncaught.Error;
}

// Mutual recursion counts every call alike.
TEST(RunAwayRecursion, MutualRecursionReachesTheSameLimit) {
  TRunResult r = CompileRun(
      "var n: Int32;\n"
      "procedure B; forward;\n"
      "procedure A; begin Inc(n); B; end;\n"
      "procedure B; begin Inc(n); A; end;\n"
      "begin try A; except WriteLn('caught at ', n); end; end.");
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Out, "caught at 1000000\n");
}

// Recursion through native code ends in the same catchable EStackOverflow:
// a handler that calls itself again through the native routine stops at the
// bound on nested runs (or on the thread's stack, whichever comes first),
// and the script calls made inside the nested runs count towards the one
// call depth limit.
TEST(RunAwayRecursion, ThroughNativeCallbacksEndsInTheSameError) {
  TRunResult direct = CompileRun(
      "var n: Int32;\n"
      "procedure Handler; begin Inc(n); CallBack(@Handler); end;\n"
      "begin\n"
      "  try CallBack(@Handler); except WriteLn('caught'); end;\n"
      "  WriteLn(n >= 100, ' ', n < 1000);\n"
      "  n := 0;\n"
      "  try CallBack(@Handler); except WriteLn('again'); end;\n"
      "  WriteLn('goes on');\n"
      "end.",
      std::nullopt, DeclareCallBack);
  EXPECT_EQ(direct.Error, "");
  EXPECT_EQ(direct.Out, "caught\nTrue True\nagain\ngoes on\n");

  // Each handler recurses 400,000 calls deep before it calls back: the third
  // one reaches the limit inside its own recursion.
  TRunResult deep = CompileRun(
      "var n: Int32;\n"
      "procedure Handler; forward;\n"
      "procedure Down(d: Int32); begin if d > 0 then Down(d - 1) else CallBack(@Handler); end;\n"
      "procedure Handler; begin Inc(n); Down(400000); end;\n"
      "begin\n"
      "  try CallBack(@Handler); except WriteLn('caught in handler ', n); end;\n"
      "end.",
      std::nullopt, DeclareCallBack);
  EXPECT_EQ(deep.Error, "");
  EXPECT_EQ(deep.Out, "caught in handler 3\n");

  // Uncaught, it ends the run with the run-time error of the script.
  for (const char* Loop : {"Handler", "Down(400000)"}) {
    TRunResult uncaught = CompileRun(
        std::string("procedure Handler; forward;\n"
                    "procedure Down(d: Int32); begin if d > 0 then Down(d - 1) else CallBack(@Handler); end;\n"
                    "procedure Handler; begin ") + Loop + "; end;\nbegin\n  CallBack(@Handler);\nend.",
        std::nullopt, DeclareCallBack);
    EXPECT_EQ(uncaught.Error.rfind("Runtime error: \"Stack overflow\"", 0), 0u) << Loop << ": " << uncaught.Error;
  }
}

}  // namespace
}  // namespace vantrel::test
