// Where the time of one compile-and-run goes: the CPU microseconds of each
// phase of kq2's cycle over a script, median of many cycles in one process.
//
//   startup_phases [-n RUNS] SCRIPT...
//
//   registration  a new tokenizer and compiler, the declarations every cycle
//                 makes and the compile's own start: the system library,
//                 the preloaded units and the host objects
//   parsing       tokenizing and parsing the script into trees
//   emission      code emission from the trees
//   run           the virtual machine over the emitted code
//   tear-down     freeing the compiler and the tokenizer
//
// The process start of the engine (its tables, filled once) is printed
// apart.  What the scripts write goes to /dev/null.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/core_template.h"
#include "engine/compiler/engine_init.h"
#include "engine/vm/interpreter.h"
#include "host/kq2_program.h"
#include "rtl/exceptions.h"

namespace {

using namespace vantrel;

double CpuMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

enum Phase { kRegistration, kParsing, kEmission, kRun, kTearDown, kTotal, kPhases };
const char* const kPhaseNames[kPhases] = {"registration", "parsing", "emission", "run", "tear-down", "total"};

// A compiler that notes when the script's own parse starts and ends: the
// last outermost ParseFile of the compile (preloaded units parse theirs
// before it; units of the script's uses clause parse inside it).
class TimedCompiler : public TZaroCompiler {
 public:
  using TZaroCompiler::TZaroCompiler;
  double ParseStart = 0;
  double ParseEnd = 0;
  TZaroTree_Base* ParseFile() override {
    const bool outer = Depth++ == 0;
    if (outer) ParseStart = CpuMicros();
    try {
      TZaroTree_Base* t = TZaroCompiler::ParseFile();
      if (--Depth == 0) ParseEnd = CpuMicros();
      return t;
    } catch (...) {
      --Depth;
      throw;
    }
  }

 private:
  int Depth = 0;
};

// One cycle as kq2 runs it, its phases' times in T; false when the script
// did not compile or run.
bool Cycle(const std::string& Text, const std::string& FileName, double (&T)[kPhases]) {
  TChainArr stored;
  const double t0 = CpuMicros();
  auto* tokenizer = new TZaroTokenizerString(Text, FileName);
  tokenizer->SetOptions(ECompilerOptionsSet{kDefaultUseOptions});
  auto* c = new TimedCompiler(tokenizer, false);
  TZaroCompiler* holder = c;
  TScriptEnvironment env;
  env.Hints = false;
  bool ok = true;
  double compiled = 0, ran = 0;
  try {
    SetUpScriptCompiler(*c, env, FileName, stored, &holder);
    c->Compile(true);
    compiled = CpuMicros();
    c->SetDoContinue(bTrue);
    RunCode(*c, c->Emitter()->Code(), static_cast<std::size_t>(c->Emitter()->CodeLen()));
    std::fflush(stdout);
    ran = CpuMicros();
  } catch (const Exception& e) {
    std::fprintf(stderr, "%s: %s\n", FileName.c_str(), e.Message().c_str());
    ok = false;
  }
  const double parseStart = c->ParseStart, parseEnd = c->ParseEnd;
  delete c;
  delete tokenizer;
  TChainStore::FreeChainArray(stored);
  const double t1 = CpuMicros();
  T[kRegistration] = parseStart - t0;
  T[kParsing] = parseEnd - parseStart;
  T[kEmission] = compiled - parseEnd;
  T[kRun] = ran - compiled;
  T[kTearDown] = t1 - ran;
  T[kTotal] = t1 - t0;
  return ok;
}

double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  const std::size_t n = V.size();
  return n == 0 ? 0 : n % 2 ? V[n / 2] : (V[n / 2 - 1] + V[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 200;
  std::vector<std::string> scripts;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "-n" && i + 1 < argc)
      runs = std::max(1, std::atoi(argv[++i]));
    else
      scripts.push_back(a);
  }
  if (scripts.empty()) {
    std::fprintf(stderr, "usage: %s [-n RUNS] SCRIPT...\n", argv[0]);
    return 2;
  }
  SetCoreTemplate(&kZaroCoreTemplate);
  const double i0 = CpuMicros();
  InitCompilerUnit();
  const double init = CpuMicros() - i0;

  // The scripts' output goes to /dev/null; the table to the real stdout.
  std::fflush(stdout);
  const int saved = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  if (saved < 0 || null < 0) return 2;

  std::printf("Compile-and-run phases in CPU microseconds (median of %d cycles in one process;\n", runs);
  std::printf("the engine's one-time process start: %.0f us).\n", init);
  std::printf("%-24s", "script");
  for (const char* n : kPhaseNames) std::printf(" %12s", n);
  std::printf("\n");
  int status = 0;
  for (const std::string& path : scripts) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    if (!in) {
      std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
      status = 1;
      continue;
    }
    std::vector<double> times[kPhases];
    bool ok = true;
    std::fflush(stdout);
    dup2(null, 1);
    for (int r = 0; r < runs && ok; ++r) {
      double t[kPhases];
      ok = Cycle(ss.str(), path, t);
      for (int p = 0; p < kPhases; ++p) times[p].push_back(t[p]);
    }
    std::fflush(stdout);
    dup2(saved, 1);
    std::string name = path.substr(path.find_last_of('/') + 1);
    std::printf("%-24s", name.c_str());
    if (!ok) {
      std::printf(" failed\n");
      status = 1;
      continue;
    }
    for (int p = 0; p < kPhases; ++p) std::printf(" %12.0f", Median(times[p]));
    std::printf("\n");
  }
  close(null);
  close(saved);
  return status;
}
