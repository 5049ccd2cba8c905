// Statement lists, the delayed list, var lists, with, EnsureCompound and the
// control-flow statements, decoded and run on the machine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tree_run_util.h"

namespace vantrel::test {
namespace {

// Checks the statement nodes by decoding the code they emit or by running it. Execution is
// followed through one Int64 global: a marker statement multiplies it by ten and adds its digit,
// so the final number spells out which statements ran and in which order. Trees are compiled
// between IncStackInfo and DecStackInfo, either by the test itself or through CompileAndRun. One
// compiler serves a whole test, so loops over several cases reset the emitter, and set the trace
// back to zero where they run the code.
class TreeStatements : public ::testing::Test {
 protected:
  TreeCompiler C;
  TreeBuilder B{C};
  // t := t * 10 + k: a trace of which statements ran.
  TZaroGlobalVar* T = nullptr;
  // Global returns a zeroed variable, so the first trace starts from nothing. A test that runs
  // code several times has to clear it again itself.
  void SetUp() override { T = B.Global(ltInt64, "t"); }
  // Builds a new tree on each call, which belongs to the node it is attached to or else to the
  // test. K should be a single digit: marks 1, 3 and 2 give 1, then 13, then 132.
  TZaroTree_Base* Mark(int64_t K) {
    return B.Assign(T, B.Op(op_Plus, B.Op(op_Multiply, B.Var(T), B.Int(10)), B.Int(K)));
  }
  int64_t Trace() const { return ValueOf<int64_t>(T); }
  std::vector<std::string> Names(int32_t From = 0) { return OpcodeNames(*C.Emitter(), From); }
};

// Counts DeleteChild calls and records its node.
class TNoteNode : public TZaroTree_Base {
 public:
  using TZaroTree_Base::TZaroTree_Base;
};

TEST_F(TreeStatements, EmptyListAndNilEntries) {
  TZaroTree_StatementList* empty = B.List({});
  C.IncStackInfo(false);
  EXPECT_EQ(empty->Compile(), NULLRESVAR);
  EXPECT_EQ(C.Emitter()->CodeLen(), 0);
  // Nil entries must add no code, so the list has to produce the same opcodes as its only real
  // statement compiled alone.
  TZaroTree_StatementList* withNils = B.List({nullptr, Mark(1), nullptr});
  (void)withNils->Compile();
  // Taken before the Reset below, which discards the code of the list.
  const auto withNilsCode = Names();
  C.Emitter()->Reset();
  TZaroTree_Base* alone = Mark(1);
  (void)alone->Compile();
  EXPECT_EQ(withNilsCode, Names());
  C.DecStackInfo(false, false, true);
  delete empty;
  delete withNils;
  delete alone;
}

TEST_F(TreeStatements, DelayedListFlagsAndDeletion) {
  auto* d = new TZaroTree_DelayedStatementList(&C);
  std::vector<TZaroTree_Base*> s;
  for (int i = 0; i < 5; ++i) {
    s.push_back(new TNoteNode(&C));
    d->AddStatement(s.back(), false, false);
  }
  // Starts at 3 with no usable count, so the flags run to the last entry: 3 and 4 are set, 0 to 2
  // stay clear.
  d->OverrideDelayGlobal(true, true, 3, -1);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(d->Delay(i), i >= 3) << i;
    EXPECT_EQ(d->Global(i), i >= 3) << i;
  }
  // A positive count flags exactly that many.
  d->OverrideDelayGlobal(true, false, 0, 2);
  EXPECT_TRUE(d->Delay(0));
  EXPECT_TRUE(d->Delay(1));
  EXPECT_FALSE(d->Delay(2));
  EXPECT_TRUE(d->Global(3));
  // Clears entries 0 and 1 again, so that only 3 and 4 carry flags when the deletion below shifts
  // them.
  d->OverrideDelayGlobal(false, false, 0, 2);
  // Deleting a statement takes it out of the list, and its flags have to go with it. The flagged
  // entries 3 and 4 move down to 2 and 3; flags left in place would now belong to the wrong
  // statements.
  delete s[1];
  ASSERT_EQ(d->Count(), 4);
  EXPECT_EQ(d->FlagCount(), 4u);
  EXPECT_FALSE(d->Delay(1));
  EXPECT_TRUE(d->Delay(2));
  EXPECT_TRUE(d->Delay(3));
  EXPECT_EQ(d->GlobalCount(true), 2);
  d->AddStatement(nullptr, false, true);
  EXPECT_EQ(d->GlobalCount(true), 2);  // the nil entry is not counted
  // Clean frees the non-nil, non-global entries the list owns.
  d->Clean();
  // Of the five entries left, s[0] and s[2] are neither nil nor global and are freed. The two
  // global ones and the nil entry stay, in their old order.
  EXPECT_EQ(d->Count(), 3);
  EXPECT_EQ(d->Statement(0), s[3]);
  EXPECT_EQ(d->Statement(1), s[4]);
  EXPECT_EQ(d->Statement(2), nullptr);
  delete d;
}

// OverrideDelayGlobal(StartIndex, Count) on a list of 5: exactly Count
// statements; a Count below 1 or reaching past the end flags to the last.
TEST_F(TreeStatements, DelayedListOverrideCounts) {
  struct Case {
    int32_t start, count;
    const char* flagged;  // one mark per statement
  };
  // Start 2 with count 4 would end at entry 5, one past the last, and is cut to 2 to 4. Start 5
  // lies behind the list and flags nothing. A start of -2 counts as 0 and keeps its full count of
  // two.
  const Case cases[] = {
      {3, -1, "...XX"}, {0, 0, "XXXXX"}, {1, 1, ".X..."}, {1, 3, ".XXX."},
      {2, 3, "..XXX"},  {2, 4, "..XXX"}, {4, 99, "....X"}, {5, 1, "....."}, {-2, 2, "XX..."},
  };
  for (const Case& k : cases) {
    auto* d = new TZaroTree_DelayedStatementList(&C);
    for (int i = 0; i < 5; ++i) d->AddStatement(new TNoteNode(&C), false, false);
    d->OverrideDelayGlobal(true, true, k.start, k.count);
    std::string delay, global;
    for (int i = 0; i < 5; ++i) {
      delay += d->Delay(i) ? 'X' : '.';
      global += d->Global(i) ? 'X' : '.';
    }
    EXPECT_EQ(delay, k.flagged) << k.start << ", " << k.count;
    EXPECT_EQ(global, k.flagged) << k.start << ", " << k.count;
    delete d;
  }
}

// The list is compiled in three passes around the main program: undelayed entries first, delayed
// statements after it, and delayed methods once the global frame is closed. Marks 1, 3 and 2
// therefore run in that order and give 132. Mark 4 sits in a method body that nobody calls; if
// control fell into it, the trace would grow by a digit.
TEST_F(TreeStatements, DelayedListCompileOrder) {
  auto* d = new TZaroTree_DelayedStatementList(&C);
  d->AddStatement(Mark(1), false, false);
  d->AddStatement(Mark(2), true, false);
  auto* m = new TZaroTree_Method(nullptr, new TZaroStackInfo(false, false, nullptr, true), &C, &B.At);
  m->SetStatements(B.List({Mark(4)}));
  d->AddStatement(m, true, false);
  TZaroTree_Base* main = Mark(3);
  C.IncStackInfo(true);
  (void)d->Compile(false, ldfAll);
  (void)main->Compile();
  (void)d->Compile(true, ldfStatements);
  C.DecStackInfo(false, true, true);
  (void)d->Compile(true, ldfMethods);
  C.Emitter()->_Op(ocNone, nullptr);
  TRunContext ctx;
  RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
  // Before the main program, the main program, behind it; the body is
  // skipped over.
  EXPECT_EQ(Trace(), 132);
  delete d;
  delete main;
}

TEST_F(TreeStatements, IfLayouts) {
  TZaroGlobalVar* b = B.Global(ltBoolean, "b");
  struct Case {
    bool body, elseBody;
    std::vector<std::string> jumps;  // jumps in order
  };
  // One conditional jump is enough when at most one part exists. With only an else part the test
  // is inverted, so that a true condition skips it. With both parts, a second, unconditional jump
  // takes the end of the body past the else part.
  const Case cases[] = {
      {false, false, {"JmpRIfNot"}},
      {false, true, {"JmpRIf"}},
      {true, true, {"JmpRIfNot", "JmpR"}},
      {true, false, {"JmpRIfNot"}},
  };
  for (const Case& k : cases) {
    C.Emitter()->Reset();
    auto* n = new TZaroTree_If(&C, &B.At);
    n->SetCondition(B.Var(b));
    if (k.body) n->SetBody(Mark(1));
    if (k.elseBody) n->SetElse(Mark(2));
    C.IncStackInfo(false);
    (void)n->Compile();
    C.DecStackInfo(false, false, true);
    std::vector<std::string> jumps;
    const auto code = ReadCode(*C.Emitter());
    for (const TInstr& i : code) {
      const std::string nm = i.Name();
      if (nm.rfind("ocJmpR", 0) != 0) continue;
      // The longer name has to be tested first, because ocJmpRIf is also a prefix of ocJmpRIfNot.
      jumps.push_back(nm.rfind("ocJmpRIfNot", 0) == 0 ? "JmpRIfNot" : nm.rfind("ocJmpRIf", 0) == 0 ? "JmpRIf" : "JmpR");
    }
    EXPECT_EQ(jumps, k.jumps) << k.body << k.elseBody;
    if (!k.body && !k.elseBody) {
      // The conditional jump lands on the instruction right after it.
      ASSERT_EQ(code.size(), 1u);
      // Jump distances count from the start of the jump instruction, so a jump to the next
      // instruction carries its own length and not zero.
      EXPECT_EQ(code[0].SField("OFFSET"), static_cast<int64_t>(EngineInstructionLength(code[0].Op)));
    }
    delete n;
  }
}

TEST_F(TreeStatements, IfRuns) {
  TZaroGlobalVar* b = B.Global(ltBoolean, "b");
  for (int v : {0, 1}) {
    C.Emitter()->Reset();
    *static_cast<uint8_t*>(b->Ptr()) = static_cast<uint8_t>(v);
    *static_cast<int64_t*>(T->Ptr()) = 0;
    auto* n = new TZaroTree_If(&C, &B.At);
    n->SetCondition(B.Var(b));
    n->SetBody(Mark(1));
    n->SetElse(Mark(2));
    CompileAndRun(C, n);
    EXPECT_EQ(Trace(), v ? 1 : 2);
    delete n;
  }
}

TEST_F(TreeStatements, WhileAndRepeatRun) {
  TZaroGlobalVar* i = B.Global(ltInt64, "i");
  {
    // i := 0; while i < 3 do i := i + 1
    auto* w = new TZaroTree_While(&C, &B.At);
    w->SetCondition(B.Op(op_cmp_LessThan, B.Var(i), B.Int(3)));
    w->SetBody(B.Assign(i, B.Op(op_Plus, B.Var(i), B.Int(1))));
    CompileAndRun(C, w);
    EXPECT_EQ(ValueOf<int64_t>(i), 3);
    delete w;
  }
  for (int64_t start : {0, 5}) {
    // while i < 3 do t... else t...: the else part only without a pass.
    C.Emitter()->Reset();
    *static_cast<int64_t*>(i->Ptr()) = start;
    *static_cast<int64_t*>(T->Ptr()) = 0;
    auto* w = new TZaroTree_While(&C, &B.At);
    w->SetCondition(B.Op(op_cmp_LessThan, B.Var(i), B.Int(3)));
    w->SetBody(B.List({B.Assign(i, B.Op(op_Plus, B.Var(i), B.Int(1))), Mark(1)}));
    w->SetElse(Mark(2));
    CompileAndRun(C, w);
    // From 0 the loop makes three passes and leaves 111 without touching the else part. From 5 the
    // condition fails at once and only mark 2 runs.
    EXPECT_EQ(Trace(), start == 0 ? 111 : 2);
    delete w;
  }
  {
    // repeat t... until True: once.
    C.Emitter()->Reset();
    *static_cast<int64_t*>(T->Ptr()) = 0;
    TZaroGlobalVar* yes = B.Global(ltBoolean, "yes");
    *static_cast<uint8_t*>(yes->Ptr()) = 1;
    auto* r = new TZaroTree_Repeat(&C, &B.At);
    r->SetBody(Mark(7));
    r->SetCondition(B.Var(yes));
    CompileAndRun(C, r);
    EXPECT_EQ(Trace(), 7);
    delete r;
  }
}

// A flow statement recorded at its place: asks the nearest owner.
class TFlowNode : public TZaroTree_Base {
 public:
  enum Kind { kBreak, kContinue, kExit };
  TFlowNode(TZaroCompilerBase* C, Kind K, bool Safe, const TDocPos* P) : TZaroTree_Base(C, P), FKind(K), FSafe(Safe) {}
  // Works only once the node is attached, since the receiver is looked up through the parents
  // during compilation. The node emits nothing itself; the owner it finds is handed the offset and
  // this node's position. Exit passes true whatever FSafe says.
  TResVar Compile(int32_t& Offset) override {
    if (FKind == kBreak) FindFlowOwner<IZaroTree_CanBreak>(this)->AddBreakStatement(FSafe, Offset, &_DocPos);
    if (FKind == kContinue) {
      // Continue needs its own walk because a node may implement the interface and still decline.
      // A case without lcoContinueCase does so, and the search goes on to the next parent. If none
      // accepts, nothing is emitted and no error is raised.
      for (TZaroTree_Base* p = Parent(); p; p = p->Parent())
        if (auto* c = dynamic_cast<IZaroTree_CanContinue*>(p); c && c->CanContinue()) {
          c->AddContinueStatement(FSafe, Offset, &_DocPos);
          break;
        }
    }
    if (FKind == kExit) FindFlowOwner<IZaroTree_CanExit>(this)->AddExitStatement(true, Offset, &_DocPos);
    return NULLRESVAR;
  }
  using TZaroTree_Base::Compile;

 private:
  Kind FKind;
  bool FSafe;
};

TEST_F(TreeStatements, ContinueInAWhileElsePartIsRefused) {
  TDocPos at{9, 4, ""};
  TZaroGlobalVar* b = B.Global(ltBoolean, "b");
  auto* w = new TZaroTree_While(&C, &B.At);
  w->SetCondition(B.Var(b));
  w->SetBody(Mark(1));
  w->SetElse(new TFlowNode(&C, TFlowNode::kContinue, false, &at));
  C.IncStackInfo(false);
  // The while statement is found as the receiver but refuses the continue while its else part is
  // compiled. The message carries the position of the continue node, not that of the loop.
  EXPECT_EQ(MessageOf([&] { (void)w->Compile(); }), "Statement not allowed here at line 9, column 4");
  C.DecStackInfo(false, false, true);
  delete w;
}

TEST_F(TreeStatements, BreakLeavesTheLoop) {
  for (bool safe : {false, true}) {
    C.Emitter()->Reset();
    *static_cast<int64_t*>(T->Ptr()) = 0;
    // Both passes register a global with the same compiler, hence the two names.
    TZaroGlobalVar* yes = B.Global(ltBoolean, safe ? "y1" : "y0");
    *static_cast<uint8_t*>(yes->Ptr()) = 1;
    auto* w = new TZaroTree_While(&C, &B.At);
    w->SetCondition(B.Var(yes));
    // The condition stays true, so only the break can end the loop. Mark 2 behind it must not run,
    // which leaves the trace at 1.
    w->SetBody(B.List({Mark(1), new TFlowNode(&C, TFlowNode::kBreak, safe, &B.At), Mark(2)}));
    C.IncStackInfo(true);
    (void)w->Compile();
    ASSERT_EQ(w->BreakStatements().size(), 1u);
    int found = 0;
    // The recorded CodeOffset must be the exact start of one decoded instruction, and that
    // instruction must be the jump for this kind of break: ocJmpSafeR when safe, ocJmpR otherwise.
    for (const TInstr& i : ReadCode(*C.Emitter()))
      if (i.Pos == w->BreakStatements()[0].CodeOffset) {
        EXPECT_EQ(i.Name(), safe ? "ocJmpSafeR" : "ocJmpR");
        ++found;
      }
    EXPECT_EQ(found, 1);
    C.DecStackInfo(false, true, true);
    C.Emitter()->_Op(ocNone, nullptr);
    TRunContext ctx;
    RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
    EXPECT_EQ(Trace(), 1);
    delete w;
  }
}

TEST_F(TreeStatements, TryFrames) {
  struct Case {
    bool except, fin;
    uint32_t second;  // 0: the distance from the handler to the finally part
  };
  const Case cases[] = {{false, true, Try_NoExcept}, {true, false, Try_NoFinally}, {true, true, 0}};
  for (const Case& k : cases) {
    C.Emitter()->Reset();
    auto* t = new TZaroTree_Try(&C, &B.At);
    t->SetBody(Mark(1));
    if (k.except) t->SetExcept(Mark(2));
    if (k.fin) t->SetFinally(Mark(3));
    C.IncStackInfo(false);
    (void)t->Compile();
    C.DecStackInfo(false, false, true);
    const auto code = ReadCode(*C.Emitter());
    ASSERT_FALSE(code.empty());
    ASSERT_EQ(code[0].Name(), "ocIncTry");
    int32_t handler = -1, fin = -1;
    // Finds the places the frame should point to. A handler starts at ocCatchException; without
    // one, the finally part starts at the instruction after ocDecTry.
    for (std::size_t i = 0; i < code.size(); ++i) {
      if (code[i].Name() == "ocCatchException") handler = code[i].Pos;
      if (code[i].Name() == "ocDecTry" && !k.except) fin = code[i + 1].Pos;
    }
    // ocIncTry comes in variants that name their second field differently, so the name is looked
    // up first.
    const uint32_t second = static_cast<uint32_t>(code[0].Field(code[0].Has("JMPFINALLY") ? "JMPFINALLY" : "JMP2"));
    if (k.second != 0) {
      EXPECT_EQ(second, k.second);
      // JMP is relative to the start of ocIncTry. It leads to the handler if there is one and
      // otherwise to the finally part, while the second field holds the constant for the part that
      // is absent.
      EXPECT_EQ(code[0].SField("JMP"), (k.except ? handler : fin) - code[0].Pos);
    } else {
      EXPECT_EQ(code[0].SField("JMP"), handler - code[0].Pos);
      EXPECT_GT(second, 0u);
      EXPECT_LT(second, 0xFFFFFFF0u);
    }
    EXPECT_EQ(code.back().Name(), "ocEndTry");
    delete t;
  }
}

TEST_F(TreeStatements, ExceptThenFinallyRuns) {
  TZaroGlobalVar* z = B.Global(ltInt64, "z");
  auto* t = new TZaroTree_Try(&C, &B.At);
  // The body divides by zero.
  t->SetBody(B.List({Mark(1), B.Assign(z, B.Op(op_DIV, B.Var(z), B.Var(z))), Mark(9)}));
  t->SetExcept(Mark(2));
  t->SetFinally(Mark(3));
  CompileAndRun(C, t);
  // z is zero, so the division raises after mark 1. Mark 9 is skipped, the handler adds 2 and the
  // finally part 3, which makes 123.
  EXPECT_EQ(Trace(), 123);
  delete t;
}

TEST_F(TreeStatements, Case) {
  TZaroGlobalVar* x = B.Global(ltInt64, "x");
  // Each pass deletes its tree after running it, so every value gets a newly built one.
  auto build = [&] {
    auto* c = new TZaroTree_Case(&C, &B.At);
    c->SetCondition(B.Var(x));
    auto* a1 = new TZaroTree_MultiIf(nullptr, &C, &B.At);
    a1->AddValue(B.Int(1));
    a1->SetBody(Mark(1));
    auto* a2 = new TZaroTree_MultiIf(nullptr, &C, &B.At);
    auto* r = new TZaroTree_Range(&C, &B.At);
    r->SetLo(B.Int(3));
    r->SetHi(B.Int(5));
    a2->AddValue(r);
    a2->SetBody(Mark(2));
    auto* a3 = new TZaroTree_MultiIf(nullptr, &C, &B.At);
    a3->AddValue(B.Int(7));
    a3->SetBody(Mark(3));
    c->AddField(a1);
    c->AddField(a2);
    c->AddField(a3);
    c->SetElse(Mark(4));
    return c;
  };
  // Covers both ends and the middle of the range 3 to 5, the single values 1 and 7, and the gaps:
  // 2 and 6 match no arm and reach the else part with mark 4.
  const std::pair<int64_t, int64_t> cases[] = {{1, 1}, {3, 2}, {5, 2}, {4, 2}, {7, 3}, {6, 4}, {2, 4}};
  for (auto [value, arm] : cases) {
    C.Emitter()->Reset();
    *static_cast<int64_t*>(x->Ptr()) = value;
    *static_cast<int64_t*>(T->Ptr()) = 0;
    TZaroTree_Case* c = build();
    CompileAndRun(C, c);
    EXPECT_EQ(Trace(), arm) << value;
    delete c;
  }
}

TEST_F(TreeStatements, CaseWithoutArms) {
  TZaroGlobalVar* x = B.Global(ltInt64, "x");
  auto* c = new TZaroTree_Case(&C, &B.At);
  c->SetCondition(B.Var(x));
  c->SetElse(Mark(4));
  CompileAndRun(C, c);
  EXPECT_EQ(Trace(), 4);
  delete c;
  C.Emitter()->Reset();
  auto* none = new TZaroTree_Case(&C, &B.At);
  // With neither arms nor an else part not even the condition is compiled, although this one is an
  // addition that would need code.
  none->SetCondition(B.Op(op_Plus, B.Var(x), B.Int(1)));
  C.IncStackInfo(false);
  (void)none->Compile();
  EXPECT_EQ(C.Emitter()->CodeLen(), 0);
  C.DecStackInfo(false, false, true);
  delete none;
}

// With lcoContinueCase, continue leaves its arm and enters the body of the next one without
// testing that arm's value. Value 1 runs mark 1, skips 9 and goes on with mark 2, giving 12. In
// the last arm continue ends the case, so 8 never runs and value 2 gives 2.
TEST_F(TreeStatements, ContinueCase) {
  TZaroGlobalVar* x = B.Global(ltInt64, "x");
  C.Options.Include(lcoContinueCase);
  for (int64_t value : {1, 2}) {
    C.Emitter()->Reset();
    *static_cast<int64_t*>(x->Ptr()) = value;
    *static_cast<int64_t*>(T->Ptr()) = 0;
    auto* c = new TZaroTree_Case(&C, &B.At);
    c->SetCondition(B.Var(x));
    auto* a1 = new TZaroTree_MultiIf(nullptr, &C, &B.At);
    a1->AddValue(B.Int(1));
    a1->SetBody(B.List({Mark(1), new TFlowNode(&C, TFlowNode::kContinue, false, &B.At), Mark(9)}));
    auto* a2 = new TZaroTree_MultiIf(nullptr, &C, &B.At);
    a2->AddValue(B.Int(2));
    a2->SetBody(B.List({Mark(2), new TFlowNode(&C, TFlowNode::kContinue, false, &B.At), Mark(8)}));
    c->AddField(a1);
    c->AddField(a2);
    CompileAndRun(C, c);
    EXPECT_EQ(Trace(), value == 1 ? 12 : 2) << value;
    delete c;
  }
  C.Options.Exclude(lcoContinueCase);
  TZaroTree_Case plain(&C);
  EXPECT_FALSE(plain.CanContinue());
}

TEST_F(TreeStatements, EnsureCompound) {
  // The last argument decides what happens to a missing statement: true lets null through, false
  // creates an empty list without a source position.
  EXPECT_EQ(EnsureCompound(&C, nullptr, true), nullptr);
  TZaroTree_StatementList* fresh = EnsureCompound(&C, nullptr, false);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->Count(), 0);
  EXPECT_EQ(fresh->GetDocPos(), NullDocPos);
  EXPECT_EQ(EnsureCompound(&C, fresh, false), fresh);
  delete fresh;
  auto* p = new TZaroTree_While(&C, &B.At);
  TZaroTree_Base* s = Mark(1);
  p->SetBody(s);
  // The new list takes over the parent of the statement it wraps and becomes that statement's
  // parent. The test then stores it as the loop's body itself.
  TZaroTree_StatementList* l = EnsureCompound(&C, s, false);
  EXPECT_EQ(l->Parent(), p);
  ASSERT_EQ(l->Count(), 1);
  EXPECT_EQ(l->Statement(0), s);
  EXPECT_EQ(s->Parent(), l);
  p->SetBody(l);
  delete p;
}

TEST_F(TreeStatements, VarList) {
  TZaroGlobalVar* a = B.Global(ltInt64, "a");
  TZaroGlobalVar* b = B.Global(ltInt64, "b");
  auto* k = C.T(ltInt64)->NewGlobalVarP(nullptr, "k", nullptr);
  k->SetConstant(true);
  C.AddGlobalDecl(k);
  auto* v = new TZaroTree_VarList(&C, &B.At);
  v->AddVar({a, B.Int(1)});
  v->AddVar({b, nullptr});
  v->AddVar({k, B.Int(5)});
  CompileAndRun(C, v);
  // Variables with an initial value leave the list when it is compiled and become assignments.
  // Only b, which has none, is still listed.
  ASSERT_EQ(v->Vars().size(), 1u);
  EXPECT_EQ(v->Vars()[0].VarDecl, b);
  EXPECT_EQ(ValueOf<int64_t>(a), 1);
  // The initial value reaches k although it is constant, and the constant flag is set again after
  // compilation.
  EXPECT_EQ(ValueOf<int64_t>(k), 5);
  EXPECT_TRUE(k->GetConstant());
  delete v;
}

TEST_F(TreeStatements, WithSlotsKeepTheirAddresses) {
  auto* w = new TZaroTree_With(&C, &B.At);
  TZaroTree_Integer src("0", &C);
  // An Int32 expression has no members.
  TDocPos at{4, 4, ""};
  EXPECT_EQ(MessageOf([&] { w->AddWith(new TZaroTree_Integer("1", &C, &at)); }),
            "Invalid with-reference at line 4, column 4");
  // The refused expression still occupies an entry, so slot 0 exists although AddWith raised an
  // error.
  EXPECT_EQ(w->WithList().size(), 1u);
  const TResVar* slot0 = &w->Slot(0);
  // Declaration records keep pointers to slots, so a growing list must not move them. A hundred
  // more entries, each refused like the first, would expose storage that relocates.
  for (int i = 0; i < 100; ++i) MessageOf([&] { w->AddWith(B.Int(i)); });
  EXPECT_EQ(&w->Slot(0), slot0);
  delete w;
}

}  // namespace
}  // namespace vantrel::test
