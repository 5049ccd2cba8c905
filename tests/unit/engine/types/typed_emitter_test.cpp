// The typed emitter: instruction forms chosen from operand places and the
// numbers they carry, for evaluations, jumps and calls.
#include "types_test_util.h"

namespace vantrel::test {
namespace {

// The spellings PlaceName returns for these are pasted into opcode names such as
// ocEval_StkD_VarL_PtrR, so they must match the opcode list letter for letter. "none" never
// reaches an expected name: a missing Dest or Left is rejected, and a missing Right is spelled
// Ptr.
enum class Place { None, Ptr, Var, Stk, PVar, PStk };
const char* PlaceName(Place P) {
  switch (P) {
    case Place::None: return "none";
    case Place::Ptr: return "Ptr";
    case Place::Var: return "Var";
    case Place::Stk: return "Stk";
    case Place::PVar: return "PVar";
    case Place::PStk: return "PStk";
  }
  return "?";
}

// Fixture with one open frame of three variables and one global, enough for Make to build an
// operand of each Place. The numbers expected in the tests rest on the frame offsets, so a
// variable added in front of these three would shift them.
class TypedEmitterTest : public ::testing::Test {
 protected:
  TestCompiler C;
  TZaroStackInfo* Frame = nullptr;
  TZaroStackVar* A = nullptr;  // offset 0
  TZaroStackVar* B = nullptr;  // offset 4
  TZaroStackVar* P = nullptr;  // var parameter, offset 8
  // Declared after C, so it is destroyed first, while the compiler that supplied its type still
  // exists.
  std::unique_ptr<TZaroGlobalVar> G;

  // The order of the AddVar calls sets the offsets: two Int32 values of 4 bytes put a at 0 and b
  // at 4, and p follows at 8. As a var parameter p holds an 8-byte pointer, so the next variable a
  // test adds lands at 16.
  void SetUp() override {
    Frame = C.IncStackInfo(false);
    A = Frame->AddVar(Int32(), "a");
    B = Frame->AddVar(Int32(), "b");
    P = Frame->AddVar(zrtVar, Int32(), "p", false);
    G.reset(Int32()->NewGlobalVarP(nullptr, "g", nullptr));
  }
  void TearDown() override { C.DecStackInfo(false, false, true); }
  TZaroType* Int32() { return C.T(ltInt32); }
  TZaroCodeEmitter& E() { return *C.Emitter(); }

  // Builds an operand for a place and then overwrites its type, so a test can give B, P or G a
  // type other than the Int32 they were declared with. None returns before that step and stays
  // NULLRESVAR without a type.
  TResVar Make(Place AP, TZaroType* AType = nullptr) {
    if (AType == nullptr) AType = Int32();
    TResVar r;
    switch (AP) {
      case Place::None: return NULLRESVAR;
      case Place::Ptr: r = Op(G.get()); break;
      case Place::Var: r = Op(B); break;
      case Place::Stk: r = STACKRESVAR; break;
      case Place::PVar: r = Op(P); break;
      case Place::PStk:
        r = STACKRESVAR;
        // A PStk operand is the plain stack operand with the pointer flag set: the stack then
        // holds an address, not the value.
        r.VarPos.IsPointer = true;
        break;
    }
    r.VarType = AType;
    return r;
  }
  // The one instruction written since From.
  TInstr Only(int32_t From) {
    std::vector<TInstr> is = ReadCode(E(), From);
    // EXPECT and not ASSERT, since gtest's ASSERT macros work only in functions that return void.
    // With no instruction read, the ocNone placeholder below stands in, so the caller can still
    // ask for a name.
    EXPECT_EQ(is.size(), 1u);
    return is.empty() ? TInstr{0, ocNone, nullptr} : is.front();
  }
};

// Walks 6 x 6 x 6 = 216 combinations and compares each with a name built from the places. 120 must
// write one instruction; the other 96 must raise and leave no trace.
TEST_F(TypedEmitterTest, EvaluationFormForEveryCombination) {
  const Place places[] = {Place::None, Place::Ptr, Place::Var, Place::Stk, Place::PVar, Place::PStk};
  int written = 0;
  for (Place d : places)
    for (Place l : places)
      for (Place r : places) {
        SCOPED_TRACE(std::string(PlaceName(d)) + " " + PlaceName(l) + " " + PlaceName(r));
        // A result needs somewhere to go and a Left to start from, and a pointer on the stack is
        // not accepted as Dest. A missing Right is valid, as for an operator with one operand.
        bool invalid = d == Place::None || d == Place::PStk || l == Place::None;
        int32_t before = E().CodeLen();
        int32_t offset = -1;
        std::string msg = MessageOf([&] { E()._Eval(ZAROEVAL_GETPROC(op_Plus, ltInt32, ltInt32), Make(d), Make(l),
                                                     Make(r), offset, nullptr); });
        if (invalid) {
          EXPECT_EQ(msg, "Invalid evaluation");
          // A rejected combination must be refused before the first byte is written: the code
          // keeps its length and Offset keeps its -1.
          EXPECT_EQ(E().CodeLen(), before);
          EXPECT_EQ(offset, -1);
          continue;
        }
        ASSERT_EQ(msg, "");
        ++written;
        TInstr i = Only(before);
        // For Dest Stk, Left PVar and no Right this gives "ocEval_StkD_PVarL_PtrR": there is no
        // form for a missing Right, so it borrows the Ptr form, and the null PTRR checked below
        // marks it.
        std::string want = std::string("ocEval_") + PlaceName(d) + "D_" + PlaceName(l) + "L_" +
                           (r == Place::None ? "Ptr" : PlaceName(r)) + "R";
        EXPECT_EQ(i.Name(), want);
        // Offset went in as -1, which appends, and comes back as the position behind the new
        // instruction.
        EXPECT_EQ(offset, E().CodeLen());
        EXPECT_EQ(i.ProcName(), "ZREINT32_ADD_INT32");
        if (r == Place::None) {
          EXPECT_EQ(i.PField("PTRR"), nullptr);
        }
        if (r == Place::Ptr) {
          EXPECT_EQ(i.PField("PTRR"), G->Ptr());
        }
      }
  EXPECT_EQ(written, 120);  // 4 destinations x 5 left x 6 right places
}

// A global is addressed directly, so a global operand that also carries the pointer flag has no
// instruction form. It is put in turn into Dest, Left and Right, and raises another message than
// the ordinary "Invalid evaluation".
TEST_F(TypedEmitterTest, GlobalThroughAPointerRaises) {
  TResVar bad = Make(Place::Ptr);
  bad.VarPos.IsPointer = true;
  for (int role = 0; role < 3; ++role) {
    // The three operands start out valid; the chained conditional below yields an lvalue, so the
    // assignment replaces just the one chosen by role.
    TResVar d = Make(Place::Var), l = Make(Place::Var), r = Make(Place::Var);
    (role == 0 ? d : role == 1 ? l : r) = bad;
    int32_t offset = -1;
    EXPECT_EQ(MessageOf([&] { E()._Eval(nullptr, d, l, r, offset, nullptr); }), "It's impossible!");
    EXPECT_EQ(offset, -1);
  }
  EXPECT_EQ(E().CodeLen(), 0);
}

TEST_F(TypedEmitterTest, UntypedOperands) {
  // An untyped Left on the stack is measured with Dest's type.
  TResVar left = STACKRESVAR;
  TResVar dest = Make(Place::Stk, C.T(ltInt64));
  E()._Eval(nullptr, dest, left, NULLRESVAR);
  TInstr i = Only(0);
  EXPECT_EQ(i.Name(), "ocEval_StkD_StkL_PtrR");
  // Dest is an Int64, so the untyped Left counts as 8 bytes and starts 8 below the top. Popping 8
  // and pushing 8 leaves STACKINC at 0.
  EXPECT_EQ(i.Field("SOFFSETL"), 8u);
  EXPECT_EQ(i.SField("STACKINC"), 0);
  // An untyped Dest has no size.
  TResVar untypedDest = Make(Place::Var);
  untypedDest.VarType = nullptr;
  int32_t offset = -1;
  EXPECT_EQ(MessageOf([&] { E()._Eval(nullptr, untypedDest, Make(Place::Var), NULLRESVAR, offset, nullptr); }),
            "Invalid evaluation");
  EXPECT_EQ(offset, -1);
}

// Checks the numbers inside the instructions. Stack offsets count back from the top before
// anything is popped, with Right above Left; STACKINC is the size pushed for Dest less the sizes
// popped for the operands.
TEST_F(TypedEmitterTest, OperandNumbers) {
  void* proc = reinterpret_cast<void*>(ZAROEVAL_GETPROC(op_Plus, ltInt32, ltInt32));
  auto emit = [&](TResVar d, TResVar l, TResVar r) {
    int32_t from = E().CodeLen();
    E()._Eval(reinterpret_cast<TZaroEvalProc>(proc), d, l, r);
    return Only(from);
  };

  TInstr i = emit(Make(Place::Stk), Make(Place::Stk), Make(Place::Stk));
  // Right takes the top 4 bytes and Left the 4 below them, so they start at 4 and 8. The increment
  // is 4 - (4 + 4) = -4.
  EXPECT_EQ(i.Field("SOFFSETL"), 8u);
  EXPECT_EQ(i.Field("SOFFSETR"), 4u);
  EXPECT_EQ(i.SField("STACKINC"), -4);

  TResVar forced = Make(Place::Stk);
  // A forced variable stays on the stack after the evaluation. The offsets are as before, but only
  // Right is popped, so the increment is 4 - 4 = 0.
  forced.VarPos.SetForceVariable(true);
  i = emit(Make(Place::Stk), forced, Make(Place::Stk));
  EXPECT_EQ(i.Name(), "ocEval_StkD_StkL_StkR");
  EXPECT_EQ(i.Field("SOFFSETL"), 8u);
  EXPECT_EQ(i.Field("SOFFSETR"), 4u);
  EXPECT_EQ(i.SField("STACKINC"), 0);

  TResVar var = Make(Place::Var);
  // For a plain variable the extra offset is folded into the frame offset: b at 4 plus 2 gives
  // VOFFSETD 6. The PStk Right is an 8-byte pointer whatever it points at, so Left starts at 8 + 4
  // = 12 and 12 bytes are popped.
  var.VarPos.Offset = 2;
  i = emit(var, Make(Place::Stk), Make(Place::PStk));
  EXPECT_EQ(i.Name(), "ocEval_VarD_StkL_PStkR");
  EXPECT_EQ(i.Field("VOFFSETD"), 6u);
  EXPECT_EQ(i.Field("SOFFSETL"), 12u);
  EXPECT_EQ(i.SField("STACKINC"), -12);

  TResVar pvar = Make(Place::PVar);
  // Behind a pointer the offset can't be folded in, since it applies to the address read from the
  // variable. So VOFFSETD stays 8, the place of p, and the 3 travels apart as PDESTOFFSET.
  pvar.VarPos.Offset = 3;
  i = emit(pvar, Make(Place::PStk), Make(Place::Stk));
  EXPECT_EQ(i.Name(), "ocEval_PVarD_PStkL_StkR");
  EXPECT_EQ(i.Field("VOFFSETD"), 8u);
  EXPECT_EQ(i.SField("PDESTOFFSET"), 3);
  EXPECT_EQ(i.Field("SOFFSETL"), 12u);
  EXPECT_EQ(i.Field("SOFFSETR"), 4u);
  EXPECT_EQ(i.SField("STACKINC"), -12);

  i = emit(Make(Place::Ptr), Op(A), Make(Place::Stk));
  EXPECT_EQ(i.Name(), "ocEval_PtrD_VarL_StkR");
  EXPECT_EQ(i.PField("PTRD"), G->Ptr());
  EXPECT_EQ(i.Field("VOFFSETL"), 0u);
  EXPECT_EQ(i.Field("SOFFSETR"), 4u);
  EXPECT_EQ(i.SField("STACKINC"), -4);

  i = emit(Make(Place::Stk), Make(Place::Var), NULLRESVAR);
  EXPECT_EQ(i.Name(), "ocEval_StkD_VarL_PtrR");
  EXPECT_EQ(i.Field("VOFFSETL"), 4u);
  EXPECT_EQ(i.PField("PTRR"), nullptr);
  // Nothing is popped here and a 4-byte result is pushed, so the stack grows by 4.
  EXPECT_EQ(i.SField("STACKINC"), 4);

  i = emit(Make(Place::Ptr), Make(Place::PStk), Make(Place::PStk));
  EXPECT_EQ(i.Name(), "ocEval_PtrD_PStkL_PStkR");
  EXPECT_EQ(OpcodeInfo(i.Op).record->ValueCount(), 2);  // PROC and PTRD only
  EXPECT_EQ(i.PField("PTRD"), G->Ptr());

  // A PVar left and right carry their pointer offsets apart.
  TResVar pl = Make(Place::PVar);
  pl.VarPos.Offset = 5;
  i = emit(Make(Place::Var), pl, pl);
  EXPECT_EQ(i.Field("VOFFSETL"), 8u);
  EXPECT_EQ(i.SField("PLEFTOFFSET"), 5);
  EXPECT_EQ(i.Field("VOFFSETR"), 8u);
  EXPECT_EQ(i.SField("PRIGHTOFFSET"), 5);
}

// The jump form is picked by the size of the condition's type and its place: 1, 2, 4 or 8 bytes
// give the 8, 16, 32 or 64 in the name. The jump distance is stored as passed, negative ones
// included.
TEST_F(TypedEmitterTest, ConditionalJumps) {
  TZaroType boolean(ltBoolean, &C, "", nullptr);
  int32_t from = E().CodeLen();
  E()._JmpRIf(40, Make(Place::Stk, &boolean));
  TInstr i = Only(from);
  EXPECT_EQ(i.Name(), "ocJmpRIf8_Stk");
  EXPECT_EQ(i.SField("OFFSET"), 40);

  TZaroStackVar* big = Frame->AddVar(C.T(ltInt64), "big");
  from = E().CodeLen();
  E()._JmpRIfNot(-12, Op(big));
  i = Only(from);
  EXPECT_EQ(i.Name(), "ocJmpRIfNot64_Var");
  // The frame holds a (4 bytes), b (4) and the pointer p (8) before this variable, hence 16.
  EXPECT_EQ(i.Field("VARSTACKOFFSET"), 16u);
  EXPECT_EQ(i.SField("OFFSET"), -12);

  TResVar pstk = Make(Place::PStk);
  pstk.VarPos.Offset = 5;
  from = E().CodeLen();
  E()._JmpRIf(8, pstk);
  i = Only(from);
  // The width is that of the Int32 pointed at, not of the 8-byte pointer on the stack. The record
  // has a single value, the jump distance, so the 5 set above has no field here.
  EXPECT_EQ(i.Name(), "ocJmpRIf32_PStk");
  EXPECT_EQ(OpcodeInfo(i.Op).record->ValueCount(), 1);

  TResVar pv = Make(Place::PVar, C.T(ltUInt16));
  pv.VarPos.Offset = 6;
  from = E().CodeLen();
  E()._JmpRIfNot(4, pv);
  i = Only(from);
  EXPECT_EQ(i.Name(), "ocJmpRIfNot16_PVar");
  EXPECT_EQ(i.Field("VARSTACKOFFSET"), 8u);
  EXPECT_EQ(i.SField("POINTEROFFSET"), 6);

  from = E().CodeLen();
  E()._JmpRIf(4, Make(Place::Ptr));
  i = Only(from);
  EXPECT_EQ(i.Name(), "ocJmpRIf32_Ptr");
  EXPECT_EQ(i.PField("PTR"), G->Ptr());

  // Three bytes match none of the four jump widths, so the condition is refused, as are a missing
  // operand and one without a type. The three attempts share one offset, which must still be -1 at
  // the end.
  TFixedSizeType three(ltRecord, 3, &C, "");
  int32_t len = E().CodeLen();
  int32_t offset = -1;
  EXPECT_EQ(MessageOf([&] { E()._JmpRIf(4, Make(Place::Var, &three), offset, nullptr); }), "Invalid evaluation");
  EXPECT_EQ(MessageOf([&] { E()._JmpRIfNot(4, NULLRESVAR, offset, nullptr); }), "Invalid evaluation");
  TResVar untyped = Make(Place::Var);
  untyped.VarType = nullptr;
  EXPECT_EQ(MessageOf([&] { E()._JmpRIfNot(4, untyped, offset, nullptr); }), "Invalid evaluation");
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(E().CodeLen(), len);
}

// The cell that holds the routine may be a frame variable, a global or lie behind a pointer
// variable. One on the operand stack is refused, and a refused call writes nothing.
TEST_F(TypedEmitterTest, Calls) {
  TZaroType method(ltScriptMethod, &C, "", nullptr);
  int32_t from = E().CodeLen();
  E()._IncCall(Make(Place::Var, &method), 24);
  TInstr i = Only(from);
  EXPECT_EQ(i.Name(), "ocIncCall_Var");
  EXPECT_EQ(i.Field("VOFFSET"), 4u);
  EXPECT_EQ(i.Field("PARAMSIZE"), 24u);

  TResVar pv = Make(Place::PVar, &method);
  pv.VarPos.Offset = 16;
  from = E().CodeLen();
  E()._InvokeImportedProc(pv, 8);
  i = Only(from);
  EXPECT_EQ(i.Name(), "ocInvokeImported_PVar");
  EXPECT_EQ(i.Field("VOFFSET"), 8u);
  // The 16 is applied behind the pointer held in p, so it stays apart from VOFFSET, which is the
  // frame place of p itself.
  EXPECT_EQ(i.SField("POFFSET"), 16);

  from = E().CodeLen();
  E()._InvokeImportedProc(Make(Place::Ptr, &method), 0);
  EXPECT_EQ(Only(from).Name(), "ocInvokeImported_Ptr");

  int32_t len = E().CodeLen();
  int32_t offset = -1;
  EXPECT_EQ(MessageOf([&] { E()._IncCall(Make(Place::Stk, &method), 0, offset, nullptr); }), "Invalid evaluation");
  EXPECT_EQ(MessageOf([&] { E()._InvokeImportedProc(Make(Place::Stk, &method), 0, offset, nullptr); }),
            "Invalid evaluation");
  EXPECT_EQ(MessageOf([&] { E()._InvokeImportedProc(Make(Place::PStk, &method), 0, offset, nullptr); }),
            "Invalid evaluation");
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(E().CodeLen(), len);
}

// Three routine places times four result places give twelve forms, each checked by name and by the
// fields its places call for.
TEST_F(TypedEmitterTest, NativeFunctions) {
  TZaroType method(ltImportedMethod, &C, "", nullptr);
  struct Case {
    Place Routine, Result;
    const char* Name;
  } cases[] = {
      {Place::Var, Place::Stk, "ocInvokeImported_Var_Stk"},   {Place::Var, Place::Var, "ocInvokeImported_Var_Var"},
      {Place::Var, Place::PVar, "ocInvokeImported_Var_PVar"}, {Place::Var, Place::Ptr, "ocInvokeImported_Var_Ptr"},
      {Place::PVar, Place::Stk, "ocInvokeImported_PVar_Stk"}, {Place::PVar, Place::Var, "ocInvokeImported_PVar_Var"},
      {Place::PVar, Place::PVar, "ocInvokeImported_PVar_PVar"},
      {Place::PVar, Place::Ptr, "ocInvokeImported_PVar_Ptr"}, {Place::Ptr, Place::Stk, "ocInvokeImported_Ptr_Stk"},
      {Place::Ptr, Place::Var, "ocInvokeImported_Ptr_Var"},   {Place::Ptr, Place::PVar, "ocInvokeImported_Ptr_PVar"},
      {Place::Ptr, Place::Ptr, "ocInvokeImported_Ptr_Ptr"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TResVar routine = Make(c.Routine, &method);
    // Routine and result get different pointer offsets, 24 and 40, so that in the PVar/PVar form a
    // swap of the two fields would show.
    routine.VarPos.Offset = c.Routine == Place::PVar ? 24 : 0;
    TResVar result = Make(c.Result, C.T(ltInt64));
    result.VarPos.Offset = c.Result == Place::PVar ? 40 : 0;
    int32_t from = E().CodeLen();
    E()._InvokeImportedFunc(routine, result, 16);
    TInstr i = Only(from);
    EXPECT_EQ(i.Name(), c.Name);
    EXPECT_EQ(i.Field("PARAMSIZE"), 16u);
    if (c.Result == Place::Stk) {
      // Just the 8 bytes of the Int64 result: the 16 bytes of parameters are carried by PARAMSIZE
      // and not netted into the increment.
      EXPECT_EQ(i.SField("STACKINC"), 8);
    }
    if (c.Result == Place::Var) {
      EXPECT_EQ(i.Field("VOFFSETD"), 4u);
    }
    if (c.Result == Place::Ptr) {
      EXPECT_EQ(i.PField("PTRD"), G->Ptr());
    }
    if (c.Routine == Place::PVar) {
      EXPECT_EQ(i.SField("POFFSETS"), 24);
    }
    if (c.Routine == Place::Var) {
      EXPECT_EQ(i.Field("VOFFSETS"), 4u);
    }
    if (c.Routine == Place::Ptr) {
      EXPECT_EQ(i.PField("PTRS"), G->Ptr());
    }
    if (c.Result == Place::PVar) {
      // The field's name depends on the layout: some records call the result's pointer offset
      // POFFSETD, others POFFSET.
      EXPECT_EQ(i.SField(i.Has("POFFSETD") ? "POFFSETD" : "POFFSET"), 40);
    }
  }
  int32_t len = E().CodeLen();
  int32_t offset = -1;
  // The result has the same limits as the Dest of an evaluation: no pointer on the stack and no
  // missing operand.
  for (Place bad : {Place::PStk, Place::None}) {
    EXPECT_EQ(MessageOf([&] {
                E()._InvokeImportedFunc(Make(Place::Var, &method), Make(bad, C.T(ltInt64)), 0, offset, nullptr);
              }),
              "Invalid evaluation");
  }
  EXPECT_EQ(MessageOf([&] {
              E()._InvokeImportedFunc(Make(Place::Stk, &method), Make(Place::Var), 0, offset, nullptr);
            }),
            "Invalid evaluation");
  EXPECT_EQ(offset, -1);
  EXPECT_EQ(E().CodeLen(), len);
}

}  // namespace
}  // namespace vantrel::test
