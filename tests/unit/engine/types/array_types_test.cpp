// Dynamic and static arrays: text forms, bounds, compile-time length
// changes with copy on write, index checks, folded indexing, assignment and
// append; the operand-form index check through a recording tree stand-in.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/types/array_types.h"
#include "engine/types/compiler_base.h"
#include "engine/types/string_types.h"
#include "engine/types/tree_operations.h"
#include "engine/types/types_unit.h"
#include "value_types_test_util.h"
#include "rtl/dynarray.h"
#include "rtl/strings.h"

namespace vantrel {
namespace {

using valuetypestest::MessageOf;
using ArrCompiler = valuetypestest::ValueTypesCompiler;

// Runs array types over Int32, strings and nested arrays through folded operations on real
// variables, then through the operand form that hands work to a tree layer. A dynamic array
// variable is a slot holding a pointer to a counted block, so the tests compare block addresses
// and reference counts to tell sharing from copying. A static array keeps its elements inside the
// variable. Errors are compared by message text. The last two tests swap the globally installed
// tree operations and put the earlier ones back.
class Arrays : public ::testing::Test {
 protected:
  // The fixture's members already create types while a test object is being constructed, so the
  // types unit has to be initialised before that; a per-test SetUp would run too late.
  static void SetUpTestSuite() { InitTypesUnit(); }
  ArrCompiler C;
  // Both array types take the compiler and its Int32 type in their initialisers, so C must stay
  // declared above them.
  TZaroType_DynArray* IntArr = C.Own(new TZaroType_DynArray(C.T(ltInt32), &C, "", nullptr));
  TZaroType_StaticArray* Static13 = C.Own(new TZaroType_StaticArray({1, 3}, C.T(ltInt32), &C, "", nullptr));

  // The value travels as decimal text through the chosen base type, and the caller owns the
  // result.
  std::unique_ptr<TZaroGlobalVar> IntConst(int64_t V, EZaroBaseType B = ltInt32) {
    std::unique_ptr<TZaroGlobalVar> v(C.T(B)->NewGlobalVarStr(std::to_string(V), "", nullptr));
    return v;
  }
  // Fetches the block address anew on each call, because a length change or an assignment can put
  // another block in the slot. The cast fits Int32 elements only, and an empty array gives a null
  // pointer.
  static int32_t* Elems(TZaroGlobalVar* A) { return static_cast<int32_t*>(DynArraySlotGet(A->Ptr())); }
};

TEST_F(Arrays, DisplayTextAndSize) {
  auto* untyped = C.Own(new TZaroType_DynArray(nullptr, &C, "", nullptr));
  EXPECT_EQ(untyped->GetAsString(), "array");
  EXPECT_EQ(IntArr->GetAsString(), "array of Int32");
  EXPECT_EQ(Static13->GetAsString(), "array [1..3] of Int32");
  // Bounds 1..3 hold 3 - 1 + 1 = 3 elements of 4 bytes, which makes 12.
  EXPECT_EQ(Static13->GetSize(), 12);
  auto* noElem = C.Own(new TZaroType_StaticArray({0, 2}, nullptr, &C, "", nullptr));
  // With no element type there is no element size to multiply by, and -1 reports that.
  EXPECT_EQ(noElem->GetSize(), -1);
  // The size is that of the slot, whatever length the array has.
  EXPECT_EQ(IntArr->GetSize(), 8);
}

TEST_F(Arrays, SetLengthSoleOwnerAndCopyOnWrite) {
  std::unique_ptr<TZaroGlobalVar> a(IntArr->NewGlobalVarP(nullptr, "", nullptr));
  IntArr->VarSetLength(a->Ptr(), 0);  // nil with 0 stays nil
  EXPECT_EQ(DynArraySlotGet(a->Ptr()), nullptr);
  IntArr->VarSetLength(a->Ptr(), 2);
  Elems(a.get())[0] = 7;
  Elems(a.get())[1] = 8;
  void* before = DynArraySlotGet(a->Ptr());
  // Asking for the length the array already has keeps the block, so element pointers taken earlier
  // still hold.
  IntArr->VarSetLength(a->Ptr(), 2);
  EXPECT_EQ(DynArraySlotGet(a->Ptr()), before);
  IntArr->VarSetLength(a->Ptr(), 4);
  void* blk = DynArraySlotGet(a->Ptr());
  // The high index is length minus one, so length 4 gives 3. Growing keeps 7 and 8 and sets the
  // two new elements to zero.
  EXPECT_EQ(DynArrayRefCount(blk), 1);
  EXPECT_EQ(DynArrayHigh(blk), 3);
  EXPECT_EQ(std::vector<int32_t>(Elems(a.get()), Elems(a.get()) + 4), (std::vector<int32_t>{7, 8, 0, 0}));

  // A second holder: the changed variable gets its own block.
  std::unique_ptr<TZaroGlobalVar> b(IntArr->NewGlobalVarP(nullptr, "", nullptr));
  b->SetWriteable(true);
  // Assignment between dynamic arrays copies no elements: both slots point to one block and its
  // count rises from 1 to 2.
  EXPECT_EQ(IntArr->EvalConst(op_Assign, b.get(), a.get(), {}), b.get());
  EXPECT_EQ(DynArraySlotGet(b->Ptr()), blk);
  EXPECT_EQ(DynArrayRefCount(blk), 2);
  // Shrinking b from 4 to 3 while the block is shared must not touch a. The new block starts with
  // count 1, the old one drops from 2 to 1, and a still sees high index 3.
  IntArr->VarSetLength(b->Ptr(), 3);
  EXPECT_NE(DynArraySlotGet(b->Ptr()), blk);
  EXPECT_EQ(DynArrayRefCount(blk), 1);
  EXPECT_EQ(DynArrayRefCount(DynArraySlotGet(b->Ptr())), 1);
  EXPECT_EQ(DynArrayHigh(blk), 3);
  EXPECT_EQ(Elems(b.get())[1], 8);

  // Length 0 is represented by a nil slot, not by an allocated block without elements.
  IntArr->VarSetLength(a->Ptr(), 0);
  EXPECT_EQ(DynArraySlotGet(a->Ptr()), nullptr);
}

TEST_F(Arrays, ArraysOfStringsAndArrays) {
  auto* strArr = C.Own(new TZaroType_DynArray(C.T(ltAnsiString), &C, "", nullptr));
  std::unique_ptr<TZaroGlobalVar> s(strArr->NewGlobalVarP(nullptr, "", nullptr));
  strArr->VarSetLength(s->Ptr(), 3);
  auto* slots = static_cast<char*>(DynArraySlotGet(s->Ptr()));
  // Each string element is an 8-byte slot, so element i starts 8 * i bytes into the block.
  for (int i = 0; i < 3; ++i) AStrSetText(slots + 8 * i, "text " + std::to_string(i));
  strArr->VarSetLength(s->Ptr(), 1);  // the dropped strings are released (LSan)
  EXPECT_EQ(strArr->VarToString(s->Ptr()), "[\"text 0\"]");

  // Copy on write of an array of arrays shares the kept inner blocks.
  auto* outer = C.Own(new TZaroType_DynArray(IntArr, &C, "", nullptr));
  std::unique_ptr<TZaroGlobalVar> o(outer->NewGlobalVarP(nullptr, "", nullptr));
  std::unique_ptr<TZaroGlobalVar> o2(outer->NewGlobalVarP(nullptr, "", nullptr));
  outer->VarSetLength(o->Ptr(), 2);
  // The outer block's address is also the address of its element 0, which is itself the slot of an
  // inner array. Hence inner is a slot and innerBlock is what that slot points to.
  void* inner = DynArraySlotGet(o->Ptr());
  IntArr->VarSetLength(inner, 5);
  void* innerBlock = DynArraySlotGet(inner);
  o2->SetWriteable(true);
  outer->EvalConst(op_Assign, o2.get(), o.get(), {});
  // Growing o2 from 2 to 3 separates the outer blocks. Element 0 is copied as a reference, so the
  // inner block now has two holders, one in each outer block.
  outer->VarSetLength(o2->Ptr(), 3);
  EXPECT_EQ(DynArrayRefCount(innerBlock), 2);
  EXPECT_EQ(DynArraySlotGet(DynArraySlotGet(o2->Ptr())), innerBlock);
}

TEST_F(Arrays, SetLengthErrors) {
  auto* rec = C.Own(new TZaroType_DynArray(C.T(ltInt32), &C, "", nullptr));
  // Only the base type is changed, to one whose length cannot be set, so the refusal comes from
  // that and not from the element type or the slot.
  rec->SetBaseType(ltRecord);
  int64_t slot = 0;
  EXPECT_EQ(MessageOf([&] { rec->VarSetLength(&slot, 1); }), "Invalid evaluation");
  auto* ss = C.Own(new TZaroType_ShortString(&C, 10, "", nullptr));
  // One length byte plus the capacity of 10 characters.
  uint8_t buf[11] = {};
  EXPECT_EQ(MessageOf([&] { ss->VarSetLength(buf, 11); }), "Out of type range");
  EXPECT_EQ(MessageOf([&] { ss->VarSetLength(buf, -1); }), "Out of type range");
  // The full capacity is the highest length accepted, and it lands in the leading length byte.
  ss->VarSetLength(buf, 10);
  EXPECT_EQ(buf[0], 10);
}

TEST_F(Arrays, TextAndBounds) {
  std::unique_ptr<TZaroGlobalVar> a(IntArr->NewGlobalVarP(nullptr, "", nullptr));
  EXPECT_EQ(IntArr->VarToString(a->Ptr()), "[]");
  EXPECT_EQ(IntArr->VarLo(nullptr)->GetAsInt(), 0);
  // The low bound is known without a variable, but the high bound depends on the block, so without
  // data there is no answer. An empty array does have one: 0 - 1 = -1.
  EXPECT_EQ(IntArr->VarHi(nullptr), nullptr);
  EXPECT_EQ(IntArr->VarHi(a->Ptr())->GetAsInt(), -1);
  EXPECT_EQ(IntArr->VarHi(a->Ptr())->VarType->BaseType(), ltInt64);
  std::unique_ptr<TZaroGlobalVar> s(Static13->NewGlobalVar("", nullptr));
  // Static elements lie directly in the variable with no header, so three Int32 values can be
  // copied in as 12 raw bytes.
  int32_t v[3] = {1, 2, 3};
  std::memcpy(s->Ptr(), v, 12);
  EXPECT_EQ(Static13->VarToString(s->Ptr()), "[1, 2, 3]");
  EXPECT_EQ(Static13->VarLo()->GetAsInt(), 1);
  EXPECT_EQ(Static13->VarHi()->GetAsInt(), 3);
}

TEST_F(Arrays, ConstantIndexChecks) {
  std::unique_ptr<TZaroGlobalVar> a(IntArr->NewGlobalVarP(nullptr, "", nullptr));
  IntArr->VarSetLength(a->Ptr(), 3);
  Elems(a.get())[2] = 42;
  a->SetConstant(true);
  EZaroEvalFlags chk{lefConstRangeCheck};
  struct Case {
    int64_t Index;
    const char* Message;
  } cases[] = {
      {3, "Index out of range (index:3, low:0, high:2)"},
      {-1, "Index out of range (index:-1, low:0, high:2)"},
      {2, ""},
  };
  for (const Case& c : cases) {
    auto ix = IntConst(c.Index);
    // A fold that succeeds returns a new value, which is deleted on the spot; the empty text in
    // the table stands for no exception.
    EXPECT_EQ(MessageOf([&] { delete IntArr->EvalConst(op_Index, a.get(), ix.get(), chk); }), c.Message) << c.Index;
  }
  auto ix = IntConst(2);
  std::unique_ptr<TZaroGlobalVar> e(IntArr->EvalConst(op_Index, a.get(), ix.get(), chk));
  EXPECT_EQ(e->GetAsInt(), 42);
  EXPECT_TRUE(e->GetConstant());
  // Without flags a fold still never reads outside the block.
  auto far = IntConst(1000);
  EXPECT_EQ(MessageOf([&] { delete IntArr->EvalConst(op_Index, a.get(), far.get(), {}); }),
            "Index out of range (index:1000, low:0, high:2)");
  // A Double index is refused whatever the flags.
  std::unique_ptr<TZaroGlobalVar> d(C.T(ltDouble)->NewGlobalVarStr("1", "", nullptr));
  // The value 1 would be a valid position, so it is the index type alone that causes the refusal.
  EXPECT_EQ(MessageOf([&] { delete IntArr->EvalConst(op_Index, a.get(), d.get(), {}); }), "Invalid index \"Double\"");
  // A static array checks against its own bounds.
  std::unique_ptr<TZaroGlobalVar> s(Static13->NewGlobalVar("", nullptr));
  // Index 0 would be the first element of a dynamic array but lies below the low bound 1 here.
  auto zero = IntConst(0);
  EXPECT_EQ(MessageOf([&] { delete Static13->EvalConst(op_Index, s.get(), zero.get(), chk); }),
            "Index out of range (index:0, low:1, high:3)");
}

TEST_F(Arrays, FoldedAssignmentAndAppend) {
  std::unique_ptr<TZaroGlobalVar> a(IntArr->NewGlobalVarP(nullptr, "", nullptr));
  std::unique_ptr<TZaroGlobalVar> b(IntArr->NewGlobalVarP(nullptr, "", nullptr));
  a->SetWriteable(true);
  IntArr->VarSetLength(a->Ptr(), 1);
  IntArr->VarSetLength(b->Ptr(), 2);
  void* ab = DynArraySlotGet(a->Ptr());
  // From the same block nothing changes.
  EXPECT_EQ(IntArr->EvalConst(op_Assign, a.get(), a.get(), {}), a.get());
  // Self-assignment must neither release the block nor count it twice.
  EXPECT_EQ(DynArraySlotGet(a->Ptr()), ab);
  EXPECT_EQ(DynArrayRefCount(ab), 1);
  // From a static array: own block with the elements.
  std::unique_ptr<TZaroGlobalVar> s(Static13->NewGlobalVar("", nullptr));
  int32_t v[3] = {4, 5, 6};
  std::memcpy(s->Ptr(), v, 12);
  // The length goes from 1 to 3, and the elements keep their order while the first index changes
  // from 1 to 0.
  IntArr->EvalConst(op_Assign, a.get(), s.get(), {});
  EXPECT_EQ(IntArr->VarToString(a->Ptr()), "[4, 5, 6]");
  // Append leaves the left array unchanged.
  auto seven = IntConst(7);
  std::unique_ptr<TZaroGlobalVar> r(IntArr->EvalConst(op_Plus, a.get(), seven.get(), {}));
  EXPECT_EQ(IntArr->VarToString(r->Ptr()), "[4, 5, 6, 7]");
  EXPECT_EQ(IntArr->VarToString(a->Ptr()), "[4, 5, 6]");
  // Another compatible type is impossible.
  EXPECT_EQ(IntArr->EvalRes(op_Assign, static_cast<TZaroType*>(Static13), {}), IntArr);
}

TEST_F(Arrays, StaticAssignmentCounts) {
  auto* s02 = C.Own(new TZaroType_StaticArray({0, 2}, C.T(ltInt32), &C, "", nullptr));
  auto* s03 = C.Own(new TZaroType_StaticArray({0, 3}, C.T(ltInt32), &C, "", nullptr));
  // EvalRes answers with the result type, or null when the assignment is impossible. Bounds 0..2
  // and 1..3 both hold three elements and match; 0..3 holds four and does not.
  EXPECT_EQ(s02->EvalRes(op_Assign, static_cast<TZaroType*>(Static13), {}), s02);
  EXPECT_EQ(s02->EvalRes(op_Assign, static_cast<TZaroType*>(s03), {}), nullptr);
  std::unique_ptr<TZaroGlobalVar> l(s02->NewGlobalVar("", nullptr));
  std::unique_ptr<TZaroGlobalVar> r(Static13->NewGlobalVar("", nullptr));
  int32_t v[3] = {1, 2, 3};
  std::memcpy(r->Ptr(), v, 12);
  l->SetWriteable(true);
  // Elements pair up by position, so the one at index 1 on the right goes to index 0 on the left.
  EXPECT_EQ(s02->EvalConst(op_Assign, l.get(), r.get(), {}), l.get());
  EXPECT_EQ(s02->VarToString(l->Ptr()), "[1, 2, 3]");
}

// ---- the operand-form index check through a recording stand-in -----------

class RecordingTree : public TTreeOperations {
 public:
  std::vector<std::string> Calls;
  void SetLength(TZaroCompilerBase*, const TResVar&, const TResVar&, int32_t&, const TDocPos*) override {
    Calls.push_back("SetLength");
  }
  void UniqueString(TZaroCompilerBase*, const TResVar&, int32_t&, const TDocPos*) override {
    Calls.push_back("UniqueString");
  }
  void RangeCheck(TZaroCompilerBase*, const TResVar&, const TResVar& AIndex, int32_t&, const TDocPos*) override {
    // The index type is recorded with the name so that a test can see how the index was typed when
    // it reached the tree layer.
    Calls.push_back("_RangeCheck:" + TypeNameOf(AIndex.VarType));
  }
  // These four record nothing, so an empty Calls list does not show that they went uncalled.
  void ReleaseOtherArray(TZaroCompilerBase*, const TResVar&, const TResVar&, int32_t&, const TDocPos*) override {}
  void AssignFromStatic(TZaroCompilerBase*, const TResVar&, const TResVar&, int32_t&, const TDocPos*) override {}
  void Append(TZaroCompilerBase*, const TResVar&, const TResVar&, int32_t&, const TDocPos*) override {}
  void Concat(TZaroCompilerBase*, const TResVar&, const TResVar&, int32_t&, const TDocPos*) override {}
};

// Installs tree operations for one scope and restores the previous ones in the destructor, which
// also covers a test left early by an exception or a fatal assertion.
class TreeGuard {
 public:
  explicit TreeGuard(TTreeOperations* A) : FOld(SetZaroTreeOperations(A)) {}
  ~TreeGuard() { SetZaroTreeOperations(FOld); }

 private:
  TTreeOperations* FOld;
};

TEST_F(Arrays, OperandRangeCheck) {
  RecordingTree rec;
  // Declared after rec, the guard is destroyed first, so the installed pointer never outlives its
  // object.
  TreeGuard guard(&rec);
  std::unique_ptr<TZaroGlobalVar> s(Static13->NewGlobalVar("", nullptr));
  TResVar arr = TResVar::New(s.get());
  int32_t offset = -1;
  std::unique_ptr<TZaroGlobalVar> d(C.T(ltDouble)->NewGlobalVarStr("1", "", nullptr));
  TResVar dIdx = TResVar::New(d.get());
  EXPECT_EQ(MessageOf([&] { Static13->RangeCheck(arr, dIdx, {}, offset, nullptr); }), "Invalid index \"Double\"");
  // An operand without a type fails with a different message from one whose type is unsuitable.
  TResVar untyped;
  EXPECT_EQ(MessageOf([&] { Static13->RangeCheck(arr, untyped, {}, offset, nullptr); }), "Invalid evaluation");

  // UInt8 differs from the Int32 used elsewhere, which makes the index type recognisable in the
  // recorded call.
  auto two = IntConst(2, ltUInt8);
  two->SetConstant(true);
  TResVar idx = TResVar::New(two.get());
  Static13->RangeCheck(arr, idx, {}, offset, nullptr);  // no flags: nothing
  Static13->RangeCheck(arr, idx, {lefConstRangeCheck}, offset, nullptr);  // inside: complete
  EXPECT_TRUE(rec.Calls.empty());
  auto four = IntConst(4);
  four->SetConstant(true);
  TResVar bad = TResVar::New(four.get());
  EXPECT_EQ(MessageOf([&] { Static13->RangeCheck(arr, bad, {lefConstRangeCheck}, offset, nullptr); }),
            "Index out of range (index:4, low:1, high:3)");
  // Run-time test: the index is retyped to its integer type.
  Static13->RangeCheck(arr, idx, {lefRangeCheck}, offset, nullptr);
  // The constant 2 fits 1..3, yet with the run-time flag alone the check is still handed to the
  // tree layer.
  EXPECT_EQ(rec.Calls, (std::vector<std::string>{"_RangeCheck:UInt8"}));
  // A dynamic array variable: the low bound at compile time, then run time.
  std::unique_ptr<TZaroGlobalVar> dyn(IntArr->NewGlobalVarP(nullptr, "", nullptr));
  dyn->SetWriteable(true);  // a variable, not a constant
  TResVar dv = TResVar::New(dyn.get());
  auto minus = IntConst(-1);
  minus->SetConstant(true);
  TResVar m = TResVar::New(minus.get());
  // The message has no high bound because the length of a variable array is unknown at compile
  // time.
  EXPECT_EQ(MessageOf([&] { IntArr->RangeCheck(dv, m, {lefConstRangeCheck}, offset, nullptr); }),
            "Index out of range (index:-1, low:0)");
  rec.Calls.clear();
  // Index 2 passes the low bound 0, but the high bound stays open, so one run-time check remains.
  // The static array needed none for the same index under the compile-time flag.
  IntArr->RangeCheck(dv, idx, {lefConstRangeCheck, lefRangeCheck}, offset, nullptr);
  EXPECT_EQ(rec.Calls.size(), 1u);
}

// Stands outside the fixture and therefore initialises the types unit itself. With no tree
// operations installed, the operand form of VarSetLength must raise an error instead of calling
// through a null pointer. The expectation is non-fatal, so a mismatch still reaches the line that
// restores the old operations.
TEST(ArraysNoTree, OperandFormsNeedTheTreeLayer) {
  InitTypesUnit();
  ArrCompiler C;
  auto* arr = C.Own(new TZaroType_DynArray(C.T(ltInt32), &C, "", nullptr));
  TTreeOperations* old = SetZaroTreeOperations(nullptr);
  int32_t offset = -1;
  EXPECT_EQ(MessageOf([&] { arr->VarSetLength(NULLRESVAR, NULLRESVAR, offset, nullptr); }), "It's impossible!");
  SetZaroTreeOperations(old);
}

}  // namespace
}  // namespace vantrel
