// Pointer and label types: text forms, equality, assignment rules, folded
// and emitted scaled indexing, dereference flags, text of stored pointers
// (guarded against unmapped addresses), constants from text, to-string
// bodies and labels.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/types/label_type.h"
#include "engine/types/method_types.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/overloads.h"
#include "engine/types/string_types.h"
#include "types_test_util.h"

namespace vantrel::test {
namespace {

// Checks pointer and label types by calling their methods directly, with the fixture supplying
// types and constants over a TestCompiler. EvalRes is asked for a result type, where null means
// there is no rule, EvalConst folds two constants into a new variable, and Eval emits code. Types
// go to the compiler through Own, while variables made by the tests go to Keep or a unique_ptr.
// The derived PointerEmitTest opens a stack frame first and reads the emitted instructions back,
// since its operands are frame variables.
class PointerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTypesUnit(); }
  // Both boolean slots are filled only when they are empty, so a type already registered in C
  // keeps its place.
  PointerTest() {
    // Comparisons give EvalBool.
    if (C.BaseTypes[ltBoolean] == nullptr) C.BaseTypes[ltBoolean] = new TZaroType_Boolean(&C, "Boolean", nullptr);
    if (C.BaseTypes[ltLongBool] == nullptr) C.BaseTypes[ltLongBool] = new TZaroType_LongBool(&C, "LongBool", nullptr);
  }
  // C must stay declared before FOwned. Members are destroyed in reverse order, so the kept
  // variables go while the types they point to still exist.
  TestCompiler C;
  std::vector<std::unique_ptr<TZaroGlobalVar>> FOwned;

  TZaroType* T(EZaroBaseType B) { return C.T(B); }
  // A null Target asks for an untyped pointer, and AConst makes the target read-only through the
  // pointer, not the pointer itself.
  TZaroType_Pointer* Ptr(TZaroType* Target, bool AConst) { return C.GetPointerType(Target, AConst); }
  // Hands a newly made type to the compiler and returns it with its concrete class, so a test can
  // go on to call AddMember or AddMethod on it. The test must not delete it afterwards.
  template <typename X>
  X* Own(X* A) {
    C.AddManagedType(A);
    return A;
  }
  // Takes ownership of V until the fixture ends. Pass a variable here once only, because a second
  // entry would delete it twice.
  TZaroGlobalVar* Keep(TZaroGlobalVar* V) {
    FOwned.emplace_back(V);
    return V;
  }
  // The closing true stores AValue itself as the content of the constant. With false, as in
  // ConstantsFromText, the pointer is taken as the address of existing memory to look at.
  TZaroGlobalVar* PtrConst(TZaroType_Pointer* AType, uintptr_t AValue) {
    return Keep(AType->NewGlobalVar(reinterpret_cast<void*>(AValue), "", nullptr, true));
  }
  TZaroGlobalVar* K(EZaroBaseType B, int64_t V) { return Keep(T(B)->NewGlobalVarStr(std::to_string(V), "", nullptr)); }
  // Reads the pointer held in the variable as an integer. V->Ptr() is the address of the storage,
  // so the bits are copied out of it rather than the address being cast.
  static uintptr_t Stored(const TZaroGlobalVar* V) {
    uintptr_t r;
    std::memcpy(&r, V->Ptr(), sizeof r);
    return r;
  }
};

TEST_F(PointerTest, TextForms) {
  EXPECT_EQ(Ptr(nullptr, false)->GetAsString(), "Pointer");
  EXPECT_EQ(Ptr(nullptr, true)->GetAsString(), "ConstPointer");
  EXPECT_EQ(Ptr(T(ltInt32), false)->GetAsString(), "^Int32");
  EXPECT_EQ(Ptr(T(ltInt32), true)->GetAsString(), "^const Int32");
  // The caret is written once per level, so a pointer to a pointer nests the text of its target.
  EXPECT_EQ(Ptr(Ptr(T(ltInt32), false), false)->GetAsString(), "^^Int32");
  EXPECT_EQ(T(ltPointer)->GetAsString(), "Pointer");
}

TEST_F(PointerTest, ContextOnlyEquality) {
  TZaroType_Pointer* untyped = Ptr(nullptr, false);
  TZaroType_Pointer* i32 = Ptr(T(ltInt32), false);
  TZaroType_Pointer* i32b = Ptr(T(ltInt32), false);
  TZaroType_Pointer* dbl = Ptr(T(ltDouble), false);
  // With true as second argument an untyped pointer matches a typed one from either side, but two
  // different targets still differ. With false the untyped and the typed pointer are separate
  // types.
  EXPECT_TRUE(untyped->Equals(i32, true));
  EXPECT_TRUE(i32->Equals(untyped, true));
  EXPECT_TRUE(untyped->Equals(dbl, true));
  EXPECT_FALSE(i32->Equals(dbl, true));
  EXPECT_TRUE(i32->Equals(i32b, true));
  // i32 and i32b come from two separate requests, so equality has to hold by target and not depend
  // on the caller reusing one object.
  EXPECT_TRUE(i32->Equals(i32b, false));
  EXPECT_FALSE(untyped->Equals(i32, false));
  // Another TypeId or class is another type even for an untyped pointer.
  TZaroType_Pointer* other = Ptr(nullptr, false);
  other->TypeId = 7;
  EXPECT_FALSE(untyped->Equals(other, true));
  auto* label = Own(new TZaroType_Label(&C, "!lbl", nullptr));
  EXPECT_FALSE(untyped->Equals(label, true));
}

// A pointer to const may receive a plain pointer, but not the reverse, since that would drop the
// write protection. Untyped and typed pointers mix in both directions as long as this holds.
TEST_F(PointerTest, AssignmentRules) {
  TZaroType_Pointer* i32 = Ptr(T(ltInt32), false);
  TZaroType_Pointer* ci32 = Ptr(T(ltInt32), true);
  TZaroType_Pointer* p = Ptr(nullptr, false);
  TZaroType_Pointer* cp = Ptr(nullptr, true);
  TZaroType_Pointer* dbl = Ptr(T(ltDouble), false);
  struct Row {
    TZaroType_Pointer* Left;
    // The columns follow the order of rights below: i32, ci32, p, cp, dbl. For example, the second
    // entry of the first row is false because ^Int32 := ^const Int32 is refused.
    bool Accepts[5];
  } rows[] = {
      {i32, {true, false, true, false, false}},
      {ci32, {true, true, true, true, false}},
      {p, {true, false, true, false, true}},
  };
  // Reordering this array means reordering the Accepts columns too, as both are read with the same
  // k.
  TZaroType_Pointer* rights[] = {i32, ci32, p, cp, dbl};
  for (const Row& r : rows)
    for (int k = 0; k < 5; ++k)
      EXPECT_EQ(r.Left->EvalRes(op_Assign, static_cast<TZaroType*>(rights[k]), {}) != nullptr, r.Accepts[k])
          << r.Left->GetAsString() << " := " << rights[k]->GetAsString();
}

TEST_F(PointerTest, ResultTypes) {
  TZaroType_Pointer* i32 = Ptr(T(ltInt32), false);
  EXPECT_EQ(i32->EvalRes(op_Deref, static_cast<TZaroType*>(nullptr), {}), T(ltInt32));
  // There is no target type to return for an untyped pointer, so dereferencing it yields null
  // rather than some default type.
  EXPECT_EQ(Ptr(nullptr, false)->EvalRes(op_Deref, static_cast<TZaroType*>(nullptr), {}), nullptr);
  // Asking for the result type of an index gives back the pointer type itself, here even for a
  // Double index.
  EXPECT_EQ(i32->EvalRes(op_Index, T(ltDouble), {}), i32);
  TZaroType* sum = i32->EvalRes(op_Plus, T(ltInt64), {});
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->GetAsString(), "^Int32");
  // The sum is checked by text and by target rather than by identity, so the rule may answer with
  // another pointer object of the same meaning.
  auto* sp = dynamic_cast<TZaroType_Pointer*>(sum);
  ASSERT_NE(sp, nullptr);
  EXPECT_EQ(sp->PType, T(ltInt32));
  // The const of the left pointer has to survive arithmetic, otherwise adding 0 would be a way to
  // gain write access.
  TZaroType* csum = Ptr(T(ltInt32), true)->EvalRes(op_Plus, T(ltInt64), {});
  ASSERT_NE(csum, nullptr);
  EXPECT_EQ(csum->GetAsString(), "^const Int32");
}

TEST_F(PointerTest, FoldedIndexing) {
  TZaroType_Pointer* i32 = Ptr(T(ltInt32), false);
  TZaroGlobalVar* p = PtrConst(i32, 4096);
  TZaroGlobalVar* three = K(ltInt32, 3);
  TZaroGlobalVar* r = Keep(i32->EvalConst(op_Index, p, three, {}));
  // The index is scaled by the target's size: 4096 + 3 * 4 = 4108.
  EXPECT_EQ(Stored(r), 4108u);
  EXPECT_TRUE(r->GetConstant());
  // The index operand is shared by several folds in this test, so a fold must leave its type as it
  // found it.
  EXPECT_EQ(three->VarType, T(ltInt32));
  // Flags come from the left constant.
  TZaroGlobalVar* w = PtrConst(i32, 4096);
  w->SetReadWrite(true, true);
  TZaroGlobalVar* rw = Keep(i32->EvalConst(op_Index, w, three, {}));
  EXPECT_TRUE(rw->GetWriteable());
  EXPECT_TRUE(rw->GetReadable());

  // One-byte and untyped targets add the index unscaled.
  for (TZaroType_Pointer* t : {Ptr(T(ltUInt8), false), Ptr(nullptr, false)}) {
    TZaroGlobalVar* b = Keep(t->EvalConst(op_Index, PtrConst(t, 4096), three, {}));
    // With a target size of one, or none known, the scale drops out: 4096 + 3 = 4099.
    EXPECT_EQ(Stored(b), 4099u) << t->GetAsString();
  }
  // A char or an enumeration index counts as its integer.
  TZaroGlobalVar* ch = Keep(T(ltAnsiChar)->NewGlobalVarP(nullptr, "", nullptr));
  *static_cast<uint8_t*>(ch->Ptr()) = 3;
  EXPECT_EQ(Stored(Keep(i32->EvalConst(op_Index, p, ch, {}))), 4108u);
  // The char is treated as an integer during the fold, yet the variable must come out as an
  // AnsiChar again.
  EXPECT_EQ(ch->VarType, T(ltAnsiChar));
  auto* e = Own(new TZaroType_Enum(&C, nullptr, "TE", nullptr));
  e->AddMember("a");
  e->AddMember("b");
  e->AddMember("c");
  e->AddMember("d");
  TZaroGlobalVar* ev = Keep(e->NewGlobalVarP(nullptr, "", nullptr));
  // The ordinal is written straight into the enumeration's four bytes of storage, bypassing member
  // names, and gives the same 4096 + 3 * 4 as the integer index.
  int32_t three32 = 3;
  std::memcpy(ev->Ptr(), &three32, 4);
  EXPECT_EQ(Stored(Keep(i32->EvalConst(op_Index, p, ev, {}))), 4108u);
  EXPECT_EQ(ev->VarType, e);
}

TEST_F(PointerTest, FoldedIndexingErrors) {
  TZaroType_Pointer* i32 = Ptr(T(ltInt32), false);
  TZaroGlobalVar* p = PtrConst(i32, 4096);
  auto* astr = Own(new TZaroType_AnsiString(&C, "AnsiString", nullptr));
  TZaroGlobalVar* s = Keep(astr->NewGlobalVarStr(std::string_view("1"), "", nullptr));
  EXPECT_EQ(MessageOf([&] { i32->EvalConst(op_Index, p, s, {}); }), "Invalid index \"AnsiString\"");
  // A variable without a type gets a different message, since there is no type name to put in the
  // text.
  TZaroGlobalVar* untyped = Keep(new TZaroGlobalVar(nullptr, true, true, "", nullptr, nullptr));
  EXPECT_EQ(MessageOf([&] { i32->EvalConst(op_Index, p, untyped, {}); }), "Invalid evaluation");
  // A fold that fails still gives the index its type back.
  TZaroGlobalVar* ch = Keep(T(ltAnsiChar)->NewGlobalVarP(nullptr, "", nullptr));
  // This pointer is marked constant but has no value to add to, so the fold fails after an
  // acceptable index was given.
  TZaroGlobalVar* noValue = Keep(new TZaroGlobalVar(i32, false, false, "", nullptr, nullptr));
  noValue->SetConstant(true);
  // Only the failure matters here, not its wording: MessageOf gives an empty text when nothing is
  // thrown.
  EXPECT_NE(MessageOf([&] { i32->EvalConst(op_Index, noValue, ch, {}); }), "");
  EXPECT_EQ(ch->VarType, T(ltAnsiChar));
}

TEST_F(PointerTest, DereferenceFlags) {
  TZaroGlobalVar* target = K(ltInt32, 5);
  for (bool pconst : {false, true}) {
    TZaroType_Pointer* t = Ptr(T(ltInt32), pconst);
    // The constant holds the address of the target's own storage, so the dereference leads to
    // memory that is really there.
    TZaroGlobalVar* p = PtrConst(t, reinterpret_cast<uintptr_t>(target->Ptr()));
    TZaroGlobalVar* d = Keep(t->EvalConst(op_Deref, p, nullptr, {}));
    EXPECT_EQ(d->VarType, T(ltInt32));
    // The result is a view of the target's memory and not a copy, so a write through it would
    // change the target.
    EXPECT_EQ(d->Ptr(), target->Ptr());
    EXPECT_FALSE(d->GetReadable()) << "a dereferenced pointer never folds";
    // Writing is allowed through a plain pointer and refused through a pointer to const.
    EXPECT_EQ(d->GetWriteable(), !pconst);
    // Not being readable is what keeps the folder away: the memory behind a pointer may change
    // before the program runs, so its present value must not be built into code.
    EXPECT_FALSE(t->CanEvalConst(op_Plus, d, K(ltInt32, 1)));
  }
}

TEST_F(PointerTest, StoredPointerText) {
  TZaroType_Pointer* i32 = Ptr(T(ltInt32), false);
  // VarToString takes the address of the slot that holds the pointer, not the pointer itself. Both
  // a slot holding zero and a null slot address read as nil.
  EXPECT_EQ(i32->VarToString(PtrConst(i32, 0)->Ptr()), "nil");
  EXPECT_EQ(i32->VarToString(nullptr), "nil");
  int32_t five = 5;
  TZaroGlobalVar* p = PtrConst(i32, reinterpret_cast<uintptr_t>(&five));
  char hex[32];
  // The expected address is in upper-case hex without leading zeros, followed by the target's text
  // in parentheses.
  std::snprintf(hex, sizeof hex, "0x%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(&five)));
  EXPECT_EQ(i32->VarToString(p->Ptr()), std::string(hex) + "(5)");
  // An unmapped address gives the address alone, without a fault.
  EXPECT_EQ(i32->VarToString(PtrConst(i32, 4096)->Ptr()), "0x1000");
  // An untyped pointer, and a target whose text would follow references.
  EXPECT_EQ(Ptr(nullptr, false)->VarToString(p->Ptr()), hex);
  auto* astr = Own(new TZaroType_AnsiString(&C, "AnsiString", nullptr));
  TZaroType_Pointer* ps = Ptr(astr, false);
  EXPECT_EQ(ps->VarToString(PtrConst(ps, 4096)->Ptr()), "0x1000");
  // A string variable holds a reference to its characters, so its own bytes are not enough to make
  // its text. A Double is complete in its bytes and may be shown.
  EXPECT_FALSE(TextFromOwnBytes(astr));
  EXPECT_TRUE(TextFromOwnBytes(T(ltDouble)));
}

TEST_F(PointerTest, GuardedReadRefusesUnmappedMemory) {
  char buf[8] = {};
  int64_t v = 42;
  // The first argument receives the bytes and the second is read from. The result tells whether
  // the read worked, so callers have to test it before using the buffer.
  EXPECT_TRUE(GuardedRead(buf, &v, 8));
  EXPECT_EQ(std::memcmp(buf, &v, 8), 0);
  EXPECT_FALSE(GuardedRead(buf, reinterpret_cast<void*>(4096), 8));
  EXPECT_FALSE(GuardedRead(buf, nullptr, 8));
}

TEST_F(PointerTest, ConstantsFromText) {
  TZaroType_Pointer* p = Ptr(nullptr, false);
  // The word is accepted in upper case as well, and gives a stored zero.
  std::unique_ptr<TZaroGlobalVar> n(p->NewGlobalVarStr(std::string_view("NIL"), "", nullptr));
  EXPECT_EQ(Stored(n.get()), 0u);
  std::unique_ptr<TZaroGlobalVar> a(p->NewGlobalVarStr(std::u16string_view(u"4096"), "", nullptr));
  EXPECT_EQ(Stored(a.get()), 4096u);
  // The delete matters only if the text were wrongly accepted; the variable would then be freed
  // instead of leaking.
  EXPECT_NE(MessageOf([&] { delete p->NewGlobalVarStr(std::string_view("abc"), "", nullptr); }), "");
  // A view of a host variable, and a variable over no memory.
  void* host = reinterpret_cast<void*>(0x1234);
  std::unique_ptr<TZaroGlobalVar> view(p->NewGlobalVar(&host, "h", nullptr, false));
  // The variable's storage is host itself, so later changes to host show through it, and host has
  // to outlive it.
  EXPECT_EQ(view->Ptr(), &host);
  std::unique_ptr<TZaroGlobalVar> none(p->NewGlobalVar(nullptr, "z", nullptr, false));
  EXPECT_EQ(none->Ptr(), nullptr);
}

TEST_F(PointerTest, ToStringBodies) {
  auto* set = Own(new TZaroType_OverloadedMethod(&C, "ToString", nullptr));
  auto* m = Own(new TZaroType_Method(&C, nullptr, nullptr, "", nullptr));
  m->AddParam(TZaroParameter{zrtNormal, T(ltInt32), nullptr});
  // The value 1 is merely registered as the method's address. VarToStringBody builds source text
  // and this test does not run it, so nothing jumps there.
  set->AddMethod(m->NewGlobalVar(uint64_t{1}, "", nullptr), false);
  EXPECT_EQ(Ptr(nullptr, false)->VarToStringBody(set), "begin Result := ToString(Pointer(Param0));end;");
  // The address text is set first and the target's text is appended afterwards, so an exception
  // while reading Param0^ is swallowed and leaves the address as the result. The finally part
  // closes what _PointerTextOpen opened on either path.
  EXPECT_EQ(Ptr(T(ltInt32), false)->VarToStringBody(set),
            "begin Result := ToString(Pointer(Param0));if (Param0 <> nil) then if _PointerTextOpen(Pointer(Param0)) "
            "then try try Result := Result + ' (' + ToString(Param0^) + ')';except end;"
            "finally _PointerTextClose(Pointer(Param0)); end;end;");
  // No overload for the target: the address alone.
  EXPECT_EQ(Ptr(T(ltDouble), false)->VarToStringBody(set), "begin Result := ToString(Pointer(Param0));end;");
  EXPECT_EQ(Ptr(T(ltInt32), false)->VarToStringBody(nullptr), "begin Result := ToString(Pointer(Param0));end;");
}

// ---------------------------------------------------------------------------
// Emitted indexing

class PointerEmitTest : public PointerTest {
 protected:
  TZaroStackInfo* Frame = nullptr;
  void SetUp() override { Frame = C.IncStackInfo(false); }
  // TearDown runs before the fixture's members are destroyed, so the compiler is reset while the
  // variables in FOwned still exist.
  void TearDown() override { C.Reset(false); }
};

TEST_F(PointerEmitTest, ConstantIndexFoldsTheScale) {
  TZaroType_Pointer* i32 = Ptr(T(ltInt32), false);
  TResVar p = Op(Frame->AddVar(i32, "p"));
  // A null destination leaves it to Eval to find a place for the result, which the MemPos check at
  // the end confirms.
  TResVar dest = NULLRESVAR;
  TResVar r = i32->Eval(op_Index, dest, p, Op(C.GetConstant(3, ltInt32, false, true)), {}, nullptr);
  std::vector<TInstr> is = ReadCode(*C.Emitter());
  // The constant index is scaled while compiling, 3 * 4 = 12, so a single addition remains and no
  // multiplication is emitted.
  ASSERT_EQ(is.size(), 1u);
  EXPECT_EQ(is[0].ProcName(), "ZREPOINTER_ADD_INT64");
  EXPECT_FALSE(r.GetConstant());
  EXPECT_NE(r.MemPos(), mpNone);
}

TEST_F(PointerEmitTest, VariableIndexIsMultipliedThenAdded) {
  TZaroType_Pointer* i32 = Ptr(T(ltInt32), false);
  TResVar p = Op(Frame->AddVar(i32, "p"));
  TResVar i = Op(Frame->AddVar(T(ltInt32), "i"));
  TResVar dest = NULLRESVAR;
  i32->Eval(op_Index, dest, p, i, {}, nullptr);
  std::vector<TInstr> is = ReadCode(*C.Emitter());
  // The index is unknown until run time, so the scaling needs an instruction of its own, and it
  // must come before the addition that uses its product.
  ASSERT_EQ(is.size(), 2u);
  EXPECT_NE(is[0].ProcName().find("_MUL_"), std::string::npos) << is[0].ProcName();
  EXPECT_NE(is[1].ProcName().find("POINTER_ADD_"), std::string::npos) << is[1].ProcName();
  // Every temporary the scaling used is free again.
  for (int32_t k = 0; k < Frame->GetVarCount(); ++k) {
    if (auto* t = dynamic_cast<TZaroStackTempVar*>(Frame->GetVar(k))) {
      // The result has not been spilled, so its temporary may still hold one lock. A count of 2
      // would mean a lock was taken and not given back.
      EXPECT_LE(t->Lock(), 1);
    }
  }
}

TEST_F(PointerEmitTest, ByteTargetsAddUnscaledAndKeepTheConstantFlag) {
  TZaroType_Pointer* u8 = Ptr(T(ltUInt8), false);
  TZaroGlobalVar* p = PtrConst(u8, 4096);
  TResVar i = Op(Frame->AddVar(T(ltInt32), "i"));
  TResVar dest = NULLRESVAR;
  TResVar r = u8->Eval(op_Index, dest, Op(p), i, {}, nullptr);
  std::vector<TInstr> is = ReadCode(*C.Emitter());
  ASSERT_EQ(is.size(), 1u);
  EXPECT_NE(is[0].ProcName().find("POINTER_ADD_"), std::string::npos);
  // The constant flag is taken from the left operand even though the index is a variable and the
  // sum is computed by emitted code.
  EXPECT_TRUE(r.GetConstant());
}

// ---------------------------------------------------------------------------
// Labels

TEST_F(PointerTest, Labels) {
  auto* label = Own(new TZaroType_Label(&C, "!lbl", nullptr));
  // A label reads like an untyped pointer to const, so text alone cannot tell the two apart; the
  // class has to be checked.
  EXPECT_EQ(label->GetAsString(), "ConstPointer");
  EXPECT_TRUE(label->IsStatic());
  EXPECT_TRUE(label->PConst);
  std::unique_ptr<TZaroType> copy(label->CreateCopy(false));
  EXPECT_NE(dynamic_cast<TZaroType_Label*>(copy.get()), nullptr);
  // A copy keeps its class and its const target but loses the static mark of the original.
  EXPECT_FALSE(copy->IsStatic());
  EXPECT_TRUE(static_cast<TZaroType_Label*>(copy.get())->PConst);
  copy.reset();

  TZaroGlobalVar* a = Keep(label->NewGlobalVar(reinterpret_cast<void*>(8), "", nullptr, true));
  TZaroGlobalVar* b = Keep(label->NewGlobalVar(reinterpret_cast<void*>(16), "", nullptr, true));
  EXPECT_NE(label->EvalRes(op_cmp_Equal, static_cast<TZaroType*>(label), {}), nullptr);
  // Labels compare by the stored address: 8 and 16 are not equal, and 8 is less than 16.
  TZaroGlobalVar* eq = Keep(label->EvalConst(op_cmp_Equal, a, b, {}));
  EXPECT_EQ(eq->GetAsInt(), 0);
  TZaroGlobalVar* lt = Keep(label->EvalConst(op_cmp_LessThan, a, b, {}));
  // True is tested as non-zero, so the check does not depend on which bit pattern the boolean type
  // uses for it.
  EXPECT_NE(lt->GetAsInt(), 0);
  EXPECT_EQ(label->EvalRes(op_Plus, T(ltInt32), {}), nullptr);
  // Where EvalRes answers null for an operator without a rule, both folding and emitting throw,
  // with the same message.
  EXPECT_EQ(MessageOf([&] { label->EvalConst(op_Plus, a, K(ltInt32, 1), {}); }),
            "Operator \"Plus\" not compatible with \"label\"");
  TResVar dest = NULLRESVAR;
  EXPECT_EQ(MessageOf([&] { label->Eval(op_Plus, dest, Op(a), Op(K(ltInt32, 1)), {}, nullptr); }),
            "Operator \"Plus\" not compatible with \"label\"");
}

TEST_F(PointerTest, NilLiteralAfterALabel) {
  // The label has to be created first. The test shows that a label type known to the compiler does
  // not become the type of a later nil, which must stay a plain Pointer.
  C.GetLabel(0);
  TZaroGlobalVar* nil = C.GetConstant("nil", ltPointer, false, true);
  ASSERT_NE(nil, nullptr);
  EXPECT_EQ(nil->VarType, T(ltPointer));
  EXPECT_EQ(Stored(nil), 0u);
}

}  // namespace
}  // namespace vantrel::test
