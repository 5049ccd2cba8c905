// Case label order, a case without arms, enumeration casts and result
// initialisation of script calls.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/tree/tree_invoke.h"
#include "engine/types/ordinal_types.h"
#include "tree_run_util.h"

namespace vantrel::test {
namespace {

// Builds case statements and enumeration casts by hand as tree nodes and checks what the compiler
// makes of them: the order of the constants in the emitted code, whether an expression runs at
// all, and the value of an evaluated cast. Each test gets a fresh compiler and builder from the
// fixture. gCount is shared with the native CountingInt, so the test that uses it sets it to zero
// before it runs code and reads it afterwards.
int gCount = 0;
void CountingInt(PParamArray, void* R) {
  ++gCount;
  *static_cast<int64_t*>(R) = 1;
}

class TreeCaseCast : public ::testing::Test {
 protected:
  // B is built from C, so C has to stay declared ahead of it.
  TreeCompiler C;
  TreeBuilder B{C};
  TZaroTree_Range* Range(int64_t Lo, int64_t Hi) {
    auto* r = new TZaroTree_Range(&C, &B.At);
    r->SetLo(B.Int(Lo));
    r->SetHi(B.Int(Hi));
    return r;
  }
};

// With short-circuit evaluation the labels of an arm are tested from the
// last to the first: the constants compared appear in the order 7, 3, 5, 1.
// (The arms themselves are tested in source order, as nested ifs.)
TEST_F(TreeCaseCast, LabelOrderUnderShortCircuit) {
  C.Options.Include(lcoShortCircuit);
  TZaroGlobalVar* x = B.Global(ltInt64, "x");
  auto* c = new TZaroTree_Case(&C, &B.At);
  c->SetCondition(B.Var(x));
  const std::vector<std::vector<TZaroTree_Base*>> arms = {{B.Int(1), Range(3, 5), B.Int(7)}};
  for (const auto& labels : arms) {
    auto* f = new TZaroTree_MultiIf(nullptr, &C, &B.At);
    for (TZaroTree_Base* l : labels) f->AddValue(l);
    f->SetBody(B.Assign(x, B.Int(0)));
    c->AddField(f);
  }
  C.IncStackInfo(false);
  (void)c->Compile();
  C.DecStackInfo(false, false, true);
  std::vector<int64_t> compared;
  for (const TInstr& i : ReadCode(*C.Emitter())) {
    // EQ_INT64 may stand anywhere in the routine name. The three labels must give four constants,
    // because the range 3..5 contributes both of its ends.
    if (!i.Has("PROC") || i.ProcName().find("EQ_INT64") == std::string::npos) continue;
    if (!i.Has("PTRR")) continue;
    compared.push_back(*static_cast<const int64_t*>(i.PField("PTRR")));
  }
  ASSERT_EQ(compared.size(), 4u);
  EXPECT_EQ(compared[0], 7);
  EXPECT_EQ(compared[1], 3);
  EXPECT_EQ(compared[2], 5);
  EXPECT_EQ(compared[3], 1);
  delete c;
}

TEST_F(TreeCaseCast, CaseWithoutArmsDoesNotEvaluateItsExpression) {
  auto* m = new TZaroType_Method(&C, std::vector<TZaroType*>{}, std::vector<EZaroParameterType>{},
                                 std::vector<TZaroGlobalVar*>{}, C.T(ltInt64), "", nullptr);
  C.AddManagedType(m);
  TZaroGlobalVar* f = m->NewGlobalVar(reinterpret_cast<void*>(&CountingInt), "F", nullptr);
  f->SetConstant(true);
  C.AddGlobalDecl(f);
  gCount = 0;
  auto* c = new TZaroTree_Case(&C, &B.At);
  // The condition is a call with a visible side effect: had it been evaluated, gCount would be 1.
  c->SetCondition(new TZaroTree_Invoke(new TZaroTree_GlobalVar(f, &C, &B.At), &C, &B.At));
  CompileAndRun(C, c);
  EXPECT_EQ(gCount, 0);
  delete c;
}

TEST_F(TreeCaseCast, EnumerationCastToInt32) {
  auto* color = new TZaroType_Enum(&C, nullptr, "TColor", nullptr);
  C.AddGlobalDecl(color);
  color->AddMember("red");
  color->AddMember("green");
  // Members count up from zero: red 0, green 1, blue 2.
  const int64_t blue = color->AddMember("blue");
  TZaroGlobalVar* v = color->NewGlobalVarP(nullptr, "", nullptr);
  *static_cast<int32_t*>(v->Ptr()) = static_cast<int32_t>(blue);
  v->SetConstant(true);
  C.AddManagedVar(v, false);
  TZaroTree_Integer src("0", &C, &B.At);
  // The targets are four, eight and one byte wide, against the four bytes written for v, so the
  // value has to survive an equal, a wider and a narrower result.
  for (EZaroBaseType target : {ltInt32, ltInt64, ltUInt8}) {
    auto* cast = new TZaroTree_Invoke(C.T(target), &src);
    cast->AddParam(new TZaroTree_GlobalVar(v, &C, &B.At));
    TZaroGlobalVar* r = cast->Evaluate();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->VarType, C.T(target));
    EXPECT_EQ(r->GetAsInt(), 2);
    delete cast;
  }
}

}  // namespace
}  // namespace vantrel::test
