// The operator protocol of the type base class: result types, folding,
// emitting, the messages, the overflow hint and finalising.
#include <cstring>
#include <tuple>

#include "types_test_util.h"

namespace vantrel::test {
namespace {

using Cell = std::tuple<EOperator, EZaroBaseType, EZaroBaseType>;

// Hook state: cells to drop, cells to add, and a record of the lookups.
std::vector<Cell> g_dropProc, g_dropRes;
// The hooks search the two add lists before the drop lists, so a cell present in both yields the
// added entry. FailedConversionLeavesNoCode relies on that to replace a result type.
std::vector<std::pair<Cell, EZaroBaseType>> g_addRes;
std::vector<std::pair<Cell, TZaroEvalProc>> g_addProc;
// Each lookup is recorded before any list is consulted, so a dropped cell still counts as asked
// for. Calls made straight to ZAROEVAL_GETRES or ZAROEVAL_GETPROC bypass the hooks and leave no
// trace here.
std::vector<Cell> g_procCalls, g_resCalls;
// Runs in the middle of a procedure lookup, after the recording and before the answer. A test can
// use it to look at state that exists only while an operator is being worked out.
std::function<void()> g_onProc;

// A cell matches only when operator, left type and right type are all equal. The order of the
// types counts, so (Int8, Int64) and (Int64, Int8) are different cells.
bool Listed(const std::vector<Cell>& L, const Cell& C) { return std::find(L.begin(), L.end(), C) != L.end(); }

// Stands in for the result type lookup. It records the cell, then tries the added results, then
// the dropped cells, and passes everything else on to the real grid, so a test states only its
// deviations.
EZaroBaseType TestRes(EOperator Op, EZaroBaseType L, EZaroBaseType R) {
  Cell c{Op, L, R};
  g_resCalls.push_back(c);
  for (auto& [cell, res] : g_addRes)
    if (cell == c) return res;
  // ltUnknown is the answer for a pair without a result type; EvalRes turns it into nullptr or
  // tries a fallback.
  if (Listed(g_dropRes, c)) return ltUnknown;
  return ZAROEVAL_GETRES(Op, L, R);
}

// Stands in for the procedure lookup, with the same order as TestRes. The two are independent: a
// cell dropped here keeps its result type unless the test drops that as well.
TZaroEvalProc TestProc(EOperator Op, EZaroBaseType L, EZaroBaseType R) {
  Cell c{Op, L, R};
  g_procCalls.push_back(c);
  if (g_onProc) g_onProc();
  for (auto& [cell, proc] : g_addProc)
    if (cell == c) return proc;
  // A missing procedure is reported as ZAROEVALERRORPROC rather than as a null pointer, so the
  // callers see the same answer as for a real gap in the grid.
  if (Listed(g_dropProc, c)) return ZAROEVALERRORPROC;
  return ZAROEVAL_GETPROC(Op, L, R);
}

// A type whose values are methods of an object.
class TObjectMethodType : public TZaroType {
 public:
  explicit TObjectMethodType(TZaroCompilerBase* C) : TZaroType(ltScriptMethod, C, "", nullptr) {}
  // Answering true makes op_Dot bind the member to its object: the result then holds the code
  // pointer and the object's address instead of being the member itself.
  bool IsMethodOfObject() const override { return true; }
};

// Fixture for all protocol tests. It puts TestRes and TestProc in front of the real grid and keeps
// the compiler and the constants the test has to delete.
class ProtocolTest : public ::testing::Test {
 protected:
  TestCompiler C;
  THookGuard Hooks;
  // Declared last and therefore destroyed first, so the constants go while the compiler and its
  // types still exist.
  std::vector<std::unique_ptr<TZaroGlobalVar>> Owned;

  // The hook state is global and would otherwise carry over from one test to the next, so every
  // list is emptied before the hooks are installed.
  void SetUp() override {
    g_dropProc.clear();
    g_dropRes.clear();
    g_addRes.clear();
    g_addProc.clear();
    g_procCalls.clear();
    g_resCalls.clear();
    g_onProc = nullptr;
    GETEVALRES = &TestRes;
    GETEVALPROC = &TestProc;
  }
  // The callback may capture locals of the test body by reference. They are gone by now, so it has
  // to be dropped before the members of the fixture are destroyed.
  void TearDown() override { g_onProc = nullptr; }

  TZaroType* T(EZaroBaseType B) { return C.T(B); }
  // Takes ownership and hands the pointer back, so that it can wrap a call. Owned outlives the
  // locals of the test body, so a constant whose type is such a local must not go here; those
  // tests hold it in a unique_ptr declared after the type.
  TZaroGlobalVar* Own(TZaroGlobalVar* V) {
    Owned.emplace_back(V);
    return V;
  }
  // A constant from literal text, owned by the test.
  TZaroGlobalVar* K(EZaroBaseType B, const char* AText) { return Own(T(B)->NewGlobalVarStr(AText, "", nullptr)); }
  // A named global variable (writeable, not readable) with a value.
  TZaroGlobalVar* NamedVar(EZaroBaseType B, const char* AName) {
    return Own(new TZaroGlobalVar(T(B), true, true, AName, nullptr, nullptr));
  }
  // Keeps the order of the lookups: front() is the first attempt for the operator and back() the
  // last one.
  std::vector<Cell> ProcCallsOf(EOperator Op) {
    std::vector<Cell> r;
    for (const Cell& c : g_procCalls)
      if (std::get<0>(c) == Op) r.push_back(c);
    return r;
  }
};

// ---------------------------------------------------------------------------
// Result types

TEST_F(ProtocolTest, CompoundAssignmentsSplit) {
  // A compound operator is looked up as its plain half, chosen by the left type: Int32 takes
  // op_DIV, while Double takes op_Divide. The recorded cells show which one was asked for, which
  // the result type alone would not.
  EXPECT_EQ(T(ltInt32)->EvalRes(op_AssignDiv, T(ltInt32), EZaroEvalFlags{}), T(ltInt32));
  EXPECT_TRUE(Listed(g_resCalls, Cell{op_DIV, ltInt32, ltInt32}));
  // Without this the cells of the Int32 case would still be listed, and the checks below could not
  // be tied to the Double case.
  g_resCalls.clear();
  EXPECT_EQ(T(ltDouble)->EvalRes(op_AssignDiv, T(ltInt32), EZaroEvalFlags{}), T(ltDouble));
  EXPECT_TRUE(Listed(g_resCalls, Cell{op_Divide, ltDouble, ltInt32}));
  EXPECT_FALSE(Listed(g_resCalls, Cell{op_DIV, ltDouble, ltInt32}));
  EXPECT_EQ(T(ltInt64)->EvalRes(op_AssignPlus, T(ltInt8), EZaroEvalFlags{}), T(ltInt64));

  // With the option off there is no result type at all, even for Int32 with Int32, where the plain
  // operators do work.
  C.Options.Exclude(lcoCOperators);
  for (EOperator op : {op_AssignDiv, op_AssignMinus, op_AssignMul, op_AssignPlus})
    EXPECT_EQ(T(ltInt32)->EvalRes(op, T(ltInt32), EZaroEvalFlags{}), nullptr) << OperatorNameOf(op);
}

TEST_F(ProtocolTest, AddressOfAnyType) {
  TFixedSizeType rec(ltRecord, 12, &C, "R");
  for (TZaroType* t : {T(ltInt32), static_cast<TZaroType*>(&rec)}) {
    // The cast names the overload that takes a type, since EvalRes is also called with a constant
    // as the right operand.
    auto* p = dynamic_cast<TZaroType_Pointer*>(t->EvalRes(op_Addr, static_cast<TZaroType*>(nullptr), {}));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->PType, t);
    EXPECT_FALSE(p->PConst);
  }
}

TEST_F(ProtocolTest, GridResultsAndAssignments) {
  EXPECT_EQ(T(ltInt32)->EvalRes(op_Plus, T(ltInt32), {}), T(ltInt32));
  // An arithmetic result takes the wider type, whereas an assignment yields the type of its left
  // side, as the next check shows with the same two types.
  EXPECT_EQ(T(ltInt8)->EvalRes(op_Plus, T(ltInt64), {}), T(ltInt64));
  EXPECT_EQ(T(ltInt8)->EvalRes(op_Assign, T(ltInt64), {}), T(ltInt8));
  EXPECT_EQ(T(ltInt32)->EvalRes(op_Assign, T(ltDouble), {}), nullptr);
  // Compatibility has a direction and asks whether the left type can be assigned from the right
  // one: Double takes an Int32, but Int32 takes no Double. A missing type is compatible with
  // nothing.
  EXPECT_TRUE(T(ltDouble)->CompatibleWith(T(ltInt32)));
  EXPECT_FALSE(T(ltInt32)->CompatibleWith(T(ltDouble)));
  EXPECT_FALSE(T(ltInt32)->CompatibleWith(nullptr));
  EXPECT_EQ(T(ltInt32)->EvalRes(op_UnaryMinus, static_cast<TZaroType*>(nullptr), {}), T(ltInt32));
}

TEST_F(ProtocolTest, FallbackNeverForTheNoFallbackOperators) {
  // op_Minus is the control. It does fall back, which proves that the cells set up in the loop
  // would let the other operators through if they tried.
  const EOperator ops[] = {op_Minus, op_Assign, op_Dot, op_Addr, op_Deref, op_NOT, op_UnaryMinus, op_UnaryPlus};
  for (EOperator op : ops) {
    SCOPED_TRACE(OperatorNameOf(op));
    g_dropRes = {Cell{op, ltInt8, ltInt64}};
    // Between two Int64 operands the operator would work.
    g_addRes = {{Cell{op, ltInt64, ltInt64}, ltInt64}};
    TZaroType* r = T(ltInt8)->EvalRes(op, T(ltInt64), {});
    if (op == op_Minus) {
      EXPECT_EQ(r, T(ltInt64));
    } else if (op == op_Addr) {
      ASSERT_NE(dynamic_cast<TZaroType_Pointer*>(r), nullptr);  // never from the grid
    } else {
      EXPECT_EQ(r, nullptr);
    }
  }
}

TEST_F(ProtocolTest, FallbackTakesTheLargerType) {
  // Int8 - Int64 without a cell: the Int64 form, since Int8 converts to it.
  g_dropRes = {Cell{op_Minus, ltInt8, ltInt64}};
  EXPECT_EQ(T(ltInt8)->EvalRes(op_Minus, T(ltInt64), {}), T(ltInt64));
  // Int64 - Int8 without a cell: the left type, since Int8 converts to it.
  g_dropRes = {Cell{op_Minus, ltInt64, ltInt8}};
  EXPECT_EQ(T(ltInt64)->EvalRes(op_Minus, T(ltInt8), {}), T(ltInt64));
  // Identical types never fall back.
  g_dropRes = {Cell{op_Minus, ltInt32, ltInt32}};
  // There is no other type to convert to here, so the missing cell is final and the result is
  // nullptr.
  EXPECT_EQ(T(ltInt32)->EvalRes(op_Minus, T(ltInt32), {}), nullptr);
}

TEST_F(ProtocolTest, ResultOfAMemberByName) {
  TZaroType_Int32 t(&C, "T", nullptr);
  t.addSubDeclaration(new TZaroGlobalVar(T(ltDouble), true, true, "d", nullptr, nullptr));
  // The member was declared as "d" and is looked up as "D", so the search for members ignores
  // case.
  TFieldName d(C, "D"), none(C, "none");
  EXPECT_EQ(t.EvalRes(op_Dot, d.Var(), {}), T(ltDouble));
  EXPECT_EQ(t.EvalRes(op_Dot, none.Var(), {}), nullptr);
  // For operators other than op_Dot the right constant counts only through its type, so this is
  // the ordinary Int32 + Int32 lookup.
  EXPECT_EQ(t.EvalRes(op_Plus, K(ltInt32, "1"), {}), T(ltInt32));
}

TEST_F(ProtocolTest, Foldability) {
  TZaroGlobalVar* one = K(ltInt32, "1");
  // A variable that is not readable has no value known at compile time, so an expression with it
  // on either side can't be folded.
  TZaroGlobalVar* named = NamedVar(ltInt32, "n");
  EXPECT_TRUE(T(ltInt32)->CanEvalConst(op_Plus, one, one));
  EXPECT_TRUE(T(ltInt32)->CanEvalConst(op_UnaryMinus, one, nullptr));
  EXPECT_FALSE(T(ltInt32)->CanEvalConst(op_Plus, named, one));
  EXPECT_FALSE(T(ltInt32)->CanEvalConst(op_Plus, one, named));
  TZaroType arr(ltStaticArray, &C, "", nullptr);
  // For a static array only the index has to be known, because the place of the element follows
  // from it; the array itself may be a variable. The index must also be of an integer type: a
  // Double is refused even when its value is the whole number 1.
  EXPECT_TRUE(arr.CanEvalConst(op_Index, named, one));
  EXPECT_FALSE(arr.CanEvalConst(op_Index, named, K(ltDouble, "1")));
  TZaroType m(ltImportedMethod, &C, "", nullptr);  // outlives the members typed with it
  TZaroType_Int32 t(&C, "T", nullptr);
  auto* routine = new TZaroGlobalVar(&m, true, true, "r", nullptr, nullptr);
  routine->SetConstant(true);
  t.addSubDeclaration(routine);
  TFieldName r(C, "r"), x(C, "x");
  // The object need not be foldable, since the name alone decides which member is meant. An
  // unknown name or a missing right operand makes the answer false.
  EXPECT_TRUE(t.CanEvalConst(op_Dot, named, r.Var()));
  EXPECT_FALSE(t.CanEvalConst(op_Dot, named, x.Var()));
  EXPECT_FALSE(t.CanEvalConst(op_Dot, one, nullptr));
}

// ---------------------------------------------------------------------------
// Folding

TEST_F(ProtocolTest, FoldingTwoPlusThree) {
  // The two operands come from the compiler and are not passed to Own. The folded sum is a new
  // constant in no declaration list, so the test has to delete it.
  TZaroGlobalVar* two = C.GetConstant("2", ltInt32, false, true);
  TZaroGlobalVar* three = C.GetConstant("3", ltInt32, false, true);
  ASSERT_TRUE(T(ltInt32)->CanEvalConst(op_Plus, two, three));
  TZaroGlobalVar* five = Own(T(ltInt32)->EvalConst(op_Plus, two, three, {}));
  EXPECT_EQ(five->GetAsInt(), 5);
  EXPECT_EQ(five->VarType, T(ltInt32));
  EXPECT_EQ(five->DeclarationList(), nullptr);  // the caller's
  EXPECT_TRUE(five->GetReadable());
  EXPECT_FALSE(five->GetWriteable());

  TZaroGlobalVar* named = NamedVar(ltInt32, "n");
  // One unreadable operand, left or right, makes the result unreadable too, so a value that isn't
  // known is never folded further.
  TZaroGlobalVar* r = Own(T(ltInt32)->EvalConst(op_Plus, named, three, {}));
  EXPECT_FALSE(r->GetReadable());
  EXPECT_FALSE(r->GetWriteable());
  r = Own(T(ltInt32)->EvalConst(op_Plus, two, named, {}));
  EXPECT_FALSE(r->GetReadable());

  // Unary plus: the very constant, flags untouched.
  EXPECT_EQ(T(ltInt32)->EvalConst(op_UnaryPlus, named, nullptr, {}), named);
  // The operand itself came back, not a copy, so setting the flags of a result here would have
  // changed the variable.
  EXPECT_TRUE(named->GetWriteable());
  EXPECT_FALSE(named->GetReadable());

  TZaroGlobalVar* neg = Own(T(ltInt32)->EvalConst(op_UnaryMinus, two, nullptr, {}));
  EXPECT_EQ(neg->GetAsInt(), -2);
}

TEST_F(ProtocolTest, FoldingCompoundAssignments) {
  TZaroGlobalVar* x = NamedVar(ltInt32, "x");
  int32_t seven = 7;
  // The value is written straight into the variable's storage, 4 bytes for an Int32, so that the
  // folding below starts from 7.
  std::memcpy(x->Ptr(), &seven, 4);
  // Folding an assignment stores into the left constant and returns that same constant, which is
  // why none of these results is passed to Own: 7 * 6 leaves 42 in x.
  EXPECT_EQ(T(ltInt32)->EvalConst(op_AssignMul, x, K(ltInt32, "6"), {}), x);
  EXPECT_EQ(x->GetAsInt(), 42);
  // On Int32 the compound division is a whole number division: 42 by 5 gives 8 and the remainder 2
  // is lost.
  EXPECT_EQ(T(ltInt32)->EvalConst(op_AssignDiv, x, K(ltInt32, "5"), {}), x);
  EXPECT_EQ(x->GetAsInt(), 8);
  EXPECT_EQ(T(ltInt32)->EvalConst(op_Assign, x, K(ltInt8, "-3"), {}), x);
  EXPECT_EQ(x->GetAsInt(), -3);
}

TEST_F(ProtocolTest, FoldingAddresses) {
  TZaroGlobalVar* k = Own(new TZaroGlobalVar(T(ltInt32), true, true, "k", nullptr, nullptr));
  k->SetConstant(true);
  // A constant gives its address only when the caller passes lefConstAddress. An unnamed literal
  // does not give it even then, as the next check shows.
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->EvalConst(op_Addr, k, nullptr, {}); }), "Variable expected");
  TZaroGlobalVar* unnamed = K(ltInt32, "1");
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->EvalConst(op_Addr, unnamed, nullptr, {lefConstAddress}); }),
            "Variable expected");
  TZaroGlobalVar* p = Own(T(ltInt32)->EvalConst(op_Addr, k, nullptr, {lefConstAddress}));
  auto* pt = dynamic_cast<TZaroType_Pointer*>(p->VarType);
  ASSERT_NE(pt, nullptr);
  // The pointer taken from a constant has a const target, so the flag can't be used to write to
  // the constant through it.
  EXPECT_TRUE(pt->PConst);
  EXPECT_EQ(pt->PType, T(ltInt32));
  // The new constant holds the address of the variable's own storage, not that of a copy, and it
  // does not manage what it points to.
  EXPECT_EQ(VmLoad<void*>(p->Ptr()), k->Ptr());
  EXPECT_FALSE(p->DoManage);
  EXPECT_TRUE(p->GetConstant());
  // A writeable variable needs nothing.
  TZaroGlobalVar* w = NamedVar(ltInt32, "w");
  TZaroGlobalVar* pw = Own(T(ltInt32)->EvalConst(op_Addr, w, nullptr, {}));
  EXPECT_FALSE(static_cast<TZaroType_Pointer*>(pw->VarType)->PConst);
  EXPECT_EQ(VmLoad<void*>(pw->Ptr()), w->Ptr());
  EXPECT_FALSE(pw->GetReadable());  // follows the left constant
}

TEST_F(ProtocolTest, FoldingDereference) {
  TZaroGlobalVar* target = NamedVar(ltInt32, "target");
  TZaroGlobalVar* ptr = Own(T(ltPointer)->NewGlobalVarP(nullptr, "", nullptr));
  void* addr = target->Ptr();
  // Exactly 8 bytes are stored, so the test takes pointers to be 64 bits wide.
  std::memcpy(ptr->Ptr(), &addr, 8);
  TZaroGlobalVar* view = Own(T(ltPointer)->EvalConst(op_Deref, ptr, nullptr, {}));
  EXPECT_EQ(view->VarType, nullptr);
  // The view lies directly on the storage of target and has no type, because a plain pointer does
  // not say what it points to. It must not manage the value, which still belongs to target.
  EXPECT_EQ(view->Ptr(), target->Ptr());
  EXPECT_FALSE(view->DoManage);
  // The pointer type makes a dereferenced constant a variable: writeable
  // through a pointer that is not const, never folded as a value.
  EXPECT_FALSE(view->GetReadable());
  EXPECT_TRUE(view->GetWriteable());
  // An untyped pointer constant too.
  TZaroGlobalVar* raw = Own(new TZaroGlobalVar(nullptr, ptr->Ptr(), false, "", nullptr, nullptr));
  TZaroGlobalVar* view2 = Own(T(ltInt32)->EvalConst(op_Deref, raw, nullptr, {}));
  EXPECT_EQ(view2->Ptr(), target->Ptr());
}

TEST_F(ProtocolTest, FoldingTriesConversionsInSizeOrder) {
  // Int8 + Int64 without a procedure: the Int8 constant becomes Int64 first.
  g_dropProc = {Cell{op_Plus, ltInt8, ltInt64}, Cell{op_Plus, ltInt64, ltInt8}};
  // Here 5 is first stored into an Int64 and then added to 7 as Int64 + Int64, which gives 12 with
  // the type Int64.
  TZaroGlobalVar* r = Own(T(ltInt8)->EvalConst(op_Plus, K(ltInt8, "5"), K(ltInt64, "7"), {}));
  EXPECT_EQ(r->GetAsInt(), 12);
  EXPECT_EQ(r->VarType, T(ltInt64));
  std::vector<Cell> assigns = ProcCallsOf(op_Assign);
  ASSERT_FALSE(assigns.empty());
  // In an assignment cell the target type comes before the source type, so this reads as an Int64
  // taking an Int8.
  EXPECT_EQ(assigns.front(), (Cell{op_Assign, ltInt64, ltInt8}));

  // Int64 + Int8: the right constant becomes Int64 first.
  g_procCalls.clear();
  r = Own(T(ltInt64)->EvalConst(op_Plus, K(ltInt64, "5"), K(ltInt8, "-7"), {}));
  EXPECT_EQ(r->GetAsInt(), -2);
  assigns = ProcCallsOf(op_Assign);
  ASSERT_FALSE(assigns.empty());
  EXPECT_EQ(assigns.front(), (Cell{op_Assign, ltInt64, ltInt8}));
  EXPECT_EQ(ProcCallsOf(op_Plus).back(), (Cell{op_Plus, ltInt64, ltInt64}));

  // Converting the left one first when it is smaller, then the right one.
  g_procCalls.clear();
  // With Int64 + Int64 gone as well, the first attempt converts 5 to Int64 and then finds no
  // procedure. The second converts 7 to Int8 and adds as Int8 + Int8, still giving 12. The two
  // recorded assignments show both attempts in that order.
  g_dropProc.push_back(Cell{op_Plus, ltInt64, ltInt64});
  r = Own(T(ltInt8)->EvalConst(op_Plus, K(ltInt8, "5"), K(ltInt64, "7"), {}));
  EXPECT_EQ(ProcCallsOf(op_Plus).back(), (Cell{op_Plus, ltInt8, ltInt8}));  // the second attempt
  EXPECT_EQ(r->GetAsInt(), 12);
  std::vector<Cell> a = ProcCallsOf(op_Assign);
  ASSERT_GE(a.size(), 2u);
  EXPECT_EQ(a[0], (Cell{op_Assign, ltInt64, ltInt8}));
  EXPECT_EQ(a[1], (Cell{op_Assign, ltInt8, ltInt64}));
}

// An Int16 type displayed as "Int32": equal names, different types.
class TLookalikeType : public TZaroType_Int16 {
 public:
  // The name is set in the field and also returned by the override, so both ways of reading it
  // give "Int32".
  explicit TLookalikeType(TZaroCompilerBase* C) : TZaroType_Int16(C, "", nullptr) { FAsString = "Int32"; }
  std::string GetAsString() const override { return "Int32"; }
};

TEST_F(ProtocolTest, FoldedAssignmentNeverConvertsItsLeftConstant) {
  TLookalikeType look(&C);
  std::unique_ptr<TZaroGlobalVar> owner(look.NewGlobalVarP(nullptr, "left", nullptr));  // goes before its type
  TZaroGlobalVar* left = owner.get();
  // Only the procedure is dropped; the result type stays. For other operators the next step would
  // be to convert the left constant, but an assignment into a converted copy would never reach the
  // variable.
  g_dropProc = {Cell{op_Assign, ltInt16, ltInt32}};
  // The long form of the message appears although both names read "Int32": the types themselves
  // are compared, not their names. Identical types get the short form, as FoldingMessages shows
  // for Int32 - Int32.
  EXPECT_EQ(MessageOf([&] { look.EvalConst(op_Assign, left, K(ltInt32, "9"), {}); }),
            "Operator \"Assign\" not compatible with types \"Int32\" and \"Int32\"");
  // The left constant was never stored into an Int32 copy.
  EXPECT_FALSE(Listed(g_procCalls, Cell{op_Assign, ltInt32, ltInt16}));
}

TEST_F(ProtocolTest, FoldingMessages) {
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->EvalConst(op_Plus, nullptr, nullptr, {}); }),
            "Operator \"Plus\" is not supported for type");
  TZaroGlobalVar* i = NamedVar(ltInt32, "i");
  // The right type counts even for constants: 1.5 is a Double, and Int32 has no assignment from
  // it.
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->EvalConst(op_Assign, i, K(ltDouble, "1.5"), {}); }),
            "Can't assign \"Double\" to \"Int32\"");
  EXPECT_EQ(MessageOf([&] { T(ltDouble)->EvalConst(op_NOT, K(ltDouble, "1"), nullptr, {}); }),
            "Operator \"NOT\" not compatible with \"Double\"");
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->EvalConst(op_Minus, K(ltInt32, "1"), K(ltAnsiChar, "A"), {}); }),
            "Operator \"Minus\" not compatible with types \"Int32\" and \"AnsiChar\"");
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->EvalConst(op_Plus, K(ltInt32, "1"), nullptr, {}); }),
            "Operator \"Plus\" is not supported for type");
  // Identical types without a procedure.
  g_dropProc = {Cell{op_Minus, ltInt32, ltInt32}};
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->EvalConst(op_Minus, K(ltInt32, "1"), K(ltInt32, "2"), {}); }),
            "Operator \"Minus\" not compatible with \"Int32\"");
  // An assignment without right constant, where the grid would have one.
  g_addRes = {{Cell{op_Assign, ltInt32, ltUnknown}, ltInt32}};
  // The added cell borrows the real Int32 procedure. Both lookups would therefore succeed, and the
  // error can only come from the check for a missing right constant.
  g_addProc = {{Cell{op_Assign, ltInt32, ltUnknown}, ZAROEVAL_GETPROC(op_Assign, ltInt32, ltInt32)}};
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->EvalConst(op_Assign, i, nullptr, {}); }), "Invalid assignment");
}

TEST_F(ProtocolTest, FoldingMembers) {
  TZaroType_Int32 t(&C, "T", nullptr);
  auto* x = new TZaroGlobalVar(T(ltDouble), true, true, "x", nullptr, nullptr);
  t.addSubDeclaration(x);
  TZaroGlobalVar* obj = NamedVar(ltInt32, "obj");
  TFieldName fx(C, "X"), foo(C, "foo");
  // Folding a plain member gives the declaration itself, which belongs to the type, so it is not
  // passed to Own.
  EXPECT_EQ(t.EvalConst(op_Dot, obj, fx.Var(), {}), x);
  EXPECT_EQ(MessageOf([&] { t.EvalConst(op_Dot, obj, foo.Var(), {}); }), "Unknown declaration \"foo\"");
  // Without an object even an existing member is reported as unknown, under the name as it was
  // written, "X" and not "x".
  EXPECT_EQ(MessageOf([&] { t.EvalConst(op_Dot, nullptr, fx.Var(), {}); }), "Unknown declaration \"X\"");
}

TEST_F(ProtocolTest, FoldingMethodsOfObjects) {
  TObjectMethodType mt(&C);
  TZaroType_Int32 t(&C, "T", nullptr);
  auto* method = new TZaroGlobalVar(&mt, true, true, "run", nullptr, nullptr);
  // The method itself is neither readable nor writeable, so the readable flag found on the bound
  // constant below was set by the binding.
  method->SetReadWrite(false, false);
  uint64_t code = 0x1234;
  std::memcpy(method->Ptr(), &code, 8);
  t.addSubDeclaration(method);
  TFieldName run(C, "run");

  TZaroGlobalVar* obj = NamedVar(ltInt32, "obj");
  // (The bound constants go before their method type.)
  std::unique_ptr<TZaroGlobalVar> boundOwner(t.EvalConst(op_Dot, obj, run.Var(), {}));
  TZaroGlobalVar* bound = boundOwner.get();
  EXPECT_EQ(bound->VarType, &mt);
  EXPECT_EQ(VmLoad<uint64_t>(bound->Ptr()), 0x1234u);
  // The bound value is two pointers in a row: the code copied from the method, here 0x1234, and 8
  // bytes further the address of the object.
  EXPECT_EQ(VmLoad<void*>(static_cast<uint8_t*>(bound->Ptr()) + 8), obj->Ptr());
  EXPECT_TRUE(bound->GetReadable());

  TZaroGlobalVar* k = K(ltInt32, "3");
  // A literal has no address that could serve as the object, so binding to it fails. With
  // lefInvoking it is accepted, but the result is not readable and can't be folded as a value.
  EXPECT_EQ(MessageOf([&] { t.EvalConst(op_Dot, k, run.Var(), {}); }), "Variable expected");
  std::unique_ptr<TZaroGlobalVar> viaInvoke(t.EvalConst(op_Dot, k, run.Var(), {lefInvoking}));
  EXPECT_FALSE(viaInvoke->GetReadable());
  // Through a type name: the method itself.
  TZaroType_Type tt(&t, &C, "", nullptr);
  // A type name offers no object to bind to, so the declaration comes back unchanged and the test
  // must not delete it.
  EXPECT_EQ(tt.EvalConst(op_Dot, k, run.Var(), {}), method);
}

// ---------------------------------------------------------------------------
// Emitting

class ProtocolEmitTest : public ProtocolTest {
 protected:
  TZaroStackInfo* Frame = nullptr;
  void SetUp() override {
    ProtocolTest::SetUp();
    // The frame is opened after the hooks are in place. Variables added to it get their offsets in
    // order: two Int32 variables lie at 0 and 4.
    Frame = C.IncStackInfo(false);
  }
  void TearDown() override {
    // The reset takes the open frame away, so Frame must not be used after it until IncStackInfo
    // has been called again.
    C.Reset(false);
    ProtocolTest::TearDown();
  }
  TZaroCodeEmitter& E() { return *C.Emitter(); }
  TResVar Var(EZaroBaseType B, const char* AName) { return Op(Frame->AddVar(T(B), AName)); }
};

TEST_F(ProtocolEmitTest, AddingTwoFrameVariables) {
  TResVar a = Var(ltInt32, "a"), b = Var(ltInt32, "b");
  TResVar dest = NULLRESVAR;
  // Without a destination the result is pushed: the instruction raises the stack by the 4 bytes of
  // an Int32, and the emitter's stack position follows.
  TResVar r = T(ltInt32)->Eval(op_Plus, dest, a, b, {}, nullptr);
  EXPECT_EQ(r.MemPos(), mpStack);
  EXPECT_EQ(r.VarType, T(ltInt32));
  std::vector<TInstr> is = ReadCode(E());
  ASSERT_EQ(is.size(), 1u);
  EXPECT_EQ(is[0].Name(), "ocEval_StkD_VarL_VarR");
  EXPECT_EQ(is[0].ProcName(), "ZREINT32_ADD_INT32");
  EXPECT_EQ(is[0].Field("VOFFSETL"), 0u);
  EXPECT_EQ(is[0].Field("VOFFSETR"), 4u);
  EXPECT_EQ(is[0].SField("STACKINC"), 4);
  EXPECT_EQ(E().StackPos(), 4);

  // Into a destination of the same type.
  TResVar c = Var(ltInt32, "c");
  dest = c;
  r = T(ltInt32)->Eval(op_Plus, dest, a, b, {}, nullptr);
  EXPECT_EQ(r, c);
  EXPECT_EQ(ReadCode(E()).back().Name(), "ocEval_VarD_VarL_VarR");
  // Unary plus emits nothing.
  int32_t len = E().CodeLen();
  dest = c;
  EXPECT_EQ(T(ltInt32)->Eval(op_UnaryPlus, dest, a, NULLRESVAR, {}, nullptr), a);
  // The result is the operand a and nothing was written to c. Clearing dest tells the caller that
  // its destination was not used.
  EXPECT_EQ(dest, NULLRESVAR);
  EXPECT_EQ(E().CodeLen(), len);
}

TEST_F(ProtocolEmitTest, CompoundAssignment) {
  TResVar x = Var(ltInt32, "x"), y = Var(ltInt32, "y");
  TResVar dest = NULLRESVAR;
  TResVar r = T(ltInt32)->Eval(op_AssignPlus, dest, x, y, {}, nullptr);
  EXPECT_EQ(r, x);
  std::vector<TInstr> is = ReadCode(E());
  ASSERT_EQ(is.size(), 2u);
  EXPECT_EQ(is[0].ProcName(), "ZREINT32_ADD_INT32");
  // The sum is written straight to offset 0, which is the place of x, the first variable of the
  // frame. The assignment follows as an instruction of its own.
  EXPECT_EQ(is[0].Field("VOFFSETD"), 0u);
  EXPECT_EQ(is[1].ProcName(), "ZREINT32_ASGN_INT32");
}

TEST_F(ProtocolEmitTest, UntypedDereference) {
  TResVar p = Var(ltPointer, "p");
  TResVar dest = VARRESVAR;
  TResVar r = T(ltPointer)->Eval(op_Deref, dest, p, NULLRESVAR, {}, nullptr);
  EXPECT_EQ(r.VarType, nullptr);
  EXPECT_EQ(r.MemPos(), mpVar);
  // The temporary holds only the address, hence its type Pointer. The operand is marked as a
  // pointer so that later code goes through the address to the value.
  EXPECT_TRUE(r.VarPos.IsPointer);
  auto* t = dynamic_cast<TZaroStackTempVar*>(r.StackVar());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->VarType, T(ltPointer));
  std::vector<TInstr> is = ReadCode(E());
  ASSERT_EQ(is.size(), 1u);
  EXPECT_EQ(is[0].ProcName(), "ZREDEREF");

  // Assigning it takes the target's type for it.
  TResVar i = Var(ltInt32, "i");
  dest = NULLRESVAR;
  T(ltInt32)->Eval(op_Assign, dest, i, r, {}, nullptr);
  EXPECT_EQ(ReadCode(E()).back().Name(), "ocEval_VarD_PVarL_PtrR");
  EXPECT_EQ(ReadCode(E()).back().ProcName(), "ZREINT32_ASGN_INT32");

  // A failing dereference frees its untyped result type all the same (the
  // sanitizer build checks); here no frame is open for the temporary.
  C.Reset(false);
  // A global variable serves as the operand because the frame variable p went with the reset. The
  // failure therefore comes from the temporary the result needs, not from the operand.
  TZaroGlobalVar* gp = Own(T(ltPointer)->NewGlobalVarP(nullptr, "gp", nullptr));
  dest = NULLRESVAR;
  EXPECT_EQ(MessageOf([&] { T(ltPointer)->Eval(op_Deref, dest, Op(gp), NULLRESVAR, {}, nullptr); }),
            "It's impossible!");
  Frame = C.IncStackInfo(false);
}

TEST_F(ProtocolEmitTest, FailedConversionLeavesNoCode) {
  TResVar l = Var(ltInt8, "l"), r = Var(ltInt64, "r");
  // No Int8 + Int64 and no Int64 + Int64: the first attempt (l as Int64)
  // emits its assignment and fails; the second (r as Int8) succeeds.
  g_dropProc = {Cell{op_Plus, ltInt8, ltInt64}, Cell{op_Plus, ltInt64, ltInt64}};
  g_dropRes = {Cell{op_Plus, ltInt8, ltInt64}};
  // The same cell is dropped just above, but an added result is searched first, so Int8 + Int64
  // has the result type Int8 and no procedure.
  g_addRes = {{Cell{op_Plus, ltInt8, ltInt64}, ltInt8}};
  TResVar dest = NULLRESVAR;
  TResVar res = T(ltInt8)->Eval(op_Plus, dest, l, r, {}, nullptr);
  // The expected type is read from the real grid rather than written down, so the test doesn't
  // depend on what Int8 + Int8 yields there.
  TZaroType* sum = T(ZAROEVAL_GETRES(op_Plus, ltInt8, ltInt8));
  EXPECT_EQ(res.VarType, sum);
  std::vector<TInstr> is = ReadCode(E());
  ASSERT_EQ(is.size(), 2u);
  EXPECT_EQ(is[0].ProcName(), "ZREINT8_ASGN_INT64");
  EXPECT_EQ(is[1].ProcName(), "ZREINT8_ADD_INT8");
  EXPECT_EQ(E().StackPos(), sum->GetSize());  // only the result is on the stack
  // The first attempt did run (and was taken back).
  EXPECT_TRUE(Listed(g_procCalls, Cell{op_Assign, ltInt64, ltInt8}));
}

TEST_F(ProtocolEmitTest, EmittingMessages) {
  TResVar d = Var(ltDouble, "d"), i = Var(ltInt32, "i"), c = Var(ltAnsiChar, "c");
  TResVar dest = NULLRESVAR;
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->Eval(op_Plus, dest, NULLRESVAR, NULLRESVAR, {}, nullptr); }),
            "Operator \"Plus\" is not supported for type");
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->Eval(op_Assign, dest, i, d, {}, nullptr); }),
            "Can't assign \"Double\" to \"Int32\"");
  EXPECT_EQ(MessageOf([&] { T(ltDouble)->Eval(op_NOT, dest, d, NULLRESVAR, {}, nullptr); }),
            "Operator \"NOT\" not compatible with \"Double\"");
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->Eval(op_Minus, dest, i, c, {}, nullptr); }),
            "Operator \"Minus\" not compatible with types \"Int32\" and \"AnsiChar\"");
  // Only the copied operand loses its type; i itself stays an Int32. With no type on the left
  // there is nothing to assign to.
  TResVar untyped = i;
  untyped.VarType = nullptr;
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->Eval(op_Assign, dest, untyped, i, {}, nullptr); }),
            "Invalid assignment");
  TResVar k = Op(C.GetConstant("1", ltInt32, false, true));
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->Eval(op_Addr, dest, k, NULLRESVAR, {lefConstAddress}, nullptr); }),
            "Variable expected");
  // Each failing call above must have left the code buffer as it was, or the next statement would
  // be emitted behind half an operation.
  EXPECT_EQ(E().CodeLen(), 0);
}

TEST_F(ProtocolEmitTest, EmittingAddresses) {
  TResVar x = Var(ltInt32, "x");
  x.SetConstant(true);
  TResVar dest = NULLRESVAR;
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->Eval(op_Addr, dest, x, NULLRESVAR, {}, nullptr); }), "Variable expected");
  TResVar r = T(ltInt32)->Eval(op_Addr, dest, x, NULLRESVAR, {lefConstAddress}, nullptr);
  auto* pt = dynamic_cast<TZaroType_Pointer*>(r.VarType);
  ASSERT_NE(pt, nullptr);
  EXPECT_TRUE(pt->PConst);
  EXPECT_EQ(ReadCode(E()).back().ProcName(), "ZREADDR");
  // A temporary's address is never taken.
  TResVar t = Op(Frame->GetTempVar(T(ltInt32), 1));
  t.SetConstant(true);
  EXPECT_EQ(MessageOf([&] { T(ltInt32)->Eval(op_Addr, dest, t, NULLRESVAR, {lefConstAddress}, nullptr); }),
            "Variable expected");
}

TEST_F(ProtocolEmitTest, EmittingMembers) {
  TObjectMethodType mt(&C);  // outlives the members typed with it
  TZaroType_Int32 t(&C, "T", nullptr);
  auto* x = new TZaroGlobalVar(T(ltDouble), true, true, "x", nullptr, nullptr);
  t.addSubDeclaration(x);
  auto* method = new TZaroGlobalVar(&mt, true, true, "run", nullptr, nullptr);
  method->SetReadWrite(false, false);
  t.addSubDeclaration(method);
  TFieldName fx(C, "x"), run(C, "run"), foo(C, "foo");
  TResVar obj = Var(ltInt32, "obj");

  TResVar dest = VARRESVAR;
  TResVar r = t.Eval(op_Dot, dest, obj, fx.Operand(), {}, nullptr);
  // A plain member needs no code: its declaration is the operand, and dest is cleared because
  // nothing was stored there.
  EXPECT_EQ(r, Op(x));
  EXPECT_EQ(dest, NULLRESVAR);
  EXPECT_EQ(E().CodeLen(), 0);
  EXPECT_EQ(MessageOf([&] { t.Eval(op_Dot, dest, obj, foo.Operand(), {}, nullptr); }),
            "Unknown declaration \"foo\"");

  r = t.Eval(op_Dot, dest, obj, run.Operand(), {}, nullptr);
  auto* temp = dynamic_cast<TZaroStackTempVar*>(r.StackVar());
  ASSERT_NE(temp, nullptr);
  // The storage is a TMethod, with room for code and object, while the operand carries the
  // member's own type, so that later steps know the method's type.
  EXPECT_EQ(temp->VarType, C.GetGlobalType("TMethod"));
  EXPECT_EQ(temp->Lock(), 1);
  EXPECT_EQ(r.VarType, &mt);
  EXPECT_TRUE(r.GetReadable());
  std::vector<TInstr> is = ReadCode(E());
  ASSERT_EQ(is.size(), 1u);
  EXPECT_EQ(is[0].Name(), "ocEval_VarD_PtrL_VarR");
  // The procedure is compared by address with the grid's entry for op_Dot, whose left side is
  // ltUnknown and whose right side is ltPointer.
  EXPECT_EQ(is[0].PField("PROC"), reinterpret_cast<void*>(ZAROEVAL_GETPROC(op_Dot, ltUnknown, ltPointer)));
  TResVar k = Op(C.GetConstant("1", ltInt32, false, true));
  EXPECT_EQ(MessageOf([&] { t.Eval(op_Dot, dest, k, run.Operand(), {}, nullptr); }), "Variable expected");
}

// Global because the hint handler captures nothing and has no other place to leave its messages.
std::vector<std::pair<TZaroCompilerBase*, std::string>> g_hints;

TEST_F(ProtocolEmitTest, OverflowHint) {
  C.OnHint = [](TZaroCompilerBase* S, const std::string& M) { g_hints.emplace_back(S, M); };
  C.Options.Include(lcoOverflowCheck);
  TResVar u8 = Var(ltUInt8, "u8"), i32 = Var(ltInt32, "i32");
  TDocPos pos{12, 3, "f"};
  // Emits u8 := right and returns only the hints of that one assignment, since the list is emptied
  // first. A null position stands for code without a place in the source.
  auto assign = [&](const TResVar& right, const TDocPos* at) {
    g_hints.clear();
    TResVar dest = NULLRESVAR;
    T(ltUInt8)->Eval(op_Assign, dest, u8, right, {}, at);
    return g_hints;
  };
  auto hints = assign(i32, &pos);
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0].first, &C);
  EXPECT_EQ(hints[0].second, "Possible overflow (UInt8, Int32) at line 12, column 3 in file \"f\"");
  // A constant is judged by its value, not by its type: 200 fits into the 0 to 255 of a UInt8 and
  // gives no hint, while 300 does not fit.
  EXPECT_TRUE(assign(Op(C.GetConstant("200", ltInt32, false, true)), &pos).empty());
  EXPECT_EQ(assign(Op(C.GetConstant("300", ltInt32, false, true)), &pos).size(), 1u);
  EXPECT_EQ(assign(Op(C.GetConstant("0", ltInt32, false, true)), &pos).size(), 1u);
  EXPECT_TRUE(assign(u8, &pos).empty());
  EXPECT_TRUE(assign(i32, nullptr).empty());
  // The position is valid in itself; the file name "!EmitCode" alone keeps the hint away.
  TDocPos internal{1, 1, "!EmitCode"};
  EXPECT_TRUE(assign(i32, &internal).empty());
  C.Options.Exclude(lcoOverflowCheck);
  EXPECT_TRUE(assign(i32, &pos).empty());
  C.Options.Include(lcoOverflowCheck);
  C.OnHint = nullptr;
  EXPECT_TRUE(assign(i32, &pos).empty());
  // Compilation went on: every assignment was emitted.
  EXPECT_EQ(ReadCode(E()).size(), 9u);
}

// ---------------------------------------------------------------------------
// Finalising

TEST_F(ProtocolEmitTest, FinalisingVariants) {
  ASSERT_FALSE(!GridHas(op_Assign, ltVariant, ltVariant)) << "the grid lacks a Variant procedure";
  TZaroType* v = T(ltVariant);
  TZaroGlobalVar* empty = Own(v->NewGlobalVarP(nullptr, "empty", nullptr));
  empty->SetConstant(true);
  // An empty Variant holds nothing to release, so no instruction is emitted even though the
  // compiler was asked to emit one.
  v->Finalize(static_cast<TZaroVar*>(empty), true, nullptr);
  EXPECT_EQ(E().CodeLen(), 0);

  TZaroGlobalVar* full = Own(v->NewGlobalVarStr("text", "full", nullptr));
  full->SetConstant(true);
  // Finalising is emitted as an assignment of an empty value. The constant for that value is added
  // to the managed declarations, which accounts for the one extra entry expected below.
  int32_t managed = C.ManagedDeclarations->GetCount();
  v->Finalize(static_cast<TZaroVar*>(full), true, nullptr);
  std::vector<TInstr> is = ReadCode(E());
  ASSERT_EQ(is.size(), 1u);
  EXPECT_EQ(is[0].Name(), "ocEval_PtrD_PtrL_PtrR");
  EXPECT_EQ(is[0].ProcName(), "ZREVARIANT_ASGN_VARIANT");
  EXPECT_EQ(is[0].PField("PTRD"), full->Ptr());
  EXPECT_EQ(C.ManagedDeclarations->GetCount(), managed + 1);  // the zero constant stays with the compiler
  EXPECT_FALSE(full->GetWriteable());
  EXPECT_NE(VarType(full->Ptr()), VarEmpty);  // emitted, not done

  // Without the compiler: at once.
  v->Finalize(static_cast<TZaroVar*>(full), false, nullptr);
  // Run directly, the assignment takes effect at once and needs no further managed constant, so
  // the count stays at one above the start.
  EXPECT_EQ(VarType(full->Ptr()), VarEmpty);
  EXPECT_FALSE(full->GetWriteable());
  EXPECT_EQ(C.ManagedDeclarations->GetCount(), managed + 1);
}

TEST_F(ProtocolEmitTest, FinalisingRestoresTheWriteableFlag) {
  TZaroType* v = T(ltVariant);
  TZaroGlobalVar* full = Own(v->NewGlobalVarStr("text", "full", nullptr));
  full->SetConstant(true);
  bool writeableDuring = false;
  // A constant is not writeable, but finalising has to assign to it, so the flag is lifted for a
  // moment. The callback catches its state during the procedure lookup.
  g_onProc = [&] { writeableDuring = full->GetWriteable(); };
  // With the procedure gone the operation fails half way, after the flag was lifted. The flag must
  // be put back on that path too, or the constant would stay writeable.
  g_dropProc = {Cell{op_Assign, ltVariant, ltVariant}};
  EXPECT_NE(MessageOf([&] { v->Finalize(static_cast<TZaroVar*>(full), true, nullptr); }), "");
  EXPECT_TRUE(writeableDuring);
  EXPECT_FALSE(full->GetWriteable());
  EXPECT_TRUE(full->GetReadable());
  // Both deviations end here, so that the last finalising finds the real procedure and no longer
  // changes writeableDuring.
  g_onProc = nullptr;
  g_dropProc.clear();
  // Types that need no finalisation and empty places are left alone.
  T(ltInt32)->Finalize(Op(NamedVar(ltInt32, "i")), true, nullptr);
  v->Finalize(NULLRESVAR, true, nullptr);
  EXPECT_EQ(E().CodeLen(), 0);
  // The value is released when the constant goes (grid II).
  if (GridHas(op_Assign, ltVariant, ltVariant)) v->Finalize(static_cast<TZaroVar*>(full), false, nullptr);
}

}  // namespace
}  // namespace vantrel::test
