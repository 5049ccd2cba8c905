// A bounded, deterministic stand-in for the compiler's fuzz target: the
// script fixtures, mutated a few thousand times from a fixed seed (byte
// changes, cuts, splices, inserted tokens and directives, deep nesting of
// parentheses, brackets, calls and blocks, self-expanding macros and
// self-includes), must each compile or fail with an engine error, never
// with anything else.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>
#include <sstream>
#include <string>
#include <vector>

#include "compile_harness.h"

namespace vantrel::test {
namespace {

namespace fs = std::filesystem;

// Complete programs over much of the language, for when the fixture
// folders hold little.
const char* const kBuiltInSeeds[] = {
    R"(program p;
type TRec = record a: Int32; b: Double; end;
     TEnum = (e1, e2 = 5, e3);
     PRec = ^TRec;
     TArr = array of Int32;
const C = 1 + 2;
var r: TRec; p: PRec; a: TArr; s: string; i, j: Int32; x: Double; e: TEnum;
function Sq(x: Int32): Int32; begin Result := x * x; end;
procedure Bump(var n: Int32); begin n := n + 1; end;
operator +(a, b: TRec): TRec; begin Result.a := a.a + b.a; end;
begin
  SetLength(a, 3);
  for i := 0 to High(a) do a[i] := Sq(i);
  for var k in [1, 2, 3] do j := j + k;
  with r do begin a := 1; b := 2.5; end;
  p := @r; p^.a := 7;
  case i of 1..3: j := 1; 4, 5: j := 2; else j := 3; end;
  try i := i div j; except on E: Exception do i := 0; finally Bump(i); end;
  repeat Dec(i) until i <= 0;
  while i < 3 do Inc(i);
  if (i > 2) and not (j = 0) then s := 'a' + #65 + 'b''c' else s := '';
  x := 1.5e3 * $FF + 0b101 - 0o17;
  e := e2;
  WriteLn(s, ' ', x:8:2, Ord(e));
end.
)",
    R"({$define DEBUG}{$ifdef DEBUG}{$R+}{$else}{$R-}{$endif}
{$EXTENDEDSYNTAX ON}{$LOOSESEMICOLON ON}
label L1;
var v: Int32; q: Pointer;
procedure Outer;
var w: Int32;
  procedure Inner; begin w := w + 1 end;
begin Inner; Inner; WriteLn(w) end;
function F(a: Int32; b: Int32 = 2): Int32; overload; begin Result := a + b end;
function F(a: string): Int32; overload; begin Result := Length(a) end;
begin
  L1:
  v := v + 1
  if v < 3 then goto L1
  Outer
  WriteLn(F(1), F('abc'))
  var z := 1.5
  if v = 3 begin WriteLn(z) end
end.
)",
};

std::vector<std::string> Seeds() {
  std::vector<std::string> seeds(std::begin(kBuiltInSeeds), std::end(kBuiltInSeeds));
  const fs::path tests = fs::path(VANTREL_TESTS_DIR);
  std::vector<fs::path> files;
  for (const char* folder : {"scripts", "drivers/zrun"}) {
    std::error_code ec;
    const std::size_t first = files.size();
    for (fs::recursive_directory_iterator it(tests / folder, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file() && it->path().extension() == ".p") files.push_back(it->path());
    // The order of the mutations must not depend on the disk.
    std::sort(files.begin() + static_cast<std::ptrdiff_t>(first), files.end());
  }
  for (const fs::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    seeds.push_back(text.str());
  }
  return seeds;
}

// Pieces worth inserting: tokens that start or end constructs, directives
// (conditionals, macros, includes that reach the fixtures) and junk.
const char* const kPieces[] = {
    "begin ", " end", " end.", "(", ")", "[", "]", ";", ":", ":=", ".", "..", "^", "@", ",", "'", "#", "$",
    "{", "}", "(*", "*)", "//", "\n", "0o", "\\1", "1e", "'unterminated", "#$FFFF", "record ", "case ",
    " of ", "var ", "const ", "type ", "procedure P;", "function F: Int32;", "operator +(a, b: Int32): Int32;",
    "override;", "overload;", "forward;", "external;", "static;", "constref;", "inherited ", "with ", " do ",
    "for ", " to ", " in ", "if ", " then ", " else ", "try ", " except ", " finally ", "repeat ", " until ",
    "while ", "goto ", "label ", "uses u;", "program p;", "string[300]", "array[1..0] of ", "packed ",
    "{$ifdef X}", "{$else}", "{$endif}", "{$ifopt R+}", "{$ifdecl Write}", "{$define X}", "{$undef X}",
    "{$define M := 1 +}", "{$macro M}", "{$macro Nope}", "{$include self.inc}", "{$include guard.inc}",
    "{$include main.inc}", "{$include_once guard.inc}", "{$i +}", "{$include %date%}", "{$align 3}",
    "{$R maybe}", "{$HINTS ON}", "{$BOOLEVAL OFF}", "{$frobnicate}", "{$stop}", "{$wait}", "{$note n}",
    "{$showopts}", "{$EXTENDEDSYNTAX OFF}", "{$LOOSESEMICOLON OFF}", "{$AUTOINVOKE ON}",
    "{$AUTOPROPERTIES ON}", "{$SCOPEDENUMS ON}", "\xFF\xFE", "\0",
};

// Whole texts that push the nesting limits.
std::vector<std::string> NestingCases() {
  std::vector<std::string> r;
  for (int n : {60, 200, 1000, 20000}) {
    auto rep = [n](const std::string& s) {
      std::string t;
      for (int i = 0; i < n; ++i) t += s;
      return t;
    };
    r.push_back("var a: Int32;\nbegin a := " + rep("(") + "1" + rep(")") + "; end.");
    r.push_back("var a: Int32;\nbegin a := " + rep("(") + "1; end.");
    r.push_back("var a: array of Int32;\nbegin a := " + rep("[") + "1" + rep("]") + "; end.");
    r.push_back("var a: Int32;\nbegin a := " + rep("Abs(") + "1" + rep(")") + "; end.");
    r.push_back("var a: Int32;\nbegin a := a" + rep("[a") + "; end.");
    r.push_back("begin " + rep("begin ") + rep("end; ") + "end.");
    r.push_back("begin " + rep("if True then ") + "; end.");
    r.push_back("begin " + rep("while False do ") + "; end.");
    r.push_back("begin " + rep("try ") + "; end.");
    r.push_back("var a: Int32;\nbegin a := 1" + rep(" + -") + "1; end.");
    r.push_back(rep("procedure P; ") + "begin end.");
    r.push_back("type T = " + rep("record a: ") + "Int32;" + rep(" end;") + "\nbegin end.");
    r.push_back("type T = " + rep("array of ") + "Int32;\nbegin end.");
    r.push_back("type T = " + rep("^") + "Int32;\nbegin end.");
    r.push_back(rep("{$ifdef X}") + rep("{$endif}") + "begin end.");
  }
  // Macros and includes that expand themselves.
  for (const char* t : {"{$define M := {$macro M}}{$macro M}", "{$define M := (*$macro M*)}{$macro M}",
                        "{$define M := M M}{$macro M}", "{$include self.inc}", "{$include main.inc}",
                        "{$include fuzz.p}", "{$include guard.inc}{$include guard.inc}"})
    r.push_back(std::string(t) + "\nvar a: Int32;\nbegin a := 1; end.");
  return r;
}

std::string Mutate(const std::string& Seed, std::mt19937& Rng) {
  std::string s = Seed;
  auto pos = [&] { return s.empty() ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, s.size())(Rng); };
  const int steps = std::uniform_int_distribution<int>(1, 4)(Rng);
  for (int k = 0; k < steps; ++k) {
    switch (std::uniform_int_distribution<int>(0, 6)(Rng)) {
      case 0:  // a byte changed
        if (!s.empty()) s[pos() % s.size()] = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(Rng));
        break;
      case 1:  // cut short
        s.resize(pos());
        break;
      case 2: {  // a span removed
        std::size_t a = pos(), b = pos();
        if (a > b) std::swap(a, b);
        s.erase(a, std::min<std::size_t>(b - a, 64));
        break;
      }
      case 3: {  // a span repeated elsewhere
        std::size_t a = pos(), n = std::min<std::size_t>(s.size() - std::min(a, s.size()), 80);
        s.insert(pos(), s.substr(std::min(a, s.size()), n));
        break;
      }
      case 4:
      case 5: {  // a piece inserted
        const char* p = kPieces[std::uniform_int_distribution<std::size_t>(0, std::size(kPieces) - 1)(Rng)];
        s.insert(pos(), p[0] == '\0' ? std::string(1, '\0') : std::string(p));
        break;
      }
      default: {  // openers piled up
        const char* openers[] = {"(", "[", "begin ", "Abs(", "a[", "if a then ", "- "};
        const char* o = openers[std::uniform_int_distribution<std::size_t>(0, std::size(openers) - 1)(Rng)];
        const int n = std::uniform_int_distribution<int>(1, 400)(Rng);
        std::string pile;
        for (int i = 0; i < n; ++i) pile += o;
        s.insert(pos(), pile);
        break;
      }
    }
  }
  return s;
}

class CompileMutation : public ::testing::Test {
 protected:
  void SetUp() override {
    FDir = fs::temp_directory_path() / ("vantrel-mutation-" + std::to_string(::getpid()));
    fs::create_directories(FDir);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(FDir, ec);
  }

  // Compiles Text; records anything but an engine error.
  void Check(TCompileHarness& H, const std::string& Text, bool BaseDefinitions) {
    try {
      H.Compile(Text, BaseDefinitions);
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not an engine error: " << e.what() << "\n--- text ---\n" << Text.substr(0, 2000);
    } catch (...) {
      ADD_FAILURE() << "not an engine error\n--- text ---\n" << Text.substr(0, 2000);
    }
  }

  fs::path FDir;
};

TEST_F(CompileMutation, NestingAndSelfExpansionEndInEngineErrors) {
  TCompileHarness h(FDir.string());
  for (const std::string& t : NestingCases()) Check(h, t, false);
  // The self-expanding forms also with the system library declared.
  for (const char* t : {"{$include self.inc}\nbegin end.", "{$include main.inc}\nbegin end."}) {
    const std::string msg = h.Compile(t, true);
    EXPECT_NE(msg.find("Too many nested includes or macros"), std::string::npos) << msg;
  }
  EXPECT_EQ(h.Compile("{$include guard.inc}{$include guard.inc}\nvar a: Int32;\nbegin a := 1; end.", false), "");
}

// Texts that once ended a compile or a run with something else than an
// engine error, or took exponential time; each must compile (and run)
// or fail with an engine error.
std::vector<std::string> Findings() {
  auto rep = [](const std::string& S, int N) {
    std::string t;
    for (int i = 0; i < N; ++i) t += S;
    return t;
  };
  std::string values;
  for (int i = 0; i < 60; ++i) values += (i ? "," : "") + std::to_string(i);
  return {
      // Long chains overflowed the stack of the passes over the tree.
      "var a: Int32;\nbegin a := 1" + rep("+1", 50000) + "; end.",
      "var b: Boolean;\nbegin b := " + rep("not ", 50000) + "True; end.",
      "var b, f: Boolean;\nbegin b := f" + rep(" or f", 50000) + "; end.",
      // Right operands were walked twice per level.
      "var a: Int32;\nbegin a := " + rep("a := ", 60) + "1; end.",
      "var d: Double;\nbegin d := 1" + rep(" ** 1", 60) + "; end.",
      // Values of in and case labels: minutes for a few dozen.
      "var a: Int32;\nbegin a := 3; if a in [" + values + "] then a := 0; end.",
      "var a: Int32;\nbegin a := 3; case a of " + values + ": a := 0; end; end.",
      // Run-away recursion grew the machine's stores until the process died.
      "procedure R; begin R; end;\nbegin R; end.",
      "var n: Int32;\nfunction F(s: string): Int32; var t: string; begin t := s; Inc(n); Result := F(t); end;\n"
      "begin try F('x'); except n := -n; end; F('y'); end.",
  };
}

TEST_F(CompileMutation, FindingsCompileAndRunOrFailWithAnEngineError) {
  TCompileHarness h(FDir.string());
  for (const std::string& t : Findings()) {
    try {
      h.CompileRun(t, false, std::chrono::milliseconds(2000));
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not an engine error: " << e.what() << "\n--- text ---\n" << t.substr(0, 300);
    } catch (...) {
      ADD_FAILURE() << "not an engine error\n--- text ---\n" << t.substr(0, 300);
    }
  }
}

// What compiles also runs, for a bounded time, without anything but an
// engine error coming out.
TEST_F(CompileMutation, MutatedScriptsRunOrFailWithAnEngineError) {
  TCompileHarness h(FDir.string());
  const std::vector<std::string> seeds = Seeds();
  ASSERT_FALSE(seeds.empty());
  std::mt19937 rng(20261214);
  for (long i = 0; i < 600 && !HasFailure(); ++i) {
    const std::string text = Mutate(seeds[static_cast<std::size_t>(i) % seeds.size()], rng);
    try {
      h.CompileRun(text, false, std::chrono::milliseconds(50));
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not an engine error: " << e.what() << "\n--- text ---\n" << text.substr(0, 2000);
    } catch (...) {
      ADD_FAILURE() << "not an engine error\n--- text ---\n" << text.substr(0, 2000);
    }
  }
}

TEST_F(CompileMutation, MutatedScriptsCompileOrFailWithAnEngineError) {
  TCompileHarness h(FDir.string());
  const std::vector<std::string> seeds = Seeds();
  ASSERT_FALSE(seeds.empty());
  // A longer run by hand: VANTREL_MUTATIONS=N VANTREL_MUTATION_SEED=S.
  auto fromEnv = [](const char* Name, long Default) {
    const char* v = std::getenv(Name);
    return v != nullptr && *v != '\0' ? std::strtol(v, nullptr, 10) : Default;
  };
  std::mt19937 rng(static_cast<uint32_t>(fromEnv("VANTREL_MUTATION_SEED", 20261213)));
  const long mutations = fromEnv("VANTREL_MUTATIONS", 3000);
  // Most texts without the system library (a compile with it costs far
  // more); every 16th with it.
  for (long i = 0; i < mutations && !HasFailure(); ++i) {
    const std::string& seed = seeds[static_cast<std::size_t>(i) % seeds.size()];
    Check(h, Mutate(seed, rng), i % 16 == 0);
  }
}

}  // namespace
}  // namespace vantrel::test
