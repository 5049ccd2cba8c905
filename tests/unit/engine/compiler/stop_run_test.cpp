// A run stopped from another thread at an arbitrary instruction (DOCONTINUE
// set to bFalse, as the server does when a session is killed) ends cleanly:
// the open finally parts and the frames' handlers run, and every frame's
// locals are released exactly once, whatever point of a call's set-up or
// tear-down the stop lands on.  Under the sanitizers a double release or a
// release of locals never initialised is reported; in release it crashes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <string>
#include <thread>

#include "base_definitions_run_util.h"
#include "rtl/dynarray.h"
#include "rtl/strings.h"

namespace vantrel::test {
namespace {

// Frame-heavy code: routines whose locals fill a whole block of the
// variable stack and need releasing (strings), called in a loop.
constexpr const char* kFrameHeavy = R"(program stop_frames;
type
  TBytes = array[0..4095] of Byte;
  TNames = array[0..511] of string;

procedure Bytes(n: Integer);
var
  b: TBytes;
begin
  b[0] := n;
  b[4095] := n;
  if b[0] + b[4095] <> 2 * n then WriteLn('wrong');
end;

function Names(n: Integer): Integer;
var
  a: TNames;
  i: Integer;
begin
  for i := 0 to 511 do a[i] := IntToStr(i + n);
  Result := Length(a[0]) + Length(a[511]);
end;

function Clip(const s: string): string;
var
  t: string;
begin
  t := s + '!';
  Result := Copy(t, 1, 3);
end;

var
  k, total: Integer;
  s: string;
begin
  total := 0;
  for k := 1 to 20000 do
  begin
    Bytes(k mod 100);
    total := total + Names(k);
    s := Clip(s) + 'x';
  end;
  WriteLn(total, ' ', Length(s));
end.
)";

// The program's own storage: a release of its variables that takes as long
// as filling them.
constexpr const char* kGlobalsHeavy = R"(program stop_globals;
var
  a: array[0..1999] of string;
  i: Integer;
begin
  for i := 0 to 1999 do a[i] := IntToStr(i);
end.
)";

// Frames of routines called back from native code (each in a run of its
// own, nested in the script's).
constexpr const char* kCallBacks = R"(program stop_callbacks;
type
  TNames = array[0..63] of string;
var
  k, total: Integer;

procedure Work;
var
  a: TNames;
  i: Integer;
begin
  for i := 0 to 63 do a[i] := IntToStr(i + k);
  total := total + Length(a[63]);
end;

begin
  for k := 1 to 100000 do CallBack(@Work);
  WriteLn(total);
end.
)";

// The options kq2 compiles with, the same with the locals not zeroed at the
// start of a frame (the release must still see only what was set), and a
// chain request (bChain) in place of the stop: it too releases the frames.
struct TStopCase {
  const char* Name;
  const char* Script;
  uint32_t Options;
  TInitBool Flag;
  void (*Declare)(TZaroCompiler&) = nullptr;
};
constexpr TStopCase kStopCases[] = {
    {"stop, kq2 options", kFrameHeavy, 0xFAFF, bFalse},
    {"stop, no always-initialize", kFrameHeavy, 0xFAFF & ~ECompilerOptionsSet::Bit(lcoAlwaysInitialize), bFalse},
    {"chain, kq2 options", kFrameHeavy, 0xFAFF, bChain},
    {"stop, program's storage", kGlobalsHeavy, 0xFAFF, bFalse},
    {"stop, routines called from native code", kCallBacks, 0xFAFF, bFalse, DeclareCallBack},
    {"chain, routines called from native code", kCallBacks, 0xFAFF, bChain, DeclareCallBack},
};

// Spins about N rounds of busy work (no clock: the delay is a count).
void Spin(uint32_t N) {
  std::atomic<uint32_t> sink{0};
  for (uint32_t i = 0; i < N; ++i) sink.fetch_add(i, std::memory_order_relaxed);
}

// What a run of C's code printed, and the message it ended with ("" for
// none), when another thread sets the run's flag to Flag after about Delay
// rounds of Spin from the run's start.
struct TStoppedRun {
  std::string Output, Error;
};
TStoppedRun RunStopped(TZaroCompiler& C, TInitBool Flag, uint32_t Delay) {
  C.SetDoContinue(bTrue);
  std::atomic<bool> started{false};
  std::thread stopper([&] {
    while (!started.load()) std::this_thread::yield();
    Spin(Delay);
    C.SetDoContinue(Flag);
  });
  TStoppedRun run;
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  try {
    started = true;
    RunCode(C, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
  } catch (const zrException& e) {
    run.Error = e.Message();
  }
  stopper.join();
  run.Output = testing::internal::GetCapturedStdout();
  return run;
}

TEST(StopRun, StoppedAtRandomPointsEndsCleanly) {
  std::mt19937 rng(0x5709);
  for (const TStopCase& tc : kStopCases) {
    SCOPED_TRACE(tc.Name);
    // One compile, run again and again: each run starts from the code alone.
    auto c = NewBaseCompiler(tc.Script, ECompilerOptionsSet{tc.Options});
    if (tc.Declare) tc.Declare(*c);
    c->Compile(false);
    for (int run = 0; run < 24; ++run) {
      // Delays spread from the first instructions to deep into the loop.
      const uint32_t delay = std::uniform_int_distribution<uint32_t>(0, 1u << (run % 20))(rng);
      EXPECT_EQ(RunStopped(*c, tc.Flag, delay).Error, "") << "delay " << delay;
    }
  }
}

// An endless loop of arithmetic, element addresses and comparisons, which
// the loop runs inline without a call out of it, still sees a stop from
// another thread: at its jumps, if nowhere else.
constexpr const char* kEndless = R"(program stop_endless;
var
  a: array of Integer;
  i, j: Integer;
  x: Double;
begin
  SetLength(a, 16);
  i := 0;
  x := 0.0;
  while i >= 0 do
  begin
    j := (i * 3) mod 16;
    a[j] := a[j] + i;
    x := x * 0.5 + j;
    if x > 1000.0 then x := 0.0;
    i := (i + 1) mod 100000;
  end;
  WriteLn('never');
end.
)";

TEST(StopRun, EndlessInlineLoopIsStopped) {
  for (const TInitBool flag : {bFalse, bChain}) {
    SCOPED_TRACE(flag == bFalse ? "stop" : "chain");
    auto c = NewBaseCompiler(kEndless, ECompilerOptionsSet{0xFAFF});
    c->Compile(false);
    const TStoppedRun run = RunStopped(*c, flag, 1u << 22);
    EXPECT_EQ(run.Output, "");
    EXPECT_EQ(run.Error, "");
  }
}

// The arguments of a script call go onto the operand stack one by one, each
// value of a managed type holding a reference of its own, which the callee
// takes over.  A call that is never made (a later argument raises, or a stop
// or a chain request comes while they are being set up) leaves them there:
// the run releases them.  Checked on the references to the program's own
// values left after the run: each is held by its variables alone.
constexpr const char* kAbandonedArgs = R"(program abandoned;
type
  TNames = array of string;
  TRec = record
    Name: string;
    N: Integer;
  end;
var
  s: string;
  a: TNames;
  r: TRec;
  z, i: Integer;

function F(const x: string; y: TNames; q: TRec; n: Integer): Integer;
begin
  Result := Length(x) + Length(y) + Length(q.Name) + n;
end;

function Fails(const x: string): Integer;
begin
  Result := Length(x) div z;
end;

begin
  s := 'abc';
  s := s + 'def';
  SetLength(a, 2);
  a[0] := s;
  r.Name := s;
  z := 0;
  for i := 1 to 3 do
  try
    WriteLn(F(s, a, r, %ARG%));
  except
    WriteLn('caught');
  end;
  WriteLn('end');
end.
)";

TZaroCompiler* gAbandoning = nullptr;
void StopHere(PParamArray, void* Result) {
  gAbandoning->SetDoContinue(bFalse);
  *static_cast<int32_t*>(Result) = 0;
}
void ChainHere(PParamArray, void* Result) {
  gAbandoning->SetDoContinue(bChain);
  *static_cast<int32_t*>(Result) = 0;
}

// The value of the program's global variable Name (nil when there is none).
const void* GlobalValue(const TZaroCompiler& C, const std::string& Name) {
  const TZaroDeclarationList* list = C.GlobalDeclarations;
  for (int32_t i = 0, n = list != nullptr ? list->GetCount() : 0; i < n; ++i) {
    const auto* v = dynamic_cast<const TZaroGlobalVar*>(list->GetItem(i));
    if (v != nullptr && v->Name() == Name && v->Ptr() != nullptr) return *static_cast<void* const*>(v->Ptr());
  }
  return nullptr;
}

TEST(StopRun, ArgumentsOfACallNeverMadeAreReleased) {
  struct TCase {
    const char* Name;
    const char* Arg;
    const char* Output;
  };
  const TCase cases[] = {
      {"a later argument raises", "1 div z", "caught\ncaught\ncaught\nend\n"},
      {"a call in a later argument raises", "Fails(s)", "caught\ncaught\ncaught\nend\n"},
      {"the call completes", "z", "14\n14\n14\nend\n"},
      {"a stop", "StopHere", ""},
      {"a chain request", "ChainHere", ""},
  };
  for (const TCase& tc : cases) {
    SCOPED_TRACE(tc.Name);
    std::string src = kAbandonedArgs;
    src.replace(src.find("%ARG%"), 5, tc.Arg);
    auto c = NewBaseCompiler(src, kKq2Options);
    gAbandoning = c.get();
    c->AddGlobalFunction("StopHere: Int32", reinterpret_cast<void*>(&StopHere));
    c->AddGlobalFunction("ChainHere: Int32", reinterpret_cast<void*>(&ChainHere));
    c->Compile(false);
    for (auto run : {RunCode, RunCodeSwitchDispatch}) {
      c->SetDoContinue(bTrue);
      std::fflush(stdout);
      testing::internal::CaptureStdout();
      std::string error;
      try {
        run(*c, c->Emitter()->Code(), static_cast<std::size_t>(c->Emitter()->CodeLen()), {}, 0);
      } catch (const zrException& e) {
        error = e.Message();
      }
      EXPECT_EQ(testing::internal::GetCapturedStdout(), tc.Output);
      EXPECT_EQ(error, "");
      // s, a[0] and r.Name share the one string; a is the array alone.
      EXPECT_EQ(StrBlockRefCount(GlobalValue(*c, "s")), 3);
      EXPECT_EQ(DynArrayRefCount(GlobalValue(*c, "a")), 1);
    }
    gAbandoning = nullptr;
  }
}

}  // namespace
}  // namespace vantrel::test
