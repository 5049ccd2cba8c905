// For loops (with a stand-in for the Inc/Dec intrinsics) and routine bodies.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/tree/tree_factory.h"
#include "tree_run_util.h"

namespace vantrel::test {
namespace {

// Stand-in for Inc/Dec: V := V + Step (V - Step), the step given back.
class TStandInIncDec : public TZaroTree_Operator {
 public:
  // AVar must be a TZaroTree_ResVar node, because its variable is fetched a second time as the
  // left operand of the sum. The result is an ordinary assignment tree, so the base operator
  // compiles it with no code of its own here.
  TStandInIncDec(bool ADec, TZaroTree_ExprBase* AVar, TZaroTree_ExprBase* AStep, const TZaroTree_Base* ASource)
      : TZaroTree_Operator(op_Assign, ASource) {
    auto* rv = dynamic_cast<TZaroTree_ResVar*>(AVar);
    auto* sum = new TZaroTree_Operator(ADec ? op_Minus : op_Plus, ASource);
    // A node has a single parent, so the reading side gets its own node for the variable while
    // AVar itself becomes the assignment target.
    sum->SetLeft(new TZaroTree_ResVar(rv->ResVar().IncLock(1), ASource));
    TZaroTree_Integer src("0", ASource);
    // Only a step handed in by the caller is remembered. With the default step of 1 this stays
    // null, and TakeIncDecStep then gives null back.
    StepNode = AStep;
    sum->SetRight(AStep != nullptr ? AStep : new TZaroTree_Integer(int64_t{1}, &src));
    SetLeft(AVar);
    SetRight(sum);
  }
  // The caller's step, or null if there was none or it was taken back. Until then the same node is
  // also the right operand of the sum.
  TZaroTree_ExprBase* StepNode;
};

// break: recorded on the nearest loop.
class TBreakNode : public TZaroTree_Base {
 public:
  using TZaroTree_Base::TZaroTree_Base;
  // The node must sit below a loop, since the owner found on the way up is used at once. A break
  // has no value, hence NULLRESVAR.
  TResVar Compile(int32_t& Offset) override {
    FindFlowOwner<IZaroTree_CanBreak>(this)->AddBreakStatement(false, Offset, &_DocPos);
    return NULLRESVAR;
  }
  using TZaroTree_Base::Compile;
};

class TreeLoops : public ::testing::Test {
 protected:
  void SetUp() override {
    // The hooks are static and so shared by the whole test program, which is why TearDown has to
    // clear them again.
    TTreeFactory::NewIncDec = [](bool ADec, TZaroTree_ExprBase* AVar, TZaroTree_ExprBase* AStep,
                                     const TZaroTree_Base* ASource) -> TZaroTree_Base* {
      return new TStandInIncDec(ADec, AVar, AStep, ASource);
    };
    // ANode must come from NewIncDec above, as the cast is not checked. The step is detached from
    // its parent before it is returned, so that the sum no longer counts as its owner, and
    // clearing StepNode makes a second call return null.
    TTreeFactory::TakeIncDecStep = [](TZaroTree_Base* ANode) -> TZaroTree_ExprBase* {
      auto* n = static_cast<TStandInIncDec*>(ANode);
      TZaroTree_ExprBase* s = n->StepNode;
      if (s != nullptr) s->SetParent(nullptr);
      n->StepNode = nullptr;
      return s;
    };
    T = B.Global(ltInt64, "t");
    N = B.Global(ltInt64, "n");
  }
  void TearDown() override {
    TTreeFactory::NewIncDec = nullptr;
    TTreeFactory::TakeIncDecStep = nullptr;
  }
  TreeCompiler C;
  // Built from C, so it must stay declared after it: members are initialized in declaration order.
  TreeBuilder B{C};
  TZaroGlobalVar* T = nullptr;  // sum of the counter values seen
  TZaroGlobalVar* N = nullptr;  // number of passes

  // The body: t := t * 1000 + i (a trace of small values), n := n + 1.
  TZaroTree_Base* Body(TZaroGlobalVar* I) {
    // Each pass moves the trace three decimal digits to the left, so order and values can both be
    // read from it. Counter values 1, 5, 9 give 1, then 1005, then 1005009.
    return B.List({B.Assign(T, B.Op(op_Plus, B.Op(op_Multiply, B.Var(T), B.Int(1000)), B.Var(I))),
                   B.Assign(N, B.Op(op_Plus, B.Var(N), B.Int(1)))});
  }
  // The cases of a test share one emitter and the same globals, so old code and old sums must go
  // before the next loop is compiled.
  void Reset() {
    C.Emitter()->Reset();
    *static_cast<int64_t*>(T->Ptr()) = 0;
    *static_cast<int64_t*>(N->Ptr()) = 0;
  }
};

TEST_F(TreeLoops, ForToAndDownto) {
  struct Case {
    int64_t from, to, step;  // step 0: none
    ELoopType type;
    int64_t trace, passes;
    bool elseRuns;
  };
  // The limit need not be hit exactly: from 1 to 10 by 4 the counter takes 1, 5 and 9, and 13
  // would be past the end, so there are three passes. The else branch is expected just where the
  // start already lies beyond the limit.
  const Case cases[] = {
      {1, 10, 2, loopUp, 1003005007009, 5, false},
      {1, 10, 4, loopUp, 1005009, 3, false},
      {10, 1, 0, loopUp, 0, 0, true},
      {1, 10, 0, loopDown, 0, 0, true},
      {3, 1, 0, loopDown, 3002001, 3, false},
      {1, 3, 0, loopUp, 1002003, 3, false},
  };
  TZaroGlobalVar* i = B.Global(ltInt64, "i");
  TZaroGlobalVar* e = B.Global(ltInt64, "e");
  for (const Case& k : cases) {
    // Reset knows only t and n, so the else marker e is cleared separately.
    Reset();
    *static_cast<int64_t*>(e->Ptr()) = 0;
    auto* f = new TZaroTree_For(&C, &B.At);
    f->LoopType = k.type;
    // The counter is passed as an assignment, which carries both the variable and its start value.
    f->SetCounter(B.Assign(i, B.Int(k.from)));
    f->SetLimit(B.Int(k.to));
    // Without a call to SetStep the loop has to count by one on its own.
    if (k.step) f->SetStep(B.Int(k.step));
    f->SetBody(Body(i));
    f->SetElse(B.Assign(e, B.Int(1)));
    CompileAndRun(C, f);
    EXPECT_EQ(ValueOf<int64_t>(T), k.trace) << k.from << " " << k.to;
    EXPECT_EQ(ValueOf<int64_t>(N), k.passes) << k.from << " " << k.to;
    EXPECT_EQ(ValueOf<int64_t>(e), k.elseRuns ? 1 : 0) << k.from << " " << k.to;
    delete f;
  }
}

// Counters at the end of their type's range stop there instead of wrapping.
TEST_F(TreeLoops, ForAtTheCounterTypesLimit) {
  struct Case {
    EZaroBaseType type;
    int64_t from, to;
    ELoopType dir;
    int64_t passes;
  };
  // From 0 to 255 an 8-bit counter passes through 256 values. Stepping on after 255 would bring it
  // back to 0, which is still within the limit, and the loop would not end.
  const Case cases[] = {
      {ltUInt8, 250, 255, loopUp, 6},
      {ltUInt8, 0, 255, loopUp, 256},
      {ltUInt8, 5, 0, loopDown, 6},
      {ltInt64, INT64_MAX - 2, INT64_MAX, loopUp, 3},
      {ltInt64, INT64_MIN + 2, INT64_MIN, loopDown, 3},
  };
  for (const Case& k : cases) {
    Reset();
    // The name joins the start value and a flag for the type, as in b2501 for 250 in ltUInt8, so
    // each row has a counter of its own.
    TZaroGlobalVar* b = B.Global(k.type, "b" + std::to_string(k.from) + std::to_string(k.type == ltUInt8));
    auto* f = new TZaroTree_For(&C, &B.At);
    f->LoopType = k.dir;
    f->SetCounter(B.Assign(b, B.Int(k.from)));
    f->SetLimit(B.Int(k.to));
    // Only the passes are counted here; the trace of the other test would overflow long before 256
    // passes.
    f->SetBody(B.Assign(N, B.Op(op_Plus, B.Var(N), B.Int(1))));
    CompileAndRun(C, f);
    EXPECT_EQ(ValueOf<int64_t>(N), k.passes) << k.from << " " << k.to;
    delete f;
  }
}

// Steps that would pass the end of the counter's type, and 64-bit loops
// whose distance from counter to limit does not fit a signed 64-bit value.
TEST_F(TreeLoops, ForStepsNearTheCounterTypesLimit) {
  TZaroGlobalVar* st = B.Global(ltInt64, "st");  // a step that is not constant
  struct Case {
    EZaroBaseType type;
    // Kept as text because 18446744073709551615 does not fit the signed 64-bit fields used
    // elsewhere.
    const char *from, *to;
    ELoopType dir;
    int64_t step;
    bool varStep;
    int64_t passes;
  };
  // With a step of 2^62 from -5 the counter takes -5, 2^62 - 5 and 2^63 - 5; one more step would
  // pass the signed range, so three passes are right. Downward from 2^63 - 1 it takes 2^63 - 1,
  // 2^62 - 1, -1 and -2^62 - 1, which makes four.
  const Case cases[] = {
      {ltUInt8, "250", "255", loopUp, 4, false, 2},  // 250, 254
      {ltUInt8, "250", "255", loopUp, 4, true, 2},
      {ltUInt8, "5", "0", loopDown, 4, true, 2},  // 5, 1
      {ltInt64, "1", "10", loopUp, 4, true, 3},   // 1, 5, 9
      {ltInt64, "-5", "9223372036854775807", loopUp, int64_t{1} << 62, false, 3},
      {ltInt64, "-5", "9223372036854775807", loopUp, int64_t{1} << 62, true, 3},
      {ltInt64, "9223372036854775807", "-9223372036854775808", loopDown, int64_t{1} << 62, false, 4},
      {ltUInt64, "0", "18446744073709551615", loopUp, INT64_MAX, false, 3},
      {ltUInt64, "18446744073709551613", "18446744073709551615", loopUp, 0, false, 3},
  };
  int n = 0;
  for (const Case& k : cases) {
    Reset();
    *static_cast<int64_t*>(st->Ptr()) = k.step;
    TZaroGlobalVar* b = B.Global(k.type, "c" + std::to_string(n++));
    auto* f = new TZaroTree_For(&C, &B.At);
    f->LoopType = k.dir;
    // Text without a sign goes straight to the literal node, which allows the full unsigned range.
    // Negative values are converted first; std::stoll covers them down to the smallest signed
    // value.
    auto lit = [&](const char* T) -> TZaroTree_ExprBase* {
      if (T[0] != '-') return new TZaroTree_Integer(T, &C, &B.At);
      return B.Int(std::stoll(T));
    };
    f->SetCounter(B.Assign(b, lit(k.from)));
    f->SetLimit(lit(k.to));
    // Reading the step from st keeps it unknown at compile time, so the check for passing the end
    // has to happen while the loop runs.
    if (k.step != 0) f->SetStep(k.varStep ? static_cast<TZaroTree_ExprBase*>(B.Var(st)) : B.Int(k.step));
    // The body gives up after 10 passes: a wrapping loop shows as 11.
    auto* body = new TZaroTree_If(&C, &B.At);
    body->SetCondition(B.Op(op_cmp_GreaterThan, B.Var(N), B.Int(9)));
    body->SetBody(new TBreakNode(&C, &B.At));
    // The count is raised before the test, so the break is taken in the pass that brings n to 10.
    // The largest count expected is 4, so a correct loop ends before that.
    f->SetBody(B.List({B.Assign(N, B.Op(op_Plus, B.Var(N), B.Int(1))), body}));
    CompileAndRun(C, f);
    EXPECT_EQ(ValueOf<int64_t>(N), k.passes) << k.from << " " << k.to << " step " << k.step << " " << k.varStep;
    delete f;
  }
}

TEST_F(TreeLoops, ForErrors) {
  // The two positions differ so that the message shows which node is blamed, the counter or the
  // limit.
  TDocPos cAt{5, 5, ""}, lAt{5, 9, ""};
  TZaroGlobalVar* d = B.Global(ltDouble, "d");
  TZaroGlobalVar* i = B.Global(ltInt64, "i");
  {
    auto* f = new TZaroTree_For(&C, &B.At);
    f->SetCounter(new TZaroTree_GlobalVar(d, &C, &cAt));
    f->SetLimit(B.Int(3));
    // Compile needs an open stack scope. It is closed by hand after the error, so the next block
    // starts from the same state.
    C.IncStackInfo(false);
    EXPECT_EQ(MessageOf([&] { (void)f->Compile(); }), "Variable cannot be used for iteration at line 5, column 5");
    C.DecStackInfo(false, false, true);
    delete f;
  }
  {
    auto* f = new TZaroTree_For(&C, &B.At);
    // The counter is valid this time, so the error can come only from the limit, a double.
    f->SetCounter(B.Var(i));
    f->SetLimit(new TZaroTree_GlobalVar(d, &C, &lAt));
    C.IncStackInfo(false);
    EXPECT_EQ(MessageOf([&] { (void)f->Compile(); }), "Invalid evaluation at line 5, column 9");
    C.DecStackInfo(false, false, true);
    delete f;
  }
}

TEST_F(TreeLoops, MethodLayoutAndHints) {
  std::vector<std::string> hints;
  C.OnHint = [&](TZaroCompilerBase*, const std::string& Msg) { hints.push_back(Msg); };
  // Hints depend on this switch as well as on the handler: the second compile below keeps OnHint
  // but turns the switch off.
  C.HasHintDefine = true;
  auto* frame = new TZaroStackInfo(false, false, nullptr, true);
  TDocPos xAt{3, 5, ""}, pAt{2, 9, ""}, rAt{2, 20, ""};
  // Gives a frame variable the position that its hint is expected to quote.
  auto add = [&](TZaroStackVar* v, const TDocPos& at) { v->_DocPos = at; return v; };
  add(frame->AddVar(zrtNormal, C.T(ltInt64), "p", false), pAt);
  add(frame->AddVar(zrtVar, C.T(ltInt64), "Result", false), rAt);
  add(frame->AddVar(C.T(ltInt64), "x"), xAt);
  // This variable and the next are as unused as x, yet no hint is expected for them: one has a
  // name starting with an exclamation mark, the other is marked duIgnore.
  frame->AddVar(C.T(ltInt64), "!hidden");
  TZaroStackVar* ign = frame->AddVar(C.T(ltInt64), "ignored");
  ign->Used = duIgnore;
  auto* mType = C.T(ltPointer);
  auto* mVar = new TZaroGlobalVar(mType, true, true, "m", nullptr, nullptr);
  C.AddGlobalDecl(mVar);
  auto* m = new TZaroTree_Method(mVar, frame, &C, &B.At);
  // An empty body, so no parameter is read and Result is not set.
  auto* body = B.List({});
  m->SetStatements(body);
  C.IncStackInfo(true);
  // Marks where the routine's code begins, so that only its own instructions are read back.
  const int32_t start = C.Emitter()->CodeLen();
  (void)m->Compile();
  const auto code = ReadCode(*C.Emitter(), start);
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code.front().Name(), "ocJmpR");
  // The skip jump lands behind the routine.
  EXPECT_EQ(code.front().Pos + code.front().SField("OFFSET"), C.Emitter()->CodeLen());
  // The variable holds the entry point, which is the instruction right behind the skip jump and
  // not the jump itself.
  EXPECT_EQ(*static_cast<TCodePos*>(mVar->Ptr()), static_cast<TCodePos>(code[1].Pos));
  C.DecStackInfo(false, true, true);
  const std::vector<std::string> expected = {"Parameter \"p\" not used at line 2, column 9",
                                             "Result not set at line 2, column 20",
                                             "Variable \"x\" not used at line 3, column 5"};
  EXPECT_EQ(hints, expected);
  // The routine's value follows code deleted before it.
  const auto entry = *static_cast<TCodePos*>(mVar->Ptr());
  // Removing one unit at the start of the code moves the routine down by one, and the stored entry
  // must move with it or calls would land in the wrong place.
  C.Emitter()->Delete(0, 1);
  EXPECT_EQ(*static_cast<TCodePos*>(mVar->Ptr()), entry - 1);
  // Without the hint define the same routine gives no hint.
  hints.clear();
  C.HasHintDefine = false;
  C.Emitter()->Reset();
  C.IncStackInfo(true);
  (void)m->Compile();
  C.DecStackInfo(false, true, true);
  EXPECT_TRUE(hints.empty());
  delete m;
}

}  // namespace
}  // namespace vantrel::test
