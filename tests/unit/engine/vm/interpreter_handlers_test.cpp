// The handler families over every member: native calls, evaluations and
// conditional jumps; ocIsInternal; operand-stack and frame instructions.
#include <array>
#include <string_view>

#include "vm_test_support.h"

namespace vmtest {
namespace {

// Turns the 64-bit word that Value() returns into the parameter type of an emitter. Integers are
// narrowed, so static_cast<uint64_t>(-8) arrives as -8 again when the field is a signed type.
template <typename T>
T As(uint64_t v) {
  // The choice has to be made at compile time: static_cast from an integer to a pointer type does
  // not compile, so only the matching branch may be instantiated for T.
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<T>(static_cast<uintptr_t>(v));
  else
    return static_cast<T>(v);
}

// ---------------------------------------------------------------------------
// Native calls: all 18 forms.

struct NativeWorld {
  uint64_t srcCell = 0;                 // PTR / PTRS point here
  std::array<uint64_t, 4> srcStruct{};  // PVar source: routine at +16
  uint64_t dstCell = 0;                 // PTRD
  std::array<uint64_t, 4> dstStruct{};  // PVar destination: result at +16
  uint64_t pstkCell = 0;                // PStk destination

  // Gives the operand value for a field by its name. The offsets must agree with the frame and
  // structs the test builds: the source variable is at frame offset 8, the destination at 24, and
  // 16 is the byte offset of element 2 in srcStruct and dstStruct. An unknown name fails the test
  // and yields 0, so a new field cannot slip through unnoticed.
  uint64_t Value(std::string_view field) const {
    if (field == "VOFFSET" || field == "VOFFSETS") return 8;
    if (field == "POFFSET" || field == "POFFSETS" || field == "POFFSETD") return 16;
    if (field == "VOFFSETD") return 24;
    if (field == "PTR" || field == "PTRS") return Bits(&srcCell);
    if (field == "PTRD") return Bits(&dstCell);
    // 16 covers the two 8-byte values the test pushes. With the STACKINC of 8 for a result left on
    // the stack, the top goes from 80 to 80 - 16 + 8 = 72.
    if (field == "PARAMSIZE") return 16;
    if (field == "STACKINC") return 8;
    ADD_FAILURE() << "no value for " << field;
    return 0;
  }
};

// Ends in a comma because the emitter calls put nullptr, the position argument, right after the
// expanded list. The field name is turned into a string for Value(), and param is unused.
#define NATIVE_ARG(field, kind, param) As<vmfield::kind>(w.Value(#field)),

// Emits the native call with opcode op and returns the code offset where it starts, which the test
// compares with the offset the machine reports during the call. Including opcodes.def with the two
// macros defined generates one case per form.
int32_t EmitInvoke(Program& p, const NativeWorld& w, opCode op) {
  switch (op) {
#define VANTREL_OC_INVOKE(S) \
  case ocInvokeImported_##S: \
    return p.e._InvokeImported_##S(VANTREL_FIELDS_TOC_Invoke_##S(NATIVE_ARG) nullptr);
#define VANTREL_OC_INVOKE_D(S, D)  \
  case ocInvokeImported_##S##_##D: \
    return p.e._InvokeImported_##S##_##D(VANTREL_FIELDS_TOC_Invoke_##S##_##D(NATIVE_ARG) nullptr);
#include "engine/vm/opcodes.def"
    default:
      ADD_FAILURE() << "not an invocation";
      return -1;
  }
}

// Runs the same small program for each form under both dispatch modes. The native routine records
// the machine while the call is in progress, and a second recording call right after it shows what
// the instruction left behind. The loop relies on the invocation opcodes being contiguous in the
// enum.
TEST_F(VmTest, EveryNativeCallForm) {
  for (uint32_t op = ocInvokeImported_Var; op <= ocInvokeImported_Ptr_Ptr; ++op) {
    for (bool sw : {false, true}) {
      const TOpcodeInfo& info = OpcodeInfo(static_cast<opCode>(op));
      SCOPED_TRACE(std::string(info.name) + (sw ? " switch" : " goto"));
      rec.Clear();
      NativeWorld w;
      bool func = info.family == TOpcodeFamily::InvokeResult;
      void* routine = func ? reinterpret_cast<void*>(NRecordFunc) : reinterpret_cast<void*>(NRecord);
      std::vector<uint8_t> frame(32, 0);
      // Puts the routine's address where the source mode looks for it: directly in the variable at
      // frame offset 8, behind a pointer in that variable at byte 16 of srcStruct, or in srcCell,
      // whose address is part of the instruction.
      switch (info.a) {
        case EOperandMode::Var:
          Store<uint64_t>(frame.data() + 8, Bits(routine));
          break;
        case EOperandMode::PVar:
          Store<uint64_t>(frame.data() + 8, Bits(w.srcStruct.data()));
          w.srcStruct[2] = Bits(routine);
          break;
        default:
          w.srcCell = Bits(routine);
          break;
      }
      if (func && info.b == EOperandMode::PVar) Store<uint64_t>(frame.data() + 24, Bits(w.dstStruct.data()));
      Program p;
      // These 64 bytes keep the parameter block away from the stack base, so an address computed
      // from the base instead of the top would not match.
      p.e._GrowStack(64);
      // For a PStk destination this pointer says where the result goes. For the other forms it is
      // just the first parameter.
      p.PushPtr(&w.pstkCell);  // first 8 bytes of the parameter block
      p.Push64(0xABCDEF);
      int32_t at = EmitInvoke(p, w, static_cast<opCode>(op));
      p.CallNative(NRecord);
      p.Run(frame, 0, sw);
      ASSERT_EQ(rec.calls.size(), 2u);
      const NativeCall& c = rec.calls[0];
      const NativeCall& after = rec.calls[1];
      EXPECT_EQ(c.what, func ? "func" : "proc");
      EXPECT_EQ(c.params, c.machine.Stack + 64);
      // The parameters are still on the stack while the routine runs: 64 + 8 + 8 = 80. They are
      // popped only after it returns.
      EXPECT_EQ(c.machine.StackPos, 80u);
      EXPECT_EQ(c.machine.Code, at);
      // Offset 56 in below is the 8 bytes just under the top, here stack bytes 72 to 79.
      EXPECT_EQ(Load<uint64_t>(c.below.data() + 56), 0xABCDEFu);  // the second parameter
      EXPECT_EQ(after.machine.Code, at + static_cast<int32_t>(EngineInstructionLength(static_cast<opCode>(op))));
      const uint64_t result = 0x1122334455667788ull;
      if (!func) {
        EXPECT_EQ(after.machine.StackPos, 64u);
        continue;
      }
      switch (info.b) {
        // The result overwrites the start of the parameter block at 64, so the routine writes it
        // to the address it reads its parameters from. Afterwards 8 bytes remain, and the top is
        // 72.
        case EOperandMode::Stk:
          EXPECT_EQ(c.result, c.params);
          EXPECT_EQ(after.machine.StackPos, 72u);
          EXPECT_EQ(Load<uint64_t>(after.below.data() + 56), result);
          break;
        // The pointer lies inside the parameter block and is popped with it, hence 64 and not 56.
        case EOperandMode::PStk:
          EXPECT_EQ(c.result, &w.pstkCell);
          EXPECT_EQ(after.machine.StackPos, 64u);
          EXPECT_EQ(w.pstkCell, result);
          break;
        case EOperandMode::Var:
          EXPECT_EQ(c.result, c.machine.Frame + 24);
          EXPECT_EQ(Load<uint64_t>(after.frame.data() + 24), result);
          EXPECT_EQ(after.machine.StackPos, 64u);
          break;
        case EOperandMode::PVar:
          EXPECT_EQ(c.result, &w.dstStruct[2]);
          EXPECT_EQ(w.dstStruct[2], result);
          EXPECT_EQ(after.machine.StackPos, 64u);
          break;
        case EOperandMode::Ptr:
          EXPECT_EQ(c.result, &w.dstCell);
          EXPECT_EQ(w.dstCell, result);
          EXPECT_EQ(after.machine.StackPos, 64u);
          break;
      }
    }
  }
}

// 65536 + 16 has 16 in its low 16 bits, so the block starts at 80 - 16 = 64 and the top returns
// there. Using the full number would reach far below the stack base.
TEST_F(VmTest, NativeCallsUseTheLow16BitsOfTheParameterSize) {
  Program p;
  p.e._GrowStack(64);
  p.Push64(1);
  p.Push64(2);
  int32_t at = p.e._InvokeImported_Ptr(p.Cell(Bits(reinterpret_cast<void*>(NRecord))), 65536 + 16);
  p.CallNative(NRecord);
  p.Run();
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].params, rec.calls[0].machine.Stack + 64);
  EXPECT_EQ(rec.calls[1].machine.StackPos, 64u);
  (void)at;
}

// The operands are pushed inside the try block, which opened on an empty stack, so the recorded
// top is 0 and not 16. The only recorded call is the one in the handler.
TEST_F(VmTest, RaisingNativeLeavesTheCallInPlace) {
  Program p;
  TDocPos pos{21, 4, "n.p"};
  p.CatchRecorded([&] {
    p.Push64(1);
    p.Push64(2);
    p.e._InvokeImported_Ptr_Stk(p.Cell(Bits(reinterpret_cast<void*>(NThrowCounted))), 16, 8, &pos);
  });
  p.Run();
  ASSERT_EQ(rec.calls.size(), 1u);
  EXPECT_EQ(rec.calls[0].machine.StackPos, 0u);  // the handler drops the call's operands
  // The position given to the emitter reaches the context only when EngineKeepsPositions() is
  // true; otherwise line and file name stay at 0 and empty.
  EXPECT_EQ(p.ctx.EXCEPTIONLINE, EngineKeepsPositions() ? 21 : 0);
  EXPECT_EQ(p.ctx.EXCEPTIONFILENAME, EngineKeepsPositions() ? "n.p" : "");
}

// ---------------------------------------------------------------------------
// Evaluations: all 100 forms.

struct EvalWorld {
  std::array<uint64_t, 2> gD{}, gL{}, gR{};  // Ptr operands
  std::array<uint64_t, 2> xD{}, xL{}, xR{};  // PVar targets (operand at +4)
  std::array<uint64_t, 2> yL{}, yR{};        // PStk targets

  // Gives the evaluation operands by field name. Variables D, L and R take frame offsets 0, 8 and
  // 16, a PVar operand lies 4 bytes into its target, and the SOFFSET values count down from the
  // top of the stack. These numbers are used again in the expected addresses of the test.
  uint64_t Value(std::string_view field) const {
    if (field == "PROC") return Bits(reinterpret_cast<void*>(PRecord));
    if (field == "PTRD") return Bits(gD.data());
    if (field == "PTRL") return Bits(gL.data());
    if (field == "PTRR") return Bits(gR.data());
    if (field == "VOFFSETD") return 0;
    if (field == "VOFFSETL") return 8;
    if (field == "VOFFSETR") return 16;
    if (field == "PDESTOFFSET" || field == "PLEFTOFFSET" || field == "PRIGHTOFFSET") return 4;
    if (field == "SOFFSETL") return 24;
    if (field == "SOFFSETR") return 16;
    // Wraps to a large unsigned number here; As() converts it back to the field's own type.
    if (field == "STACKINC") return static_cast<uint64_t>(-8);
    ADD_FAILURE() << "no value for " << field;
    return 0;
  }
};

#define EVAL_ARG(field, kind, param) As<vmfield::kind>(w.Value(#field)),

int32_t EmitEval(Program& p, const EvalWorld& w, opCode op) {
  switch (op) {
// The letters D, L and R are pasted behind the modes, so (Ptr, Ptr, Ptr) becomes
// ocEval_PtrD_PtrL_PtrR. PROC is among the generated arguments, which is why Value() has to know
// it.
#define VANTREL_OC_EVAL(d, l, r)    \
  case ocEval_##d##D_##l##L_##r##R: \
    return p.e._Eval__##d##D_##l##L_##r##R(VANTREL_EVAL_FIELDS(EVAL_ARG, d, l, r) nullptr);
#include "engine/vm/opcodes.def"
    default:
      ADD_FAILURE() << "not an evaluation";
      return -1;
  }
}

// Checks addressing rather than arithmetic: PRecord notes the three addresses it is given, and the
// test works out independently what they should be. The loop runs to kOpcodeCount, so the
// evaluations must be the last group in the enum.
TEST_F(VmTest, EveryEvaluationForm) {
  using M = EOperandMode;
  for (uint32_t op = ocEval_PtrD_PtrL_PtrR; op < kOpcodeCount; ++op) {
    const TOpcodeInfo& info = OpcodeInfo(static_cast<opCode>(op));
    SCOPED_TRACE(info.name);
    rec.Clear();
    evalCalls.clear();
    const M D = info.a, L = info.b, R = info.c;
    EvalWorld w;
    std::vector<uint8_t> frame(24);
    Store<uint64_t>(frame.data() + 0, Bits(w.xD.data()));
    Store<uint64_t>(frame.data() + 8, Bits(w.xL.data()));
    Store<uint64_t>(frame.data() + 16, Bits(w.xR.data()));
    // Decides which slots hold the PStk pointers. With two of them the left lies at top - 16 and
    // the right at top - 8; a single one next to non-stack operands lies at top - 8. When the
    // right operand is Stk at top - 16, the left pointer is the 8 bytes directly under it, at top
    // - 24.
    bool bothPStk = L == M::PStk && R == M::PStk;
    bool lonePStkL = L == M::PStk && R != M::PStk && R != M::Stk;
    Program p;
    p.e._GrowStack(64);
    p.Push64(0x5A5A5A5A5A5A5A5Aull);                   // top - 32
    p.PushPtr(w.yL.data());                            // top - 24
    p.PushPtr(bothPStk ? w.yL.data() : w.yR.data());   // top - 16
    p.PushPtr(lonePStkL ? w.yL.data() : w.yR.data());  // top - 8
    // This recording comes before the evaluation and supplies the stack and frame base addresses
    // from which the expected pointers are built. The top is 64 + 4 * 8 = 96.
    p.CallNative(NRecord);
    int32_t at = EmitEval(p, w, static_cast<opCode>(op));
    p.CallNative(NRecord);
    p.Run(frame);
    ASSERT_EQ(rec.calls.size(), 2u);
    ASSERT_EQ(evalCalls.size(), 1u);
    const TMachineSnapshot& m = rec.calls[0].machine;
    ASSERT_EQ(m.StackPos, 96u);
    uint8_t* top = m.Stack + 96;
    uint8_t* fr = m.Frame;
    // Expected address of an operand by mode and role. The constants mirror EvalWorld::Value: 8 *
    // role for the frame offsets, 4 for the PVar offset, 24 and 16 for SOFFSETL and SOFFSETR.
    auto addr = [&](M mode, int role) -> const void* {
      // role 0 D, 1 L, 2 R
      switch (mode) {
        case M::Ptr:
          return role == 0   ? static_cast<const void*>(w.gD.data())
                 : role == 1 ? static_cast<const void*>(w.gL.data())
                             : w.gR.data();
        case M::Var:
          return fr + 8 * role;
        case M::PVar: {
          const uint8_t* x = reinterpret_cast<const uint8_t*>(role == 0   ? w.xD.data()
                                                              : role == 1 ? w.xL.data()
                                                                          : w.xR.data());
          return x + 4;
        }
        case M::Stk:
          return top - (role == 1 ? 24 : 16);
        case M::PStk:
          return role == 1 ? static_cast<const void*>(w.yL.data()) : w.yR.data();
      }
      return nullptr;
    };
    const void* left = addr(L, 1);
    const void* right = addr(R, 2);
    // A result on the stack takes the place of the deepest stack operand, be it a value or a
    // pointer, with the left one deeper than the right. With no stack operand there is nothing to
    // replace, so the result is written at the old top.
    const void* dest;
    if (D != M::Stk) {
      dest = addr(D, 0);
    } else if (L == M::Stk) {
      dest = left;
    } else if (L == M::PStk) {
      dest = R == M::Stk ? top - 24 : bothPStk ? top - 16 : top - 8;
    } else if (R == M::Stk) {
      dest = right;
    } else if (R == M::PStk) {
      dest = top - 8;
    } else {
      dest = top;
    }
    EXPECT_EQ(evalCalls[0].l, left);
    EXPECT_EQ(evalCalls[0].r, right);
    EXPECT_EQ(evalCalls[0].d, dest);
    int pstk = (L == M::PStk) + (R == M::PStk);
    bool hasInc = info.record->Has("STACKINC");
    // STACKINC exists exactly when a value or the result itself is on the stack. It then carries
    // the whole movement, pointers included: 96 - 8 = 88. Without it the instruction just pops its
    // PStk pointers, so two of them leave 96 - 16 = 80.
    EXPECT_EQ(hasInc, D == M::Stk || L == M::Stk || R == M::Stk);
    EXPECT_EQ(rec.calls[1].machine.StackPos, hasInc ? 88u : 96u - 8u * static_cast<uint32_t>(pstk));
    EXPECT_EQ(rec.calls[1].machine.Code, at + static_cast<int32_t>(EngineInstructionLength(static_cast<opCode>(op))));
  }
}

// 40 lies at 64 and 2 at 68, so with the top at 72 the operand offsets are 8 and 4. The sum goes
// over the 40, and the increment of -4 leaves the top at 68 with 42 in its last 4 bytes.
TEST_F(VmTest, EvaluationOnTheStackReplacesTheLeftOperand) {
  Program p;
  p.e._GrowStack(64);
  p.Push32(40);
  p.Push32(2);
  p.e._Eval__StkD_StkL_StkR(PAddI32, 8, 4, -4);
  p.CallNative(NRecord);
  p.Run();
  const NativeCall& c = rec.calls.at(0);
  EXPECT_EQ(c.machine.StackPos, 68u);
  EXPECT_EQ(Load<int32_t>(c.below.data() + 60), 42);
}

// Both pointers go although the result is stored elsewhere: the top falls from 8 + 16 = 24 back to
// 8.
TEST_F(VmTest, EvaluationWithPStkOperandsPopsTheirPointers) {
  int32_t l = 5, r = 6, d = 0;
  Program p;
  p.e._GrowStack(8);
  p.PushPtr(&l);
  p.PushPtr(&r);
  p.e._Eval__PtrD_PStkL_PStkR(PAddI32, &d);
  p.CallNative(NRecord);
  p.Run();
  EXPECT_EQ(d, 11);
  EXPECT_EQ(rec.calls.at(0).machine.StackPos, 8u);
}

// PThrow raises in the middle of the evaluation. The message has to reach the context in any case,
// the line only when positions are kept.
TEST_F(VmTest, RaisingEvaluationLeavesCodeAndStack) {
  Program p;
  TDocPos pos{30, 2, ""};
  p.CatchRecorded([&] {
    p.Push64(1);
    p.Push64(2);
    p.e._Eval__StkD_StkL_StkR(PThrow, 16, 8, -8, &pos);
  });
  p.Run();
  EXPECT_EQ(rec.calls.at(0).machine.StackPos, 0u);  // the handler drops the operands
  EXPECT_EQ(p.ctx.EXCEPTIONMESSAGE, "eval failed");
  EXPECT_EQ(p.ctx.EXCEPTIONLINE, EngineKeepsPositions() ? 30 : 0);
}

// A handler starts from the operand stack its try block opened with, each
// time a block raises: what was pushed before the block stays, what the
// cut-short evaluation pushed is dropped, so the stack does not creep.
TEST_F(VmTest, HandlerStartsFromTheStackItsBlockOpenedWith) {
  Program p;
  // These 8 bytes are what every handler must find. If the 16 bytes of a failed evaluation were
  // left behind, the three recordings would show 24, 40 and 56 instead of 8.
  p.Push64(5);
  for (int i = 0; i < 3; ++i) {
    p.CatchRecorded([&] {
      p.Push64(1);
      p.Push64(2);
      p.e._Eval__StkD_StkL_StkR(PThrow, 16, 8, -8);
    });
  }
  p.Run();
  ASSERT_EQ(rec.calls.size(), 3u);
  for (const auto& c : rec.calls) EXPECT_EQ(c.machine.StackPos, 8u);
}

// ---------------------------------------------------------------------------
// Conditional jumps: all 40, taken and not.

int32_t EmitJump(Program& p, opCode op, TCodeOffset jmp, int32_t& offset, void* ptr) {
  // Emits one conditional jump at offset and returns where it starts. With offset at -1 it is
  // appended; with an earlier position it overwrites the instruction there and moves offset past
  // it. The tests use this to fill in a distance known only later.
  switch (op) {
#define JARGS_Stk
#define JARGS_PStk
// The operands that come between the jump distance and the offset. The commas belong to the macros
// because the Stk and PStk forms have no operands at all.
#define JARGS_Var 8,
#define JARGS_Ptr ptr,
#define JARGS_PVar 8, 4,
#define VANTREL_OC_JMPRIF(Sense, W, M) \
  case ocJmpR##Sense##W##_##M:         \
    return p.e._JmpR##Sense##W##_##M(jmp, JARGS_##M offset, nullptr);
#include "engine/vm/opcodes.def"
    default:
      ADD_FAILURE() << "not a conditional jump";
      return -1;
  }
}

TEST_F(VmTest, EveryConditionalJump) {
  using M = EOperandMode;
  for (uint32_t op = ocJmpRIf8_Stk; op <= ocJmpRIfNot64_PVar; ++op) {
    const TOpcodeInfo& info = OpcodeInfo(static_cast<opCode>(op));
    for (bool value : {false, true}) {
      for (bool sw : {false, true}) {
        SCOPED_TRACE(std::string(info.name) + (value ? " true" : " false") + (sw ? " switch" : " goto"));
        rec.Clear();
        const unsigned bytes = info.width / 8;
        // 16 bytes: the W-bit window first, its neighbours behind it.  A true
        // value sets only the window's highest byte; a false one sets only
        // the neighbours.
        std::array<uint8_t, 16> buf{};
        // For a 32-bit test, true gives only byte 3 = 0x80, which a narrower read would miss, and
        // false gives zeros in bytes 0 to 3 with 0xFF from byte 4 on, which a wider read would
        // wrongly take for true.
        for (unsigned i = 0; i < 16; ++i)
          buf[i] = value ? (i == bytes - 1 ? 0x80 : 0) : (i >= bytes ? 0xFF : 0);
        std::vector<uint8_t> frame(24, 0);
        Program p;
        p.e._GrowStack(64);
        uint32_t sp = 64;
        switch (info.a) {
          case M::Stk: {
            // The window is the top W/8 bytes; the neighbours lie below.
            std::array<uint8_t, 16> s{};
            // For a 32-bit test the window is bytes 12 to 15. True sets only byte 12, the one
            // farthest from the top, so reading fewer bytes from the top would see zero.
            for (unsigned i = 0; i < 16; ++i) {
              bool inWindow = i >= 16 - bytes;
              s[i] = value ? (i == 16 - bytes ? 1 : 0) : (inWindow ? 0 : 0xFF);
            }
            p.Push64(Load<uint64_t>(s.data()));
            p.Push64(Load<uint64_t>(s.data() + 8));
            sp = 80;
            break;
          }
          case M::PStk:
            p.PushPtr(buf.data());
            sp = 72;
            break;
          case M::Var:
            std::memcpy(frame.data() + 8, buf.data(), 16);
            break;
          case M::PVar:
            // The stored pointer is 4 too low on purpose: the instruction adds the 4 from
            // JARGS_PVar and arrives at buf.
            Store<uint64_t>(frame.data() + 8, Bits(buf.data()) - 4);
            break;
          case M::Ptr:
            break;
        }
        int32_t o = -1;
        // Emitted first with distance 0, because the target lies behind it. Once the target is
        // known, the same instruction is written again over this one.
        int32_t j = EmitJump(p, static_cast<opCode>(op), 0, o, buf.data());
        int32_t notTaken = p.CallNative(NRecord);
        p.Log("not taken");
        // Ends the run after the fall-through path, so that exactly one of the two recording calls
        // is executed.
        p.e._Op(ocNone, nullptr);
        int32_t taken = p.CallNative(NRecord);
        p.Log("taken");
        o = j;
        // The distance counts from the first byte of the jump. Afterwards o must equal the start
        // of the next instruction, which shows that the rewrite had the same length.
        EmitJump(p, static_cast<opCode>(op), taken - j, o, buf.data());
        EXPECT_EQ(o, notTaken);
        p.Run(frame, 0, sw);
        bool expectTaken = value != info.ifNot;
        ASSERT_EQ(rec.calls.size(), 1u);
        EXPECT_EQ(rec.log, std::vector<std::string>{expectTaken ? "taken" : "not taken"});
        // A Stk jump pops its W/8 tested bytes, so the 8-bit form goes from 80 to 79. A PStk jump
        // pops its 8-byte pointer whatever the width, and the other modes leave the stack alone.
        uint32_t pop = info.a == M::Stk ? bytes : info.a == M::PStk ? 8 : 0;
        EXPECT_EQ(rec.calls[0].machine.StackPos, sp - pop);
        EXPECT_EQ(notTaken - j, static_cast<int32_t>(EngineInstructionLength(static_cast<opCode>(op))));
      }
    }
  }
}

// The same 8 bytes are zero as a 32-bit value and nonzero as a 64-bit one, so the two opcodes must
// take different paths.
TEST_F(VmTest, OnlyTheTestedBitsCount) {
  // A variable whose low 4 bytes are 0 and whose next 4 are not.
  for (auto [op, jumps] : {std::pair{ocJmpRIf32_Var, false}, {ocJmpRIf64_Var, true}}) {
    rec.Clear();
    std::vector<uint8_t> frame = {0, 0, 0, 0, 1, 0, 0, 0};
    Program p;
    int32_t o = -1;
    int32_t j = op == ocJmpRIf32_Var ? p.e._JmpRIf32_Var(0, 0, o) : p.e._JmpRIf64_Var(0, 0, o);
    p.Log("next");
    p.e._Op(ocNone, nullptr);
    int32_t t = p.Log("jumped");
    o = j;
    if (op == ocJmpRIf32_Var)
      p.e._JmpRIf32_Var(t - j, 0, o);
    else
      p.e._JmpRIf64_Var(t - j, 0, o);
    p.Run(frame);
    EXPECT_EQ(rec.log, std::vector<std::string>{jumps ? "jumped" : "next"});
  }
}

// Execution goes forward to "first", then back to "second", where ocNone ends it. The backward
// distance is known at once and uses Here(), the start of the jump being emitted; the forward one
// is written over the placeholder at j afterwards.
TEST_F(VmTest, RelativeJumpsCountFromTheirFirstByte) {
  Program p;
  int32_t j = p.e._JmpR(0);
  p.Log("skipped");
  int32_t back = p.Log("second");
  p.e._Op(ocNone, nullptr);
  int32_t fwd = p.Log("first");
  int32_t j2 = p.e._JmpR(back - p.Here());
  int32_t o = j;
  p.e._JmpR(fwd - j, o, nullptr);
  (void)j2;
  p.Run();
  EXPECT_EQ(rec.log, (std::vector<std::string>{"first", "second"}));
  // An absolute jump.
  rec.Clear();
  Program q;
  int32_t a = q.e._Jmp(1);
  q.Log("skipped");
  int32_t target = q.Log("target");
  // An absolute jump holds the target's code offset itself, so the patch stores target and not
  // target - a.
  q.PatchValue(a, static_cast<uint64_t>(target));
  q.Run();
  EXPECT_EQ(rec.log, std::vector<std::string>{"target"});
}

// ---------------------------------------------------------------------------
// ocIsInternal.

TEST_F(VmTest, IsInternalTellsScriptRoutinesFromNativeOnes) {
  struct Case {
    const char* name;
    // Computes the value to test. It is a function because the code offsets and the length exist
    // only after the program has been emitted.
    std::function<uint64_t(int32_t tryPos, int32_t otherPos, int64_t codeLen)> pos;
    int32_t expected;
  } cases[] = {
      {"an ocIncTry", [](int32_t t, int32_t, int64_t) { return static_cast<uint64_t>(t); }, -1},
      {"another instruction", [](int32_t, int32_t o, int64_t) { return static_cast<uint64_t>(o); }, 0},
      {"a native address", [](int32_t, int32_t, int64_t) { return Bits(reinterpret_cast<void*>(NRecord)); },
       0},
      {"the end of the code", [](int32_t, int32_t, int64_t n) { return static_cast<uint64_t>(n); }, 0},
      {"the last bytes", [](int32_t, int32_t, int64_t n) { return static_cast<uint64_t>(n - 2); }, 0},
      {"all bits set", [](int32_t, int32_t, int64_t) { return ~0ull; }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    rec.Clear();
    Program p;
    p.e._GrowStack(64);
    // A placeholder: the real value depends on instructions emitted further down and is filled in
    // before the run.
    int32_t push = p.Push64(0);
    p.e._IsInternal();
    p.CallNative(NRecord);
    // Stops the run here. The ocIncTry and ocDecTry behind it are never executed and serve only as
    // positions to ask about.
    p.e._Op(ocNone, nullptr);
    int32_t tryPos = p.e._IncTry(0, TRY_NOEXCEPT);
    int32_t other = p.e._DecTry();
    p.e._Op(ocNone, nullptr);  // Run appends one more: the code length is known
    // The final ocNone that Run adds is one bare header long, and the check after the run confirms
    // this sum. The next statement follows the pointer stored 8 bytes behind the header of the
    // push and changes the cell it reads, so the code itself stays as emitted.
    int64_t len = p.e.CodeLen() + static_cast<int64_t>(InstructionHeaderSize());
    *reinterpret_cast<uint64_t*>(Load<void*>(p.CodeAt(push + static_cast<int32_t>(InstructionHeaderSize()) + 8))) =
        c.pos(tryPos, other, len);
    p.Run();
    ASSERT_EQ(rec.calls.size(), 1u);
    EXPECT_EQ(p.e.CodeLen(), len);
    // The 8-byte operand is replaced by a 4-byte answer: 64 + 8 - 8 + 4 = 68.
    EXPECT_EQ(rec.calls[0].machine.StackPos, 68u);
    EXPECT_EQ(Load<int32_t>(rec.calls[0].below.data() + 60), c.expected);
  }
}

// ---------------------------------------------------------------------------
// Operand stack and frames.

TEST_F(VmTest, OperandStackRoom) {
  Program p;
  p.e._GrowStack(16);
  p.CallNative(NRecord);
  // InitStackLen only reserves room: the length becomes 16 + 16384 + 8192 = 24592 while the top
  // stays at 16.
  p.e._InitStackLen(16384);  // 16 + 16384 > 16384: grows to that + 8192
  p.CallNative(NRecord);
  p.e._InitStackLen(100);  // enough room: unchanged
  p.CallNative(NRecord);
  // 16 + 30000 exceeds the 24592 bytes available, so the length becomes 30016 + 8192 = 38208.
  // Unlike InitStackLen, GrowStack also moves the top.
  p.e._GrowStack(30000);
  p.CallNative(NRecord);
  p.Run();
  ASSERT_EQ(rec.calls.size(), 4u);
  EXPECT_EQ(rec.calls[0].machine.StackLen, 16384u);
  EXPECT_EQ(rec.calls[0].machine.StackPos, 16u);
  EXPECT_EQ(rec.calls[1].machine.StackLen, 16u + 16384u + 8192u);
  EXPECT_EQ(rec.calls[1].machine.StackPos, 16u);
  EXPECT_EQ(rec.calls[2].machine.StackLen, 16u + 16384u + 8192u);
  EXPECT_EQ(rec.calls[3].machine.StackLen, 16u + 30000u + 8192u);
  EXPECT_EQ(rec.calls[3].machine.StackPos, 30016u);
}

TEST_F(VmTest, InitStackZeroesAboveTheTopWithoutMovingIt) {
  Program p;
  p.Push64(0x1111111111111111ull);
  p.Push64(0x2222222222222222ull);
  p.e._PopStackToVar(16, 0);  // top back to 0; the bytes stay above it
  p.CallNative(NRecord);
  // Clears only the 8 bytes directly above the top, so the second pushed value must still be
  // readable behind them.
  p.e._InitStack(8, nullptr);
  p.CallNative(NRecord);
  p.Run(std::vector<uint8_t>(16, 0));
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(Load<uint64_t>(rec.calls[0].stackHead.data()), 0x1111111111111111ull);
  EXPECT_EQ(Load<uint64_t>(rec.calls[0].frame.data() + 8), 0x2222222222222222ull);
  EXPECT_EQ(rec.calls[1].machine.StackPos, 0u);
  EXPECT_EQ(Load<uint64_t>(rec.calls[1].stackHead.data()), 0u);
  EXPECT_EQ(Load<uint64_t>(rec.calls[1].stackHead.data() + 8), 0x2222222222222222ull);
}

TEST_F(VmTest, MovesBetweenStackAndFrame) {
  Program p;
  p.Push64(0x0102030405060708ull);
  // Moves 8 bytes to variable offset 4, which shows that the offset need not be a multiple of the
  // size.
  p.e._PopStackToVar(8, 4);
  p.CallNative(NRecord);
  p.e._PopVarToStack(8, 4);
  p.CallNative(NRecord);
  p.Run(std::vector<uint8_t>(16, 0));
  ASSERT_EQ(rec.calls.size(), 2u);
  EXPECT_EQ(rec.calls[0].machine.StackPos, 0u);
  EXPECT_EQ(Load<uint64_t>(rec.calls[0].frame.data() + 4), 0x0102030405060708ull);
  EXPECT_EQ(rec.calls[1].machine.StackPos, 8u);
  EXPECT_EQ(Load<uint64_t>(rec.calls[1].stackHead.data()), 0x0102030405060708ull);
  EXPECT_EQ(Load<uint64_t>(rec.calls[1].frame.data() + 4), 0u);  // the variable is zeroed
}

TEST_F(VmTest, FramesAndBlocks) {
  // InitVarLen gives the block exactly its length.
  {
    Program p;
    p.e._InitVarLen(100);
    p.CallNative(NRecord);
    p.Run();
    EXPECT_EQ(rec.calls.at(0).machine.BlockLens[0], 100u);
    rec.Clear();
  }
  // A 5000-byte frame that does not fit gets a block of exactly 5000.
  {
    Program p;
    p.e._ExpandVar(100);
    // 100 + 5000 bytes do not fit in block 0, so the frame opens block 1. BlockPos[0] keeps the
    // 100 bytes in use there, the point to return to when the frame is popped.
    p.e._ExpandVar(5000);
    p.CallNative(NRecord);
    p.Run();
    const TMachineSnapshot& m = rec.calls.at(0).machine;
    EXPECT_EQ(m.VarStackIndex, 1u);
    EXPECT_EQ(m.BlockLens[1], 5000u);
    EXPECT_EQ(m.BlockPos[0], 100u);
    EXPECT_EQ(m.VarStackPos, 0u);
    EXPECT_EQ(m.VarStackLen, 5000u);
    rec.Clear();
  }
  // A small frame that does not fit: a new block of 4096, or the block kept
  // from earlier use, unchanged.
  {
    Program p;
    p.e._ExpandVar(4000);
    // 4000 + 200 exceeds 4096, so this frame starts block 1, which gets the minimum size of 4096
    // and not 200.
    p.e._ExpandVar(200);
    p.CallNative(NRecord);
    p.e._PopVar();
    p.CallNative(NRecord);
    // The current frame is already empty, so this frees nothing and the 4000 bytes of block 0 stay
    // in use. That is why 6000 and later 300 both go to block 1; had the bytes been freed, the 300
    // would fit in block 0.
    p.e._PopVar();
    p.e._ExpandVar(6000);
    p.e._PopVar();
    p.e._ExpandVar(300);
    p.CallNative(NRecord);
    p.Run();
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(rec.calls[0].machine.VarStackIndex, 1u);
    EXPECT_EQ(rec.calls[0].machine.BlockLens[1], 4096u);
    // PopVar of a frame that began its block returns to the previous block.
    EXPECT_EQ(rec.calls[1].machine.VarStackIndex, 0u);
    // VarStackPos is where the current frame starts and VarStackLen where it ends, both counted
    // from the start of the block. Equal values mean an empty frame.
    EXPECT_EQ(rec.calls[1].machine.VarStackPos, 4000u);
    EXPECT_EQ(rec.calls[1].machine.VarStackLen, 4000u);
    EXPECT_EQ(rec.calls[2].machine.VarStackIndex, 1u);
    EXPECT_EQ(rec.calls[2].machine.BlockLens[1], 6000u);
    EXPECT_EQ(rec.calls[2].machine.VarStackLen, 300u);
    rec.Clear();
  }
  // A lone PopVar leaves the current frame empty.
  {
    Program p;
    p.e._ExpandVar(8);
    p.e._PopVar();
    p.CallNative(NRecord);
    p.Run(std::vector<uint8_t>(10, 1));
    EXPECT_EQ(rec.calls.at(0).machine.VarStackPos, 10u);
    EXPECT_EQ(rec.calls.at(0).machine.VarStackLen, 10u);
    rec.Clear();
  }
}

TEST_F(VmTest, GrowingFrames) {
  std::vector<uint8_t> init = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  // A frame that starts its block grows the block in place.
  {
    Program p;
    // The initial 10-byte frame starts block 0, so the block itself is enlarged to 10 + 5000 =
    // 5010 and the contents must survive.
    p.e._GrowVar(5000);
    p.CallNative(NRecord);
    p.Run(init);
    const NativeCall& c = rec.calls.at(0);
    EXPECT_EQ(c.machine.VarStackIndex, 0u);
    EXPECT_EQ(c.machine.BlockLens[0], 5010u);
    EXPECT_EQ(c.machine.VarStackLen, 5010u);
    EXPECT_EQ(std::vector<uint8_t>(c.frame.begin(), c.frame.begin() + 10), init);
    rec.Clear();
  }
  // Any other frame moves with its contents to the start of the next block.
  for (uint64_t grow : {5000u, 4075u}) {
    Program p;
    p.e._ExpandVar(16);
    p.Push64(0x1111111111111111ull);
    p.Push64(0x2222222222222222ull);
    p.e._PopStackToVar(16, 0);
    // The frame occupies bytes 10 to 25. Growing by 4075 would end at 4101, past the 4096 of block
    // 0, yet the frame's own 4091 bytes fit a block of minimum size. Growing by 5000 needs 5016
    // and gets exactly that.
    p.e._GrowVar(grow);
    p.CallNative(NRecord);
    p.Run(init);
    const NativeCall& c = rec.calls.at(0);
    EXPECT_EQ(c.machine.VarStackIndex, 1u);
    EXPECT_EQ(c.machine.BlockLens[1], grow + 16 > 4096 ? grow + 16 : 4096u);
    // The 16 bytes the frame used in block 0 are given back; only the initial 10 still count.
    EXPECT_EQ(c.machine.BlockPos[0], 10u);
    EXPECT_EQ(c.machine.VarStackPos, 0u);
    EXPECT_EQ(c.machine.VarStackLen, grow + 16);
    EXPECT_EQ(Load<uint64_t>(c.frame.data()), 0x1111111111111111ull);
    EXPECT_EQ(Load<uint64_t>(c.frame.data() + 8), 0x2222222222222222ull);
    rec.Clear();
  }
  // The initialising forms zero only the new bytes.
  {
    Program p;
    p.e._ExpandVar(8);
    p.Push64(~0ull);
    p.e._PopStackToVar(8, 0);
    p.e._PopVar();
    p.e._ExpandVar(8);  // the old bytes are still there
    p.CallNative(NRecord);
    p.e._PopVar();
    p.e._ExpandVarAndInit(8);
    p.CallNative(NRecord);
    p.Push64(~0ull);
    p.e._PopStackToVar(8, 0);
    p.e._PopVar();
    // After the pop the current frame is empty and starts at 16, so it grows to bytes 16 to 23.
    // Those held ones and must now be zero, while the 0xAB bytes before them stay.
    p.e._GrowVarAndInit(8);
    p.CallNative(NRecord);
    p.Run(std::vector<uint8_t>(16, 0xAB));
    ASSERT_EQ(rec.calls.size(), 3u);
    EXPECT_EQ(Load<uint64_t>(rec.calls[0].frame.data()), ~0ull);
    EXPECT_EQ(Load<uint64_t>(rec.calls[1].frame.data()), 0u);
    const NativeCall& g = rec.calls[2];
    EXPECT_EQ(g.machine.VarStackPos, 16u);
    EXPECT_EQ(g.machine.VarStackLen, 24u);
    // Read through blockHead, which starts at the beginning of the block, so that the bytes before
    // the frame can be checked too.
    EXPECT_EQ(Load<uint64_t>(g.blockHead.data() + 16), 0u);
    EXPECT_EQ(std::vector<uint8_t>(g.blockHead.begin(), g.blockHead.begin() + 16),
              std::vector<uint8_t>(16, 0xAB));
  }
}

// A block kept from earlier use that an ocInitVarLen left shorter than a new
// frame is not reused as it is (the frame would lie past its end).
TEST_F(VmTest, ShortKeptBlockIsEnlarged) {
  Program p;
  p.e._ExpandVar(5000);  // block 1
  p.e._InitVarLen(10);   // block 1 shrinks to 10 bytes
  p.e._PopVar();
  // The pop returned to block 0 with nothing in use, so 4096 bytes fit exactly and the next frame
  // has to go to block 1, now only 10 bytes long.
  p.e._ExpandVar(4096);  // fills block 0
  p.e._ExpandVar(100);   // goes to block 1
  p.CallNative(NRecord);
  p.Run();
  const TMachineSnapshot& m = rec.calls.at(0).machine;
  EXPECT_EQ(m.VarStackIndex, 1u);
  // Only a lower bound is checked: the block must hold the frame, and its exact new size is left
  // open.
  EXPECT_GE(m.BlockLens[1], 100u);
  EXPECT_EQ(m.VarStackLen, 100u);
}

}  // namespace
}  // namespace vmtest
