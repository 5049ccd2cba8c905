// Node protocol and leaf nodes: literals, emptiness, ranges, ownership,
// messages, conditions, options and the expression-carrying type.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "tree_test_util.h"
#include "engine/tree/tree_base.h"
#include "engine/tree/tree_control.h"
#include "engine/tree/tree_invoke.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/tree/tree_statements.h"

namespace vantrel::test {
namespace {

// Each test gets its own compiler. C is a fixture member, so it outlives the nodes a test body
// declares on the stack, which all point to it.
class TreeBase : public ::testing::Test {
 protected:
  TreeCompiler C;
};

TEST_F(TreeBase, LiteralNodes) {
  struct Case {
    const char* text;
    EZaroBaseType base;
    std::string value;
  };
  // The type follows from the size of the value: 1000000 fits a signed 64-bit integer, while
  // 18446744073709551615 is 2^64 - 1, above the signed maximum, and so becomes ltUInt64.
  // Underscores are dropped before conversion.
  const Case cases[] = {
      {"1_000_000", ltInt64, "1000000"},
      {"18446744073709551615", ltUInt64, "18446744073709551615"},
  };
  for (const Case& c : cases) {
    TZaroTree_Integer n(c.text, &C);
    ASSERT_NE(n.ResType(), nullptr) << c.text;
    EXPECT_EQ(n.ResType()->BaseType(), c.base) << c.text;
    EXPECT_EQ(n.GetVarAsString(), c.value) << c.text;
    EXPECT_TRUE(n.IsConstant());
  }
  TDocPos at{7, 9, "x.p"};
  TZaroTree_Integer src("0", &C, &at);
  // The option changes after src was built, so C and src now differ. The last check on neg
  // therefore passes only if a node made from another node copies that node's options and not the
  // compiler's current ones.
  C.Options.Exclude(lcoRangeCheck);
  TZaroTree_Integer neg(int64_t{-5}, &src);
  EXPECT_EQ(neg.ResType()->BaseType(), ltInt64);
  EXPECT_EQ(neg.GetVarAsInt(), -5);
  EXPECT_EQ(neg.GetDocPos(), at);
  EXPECT_EQ(neg.CompilerOptions(), src.CompilerOptions());

  // 10.5 has an exact binary form, so the stored value can be compared with plain equality.
  TZaroTree_Float f("1_0.5", &C);
  EXPECT_EQ(f.ResType()->BaseType(), ltExtended);
  EXPECT_EQ(*static_cast<Extended*>(f.GlobalVar()->Ptr()), Extended(10.5L));

  // 255 is the largest code that fits one byte. One step further, at 256, the node switches to the
  // wide type, and the storage must be read as char16_t.
  TZaroTree_Char c255(char16_t{255}, &C), c256(char16_t{256}, &C);
  EXPECT_EQ(c255.ResType()->BaseType(), ltAnsiChar);
  EXPECT_EQ(*static_cast<uint8_t*>(c255.GlobalVar()->Ptr()), 255);
  EXPECT_EQ(c256.ResType()->BaseType(), ltWideChar);
  EXPECT_EQ(*static_cast<char16_t*>(c256.GlobalVar()->Ptr()), char16_t{256});

  // Equal values share one constant: both texts reduce to 42, and the pointers are compared, not
  // the contents. The lookup thus goes by value and not by spelling.
  TZaroTree_Integer i1("42", &C), i2("4_2", &C);
  EXPECT_EQ(i1.GlobalVar(), i2.GlobalVar());
}

TEST_F(TreeBase, StringLiteral) {
  ASSERT_TRUE(C.HasStringTypes());
  TZaroTree_String s1("abc", &C), s2("abc", &C);
  EXPECT_EQ(s1.ResType()->BaseType(), ltAnsiString);
  // The value text of a string is the string type's own: in double quotes.
  EXPECT_EQ(s1.GetVarAsString(), "\"abc\"");
  EXPECT_EQ(s1.GlobalVar(), s2.GlobalVar());
}

// Emptiness is about the kind of node, not its contents. Null and plain instances of the two base
// classes count as empty, but a range does not, even with neither bound set.
TEST_F(TreeBase, IsEmpty) {
  TZaroTree_Base bare(&C);
  TZaroTree_ExprBase expr(&C);
  TZaroTree_Integer lit("1", &C);
  TZaroTree_Range range(&C);
  EXPECT_TRUE(TZaroTree_Base::IsEmpty(nullptr));
  EXPECT_TRUE(TZaroTree_Base::IsEmpty(&bare));
  EXPECT_TRUE(TZaroTree_Base::IsEmpty(&expr));
  EXPECT_FALSE(TZaroTree_Base::IsEmpty(&lit));
  EXPECT_FALSE(TZaroTree_Base::IsEmpty(&range));
}

TEST_F(TreeBase, RangeDiff) {
  const int64_t kMin = std::numeric_limits<int64_t>::min(), kMax = std::numeric_limits<int64_t>::max();
  struct Case {
    int64_t lo, hi, diff;
  };
  // The result is the number of elements with both ends included: 3..5 gives 5 - 3 + 1 = 3 and
  // -2..2 gives 5. Reversed bounds give 0. The full int64 span also gives 0, as its 2^64 elements
  // do not fit the result.
  const Case cases[] = {{5, 3, 0}, {3, 5, 3}, {4, 4, 1}, {kMin, kMax, 0}, {-2, 2, 5}};
  for (const Case& c : cases) {
    TZaroTree_Range r(&C);
    TZaroTree_Integer src("0", &C);
    // The bounds are heap nodes because the range owns them and frees them when it goes out of
    // scope at the end of each pass.
    r.SetLo(new TZaroTree_Integer(c.lo, &src));
    r.SetHi(new TZaroTree_Integer(c.hi, &src));
    EXPECT_EQ(r.GetDiff(), c.diff) << c.lo << ".." << c.hi;
  }
  // A non-constant global bound and a missing bound.
  TZaroTree_Range r(&C);
  auto* v = new TZaroGlobalVar(C.T(ltInt64), true, true, "v", nullptr, nullptr);
  C.AddGlobalDecl(v);
  // Only the low bound is set here. An unknown size is reported as -1, which keeps it apart from
  // the 0 of a reversed range.
  r.SetLo(new TZaroTree_Integer("1", &C));
  EXPECT_EQ(r.GetDiff(), -1);
  r.SetHi(new TZaroTree_GlobalVar(v, &C));
  // Wrapping the variable in a node does not by itself mark it as readable.
  EXPECT_FALSE(v->GetReadable());
  EXPECT_EQ(r.GetDiff(), -1);
}

// A child being deleted reports to its parent, which clears the matching field. Without that, r
// would keep a dangling low bound and free it a second time.
TEST_F(TreeBase, FreeingAnAttachedChildClearsTheParentField) {
  auto* r = new TZaroTree_Range(&C);
  auto* lo = new TZaroTree_Integer("1", &C);
  auto* hi = new TZaroTree_Integer("2", &C);
  r->SetLo(lo);
  r->SetHi(hi);
  EXPECT_EQ(lo->Parent(), r);
  delete lo;
  EXPECT_EQ(r->Lo(), nullptr);
  EXPECT_EQ(r->Hi(), hi);
  delete r;  // frees hi once; ASan reports a second free
}

// Counts DeleteChild calls.
class TCountingParent : public TZaroTree_Base {
 public:
  using TZaroTree_Base::TZaroTree_Base;
  int Deleted = 0;
  void DeleteChild(TZaroTree_Base*) override { ++Deleted; }
};

// The old parent is told when a child leaves it, whether for another parent or for none. The new
// parent hears nothing, and setting the same parent again is no departure, so p1 stays at 0 until
// the move to p2.
TEST_F(TreeBase, SetParentTellsTheOldParentOnce) {
  TCountingParent p1(&C), p2(&C);
  TZaroTree_Integer n("1", &C);
  n.SetParent(&p1);
  n.SetParent(&p1);
  EXPECT_EQ(p1.Deleted, 0);
  n.SetParent(&p2);
  EXPECT_EQ(p1.Deleted, 1);
  EXPECT_EQ(p2.Deleted, 0);
  n.SetParent(nullptr);
  EXPECT_EQ(p2.Deleted, 1);
}

TEST_F(TreeBase, Messages) {
  TZaroTree_Base bare(&C);
  EXPECT_EQ(MessageOf([&] { (void)bare.Compile(); }), "It's impossible!");

  TDocPos at{4, 2, ""};
  TZaroTree_ExprBase e(&C, &at);
  EXPECT_EQ(MessageOf([&] { e.Evaluate(); }), "Cannot be evaluated as constant at line 4, column 2");

  TZaroTree_ResVar rv(STACKRESVAR, &C, &at);
  EXPECT_EQ(MessageOf([&] { rv.Evaluate(); }), "Invalid evaluation at line 4, column 2");

  TZaroTree_WithVar wv(NULLWITHDECL, &C, &at);
  EXPECT_EQ(MessageOf([&] { (void)wv.Compile(); }), "Invalid with-reference at line 4, column 2");
}

TEST_F(TreeBase, OptionsAreTakenAtCreation) {
  C.Options.Exclude(lcoRangeCheck);
  TZaroTree_Integer n("1", &C);
  // The option comes back only after n was built, and n must still report it as off: a node keeps
  // a snapshot, not a link to the compiler's set.
  C.Options.Include(lcoRangeCheck);
  EXPECT_FALSE(n.HasOption(lcoRangeCheck));
  TDocPos at{1, 2, ""};
  TCountingParent p(&C);
  TZaroTree_Integer src("2", &C, &at);
  src.SetParent(&p);
  // The compiler has range checks on at this point, so an empty set in the copy can only come from
  // src. Position is copied along with the options, but the parent link is not, since the copy is
  // not a child of p.
  src.SetCompilerOptions(ECompilerOptionsSet{});
  TZaroTree_Integer copy("3", &src);
  EXPECT_EQ(copy.CompilerOptions(), ECompilerOptionsSet{});
  EXPECT_EQ(copy.Parent(), nullptr);
  EXPECT_EQ(copy.GetDocPos(), at);
  src.SetParent(nullptr);
}

TEST_F(TreeBase, FlowStatement) {
  TDocPos at{3, 4, ""};
  TZaroFlowStatement f = getFlowStatement(12, &at, true);
  EXPECT_EQ(f.CodeOffset, 12);
  EXPECT_EQ(f.DocPos, at);
  EXPECT_TRUE(f.JumpSafe);
  // With the last two arguments left out, the position becomes NullDocPos and the jump flag is
  // false.
  f = getFlowStatement(5);
  EXPECT_EQ(f.DocPos, NullDocPos);
  EXPECT_FALSE(f.JumpSafe);
}

// CompileToBoolVar over a placed operand of each kind.
TEST_F(TreeBase, CompileToBoolVar) {
  // Opens the stack level that AddStackVar below places its variables in; the DecStackInfo at the
  // end closes it.
  C.IncStackInfo(false);
  struct Case {
    TZaroType* type;
    bool result;
    const char* added;  // "" for no code
  };
  // A 12-byte record has no truth value, so it is the one case expected to fail, and it must emit
  // nothing while doing so.
  auto* rec = new TFixedSizeType(ltRecord, 12, &C, "TRec");
  C.AddManagedType(rec);
  auto* shortStr = C.GetBaseType(ltShortString);
  const Case cases[] = {
      {C.T(ltInt32), true, ""},         {C.T(ltPointer), true, ""},    {C.T(ltDouble), true, ""},
      {C.T(ltAnsiString), true, ""},    {C.T(ltExtended), true, "op_cmp_NotEqual:ltInt64"},
      {shortStr, true, "op_cmp_NotEqual:ltAnsiString"}, {rec, false, ""},
  };
  for (const Case& c : cases) {
    // The short string case is expected to compare through ltAnsiString, so it is skipped when the
    // compiler has no string types.
    if (c.type->BaseType() == ltShortString && !C.HasStringTypes()) continue;
    TZaroStackVar* v = C.AddStackVar(c.type, "");
    TZaroTree_ResVar n(TResVar::New(v), &C);
    int32_t off = -1;
    // Marks where this operand's code begins, since the emitter keeps the code of the earlier
    // cases.
    const int32_t before = C.Emitter()->CodeLen();
    TResVar cond;
    EXPECT_EQ(n.CompileToBoolVar(off, cond), c.result) << c.type->GetAsString();
    const auto code = ReadCode(*C.Emitter(), before);
    if (std::string(c.added).empty()) {
      EXPECT_TRUE(code.empty()) << c.type->GetAsString();
      // With no code emitted, the condition is the operand itself. A comparison instead leaves its
      // outcome in a different variable, and takes exactly one instruction.
      EXPECT_EQ(cond, TResVar::New(v));
    } else {
      EXPECT_EQ(code.size(), 1u) << c.type->GetAsString();
      EXPECT_NE(cond, TResVar::New(v));
    }
  }
  C.DecStackInfo(false, false, true);
}

// An unknown name yields a real variable of pointer type that holds null, owned by the compiler's
// managed declarations, so callers can use it like a found method. Without a compiler there is
// nowhere to put one, and NULLRESVAR comes back.
TEST_F(TreeBase, MagicMethodOrNil) {
  TResVar r = GetMagicMethodOrNil(&C, "!nobody", {}, nullptr);
  EXPECT_EQ(r.VarType, C.GetBaseType(ltPointer));
  ASSERT_EQ(r.MemPos(), mpMem);
  ASSERT_NE(r.GlobalVar(), nullptr);
  EXPECT_EQ(r.GlobalVar()->DeclarationList(), C.ManagedDeclarations);
  EXPECT_EQ(*static_cast<void**>(r.GlobalVar()->Ptr()), nullptr);
  EXPECT_EQ(GetMagicMethodOrNil(nullptr, "x", {}, nullptr), NULLRESVAR);
}

TEST_F(TreeBase, TreeType) {
  auto* e = new TZaroTree_Integer("5", &C);
  {
    // The second argument decides ownership: null leaves the expression with the caller, a
    // compiler makes the type free it. Compiler() still answers &C here, taken from the
    // expression. The inner scope ends the type before e is deleted.
    TZaroTreeType t(e, nullptr);
    EXPECT_EQ(t.Compiler(), &C);
    EXPECT_EQ(t.BaseType(), ltUnknown);
    EXPECT_EQ(t.EvalRes(op_Plus, C.T(ltInt32), EZaroEvalFlags{}), nullptr);
    EXPECT_EQ(t.GetDecl(), e);
  }
  delete e;  // the type no longer owned it
  auto* e2 = new TZaroTree_Integer("6", &C);
  TZaroTreeType t2(e2, &C);  // frees e2 with itself
}

// The casts answered by the node's kind bits give what dynamic_cast gives,
// for nodes of every family (derived ones included) and from either base.
TEST_F(TreeBase, KindCastsAgreeWithDynamicCast) {
  TZaroTree_Base bare(&C);
  TZaroTree_ExprBase expr(&C);
  TZaroTree_Integer integer("1", &C);
  TZaroTree_String text("s", &C);
  TZaroTree_VarType varType(C.T(ltInt16), &C);
  TZaroTree_ResVar resVar(NULLRESVAR, &C);
  TZaroTree_Operator op(EOperator::op_Plus, &C);
  TZaroTree_Invoke invoke(std::string_view("f"), &C);
  TZaroTree_If ifNode(&C);
  TZaroTree_While whileNode(&C);
  TZaroTree_For forNode(&C);
  TZaroTree_Repeat repeat(&C);
  TZaroTree_StatementList list(&C);
  const std::vector<TZaroTree_Base*> nodes = {&bare, &expr,      &integer, &text, &varType, &resVar, &op,
                                              &invoke, &ifNode, &whileNode, &forNode, &repeat, &list};
  // Generic over the static pointer type, so the same checks run from TZaroTree_Base and from
  // TZaroTree_ExprBase. Addresses are compared, not just success, in both the const and the
  // non-const form.
  auto agree = [](auto* n) {
    using N = std::remove_pointer_t<decltype(n)>;
    auto check = [n]<typename T>() {
      EXPECT_EQ(FastCast<T>(n), dynamic_cast<T*>(n)) << typeid(*n).name() << " to " << typeid(T).name();
      EXPECT_EQ(FastCast<const T>(static_cast<const N*>(n)), dynamic_cast<const T*>(n));
    };
    check.template operator()<TZaroTree_ExprBase>();
    check.template operator()<TZaroTree_DestExprBase>();
    check.template operator()<TZaroTree_Operator>();
    check.template operator()<TZaroTree_GlobalVar>();
    check.template operator()<TZaroTree_ResVar>();
    check.template operator()<TZaroTree_Invoke>();
    check.template operator()<TZaroTree_If>();
  };
  for (TZaroTree_Base* n : nodes) {
    agree(n);
    // Nodes that are not expressions have no second starting point and are checked from the base
    // only.
    if (auto* e = dynamic_cast<TZaroTree_ExprBase*>(n)) agree(e);
  }
}

TEST_F(TreeBase, GlobalVarAndResVarLeaves) {
  auto* g = new TZaroGlobalVar(C.T(ltInt32), true, true, "g", nullptr, nullptr);
  C.AddGlobalDecl(g);
  TZaroTree_GlobalVar n(g, &C);
  EXPECT_FALSE(n.IsConstant());
  EXPECT_EQ(n.ResType(), C.T(ltInt32));
  EXPECT_EQ(n.Compile(), TResVar::New(g));
  // A variable that is not constant cannot be folded, so the node returns itself and is not freed,
  // which matters for a node on the stack.
  EXPECT_EQ(n.FoldConstants(false), &n);
  // An unlisted variable is taken over by the compiler.
  auto* k = C.T(ltInt32)->NewGlobalVarP(nullptr, "", nullptr);
  TZaroTree_GlobalVar kn(k, &C);
  EXPECT_EQ(k->DeclarationList(), C.ManagedDeclarations);
  EXPECT_TRUE(kn.IsConstant());
  // A placed operand over a constant global is constant too, and evaluates to that very variable,
  // not to a copy.
  TZaroTree_ResVar rv(TResVar::New(k), &C);
  EXPECT_TRUE(rv.IsConstant());
  EXPECT_EQ(rv.Evaluate(), k);
  TZaroTree_VarType vt(C.T(ltInt16), &C);
  // VarType() is the type the node names, while its result type is a type describing a type, hence
  // the cast to TZaroType_Type.
  EXPECT_EQ(vt.VarType(), C.T(ltInt16));
  ASSERT_NE(dynamic_cast<TZaroType_Type*>(vt.ResType()), nullptr);
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

// A constant node whose value carries an expression.
class TCarrier : public TZaroTree_ExprBase {
 public:
  TCarrier(TZaroCompilerBase* C, TZaroTree_ExprBase* ACarried) : TZaroTree_ExprBase(C), FCarried(ACarried) {
    FConstant = bTrue;
  }
  bool IsConstant() override { return true; }
  // Passing the compiler makes the new type the owner of FCarried. The carrier itself never frees
  // it, and each call creates another owner.
  TZaroGlobalVar* Evaluate() override {
    auto* t = new TZaroTreeType(FCarried, Compiler());
    return new TZaroGlobalVar(t, false, false, "", nullptr, nullptr);
  }

 private:
  TZaroTree_ExprBase* FCarried;
};

TEST_F(TreeBase, FoldingAnExpressionCarriedByItsType) {
  auto* carried = new TZaroTree_Integer("9", &C);
  auto* n = new TCarrier(&C, carried);
  // The node must be on the heap because folding frees it. The carried expression has to be
  // released from its type first and comes back as the same object without a parent, so the caller
  // owns it and deletes it.
  TZaroTree_Base* f = n->FoldConstants(true);  // frees n, the carrier type and the value
  EXPECT_EQ(f, carried);
  EXPECT_EQ(f->Parent(), nullptr);
  delete f;
}

}  // namespace
}  // namespace vantrel::test
