// Try blocks, safe jumps, script calls and returns, and the pending-jump
// record they share.
#include "vm_test_support.h"

namespace vmtest {
namespace {

using Log = std::vector<std::string>;

// Emits the routine shape the compiler writes: ocIncTry whose handler is the
// routine's finally part, the body, ocDecTry, the finally part and
// ocDecCall_EndTry.  Returns the routine's start.
int32_t Routine(Program& p, const std::function<void()>& body, const std::function<void()>& fin = {}) {
  int32_t start = p.e._IncTry(0, TRY_NOEXCEPT);
  body();
  p.e._DecTry();
  int32_t h = p.Here();
  if (fin) fin();
  p.e._DecCall_EndTry();
  p.PatchTry(start, h, TRY_NOEXCEPT);
  return start;
}

// ---------------------------------------------------------------------------
// Try blocks.

TEST_F(VmTest, FinallyPartSendsTheExceptionOut) {
  Program p;
  TDocPos raisePos{4, 2, "a.p"}, endPos{8, 5, "b.p"};
  int32_t t = p.e._IncTry(0, TRY_NOEXCEPT);
  p.e._InvokeImported_Ptr(p.Cell(Bits(reinterpret_cast<void*>(NThrowCounted))), 0, &raisePos);
  p.Log("never");
  p.e._DecTry();
  int32_t h = p.Log("finally");
  p.e._EndTry(&endPos);
  p.Log("after");
  p.PatchTry(t, h, TRY_NOEXCEPT);
  std::string msg = p.RunError();
  EXPECT_EQ(rec.log, Log{"finally"});
  EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "counted");
  EXPECT_EQ(p.ctx.EXCEPTIONCLASSNAME, "ECounted");
  if (EngineKeepsPositions()) {
    EXPECT_EQ(msg, "Runtime error: \"counted\" at line 4, column 2 in file \"a.p\"");
    EXPECT_EQ(p.ctx.EXCEPTIONLINE, 8);
    EXPECT_EQ(p.ctx.EXCEPTIONCOLUMN, 5);
    EXPECT_EQ(p.ctx.EXCEPTIONFILENAME, "b.p");
  } else {
    EXPECT_EQ(msg, "Runtime error: \"counted\"");
    EXPECT_EQ(p.ctx.EXCEPTIONLINE, 0);
  }
}

TEST_F(VmTest, ExceptPartCatches) {
  Program p;
  TDocPos raisePos{4, 2, "a.p"};
  int32_t t = p.e._IncTry(0, TRY_NOFINALLY);
  p.e._InvokeImported_Ptr(p.Cell(Bits(reinterpret_cast<void*>(NThrowCounted))), 0, &raisePos);
  p.e._DecTry();
  int32_t skip = p.e._JmpR(0);
  int32_t h = p.CallNative(NRecord);
  p.e._CatchException();
  p.CallNative(NRecord);
  p.e._EndTry();
  int32_t after = p.Log("after");
  p.PatchTry(t, h, TRY_NOFINALLY);
  int32_t o = skip;
  p.e._JmpR(after - skip, o, nullptr);
  EXPECT_NO_THROW(p.Run());
  EXPECT_EQ(rec.log, Log{"after"});
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_TRUE(rec.calls[0].pending);
  EXPECT_EQ(rec.calls[0].pendingMessage, "counted");
  EXPECT_EQ(rec.calls[0].machine.TryStackPos, 0u);
  EXPECT_FALSE(rec.calls[1].pending);
  EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "counted");
  EXPECT_EQ(p.ctx.EXCEPTIONTOSTRING, "ECounted: counted");
  EXPECT_EQ(p.ctx.EXCEPTIONTYPE, 41);
  EXPECT_EQ(p.ctx.EXCEPTIONLINE, EngineKeepsPositions() ? 4 : 0);
}

TEST_F(VmTest, SeparateHandlerAndFinallyParts) {
  // JMPFINALLY 40: an exception enters at the handler, a safe jump out of
  // the block at handler + 40.
  for (bool raise : {true, false}) {
    SCOPED_TRACE(raise ? "exception" : "safe jump");
    rec.Clear();
    Program p;
    int32_t t = p.e._IncTry(0, 40);
    int32_t leave = -1;
    if (raise)
      p.CallNative(NThrowCounted);
    else
      leave = p.e._JmpSafe(0);
    p.e._DecTry();
    p.e._JmpSafe(ENDJUMP);
    int32_t h = p.e._JmpR(0);  // handler: jump to the except code
    while (p.Here() < h + 40) {
      int32_t o = -1;
      p.e._UInt8(0xEE, o);  // never executed
    }
    int32_t fin = p.Log("finally");
    p.e._EndTry();
    int32_t exc = p.Log("except");
    p.e._CatchException();
    p.e._JmpSafe(ENDJUMP);
    int32_t target = p.Log("target");
    p.PatchTry(t, h, 40);
    int32_t o = h;
    p.e._JmpR(exc - h, o, nullptr);
    if (!raise) p.PatchValue(leave, static_cast<uint64_t>(target));
    ASSERT_EQ(fin, h + 40);
    p.Run();
    EXPECT_EQ(rec.log, raise ? Log{"except"} : (Log{"finally", "target"}));
  }
}

TEST_F(VmTest, ExceptionInAFinallyPartReplacesThePendingOne) {
  Program p;
  TDocPos second{6, 1, ""};
  int32_t outer = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t inner = p.e._IncTry(0, TRY_NOEXCEPT);
  p.CallNative(NThrowCounted);
  p.e._DecTry();
  int32_t ih = p.CallNative(NRecord);  // first exception pending here
  rec.action = [] { throw ENamed("ESecond", "second"); };
  p.e._InvokeImported_Ptr(p.Cell(Bits(reinterpret_cast<void*>(NAct))), 0, &second);
  p.e._EndTry();
  p.e._DecTry();
  int32_t oh = p.CallNative(NRecord);
  p.e._EndTry();
  p.PatchTry(outer, oh, TRY_NOEXCEPT);
  p.PatchTry(inner, ih, TRY_NOEXCEPT);
  std::string msg;
  try {
    p.Run();
  } catch (const zrException& ex) {
    msg = ex.Message();
  }
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].pendingMessage, "counted");
  // In the outer finally part only the second exception is pending.
  EXPECT_EQ(rec.calls[1].pendingMessage, "second");
  EXPECT_EQ(msg, EngineKeepsPositions() ? "Runtime error: \"second\" at line 6, column 1"
                                       : "Runtime error: \"second\"");
}

TEST_F(VmTest, FirstExceptionIsDestroyedWhenReplaced) {
  Program p;
  int32_t t = p.e._IncTry(0, TRY_NOEXCEPT);
  p.CallNative(NThrowCounted);
  p.e._DecTry();
  int32_t h = p.CallNative(NAct);
  p.e._EndTry();
  p.PatchTry(t, h, TRY_NOEXCEPT);
  int liveBefore = -1;
  rec.action = [&] {
    liveBefore = ECounted::live;
    throw ENamed("EOther", "other");
  };
  EXPECT_EQ(p.RunError(), "Runtime error: \"other\"");
  EXPECT_EQ(liveBefore, 1);
  EXPECT_EQ(ECounted::live, 0);
}

TEST_F(VmTest, SixHundredNestedTryBlocks) {
  Program p;
  std::vector<int32_t> tries;
  for (int i = 0; i < 600; ++i) tries.push_back(p.e._IncTry(0, TRY_NOEXCEPT));
  rec.chainAt = -1;
  p.CallNative(NRecord);
  p.CallNative(NThrowCounted);
  for (int i = 599; i >= 0; --i) {
    int32_t h = p.CallNative(NCount);
    p.e._EndTry();
    p.PatchTry(tries[static_cast<std::size_t>(i)], h, TRY_NOEXCEPT);
  }
  EXPECT_EQ(p.RunError(), "Runtime error: \"counted\"");
  EXPECT_EQ(rec.counter, 600);
  EXPECT_EQ(rec.calls.at(0).machine.TryStackPos, 600u);
  EXPECT_GE(rec.calls.at(0).machine.TryStackLen, 600u);
}

// An exception sent on by a routine's ocDecCall_EndTry: the facts name that
// instruction, the run-time error the place where the exception arose.
TEST_F(VmTest, ReturnSendsTheExceptionOn) {
  Program p;
  uint64_t* r = p.Cell(0);
  p.e._IncCall_Ptr(r, 0);
  p.Log("never");
  p.e._Op(ocNone, nullptr);
  TDocPos raisePos{14, 9, "r.p"}, endPos{20, 1, "r.p"};
  int32_t start = p.e._IncTry(0, TRY_NOEXCEPT);
  p.e._InvokeImported_Ptr(p.Cell(Bits(reinterpret_cast<void*>(NThrowCounted))), 0, &raisePos);
  p.e._DecTry();
  int32_t h = p.Log("routine finally");
  p.e._DecCall_EndTry(&endPos);
  p.PatchTry(start, h, TRY_NOEXCEPT);
  *r = static_cast<uint64_t>(start);
  std::string msg = p.RunError();
  EXPECT_EQ(rec.log, Log{"routine finally"});
  if (EngineKeepsPositions()) {
    EXPECT_EQ(msg, "Runtime error: \"counted\" at line 14, column 9 in file \"r.p\"");
    EXPECT_EQ(p.ctx.EXCEPTIONLINE, 20);
    EXPECT_EQ(p.ctx.EXCEPTIONCOLUMN, 1);
  } else {
    EXPECT_EQ(msg, "Runtime error: \"counted\"");
  }
}

// The machine tells "the same exception" by exception_ptr equality, which
// must survive a rethrow.
TEST(ExceptionIdentity, SurvivesRethrow) {
  std::exception_ptr first;
  try {
    throw ECounted("x");
  } catch (...) {
    first = std::current_exception();
  }
  std::exception_ptr again;
  try {
    std::rethrow_exception(first);
  } catch (...) {
    again = std::current_exception();
  }
  EXPECT_EQ(first, again);
  first = nullptr;
  again = nullptr;
  EXPECT_EQ(ECounted::live, 0);
}

// ---------------------------------------------------------------------------
// Safe jumps.

TEST_F(VmTest, SafeJumpOutOfNestedFinallyBlocks) {
  Program p;
  int32_t outer = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t inner = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t js = p.e._JmpSafe(0);
  p.Log("never");
  p.e._DecTry();
  int32_t ih = p.Log("inner");
  p.e._EndTry();
  p.e._DecTry();
  int32_t oh = p.Log("outer");
  p.e._EndTry();
  p.Log("never 2");
  int32_t target = p.Log("target");
  p.PatchTry(outer, oh, TRY_NOEXCEPT);
  p.PatchTry(inner, ih, TRY_NOEXCEPT);
  p.PatchValue(js, static_cast<uint64_t>(target));
  p.Run();
  EXPECT_EQ(rec.log, (Log{"inner", "outer", "target"}));
}

TEST_F(VmTest, SafeJumpBeforeTheHandlerPopsNothing) {
  Program p;
  int32_t t = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t js = p.e._JmpSafe(0);
  p.Log("never");
  int32_t target = p.CallNative(NRecord);
  p.e._DecTry();
  int32_t h = p.Log("finally");
  p.e._EndTry();
  p.PatchTry(t, h, TRY_NOEXCEPT);
  p.PatchValue(js, static_cast<uint64_t>(target));
  p.Run();
  EXPECT_EQ(rec.calls.at(0).machine.TryStackPos, 1u);
  EXPECT_EQ(rec.calls.at(0).machine.PendingSafeJump, -1);
  EXPECT_EQ(rec.log, Log{"finally"});
}

TEST_F(VmTest, RelativeSafeJumpCountsFromItsFirstByte) {
  Program p;
  int32_t js = p.e._JmpSafeR(0);
  p.Log("skipped");
  int32_t target = p.Log("target");
  p.PatchValue(js, static_cast<uint64_t>(target - js));
  p.Run();
  EXPECT_EQ(rec.log, Log{"target"});
}

// The finally part that a safe jump runs fails: the error replaces the jump,
// and once a handler has taken it the run goes on after the handler.
TEST_F(VmTest, AnErrorInTheFinallyPartReplacesThePendingSafeJump) {
  Program p;
  int32_t guard = p.e._IncTry(0, TRY_NOFINALLY);
  int32_t t = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t js = p.e._JmpSafe(0);
  p.e._DecTry();
  int32_t h = p.Push64(0);  // the finally part runs for the pending safe jump
  p.e._JmpVar();
  p.e._EndTry();
  p.e._DecTry();
  int32_t gh = p.CallNative(NRecord);
  p.e._CatchException();
  p.e._EndTry();  // nothing pending any more: the run goes on here
  p.Log("after the handler");
  int32_t target = p.Log("target");
  p.PatchTry(guard, gh, TRY_NOFINALLY);
  p.PatchTry(t, h, TRY_NOEXCEPT);
  p.PatchValue(js, static_cast<uint64_t>(target));
  p.Run();
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].machine.StackPos, 0u);  // the 8 bytes were popped
  EXPECT_EQ(rec.calls[0].machine.PendingSafeJump, -1);
  EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "Invalid jump");
  EXPECT_EQ(rec.log, (Log{"after the handler", "target"}));
}

TEST_F(VmTest, JumpVarRunsFinallyPartsToItsTarget) {
  Program p;
  int32_t t = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t push = p.Push64(0);
  p.e._JmpVar();
  p.e._DecTry();
  int32_t h = p.Log("finally");
  p.e._EndTry();
  int32_t target = p.Log("target");
  p.PatchTry(t, h, TRY_NOEXCEPT);
  *reinterpret_cast<uint64_t*>(Load<void*>(p.CodeAt(push + static_cast<int32_t>(InstructionHeaderSize()) + 8))) =
      static_cast<uint64_t>(target);
  p.Run();
  EXPECT_EQ(rec.log, (Log{"finally", "target"}));
}

// ---------------------------------------------------------------------------
// Script calls.

// The code position of a routine, in a cell the call reads.
struct CallSource {
  const char* name;
  // Emits the call; frame is the initial variable stack the run gets.
  std::function<int32_t(Program&, uint64_t* target, std::vector<uint8_t>& frame, uint64_t psize)> call;
};

std::vector<CallSource> CallSources() {
  return {
      {"Var",
       [](Program& p, uint64_t* target, std::vector<uint8_t>& frame, uint64_t psize) {
         frame.assign(8, 0);
         // The run's first frame holds the target; filled in by the caller.
         (void)target;
         return p.e._IncCall_Var(0, psize);
       }},
      {"PVar",
       [](Program& p, uint64_t* target, std::vector<uint8_t>& frame, uint64_t psize) {
         frame.assign(8, 0);
         Store<uint64_t>(frame.data(), Bits(target) - 24);  // pointer variable; + 24 reaches the cell
         return p.e._IncCall_PVar(0, 24, psize);
       }},
      {"Ptr",
       [](Program& p, uint64_t* target, std::vector<uint8_t>& frame, uint64_t psize) {
         frame.assign(8, 0);
         return p.e._IncCall_Ptr(target, psize);
       }},
  };
}

TEST_F(VmTest, ScriptCallAndReturn) {
  for (const CallSource& src : CallSources()) {
    for (bool sw : {false, true}) {
      SCOPED_TRACE(std::string(src.name) + (sw ? " switch" : " goto"));
      rec.Clear();
      Program p;
      uint64_t* target = p.Cell(0);
      std::vector<uint8_t> frame;
      p.Push64(0x1111111111111111ull);
      p.Push32(0x22222222u);
      p.CallNative(NRecord);
      int32_t call = src.call(p, target, frame, 12);
      int32_t after = p.CallNative(NRecord);
      p.e._Op(ocNone, nullptr);
      int32_t routine = p.CallNative(NRecord);
      p.e._DecCall();
      *target = static_cast<uint64_t>(routine);
      if (std::string(src.name) == "Var") Store<uint64_t>(frame.data(), *target);
      p.Run(frame, 0, sw);
      ASSERT_EQ(rec.calls.size(), 3u);
      const TMachineSnapshot& before = rec.calls[0].machine;
      const NativeCall& in = rec.calls[1];
      const TMachineSnapshot& back = rec.calls[2].machine;
      EXPECT_EQ(before.StackPos, 12u);
      EXPECT_EQ(in.machine.Code, routine);
      EXPECT_EQ(in.machine.StackPos, 0u);
      EXPECT_EQ(in.machine.VarStackPos, 8u);
      EXPECT_EQ(in.machine.VarStackLen, 20u);
      EXPECT_EQ(in.machine.CallStackPos, 1u);
      EXPECT_EQ(Load<uint64_t>(in.frame.data()), 0x1111111111111111ull);
      EXPECT_EQ(Load<uint32_t>(in.frame.data() + 8), 0x22222222u);
      EXPECT_EQ(back.Code, after);
      EXPECT_EQ(after - call,
                static_cast<int32_t>(EngineInstructionLength(static_cast<opCode>(Load<uint32_t>(p.CodeAt(call))))));
      EXPECT_EQ(back.StackPos, 0u);
      EXPECT_EQ(back.VarStackPos, 0u);
      EXPECT_EQ(back.VarStackLen, 8u);
      EXPECT_EQ(back.CallStackPos, 0u);
    }
  }
}

void NThrowSecond(PParamArray) { throw ENamed("ESecond", "second"); }

TEST_F(VmTest, CalleesNewerExceptionDestroysTheCallersOlderOne) {
  Program p;
  uint64_t* r = p.Cell(0);
  int32_t outer = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t inner = p.e._IncTry(0, TRY_NOEXCEPT);
  p.CallNative(NThrowCounted);
  p.e._DecTry();
  int32_t ih = p.e._IncCall_Ptr(r, 0);
  p.Log("after call");
  p.e._EndTry();
  p.e._DecTry();
  int32_t oh = p.CallNative(NAct);
  p.e._EndTry();
  p.e._Op(ocNone, nullptr);
  *r = static_cast<uint64_t>(Routine(p, [&] { p.CallNative(NThrowSecond); }));
  p.PatchTry(outer, oh, TRY_NOEXCEPT);
  p.PatchTry(inner, ih, TRY_NOEXCEPT);
  int live = -1;
  std::string pending;
  rec.action = [&] {
    live = ECounted::live;
    TMachineSnapshot s;
    SnapshotRunningMachine(s);
    try {
      std::rethrow_exception(s.PendingException);
    } catch (const Exception& ex) {
      pending = ex.Message();
    }
  };
  EXPECT_EQ(p.RunError(), "Runtime error: \"second\"");
  EXPECT_EQ(live, 0);
  EXPECT_EQ(pending, "second");
  EXPECT_TRUE(rec.log.empty());
}

TEST_F(VmTest, CallerKeepsItsPendingExceptionThroughACall) {
  Program p;
  uint64_t* r = p.Cell(0);
  int32_t outer = p.e._IncTry(0, TRY_NOFINALLY);
  int32_t inner = p.e._IncTry(0, TRY_NOEXCEPT);
  p.CallNative(NThrowCounted);
  p.e._DecTry();
  int32_t ih = p.e._IncCall_Ptr(r, 0);
  p.Log("after call");
  p.e._EndTry();
  p.e._DecTry();
  p.e._JmpSafe(ENDJUMP);
  int32_t oh = p.CallNative(NRecord);
  p.e._CatchException();
  p.e._EndTry();
  p.e._Op(ocNone, nullptr);
  *r = static_cast<uint64_t>(Routine(p, [&] {
    p.CallNative(NRecord);
    p.Log("in routine");
  }));
  p.PatchTry(outer, oh, TRY_NOFINALLY);
  p.PatchTry(inner, ih, TRY_NOEXCEPT);
  EXPECT_NO_THROW(p.Run());
  EXPECT_EQ(rec.log, (Log{"in routine", "after call"}));
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_FALSE(rec.calls[0].pending);                 // the callee starts with nothing pending
  EXPECT_EQ(rec.calls[1].pendingMessage, "counted");  // the caller's own, back at its handler
  EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "counted");
}

int deepCount = 0;
int32_t deepFlag = 0;
TMachineSnapshot deepest;
void NDeeper(PParamArray) {
  ++deepCount;
  deepFlag = deepCount < 1000 ? -1 : 0;
  if (deepCount == 1000) SnapshotRunningMachine(deepest);
}

TEST_F(VmTest, ThousandDeepCallChain) {
  for (bool sw : {false, true}) {
    Program p;
    deepCount = 0;
    uint64_t* r = p.Cell(0);
    p.e._IncCall_Ptr(r, 0);
    p.Log("back");
    p.e._Op(ocNone, nullptr);
    *r = static_cast<uint64_t>(Routine(p, [&] {
      p.CallNative(NDeeper);
      int32_t j = p.e._JmpRIfNot32_Ptr(0, &deepFlag);
      p.e._IncCall_Ptr(r, 0);
      int32_t o = j;
      p.e._JmpRIfNot32_Ptr(p.Here() - j, &deepFlag, o, nullptr);
    }));
    p.Run({}, 0, sw);
    EXPECT_EQ(deepCount, 1000);
    EXPECT_EQ(deepest.CallStackPos, 1000u);
    EXPECT_GE(deepest.CallStackLen, 1000u);
    EXPECT_EQ(deepest.TryStackPos, 1000u);
    rec.log.clear();
  }
}

// A script call whose target is 0 raises "Invalid jump" with every store as
// it was before the call.
TEST_F(VmTest, CallToZeroChangesNothing) {
  Program p;
  uint64_t* r = p.Cell(0);
  uint64_t* zero = p.Cell(0);
  p.e._IncCall_Ptr(r, 0);
  p.e._Op(ocNone, nullptr);
  int32_t routine = p.Here();
  p.e._ExpandVar(24);
  int32_t guard = p.e._IncTry(0, TRY_NOFINALLY);
  int32_t t = p.e._IncTry(0, TRY_NOEXCEPT);
  p.CallNative(NThrowCounted);
  p.e._DecTry();
  int32_t h = p.Push64(7);
  p.CallNative(NRecord);
  TDocPos callPos{12, 3, ""};
  p.e._IncCall_Ptr(zero, 8, &callPos);
  p.Log("never");
  p.e._EndTry();
  p.e._DecTry();
  p.e._JmpSafe(0);
  int32_t gh = p.CallNative(NAct);
  p.CallNative(NRecord);
  p.e._CatchException();
  p.e._EndTry();
  p.e._DecCall();
  *r = static_cast<uint64_t>(routine);
  p.PatchTry(guard, gh, TRY_NOFINALLY);
  p.PatchTry(t, h, TRY_NOEXCEPT);
  int live = -1;
  rec.action = [&] { live = ECounted::live; };
  EXPECT_NO_THROW(p.Run());
  ASSERT_EQ(rec.calls.size(), 2u);
  const TMachineSnapshot& a = rec.calls[0].machine;
  const TMachineSnapshot& b = rec.calls[1].machine;
  // The guard's handler starts from the operand stack its try block opened
  // with: the parameter pushed for the failed call is dropped.
  EXPECT_EQ(a.StackPos, 8u);
  EXPECT_EQ(b.StackPos, 0u);
  EXPECT_EQ(b.VarStackPos, a.VarStackPos);
  EXPECT_EQ(b.VarStackLen, a.VarStackLen);
  EXPECT_EQ(b.VarStackIndex, a.VarStackIndex);
  EXPECT_EQ(b.CallStackPos, a.CallStackPos);
  EXPECT_EQ(b.CallStackPos, 1u);
  EXPECT_EQ(live, 0);  // the earlier pending exception was destroyed, once
  EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "Invalid jump");
  EXPECT_EQ(p.ctx.EXCEPTIONLINE, EngineKeepsPositions() ? 12 : 0);
  EXPECT_TRUE(rec.log.empty());
}

// A call whose target is no routine raises "Invalid jump", also after a
// routine was entered whose opening took the target's slot in the table of
// openings (positions 2048 bytes apart share a slot): the code's start, a
// target past the code's end on the routine's slot, the end itself.
TEST_F(VmTest, NoRoutineIsEnteredOnARoutinesSlot) {
  const char* const names[] = {"start", "past the end", "end"};
  for (bool sw : {false, true}) {
    for (int which = 0; which < 3; ++which) {
      SCOPED_TRACE(std::string(sw ? "switch " : "goto ") + names[which]);
      rec.Clear();
      Program p;
      uint64_t* r = p.Cell(0);
      uint64_t* bad = p.Cell(0);
      p.e._IncCall_Ptr(r, 0);
      p.CatchRecorded([&] {
        p.e._IncCall_Ptr(bad, 0);
        p.Log("never");
      });
      p.Log("after");
      p.e._Op(ocNone, nullptr);
      while (p.Here() % 2048 != 0) p.e._Op(ocNone, nullptr);
      const int32_t routine = Routine(p, [&] { p.Log("routine"); });
      *r = static_cast<uint64_t>(routine);
      const uint64_t end = static_cast<uint64_t>(p.Here()) + InstructionHeaderSize();  // Run appends an ocNone
      const uint64_t targets[] = {0, static_cast<uint64_t>(routine) + 2048, end};
      ASSERT_GT(targets[1], end);
      *bad = targets[which];
      p.Run({}, 0, sw);
      EXPECT_EQ(rec.log, (Log{"routine", "after"}));
      EXPECT_EQ(rec.calls.size(), 1u);
      EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "Invalid jump");
    }
  }
}

// A routine that ends the run (a safe jump to ENDJUMP), called from a
// finally part that runs for a pending in-code safe jump, ends the run after
// the remaining finally parts.
TEST_F(VmTest, EndOfRunSurvivesTheReturn) {
  Program p;
  uint64_t* r = p.Cell(0);
  int32_t outer = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t inner = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t brk = p.e._JmpSafe(0);
  p.e._DecTry();
  int32_t ih = p.e._IncCall_Ptr(r, 0);
  p.Log("after call");
  p.e._EndTry();
  int32_t target = p.Log("break target");
  p.e._DecTry();
  int32_t oh = p.Log("outer finally");
  p.e._EndTry();
  p.Log("end");
  p.e._Op(ocNone, nullptr);
  *r = static_cast<uint64_t>(Routine(
      p, [&] { p.e._JmpSafe(ENDJUMP); }, [&] { p.Log("routine finally"); }));
  p.PatchTry(outer, oh, TRY_NOEXCEPT);
  p.PatchTry(inner, ih, TRY_NOEXCEPT);
  p.PatchValue(brk, static_cast<uint64_t>(target));
  for (bool sw : {false, true}) {
    rec.log.clear();
    p.Run({}, 0, sw);
    EXPECT_EQ(rec.log, (Log{"routine finally", "outer finally"}));
  }
}

// A routine called from a finally part that runs for a jump, leaving by its
// own exit: the caller's jump goes on after the finally part.
TEST_F(VmTest, CallersJumpGoesOnAfterACalleesExit) {
  Program p;
  uint64_t* r = p.Cell(0);
  int32_t skip = p.e._JmpR(0);
  // The routine leaves by a safe jump to its own exit.
  int32_t routine = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t js = p.e._JmpSafe(0);
  p.Log("not reached");
  int32_t exit = p.Log("routine exit");
  p.e._DecTry();
  int32_t rh = p.e._DecCall_EndTry();
  int32_t main = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t far = p.e._JmpSafe(0);
  p.e._DecTry();
  int32_t h = p.e._IncCall_Ptr(r, 0);
  p.Log("after call");
  p.e._EndTry();
  p.Log("near");
  int32_t fartarget = p.Log("far");
  p.e._Op(ocNone, nullptr);
  int32_t o = skip;
  p.e._JmpR(main - skip, o, nullptr);
  p.PatchTry(routine, rh, TRY_NOEXCEPT);
  *r = static_cast<uint64_t>(routine);
  p.PatchTry(main, h, TRY_NOEXCEPT);
  p.PatchValue(far, static_cast<uint64_t>(fartarget));
  p.PatchValue(js, static_cast<uint64_t>(exit));
  p.Run();
  EXPECT_EQ(rec.log, (Log{"routine exit", "after call", "far"}));
}

// The machine back in the caller after the ocIncCall_Ptr at CALL, the call
// and its frame closed, nothing on the operand stack and nothing pending.
void ExpectBackFromCall(const NativeCall& back, int32_t call) {
  EXPECT_EQ(back.machine.Code, call + static_cast<int32_t>(EngineInstructionLength(ocIncCall_Ptr)));
  EXPECT_EQ(back.machine.CallStackPos, 0u);
  EXPECT_EQ(back.machine.TryStackPos, 0u);
  EXPECT_EQ(back.machine.StackPos, 0u);
  EXPECT_EQ(back.machine.VarStackPos, 0u);
  EXPECT_EQ(back.machine.VarStackLen, 0u);
  EXPECT_FALSE(back.pending);
}

// A routine whose body closes its frame at once (as the finalisers of
// types that need none do): each call leaves the machine as the call and
// the return one after the other would, with the arguments taken, whatever
// the routine's opening (locals cleared or not, a reserve or none); the
// first call learns the opening, the second runs on what it learnt.
TEST_F(VmTest, EmptyRoutineCallLeavesTheCallerAsItsReturnWould) {
  struct Case {
    uint64_t locals;
    bool clear;
    uint64_t reserve;
  };
  for (const Case& c : {Case{0, false, 0}, Case{20, true, 64}, Case{20, false, 0}, Case{0, false, 100000}}) {
    for (bool sw : {false, true}) {
      SCOPED_TRACE(std::to_string(c.locals) + (c.clear ? " clear " : " keep ") + std::to_string(c.reserve) +
                   (sw ? " switch" : " goto"));
      rec.Clear();
      Program p;
      uint64_t* routine = p.Cell(0);
      int32_t calls[2];
      for (int32_t& call : calls) {
        p.Push64(0x1111111111111111ull);
        p.Push32(0x22222222u);
        call = p.e._IncCall_Ptr(routine, 12);
        p.CallNative(NRecord);
      }
      p.e._Op(ocNone, nullptr);
      int32_t start = p.e._IncTry(0, TRY_NOEXCEPT);
      if (c.locals != 0) {
        if (c.clear)
          p.e._GrowVarAndInit(c.locals);
        else
          p.e._GrowVar(c.locals);
      }
      if (c.reserve != 0) p.e._InitStackLen(c.reserve);
      p.e._DecTry();
      int32_t h = p.e._DecCall_EndTry();
      p.PatchTry(start, h, TRY_NOEXCEPT);
      *routine = static_cast<uint64_t>(start);
      p.Run({}, 0, sw);
      ASSERT_EQ(rec.calls.size(), 2u);
      for (std::size_t k = 0; k < 2; ++k) ExpectBackFromCall(rec.calls[k], calls[k]);
    }
  }
}

// A routine that opens as the compiler writes routines (its frame's try
// block, the growth by its locals, its operand-stack reserve) and closes
// with ocDecTry and ocDecCall_EndTry: inside its body the machine is as
// those instructions leave it one by one, and the return restores the
// caller.  A first routine leaves bytes in the block where the second one's
// locals go: a growth that clears them gives zeros, one that does not
// gives what was there.
TEST_F(VmTest, RoutineOpeningAndReturnAsTheCompilerWritesThem) {
  struct Case {
    bool clear;
    uint64_t reserve;  // above the operand stack's room: the reserve grows it
  };
  for (const Case& c : {Case{true, 64}, Case{false, 64}, Case{true, 100000}, Case{false, 100000}}) {
    for (bool sw : {false, true}) {
      SCOPED_TRACE(std::string(c.clear ? "clear " : "keep ") + std::to_string(c.reserve) + (sw ? " switch" : " goto"));
      rec.Clear();
      Program p;
      uint64_t* dirty = p.Cell(0);
      uint64_t* routine = p.Cell(0);
      p.e._IncCall_Ptr(dirty, 0);
      p.Push64(0x1111111111111111ull);
      p.Push32(0x22222222u);
      int32_t call = p.e._IncCall_Ptr(routine, 12);
      p.CallNative(NRecord);
      p.e._Op(ocNone, nullptr);
      // Leaves 0xEE bytes in 32 bytes of locals.
      *dirty = static_cast<uint64_t>(p.e._IncTry(0, TRY_NOEXCEPT));
      p.e._GrowVar(32);
      for (uint64_t off : {0, 8, 16, 24}) {
        p.Push64(0xEEEEEEEEEEEEEEEEull);
        p.e._PopStackToVar(8, off);
      }
      p.e._DecTry();
      int32_t dh = p.e._DecCall_EndTry();
      p.PatchTry(static_cast<int32_t>(*dirty), dh, TRY_NOEXCEPT);
      int32_t start = p.e._IncTry(0, TRY_NOEXCEPT);
      if (c.clear)
        p.e._GrowVarAndInit(20);
      else
        p.e._GrowVar(20);
      p.e._InitStackLen(c.reserve);
      int32_t body = p.CallNative(NRecord);
      p.e._DecTry();
      int32_t h = p.e._DecCall_EndTry();
      p.PatchTry(start, h, TRY_NOEXCEPT);
      *routine = static_cast<uint64_t>(start);
      p.Run({}, 0, sw);
      ASSERT_EQ(rec.calls.size(), 2u);
      const NativeCall& in = rec.calls[0];
      EXPECT_EQ(in.machine.Code, body);
      EXPECT_EQ(in.machine.CallStackPos, 1u);
      ASSERT_EQ(in.machine.TryStackPos, 1u);
      EXPECT_EQ(in.machine.TryHandlers[0], h);
      EXPECT_EQ(in.machine.TryFinally[0], h);
      EXPECT_EQ(in.machine.StackPos, 0u);
      EXPECT_GE(in.machine.StackLen, c.reserve);
      EXPECT_EQ(in.machine.VarStackPos, 0u);
      EXPECT_EQ(in.machine.VarStackLen, 32u);
      EXPECT_EQ(Load<uint64_t>(in.frame.data()), 0x1111111111111111ull);
      EXPECT_EQ(Load<uint32_t>(in.frame.data() + 8), 0x22222222u);
      for (int i = 12; i < 32; ++i) EXPECT_EQ(in.frame[i], c.clear ? 0x00 : 0xEE) << "local byte " << i;
      ExpectBackFromCall(rec.calls[1], call);
    }
  }
}

// A call's arguments arrive in the callee's frame byte for byte, whatever
// mix of 4- and 8-byte pushes made them, and the frame's try record gives
// the handler and finally part its ocIncTry names (none, the handler, or
// an offset from it).
TEST_F(VmTest, CallArgumentShapesAndFrameTryRecord) {
  const std::vector<std::vector<int>> shapes = {{},        {4},          {8},          {4, 8},    {8, 4},
                                                {4, 4},    {4, 4, 8},    {8, 8},       {4, 4, 4, 4},
                                                {4, 8, 8}, {8, 4, 8, 4}, {4, 4, 4, 4, 4}, {8, 8, 8, 8, 4}};
  struct Finally {
    uint32_t jmpFinally;
    int32_t expect;  // from the handler; INT32_MIN: none (-1)
  };
  for (const Finally f : {Finally{TRY_NOFINALLY, INT32_MIN}, Finally{TRY_NOEXCEPT, 0}, Finally{8, 8}}) {
    for (const std::vector<int>& shape : shapes) {
      for (bool sw : {false, true}) {
        std::string name;
        for (int w : shape) name += std::to_string(w) + " ";
        SCOPED_TRACE("args " + name + "finally " + std::to_string(f.jmpFinally) + (sw ? " switch" : " goto"));
        rec.Clear();
        Program p;
        uint64_t* routine = p.Cell(0);
        std::vector<uint8_t> expect;
        uint64_t size = 0;
        // Two calls: the run's first call takes the full path, the second
        // the common one.
        for (int call = 0; call < 2; ++call) {
          expect.clear();
          size = 0;
          uint8_t next = static_cast<uint8_t>(0x11 + call);
          for (int w : shape) {
            uint64_t v = 0;
            for (int i = 0; i < w; ++i) {
              v |= uint64_t{next} << (8 * i);
              expect.push_back(next);
              next = static_cast<uint8_t>(next + 0x11);
            }
            if (w == 8)
              p.Push64(v);
            else
              p.Push32(static_cast<uint32_t>(v));
            size += static_cast<uint64_t>(w);
          }
          p.e._IncCall_Ptr(routine, size);
        }
        p.e._Op(ocNone, nullptr);
        int32_t start = p.e._IncTry(0, f.jmpFinally);
        p.e._GrowVarAndInit(8);
        p.e._InitStackLen(64);
        p.CallNative(NRecord);
        p.e._DecTry();
        int32_t h = p.e._DecCall_EndTry();
        p.PatchTry(start, h, f.jmpFinally);
        *routine = static_cast<uint64_t>(start);
        p.Run({}, 0, sw);
        ASSERT_EQ(rec.calls.size(), 2u);
        for (int call = 0; call < 2; ++call) {
          SCOPED_TRACE("call " + std::to_string(call));
          const NativeCall& in = rec.calls[static_cast<std::size_t>(call)];
          ASSERT_EQ(in.machine.TryStackPos, 1u);
          EXPECT_EQ(in.machine.TryHandlers[0], h);
          EXPECT_EQ(in.machine.TryFinally[0], f.expect == INT32_MIN ? -1 : h + f.expect);
          ASSERT_GE(in.frame.size(), size + 8);
          std::vector<uint8_t> want = expect;
          for (uint8_t& b : want) b = static_cast<uint8_t>(b - 1 + call);
          EXPECT_EQ(std::vector<uint8_t>(in.frame.begin(), in.frame.begin() + static_cast<std::ptrdiff_t>(size)), want);
          for (uint64_t i = size; i < size + 8; ++i) EXPECT_EQ(in.frame[i], 0) << "local byte " << i;
        }
      }
    }
  }
}

// Routines whose code positions lie a multiple of 64 KiB apart, each
// opening its own way (locals cleared with an operand-stack reserve, locals
// kept, no locals), called in turn again and again: every call enters its
// routine's body with that routine's frame, whichever routine was called
// before it.
TEST_F(VmTest, RoutinesFarApartEachOpenTheirOwnWay) {
  struct Shape {
    const char* name;
    uint64_t locals;
    bool clear;
    uint64_t reserve;  // 0: none
  };
  const Shape shapes[] = {{"clear", 16, true, 64}, {"keep", 24, false, 0}, {"none", 0, false, 0}};
  for (bool sw : {false, true}) {
    SCOPED_TRACE(sw ? "switch" : "goto");
    rec.Clear();
    Program p;
    uint64_t* dirty = p.Cell(0);
    uint64_t* routines[3] = {p.Cell(0), p.Cell(0), p.Cell(0)};
    for (int round = 0; round < 3; ++round) {
      for (int k = 0; k < 3; ++k) {
        p.e._IncCall_Ptr(dirty, 0);
        p.Push32(0x01010101u * static_cast<uint32_t>(round * 3 + k + 1));
        p.e._IncCall_Ptr(routines[k], 4);
      }
    }
    p.e._Op(ocNone, nullptr);
    // Leaves 0xEE bytes in 32 bytes of locals.
    *dirty = static_cast<uint64_t>(Routine(p, [&] {
      p.e._GrowVar(32);
      for (uint64_t off : {0, 8, 16, 24}) {
        p.Push64(0xEEEEEEEEEEEEEEEEull);
        p.e._PopStackToVar(8, off);
      }
    }));
    int32_t bodies[3] = {};
    int32_t first = 0;
    for (int k = 0; k < 3; ++k) {
      if (k > 0)
        while ((p.Here() - first) % 65536 != 0) p.e._Op(ocNone, nullptr);
      const Shape& s = shapes[k];
      const int32_t start = Routine(p, [&] {
        if (s.locals > 0) {
          if (s.clear)
            p.e._GrowVarAndInit(s.locals);
          else
            p.e._GrowVar(s.locals);
        }
        if (s.reserve > 0) p.e._InitStackLen(s.reserve);
        bodies[k] = p.CallNative(NRecord);
      });
      if (k == 0) first = start;
      *routines[k] = static_cast<uint64_t>(start);
    }
    p.Run({}, 0, sw);
    ASSERT_EQ(rec.calls.size(), 9u);
    for (std::size_t i = 0; i < rec.calls.size(); ++i) {
      const Shape& s = shapes[i % 3];
      SCOPED_TRACE(std::string(s.name) + " call " + std::to_string(i));
      const NativeCall& in = rec.calls[i];
      EXPECT_EQ(in.machine.Code, bodies[i % 3]);
      EXPECT_EQ(in.machine.CallStackPos, 1u);
      EXPECT_EQ(in.machine.TryStackPos, 1u);
      EXPECT_EQ(in.machine.VarStackPos, 0u);
      EXPECT_EQ(in.machine.VarStackLen, 4u + s.locals);
      EXPECT_GE(in.machine.StackLen, s.reserve);
      EXPECT_EQ(Load<uint32_t>(in.frame.data()), 0x01010101u * static_cast<uint32_t>(i + 1));
      for (uint64_t b = 4; b < 4 + s.locals; ++b) EXPECT_EQ(in.frame[b], s.clear ? 0x00 : 0xEE) << "local byte " << b;
    }
  }
}

}  // namespace
}  // namespace vmtest
