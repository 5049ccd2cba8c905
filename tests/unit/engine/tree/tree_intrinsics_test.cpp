// Intrinsic nodes: folding of the size, bound and ordinal questions, the
// stepping intrinsics run on the machine, flow errors, halt and exit in the
// main program, and argument lists handed back after compiling.
#include <gtest/gtest.h>

#include <memory>

#include "engine/tree/tree_factory.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/types/array_types.h"
#include "tree_run_util.h"

namespace vantrel::test {
namespace {

// Builds intrinsic calls as tree nodes and checks them in three ways: folded to a constant,
// refused with a given message, or compiled and run with the effect read from a global. The
// fixture fills the static hooks of TTreeFactory before each test and sets them back to null after
// it, since they outlive the compiler. Node makes an intrinsic with its arguments, and Fold
// reduces one to a value and a type. Tests that expect a compile error open a stack frame with
// IncStackInfo, take the message through MessageOf and close the frame again.
class TreeIntrinsics : public ::testing::Test {
 protected:
  void SetUp() override { RegisterTreeIntrinsics(); }
  // The other tree tests run with an empty factory (or their stand-ins).
  void TearDown() override {
    TTreeFactory::NewAssert = nullptr;
    TTreeFactory::NewIncDec = nullptr;
    TTreeFactory::TakeIncDecStep = nullptr;
    TTreeFactory::NewLowHigh = nullptr;
    TTreeFactory::NewOperatorCall = nullptr;
    TTreeFactory::NewIsScriptMethod = nullptr;
  }
  TreeCompiler C;
  TreeBuilder B{C};

  TZaroTree_VarType* Type(TZaroType* T) { return new TZaroTree_VarType(T, &C, &B.At); }
  template <typename N>
  N* Node(std::initializer_list<TZaroTree_ExprBase*> Args) {
    // The arguments go into the node in list order and are freed with it, so a test deletes only
    // the node or the list that holds it.
    auto* n = new N(&C, &B.At);
    for (TZaroTree_ExprBase* a : Args) n->AddParam(a);
    return n;
  }
  // Folds N (freed) and gives the constant's integer value and type.
  std::pair<int64_t, TZaroType*> Fold(TZaroTree_ExprBase* N) {
    // FoldConstants may hand back another node in place of N, so only its result is kept and freed
    // here.
    TZaroTree_ExprBase* f = static_cast<TZaroTree_ExprBase*>(N->FoldConstants(true));
    std::unique_ptr<TZaroTree_ExprBase> keep(f);
    auto* g = dynamic_cast<TZaroTree_GlobalVar*>(f);
    // INT64_MIN with a null type marks a call that did not fold. No expected value in the table
    // equals it, so such a case fails on the value.
    if (g == nullptr || g->GlobalVar() == nullptr) return {INT64_MIN, nullptr};
    return {g->GetVarAsInt(), g->GlobalVar()->VarType};
  }
};

TEST_F(TreeIntrinsics, SizeLowHighLengthFold) {
  // Both bounds are inclusive, so the length is 10 - 5 + 1 = 6. Low and High of Int8 keep that
  // type, while the bounds of this array come out as Int64.
  auto* sa = static_cast<TZaroType*>(C.AddManagedType(
      new TZaroType_StaticArray(TZaroRange{5, 10}, C.T(ltInt32), &C, "", nullptr)));
  struct Case {
    const char* what;
    TZaroTree_ExprBase* node;
    int64_t value;
    TZaroType* type;
  };
  Case cases[] = {
      {"SizeOf(Int64)", Node<TZaroTree_InternalMethod_SizeOf>({Type(C.T(ltInt64))}), 8, C.T(ltInt64)},
      {"SizeOf(Int16)", Node<TZaroTree_InternalMethod_SizeOf>({Type(C.T(ltInt16))}), 2, C.T(ltInt64)},
      {"Low(Int8)", Node<TZaroTree_InternalMethod_Low>({Type(C.T(ltInt8))}), -128, C.T(ltInt8)},
      {"High(Int8)", Node<TZaroTree_InternalMethod_High>({Type(C.T(ltInt8))}), 127, C.T(ltInt8)},
      {"Low(array[5..10])", Node<TZaroTree_InternalMethod_Low>({Type(sa)}), 5, C.T(ltInt64)},
      {"High(array[5..10])", Node<TZaroTree_InternalMethod_High>({Type(sa)}), 10, C.T(ltInt64)},
      {"Length(array[5..10])", Node<TZaroTree_InternalMethod_Length>({Type(sa)}), 6, C.T(ltInt64)},
      {"Succ(41)", Node<TZaroTree_InternalMethod_Succ>({B.Int(41)}), 42, nullptr},
      {"Pred(41)", Node<TZaroTree_InternalMethod_Pred>({B.Int(41)}), 40, nullptr},
      {"Succ(41, 3)", Node<TZaroTree_InternalMethod_Succ>({B.Int(41), B.Int(3)}), 44, nullptr},
      {"Pred(41, 3)", Node<TZaroTree_InternalMethod_Pred>({B.Int(41), B.Int(3)}), 38, nullptr},
  };
  for (Case& k : cases) {
    auto [v, t] = Fold(k.node);
    EXPECT_EQ(v, k.value) << k.what;
    // A null type in the table leaves the result type unchecked, as for Succ and Pred.
    if (k.type != nullptr) {
      EXPECT_EQ(t, k.type) << k.what;
    }
  }
}

TEST_F(TreeIntrinsics, SizeOfAndLowNeverCompile) {
  for (int i = 0; i < 2; ++i) {
    TZaroTree_ExprBase* n = i == 0 ? static_cast<TZaroTree_ExprBase*>(
                                         Node<TZaroTree_InternalMethod_SizeOf>({Type(C.T(ltInt32))}))
                                   : Node<TZaroTree_InternalMethod_Low>({Type(C.T(ltInt32))});
    std::unique_ptr<TZaroTree_ExprBase> keep(n);
    C.IncStackInfo(false);
    EXPECT_EQ(MessageOf([&] { (void)n->Compile(); }), "Cannot be evaluated at runtime at line 1, column 1");
    C.DecStackInfo(false, false, true);
  }
}

TEST_F(TreeIntrinsics, WrongArgumentCounts) {
  struct Case {
    const char* what;
    TZaroTree_InternalMethod* node;
    const char* message;
  };
  // A bare TZaroTree_ExprBase stands for an argument left empty, as in Succ(1, ), and the message
  // numbers parameters from 1. Break and Break(0) both sit outside a loop, yet Break(0) reports
  // its argument: the value is checked before a loop is looked for.
  Case cases[] = {
      {"Succ(1, 2, 3)", Node<TZaroTree_InternalMethod_Succ>({B.Int(1), B.Int(2), B.Int(3)}),
       "Wrong number of parameters found, expected 1"},
      {"Succ(1, )", Node<TZaroTree_InternalMethod_Succ>({B.Int(1), new TZaroTree_ExprBase(&C, &B.At)}),
       "No default value for parameter 2 found"},
      {"Halt(1)", Node<TZaroTree_InternalMethod_Halt>({B.Int(1)}), "Too many parameters found"},
      {"Exit(1, 2)", Node<TZaroTree_InternalMethod_Exit>({B.Int(1), B.Int(2)}),
       "Wrong number of parameters found, expected 1"},
      {"Exit(1) without result", Node<TZaroTree_InternalMethod_Exit>({B.Int(1)}),
       "Wrong number of parameters found, expected 0"},
      {"Break", Node<TZaroTree_InternalMethod_Break>({}), "Cannot break out of this statement"},
      {"Continue", Node<TZaroTree_InternalMethod_Continue>({}), "Cannot use continue in this context"},
      {"Break(0)", Node<TZaroTree_InternalMethod_Break>({B.Int(0)}), "Out of type range"},
      {"Write", Node<TZaroTree_InternalMethod_Write>({}), "Wrong number of parameters found, expected 1"},
      {"ToStr", Node<TZaroTree_InternalMethod_ToStr>({}), "Wrong number of parameters found, expected 1"},
      {"Swap(i, s)", Node<TZaroTree_InternalMethod_Swap>({B.Int(1), B.Var(B.Global(ltInt16, "s16"))}),
       "Don't know which overloaded method to call with params"},
  };
  for (Case& k : cases) {
    const std::size_t before = k.node->Params().size();
    // The pointers are copied before compiling, so a list of the same length with replaced or
    // reordered nodes is noticed too.
    std::vector<TZaroTree_ExprBase*> args = k.node->Params();
    C.IncStackInfo(false);
    const std::string m = MessageOf([&] { (void)k.node->Compile(); });
    C.DecStackInfo(false, false, true);
    // Only the start of the text is compared, because the position and, for Swap, the argument
    // types follow it.
    EXPECT_EQ(m.rfind(k.message, 0), 0u) << k.what << ": " << m;
    // The argument list is the same after the error.
    EXPECT_EQ(k.node->Params().size(), before) << k.what;
    if (k.node->Params().size() == before) {
      EXPECT_EQ(k.node->Params(), args) << k.what;
    }
    delete k.node;
  }
}

// A failed "ToString" lookup (this compiler declares none) leaves every
// argument in the node's list, in order: the number inside its conversion
// call (or as it was), the string untouched.
TEST_F(TreeIntrinsics, OutputKeepsItsArgumentsWhenTheConversionFails) {
  TZaroGlobalVar* x = B.Global(ltInt32, "x");
  TZaroGlobalVar* s = B.Global(ltAnsiString, "s");
  for (int k = 0; k < 3; ++k) {
    TZaroTree_ExprBase* text = B.Var(s);
    TZaroTree_ExprBase* number = B.Var(x);
    TZaroTree_InternalMethod* n =
        k == 0   ? static_cast<TZaroTree_InternalMethod*>(Node<TZaroTree_InternalMethod_Write>({number, text}))
        : k == 1 ? static_cast<TZaroTree_InternalMethod*>(Node<TZaroTree_InternalMethod_Print>({number, text}))
                 : Node<TZaroTree_InternalMethod_ToStr>({number, text});
    C.IncStackInfo(false);
    const std::string m = MessageOf([&] { (void)n->Compile(); });
    EXPECT_EQ(m.rfind("Cannot invoke identifier", 0), 0u) << k << ": " << m;
    C.DecStackInfo(false, false, true);
    ASSERT_EQ(n->Params().size(), 2u) << k;
    TZaroTree_ExprBase* first = n->Params()[0];
    // Both states are accepted: the number itself at the front, or a call that has it as its
    // single argument. Either way it must still hang below n, because deleting n is what frees it.
    if (first != number) {
      auto* wrap = dynamic_cast<TZaroTree_Invoke*>(first);
      ASSERT_NE(wrap, nullptr) << k;
      ASSERT_EQ(wrap->Params().size(), 1u) << k;
      EXPECT_EQ(wrap->Params()[0], number) << k;
    }
    EXPECT_EQ(n->Params()[1], text) << k;
    delete n;
  }
}

TEST_F(TreeIntrinsics, IncDecRunAndHandBackArguments) {
  TZaroGlobalVar* x = B.Global(ltInt32, "x");
  *static_cast<int32_t*>(x->Ptr()) = 10;
  auto* inc = Node<TZaroTree_InternalMethod_Inc>({B.Var(x)});
  TZaroTree_ExprBase* five = B.Int(5);
  auto* dec = Node<TZaroTree_InternalMethod_Dec>({B.Var(x), five});
  std::vector<TZaroTree_ExprBase*> decArgs = dec->Params();
  // The list runs in order: Inc without a step adds 1 and Dec takes 5 away, so x goes from 10 to
  // 11 to 6.
  TZaroTree_Base* root = B.List({inc, dec});
  CompileAndRun(C, root);
  EXPECT_EQ(ValueOf<int32_t>(x), 6);
  // The step node must be back in dec's list, as deleting root frees it through that node. inc
  // must not be left with a step it was never given.
  EXPECT_EQ(dec->Params(), decArgs);
  EXPECT_EQ(inc->Params().size(), 1u);
  delete root;
}

TEST_F(TreeIntrinsics, SuccOfVariableRuns) {
  TZaroGlobalVar* x = B.Global(ltInt32, "x");
  TZaroGlobalVar* y = B.Global(ltInt32, "y");
  *static_cast<int32_t*>(x->Ptr()) = 7;
  // Pred with a step of 3 turns 7 into 4. Its operand is a variable, so the compiled code has to
  // do the work.
  TZaroTree_Base* root = B.List({B.Assign(y, Node<TZaroTree_InternalMethod_Pred>({B.Var(x), B.Int(3)}))});
  CompileAndRun(C, root);
  EXPECT_EQ(ValueOf<int32_t>(y), 4);
  delete root;
}

TEST_F(TreeIntrinsics, HaltAndExitInMainEndTheRun) {
  for (int i = 0; i < 2; ++i) {
    // The emitter is emptied so that the second pass does not run the first one's code again. Each
    // pass also has its own variable, because a leftover 1 would hide a run that did nothing.
    C.Emitter()->Reset();
    TZaroGlobalVar* x = B.Global(ltInt32, i == 0 ? "h" : "e");
    TZaroTree_ExprBase* stop = i == 0 ? static_cast<TZaroTree_ExprBase*>(Node<TZaroTree_InternalMethod_Halt>({}))
                                      : Node<TZaroTree_InternalMethod_Exit>({});
    // The last assignment would make x 2, so a final 1 shows that the run ended between the two.
    TZaroTree_Base* root = B.List({B.Assign(x, B.Int(1)), stop, B.Assign(x, B.Int(2))});
    CompileAndRun(C, root);
    EXPECT_EQ(ValueOf<int32_t>(x), 1) << i;
    delete root;
  }
}

TEST_F(TreeIntrinsics, BreakLeavesTheLoop) {
  // while x < 10 do begin x := x + 1; if x = 3 then Break; end
  TZaroGlobalVar* x = B.Global(ltInt32, "x");
  auto* loop = new TZaroTree_While(&C, &B.At);
  loop->SetCondition(B.Op(op_cmp_LessThan, B.Var(x), B.Int(10)));
  auto* test = new TZaroTree_If(&C, &B.At);
  test->SetCondition(B.Op(op_cmp_Equal, B.Var(x), B.Int(3)));
  test->SetBody(Node<TZaroTree_InternalMethod_Break>({}));
  // x grows before it is tested: 1, 2, 3, and at 3 Break leaves at once. Without it the loop would
  // go on until x is 10.
  loop->SetBody(B.List({B.Assign(x, B.Op(op_Plus, B.Var(x), B.Int(1))), test}));
  CompileAndRun(C, loop);
  EXPECT_EQ(ValueOf<int32_t>(x), 3);
  delete loop;
}

TEST_F(TreeIntrinsics, LabelOnPointerAndGoto) {
  // n := 0; p: n := n + 1; if n < 3 then goto p;
  TZaroGlobalVar* n = B.Global(ltInt32, "n");
  TZaroGlobalVar* p = B.Global(ltPointer, "p");
  auto* back = new TZaroTree_If(&C, &B.At);
  back->SetCondition(B.Op(op_cmp_LessThan, B.Var(n), B.Int(3)));
  back->SetBody(Node<TZaroTree_InternalMethod_Goto>({B.Var(p)}));
  // The label puts its code position into p and the goto jumps to what p holds, so the label has
  // to run before the jump. n becomes 1, 2 and 3; at 3 the test n < 3 fails and the run ends.
  TZaroTree_Base* root = B.List({B.Assign(n, B.Int(0)), Node<TZaroTree_InternalMethod_Label>({B.Var(p)}),
                                 B.Assign(n, B.Op(op_Plus, B.Var(n), B.Int(1))), back});
  CompileAndRun(C, root);
  EXPECT_EQ(ValueOf<int32_t>(n), 3);
  delete root;
}

TEST_F(TreeIntrinsics, InvalidLabels) {
  // An Int32 variable is refused where the ltPointer variable of the test above is accepted.
  TZaroGlobalVar* i = B.Global(ltInt32, "i");
  for (int k = 0; k < 2; ++k) {
    TZaroTree_InternalMethod* n = k == 0 ? static_cast<TZaroTree_InternalMethod*>(
                                               Node<TZaroTree_InternalMethod_Goto>({B.Var(i)}))
                                         : Node<TZaroTree_InternalMethod_Label>({B.Var(i)});
    C.IncStackInfo(false);
    EXPECT_EQ(MessageOf([&] { (void)n->Compile(); }), "Invalid label at line 1, column 1") << k;
    C.DecStackInfo(false, false, true);
    delete n;
  }
}

TEST_F(TreeIntrinsics, FactoryIsFilled) {
  EXPECT_NE(TTreeFactory::NewAssert, nullptr);
  EXPECT_NE(TTreeFactory::NewIncDec, nullptr);
  EXPECT_NE(TTreeFactory::TakeIncDecStep, nullptr);
  EXPECT_NE(TTreeFactory::NewLowHigh, nullptr);
  EXPECT_NE(TTreeFactory::NewIsScriptMethod, nullptr);
  EXPECT_NE(TTreeFactory::NewOperatorCall, nullptr);
  // Adding or removing an intrinsic entry means changing this number as well.
  EXPECT_EQ(TreeIntrinsicEntries().size(), 30u);
  // The step handed to an Inc node comes back out of it.
  TZaroGlobalVar* x = B.Global(ltInt32, "x");
  TZaroTree_ExprBase* step = B.Int(2);
  TZaroTree_Base src(&C, &B.At);
  std::unique_ptr<TZaroTree_Base> n(TTreeFactory::NewIncDec(false, B.Var(x), step, &src));
  // Taking the step out passes it to the caller, hence the separate delete. If n still held it, it
  // would be freed twice.
  TZaroTree_ExprBase* back = TTreeFactory::TakeIncDecStep(n.get());
  EXPECT_EQ(back, step);
  delete back;
}

}  // namespace
}  // namespace vantrel::test
