// Code built only through the type system runs on the virtual machine.
#include <algorithm>

#include "engine/vm/interpreter.h"
#include "types_test_util.h"

namespace vantrel::test {
namespace {

using Names = std::vector<std::string>;

class EndToEndTest : public ::testing::TestWithParam<bool> {
 protected:
  TestCompiler C;
  TZaroType* Int32() { return C.T(ltInt32); }
  TZaroGlobalVar* Global(const char* AName) {
    auto* g = new TZaroGlobalVar(Int32(), true, true, AName, nullptr, nullptr);
    C.AddGlobalDecl(g);
    return g;
  }
  void Run() {
    TRunContext context;
    RunCode(context, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
  }
};

// x := 2; y := x + 3; g := y — the sum straight into y, or through the
// operand stack.
TEST_P(EndToEndTest, FrameVariablesAndAGlobal) {
  bool viaStack = GetParam();
  TDocPos pos{1, 1, "e2e.p"};
  TZaroStackInfo* s = C.IncStackInfo(true);
  TResVar x = Op(s->AddVar(Int32(), "x"));
  TResVar y = Op(s->AddVar(Int32(), "y"));
  TZaroGlobalVar* g = Global("g");

  TResVar none = NULLRESVAR;
  Int32()->Eval(op_Assign, none, x, Op(C.GetConstant("2", ltInt32, false, true)), {}, &pos);
  TResVar dest = viaStack ? NULLRESVAR : y;
  TResVar sum = Int32()->Eval(op_Plus, dest, x, Op(C.GetConstant("3", ltInt32, false, true)), {}, &pos);
  if (viaStack) {
    EXPECT_EQ(sum.MemPos(), mpStack);
    Int32()->Eval(op_Assign, none, y, sum, {}, &pos);
  } else {
    EXPECT_EQ(sum, y);
  }
  Int32()->Eval(op_Assign, none, Op(g), y, {}, &pos);
  C.DecStackInfo(false, true, true);

  Names names = OpcodeNames(*C.Emitter());
  EXPECT_EQ(names.front(), "ocIncTry");
  EXPECT_EQ(std::count(names.begin(), names.end(), "ocInitStackLen"), viaStack ? 1 : 0);
  EXPECT_EQ(g->GetAsInt(), 0);
  Run();
  EXPECT_EQ(g->GetAsInt(), 5);
}

INSTANTIATE_TEST_SUITE_P(Destinations, EndToEndTest, ::testing::Bool(),
                         [](const auto& I) { return I.param ? std::string("ViaStack") : std::string("Direct"); });

class EndToEndVariantTest : public EndToEndTest {};

// A Variant local set from a literal is released when its frame is left
// (the sanitizer build checks that nothing leaks).
TEST_F(EndToEndVariantTest, VariantLocalIsFinalised) {
  ASSERT_FALSE(!GridHas(op_Assign, ltVariant, ltVariant) || !GridHas(op_Assign, ltInt32, ltVariant)) << "the grid lacks a Variant procedure";
  TZaroType* v = C.T(ltVariant);
  TZaroStackInfo* s = C.IncStackInfo(true);
  TResVar local = Op(s->AddVar(v, "v"));
  TZaroGlobalVar* g = Global("g");
  TResVar none = NULLRESVAR;
  v->Eval(op_Assign, none, local, Op(C.GetCachedConstant("41", ltVariant)), {}, nullptr);
  Int32()->Eval(op_Assign, none, Op(g), local, {}, nullptr);
  C.DecStackInfo(false, true, true);
  Run();
  EXPECT_EQ(g->GetAsInt(), 41);
}

}  // namespace
}  // namespace vantrel::test
