// Nodes over record values: with slots, script operator routines and
// direct assignment of a native function's record result.
#include <gtest/gtest.h>

#include "engine/tree/tree_invoke.h"
#include "engine/types/overloads.h"
#include "engine/types/record_types.h"
#include "tree_run_util.h"

namespace vantrel::test {
namespace {

// Checks trees whose values are two-integer records: a with statement that reaches globals through
// slots, an operator that resolves to a registered routine, and an assignment whose right side is
// a native call. The fixture registers the record type with the compiler and wraps native
// functions as constant globals of a method type, so that tree nodes can refer to them like other
// declarations. The tests build trees by hand, compile them inside a stack frame, and then look at
// the returned operand, the emitted instructions or the bytes of the globals after a run. TRec has
// to mirror the registered record's layout, because those bytes are read and written directly.
struct TRec {
  int32_t a, b;
};

// A native routine gets nothing but its parameters and result, so it reports its calls through
// this global. SetUp zeroes it before each test.
int gAddCalls = 0;
// P holds pointers to the operands and R points to the storage for the result. The sum is complete
// before it is stored, so R could even be one of the operands. {1, 2} and {10, 20} give {11, 22}.
void AddRecs(PParamArray P, void* R) {
  ++gAddCalls;
  const auto* l = static_cast<const TRec*>(P[0]);
  const auto* r = static_cast<const TRec*>(P[1]);
  *static_cast<TRec*>(R) = TRec{l->a + r->a, l->b + r->b};
}
// Gives the two fields different values, so that a test can tell whether both arrived: 7 becomes
// {7, 8}.
void MakeRec(PParamArray P, void* R) {
  const int32_t v = *static_cast<const int32_t*>(P[0]);
  *static_cast<TRec*>(R) = TRec{v, v + 1};
}

class TreeRecords : public ::testing::Test {
 protected:
  void SetUp() override {
    // Field order and types must stay in step with TRec, since RecGlobal and ValueOf copy whole
    // TRec values to and from a variable's memory.
    Rec = new TZaroType_Record(&C, nullptr, "TRec", nullptr);
    Rec->AddField(C.T(ltInt32), "a", 8);
    Rec->AddField(C.T(ltInt32), "b", 8);
    C.AddGlobalDecl(Rec);
    gAddCalls = 0;
  }
  TreeCompiler C;
  TreeBuilder B{C};
  TZaroType_Record* Rec = nullptr;

  // The initial bytes are copied in before the variable is marked constant or writeable. The
  // variable is registered with the compiler here, so callers must not register it again.
  TZaroGlobalVar* RecGlobal(const char* Name, bool Constant, TRec V) {
    TZaroGlobalVar* g = Rec->NewGlobalVarP(nullptr, Name, nullptr);
    std::memcpy(g->Ptr(), &V, sizeof V);
    if (Constant)
      g->SetConstant(true);
    else
      g->SetReadWrite(false, true);
    C.AddGlobalDecl(g);
    return g;
  }
  // Builds a method type in which each parameter is zrtNormal and has no default. The type is
  // handed to the compiler, but the returned global is not: callers register it themselves or put
  // it into an overload set.
  TZaroGlobalVar* NativeRoutine(const char* Name, void* Fn, std::vector<TZaroType*> Params, TZaroType* Res) {
    std::vector<EZaroParameterType> kinds(Params.size(), zrtNormal);
    std::vector<TZaroGlobalVar*> defs(Params.size(), nullptr);
    auto* m = new TZaroType_Method(&C, Params, kinds, defs, Res, "", nullptr);
    C.AddManagedType(m);
    TZaroGlobalVar* v = m->NewGlobalVar(Fn, Name, nullptr);
    v->SetConstant(true);
    return v;
  }
};

TEST_F(TreeRecords, WithSlots) {
  TZaroGlobalVar* k = RecGlobal("k", true, {1, 2});
  TZaroGlobalVar* v = RecGlobal("v", false, {3, 4});
  auto* w = new TZaroTree_With(&C, &B.At);
  TZaroWithDeclRec r0 = w->AddWith(new TZaroTree_GlobalVar(k, &C, &B.At));
  TZaroWithDeclRec r1 = w->AddWith(new TZaroTree_GlobalVar(v, &C, &B.At));
  // The declaration record points at the slot itself instead of holding a copy, so nodes made from
  // it see whatever the slot holds when they are used.
  EXPECT_EQ(r0.WithVar, &w->Slot(0));
  EXPECT_EQ(r1.WithVar, &w->Slot(1));
  EXPECT_EQ(r0.WithType, Rec);
  // A constant global fills its slot as soon as it is added, while the slot of the writeable one
  // stays empty until the statement is compiled.
  EXPECT_EQ(w->Slot(0), TResVar::New(k));
  EXPECT_EQ(w->Slot(1).MemPos(), mpNone);
  TResVar seen0, seen1;
  // The callback stands in for the body and copies both slots while the with statement is being
  // compiled. The checks after Compile use these copies.
  w->SetBody(new TZaroTree_Callback(&C, [&](TZaroTree_Callback*) {
    seen0 = w->Slot(0);
    seen1 = w->Slot(1);
  }, nullptr));
  C.IncStackInfo(false);
  const int32_t before = C.Emitter()->CodeLen();
  (void)w->Compile();
  EXPECT_EQ(C.Emitter()->CodeLen(), before);  // neither slot needs code
  C.DecStackInfo(false, false, true);
  EXPECT_EQ(seen0, TResVar::New(k));
  EXPECT_EQ(seen1.GlobalVar(), v);
  // A with-variable node reads the slot.
  TZaroTree_WithVar wv(r1, &C, &B.At);
  EXPECT_EQ(wv.ResType(), Rec);
  delete w;
}

// A record value that its node leaves on the evaluation stack.
class TRecordOnStack : public TZaroTree_ExprBase {
 public:
  TRecordOnStack(TZaroType* ARec, TZaroCompilerBase* C, const TDocPos* P) : TZaroTree_ExprBase(C, P), FRec(ARec) {}
  TZaroType* ResType() override { return FRec; }
  TResVar Compile(int32_t&) override { return Compiler()->GetTempStackVar(FRec); }
  using TZaroTree_Base::Compile;

 private:
  TZaroType* FRec;
};

TEST_F(TreeRecords, WithOverARecordOnTheStackIsRefused) {
  TDocPos at{6, 8, ""};
  auto* w = new TZaroTree_With(&C, &B.At);
  // AddWith accepts the expression because its type is a record. The refusal comes only in
  // Compile, when the value turns out to be a stack temporary, and it carries the expression's
  // position, 6 and 8, not that of the with statement.
  TZaroWithDeclRec r0 = w->AddWith(new TRecordOnStack(Rec, &C, &at));
  EXPECT_EQ(r0.WithType, Rec);
  bool bodyRan = false;
  w->SetBody(new TZaroTree_Callback(&C, [&](TZaroTree_Callback*) { bodyRan = true; }, nullptr));
  C.IncStackInfo(false);
  EXPECT_EQ(MessageOf([&] { (void)w->Compile(); }), "Invalid condition at line 6, column 8");
  C.DecStackInfo(false, false, true);
  EXPECT_FALSE(bodyRan);
  delete w;
}

TEST_F(TreeRecords, OperatorRoutine) {
  TZaroGlobalVar* x = RecGlobal("x", false, {1, 2});
  TZaroGlobalVar* y = RecGlobal("y", false, {10, 20});
  TZaroGlobalVar* z = RecGlobal("z", false, {0, 0});
  {
    // With no routine registered for two records the operator has no result type. The node is
    // dropped and a new one is built after the registration.
    TZaroTree_Operator* n = B.Op(op_Plus, B.Var(x), B.Var(y));
    EXPECT_EQ(n->ResType(), nullptr);
    delete n;
  }
  // The operator finds its routine through a global with this name. The routine itself has an
  // empty name and is reached through the set.
  auto* set = new TZaroType_OverloadedMethod(&C, "!op_ADD", nullptr);
  C.AddManagedType(set);
  set->AddMethod(NativeRoutine("", reinterpret_cast<void*>(&AddRecs), {Rec, Rec}, Rec), false);
  C.AddGlobalDecl(set->NewGlobalVar("!op_ADD", nullptr));
  TZaroTree_Operator* sum = B.Op(op_Plus, B.Var(x), B.Var(y));
  EXPECT_EQ(sum->ResType(), Rec);
  EXPECT_TRUE(sum->OverloadOp());
  (void)z;
  // Record assignment has no run-time code in the type system yet, so the
  // sum is compiled alone: one call of the routine, into a temporary.
  TZaroTree_Base* root = B.List({sum});
  CompileAndRun(C, root);
  EXPECT_EQ(gAddCalls, 1);
  int calls = 0;
  // gAddCalls counts what ran, this loop counts what was emitted. Both have to be one, so the
  // operand is neither compiled twice nor run twice.
  for (const TInstr& i : ReadCode(*C.Emitter()))
    if (i.Name().rfind("ocInvokeImported", 0) == 0) ++calls;
  EXPECT_EQ(calls, 1);
  // The operator owns its operands again.
  EXPECT_NE(sum->Left(), nullptr);
  EXPECT_NE(sum->Right(), nullptr);
  EXPECT_EQ(sum->Left()->Parent(), sum);
  delete root;
}

TEST_F(TreeRecords, NativeResultWrittenStraightIntoTheTarget) {
  TZaroGlobalVar* f = NativeRoutine("F", reinterpret_cast<void*>(&MakeRec), {C.T(ltInt32)}, Rec);
  C.AddGlobalDecl(f);
  TZaroGlobalVar* x = RecGlobal("x", false, {0, 0});
  TZaroGlobalVar* a = B.Global(ltInt32, "a");
  *static_cast<int32_t*>(a->Ptr()) = 7;
  for (bool initExternal : {false}) {
    C.Emitter()->Reset();
    C.Options.Set(lcoInitExternalResult, initExternal);
    auto* call = new TZaroTree_Invoke(new TZaroTree_GlobalVar(f, &C, &B.At), &C, &B.At);
    call->AddParam(B.Var(a));
    TZaroTree_Operator* assign = B.Assign(x, call);
    C.IncStackInfo(true);
    // Decoding starts here, so that code.back() is the last instruction of the assignment itself.
    const int32_t before = C.Emitter()->CodeLen();
    TResVar r = assign->Compile();
    const auto code = ReadCode(*C.Emitter(), before);
    ASSERT_FALSE(code.empty());
    if (!initExternal) {
      // The call being the last instruction shows that no copy follows it: the routine wrote its
      // record straight into x, and x is also the operand that Compile returns.
      EXPECT_EQ(code.back().Name().rfind("ocInvokeImported", 0), 0u) << code.back().Name();
      EXPECT_EQ(r, TResVar::New(x));
      // The destination serves one compilation only. Both nodes have to be back at NULLRESVAR
      // afterwards.
      EXPECT_EQ(call->Dest(), NULLRESVAR);
      EXPECT_EQ(assign->Dest(), NULLRESVAR);
    } else {
      EXPECT_NE(code.back().Name().rfind("ocInvokeImported", 0), 0u) << code.back().Name();
    }
    r.Spill(1);
    C.DecStackInfo(false, true, true);
    C.Emitter()->_Op(ocNone, nullptr);
    *static_cast<TRec*>(x->Ptr()) = TRec{0, 0};
    TRunContext ctx;
    RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
    EXPECT_EQ(ValueOf<TRec>(x).a, 7);
    EXPECT_EQ(ValueOf<TRec>(x).b, 8);
    delete assign;
  }
  // With lcoInitExternalResult the call never writes into the target.
  C.Emitter()->Reset();
  C.Options.Include(lcoInitExternalResult);
  C.RecordFinalize = true;  // the reset of the result is recorded, not emitted
  auto* call = new TZaroTree_Invoke(new TZaroTree_GlobalVar(f, &C, &B.At), &C, &B.At);
  call->AddParam(B.Var(a));
  // Sets the destination by hand, as an assignment would. The call must return a fresh stack
  // variable instead of x and still clear the destination.
  call->SetDest(TResVar::New(x));
  C.IncStackInfo(true);
  TResVar r = call->Compile();
  EXPECT_NE(r, TResVar::New(x));
  EXPECT_EQ(call->Dest(), NULLRESVAR);
  ASSERT_EQ(C.Finalized.size(), 1u);  // the fresh result was reset first
  EXPECT_EQ(C.Finalized[0], r.StackVar());
  r.Spill(1);
  C.DecStackInfo(false, true, true);
  delete call;
}

}  // namespace
}  // namespace vantrel::test
