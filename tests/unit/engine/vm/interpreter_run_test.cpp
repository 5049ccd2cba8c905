// Running code: set-up and the ends of a run, the run flag, the run-time
// error with the exception facts, and both dispatch forms.
#include <chrono>
#include <future>
#include <thread>

#include "vm_test_support.h"

namespace vmtest {
namespace {

TDocPos At37() { return TDocPos{3, 7, "t.p"}; }

// ---------------------------------------------------------------------------
// Set-up and ends.

TEST_F(VmTest, EmptyInitialVarStackGivesA4096ByteFirstBlock) {
  Program p;
  std::vector<uint8_t> block;
  // The action runs inside NAct, while the machine is still live. The bytes are copied there
  // because the snapshot only points at the block, and the check on them comes after the run has
  // ended.
  rec.action = [&] {
    TMachineSnapshot s;
    SnapshotRunningMachine(s);
    block.assign(s.BlockData[0], s.BlockData[0] + s.BlockLens[0]);
  };
  p.CallNative(NRecord);
  p.CallNative(NAct);
  p.Run();
  ASSERT_EQ(rec.calls.size(), 1u);
  const TMachineSnapshot& m = rec.calls[0].machine;
  EXPECT_EQ(m.BlockLens[0], 4096u);
  EXPECT_EQ(m.VarStackLen, 0u);
  EXPECT_EQ(m.VarStackPos, 0u);
  EXPECT_EQ(m.StackLen, STACKSIZE);
  EXPECT_EQ(m.StackPos, 0u);
  EXPECT_EQ(m.BlockLens.size(), VARSTACKSTACKSIZE);
  EXPECT_EQ(m.TryStackLen, TRYSTACKSIZE);
  EXPECT_EQ(m.CallStackLen, CALLSTACKSIZE);
  // The whole first block reads as zero, not just the part that belongs to a frame.
  EXPECT_EQ(block, std::vector<uint8_t>(4096, 0));
}

TEST_F(VmTest, InitialVarStackIsTheFirstFrame) {
  Program p;
  p.CallNative(NRecord);
  std::vector<uint8_t> frame = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  p.Run(frame);
  const TMachineSnapshot& m = rec.calls.at(0).machine;
  EXPECT_EQ(m.VarStackLen, 10u);
  EXPECT_EQ(m.BlockLens[0], 4096u);
  const std::vector<uint8_t>& seen = rec.calls[0].frame;
  EXPECT_EQ(std::vector<uint8_t>(seen.begin(), seen.begin() + 10), frame);
  // The block is longer than the ten bytes handed in, and the byte just past them is zero, so no
  // stray data follows the initial frame.
  EXPECT_EQ(seen[10], 0);
  // A large initial variable stack keeps its length.
  Program q;
  q.CallNative(NRecord);
  // 5000 bytes exceed the 4096 that a smaller stack gets, so block 0 takes the length of the
  // initial stack. With the 10-byte frame above it stayed at 4096.
  q.Run(std::vector<uint8_t>(5000, 7));
  EXPECT_EQ(rec.calls.at(1).machine.BlockLens[0], 5000u);
  EXPECT_EQ(rec.calls.at(1).machine.VarStackLen, 5000u);
}

TEST_F(VmTest, InitialJumpChoosesTheStart) {
  Program p;
  p.Log("skipped");
  // Log returns the position where its code starts. Used as the initial jump, that position makes
  // the run begin there and pass over the first Log.
  int32_t start = p.Log("run");
  p.Run({}, static_cast<TCodePos>(start));
  EXPECT_EQ(rec.log, std::vector<std::string>{"run"});
}

// Each way of ending sits between two log calls, so a log of just "a" shows that the run reached
// the ending and went no further. Ending this way must not raise.
TEST_F(VmTest, RunEndsNormally) {
  struct Case {
    const char* name;
    std::function<void(Program&)> end;
  } cases[] = {
      {"ocNone", [](Program& p) { p.e._Op(ocNone, nullptr); }},
      {"ocDecCall at depth 0", [](Program& p) { p.e._DecCall(); }},
      {"ocDecCall_EndTry at depth 0", [](Program& p) { p.e._DecCall_EndTry(); }},
      {"ocJmpSafe ENDJUMP", [](Program& p) { p.e._JmpSafe(ENDJUMP); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec.Clear();
    Program p;
    p.Log("a");
    c.end(p);
    p.Log("never");
    p.e._Op(ocNone, nullptr);
    EXPECT_NO_THROW(p.Run());
    EXPECT_EQ(rec.log, std::vector<std::string>{"a"});
  }
}

TEST_F(VmTest, EndJumpRunsEveryOpenFinallyPart) {
  Program p;
  // The handler positions are not known yet, so 0 holds the place until PatchTry writes the real
  // ones. TRY_NOEXCEPT marks a block that has a finally part and no except part.
  int32_t outer = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t inner = p.e._IncTry(0, TRY_NOEXCEPT);
  // With two blocks open, the jump cannot leave at once. It goes to the inner handler at ih, the
  // inner _EndTry passes control on to the outer handler at oh, and the outer _EndTry then ends
  // the run, so "after" is not logged.
  p.e._JmpSafe(ENDJUMP);
  p.Log("never");
  p.e._DecTry();
  int32_t ih = p.Log("inner");
  p.e._EndTry();
  p.e._DecTry();
  int32_t oh = p.Log("outer");
  p.e._EndTry();
  p.Log("after");
  p.PatchTry(outer, oh, TRY_NOEXCEPT);
  p.PatchTry(inner, ih, TRY_NOEXCEPT);
  p.Run();
  EXPECT_EQ(rec.log, (std::vector<std::string>{"inner", "outer"}));
}

TEST_F(VmTest, PendingExceptionIsReleasedWhenTheRunEnds) {
  // A handler that leaves the run without catching: the exception is still
  // pending when RunCode returns, and must be destroyed with the machine.
  Program p;
  int32_t t = p.e._IncTry(0, TRY_NOFINALLY);
  p.CallNative(NThrowCounted);
  p.e._DecTry();
  // The handler is nothing but this jump. With no _CatchException before it, the exception is
  // still held when the run ends, and the live count proves that it was destroyed.
  int32_t h = p.e._JmpSafe(ENDJUMP);
  p.PatchTry(t, h, TRY_NOFINALLY);
  EXPECT_NO_THROW(p.Run());
  EXPECT_EQ(ECounted::live, 0);
}

// ---------------------------------------------------------------------------
// The run flag.

TEST_F(VmTest, ChainOnEntryRunsNothing) {
  Program p;
  p.e._Jmp(0);  // would raise "Invalid jump"
  p.ctx.DOCONTINUE = bChain;
  EXPECT_NO_THROW(p.Run());
  // A chain request stays set after the run, unlike bFalse, which the next test expects to be
  // turned back into bTrue.
  EXPECT_EQ(p.ctx.DOCONTINUE.load(), bChain);
  EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "");
}

TEST_F(VmTest, FalseOnEntryStopsAndResetsTheFlag) {
  Program p;
  p.e._Jmp(0);
  p.ctx.DOCONTINUE = bFalse;
  EXPECT_NO_THROW(p.Run());
  EXPECT_EQ(p.ctx.DOCONTINUE.load(), bTrue);
  EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "");
}

TEST_F(VmTest, ChainEndsALoopAtTheNextInstruction) {
  for (bool sw : {false, true}) {
    SCOPED_TRACE(sw ? "switch" : "goto");
    rec.Clear();
    Program p;
    int32_t t = p.e._IncTry(0, TRY_NOEXCEPT);
    int32_t loop = p.CallNative(NCount);
    // Relative jumps count from the start of the jump instruction itself, so the distance back to
    // the loop is the loop's position minus the current one, a negative number.
    p.e._JmpR(loop - p.Here());
    p.e._DecTry();
    int32_t h = p.Log("finally");
    p.e._EndTry();
    p.PatchTry(t, h, TRY_NOEXCEPT);
    rec.chainAt = 1000;
    rec.action = [&] { p.ctx.DOCONTINUE = bChain; };
    p.Run({}, 0, sw);
    // The flag is set during call 1000. A count of exactly 1000 shows that the flag was seen
    // before the loop could make another call.
    EXPECT_EQ(rec.counter, 1000);
    EXPECT_EQ(p.ctx.DOCONTINUE.load(), bChain);
    // bChain leaves without running the open finally part. This is the difference from bFalse,
    // which runs the open finally parts first.
    EXPECT_TRUE(rec.log.empty());
  }
}

TEST_F(VmTest, FalseInsideNestedFinallyBlocksRunsBothInnerFirst) {
  Program p;
  int32_t outer = p.e._IncTry(0, TRY_NOEXCEPT);
  int32_t inner = p.e._IncTry(0, TRY_NOEXCEPT);
  p.CallNative(NAct);
  p.Log("never");
  p.e._DecTry();
  int32_t ih = p.Log("inner");
  p.e._EndTry();
  p.e._DecTry();
  int32_t oh = p.Log("outer");
  p.e._EndTry();
  p.Log("after");
  p.PatchTry(outer, oh, TRY_NOEXCEPT);
  p.PatchTry(inner, ih, TRY_NOEXCEPT);
  rec.action = [&] { p.ctx.DOCONTINUE = bFalse; };
  p.Run();
  EXPECT_EQ(rec.log, (std::vector<std::string>{"inner", "outer"}));
  EXPECT_EQ(p.ctx.DOCONTINUE.load(), bTrue);
}

// A stop that comes with an exception (a native routine asks for it and
// raises) is taken once the handler has begun: a finally part runs whole,
// and an except part takes the exception, so that nothing is left pending
// at the end of the run.
TEST_F(VmTest, StopRaisedWithAnExceptionRunsTheFinallyPart) {
  for (bool sw : {false, true}) {
    SCOPED_TRACE(sw ? "switch" : "goto");
    rec.Clear();
    Program p;
    int32_t t = p.e._IncTry(0, TRY_NOEXCEPT);
    p.CallNative(NAct);
    p.Log("never");
    p.e._DecTry();
    int32_t h = p.Log("finally");
    p.Log("finally end");
    p.e._EndTry();
    p.Log("after");
    p.PatchTry(t, h, TRY_NOEXCEPT);
    rec.action = [&] {
      // The flag must be set before the throw, so that the stop and the exception reach the
      // machine together.
      p.ctx.DOCONTINUE = bFalse;
      throw ECounted("counted");
    };
    // The finally part does not catch the exception, yet nothing is raised to the caller: the stop
    // ends the run after both log calls of the handler.
    EXPECT_NO_THROW(p.Run({}, 0, sw));
    EXPECT_EQ(rec.log, (std::vector<std::string>{"finally", "finally end"}));
    EXPECT_EQ(p.ctx.DOCONTINUE.load(), bTrue);
  }
  EXPECT_EQ(ECounted::live, 0);
}

TEST_F(VmTest, StopRaisedWithAnExceptionLetsTheExceptPartTakeIt) {
  for (bool sw : {false, true}) {
    SCOPED_TRACE(sw ? "switch" : "goto");
    rec.Clear();
    Program p;
    int32_t outer = p.e._IncTry(0, TRY_NOEXCEPT);
    int32_t t = p.e._IncTry(0, TRY_NOFINALLY);
    p.CallNative(NAct);
    p.e._DecTry();
    // Without an exception, control would leave the try block here and has to skip the handler.
    // The target comes later in the code, so the distance is 0 for now and is filled in below.
    int32_t skip = p.e._JmpR(0);
    int32_t h = p.Here();
    p.e._CatchException();
    p.e._EndTry();
    int32_t after = p.Log("after");
    p.e._DecTry();
    int32_t oh = p.Log("outer finally");
    p.e._EndTry();
    p.PatchTry(t, h, TRY_NOFINALLY);
    p.PatchTry(outer, oh, TRY_NOEXCEPT);
    int32_t o = skip;
    // Passing a position makes the emitter write over the placeholder jump instead of adding a new
    // one. The distance is again measured from the jump itself.
    p.e._JmpR(after - skip, o, nullptr);
    rec.action = [&] {
      p.ctx.DOCONTINUE = bFalse;
      throw ECounted("counted");
    };
    EXPECT_NO_THROW(p.Run({}, 0, sw));
    // The except part catches the exception, but the stop still holds: "after" is skipped, and
    // only the enclosing finally part runs on the way out.
    EXPECT_EQ(rec.log, (std::vector<std::string>{"outer finally"}));
    EXPECT_EQ(p.ctx.DOCONTINUE.load(), bTrue);
  }
  EXPECT_EQ(ECounted::live, 0);
}

TEST_F(VmTest, PauseWaitsForAnotherThread) {
  Program p;
  p.CallNative(NAct);
  p.Log("resumed");
  rec.action = [&] { p.ctx.DOCONTINUE = bUnknown; };
  std::thread waker([&] {
    // Wait (bounded) until the run has paused, then resume it 20 ms later.
    for (int i = 0; i < 5000 && p.ctx.DOCONTINUE.load() != bUnknown; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    p.ctx.DOCONTINUE = bTrue;
  });
  // The run gets its own thread so that this one can give up waiting after 20 seconds.
  auto run = std::async(std::launch::async, [&] { p.Run(); });
  bool finished = run.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  if (!finished) p.ctx.DOCONTINUE = bChain;  // let the run end rather than hang
  // Join before the ASSERT below, which returns from the test on failure. Destroying a thread that
  // is still joinable would terminate the whole test program.
  waker.join();
  run.wait();
  ASSERT_TRUE(finished) << "the paused run did not resume";
  EXPECT_EQ(rec.log, std::vector<std::string>{"resumed"});
}

TEST_F(VmTest, ZeroOffsetJumpRunsUntilTheFlagStopsIt) {
  Program p;
  // Offset 0 is the jump's own position, so the instruction jumps to itself forever. The run can
  // end only if the flag is also checked on such a jump.
  p.e._JmpR(0);
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    p.ctx.DOCONTINUE = bChain;
  });
  auto run = std::async(std::launch::async, [&] { p.Run(); });
  bool finished = run.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
  stopper.join();
  run.wait();
  EXPECT_TRUE(finished);
}

// ---------------------------------------------------------------------------
// The run-time error and the facts.

TEST_F(VmTest, InvalidJumpRaisesTheRunTimeError) {
  for (bool sw : {false, true}) {
    Program p;
    TDocPos pos = At37();
    p.e._Jmp(0, &pos);
    std::string msg = p.RunError({}, sw);
    // Whether positions are kept depends on the engine. Without them the message loses its
    // position part and the line, column and file facts stay empty.
    if (EngineKeepsPositions()) {
      EXPECT_EQ(msg, "Runtime error: \"Invalid jump\" at line 3, column 7 in file \"t.p\"");
      EXPECT_EQ(p.ctx.EXCEPTIONLINE, 3);
      EXPECT_EQ(p.ctx.EXCEPTIONCOLUMN, 7);
      EXPECT_EQ(p.ctx.EXCEPTIONFILENAME, "t.p");
    } else {
      EXPECT_EQ(msg, "Runtime error: \"Invalid jump\"");
      EXPECT_EQ(p.ctx.EXCEPTIONLINE, 0);
      EXPECT_EQ(p.ctx.EXCEPTIONCOLUMN, 0);
      EXPECT_EQ(p.ctx.EXCEPTIONFILENAME, "");
    }
    // The facts hold the bare text. The "Runtime error" wrapping and the position belong only to
    // the message of the raised error.
    EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "Invalid jump");
    EXPECT_EQ(p.ctx.EXCEPTIONCLASSNAME, "zrException");
    EXPECT_EQ(p.ctx.EXCEPTIONTOSTRING, "zrException: Invalid jump");
    EXPECT_EQ(p.ctx.EXCEPTIONTYPE, 41);
  }
}

TEST_F(VmTest, UnknownOpcodeRaisesTheRunTimeError) {
  for (uint32_t op : {185u, 0xFFFFFFFFu}) {
    Program p;
    p.Log("before");
    int32_t o = -1;
    // No emitter produces these opcodes, so the raw word is written directly, followed by the
    // position that the error report reads.
    p.e._UInt32(op, o);
    TDocPos pos = At37();
    p.e._DocPos(pos);
    std::string msg = p.RunError();
    EXPECT_EQ(msg, EngineKeepsPositions()
                       ? "Runtime error: \"Unknown opcode\" at line 3, column 7 in file \"t.p\""
                       : "Runtime error: \"Unknown opcode\"");
    EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "Unknown opcode");
    EXPECT_EQ(p.ctx.EXCEPTIONTYPE, 41);
  }
}

TEST_F(VmTest, MessagesComeOutVerbatim) {
  Program p;
  // The percent signs would be altered or misread if the text were ever used as a format string.
  // They must come through unchanged in the message and in the facts.
  rec.action = [] { throw ENamed("EConvertError", "100%d of %s"); };
  TDocPos pos{2, 1, ""};
  p.e._InvokeImported_Ptr(p.Cell(Bits(reinterpret_cast<void*>(NAct))), 0, &pos);
  std::string msg = p.RunError();
  EXPECT_EQ(msg, EngineKeepsPositions() ? "Runtime error: \"100%d of %s\" at line 2, column 1"
                                       : "Runtime error: \"100%d of %s\"");
  EXPECT_EQ(p.ctx.EXCEPTIONTOSTRING, "EConvertError: 100%d of %s");
  EXPECT_EQ(p.ctx.EXCEPTIONTYPE, 8);
}

// The class name must match exactly, including case: "EInterror" gives 15, but "EINTERROR" falls
// back to 41, as does an unlisted name such as "EFoo".
TEST_F(VmTest, KindsByExactClassName) {
  struct Case {
    const char* cls;
    int kind;
  } cases[] = {{"EAbort", 0},
               {"EAccessViolation", 2},
               {"EDivByZero", 9},
               {"EInterror", 15},
               {"EINTERROR", 41},
               {"EVariantError", 40},
               {"zrException", 41},
               {"EZeroDivide", 42},
               {"EUpdateError", 44},
               {"EFoo", 41},
               {"", 41}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    Program p;
    std::string cls = c.cls;
    rec.action = [cls] { throw ENamed(cls, "m"); };
    p.CallNative(NAct);
    p.RunError();
    EXPECT_EQ(p.ctx.EXCEPTIONTYPE, c.kind);
    EXPECT_EQ(p.ctx.EXCEPTIONCLASSNAME, c.cls);
  }
  // The library's own classes.
  Program p;
  rec.action = [] { throw EDivByZero(); };
  p.CallNative(NAct);
  // The call was emitted without a position, so the message has no position part in either kind of
  // engine.
  EXPECT_EQ(p.RunError(), "Runtime error: \"Division by zero\"");
  EXPECT_EQ(p.ctx.EXCEPTIONTYPE, 9);
}

// An object that is not an exception class is not turned into a run-time error. The finally part
// still runs, and then the same object reaches the caller with its value intact.
TEST_F(VmTest, ForeignObjectsLeaveAsThemselves) {
  Program p;
  int32_t t = p.e._IncTry(0, TRY_NOEXCEPT);
  rec.action = [] { throw NotAnException{42}; };
  p.CallNative(NAct);
  p.e._DecTry();
  int32_t h = p.Log("finally");
  p.e._EndTry();
  p.PatchTry(t, h, TRY_NOEXCEPT);
  // A leftover message shows that the facts are cleared even when the thrown object has no text to
  // offer.
  p.ctx.EXCEPTIONMESSAGE = "old";
  try {
    p.Run();
    FAIL() << "nothing raised";
  } catch (const NotAnException& x) {
    EXPECT_EQ(x.value, 42);
  }
  EXPECT_EQ(rec.log, std::vector<std::string>{"finally"});
  EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "");
  EXPECT_EQ(p.ctx.EXCEPTIONCLASSNAME, "");
  EXPECT_EQ(p.ctx.EXCEPTIONTYPE, 41);
}

TEST_F(VmTest, NilNativeRoutineIsAnAccessViolation) {
  Program p;
  p.Push64(1);
  p.Push64(2);
  // The 16 bytes of operands are the two 64-bit values pushed above.
  int32_t at = p.CallNative(nullptr, 16);
  std::string msg = p.RunError();
  EXPECT_EQ(msg, "Runtime error: \"Access violation\"");
  EXPECT_EQ(p.ctx.EXCEPTIONCLASSNAME, "EAccessViolation");
  EXPECT_EQ(p.ctx.EXCEPTIONTYPE, 2);
  (void)at;
  // Inside a try block the handler starts from the stack the block opened
  // with: the call's operands are dropped.
  Program q;
  int32_t t = q.e._IncTry(0, TRY_NOFINALLY);
  q.Push64(1);
  q.Push64(2);
  TDocPos pos{9, 4, ""};
  int32_t call = q.e._InvokeImported_Var_Stk(0, 16, 8, &pos);  // frame cell 0 holds nil
  q.e._DecTry();
  // The recorder comes first in the handler, before the catch, so it sees the stack as the handler
  // finds it.
  int32_t h = q.CallNative(NRecord);
  q.e._CatchException();
  q.e._EndTry();
  q.PatchTry(t, h, TRY_NOFINALLY);
  q.Run(std::vector<uint8_t>(8, 0));
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].machine.StackPos, 0u);
  EXPECT_EQ(q.ctx.EXCEPTIONTYPE, 2);
  EXPECT_EQ(q.ctx.EXCEPTIONLINE, EngineKeepsPositions() ? 9 : 0);
  (void)call;
}

// ---------------------------------------------------------------------------
// A loop as the compiler writes one, by both dispatch forms.

class VmDispatch : public VmTest, public ::testing::WithParamInterface<bool> {};

TEST_P(VmDispatch, CountingLoop) {
  // i := 0; s := 0; repeat s := s + i; i := i + 1 until not (i < 1000)
  Program p;
  // The code holds the addresses of these variables, not their values, so both must stay alive
  // until the run is over.
  int32_t one = 1, limit = 1000;
  int32_t loop = p.e._Eval__VarD_VarL_VarR(PAddI32, 4, 4, 0);  // s := s + i
  p.e._Eval__VarD_VarL_PtrR(PAddI32, 0, 0, &one);              // i := i + 1
  p.e._Eval__StkD_VarL_PtrR(PLtI32, 0, &limit, 4);             // push i < limit
  // Emitted once to learn its own position j, then written again with the distance back to the
  // loop.
  int32_t j = p.e._JmpRIf32_Stk(0);
  p.e._JmpRIf32_Stk(loop - j, j, nullptr);
  p.CallNative(NRecord);
  p.Run(std::vector<uint8_t>(8, 0), 0, GetParam());
  ASSERT_EQ(rec.calls.size(), 1u);
  const TMachineSnapshot& m = rec.calls[0].machine;
  EXPECT_EQ(Load<int32_t>(rec.calls[0].frame.data()), 1000);
  // On the last pass i is 999: s gains 999, i becomes 1000, and 1000 < 1000 fails. So s is the sum
  // of 0 to 999, which is 499500.
  EXPECT_EQ(Load<int32_t>(rec.calls[0].frame.data() + 4), 999 * 1000 / 2);
  // An empty stack shows that the conditional jump removed the comparison result on each pass.
  // Otherwise a thousand results would have piled up.
  EXPECT_EQ(m.StackPos, 0u);
}

INSTANTIATE_TEST_SUITE_P(Both, VmDispatch, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Switch" : "Goto"; });

}  // namespace
}  // namespace vmtest
