/*
 * Tests the helpers that turn an expression node or a type into a range, and the error each bad
 * input raises. A fixture supplies a minimal compiler and two distinct positions, so the position
 * in an error message shows whether it came from the node or from the caller's argument. The tests
 * go from missing nodes through literal, variable and type bounds to subrange types.
 */
#include "engine/compiler/range_checks.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/base/exceptions.h"
#include "engine/tree/tree_base.h"
#include "engine/tree/tree_leaves.h"
#include "engine/types/compiler_base.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/type_base.h"
#include "engine/types/types_unit.h"
#include "engine/types/variables.h"
#include "../error_of.h"

namespace vantrel {
namespace {

using test::ErrorOf;

class RangeCompiler : public TZaroCompilerBase {
 public:
  RangeCompiler() {
    InitTypesUnit();
    Reset(false);
  }
  // Clear runs while the object is still a RangeCompiler, so a virtual call made during it reaches
  // the overrides here; from the base destructor it would not.
  ~RangeCompiler() override { Clear(); }
  TDocPos GetDocPos() const override { return TDocPos(); }
  // Emitted code is dropped. Overriding one overload hides the base's others by name, hence the
  // using-declaration that follows.
  void EmitCode(const std::string&, int32_t&, const TDocPos*) override {}
  using TZaroCompilerBase::EmitCode;
};

class RangeChecks : public ::testing::Test {
 protected:
  // Nodes keep to this compiler's lifetime: a test's locals are destroyed before the fixture's
  // members.
  RangeCompiler C;
  TDocPos Cur{7, 9, "r.p"};
  TDocPos At{2, 3, "r.p"};

  // A range node over two integer literals (owned by the caller).
  std::unique_ptr<TZaroTree_Range> Range(const char* Lo, const char* Hi) {
    auto r = std::make_unique<TZaroTree_Range>(&C, &At);
    r->SetLo(new TZaroTree_Integer(Lo, &C, &At));
    r->SetHi(new TZaroTree_Integer(Hi, &C, &At));
    return r;
  }
};

TEST_F(RangeChecks, MissingExpressionsBecomeEmptyNodes) {
  std::unique_ptr<TZaroTree_ExprBase> e(EnsureExpression(&C, nullptr, Cur));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(TZaroTree_Base::IsEmpty(e.get()));
  EXPECT_EQ(e->_DocPos, Cur);
  // An existing node comes back as the same pointer, so e stays its only owner.
  EXPECT_EQ(EnsureExpression(&C, e.get(), Cur), e.get());
  std::unique_ptr<TZaroTree_Base> t(EnsureTypeExpression(&C, nullptr, Cur));
  EXPECT_TRUE(TZaroTree_Base::IsEmpty(t.get()));
}

TEST_F(RangeChecks, ConstantRanges) {
  auto one = Range("1", "1");
  EXPECT_EQ(EnsureConstantRange(&C, one.get(), Cur), (TZaroRange{1, 1}));
  auto wide = Range("-3", "10");
  // Starts null so that the later check proves the call filled it in.
  TZaroType* t = nullptr;
  EXPECT_EQ(EnsureConstantRange(&C, wide.get(), t, Cur), (TZaroRange{-3, 10}));
  EXPECT_NE(t, nullptr);
  auto down = Range("5", "1");
  // The bounds 5..1 descend. The node exists, so the error carries its position (2, 3); with a
  // null node the next check gets Cur (7, 9).
  EXPECT_EQ(ErrorOf([&] { EnsureConstantRange(&C, down.get(), Cur); }),
            "Expression is not a valid range at line 2, column 3 in file \"r.p\"");
  EXPECT_EQ(ErrorOf([&] { EnsureConstantRange(&C, nullptr, Cur); }),
            "Expression is not a valid range at line 7, column 9 in file \"r.p\"");
  TZaroTree_ExprBase plain(&C, &At);
  EXPECT_EQ(ErrorOf([&] { EnsureRange(&C, &plain, Cur); }),
            "Expression is not a valid range at line 2, column 3 in file \"r.p\"");
}

TEST_F(RangeChecks, VariableBoundIsNotConstant) {
  TZaroGlobalVar* v = C.GetBaseType(EZaroBaseType::ltInt64)->NewGlobalVarP(nullptr, "v", nullptr);
  C.AddManagedVar(v, false);
  v->SetReadWrite(false, true);
  auto r = std::make_unique<TZaroTree_Range>(&C, &At);
  r->SetLo(new TZaroTree_Integer("1", &C, &At));
  // The lower bound is a literal, so the variable upper bound alone brings the error, which
  // differs from the one for an invalid range.
  r->SetHi(new TZaroTree_GlobalVar(v, &C, &At));
  EXPECT_EQ(ErrorOf([&] { EnsureConstantRange(&C, r.get(), Cur); }),
            "Constant expression expected at line 2, column 3 in file \"r.p\"");
}

TEST_F(RangeChecks, TypeNodesGiveTheirBounds) {
  TZaroTree_VarType node(C.GetBaseType(EZaroBaseType::ltInt8), &C, &At);
  EXPECT_EQ(EnsureConstantRange(&C, &node, Cur), (TZaroRange{-128, 127}));
  TZaroTree_VarType u16(C.GetBaseType(EZaroBaseType::ltUInt16), &C, &At);
  std::unique_ptr<TZaroTree_Range> r(EnsureRange(&C, &u16, Cur));
  ASSERT_NE(r, nullptr);
  // The result must be a separate node: r deletes it, while u16 lives on the stack.
  EXPECT_NE(r.get(), static_cast<TZaroTree_Base*>(&u16));
}

TEST_F(RangeChecks, SubrangeTypes) {
  EXPECT_EQ(EnsureRange(&C, static_cast<TZaroType*>(nullptr)), nullptr);
  TZaroType* sub = EnsureRange(&C, C.GetBaseType(EZaroBaseType::ltInt8));
  auto* s = dynamic_cast<TZaroType_SubRange*>(sub);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(EnsureRange(&C, sub), sub);  // already a subrange: the same object
}

}  // namespace
}  // namespace vantrel
