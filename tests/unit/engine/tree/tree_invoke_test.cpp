// The call node: natives called at run time and during compilation,
// defaults, parameter checks, the argument block, and casts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/tree/tree_factory.h"
#include "engine/tree/tree_invoke.h"
#include "engine/types/overloads.h"
#include "tree_run_util.h"

namespace vantrel::test {
namespace {

// Checks the call node in its several forms: native routines called at run time or during
// compilation, casts, and script routines compiled by a method node. The natives get an array of
// pointers to the arguments, and those with a result write it through R. Some of them leave traces
// in Seen, which is static and therefore cleared before each TreeInvoke test. TreeScriptCall works
// inside one open stack frame: it compiles the routine's node, then the call, ends the code with
// ocNone and runs it. Its last test differs, compiling just the call and running nothing.
struct Seen {
  static inline std::vector<void*> params;
  static inline void* result = nullptr;
  static inline int calls = 0;
};

// Records the argument's address as well as using its value, so a test can tell whether the
// caller's variable or a copy was passed. It reads a single entry of P and so fits only routines
// with one parameter.
void Twice(PParamArray P, void* R) {
  void* const* p = P;
  Seen::params.assign(p, p + 1);
  Seen::result = R;
  ++Seen::calls;
  *static_cast<int32_t*>(R) = *static_cast<int32_t*>(p[0]) * 2;
}
void Sum3(PParamArray P, void* R) {
  *static_cast<int32_t*>(R) =
      *static_cast<int32_t*>(P[0]) + *static_cast<int32_t*>(P[1]) + *static_cast<int32_t*>(P[2]);
}
void Sum2(PParamArray P, void* R) {
  void* const* p = P;
  ++Seen::calls;
  *static_cast<int32_t*>(R) = *static_cast<int32_t*>(p[0]) + *static_cast<int32_t*>(p[1]);
}
// Writes through the pointer it is given, so the caller's own variable changes when the parameter
// is a zrtVar.
void SetFive(PParamArray P) {
  void* const* p = P;
  ++Seen::calls;
  *static_cast<int32_t*>(p[0]) = 5;
}

class TreeInvoke : public ::testing::Test {
 protected:
  void SetUp() override {
    Seen::params.clear();
    Seen::result = nullptr;
    Seen::calls = 0;
  }
  TreeCompiler C;
  TreeBuilder B{C};

  // A native routine global: parameters (type, kind, default), result.
  TZaroGlobalVar* Native(const char* Name, void* Fn, std::vector<TZaroType*> Types,
                         std::vector<EZaroParameterType> Kinds, std::vector<TZaroGlobalVar*> Defaults,
                         TZaroType* Res) {
    // Types, Kinds and Defaults run in parallel, one entry per parameter. A null default makes the
    // argument required, and a null Res makes the routine a procedure.
    auto* m = new TZaroType_Method(&C, Types, Kinds, Defaults, Res, "", nullptr);
    C.AddManagedType(m);
    TZaroGlobalVar* v = m->NewGlobalVar(Fn, Name, nullptr);
    v->SetConstant(true);
    C.AddGlobalDecl(v);
    return v;
  }
  TZaroGlobalVar* Int32Const(int32_t V) {
    auto* g = static_cast<TZaroType_Int32*>(C.T(ltInt32))->NewGlobalVar(V, "", nullptr);
    g->SetConstant(true);
    // The compiler takes over the unnamed constant, so the tests do not delete it.
    C.AddManagedVar(g, false);
    return g;
  }
  TZaroTree_GlobalVar* Leaf(TZaroGlobalVar* G) { return new TZaroTree_GlobalVar(G, &C, &B.At); }
};

TEST_F(TreeInvoke, NativeFunctionAtRunTime) {
  TZaroGlobalVar* twice = Native("Twice", reinterpret_cast<void*>(&Twice), {C.T(ltInt32)}, {zrtNormal}, {nullptr},
                                 C.T(ltInt32));
  TZaroGlobalVar* x = B.Global(ltInt32, "x");
  TZaroGlobalVar* y = B.Global(ltInt32, "y");
  *static_cast<int32_t*>(x->Ptr()) = 21;
  auto* call = new TZaroTree_Invoke(Leaf(twice), &C, &B.At);
  call->AddParam(B.Var(x));
  TZaroTree_Base* root = B.Assign(y, call);
  CompileAndRun(C, root);
  EXPECT_EQ(ValueOf<int32_t>(y), 42);
  ASSERT_EQ(Seen::params.size(), 1u);
  // A variable of exactly the parameter's type arrives as itself.
  EXPECT_EQ(Seen::params[0], x->Ptr());
  delete root;
}

TEST_F(TreeInvoke, ParameterSizeOfTheInvocation) {
  struct Case {
    int params;
    // Bytes of the argument block. It holds one eight-byte pointer per parameter, so three
    // parameters give 3 * 8 = 24, although an Int32 itself takes four.
    uint64_t size;
  };
  for (Case k : {Case{0, 0}, Case{3, 24}}) {
    // ReadCode goes through the emitter's code, so an invocation left over from the first pass,
    // with size 0, would fail the check for 24 in the second.
    C.Emitter()->Reset();
    std::vector<TZaroType*> types(static_cast<std::size_t>(k.params), C.T(ltInt32));
    std::vector<EZaroParameterType> kinds(types.size(), zrtNormal);
    std::vector<TZaroGlobalVar*> defs(types.size(), nullptr);
    // The code is compiled and read but not run, so SetFive just lends its address and its own
    // parameter list does not matter here.
    TZaroGlobalVar* f = Native(k.params ? "P3" : "P0", reinterpret_cast<void*>(&SetFive), types, kinds, defs, nullptr);
    auto* call = new TZaroTree_Invoke(Leaf(f), &C, &B.At);
    for (int i = 0; i < k.params; ++i) call->AddParam(B.Var(B.Global(ltInt32, "a" + std::to_string(i))));
    C.IncStackInfo(false);
    (void)call->Compile();
    C.DecStackInfo(false, false, true);
    // Without this flag the test would also pass when no imported invocation is emitted at all.
    bool found = false;
    for (const TInstr& i : ReadCode(*C.Emitter()))
      if (i.Name().rfind("ocInvokeImported", 0) == 0) {
        EXPECT_EQ(i.Field("PARAMSIZE"), k.size);
        found = true;
      }
    EXPECT_TRUE(found);
    delete call;
  }
}

TEST_F(TreeInvoke, VarParameter) {
  TZaroGlobalVar* setFive =
      Native("SetFive", reinterpret_cast<void*>(&SetFive), {C.T(ltInt32)}, {zrtVar}, {nullptr}, nullptr);
  TZaroGlobalVar* x = B.Global(ltInt32, "x");
  auto* call = new TZaroTree_Invoke(Leaf(setFive), &C, &B.At);
  call->AddParam(B.Var(x));
  CompileAndRun(C, call);
  EXPECT_EQ(ValueOf<int32_t>(x), 5);
  delete call;
  // A constant argument is refused.
  C.Emitter()->Reset();
  TDocPos at{6, 3, ""};
  auto* bad = new TZaroTree_Invoke(Leaf(setFive), &C, &B.At);
  bad->AddParam(new TZaroTree_GlobalVar(Int32Const(1), &C, &at));
  C.IncStackInfo(false);
  EXPECT_EQ(MessageOf([&] { (void)bad->Compile(); }), "Variable expected at line 6, column 3");
  C.DecStackInfo(false, false, true);
  delete bad;
}

TEST_F(TreeInvoke, DefaultsAndCounts) {
  // Only the second parameter has a default, so F(1) is 1 + 7 = 8, and evaluating the call and
  // running it must agree on that.
  TZaroGlobalVar* seven = Int32Const(7);
  TZaroGlobalVar* f = Native("F", reinterpret_cast<void*>(&Sum2), {C.T(ltInt32), C.T(ltInt32)},
                             {zrtNormal, zrtNormal}, {nullptr, seven}, C.T(ltInt32));
  {
    // Compile-time: F(1) = 8.
    auto* call = new TZaroTree_Invoke(Leaf(f), &C, &B.At);
    call->AddParam(new TZaroTree_GlobalVar(Int32Const(1), &C, &B.At));
    // Evaluate calls the native right here, with no script code compiled or run.
    TZaroGlobalVar* v = call->Evaluate();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(v->Ptr()), 8);
    EXPECT_FALSE(call->IsConstant());  // only casts are constant
    delete call;
  }
  {
    // Run time: y := F(1).
    TZaroGlobalVar* y = B.Global(ltInt32, "y");
    auto* call = new TZaroTree_Invoke(Leaf(f), &C, &B.At);
    call->AddParam(new TZaroTree_GlobalVar(Int32Const(1), &C, &B.At));
    TZaroTree_Base* root = B.Assign(y, call);
    CompileAndRun(C, root);
    EXPECT_EQ(ValueOf<int32_t>(y), 8);
    delete root;
  }
  {
    // With no arguments the first parameter has neither a value nor a default; the 7 belonging to
    // the second does not help.
    auto* call = new TZaroTree_Invoke(Leaf(f), &C, &B.At);
    EXPECT_EQ(MessageOf([&] { call->Evaluate(); }), "No default value for parameter 1 found at line 1, column 1");
    delete call;
  }
  {
    TDocPos at{8, 2, ""};
    auto* call = new TZaroTree_Invoke(Leaf(f), &C, &B.At);
    for (int i = 0; i < 2; ++i) call->AddParam(new TZaroTree_GlobalVar(Int32Const(1), &C, &B.At));
    // Two arguments fill F, so this one is the first surplus argument, and its position is the one
    // reported.
    call->AddParam(new TZaroTree_GlobalVar(Int32Const(1), &C, &at));
    EXPECT_EQ(MessageOf([&] { call->Evaluate(); }), "Too many parameters found at line 8, column 2");
    delete call;
  }
}

// Implicit leading parameters (a nested routine's view of its outer
// variables) come from their defaults; the numbers in the messages count
// the written parameters only.
TEST_F(TreeInvoke, ImplicitParametersAreNotCounted) {
  TZaroGlobalVar* g = Native("G", reinterpret_cast<void*>(&Sum3), {C.T(ltInt32), C.T(ltInt32), C.T(ltInt32)},
                             {zrtNormal, zrtNormal, zrtNormal}, {Int32Const(100), Int32Const(20), nullptr},
                             C.T(ltInt32));
  // The call now fills the first two parameters itself, and the written argument goes to the
  // third: 100 + 20 + 3 = 123, and 124 with a 4 in the second block.
  static_cast<TZaroType_Method*>(g->VarType)->ImplicitParams = 2;
  {
    auto* call = new TZaroTree_Invoke(Leaf(g), &C, &B.At);
    call->AddParam(new TZaroTree_GlobalVar(Int32Const(3), &C, &B.At));
    TZaroGlobalVar* v = call->Evaluate();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(v->Ptr()), 123);
    EXPECT_EQ(call->Params().size(), 1u);  // the implicit ones are gone again
    delete call;
  }
  {
    TZaroGlobalVar* y = B.Global(ltInt32, "y");
    auto* call = new TZaroTree_Invoke(Leaf(g), &C, &B.At);
    call->AddParam(new TZaroTree_GlobalVar(Int32Const(4), &C, &B.At));
    TZaroTree_Base* root = B.Assign(y, call);
    CompileAndRun(C, root);
    EXPECT_EQ(ValueOf<int32_t>(y), 124);
    delete root;
  }
  TDocPos at{3, 7, ""};
  {
    // The missing parameter is the third of G, reported as 3 - 2 = 1. The implicit arguments have
    // to be taken out on the error path too, which is why the list must be empty again.
    auto* call = new TZaroTree_Invoke(Leaf(g), &C, &at);
    EXPECT_EQ(MessageOf([&] { call->Evaluate(); }), "No default value for parameter 1 found at line 3, column 7");
    EXPECT_TRUE(call->Params().empty());
    delete call;
  }
  {
    auto* call = new TZaroTree_Invoke(Leaf(g), &C, &at);
    C.IncStackInfo(false);
    EXPECT_EQ(MessageOf([&] { (void)call->Compile(); }), "No default value for parameter 1 found at line 3, column 7");
    C.DecStackInfo(false, false, true);
    EXPECT_TRUE(call->Params().empty());
    delete call;
  }
}

TEST_F(TreeInvoke, CompileTimeCallErrors) {
  TDocPos at{2, 2, ""};
  TZaroGlobalVar* proc =
      Native("P", reinterpret_cast<void*>(&SetFive), {C.T(ltInt32)}, {zrtNormal}, {nullptr}, nullptr);
  // The position under test sits on the callee here, while for FV below it sits on the argument;
  // each error is expected to point at that node.
  auto* call = new TZaroTree_Invoke(new TZaroTree_GlobalVar(proc, &C, &at), &C, &B.At);
  call->AddParam(new TZaroTree_GlobalVar(Int32Const(1), &C, &B.At));
  EXPECT_EQ(MessageOf([&] { call->Evaluate(); }),
            "Procedures cannot be used for constant evaluation at line 2, column 2");
  delete call;
  TZaroGlobalVar* fv = Native("FV", reinterpret_cast<void*>(&Twice), {C.T(ltInt32)}, {zrtVar}, {nullptr},
                              C.T(ltInt32));
  auto* call2 = new TZaroTree_Invoke(Leaf(fv), &C, &B.At);
  call2->AddParam(new TZaroTree_GlobalVar(Int32Const(1), &C, &at));
  EXPECT_EQ(MessageOf([&] { call2->Evaluate(); }), "Cannot invoke identifier1 at line 2, column 2");
  // Twice and SetFive both count their calls, so zero means that both errors came before a native
  // was entered.
  EXPECT_EQ(Seen::calls, 0);
  delete call2;
}

TEST_F(TreeInvoke, OverloadNotFound) {
  auto* set = new TZaroType_OverloadedMethod(&C, "P", nullptr);
  C.AddManagedType(set);
  // Both candidates take one parameter, Int32 or Int64, while the call passes two, so neither can
  // match.
  for (EZaroBaseType b : {ltInt32, ltInt64}) {
    auto* m = new TZaroType_Method(&C, std::vector<TZaroType*>{C.T(b)}, std::vector<EZaroParameterType>{zrtNormal},
                                   std::vector<TZaroGlobalVar*>{nullptr}, nullptr, "", nullptr);
    C.AddManagedType(m);
    TZaroGlobalVar* v = m->NewGlobalVar(reinterpret_cast<void*>(&SetFive), "", nullptr);
    set->AddMethod(v, false);
  }
  TZaroGlobalVar* p = set->NewGlobalVar("P", nullptr);
  C.AddGlobalDecl(p);
  TDocPos at{4, 1, ""};
  TZaroGlobalVar* d = B.Global(ltDouble, "d");
  auto* call = new TZaroTree_Invoke(new TZaroTree_GlobalVar(p, &C, &at), &C, &B.At);
  call->AddParam(B.Var(d));
  // A plain expression node has no type to show, so the message lists it as *unknown*.
  call->AddParam(new TZaroTree_ExprBase(&C));
  C.IncStackInfo(false);
  EXPECT_EQ(MessageOf([&] { (void)call->Compile(); }),
            "Don't know which overloaded method to call with params (Double, *unknown*) at line 4, column 1");
  C.DecStackInfo(false, false, true);
  delete call;
}

TEST_F(TreeInvoke, Casts) {
  TZaroTree_Integer src("0", &C, &B.At);
  // Int32(Single 1.0) and Single($3F800000): equal sizes reinterpret.
  auto* one = static_cast<TZaroType_Single*>(C.T(ltSingle))->NewGlobalVar(Single(1.0f), "", nullptr);
  one->SetConstant(true);
  C.AddManagedVar(one, false);
  {
    auto* cast = new TZaroTree_Invoke(C.T(ltInt32), &src);
    cast->AddParam(new TZaroTree_GlobalVar(one, &C, &B.At));
    EXPECT_TRUE(cast->IsConstant());
    // Folding puts a constant leaf in place of the cast, so the result is what gets deleted.
    // Converting the value instead of keeping its bits would have given 1.
    TZaroTree_Base* f = cast->FoldConstants(true);
    auto* g = dynamic_cast<TZaroTree_GlobalVar*>(f);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(*static_cast<uint32_t*>(g->GlobalVar()->Ptr()), 0x3F800000u);
    EXPECT_EQ(g->ResType(), C.T(ltInt32));
    delete f;
  }
  {
    auto* bits = static_cast<TZaroType_Int32*>(C.T(ltInt32))->NewGlobalVar(0x3F800000, "", nullptr);
    bits->SetConstant(true);
    C.AddManagedVar(bits, false);
    auto* cast = new TZaroTree_Invoke(C.T(ltSingle), &src);
    cast->AddParam(new TZaroTree_GlobalVar(bits, &C, &B.At));
    // Evaluate, unlike folding, leaves the cast with the test, which deletes it after reading the
    // value.
    TZaroGlobalVar* v = cast->Evaluate();
    EXPECT_EQ(*static_cast<float*>(v->Ptr()), 1.0f);
    delete cast;
  }
  {
    // A conversion: Int64(Int32 5).
    auto* cast = new TZaroTree_Invoke(C.T(ltInt64), &src);
    cast->AddParam(new TZaroTree_GlobalVar(Int32Const(5), &C, &B.At));
    TZaroGlobalVar* v = cast->Evaluate();
    EXPECT_EQ(v->VarType, C.T(ltInt64));
    EXPECT_EQ(*static_cast<int64_t*>(v->Ptr()), 5);
    delete cast;
  }
  {
    // A cast takes exactly one argument. The node outlives the failed Evaluate, so the same one is
    // then tried with Compile.
    auto* cast = new TZaroTree_Invoke(C.T(ltInt32), &src);
    cast->AddParam(new TZaroTree_GlobalVar(Int32Const(1), &C, &B.At));
    cast->AddParam(new TZaroTree_GlobalVar(Int32Const(2), &C, &B.At));
    EXPECT_EQ(MessageOf([&] { cast->Evaluate(); }), "Invalid cast at line 1, column 1");
    C.IncStackInfo(false);
    EXPECT_EQ(MessageOf([&] { (void)cast->Compile(); }), "Invalid cast at line 1, column 1");
    C.DecStackInfo(false, false, true);
    delete cast;
  }
  {
    // A compiled cast writes into a requested destination of its type:
    // y := Int64(x) with x an Int32 variable.
    TZaroGlobalVar* x = B.Global(ltInt32, "x");
    TZaroGlobalVar* y = B.Global(ltInt64, "y");
    *static_cast<int32_t*>(x->Ptr()) = -9;
    // The negative value checks the sign: widening the four bytes of -9 without it would give
    // 4294967287.
    auto* cast = new TZaroTree_Invoke(C.T(ltInt64), &src);
    cast->AddParam(B.Var(x));
    TZaroTree_Base* root = B.Assign(y, cast);
    CompileAndRun(C, root);
    EXPECT_EQ(ValueOf<int64_t>(y), -9);
    delete root;
  }
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

// A script routine Twice(a: Int32): Int32 compiled by a method node and
// called through the script path.
class TreeScriptCall : public ::testing::Test {
 protected:
  TreeCompiler C;
  TreeBuilder B{C};

  // Var is the global through which the routine is called, and Node is the tree that emits its
  // body. Node is not part of the calling tree, so it is compiled and deleted on its own.
  struct Routine {
    TZaroGlobalVar* Var;
    TZaroTree_Method* Node;
  };
  // Twice(a) = a * 2, with an optional extra statement list before Result.
  Routine MakeTwice(TZaroStackInfo* Owner) {
    auto* m = new TZaroType_Method(&C, std::vector<TZaroType*>{C.T(ltInt32)},
                                   std::vector<EZaroParameterType>{zrtNormal}, std::vector<TZaroGlobalVar*>{nullptr},
                                   C.T(ltInt32), "", nullptr);
    C.AddManagedType(m);
    // The code position starts as zero. Compiling the method node gives the routine its place in
    // the code, and CombinedPath reads that place back from this variable.
    TZaroGlobalVar* v = m->NewGlobalVar(uint64_t{0}, "Twice", nullptr);
    v->SetConstant(true);
    C.AddGlobalDecl(v);
    // The new frame hangs below Owner, so the caller must have opened its own frame with
    // IncStackInfo before calling MakeTwice.
    auto* frame = new TZaroStackInfo(false, false, Owner, true);
    TZaroStackVar* a = frame->AddVar(zrtNormal, C.T(ltInt32), "a", false);
    // The result comes after the parameter and is a zrtVar, so assigning to it writes to the place
    // the caller supplied.
    TZaroStackVar* res = frame->AddVar(zrtVar, C.T(ltInt32), "Result", false);
    auto* node = new TZaroTree_Method(v, frame, &C, &B.At);
    auto* body = new TZaroTree_Operator(op_Assign, &C, &B.At);
    body->SetLeft(new TZaroTree_ResVar(TResVar::New(res), &C, &B.At));
    auto* mul = new TZaroTree_Operator(op_Multiply, &C, &B.At);
    mul->SetLeft(new TZaroTree_ResVar(TResVar::New(a), &C, &B.At));
    mul->SetRight(B.Int(2));
    body->SetRight(mul);
    node->SetStatements(B.List({body}));
    return {v, node};
  }
};

TEST_F(TreeScriptCall, ScriptFunctionRuns) {
  C.IncStackInfo(true);
  Routine r = MakeTwice(C.StackInfo);
  TZaroGlobalVar* y = B.Global(ltInt32, "y");
  auto* call = new TZaroTree_Invoke(new TZaroTree_GlobalVar(r.Var, &C, &B.At), &C, &B.At);
  auto* k = static_cast<TZaroType_Int32*>(C.T(ltInt32))->NewGlobalVar(21, "", nullptr);
  k->SetConstant(true);
  call->AddParam(new TZaroTree_GlobalVar(k, &C, &B.At));
  TZaroTree_Base* main = B.Assign(y, call);
  (void)r.Node->Compile();
  TResVar x = main->Compile();
  x.Spill(1);
  C.DecStackInfo(false, true, true);
  // ocNone closes the code, so it has to come after anything DecStackInfo may still emit.
  C.Emitter()->_Op(ocNone, nullptr);
  // The call leaves exactly one script call.
  int calls = 0;
  for (const TInstr& i : ReadCode(*C.Emitter()))
    if (i.Name().rfind("ocIncCall", 0) == 0) ++calls;
  EXPECT_EQ(calls, 1);
  TRunContext ctx;
  RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
  EXPECT_EQ(ValueOf<int32_t>(y), 42);
  delete main;
  delete r.Node;
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

class TExitNode : public TZaroTree_Base {
 public:
  using TZaroTree_Base::TZaroTree_Base;
  // Looks for the enclosing owner that accepts exits and registers the current code offset with
  // it. The node yields no value and does not deal with finally parts itself.
  TResVar Compile(int32_t& Offset) override {
    FindFlowOwner<IZaroTree_CanExit>(this)->AddExitStatement(true, Offset, &_DocPos);
    return NULLRESVAR;
  }
  using TZaroTree_Base::Compile;
};

TEST_F(TreeScriptCall, ExitThroughAFinallyPart) {
  TZaroGlobalVar* t = B.Global(ltInt64, "t");
  // Each mark appends a digit to t, so the final number spells out the order of the steps: 0, 1,
  // 12, 123. If the exit did nothing it would be 19283, and if the finally part were skipped, 13.
  auto mark = [&](int64_t K) {
    return B.Assign(t, B.Op(op_Plus, B.Op(op_Multiply, B.Var(t), B.Int(10)), B.Int(K)));
  };
  C.IncStackInfo(true);
  auto* m = new TZaroType_Method(&C, std::vector<TZaroType*>{}, std::vector<EZaroParameterType>{},
                                 std::vector<TZaroGlobalVar*>{}, nullptr, "", nullptr);
  C.AddManagedType(m);
  TZaroGlobalVar* pv = m->NewGlobalVar(uint64_t{0}, "P", nullptr);
  pv->SetConstant(true);
  C.AddGlobalDecl(pv);
  auto* node = new TZaroTree_Method(pv, new TZaroStackInfo(false, false, C.StackInfo, true), &C, &B.At);
  auto* tr = new TZaroTree_Try(&C, &B.At);
  tr->SetBody(B.List({mark(1), new TExitNode(&C, &B.At), mark(9)}));
  tr->SetFinally(mark(2));
  node->SetStatements(B.List({tr, mark(8)}));
  auto* call = new TZaroTree_Invoke(new TZaroTree_GlobalVar(pv, &C, &B.At), &C, &B.At);
  TZaroTree_Base* main = B.List({call, mark(3)});
  (void)node->Compile();
  // The exit was written inside the try, yet it has to be known to the method node.
  ASSERT_EQ(node->ExitStatements().size(), 1u);
  TResVar x = main->Compile();
  x.Spill(1);
  C.DecStackInfo(false, true, true);
  C.Emitter()->_Op(ocNone, nullptr);
  TRunContext ctx;
  RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
  EXPECT_EQ(ValueOf<int64_t>(t), 123);
  delete main;
  delete node;
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

// Stand-in for IsScriptMethod: pushes the method's code word and asks
// _IsInternal, as the intrinsic does.
class TStandInIsScriptMethod : public TZaroTree_ExprBase {
 public:
  TStandInIsScriptMethod(TZaroTree_ExprBase* AArg, const TZaroTree_Base* ASource)
      : TZaroTree_ExprBase(ASource), FArg(AArg) {
    FArg->SetParent(this);
  }
  ~TStandInIsScriptMethod() override { FreeChild(FArg); }
  TResVar Compile(int32_t& Offset) override {
    TZaroCompilerBase* c = Compiler();
    TResVar m = FArg->Compile(Offset);
    // Retyping the value as UInt64 makes the assignment below copy the raw word instead of
    // treating it as a routine.
    m.VarType = c->GetBaseType(ltUInt64);
    TResVar onStack = c->GetTempStackVar(ltUInt64);
    // The slot is the target of the assignment, so it must not count as constant.
    onStack.SetConstant(false);
    TResVar none = NULLRESVAR;
    (void)m.VarType->Eval(op_Assign, none, onStack, m, EZaroEvalFlags{}, Offset, &_DocPos);
    m.Spill(1);
    c->Emitter()->_IsInternal(Offset, &_DocPos);
    // The check takes the eight-byte word off the stack and leaves a four-byte LongBool, so the
    // emitter's stack count drops by 4 before the result slot is claimed.
    c->Emitter()->DecStack(4);
    return c->GetTempStackVar(ltLongBool);
  }
  using TZaroTree_Base::Compile;

 private:
  TZaroTree_ExprBase* FArg;
};

// Does the same arithmetic as the script routine, so both kinds of call must give 42 for 21.
void NativeTwice(PParamArray P, void* R) { *static_cast<int32_t*>(R) = *static_cast<const int32_t*>(P[0]) * 2; }

TEST_F(TreeScriptCall, CombinedPath) {
  // This fixture does not register the intrinsics, so the call node's run-time check needs this
  // hook. It is static and is set back to null at the end, or it would stay in place for later
  // tests.
  TTreeFactory::NewIsScriptMethod = [](TZaroTree_ExprBase* A, const TZaroTree_Base* S) -> TZaroTree_ExprBase* {
    return new TStandInIsScriptMethod(A, S);
  };
  C.IncStackInfo(true);
  Routine r = MakeTwice(C.StackInfo);
  // A routine variable whose kind is decided when it runs.
  auto* m = new TZaroType_Method(&C, std::vector<TZaroType*>{C.T(ltInt32)}, std::vector<EZaroParameterType>{zrtNormal},
                                 std::vector<TZaroGlobalVar*>{nullptr}, C.T(ltInt32), "", nullptr);
  C.AddManagedType(m);
  // A method type with this base is a single word, which is why one variable can hold either a
  // code position or a native address.
  ASSERT_EQ(m->BaseType(), ltPointer);
  TZaroGlobalVar* rv = m->NewGlobalVarP(nullptr, "rv", nullptr);
  rv->SetReadWrite(false, true);
  C.AddGlobalDecl(rv);
  TZaroGlobalVar* y = B.Global(ltInt32, "y");
  auto* call = new TZaroTree_Invoke(new TZaroTree_GlobalVar(rv, &C, &B.At), &C, &B.At);
  auto* k = static_cast<TZaroType_Int32*>(C.T(ltInt32))->NewGlobalVar(21, "", nullptr);
  k->SetConstant(true);
  call->AddParam(new TZaroTree_GlobalVar(k, &C, &B.At));
  TZaroTree_Base* main = B.Assign(y, call);
  (void)r.Node->Compile();
  TResVar x = main->Compile();
  x.Spill(1);
  C.DecStackInfo(false, true, true);
  C.Emitter()->_Op(ocNone, nullptr);
  int internal = 0;
  for (const TInstr& i : ReadCode(*C.Emitter()))
    if (i.Name() == "ocIsInternal") ++internal;
  EXPECT_EQ(internal, 1);
  // The same code runs twice, and only the word in rv changes between the runs. The script word is
  // the code position in r.Var, so it can be read only after r.Node has been compiled.
  for (bool script : {true, false}) {
    void* word = script ? reinterpret_cast<void*>(*static_cast<TCodePos*>(r.Var->Ptr()))
                        : reinterpret_cast<void*>(&NativeTwice);
    // Both kinds of word are eight bytes. y is cleared next, because the 42 from the first run
    // would otherwise hide a failed second one.
    std::memcpy(rv->Ptr(), &word, 8);
    *static_cast<int32_t*>(y->Ptr()) = 0;
    TRunContext ctx;
    RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
    EXPECT_EQ(ValueOf<int32_t>(y), 42) << script;
  }
  TTreeFactory::NewIsScriptMethod = nullptr;
  delete main;
  delete r.Node;
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

TEST_F(TreeScriptCall, AlwaysInitializeResetsTheResultVariable) {
  for (bool on : {false, true}) {
    C.Emitter()->Reset();
    C.Options.Set(lcoAlwaysInitialize, on);
    C.IncStackInfo(true);
    Routine r = MakeTwice(C.StackInfo);
    auto* call = new TZaroTree_Invoke(new TZaroTree_GlobalVar(r.Var, &C, &B.At), &C, &B.At);
    auto* k = static_cast<TZaroType_Int32*>(C.T(ltInt32))->NewGlobalVar(21, "", nullptr);
    k->SetConstant(true);
    call->AddParam(new TZaroTree_GlobalVar(k, &C, &B.At));
    // Recording is on only while the call is compiled, so resets that belong to other steps are
    // not counted.
    C.RecordFinalize = true;
    C.Finalized.clear();
    TResVar x = call->Compile();
    const std::vector<TZaroStackVar*> reset = C.Finalized;
    C.RecordFinalize = false;
    EXPECT_EQ(reset.size(), on ? 1u : 0u);
    if (on && !reset.empty()) {
      // The one variable reset must be the one that holds the call's result. It is compared before
      // Spill gives x up.
      EXPECT_EQ(reset[0], x.StackVar());
    }
    x.Spill(1);
    C.DecStackInfo(false, true, true);
    delete call;
    delete r.Node;
    // The next pass declares Twice again, so the old global has to go. It goes last, since call
    // and r.Node were built on it.
    C.GlobalDeclarations->Delete(r.Var, true);
  }
}

}  // namespace
}  // namespace vantrel::test
