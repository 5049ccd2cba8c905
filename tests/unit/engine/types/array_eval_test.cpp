// Emitted code of arrays and strings: indexing through the element's
// address, static array copies (one integer, "!move", the element loop),
// the finalisation loop, string copy on write, short string capacities and
// the tree-built dynamic array operations through a recording stand-in that
// releases locks as the tree nodes would.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/types/array_types.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/string_types.h"
#include "engine/types/tree_operations.h"
#include "types_test_util.h"

namespace vantrel::test {
namespace {

// Records the operations and releases the locks handed over, as the tree
// nodes do after they consumed their operands.
class RecordingTree : public TTreeOperations {
 public:
  // Names in call order. Where the type of an operand matters it follows a colon, so a test can
  // also see which type arrived, as in "_RangeCheck:Int16".
  std::vector<std::string> Calls;
  void SetLength(TZaroCompilerBase*, const TResVar& V, const TResVar& L, int32_t&, const TDocPos*) override {
    Calls.push_back("SetLength");
    V.DecLock(1);
    L.DecLock(1);
  }
  void UniqueString(TZaroCompilerBase*, const TResVar& V, int32_t&, const TDocPos*) override {
    Calls.push_back("UniqueString");
    V.DecLock(1);
  }
  // The numbers in these overrides are the locks the caller took on each operand for the
  // operation, here two on the array and one on the index. They have to agree with the array
  // types' code, or MaxTempLock no longer returns to the expected value.
  void RangeCheck(TZaroCompilerBase*, const TResVar& V, const TResVar& I, int32_t&, const TDocPos*) override {
    Calls.push_back("_RangeCheck:" + TypeNameOf(I.VarType));
    V.DecLock(2);
    I.DecLock(1);
  }
  void ReleaseOtherArray(TZaroCompilerBase*, const TResVar& L, const TResVar& R, int32_t&, const TDocPos*) override {
    Calls.push_back("ReleaseOtherArray");
    L.DecLock(2);
    R.DecLock(1);
  }
  void AssignFromStatic(TZaroCompilerBase*, const TResVar& L, const TResVar& R, int32_t&, const TDocPos*) override {
    Calls.push_back("AssignFromStatic:" + TypeNameOf(R.VarType));
    L.DecLock(2);
    R.DecLock(1);
  }
  // Drops three locks from the result, one more than Concat does, and one from the appended
  // element.
  void Append(TZaroCompilerBase*, const TResVar& R, const TResVar& E, int32_t&, const TDocPos*) override {
    Calls.push_back("Append:" + TypeNameOf(E.VarType));
    R.DecLock(3);
    E.DecLock(1);
  }
  // Only the result is released. The right operand is left alone, so its lock remains the caller's
  // business.
  void Concat(TZaroCompilerBase*, const TResVar& R, const TResVar&, int32_t&, const TDocPos*) override {
    Calls.push_back("Concat");
    R.DecLock(2);
  }
};

// Calls Eval and Finalize on the types directly, without a tree, and inspects the instructions
// they emit. Nothing is run, so variables need only a type and a place in the frame. The
// constructor opens that frame, and the recorder takes the place of the real tree operations for
// the lifetime of the fixture.
class ArrayEvalTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTypesUnit(); }
  ArrayEvalTest() {
    // Takes ownership of the type. It fills only an empty place and deletes the new object
    // otherwise, so base types the compiler already has are kept.
    auto base = [this](EZaroBaseType B, TZaroType* T) {
      if (C.BaseTypes[B] == nullptr)
        C.BaseTypes[B] = T;
      else
        delete T;
    };
    base(ltBoolean, new TZaroType_Boolean(&C, "Boolean", nullptr));
    base(ltLongBool, new TZaroType_LongBool(&C, "LongBool", nullptr));
    base(ltAnsiString, new TZaroType_AnsiString(&C, "AnsiString", nullptr));
    base(ltUnicodeString, new TZaroType_UnicodeString(&C, "UnicodeString", nullptr));
    base(ltShortString, new TZaroType_ShortString(&C, 255, "ShortString", nullptr));
    // Array code refers to these routines by name, so globals must exist for them. They need no
    // value because the code is never run.
    C.AddGlobalDecl(new TZaroGlobalVar(C.T(ltPointer), true, true, "!move", nullptr, nullptr));
    C.AddGlobalDecl(new TZaroGlobalVar(C.T(ltPointer), true, true, "!cmp", nullptr, nullptr));
    Frame = C.IncStackInfo(false);
  }
  ~ArrayEvalTest() override {
    // The compiler is reset while the recorder is still installed and alive. The previous
    // operations are put back last, since the global pointer would otherwise outlast Tree.
    C.Reset(false);
    SetZaroTreeOperations(FOldTree);
  }

  TestCompiler C;
  TZaroStackInfo* Frame = nullptr;
  RecordingTree Tree;
  // Must stay below Tree, whose address it installs. Being an initialiser, it runs before the
  // constructor body and keeps the previous operations for the destructor.
  TTreeOperations* FOldTree = SetZaroTreeOperations(&Tree);

  TZaroType* T(EZaroBaseType B) { return C.T(B); }
  template <typename X>
  X* Own(X* A) {
    // The compiler owns the type from here on, so tests must not delete it.
    C.AddManagedType(A);
    return A;
  }
  TResVar Var(TZaroType* AType, const char* AName) { return Op(Frame->AddVar(AType, AName)); }
  int32_t Mark = 0;
  // Moves the start of decoding to the current end of the code, so that Code and Procs show only
  // what the next step emits.
  void Next() { Mark = C.Emitter()->CodeLen(); }
  std::vector<TInstr> Code() { return ReadCode(*C.Emitter(), Mark); }
  // Evaluation instructions are listed by the name of their procedure, others by their opcode
  // name. That lets a test compare a whole sequence as plain strings.
  std::vector<std::string> Procs() {
    std::vector<std::string> r;
    for (const TInstr& i : Code())
      r.push_back(i.Name().rfind("ocEval", 0) == 0 ? i.ProcName() : i.Name());
    return r;
  }
  // The highest lock any temporary of the frame still holds.
  int32_t MaxTempLock() {
    // Named variables are skipped, since only temporaries are of interest. Zero means that an
    // operation gave back every temporary it used, or used none.
    int32_t m = 0;
    for (int32_t k = 0; k < Frame->GetVarCount(); ++k)
      if (auto* t = dynamic_cast<TZaroStackTempVar*>(Frame->GetVar(k))) m = std::max(m, t->Lock());
    return m;
  }
  static int32_t JumpDistance(const TInstr& I) {
    // The cast makes the distance signed, so a jump backwards shows up as a negative number. Jump
    // instructions name the field either JMP or OFFSET.
    return static_cast<int32_t>(I.Field(I.Has("JMP") ? "JMP" : "OFFSET"));
  }
  static bool Contains(const std::vector<std::string>& AList, const std::string& APart) {
    for (const std::string& s : AList)
      if (s.find(APart) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ArrayEvalTest, DynamicIndexReachesTheElementThroughItsAddress) {
  auto* arr = Own(new TZaroType_DynArray(T(ltInt32), &C, "", nullptr));
  TResVar a = Var(arr, "a");
  TResVar i = Var(T(ltInt32), "i");
  TResVar dest = NULLRESVAR;
  // The index is multiplied by the element size and added to the array's pointer. The result is no
  // copy of the element but a pointer operand of the element's type, so it can be read or written
  // through.
  TResVar r = arr->Eval(op_Index, dest, a, i, {}, nullptr);
  EXPECT_TRUE(r.VarPos.IsPointer);
  EXPECT_EQ(r.VarType, T(ltInt32));
  EXPECT_EQ(arr->BaseType(), ltDynArray);
  std::vector<std::string> p = Procs();
  ASSERT_EQ(p.size(), 2u);
  EXPECT_TRUE(Contains({p[0]}, "_MUL_"));
  EXPECT_TRUE(Contains({p[1]}, "POINTER_ADD_"));
  r.Spill(1);
  EXPECT_EQ(MaxTempLock(), 0);

  // A constant index folds the scale: one addition.
  Mark = C.Emitter()->CodeLen();
  dest = NULLRESVAR;
  // Index 2 with four-byte elements is a fixed distance of 8 bytes, so no multiplication is left
  // to emit.
  r = arr->Eval(op_Index, dest, a, Op(C.GetConstant(2, ltInt32, false, true)), {}, nullptr);
  EXPECT_EQ(Procs(), (std::vector<std::string>{"ZREPOINTER_ADD_INT64"}));
  EXPECT_EQ(arr->BaseType(), ltDynArray);
}

TEST_F(ArrayEvalTest, DynamicIndexRestoresTheBaseTypeOnErrors) {
  auto* arr = Own(new TZaroType_DynArray(T(ltInt32), &C, "", nullptr));
  TResVar a = Var(arr, "a");
  TResVar d = Var(T(ltDouble), "d");
  TResVar dest = NULLRESVAR;
  // The error leaves Eval halfway through. The array type must still report ltDynArray afterwards,
  // because the same type object serves later operations.
  EXPECT_EQ(MessageOf([&] { arr->Eval(op_Index, dest, a, d, {}, nullptr); }), "Invalid index \"Double\"");
  EXPECT_EQ(arr->BaseType(), ltDynArray);
  // A run-time check goes to _RangeCheck with the index's integer type.
  dest = NULLRESVAR;
  // The check receives the index with its own type, Int16, and not a widened one.
  arr->Eval(op_Index, dest, a, Var(T(ltInt16), "s"), {lefRangeCheck}, nullptr);
  EXPECT_EQ(Tree.Calls, (std::vector<std::string>{"_RangeCheck:Int16"}));
}

TEST_F(ArrayEvalTest, StaticIndexShiftsTheIndexToZero) {
  // The range starts at 5, so index i lies (i - 5) * 4 bytes from the start of the array.
  auto* arr = Own(new TZaroType_StaticArray({5, 9}, T(ltInt32), &C, "", nullptr));
  TResVar a = Var(arr, "a");
  TResVar i = Var(T(ltInt32), "i");
  TResVar dest = NULLRESVAR;
  TResVar r = arr->Eval(op_Index, dest, a, i, {}, nullptr);
  EXPECT_TRUE(r.VarPos.IsPointer);
  EXPECT_EQ(r.VarType, T(ltInt32));
  std::vector<std::string> p = Procs();
  // The first instruction obtains the address of the array; an array passed by reference does not
  // need it, as a later test shows. Subtraction, multiplication and addition follow in that order.
  ASSERT_EQ(p.size(), 4u) << ::testing::PrintToString(p);
  EXPECT_TRUE(Contains({p[1]}, "_SUB_")) << p[1];
  EXPECT_TRUE(Contains({p[2]}, "_MUL_")) << p[2];
  EXPECT_TRUE(Contains({p[3]}, "POINTER_ADD_")) << p[3];
  r.Spill(1);
  EXPECT_EQ(MaxTempLock(), 0);
  EXPECT_FALSE(a.GetReadable() && !a.GetWriteable()) << "the variable keeps its flags";

  // A constant index: the shift and the scale are folded.
  Mark = C.Emitter()->CodeLen();
  dest = NULLRESVAR;
  // For index 7 the distance is (7 - 5) * 4 = 8 and is known at compile time. Only the address and
  // the addition remain.
  arr->Eval(op_Index, dest, a, Op(C.GetConstant(7, ltInt32, false, true)), {}, nullptr);
  p = Procs();
  ASSERT_EQ(p.size(), 2u) << ::testing::PrintToString(p);
  EXPECT_EQ(p[1], "ZREPOINTER_ADD_INT64");
}

TEST_F(ArrayEvalTest, StaticAssignmentStrategies) {
  // Three bytes match no integer size, so the copy becomes a call of "!move", prepared by three
  // address instructions of the same kind. The assignment returns its target.
  auto* three = Own(new TZaroType_StaticArray({0, 2}, T(ltUInt8), &C, "", nullptr));
  TResVar a = Var(three, "a"), b = Var(three, "b");
  TResVar dest = NULLRESVAR;
  EXPECT_EQ(three->Eval(op_Assign, dest, a, b, {}, nullptr), a);
  std::vector<std::string> p = Procs();
  ASSERT_EQ(p.size(), 4u) << ::testing::PrintToString(p);
  EXPECT_NE(p[0].find("ADDR"), std::string::npos) << p[0];
  EXPECT_EQ(p[0], p[1]);
  EXPECT_EQ(p[1], p[2]);
  EXPECT_EQ(p[3].rfind("ocInvokeImported", 0), 0u) << p[3];

  Mark = C.Emitter()->CodeLen();
  // Four bytes fit one UInt32, so the whole array is copied by a single integer assignment.
  auto* four = Own(new TZaroType_StaticArray({0, 3}, T(ltUInt8), &C, "", nullptr));
  TResVar c = Var(four, "c"), d = Var(four, "d");
  four->Eval(op_Assign, dest, c, d, {}, nullptr);
  EXPECT_EQ(Procs(), (std::vector<std::string>{"ZREUINT32_ASGN_UINT32"}));

  // Managed elements: the element loop, its counter released afterwards.
  Mark = C.Emitter()->CodeLen();
  // Strings have to be assigned one by one so that each gets proper string handling, and a plain
  // byte copy will not do. The loop tests its counter at the bottom, which makes the conditional
  // jump back the last instruction.
  auto* strs = Own(new TZaroType_StaticArray({1, 2}, T(ltAnsiString), &C, "", nullptr));
  TResVar s = Var(strs, "s"), t = Var(strs, "t");
  strs->Eval(op_Assign, dest, s, t, {}, nullptr);
  std::vector<TInstr> code = Code();
  ASSERT_FALSE(code.empty());
  const TInstr& jump = code.back();
  EXPECT_EQ(jump.Name().rfind("ocJmpRIf", 0), 0u) << jump.Name();
  EXPECT_LT(JumpDistance(jump), 0) << "a jump back to the loop start";
  EXPECT_TRUE(Contains(Procs(), "ASTRING_ASGN_ASTRING"));
  EXPECT_EQ(MaxTempLock(), 0);

  // An empty range emits no loop at all.
  Mark = C.Emitter()->CodeLen();
  auto* empty = Own(new TZaroType_StaticArray({3, 2}, T(ltAnsiString), &C, "", nullptr));
  TResVar e = Var(empty, "e"), f = Var(empty, "f");
  empty->Eval(op_Assign, dest, e, f, {}, nullptr);
  EXPECT_EQ(C.Emitter()->CodeLen(), Mark);
}

TEST_F(ArrayEvalTest, StaticFinalizationLoop) {
  auto* strs = Own(new TZaroType_StaticArray({0, 2}, T(ltAnsiString), &C, "", nullptr));
  TResVar s = Var(strs, "s");
  // The compiler now notes the operands to be finalised, so the loop body can be counted. Three
  // elements must give one entry, since the body is emitted once and repeated by the jump.
  C.RecordFinalize = true;
  int32_t offset = -1;
  strs->Finalize(s, offset, true, nullptr);
  EXPECT_EQ(C.Finalized.size(), 1u) << "one body, run by the loop";
  std::vector<TInstr> code = Code();
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code.back().Name().rfind("ocJmpRIf", 0), 0u);
  EXPECT_LT(JumpDistance(code.back()), 0);
  EXPECT_EQ(MaxTempLock(), 0);
  // Without the compiler only a global operand is finalised.
  EXPECT_EQ(MessageOf([&] { strs->Finalize(s, offset, false, nullptr); }), "It's impossible!");
  // An empty range: nothing.
  Mark = C.Emitter()->CodeLen();
  C.Finalized.clear();
  auto* empty = Own(new TZaroType_StaticArray({3, 2}, T(ltAnsiString), &C, "", nullptr));
  empty->Finalize(Var(empty, "e"), offset, true, nullptr);
  EXPECT_EQ(C.Emitter()->CodeLen(), Mark);
  EXPECT_TRUE(C.Finalized.empty());
}

TEST_F(ArrayEvalTest, StringWritesAreMadeUniqueFirst) {
  struct Case {
    EZaroBaseType Kind;
    int32_t Offset;
  } cases[] = {{ltAnsiString, -1}, {ltUnicodeString, -2}};
  for (const Case& k : cases) {
    Tree.Calls.clear();
    TZaroType* st = T(k.Kind);
    TResVar s = Var(st, k.Kind == ltAnsiString ? "s1" : "s2");
    TResVar dest = NULLRESVAR;
    // lefAssigning says that the element will be written. The string is then made unique first, so
    // that the write cannot change other variables sharing the same text.
    TResVar r = st->Eval(op_Index, dest, s, Op(C.GetConstant(1, ltInt32, false, true)), {lefAssigning}, nullptr);
    EXPECT_EQ(Tree.Calls, (std::vector<std::string>{"UniqueString"}));
    EXPECT_TRUE(r.VarPos.IsPointer);
    EXPECT_EQ(r.VarPos.Offset, k.Offset);
    EXPECT_EQ(st->BaseType(), k.Kind);
    // Reading does not copy.
    Tree.Calls.clear();
    dest = NULLRESVAR;
    st->Eval(op_Index, dest, s, Op(C.GetConstant(1, ltInt32, false, true)), {}, nullptr);
    EXPECT_TRUE(Tree.Calls.empty());
  }
  EXPECT_EQ(MaxTempLock(), 1);  // the results above are still held
}

TEST_F(ArrayEvalTest, ShortStringCapacities) {
  auto* s10 = Own(new TZaroType_ShortString(&C, 10, "", nullptr));
  auto* s20 = Own(new TZaroType_ShortString(&C, 20, "", nullptr));
  TResVar a = Var(s10, "a"), b = Var(s20, "b");
  TResVar dest = NULLRESVAR;
  // A capacity of 20 goes into one of 10 with a single instruction and no temporary. The same
  // procedure also ends the two-step path from an AnsiString below.
  EXPECT_EQ(s10->Eval(op_Assign, dest, a, b, {}, nullptr), a);
  std::vector<TInstr> code = Code();
  ASSERT_EQ(code.size(), 1u);
  EXPECT_EQ(code[0].ProcName(), "ZRESSTRING_ASGN_SSTRING_UINT8");

  // Another kind goes through a ShortString[255] intermediate.
  Mark = C.Emitter()->CodeLen();
  TResVar s = Var(T(ltAnsiString), "s");
  s10->Eval(op_Assign, dest, a, s, {}, nullptr);
  std::vector<std::string> p = Procs();
  ASSERT_EQ(p.size(), 2u) << ::testing::PrintToString(p);
  EXPECT_EQ(p[1], "ZRESSTRING_ASGN_SSTRING_UINT8");
  EXPECT_EQ(MaxTempLock(), 0);
}

TEST_F(ArrayEvalTest, IndexingThroughByReferenceParameters) {
  auto* arr = Own(new TZaroType_DynArray(T(ltInt32), &C, "", nullptr));
  // A var parameter is a pointer operand from the start, unlike the plain variables of the other
  // tests.
  TResVar p = Op(Frame->AddVar(zrtVar, arr, "p", false));
  ASSERT_TRUE(p.VarPos.IsPointer);
  TResVar dest = NULLRESVAR;
  TResVar r = arr->Eval(op_Index, dest, p, Op(C.GetConstant(1, ltInt32, false, true)), {}, nullptr);
  std::vector<std::string> procs = Procs();
  // Index 1 is constant, so there is no multiplication. The DEREF step after the addition is the
  // extra cost of the reference; a plain variable needs only the addition.
  ASSERT_EQ(procs.size(), 2u) << ::testing::PrintToString(procs);
  EXPECT_EQ(procs[0], "ZREPOINTER_ADD_INT64");
  EXPECT_NE(procs[1].find("DEREF"), std::string::npos) << procs[1];
  EXPECT_EQ(r.VarType, T(ltInt32));
  EXPECT_EQ(arr->BaseType(), ltDynArray);
  r.Spill(1);
  EXPECT_EQ(MaxTempLock(), 0);

  // A static array passed by reference is its own address.
  Next();
  auto* st = Own(new TZaroType_StaticArray({0, 3}, T(ltInt32), &C, "", nullptr));
  TResVar q = Op(Frame->AddVar(zrtVar, st, "q", false));
  dest = NULLRESVAR;
  r = st->Eval(op_Index, dest, q, Op(C.GetConstant(2, ltInt32, false, true)), {}, nullptr);
  procs = Procs();
  // The parameter already holds the address of the elements, so the address instruction of a plain
  // static array is gone. Only the addition of 2 * 4 = 8 bytes is left.
  ASSERT_EQ(procs.size(), 1u) << ::testing::PrintToString(procs);
  EXPECT_EQ(procs[0], "ZREPOINTER_ADD_INT64");
  EXPECT_TRUE(r.VarPos.IsPointer);
  r.Spill(1);
  EXPECT_EQ(MaxTempLock(), 0);
}

TEST_F(ArrayEvalTest, FinalizingAGlobalString) {
  TZaroType* st = T(ltAnsiString);
  // These globals are not registered with the compiler, so the test owns them.
  std::unique_ptr<TZaroGlobalVar> empty(st->NewGlobalVarStr(std::string_view(""), "e", nullptr));
  int32_t offset = -1;
  st->Finalize(Op(empty.get()), offset, true, nullptr);
  EXPECT_EQ(C.Emitter()->CodeLen(), 0) << "an empty string needs nothing";
  std::unique_ptr<TZaroGlobalVar> x(st->NewGlobalVarStr(std::string_view("x"), "x", nullptr));
  st->Finalize(Op(x.get()), offset, true, nullptr);
  // A string with text is finalised by a string assignment, the one instruction emitted in this
  // test.
  EXPECT_EQ(Procs(), (std::vector<std::string>{"ZREASTRING_ASGN_ASTRING"}));
}

TEST_F(ArrayEvalTest, TreeBuiltDynamicArrayOperations) {
  auto* arr = Own(new TZaroType_DynArray(T(ltInt32), &C, "", nullptr));
  auto* st = Own(new TZaroType_StaticArray({1, 3}, T(ltInt32), &C, "", nullptr));
  TResVar a = Var(arr, "a"), b = Var(arr, "b"), s = Var(st, "s");
  TResVar dest = NULLRESVAR;
  // Whatever a held is dealt with by the tree operation first; the single instruction emitted by
  // the array type itself then makes a share b's data.
  EXPECT_EQ(arr->Eval(op_Assign, dest, a, b, {}, nullptr), a);
  EXPECT_EQ(Tree.Calls, (std::vector<std::string>{"ReleaseOtherArray"}));
  EXPECT_EQ(Procs().size(), 1u) << "then the sharing assignment";

  Tree.Calls.clear();
  // A static array has no shared data to take over, so the whole assignment is left to one tree
  // operation and ReleaseOtherArray is not called. An unnamed type is reported by its description.
  arr->Eval(op_Assign, dest, a, s, {}, nullptr);
  EXPECT_EQ(Tree.Calls, (std::vector<std::string>{"AssignFromStatic:array [1..3] of Int32"}));

  Tree.Calls.clear();
  dest = NULLRESVAR;
  // The sum is built in a fresh temporary: it first takes over the left array like an assignment,
  // then x is appended. Since a is only read, the result must not be a's own variable.
  TResVar r = arr->Eval(op_Plus, dest, a, Var(T(ltInt32), "x"), {}, nullptr);
  EXPECT_EQ(Tree.Calls, (std::vector<std::string>{"ReleaseOtherArray", "Append:Int32"}));
  EXPECT_EQ(r.VarType, arr);
  EXPECT_NE(r.StackVar(), a.StackVar());
  EXPECT_EQ(MaxTempLock(), 1) << "only the result is held";
  r.Spill(1);

  Tree.Calls.clear();
  dest = NULLRESVAR;
  r = arr->Eval(op_Plus, dest, a, b, {}, nullptr);
  // The right operand, a variable (it may be the result's own), is held
  // first; then the result takes the left one.
  EXPECT_EQ(Tree.Calls, (std::vector<std::string>{"ReleaseOtherArray", "ReleaseOtherArray", "Concat"}));
  EXPECT_EQ(MaxTempLock(), 1);
  r.Spill(1);
  EXPECT_EQ(MaxTempLock(), 0);
}

}  // namespace
}  // namespace vantrel::test
