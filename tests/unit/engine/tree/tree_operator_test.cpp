// The operator node: folding, constants, assignment errors, flags, and code
// that runs on the machine.
#include <gtest/gtest.h>

#include <functional>

#include "engine/tree/tree_factory.h"
#include "engine/tree/tree_invoke.h"
#include "engine/types/pointer_type.h"
#include "rtl/strings.h"
#include "tree_run_util.h"

namespace vantrel::test {
namespace {

// Fixture for operator nodes. Some tests only question or fold a tree, while others compile it and
// run it, then read the result from the memory of global variables.
class TreeOperator : public ::testing::Test {
 protected:
  TreeCompiler C;
  TreeBuilder B{C};
};

TEST_F(TreeOperator, FoldingReplacesConstantOperators) {
  struct Case {
    EOperator outer;
    EOperator inner;  // op_Unknown: a single operator over (a, b)
    int64_t a, b, c, result;
  };
  // The second row folds from the inside out: 2 * 3 gives 6, and 6 + 1 gives 7. In the third, 7
  // div 2 drops the remainder and gives 3.
  const Case cases[] = {
      {op_Plus, op_Unknown, 1, 2, 0, 3},
      {op_Plus, op_Multiply, 2, 3, 1, 7},
      {op_DIV, op_Unknown, 7, 2, 0, 3},
  };
  for (const Case& k : cases) {
    TZaroTree_Operator* n = k.inner == op_Unknown ? B.Op(k.outer, B.Int(k.a), B.Int(k.b))
                                                  : B.Op(k.outer, B.Op(k.inner, B.Int(k.a), B.Int(k.b)), B.Int(k.c));
    // With true the replaced operator is freed by the call, so afterwards only f may be used and
    // deleted.
    TZaroTree_Base* f = n->FoldConstants(true);
    auto* g = dynamic_cast<TZaroTree_GlobalVar*>(f);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetVarAsInt(), k.result);
    EXPECT_EQ(g->ResType()->BaseType(), ltInt64);
    delete f;
  }
}

TEST_F(TreeOperator, FoldingKeepsTheParentLinkAndDoFreeFalseKeepsTheOldNode) {
  TZaroTree_Range parent(&C);
  TZaroTree_Operator* n = B.Op(op_Plus, B.Int(1), B.Int(2));
  parent.SetLo(n);
  TZaroTree_Base* f = n->FoldConstants(false);
  ASSERT_NE(f, n);
  // The replacement already knows its parent, while the parent still points to the old node. The
  // caller has to close this gap by storing f.
  EXPECT_EQ(f->Parent(), &parent);
  EXPECT_EQ(parent.Lo(), n);  // stale until the caller stores it
  EXPECT_EQ(n->Parent(), nullptr);
  // The old node keeps its operands, so it is still a whole tree that can be freed normally.
  EXPECT_NE(n->Left(), nullptr);
  EXPECT_NE(n->Right(), nullptr);
  // Storing the replacement through the setter frees the old node once.
  parent.SetLo(static_cast<TZaroTree_ExprBase*>(f));
  EXPECT_EQ(parent.Lo(), f);
}

TEST_F(TreeOperator, FailedEvaluationKeepsTheNode) {
  // 1 div 0 raises while folding; the node stays, nothing is reported.
  TZaroTree_Operator* n = B.Op(op_DIV, B.Int(1), B.Int(0));
  TZaroTree_Base* f = n->FoldConstants(true);
  // Even with DoFree set, a node that could not be folded is returned and not freed, so the delete
  // below is its only one.
  EXPECT_EQ(f, n);
  delete n;
}

TEST_F(TreeOperator, AssigningAConstant) {
  auto* k = C.T(ltInt64)->NewGlobalVarP(nullptr, "C", nullptr);
  k->SetConstant(true);
  C.AddGlobalDecl(k);
  // Differs from the operator's own position, so the message must quote the target and not the
  // assignment.
  TDocPos at{2, 7, ""};
  auto* n = new TZaroTree_Operator(op_Assign, &C, &B.At);
  n->SetLeft(new TZaroTree_GlobalVar(k, &C, &at));
  n->SetRight(B.Int(1));
  EXPECT_EQ(MessageOf([&] { n->Evaluate(); }), "Target cannot be assigned to at line 2, column 7");
  C.IncStackInfo(false);
  EXPECT_EQ(MessageOf([&] { (void)n->Compile(); }), "Target cannot be assigned to at line 2, column 7");
  C.DecStackInfo(false, false, true);
  delete n;
}

TEST_F(TreeOperator, EvalFlags) {
  // Both options are switched off first, so the result does not depend on their defaults;
  // lefConstRangeCheck is expected even then.
  C.Options.Exclude(lcoRangeCheck);
  C.Options.Exclude(lcoConstAddress);
  TZaroGlobalVar* x = B.Global(ltInt64, "x");
  TZaroTree_Operator* plain = B.Op(op_Plus, B.Var(x), B.Int(1));
  EXPECT_EQ(plain->EvalFlags(), (EZaroEvalFlags{lefConstRangeCheck}));
  C.Options.Include(lcoRangeCheck);
  C.Options.Include(lcoConstAddress);
  // This tree is never compiled. It only serves to show that a left operand learns from its parent
  // that it is being assigned to.
  TZaroTree_Operator* inner = B.Op(op_Dot, B.Var(x), B.Int(1));
  TZaroTree_Operator* assign = B.Op(op_Assign, inner, B.Int(2));
  EXPECT_EQ(inner->EvalFlags(), (EZaroEvalFlags{lefConstRangeCheck, lefRangeCheck, lefConstAddress, lefAssigning}));
  // The compound assignments write to their left operand too, so they must pass on the same flag.
  const EOperator assigns[] = {op_AssignPlus, op_AssignMinus, op_AssignMul, op_AssignDiv};
  for (EOperator o : assigns) {
    TZaroTree_Operator* l = B.Op(op_Dot, B.Var(x), B.Int(1));
    TZaroTree_Operator* a = B.Op(o, l, B.Int(1));
    EXPECT_TRUE(l->EvalFlags().Contains(lefAssigning));
    delete a;
  }
  delete plain;
  delete assign;
}

TEST_F(TreeOperator, CachesClearWhenAnOperandIsReplaced) {
  TZaroTree_Operator* n = B.Op(op_Plus, B.Int(1), B.Int(2));
  // This call and the next fill the caches. Without them, the check after SetRight would pass even
  // if nothing were cleared.
  EXPECT_TRUE(n->IsConstant());
  ASSERT_NE(n->ResType(), nullptr);
  TZaroGlobalVar* x = B.Global(ltInt64, "x");
  // A variable in place of the 2 makes the sum depend on run time, so an answer kept from before
  // would be wrong.
  n->SetRight(B.Var(x));
  EXPECT_FALSE(n->IsConstant());
  delete n->Right();  // freeing an attached child clears the field
  EXPECT_EQ(n->Right(), nullptr);
  delete n;
}

TEST_F(TreeOperator, AssignmentRunsOnTheMachine) {
  TZaroGlobalVar* x = B.Global(ltInt64, "x");
  TZaroGlobalVar* y = B.Global(ltInt64, "y");
  *static_cast<int64_t*>(y->Ptr()) = 20;
  // x := y * 2 + 2
  TZaroTree_Base* root = B.Assign(x, B.Op(op_Plus, B.Op(op_Multiply, B.Var(y), B.Int(2)), B.Int(2)));
  CompileAndRun(C, root);
  EXPECT_EQ(ValueOf<int64_t>(x), 42);
  delete root;
}

TEST_F(TreeOperator, ShortCircuitEvaluateWithoutReadingTheRight) {
  TZaroGlobalVar* x = B.Global(ltBoolean, "X");
  C.Options.Include(lcoShortCircuit);
  for (EOperator op : {op_AND, op_OR}) {
    // Picks the left value that settles the result alone: False for and, True for or.
    TZaroGlobalVar* lit = C.GetConstant(op == op_AND ? "False" : "True", ltBoolean, false, true);
    TZaroTree_Operator* n = B.Op(op, new TZaroTree_GlobalVar(lit, &C, &B.At), B.Var(x));
    // The very variable of the left literal comes back, not a copy with the same value, and X is
    // not needed for it.
    EXPECT_EQ(n->Evaluate(), lit);
    // A known value does not make the node constant: X is still a variable operand, so folding
    // must leave the node in place.
    EXPECT_FALSE(n->IsConstant());
    EXPECT_EQ(n->FoldConstants(false), n);
    delete n;
  }
}

TEST_F(TreeOperator, CachesClearWhenTheParentChanges) {
  TZaroTree_Operator* n = B.Op(op_Plus, B.Int(1), B.Int(2));
  ASSERT_TRUE(n->IsConstant());
  TZaroTree_Range r(&C);
  // r takes n over as its child, which is why n is not deleted here.
  r.SetLo(n);
  // IsAssigning was cached as false; under an assignment it is true.
  TZaroGlobalVar* x = B.Global(ltInt64, "x");
  TZaroTree_Operator* dot = B.Op(op_Dot, B.Var(x), B.Int(1));
  // Needed as a step and not only as a check: the answer false must be cached before the parent
  // changes, or the later true would prove nothing.
  EXPECT_FALSE(dot->IsAssigning());
  TZaroTree_Operator* a = B.Op(op_Assign, dot, B.Int(2));
  EXPECT_TRUE(dot->IsAssigning());
  delete a;
}

TEST_F(TreeOperator, DerefOfAnUntypedPointerReadsTheExpectedType) {
  // The two halves differ, so the result shows how much was read: an Int32 read at this address
  // gives 0x55667788 on a little-endian machine.
  int64_t cell = 0x1122334455667788;
  auto* p = static_cast<TZaroType_Pointer*>(C.T(ltPointer))->NewGlobalVarP(nullptr, "p", nullptr);
  void* addr = &cell;
  std::memcpy(p->Ptr(), &addr, 8);
  p->SetReadWrite(false, true);
  C.AddGlobalDecl(p);
  TZaroGlobalVar* y = B.Global(ltInt32, "y");
  TZaroTree_Operator* deref = B.Op(op_Deref, B.Var(p));
  // The node itself stays, but its operand is wrapped in a cast to a pointer to Int32, so Left is
  // an Invoke node from here on.
  EXPECT_EQ(deref->SetExpectedType(C.T(ltInt32)), deref);
  auto* cast = dynamic_cast<TZaroTree_Invoke*>(deref->Left());
  ASSERT_NE(cast, nullptr);
  auto* pt = dynamic_cast<TZaroType_Pointer*>(cast->ResType());
  ASSERT_NE(pt, nullptr);
  EXPECT_EQ(pt->PType, C.T(ltInt32));
  TZaroTree_Base* root = B.Assign(y, deref);
  CompileAndRun(C, root);
  EXPECT_EQ(static_cast<uint32_t>(ValueOf<int32_t>(y)), 0x55667788u);
  delete root;
}

TEST_F(TreeOperator, OperatorRoutineLookupIsCached) {
  // Static so that the hook can count without capturing anything. As the initial value is set only
  // once per program run, it is also reset by hand.
  static int made = 0;
  made = 0;
  TTreeFactory::NewOperatorCall = [](EOperator AOp, TZaroCompilerBase* AC, const TDocPos* APos) {
    ++made;
    // No routine of this name is declared in the test, so the lookup finds nothing and the sum of
    // two records has no type.
    return new TZaroTree_Invoke(std::string("!op_") + OP_NAME[AOp], AC, APos);
  };
  auto* rec = new TFixedSizeType(ltRecord, 8, &C, "R");
  C.AddManagedType(rec);
  auto* a = rec->NewGlobalVarP(nullptr, "a", nullptr);
  auto* b = rec->NewGlobalVarP(nullptr, "b", nullptr);
  C.AddGlobalDecl(a);
  C.AddGlobalDecl(b);
  TZaroTree_Operator* n = B.Op(op_Plus, B.Var(a), B.Var(b));
  EXPECT_EQ(n->ResType(), nullptr);
  // The lookup that failed is expected to have made its call node just once.
  EXPECT_EQ(made, 1);
  delete n;
  // Operators that never look for a routine.
  made = 0;
  // These operators, and the unary ones below, must settle their type without asking the hook,
  // even with records as operands.
  for (EOperator op : {op_cmp_EqualToo, op_Dot, op_Index}) {
    TZaroTree_Operator* m = B.Op(op, B.Var(a), B.Var(b));
    (void)m->ResType();
    delete m;
  }
  for (EOperator op : {op_Addr, op_Deref, op_NOT, op_UnaryMinus, op_UnaryPlus}) {
    TZaroTree_Operator* m = B.Op(op, B.Var(a));
    (void)m->ResType();
    delete m;
  }
  EXPECT_EQ(made, 0);
  // The hook is static and would reach into other tests. The checks above use EXPECT, which goes
  // on after a failure, so this line is still reached.
  TTreeFactory::NewOperatorCall = nullptr;
}

// s := s + ...: the sum is built in s itself; other holders of the old
// value keep it, and operands that read s see its old value.
TEST_F(TreeOperator, AppendingToAStringVariable) {
  TZaroGlobalVar* s = B.Global(ltAnsiString, "s");
  TZaroGlobalVar* t = B.Global(ltAnsiString, "t");
  auto lit = [&](const char* X) { return new TZaroTree_String(X, &C, &B.At); };
  struct Case {
    const char* what;
    // A function and not a finished tree, because each tree belongs to its root and is deleted
    // with it.
    std::function<TZaroTree_ExprBase*()> right;
    const char* result;
    // Evaluations of + and := of strings in the code; an operand held in a
    // temporary costs two assignments (the hold and the release).
    int adds, assigns;
  };
  // In s + 'x' + s the first addition already turns s into abx. The last operand must still read
  // ab, so the old value is held in a temporary first; without that the result would be abxabx. A
  // plain s + s needs no such hold.
  const Case cases[] = {
      {"s + 'x'", [&] { return B.Op(op_Plus, B.Var(s), lit("x")); }, "abx", 1, 0},
      {"s + t + 'y'", [&] { return B.Op(op_Plus, B.Op(op_Plus, B.Var(s), B.Var(t)), lit("y")); }, "abcdy", 2, 2},
      {"s + s", [&] { return B.Op(op_Plus, B.Var(s), B.Var(s)); }, "abab", 1, 0},
      {"s + 'x' + s", [&] { return B.Op(op_Plus, B.Op(op_Plus, B.Var(s), lit("x")), B.Var(s)); }, "abxab", 2, 2},
      {"t + s", [&] { return B.Op(op_Plus, B.Var(t), B.Var(s)); }, "cdab", 1, 0},
  };
  for (const Case& k : cases) {
    C.Emitter()->Reset();
    AStrSetText(s->Ptr(), "ab");
    AStrSetText(t->Ptr(), "cd");
    AnsiString held;
    AStrAssign(held.Slot(), s->Ptr());  // a second holder of s's block
    TZaroTree_Base* root = B.Assign(s, k.right());
    CompileAndRun(C, root);
    EXPECT_EQ(AStrView(s->Ptr()), k.result) << k.what;
    EXPECT_EQ(AStrView(t->Ptr()), "cd") << k.what;
    // The sum is built in place, but not in a block that someone else still holds: held must not
    // see the added text.
    EXPECT_EQ(AStrView(held.Slot()), "ab") << k.what;
    int adds = 0, assigns = 0;
    for (const TInstr& i : ReadCode(*C.Emitter())) {
      // Only evaluation instructions are asked for a routine name. The loop counts them in the
      // code as written, not how often they run.
      if (!i.Name().starts_with("ocEval")) continue;
      const std::string p = i.ProcName();
      if (p == "ZREASTRING_ADD_ASTRING") ++adds;
      if (p == "ZREASTRING_ASGN_ASTRING") ++assigns;
    }
    EXPECT_EQ(adds, k.adds) << k.what;
    EXPECT_EQ(assigns, k.assigns) << k.what;
    delete root;
  }
  // The texts were set directly through the variables' slots, so the test gives them back itself.
  AStrRelease(s->Ptr());
  AStrRelease(t->Ptr());
}

}  // namespace
}  // namespace vantrel::test
