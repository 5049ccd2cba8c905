// The operator node: folding, constants, assignment errors, flags, and code
// that runs on the machine.
#include <gtest/gtest.h>

#include "tree_run_util.h"

namespace vantrel::test {
namespace {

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
  const Case cases[] = {
      {op_Plus, op_Unknown, 1, 2, 0, 3},
      {op_Plus, op_Multiply, 2, 3, 1, 7},
      {op_DIV, op_Unknown, 7, 2, 0, 3},
  };
  for (const Case& k : cases) {
    TZaroTree_Operator* n = k.inner == op_Unknown ? B.Op(k.outer, B.Int(k.a), B.Int(k.b))
                                                  : B.Op(k.outer, B.Op(k.inner, B.Int(k.a), B.Int(k.b)), B.Int(k.c));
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
  EXPECT_EQ(f->Parent(), &parent);
  EXPECT_EQ(parent.Lo(), n);  // stale until the caller stores it
  EXPECT_EQ(n->Parent(), nullptr);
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
  EXPECT_EQ(f, n);
  delete n;
}

TEST_F(TreeOperator, AssigningAConstant) {
  auto* k = C.T(ltInt64)->NewGlobalVarP(nullptr, "C", nullptr);
  k->SetConstant(true);
  C.AddGlobalDecl(k);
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
  C.Options.Exclude(lcoRangeCheck);
  C.Options.Exclude(lcoConstAddress);
  TZaroGlobalVar* x = B.Global(ltInt64, "x");
  TZaroTree_Operator* plain = B.Op(op_Plus, B.Var(x), B.Int(1));
  EXPECT_EQ(plain->EvalFlags(), (EZaroEvalFlags{lefConstRangeCheck}));
  C.Options.Include(lcoRangeCheck);
  C.Options.Include(lcoConstAddress);
  TZaroTree_Operator* inner = B.Op(op_Dot, B.Var(x), B.Int(1));
  TZaroTree_Operator* assign = B.Op(op_Assign, inner, B.Int(2));
  EXPECT_EQ(inner->EvalFlags(), (EZaroEvalFlags{lefConstRangeCheck, lefRangeCheck, lefConstAddress, lefAssigning}));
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
  EXPECT_TRUE(n->IsConstant());
  ASSERT_NE(n->ResType(), nullptr);
  TZaroGlobalVar* x = B.Global(ltInt64, "x");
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

}  // namespace
}  // namespace vantrel::test
