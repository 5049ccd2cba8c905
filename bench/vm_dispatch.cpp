// What one instruction of the virtual machine costs, for the jump-table
// dispatch and for the plain-switch build of the same loop:
//   Loop    10^7 iterations of an Int32 add into a variable, an Int32
//           compare onto the stack and a conditional jump back
//   Calls   10^6 calls and returns of a script routine shaped as the
//           compiler emits it (ocIncTry ... ocDecCall_EndTry)
//   Invokes 10^6 calls of an empty native routine
// The counter "ns/instr" is the time per executed instruction.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/vm/code_emitter.h"
#include "engine/vm/interpreter.h"

namespace {

using namespace vantrel;

void AddI32(void* d, const void* l, const void* r) {
  int32_t a, b;
  std::memcpy(&a, l, 4);
  std::memcpy(&b, r, 4);
  int32_t s = static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
  std::memcpy(d, &s, 4);
}
void LtI32(void* d, const void* l, const void* r) {
  int32_t a, b;
  std::memcpy(&a, l, 4);
  std::memcpy(&b, r, 4);
  int32_t v = a < b ? -1 : 0;
  std::memcpy(d, &v, 4);
}
void Empty(PParamArray) {}

int32_t kOne = 1;

// i := i + 1; push i < limit; jump back while true.  Any body instructions
// are emitted by `body` at the loop's start.
template <typename Body>
void CountedLoop(TZaroCodeEmitterBase& e, int32_t* limit, Body body) {
  int32_t loop = e.CodeLen();
  body();
  e._Eval__VarD_VarL_PtrR(AddI32, 0, 0, &kOne);
  e._Eval__StkD_VarL_PtrR(LtI32, 0, limit, 4);
  int32_t j = e.CodeLen();
  e._JmpRIf32_Stk(loop - j);
}

void Run(benchmark::State& state, TZaroCodeEmitterBase& e, TCodePos start, int64_t instructions, bool sw) {
  TRunContext ctx;
  std::vector<uint8_t> frame(8, 0);
  for (auto _ : state) {
    ctx.DOCONTINUE = bTrue;
    if (sw)
      RunCodeSwitchDispatch(ctx, e.Code(), static_cast<std::size_t>(e.CodeLen()), frame, start);
    else
      RunCode(ctx, e.Code(), static_cast<std::size_t>(e.CodeLen()), frame, start);
  }
  state.counters["ns/instr"] =
      benchmark::Counter(static_cast<double>(instructions),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Loop(benchmark::State& state, bool sw) {
  static int32_t limit = 10'000'000;
  TZaroCodeEmitterBase e;
  // s := s + i, then the loop step.
  CountedLoop(e, &limit, [&] { e._Eval__VarD_VarL_VarR(AddI32, 4, 4, 0); });
  e._Op(ocNone, nullptr);
  Run(state, e, 0, 4LL * limit + 1, sw);
}

void BM_Calls(benchmark::State& state, bool sw) {
  static int32_t limit = 1'000'000;
  static uint64_t routine = 0;
  TZaroCodeEmitterBase e;
  int32_t skip = e._JmpR(0);
  // The routine: its own try block, frame and stack set-up, an empty body,
  // then the finally part and the return.
  int32_t r = e._IncTry(0, TRY_NOEXCEPT);
  e._GrowVar(0);
  e._InitStackLen(0);
  e._DecTry();
  int32_t h = e.CodeLen();
  e._DecCall_EndTry();
  int32_t o = r;
  e._IncTry(h - r, TRY_NOEXCEPT, o);
  routine = static_cast<uint64_t>(r);
  int32_t main = e.CodeLen();
  CountedLoop(e, &limit, [&] { e._IncCall_Ptr(&routine, 0); });
  e._Op(ocNone, nullptr);
  o = skip;
  e._JmpR(main - skip, o);
  // Per iteration: the call, 5 in the routine, the 3 of the loop step.
  Run(state, e, 0, 9LL * limit + 2, sw);
}

void BM_Invokes(benchmark::State& state, bool sw) {
  static int32_t limit = 1'000'000;
  static void* empty = reinterpret_cast<void*>(Empty);
  TZaroCodeEmitterBase e;
  CountedLoop(e, &limit, [&] { e._InvokeImported_Ptr(&empty, 0); });
  e._Op(ocNone, nullptr);
  Run(state, e, 0, 4LL * limit + 1, sw);
}

BENCHMARK_CAPTURE(BM_Loop, goto, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Loop, switch, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Calls, goto, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Calls, switch, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Invokes, goto, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Invokes, switch, true)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
