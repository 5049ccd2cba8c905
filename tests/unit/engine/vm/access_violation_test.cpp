// A bad memory access while the machine runs script code is the script error
// EAccessViolation "Access violation" at the instruction under way: taken by
// the script's try blocks, or ending the run with the run-time error.  Each
// thread with a run of its own catches its own faults; outside a run a
// fault still kills the process.
//
// Under AddressSanitizer the machine's handler sits in front of the
// sanitizer's (which stays the one for faults outside a run): nothing to
// switch off for these tests.  The sanitizer build reports the nil loads
// below on standard error and lets them happen.
#include <signal.h>

#include <atomic>
#include <thread>

#include "vm_test_support.h"

namespace vmtest {
namespace {

using Log = std::vector<std::string>;

// Addresses the compiler cannot see through: nothing is mapped at either.
volatile uintptr_t gNilAddress = 0;
volatile uintptr_t gWildAddress = 0x10;

// A read through a nil pointer in an evaluation procedure.
void PReadNil(void* d, const void*, const void*) {
  Store<int32_t>(d, *reinterpret_cast<volatile const int32_t*>(gNilAddress));
}
// A write through a wild pointer in a native routine.
void NWriteWild(PParamArray) { *reinterpret_cast<volatile int32_t*>(gWildAddress) = 1; }

using FaultEmitter = void (*)(Program&, const TDocPos*);
void EmitEvalFault(Program& p, const TDocPos* at) { p.e._Eval__StkD_PtrL_PtrR(PReadNil, nullptr, nullptr, 4, at); }
void EmitNativeFault(Program& p, const TDocPos* at) {
  p.e._InvokeImported_Ptr(p.Cell(Bits(reinterpret_cast<void*>(NWriteWild))), 0, at);
}
// Reads the machine makes itself, through a pointer of the script: a
// condition behind a nil pointer on the operand stack, a call whose routine
// cell lies at a wild address.
void EmitJumpFault(Program& p, const TDocPos* at) {
  p.Push64(gNilAddress);
  p.e._JmpRIf32_PStk(0, at);
}
void EmitCallFault(Program& p, const TDocPos* at) {
  p.e._IncCall_Ptr(reinterpret_cast<void*>(gWildAddress), 0, at);
}

struct FaultCase {
  const char* name;
  FaultEmitter emit;
  bool switchDispatch;
};
const FaultCase kFaultCases[] = {
    {"evaluation, jump table", EmitEvalFault, false},
    {"evaluation, switch", EmitEvalFault, true},
    {"native, jump table", EmitNativeFault, false},
    {"native, switch", EmitNativeFault, true},
    {"jump condition, jump table", EmitJumpFault, false},
    {"jump condition, switch", EmitJumpFault, true},
    {"call target, jump table", EmitCallFault, false},
    {"call target, switch", EmitCallFault, true},
};

TEST_F(VmTest, UncaughtBadAccessEndsTheRunWithAccessViolation) {
  for (const FaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.name);
    rec.Clear();
    Program p;
    TDocPos at{7, 3, "f.p"};
    p.Log("before");
    c.emit(p, &at);
    p.Log("never");
    std::string msg = p.RunError({}, c.switchDispatch);
    EXPECT_EQ(rec.log, Log{"before"});
    EXPECT_EQ(p.ctx.EXCEPTIONCLASSNAME, "EAccessViolation");
    EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "Access violation");
    EXPECT_EQ(p.ctx.EXCEPTIONTYPE, ExceptionKindOf("EAccessViolation"));
    if (EngineKeepsPositions()) {
      EXPECT_EQ(msg, "Runtime error: \"Access violation\" at line 7, column 3 in file \"f.p\"");
      EXPECT_EQ(p.ctx.EXCEPTIONLINE, 7);
      EXPECT_EQ(p.ctx.EXCEPTIONCOLUMN, 3);
      EXPECT_EQ(p.ctx.EXCEPTIONFILENAME, "f.p");
    } else {
      EXPECT_EQ(msg, "Runtime error: \"Access violation\"");
    }
  }
}

// Emits try <fault> except <record> end; "after", three times over, so that
// the machine arms itself again after each fault.
void EmitCaughtFaults(Program& p, FaultEmitter emit) {
  for (int i = 0; i < 3; ++i) {
    int32_t t = p.e._IncTry(0, TRY_NOFINALLY);
    p.Push32(5);  // a value left on the operand stack under the fault
    emit(p, nullptr);
    p.Log("never");
    p.e._DecTry();
    int32_t skip = p.e._JmpR(0);
    int32_t h = p.CallNative(NRecord);
    p.e._CatchException();
    p.e._EndTry();
    int32_t after = p.Log("after");
    p.PatchTry(t, h, TRY_NOFINALLY);
    int32_t o = skip;
    p.e._JmpR(after - skip, o, nullptr);
  }
}

TEST_F(VmTest, TryBlockTakesABadAccessAndTheRunGoesOn) {
  for (const FaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.name);
    rec.Clear();
    Program p;
    EmitCaughtFaults(p, c.emit);
    EXPECT_NO_THROW(p.Run({}, 0, c.switchDispatch));
    EXPECT_EQ(rec.log, (Log{"after", "after", "after"}));
    ASSERT_EQ(rec.calls.size(), 3u);
    for (const NativeCall& call : rec.calls) {
      EXPECT_TRUE(call.pending);
      EXPECT_EQ(call.pendingMessage, "Access violation");
      EXPECT_EQ(call.machine.TryStackPos, 0u);
    }
    EXPECT_EQ(p.ctx.EXCEPTIONCLASSNAME, "EAccessViolation");
  }
}

// A native routine that runs a program of its own, which faults and catches
// it; the outer run must still catch its own fault afterwards.
void NNestedRun(PParamArray) {
  Program inner;
  EmitCaughtFaults(inner, EmitEvalFault);
  inner.Run();
  rec.log.emplace_back("inner done");
}

TEST_F(VmTest, NestedRunCatchesItsFaultAndTheOuterRunKeepsItsGuard) {
  Program p;
  p.CallNative(NNestedRun);
  TDocPos at{2, 1, "outer.p"};
  EmitEvalFault(p, &at);
  std::string msg = p.RunError();
  EXPECT_EQ(rec.log, (Log{"after", "after", "after", "inner done"}));
  EXPECT_EQ(p.ctx.EXCEPTIONCLASSNAME, "EAccessViolation");
  if (EngineKeepsPositions()) {
    EXPECT_EQ(p.ctx.EXCEPTIONFILENAME, "outer.p");
  }
}

TEST(VmFaultThreads, EachThreadCatchesItsOwnFaults) {
  // Several threads fault over and over at the same time; each run ends with
  // its own error, and the main thread's state is untouched.
  constexpr int kThreads = 4, kRuns = 50;
  std::atomic<int> errors{0}, wrong{0};
  auto work = [&] {
    for (int i = 0; i < kRuns; ++i) {
      TZaroCodeEmitterBase e;
      TRunContext ctx;
      e._Eval__StkD_PtrL_PtrR(PReadNil, nullptr, nullptr, 4, nullptr);
      e._Op(ocNone, nullptr);
      try {
        RunCode(ctx, e.Code(), static_cast<std::size_t>(e.CodeLen()));
        ++wrong;
      } catch (const zrException& ex) {
        if (ctx.EXCEPTIONCLASSNAME == "EAccessViolation" && ex.Message().rfind("Runtime error: \"Access violation\"", 0) == 0)
          ++errors;
        else
          ++wrong;
      }
    }
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(work);
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(errors.load(), kThreads * kRuns);
  EXPECT_EQ(wrong.load(), 0);
}

TEST(VmFaultThreads, SecondThreadCatchesWhileTheFirstRuns) {
  // The main thread is inside a run (in a native routine) while a second
  // thread's run faults; the fault goes to the second thread's run only.
  std::string seen;
  static std::function<void()> during;
  during = [&] {
    std::thread t([&] {
      Program p;
      EmitEvalFault(p, nullptr);
      seen = p.RunError();
      seen += " / " + p.ctx.EXCEPTIONCLASSNAME;
    });
    t.join();
  };
  Program p;
  p.CallNative([](PParamArray) { during(); });
  p.Log("main goes on");
  rec.Clear();
  p.Run();
  EXPECT_EQ(seen.substr(0, 33), "Runtime error: \"Access violation\"");
  EXPECT_NE(seen.find(" / EAccessViolation"), std::string::npos);
  EXPECT_EQ(rec.log, Log{"main goes on"});
  EXPECT_EQ(p.ctx.EXCEPTIONCLASSNAME, "");
  during = nullptr;
}

TEST(VmFaultDeathTest, FaultOutsideARunStillKillsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        // A run first, so that the machine's handler is in place.
        Program p;
        p.Log("run");
        p.Run();
        (void)*reinterpret_cast<volatile const int32_t*>(gNilAddress);
      },
      "");
}

}  // namespace
}  // namespace vmtest
