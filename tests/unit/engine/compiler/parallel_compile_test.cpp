// Compilers on several threads at once, as the connection server runs
// them: each thread compiles and runs its own scripts with the whole system
// library, and every result is the one a lone compiler gives.  Built under
// ThreadSanitizer or AddressSanitizer this shows any state the compilers
// share without guarding it.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/compiler/core_template.h"
#include "engine/vm/interpreter.h"
#include "rtl/exceptions.h"
#include "script_compiler_util.h"

namespace vantrel {
namespace {

// Records with routines, overloads, string building, a caught exception
// and a type look-up in every scope; the answer goes to the host's Res.
const char* const kScript = R"(program parallel;
type
  TCounter = record
    N: Integer;
    Text: string;
  end;
function Twice(const A: Integer): Integer; overload;
begin
  Result := A * 2;
end;
function Twice(const S: string): string; overload;
begin
  Result := S + S;
end;
procedure Bump(var C: TCounter; const K: Integer);
var
  i: Integer;
begin
  for i := 1 to K do
  begin
    C.N := C.N + Twice(i);
    C.Text := C.Text + IntToStr(i mod 10);
  end;
end;
var
  c: TCounter;
  s: string;
begin
  c.N := 0;
  c.Text := '';
  Bump(c, SEED);
  s := Twice(Copy(c.Text, 1, 3));
  try
    raise 'stop';
  except
    c.N := c.N + Pos('3', s);
  end;
  Res := c.N + Length(s);
end.
)";

// The answer for one seed, computed here the same way.
int Expected(int Seed) {
  int n = 0;
  std::string text;
  for (int i = 1; i <= Seed; ++i) {
    n += 2 * i;
    text += std::to_string(i % 10);
  }
  std::string s = text.substr(0, 3);
  s += s;
  auto p = s.find('3');
  n += p == std::string::npos ? 0 : static_cast<int>(p) + 1;
  return n + static_cast<int>(s.size());
}

// Compiles and runs the script for Seed; the host's Res, or -1 with Error
// set.  With Template, under the options of the core routines' template.
int CompileAndRun(int Seed, std::string& Error, bool Template = false) {
  std::string text = kScript;
  text.replace(text.find("SEED"), 4, std::to_string(Seed));
  int32_t res = -1;
  try {
    auto c = NewScriptCompiler(text, "parallel.p");
    if (Template) {
      c->FBaseOptions = ECompilerOptionsSet{kZaroCoreTemplate.Options};
      c->Options = c->FBaseOptions;
    }
    // Declared by Compile, after the system library.
    c->HostObjects.push_back(new THostObjectRec{"Integer", &res, "Res"});
    c->Compile(false);
    if (Template && c->CoreState == nullptr) {
      Error = "the template was not used";
      return -1;
    }
    c->SetDoContinue(bTrue);
    RunCode(*c, c->Emitter()->Code(), static_cast<std::size_t>(c->Emitter()->CodeLen()));
  } catch (const Exception& e) {
    Error = e.Message();
    return -1;
  }
  return res;
}

// Eight threads, each compiling and running Rounds rounds of the script.
void RunThreads(int Rounds, bool Template = false) {
  constexpr int kThreads = 8;
  std::vector<std::vector<int>> got(kThreads);
  std::vector<std::string> errors(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([t, Rounds, Template, &got, &errors] {
      for (int r = 0; r < Rounds; ++r) got[t].push_back(CompileAndRun(3 + t + r, errors[t], Template));
    });
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t)
    for (int r = 0; r < Rounds; ++r)
      EXPECT_EQ(got[t][r], Expected(3 + t + r)) << "thread " << t << " round " << r << ": " << errors[t];
}

TEST(ParallelCompile, EightThreadsCompileAndRunTheirOwnScripts) {
  std::string error;
  ASSERT_EQ(CompileAndRun(4, error), Expected(4)) << error;
  RunThreads(3);
}

// No compile before the threads: what the compilers share (the system
// library's index of routines declared on first use) is built while all
// eight start at once.
TEST(ParallelCompile, EightThreadsStartWithNothingBuiltYet) { RunThreads(2); }

// The compilers emit the core routines from the program's template, which
// they all read at once.
TEST(ParallelCompile, EightThreadsShareTheCoreTemplate) {
  SetCoreTemplate(&kZaroCoreTemplate);
  RunThreads(3, true);
  SetCoreTemplate(nullptr);
}

}  // namespace
}  // namespace vantrel
