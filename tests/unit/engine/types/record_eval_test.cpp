// Emitted code of records and unions, read back from the code: field
// access on operands, assignment and comparison as one integer, through
// "!move" / "!cmp" or field by field, and finalisation field by field.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/engine_layout.h"
#include "engine/base/exceptions.h"
#include "engine/types/record_types.h"
#include "engine/types/string_types.h"
#include "rtl/strings.h"
#include "types_test_util.h"

namespace vantrel::test {
namespace {

// Checks the code emitted for record and union operations by reading the instructions back instead
// of running them. The fixture opens a stack frame for operands, and a test calls Eval and
// compares the instruction names from Procs with the expected ones. Mark separates the steps: Next
// moves it to the end of the code so far, so that Code and Procs show just what was emitted since.
// Results are released with Spill, after which MaxTempLock tells whether a temporary is still
// held.
class RecordEvalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTypesUnit(); }
  RecordEvalTest() {
    // The block routines are reached through these two names. The calls to them are examined and
    // not executed, so the variables need no routine behind them.
    C.AddGlobalDecl(new TZaroGlobalVar(C.T(ltPointer), true, true, "!move", nullptr, nullptr));
    C.AddGlobalDecl(new TZaroGlobalVar(C.T(ltPointer), true, true, "!cmp", nullptr, nullptr));
    Frame = C.IncStackInfo(false);
  }
  // The reset runs in the destructor body, before the members, C among them, are destroyed.
  ~RecordEvalTest() override { C.Reset(false); }

  TestCompiler C;
  TZaroStackInfo* Frame = nullptr;
  int32_t Mark = 0;

  TZaroType* T(EZaroBaseType B) { return C.T(B); }
  TZaroType_Record* Rec(std::vector<std::pair<const char*, EZaroBaseType>> AFields) {
    auto* r = new TZaroType_Record(&C, nullptr, "", nullptr);
    C.AddManagedType(r);
    // Fields land on aligned offsets: an Int32 after a UInt8 leaves 3 bytes of padding, and a
    // Double or a string after a smaller field starts at offset 8.
    for (auto& [n, b] : AFields) r->AddField(T(b), n, 8);
    return r;
  }
  TResVar Var(TZaroType* AType, const char* AName) { return Op(Frame->AddVar(AType, AName)); }
  std::vector<TInstr> Code() { return ReadCode(*C.Emitter(), Mark); }
  std::vector<std::string> Procs() {
    std::vector<std::string> r;
    // Evaluation instructions are listed by the routine they carry, which names operator and
    // operand types. Others, such as jumps and calls, are listed by their opcode name.
    for (const TInstr& i : Code()) r.push_back(i.Name().rfind("ocEval", 0) == 0 ? i.ProcName() : i.Name());
    return r;
  }
  // Gives the highest lock count among the frame's temporaries, so 0 means that none is still in
  // use.
  int32_t MaxTempLock() {
    int32_t m = 0;
    for (int32_t k = 0; k < Frame->GetVarCount(); ++k)
      if (auto* t = dynamic_cast<TZaroStackTempVar*>(Frame->GetVar(k))) m = std::max(m, t->Lock());
    return m;
  }
  // Counts the names that begin with APrefix; rfind with position 0 can match at the start only.
  static int Count(const std::vector<std::string>& L, const std::string& APrefix) {
    int n = 0;
    for (const std::string& s : L) n += s.rfind(APrefix, 0) == 0;
    return n;
  }
  void Next() { Mark = C.Emitter()->CodeLen(); }
};

TEST_F(RecordEvalTest, EightBytesAsOneInteger) {
  TZaroType_Record* r = Rec({{"a", ltInt32}, {"b", ltInt32}});
  TResVar x = Var(r, "x"), y = Var(r, "y");
  TResVar dest = NULLRESVAR;
  // Assignment answers with the left operand itself, so no temporary is needed for its result.
  EXPECT_EQ(r->Eval(op_Assign, dest, x, y, {}, nullptr), x);
  EXPECT_EQ(Procs(), (std::vector<std::string>{"ZREUINT64_ASGN_UINT64"}));
  const std::pair<EOperator, const char*> cmps[] = {{op_cmp_Equal, "ZREUINT64_EQ_UINT64"},
                                                     {op_cmp_NotEqual, "ZREUINT64_NEQ_UINT64"}};
  for (auto& [op, name] : cmps) {
    Next();
    // The destination is cleared before each operator so that Eval chooses the place of the result
    // anew.
    dest = NULLRESVAR;
    TResVar b = r->Eval(op, dest, x, y, {}, nullptr);
    EXPECT_EQ(Procs(), (std::vector<std::string>{name}));
    EXPECT_EQ(b.VarType->BaseType(), ltLongBool);
    b.Spill(1);
  }
}

// Twelve bytes do not fit one integer, so the whole record goes through a block routine: three
// like address instructions, then the imported call.
TEST_F(RecordEvalTest, TwelveBytesThroughTheBlockRoutines) {
  TZaroType_Record* r = Rec({{"a", ltInt32}, {"b", ltInt32}, {"c", ltInt32}});
  TResVar x = Var(r, "x"), y = Var(r, "y");
  TResVar dest = NULLRESVAR;
  r->Eval(op_Assign, dest, x, y, {}, nullptr);
  std::vector<std::string> p = Procs();
  ASSERT_EQ(p.size(), 4u) << ::testing::PrintToString(p);
  EXPECT_NE(p[0].find("ADDR"), std::string::npos) << p[0];
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
  EXPECT_EQ(p[3].rfind("ocInvokeImported_", 0), 0u) << p[3];

  Next();
  dest = NULLRESVAR;
  TResVar eq = r->Eval(op_cmp_Equal, dest, x, y, {}, nullptr);
  p = Procs();
  ASSERT_EQ(p.size(), 4u) << ::testing::PrintToString(p);
  EXPECT_EQ(p[3].rfind("ocInvokeImported_", 0), 0u) << p[3];
  EXPECT_EQ(eq.VarType->BaseType(), ltLongBool);
  eq.Spill(1);

  Next();
  dest = NULLRESVAR;
  TResVar ne = r->Eval(op_cmp_NotEqual, dest, x, y, {}, nullptr);
  p = Procs();
  // Inequality is the same four instructions as equality with a negation of the result behind
  // them.
  ASSERT_EQ(p.size(), 5u) << ::testing::PrintToString(p);
  EXPECT_NE(p[4].find("_NOT"), std::string::npos) << p[4];
  ne.Spill(1);
  EXPECT_EQ(MaxTempLock(), 0);

  // A left operand on the stack is assigned field by field.
  Next();
  // An operand on the stack is built by hand here, with its type set and marked as a variable.
  TResVar onStack = STACKRESVAR;
  onStack.VarType = r;
  onStack.VarPos.SetForceVariable(true);
  dest = NULLRESVAR;
  r->Eval(op_Assign, dest, onStack, y, {}, nullptr);
  p = Procs();
  EXPECT_EQ(Count(p, "ocInvokeImported"), 0) << ::testing::PrintToString(p);
  // One assignment for each of the three Int32 fields, and no call.
  EXPECT_EQ(p.size(), 3u) << ::testing::PrintToString(p);
}

TEST_F(RecordEvalTest, BlockRoutinesCarryTheRecordsDeclarationPosition) {
  TDocPos declared{42, 7, "types.p"};
  auto* r = new TZaroType_Record(&C, nullptr, "TRec", &declared);
  C.AddManagedType(r);
  for (const char* n : {"a", "b", "c"}) r->AddField(T(ltInt32), n, 8);
  TResVar x = Var(r, "x"), y = Var(r, "y");
  TDocPos expr{3, 5, "a.p"};
  TResVar dest = NULLRESVAR;
  r->Eval(op_Assign, dest, x, y, {}, &expr);
  dest = NULLRESVAR;
  TResVar ne = r->Eval(op_cmp_NotEqual, dest, x, y, {}, &expr);
  ne.Spill(1);
  std::vector<TInstr> code = Code();
  // Four instructions for the assignment and five for the inequality, as counted in the test
  // before.
  ASSERT_EQ(code.size(), 9u);
  if (EngineKeepsPositions()) {
    const auto* base = static_cast<const uint8_t*>(C.Emitter()->Code());
    // The line number is read as 32 bits at byte 4 of the instruction. It must be 42, from the
    // record's declaration, and not 3, from the expression passed to Eval.
    for (const TInstr& i : code) EXPECT_EQ(VmLoad<uint32_t>(base + i.Pos + 4), 42u) << i.Name();
  }
}

TEST_F(RecordEvalTest, PaddingForcesFieldByFieldComparison) {
  TZaroType_Record* r = Rec({{"a", ltUInt8}, {"b", ltInt32}});
  // The byte, 3 bytes of padding and the Int32 make 8 bytes in all, which is why assignment can
  // still move the record as one integer.
  ASSERT_EQ(r->GetPadding(), 3);
  TResVar x = Var(r, "x"), y = Var(r, "y");
  TResVar dest = NULLRESVAR;
  r->Eval(op_Assign, dest, x, y, {}, nullptr);
  EXPECT_EQ(Procs(), (std::vector<std::string>{"ZREUINT64_ASGN_UINT64"}));

  Next();
  dest = NULLRESVAR;
  // Padding may hold different bytes in two records whose fields are equal, so comparing the whole
  // integer could wrongly report a difference. Copying the padding does no such harm.
  TResVar b = r->Eval(op_cmp_Equal, dest, x, y, {}, nullptr);
  std::vector<TInstr> code = Code();
  std::vector<std::string> p = Procs();
  ASSERT_EQ(p.size(), 4u) << ::testing::PrintToString(p);
  EXPECT_NE(p[0].find("_EQ_"), std::string::npos);
  EXPECT_EQ(p[1].rfind("ocJmpRIfNot", 0), 0u);
  EXPECT_NE(p[2].find("_EQ_"), std::string::npos);
  EXPECT_EQ(p[3].rfind("ocJmpRIfNot", 0), 0u);
  // Both jumps land at the end of the comparison.
  const int32_t end = C.Emitter()->CodeLen();
  for (int k : {1, 3}) {
    const TInstr& j = code[static_cast<std::size_t>(k)];
    // The distance is found under one of two field names, depending on the jump instruction. It
    // counts from the start of the jump, so Pos plus distance is the landing place.
    int32_t d = static_cast<int32_t>(j.Field(j.Has("JMP") ? "JMP" : "OFFSET"));
    EXPECT_EQ(j.Pos + d, end);
  }
  EXPECT_EQ(b.VarType->BaseType(), ltLongBool);
  // Control reaches the end from either jump or by falling through, so the result has to lie in a
  // variable that holds the same answer on all three paths.
  EXPECT_EQ(b.MemPos(), mpVar);
  b.Spill(1);
  EXPECT_EQ(MaxTempLock(), 0);
}

TEST_F(RecordEvalTest, ManagedFieldsAndCompatibleRecords) {
  // A string field holds a counted reference, so a plain block copy would duplicate it without
  // counting. The record is therefore assigned with one instruction per field.
  TZaroType_Record* r = Rec({{"n", ltInt32}, {"s", ltAnsiString}});
  TResVar x = Var(r, "x"), y = Var(r, "y");
  TResVar dest = NULLRESVAR;
  r->Eval(op_Assign, dest, x, y, {}, nullptr);
  std::vector<std::string> p = Procs();
  EXPECT_EQ(p.size(), 2u) << ::testing::PrintToString(p);
  EXPECT_EQ(Count(p, "ZREASTRING_ASGN_ASTRING"), 1) << ::testing::PrintToString(p);

  // Same names, an Int64 field against an Int32 one: converted field by field.
  Next();
  TZaroType_Record* wide = Rec({{"n", ltInt64}, {"s", ltAnsiString}});
  TResVar w = Var(wide, "w");
  dest = NULLRESVAR;
  wide->Eval(op_Assign, dest, w, x, {}, nullptr);
  p = Procs();
  EXPECT_EQ(Count(p, "ZREINT64_ASGN_INT32"), 1) << ::testing::PrintToString(p);
  // A name differing in case only: no record rule.
  TZaroType_Record* other = Rec({{"N", ltInt32}, {"s", ltAnsiString}});
  EXPECT_EQ(r->EvalRes(op_Assign, static_cast<TZaroType*>(other), {}), nullptr);
  EXPECT_EQ(MaxTempLock(), 0);
}

// Both fields share the same 8 bytes. Assignment copies them whole, while comparison tests the
// Int32 and the Double in turn, with one jump after each.
TEST_F(RecordEvalTest, UnionsAssignWholeAndCompareByField) {
  auto* u = new TZaroType_Union(&C, nullptr, "", nullptr);
  C.AddManagedType(u);
  u->AddField(T(ltInt32), "a", 8);
  u->AddField(T(ltDouble), "b", 8);
  TResVar x = Var(u, "x"), y = Var(u, "y");
  TResVar dest = NULLRESVAR;
  u->Eval(op_Assign, dest, x, y, {}, nullptr);
  EXPECT_EQ(Procs(), (std::vector<std::string>{"ZREUINT64_ASGN_UINT64"}));
  Next();
  dest = NULLRESVAR;
  TResVar b = u->Eval(op_cmp_Equal, dest, x, y, {}, nullptr);
  EXPECT_EQ(Count(Procs(), "ocJmpRIfNot"), 2);
  b.Spill(1);
}

TEST_F(RecordEvalTest, FieldAccessOnOperands) {
  TZaroType_Record* r = Rec({{"a", ltUInt8}, {"b", ltDouble}});
  TFieldName b(C, "b");
  // A frame variable: the offset moves.
  TResVar x = Var(r, "x");
  TResVar dest = NULLRESVAR;
  TResVar f = r->Eval(op_Dot, dest, x, b.Operand(), {}, nullptr);
  EXPECT_EQ(f.VarType, T(ltDouble));
  // Access to a field of a frame variable keeps the variable and adds the field's offset, here 8
  // because the Double is aligned after the UInt8.
  EXPECT_EQ(f.StackVar(), x.StackVar());
  EXPECT_EQ(f.VarPos.Offset, x.VarPos.Offset + 8);
  // A temporary gains a lock for the field operand.
  TResVar t = Op(C.GetTempVar(r, 1));
  TResVar ft = r->Eval(op_Dot, dest, t, b.Operand(), {}, nullptr);
  // The record operand and the field operand refer to the same temporary and hold one lock each,
  // so both must be spilled before it is free.
  EXPECT_EQ(MaxTempLock(), 2);
  ft.Spill(1);
  t.Spill(1);
  EXPECT_EQ(MaxTempLock(), 0);
  // A global: a view at the field's offset, with the record's flags.
  std::unique_ptr<TZaroGlobalVar> g(r->NewGlobalVar("g", nullptr));
  g->SetConstant(true);
  TResVar fg = r->Eval(op_Dot, dest, Op(g.get()), b.Operand(), {}, nullptr);
  ASSERT_NE(fg.GlobalVar(), nullptr);
  // The view points into the storage of g, so it is valid only as long as g lives.
  EXPECT_EQ(fg.GlobalVar()->Ptr(), static_cast<char*>(g->Ptr()) + 8);
  EXPECT_TRUE(fg.GetConstant());
  // Nothing was emitted for the frame variable, the temporary or the global: reaching a field is
  // settled while compiling.
  EXPECT_EQ(C.Emitter()->CodeLen(), 0);
  // Any other place.
  TResVar none = NULLRESVAR;
  // This operand has a type but no place, so there is nothing to add the offset to.
  none.VarType = r;
  EXPECT_EQ(MessageOf([&] { r->Eval(op_Dot, dest, none, b.Operand(), {}, nullptr); }), "It's impossible!");
}

TEST_F(RecordEvalTest, FinalizeFieldByField) {
  TZaroType_Record* r = Rec({{"n", ltInt32}, {"s", ltAnsiString}});
  // At once: the string field of a global is released.
  std::unique_ptr<TZaroGlobalVar> g(r->NewGlobalVar("g", nullptr));
  // The string slot follows the Int32 at offset 8. It is filled and checked first, so that finding
  // it null afterwards proves the release.
  AStrSetText(static_cast<char*>(g->Ptr()) + 8, "held");
  EXPECT_NE(StrSlotGet(static_cast<char*>(g->Ptr()) + 8), nullptr);
  int32_t offset = -1;
  // With false the fields are finalised immediately; with true, as below, the work is passed to
  // the compiler.
  r->Finalize(Op(g.get()), offset, false, nullptr);
  EXPECT_EQ(StrSlotGet(static_cast<char*>(g->Ptr()) + 8), nullptr);
  // Through the compiler: one finalisation per field, at the field's place.
  C.RecordFinalize = true;
  TResVar x = Var(r, "x");
  r->Finalize(x, offset, true, nullptr);
  // The count includes the Int32 field, although it holds nothing to release.
  EXPECT_EQ(C.Finalized.size(), 2u);
  // A stack operand has no fields to reach.
  TResVar s = STACKRESVAR;
  s.VarType = r;
  EXPECT_EQ(MessageOf([&] { r->Finalize(s, offset, true, nullptr); }), "It's impossible!");
  EXPECT_EQ(MaxTempLock(), 0);
}

}  // namespace
}  // namespace vantrel::test
