// Bracket literals: result types, targets, folding, compiled builds, and
// the `in` test over a literal; short-circuit and/or.
#include <gtest/gtest.h>

#include "engine/tree/tree_factory.h"
#include "engine/tree/tree_invoke.h"
#include "engine/tree/tree_open_array.h"
#include "engine/types/array_types.h"
#include "engine/types/ordinal_types.h"
#include "tree_run_util.h"

namespace vantrel::test {
namespace {

// Fixture for bracket literals. The tests build a literal from single values and ranges, give it a
// type or let it find one, and then fold it, compile it or use it as the right side of an `in`
// test.
class TreeOpenArray : public ::testing::Test {
 protected:
  TreeCompiler C;
  TreeBuilder B{C};
  // Makes a constant of exactly the type T, so that a test can mix element types; the value goes
  // to GetConstant as text.
  TZaroTree_GlobalVar* Typed(EZaroBaseType T, int64_t V) {
    TZaroGlobalVar* g = C.GetConstant(std::to_string(V), T, false, true);
    return new TZaroTree_GlobalVar(g, &C, &B.At);
  }
  TZaroTree_Range* Range(TZaroTree_ExprBase* Lo, TZaroTree_ExprBase* Hi) {
    auto* r = new TZaroTree_Range(&C, &B.At);
    r->SetLo(Lo);
    r->SetHi(Hi);
    return r;
  }
};

TEST_F(TreeOpenArray, ResTypeWithoutTarget) {
  {
    // With no elements to judge by, the literal becomes a dynamic array of variants.
    TZaroTree_OpenArray a(&C, &B.At);
    auto* t = dynamic_cast<TZaroType_DynArray*>(a.ResType());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ElementType(), C.T(ltVariant));
  }
  {
    TZaroTree_OpenArray a(&C, &B.At);
    a.AddValue(Typed(ltInt8, 1));
    a.AddValue(Typed(ltInt16, 2));
    auto* t = dynamic_cast<TZaroType_StaticArray*>(a.ResType());
    ASSERT_NE(t, nullptr);
    // Int8 and Int16 together give Int32, wider than either of them, while a single Int64 among
    // Int32 values below lifts the whole array to Int64.
    EXPECT_EQ(t->ElementType(), C.T(ltInt32));
    EXPECT_EQ(t->Range(), (TZaroRange{0, 1}));
  }
  {
    TZaroTree_OpenArray a(&C, &B.At);
    a.AddValue(Typed(ltInt32, 1));
    a.AddValue(Typed(ltInt32, 2));
    a.AddValue(Typed(ltInt64, 3));
    auto* t = dynamic_cast<TZaroType_StaticArray*>(a.ResType());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->ElementType(), C.T(ltInt64));
    EXPECT_EQ(t->Range(), (TZaroRange{0, 2}));
  }
  {
    TZaroTree_OpenArray a(&C, &B.At);
    // A range counts with each of its members: 1..3 is one entry in the literal but three
    // elements, so the indexes run from 0 to 2.
    a.AddValue(Range(B.Int(1), B.Int(3)));
    auto* t = dynamic_cast<TZaroType_StaticArray*>(a.ResType());
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->Range(), (TZaroRange{0, 2}));
  }
}

TEST_F(TreeOpenArray, ConstantLiteralFolds) {
  // [1..3] as a constant static array.
  auto* a = new TZaroTree_OpenArray(&C, &B.At);
  a->AddValue(Range(B.Int(1), B.Int(3)));
  ASSERT_NE(a->ResType(), nullptr);
  // The literal is given its own natural type as target before it is asked for a value.
  a->SetType(a->ResType());
  EXPECT_TRUE(a->IsConstant());
  TZaroGlobalVar* v = a->Evaluate();
  ASSERT_NE(v, nullptr);
  const auto* p = static_cast<const int64_t*>(v->Ptr());
  EXPECT_EQ(p[0], 1);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 3);
  delete a;
}

TEST_F(TreeOpenArray, SixtyFourBitRangeValues) {
  auto* a = new TZaroTree_OpenArray(&C, &B.At);
  // Both ends are above 2147483647, so they would be cut off if the range were expanded with
  // 32-bit values.
  a->AddValue(Range(B.Int(3000000000), B.Int(3000000002)));
  a->SetType(a->ResType());
  TZaroGlobalVar* v = a->Evaluate();
  ASSERT_NE(v, nullptr);
  const auto* p = static_cast<const int64_t*>(v->Ptr());
  EXPECT_EQ(p[0], 3000000000);
  EXPECT_EQ(p[2], 3000000002);
  delete a;
}

TEST_F(TreeOpenArray, DynamicTargetFoldsIntoAStaticArray) {
  auto* dyn = C.AddManagedType(new TZaroType_DynArray(C.T(ltInt32), &C, "", nullptr));
  auto* a = new TZaroTree_OpenArray(&C, &B.At);
  a->AddValue(Typed(ltInt32, 1));
  a->AddValue(Typed(ltInt32, 2));
  // A constant literal does not stay a literal here: the call returns a variable node holding a
  // static array. From now on f is the node to use and to delete.
  TZaroTree_Base* f = a->SetExpectedType(dyn);
  ASSERT_NE(f, a);
  auto* g = dynamic_cast<TZaroTree_GlobalVar*>(f);
  ASSERT_NE(g, nullptr);
  auto* t = dynamic_cast<TZaroType_StaticArray*>(g->ResType());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->ElementType(), C.T(ltInt32));
  EXPECT_EQ(t->Range(), (TZaroRange{0, 1}));
  delete f;
}

TEST_F(TreeOpenArray, ElementsThatDoNotFit) {
  auto* sa = C.AddManagedType(new TZaroType_StaticArray(TZaroRange{0, 1}, C.T(ltInt32), &C, "", nullptr));
  auto* a = new TZaroTree_OpenArray(&C, &B.At);
  // A double variable cannot become an Int32 element, and CanCast, Evaluate and Compile must all
  // refuse it.
  a->AddValue(B.Var(B.Global(ltDouble, "d")));
  a->SetType(sa);
  EXPECT_FALSE(a->CanCast());
  EXPECT_EQ(MessageOf([&] { a->Evaluate(); }), "Invalid evaluation at line 1, column 1");
  C.IncStackInfo(false);
  EXPECT_EQ(MessageOf([&] { (void)a->Compile(); }), "Invalid evaluation at line 1, column 1");
  C.DecStackInfo(false, false, true);
  delete a;
  // [x, 2] for an array[0..2]: not filled exactly.
  auto* sa3 = C.AddManagedType(new TZaroType_StaticArray(TZaroRange{0, 2}, C.T(ltInt32), &C, "", nullptr));
  auto* b = new TZaroTree_OpenArray(&C, &B.At);
  // The variable x keeps the literal from being constant, so the length is checked on the way
  // through Compile: two elements against three places.
  b->AddValue(B.Var(B.Global(ltInt32, "x")));
  b->AddValue(Typed(ltInt32, 2));
  b->SetType(sa3);
  C.IncStackInfo(false);
  EXPECT_EQ(MessageOf([&] { (void)b->Compile(); }), "Expression is not a valid range at line 1, column 1");
  C.DecStackInfo(false, false, true);
  delete b;
}

TEST_F(TreeOpenArray, InOverALiteral) {
  TZaroGlobalVar* x = B.Global(ltInt64, "x");
  TZaroGlobalVar* r = B.Global(ltLongBool, "r");
  // The values touch both sides of each border: 0 and 2 around the single 1, and 2 and 6 around
  // the range 3..5.
  for (int64_t v : {0, 1, 2, 3, 4, 5, 6}) {
    C.Emitter()->Reset();
    *static_cast<int64_t*>(x->Ptr()) = v;
    auto* lit = new TZaroTree_OpenArray(&C, &B.At);
    lit->AddValue(B.Int(1));
    lit->AddValue(Range(B.Int(3), B.Int(5)));
    TZaroTree_Operator* in = B.Op(op_IN, B.Var(x), lit);
    TZaroTree_Base* root = B.Assign(r, in);
    CompileAndRun(C, root);
    // Compiling has replaced the left operand by a TZaroTree_MultiIf. The node is still reachable
    // through in because root is deleted only at the end of the pass.
    EXPECT_NE(dynamic_cast<TZaroTree_MultiIf*>(in->LeftNode()), nullptr);
    EXPECT_EQ(in->ResType(), C.T(ltLongBool));
    const bool member = v == 1 || (v >= 3 && v <= 5);
    // A true LongBool has all bits set and so reads as -1, not 1.
    EXPECT_EQ(ValueOf<int32_t>(r), member ? -1 : 0) << v;
    delete root;
  }
}

// Kept global because the plain function below gets no context of its own; each case sets it back
// to 0.
int gCalls = 0;
// Called from the running script code. It writes its Boolean result as one byte through R.
void CountingTrue(PParamArray, void* R) {
  ++gCalls;
  *static_cast<uint8_t*>(R) = 1;
}

TEST_F(TreeOpenArray, ShortCircuit) {
  auto* m = new TZaroType_Method(&C, std::vector<TZaroType*>{}, std::vector<EZaroParameterType>{},
                                 std::vector<TZaroGlobalVar*>{}, C.T(ltBoolean), "", nullptr);
  C.AddManagedType(m);
  TZaroGlobalVar* f = m->NewGlobalVar(reinterpret_cast<void*>(&CountingTrue), "F", nullptr);
  // The function's address is the value of a constant variable of the method type, and the Invoke
  // node calls through that.
  f->SetConstant(true);
  C.AddGlobalDecl(f);
  TZaroGlobalVar* a = B.Global(ltBoolean, "a");
  TZaroGlobalVar* r = B.Global(ltLongBool, "r");
  struct Case {
    EOperator op;
    bool shortCircuit, a;
    int calls;
    bool value;
  };
  // False and F() is False either way, so only the call count tells the two modes apart: 0 with
  // short circuit, 1 without. For or, a left side of True decides the result without a call.
  const Case cases[] = {{op_AND, true, false, 0, false}, {op_AND, false, false, 1, false}, {op_OR, true, true, 0, true}};
  for (const Case& k : cases) {
    C.Emitter()->Reset();
    gCalls = 0;
    // Set before the tree is built and compiled, since the choice shapes the code.
    C.Options.Set(lcoShortCircuit, k.shortCircuit);
    *static_cast<uint8_t*>(a->Ptr()) = k.a;
    auto* call = new TZaroTree_Invoke(new TZaroTree_GlobalVar(f, &C, &B.At), &C, &B.At);
    TZaroTree_Base* root = B.Assign(r, B.Op(k.op, B.Var(a), call));
    CompileAndRun(C, root);
    EXPECT_EQ(gCalls, k.calls) << k.shortCircuit;
    EXPECT_EQ(ValueOf<int32_t>(r) != 0, k.value) << k.shortCircuit;
    delete root;
  }
}

}  // namespace
}  // namespace vantrel::test
