// Generated to-string bodies of subranges, enumerations and sets (byte for
// byte), and the result types of set operators.
#include <gtest/gtest.h>

#include <string>

#include "engine/types/method_types.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/overloads.h"
#include "types_test_util.h"

namespace vantrel::test {
namespace {

class OrdinalBodies : public ::testing::Test {
 protected:
  // Runs once for the suite, before the first fixture object and its TestCompiler are built.
  static void SetUpTestSuite() { InitTypesUnit(); }
  TestCompiler C;
  TZaroType* T(EZaroBaseType B) { return C.T(B); }
  template <typename X>
  X* Own(X* A) {
    // Hands the type over to the compiler, so tests use the returned pointer without deleting it.
    C.AddManagedType(A);
    return A;
  }
  // A ToString set whose overload taking AAt sits at index 3.
  TZaroType_OverloadedMethod* ToStr(TZaroType* AAt) {
    auto* set = Own(new TZaroType_OverloadedMethod(&C, "ToString", nullptr));
    // The order fixes the indexes: the three string and pointer overloads take 0 to 2 and AAt
    // lands at 3. The expected texts contain ToString[3], so adding or moving an entry here breaks
    // them.
    for (TZaroType* p : {T(ltAnsiString), T(ltPointer), T(ltWideString), AAt}) {
      auto* m = Own(new TZaroType_Method(&C, nullptr, T(ltAnsiString), "", nullptr));
      m->AddParam(TZaroParameter{zrtNormal, p, nullptr});
      set->AddMethod(m->NewGlobalVar(uint64_t{1}, "", nullptr), false);
    }
    return set;
  }
};

TEST_F(OrdinalBodies, SubRange) {
  // No base type is given, and the bounds 1 to 10 lead to the overload taking Int8. Without an
  // overload set there is nothing to call, and the body comes back empty.
  auto* r = Own(new TZaroType_SubRange({1, 10}, &C, nullptr, "", nullptr));
  EXPECT_EQ(r->VarToStringBody(ToStr(T(ltInt8))),
            "begin try Result := ToString[3](Param0); except Result:=\"\"; end; end;");
  EXPECT_EQ(r->VarToStringBody(nullptr), "");
}

TEST_F(OrdinalBodies, Enumeration) {
  auto* e = Own(new TZaroType_Enum(&C, nullptr, "TE", nullptr));
  e->AddMember("a");
  e->AddMember("b");
  // Leaves a hole at value 2. The generated array is indexed by ordinal from 0 to 3, so the hole
  // needs an empty string to keep the last name at index 3. The apostrophe checks that quotes are
  // doubled in the generated literal.
  e->AddMember(3, "it's");
  EXPECT_EQ(e->VarToStringBody(nullptr),
            "type TEnumToString = private function(constref Arr; Index, Lo, Hi: SizeInt): string;\n"
            "begin Result := TEnumToString(_EnumToString)([string('a'), string('b'), string(''), string('it''s')], "
            "IntlOrd(Param0), 0, 3); end;");
}

TEST_F(OrdinalBodies, SmallAndLargeSets) {
  // The small case: the bounds 0 and 5 appear both as the top value of TEnum and as the Lo and Hi
  // arguments, and the element is passed as Int8.
  auto* r5 = Own(new TZaroType_SubRange({0, 5}, &C, nullptr, "", nullptr));
  auto* s5 = Own(new TZaroType_Set(r5, &C, "", nullptr));
  TZaroType_OverloadedMethod* ts = ToStr(r5);
  EXPECT_EQ(s5->VarToStringBody(ts),
            "  function _ElementToString(p: ConstPointer): string; static;\n"
            "  type\n"
            "    TEnum = (se0, se1 = 5);\n"
            "    TRangeToString = function(constref r: Int8): string;\n"
            "  begin\n"
            "    Result := TRangeToString(ToString[3])(IntlOrd(TEnum(p^)));\n"
            "  end;\n"
            "type\n"
            "  TSetToString = private function(constref ASet; AToString: ConstPointer; Lo, Hi: SizeInt): string;\n"
            "begin\n"
            "  Result := TSetToString(_SmallSetToString)(Param0, _ElementToString, 0, 5);\n"
            "end;");
  // The upper bound 200 doesn't fit in Int8, so the base type is UInt8 and the element function
  // takes that. This set goes to _LargeSetToString. TEnum still starts at se0, while the lower
  // bound 10 appears only in the call.
  auto* r200 = Own(new TZaroType_SubRange({10, 200}, &C, T(ltUInt8), "", nullptr));
  auto* s200 = Own(new TZaroType_Set(r200, &C, "", nullptr));
  std::string body = s200->VarToStringBody(ToStr(r200));
  EXPECT_NE(body.find("TEnum = (se0, se1 = 200);"), std::string::npos) << body;
  EXPECT_NE(body.find("function(constref r: UInt8)"), std::string::npos) << body;
  EXPECT_NE(body.find("TSetToString(_LargeSetToString)(Param0, _ElementToString, 10, 200);"), std::string::npos)
      << body;
  EXPECT_EQ(s5->VarToStringBody(nullptr), "");
}

TEST_F(OrdinalBodies, SetOperatorResultTypes) {
  auto* e = Own(new TZaroType_Enum(&C, nullptr, "TE", nullptr));
  e->AddMember("a");
  e->AddMember("b");
  auto* other = Own(new TZaroType_Enum(&C, nullptr, "TOther", nullptr));
  // This member has the same ordinal, 0, as "a" in the first enumeration, so a refusal below must
  // come from the type and not from the value.
  other->AddMember("x");
  auto* set = Own(new TZaroType_Set(e, &C, "", nullptr));
  auto* otherSet = Own(new TZaroType_Set(other, &C, "", nullptr));
  // A set accepts an integer, its own element type or the same set type on the right and keeps its
  // own type as the result. A foreign enumeration, or a set of one, yields nullptr, meaning no
  // result type.
  EXPECT_EQ(set->EvalRes(op_Plus, T(ltInt32), {}), set);
  EXPECT_EQ(set->EvalRes(op_Plus, e, {}), set);
  EXPECT_EQ(set->EvalRes(op_Plus, static_cast<TZaroType*>(set), {}), set);
  EXPECT_EQ(set->EvalRes(op_Plus, other, {}), nullptr);
  EXPECT_EQ(set->EvalRes(op_Plus, otherSet, {}), nullptr);
  EXPECT_EQ(set->EvalRes(op_Minus, otherSet, {}), nullptr);
}

}  // namespace
}  // namespace vantrel::test
