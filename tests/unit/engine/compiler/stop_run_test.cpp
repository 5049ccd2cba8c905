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

}  // namespace
}  // namespace vantrel::test
