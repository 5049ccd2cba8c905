// Operands (TResVar / TVarPos) and the variable classes.
#include <cstring>

#include "types_test_util.h"

namespace vantrel::test {
namespace {

// Each test runs inside one frame pushed on the compiler in SetUp and popped in TearDown. A test
// that pushes further frames has to pop them itself before it ends, or TearDown would pop one of
// those instead of Frame.
class OperandsTest : public ::testing::Test {
 protected:
  TestCompiler C;
  TZaroStackInfo* Frame = nullptr;
  void SetUp() override { Frame = C.IncStackInfo(false); }
  void TearDown() override { C.DecStackInfo(false, false, true); }
  TZaroType* Int32() { return C.T(ltInt32); }
};

TEST_F(OperandsTest, NewOfVariables) {
  EXPECT_EQ(TResVar::New(nullptr), NULLRESVAR);

  // A zrtVar parameter holds an address, so its operand is marked IsPointer while VarType stays
  // the type pointed to, Int32. The zrtConst Int32 below has the same MemPos but is held by value,
  // so only IsPointer tells the two apart.
  TZaroStackVar* byVar = Frame->AddVar(zrtVar, Int32(), "pv", false);
  TResVar v = Op(byVar);
  EXPECT_EQ(v.MemPos(), mpVar);
  EXPECT_EQ(v.StackVar(), byVar);
  EXPECT_TRUE(v.VarPos.IsPointer);
  EXPECT_EQ(v.VarType, Int32());

  TResVar c = Op(Frame->AddVar(zrtConst, Int32(), "pc", false));
  EXPECT_EQ(c.MemPos(), mpVar);
  EXPECT_FALSE(c.VarPos.IsPointer);

  std::unique_ptr<TZaroGlobalVar> g(Int32()->NewGlobalVarP(nullptr, "", nullptr));
  TResVar m = Op(g.get());
  EXPECT_EQ(m.MemPos(), mpMem);
  EXPECT_EQ(m.GlobalVar(), g.get());
  EXPECT_EQ(m.StackVar(), nullptr);  // the shared field reads only as what MemPos names
}

TEST_F(OperandsTest, FlagsOfPlaces) {
  EXPECT_TRUE(NULLRESVAR.GetReadable());
  EXPECT_FALSE(NULLRESVAR.GetWriteable());
  EXPECT_TRUE(NULLRESVAR.GetConstant());
  EXPECT_TRUE(STACKRESVAR.GetConstant());

  // A plain stack operand counts as constant. Once it is reached through a pointer it names a
  // place that can be assigned to, so the same operand becomes writeable.
  TResVar indirect = STACKRESVAR;
  indirect.VarPos.IsPointer = true;
  EXPECT_TRUE(indirect.GetWriteable());

  TResVar s = STACKRESVAR;
  // A stack operand has no variable behind it to hold flags, so its state sits in VarPos:
  // SetConstant(false) turns ForceVariable on and SetConstant(true) turns it off. With it on, the
  // operand reads as writeable and not readable.
  s.SetConstant(true);
  EXPECT_FALSE(s.VarPos.ForceVariable());
  EXPECT_TRUE(s.GetConstant());
  s.SetConstant(false);
  EXPECT_TRUE(s.VarPos.ForceVariable());
  EXPECT_FALSE(s.GetReadable());
  EXPECT_TRUE(s.GetWriteable());
  // Without change-stack a stack operand keeps its flag.
  s.SetWriteable(false, false);
  EXPECT_TRUE(s.VarPos.ForceVariable());
}

TEST_F(OperandsTest, FlagsLiveOnTheVariable) {
  TZaroStackVar* x = Frame->AddVar(Int32(), "x");
  EXPECT_FALSE(x->GetReadable());  // a named variable starts writeable, not readable
  EXPECT_TRUE(x->GetWriteable());
  // Two separate operands are built on the same variable. Flags set through one must show through
  // the other, because for a frame variable they are stored on x and not in the operand.
  TResVar a = Op(x);
  TResVar b = Op(x);
  a.SetConstant(true);
  EXPECT_TRUE(b.GetConstant());
  a.SetReadWrite(false, true);
  EXPECT_FALSE(b.GetReadable());
  EXPECT_TRUE(b.GetWriteable());
  TResVar s = STACKRESVAR;
  // The flags of b come from x, here writeable but not readable. Copied to a stack operand they
  // can only be expressed as ForceVariable.
  s.CopyFlags(b);
  EXPECT_TRUE(s.VarPos.ForceVariable());
}

TEST_F(OperandsTest, Offsets) {
  TResVar s = STACKRESVAR;
  s.IncOffset(4);
  // Offsets of stack operands run the other way: IncOffset(4) stores -4, and DecOffset(4) brings
  // it back to 0.
  EXPECT_EQ(s.VarPos.Offset, -4);
  s.DecOffset(4);
  EXPECT_EQ(s.VarPos.Offset, 0);

  std::unique_ptr<TZaroGlobalVar> g(C.T(ltInt64)->NewGlobalVarP(nullptr, "", nullptr));
  auto* before = static_cast<uint8_t*>(g->Ptr());
  TResVar m = Op(g.get());
  // For a global variable the offset goes straight into the variable's own pointer and
  // VarPos.Offset stays 0. Any other operand on the same variable would therefore see the move
  // too.
  m.IncOffset(4);
  EXPECT_EQ(g->Ptr(), before + 4);
  EXPECT_EQ(m.VarPos.Offset, 0);
  m.SetOffset(2);  // moves on from where the pointer is
  EXPECT_EQ(g->Ptr(), before + 6);
  // The moves add up to 4 + 2 - 6 = 0, so g has its original pointer again when the unique_ptr
  // destroys it.
  m.DecOffset(6);
  EXPECT_EQ(g->Ptr(), before);

  TResVar v = Op(Frame->AddVar(Int32(), "x"));
  v.IncOffset(3);
  EXPECT_EQ(v.VarPos.Offset, 3);
  // For a frame variable SetOffset replaces the offset: 3 becomes 1, not 4. This differs from the
  // global case above, where it adds to the current position.
  v.SetOffset(1);
  EXPECT_EQ(v.VarPos.Offset, 1);
}

TEST_F(OperandsTest, LocksAndSpill) {
  // The temporary starts with the lock count passed here, 2. The calls below take it to 3, back to
  // 2, and then to 1 through Spill(1).
  TZaroStackTempVar* t = Frame->GetTempVar(Int32(), 2);
  TResVar o = Op(t);
  o.IncLock(1);
  EXPECT_EQ(t->Lock(), 3);
  o.IncLock(0);
  o.IncLock(-5);  // counts above 0 only
  EXPECT_EQ(t->Lock(), 3);
  o.DecLock(1);
  EXPECT_EQ(t->Lock(), 2);
  // Spill resets the operand it is called on to NULLRESVAR and drops as many locks as its argument
  // says. Spilling the copy p with 0 therefore leaves both the lock count and o untouched.
  TResVar p = o;
  p.Spill(0);
  EXPECT_EQ(p, NULLRESVAR);
  EXPECT_EQ(t->Lock(), 2);
  o.Spill(1);
  EXPECT_EQ(t->Lock(), 1);
  EXPECT_EQ(t->DecLock(5), 0);  // never below 0
  // The count is 0 at this point, so SetLocked(true) has to raise it to 1 for the variable to
  // count as locked.
  t->SetLocked(true);
  EXPECT_TRUE(t->GetLocked());
  EXPECT_EQ(t->Lock(), 1);
}

TEST_F(OperandsTest, FrameOffsetsFollowListOrder) {
  TZaroStackVar* a = Frame->AddVar(Int32(), "a");
  TZaroStackVar* p = Frame->AddVar(zrtVar, C.T(ltDouble), "p", false);
  TZaroStackVar* x = Frame->AddVar(C.T(ltInt8), "x");
  // An offset is the sum of the sizes of the variables listed before it, with no padding: a takes
  // 4 bytes, so p starts at 4, and its 8-byte address puts x at 12.
  EXPECT_EQ(a->GetOffset(), 0);
  EXPECT_EQ(p->GetOffset(), 4);
  EXPECT_EQ(p->GetSize(), 8);  // by reference: an address
  EXPECT_EQ(x->GetOffset(), 12);
  // Missing from its own list.
  Frame->VarStack->DeleteItem(x);
  // Two cases must stay apart: a variable that still names a stack but is not in its list gives
  // -1, while one with no stack at all gives 0.
  EXPECT_EQ(x->GetOffset(), -1);
  x->SetStack(nullptr);
  EXPECT_EQ(x->GetOffset(), 0);
  // After leaving the list and dropping its stack, x is no longer reachable from the frame, so the
  // test has to delete it. The same holds for a below.
  delete x;
  // A variable before another leaves: the offsets close up.
  a->SetStack(nullptr);
  EXPECT_EQ(p->GetOffset(), 0);
  delete a;
}

TEST_F(OperandsTest, ParameterKinds) {
  struct Case {
    EZaroParameterType Kind;
    bool Constant;
    int64_t Size;
    bool ByRef;
  } cases[] = {
      {zrtNormal, false, 8, false}, {zrtConst, true, 8, false}, {zrtConstRef, true, 8, true},
      {zrtVar, false, 8, true},     {zrtOut, false, 8, true},
  };
  TZaroType* v = C.T(ltVariant);
  for (const Case& c : cases) {
    // A Double takes 8 bytes and so does an address, so the size is 8 for all five kinds here. The
    // Variant below is what separates them: 24 bytes by value, 8 by reference.
    auto* p = static_cast<TZaroParameterVar*>(Frame->AddVar(c.Kind, C.T(ltDouble), "", true));
    EXPECT_EQ(p->GetConstant(), c.Constant) << int(c.Kind);
    EXPECT_EQ(p->GetSize(), c.Size);
    EXPECT_EQ(p->Used, duIgnore);
    auto* pv = static_cast<TZaroParameterVar*>(Frame->AddVar(c.Kind, v, "", false));
    EXPECT_FALSE(pv->GetInitialization());
    // A Variant passed by value, zrtConst included, is a copy that the frame has to finalize. By
    // reference it belongs to the caller and must be left alone. Neither form is initialized by
    // the frame, since the value arrives from outside.
    EXPECT_EQ(pv->GetFinalization(), !c.ByRef) << int(c.Kind);
    EXPECT_EQ(pv->GetSize(), c.ByRef ? 8 : 24);
  }
}

TEST_F(OperandsTest, InheritedVariables) {
  TZaroStackVar* x = Frame->AddVar(Int32(), "x");
  TZaroStackInfo* inner = C.IncStackInfo(false);
  auto* ix = static_cast<TZaroStackInheritedVar*>(inner->InheritVar(x));
  EXPECT_EQ(ix->Name(), "!x");
  EXPECT_EQ(ix->Parent(), x);
  EXPECT_EQ(ix->ParType(), zrtVar);
  EXPECT_EQ(ix->GetSize(), 8);
  TZaroStackInfo* inner2 = C.IncStackInfo(false);
  // Inheriting an already inherited variable adds another "!" to the name, but Parent still leads
  // to the original x and not to ix. That is why GetInheritedVar(x) finds iix in the innermost
  // frame.
  auto* iix = static_cast<TZaroStackInheritedVar*>(inner2->InheritVar(ix));
  EXPECT_EQ(iix->Name(), "!!x");
  EXPECT_EQ(iix->Parent(), x);
  EXPECT_EQ(inner2->GetInheritedVar(x), iix);
  EXPECT_TRUE(Op(iix).VarPos.IsPointer);
  // Both inner frames go, innermost first, so that k below is inherited from Frame into a fresh
  // frame.
  C.DecStackInfo(false, false, true);
  C.DecStackInfo(false, false, true);

  TZaroStackVar* k = Frame->AddVar(Int32(), "k");
  k->SetConstant(true);
  TZaroStackInfo* in3 = C.IncStackInfo(false);
  auto* ik = static_cast<TZaroStackInheritedVar*>(in3->InheritVar(k));
  // A constant variable is inherited as zrtConstRef and not zrtVar, so the inner frame can't gain
  // write access through the reference.
  EXPECT_EQ(ik->ParType(), zrtConstRef);
  EXPECT_TRUE(ik->GetConstant());
  C.DecStackInfo(false, false, true);
}

TEST_F(OperandsTest, InScope) {
  TZaroStackVar* x = Frame->AddVar(Int32(), "x");
  // This position differs from C.Pos, so the messages below show which one was used: the position
  // passed in wins, and with nullptr the variable's own declaration is reported.
  x->_DocPos = TDocPos{7, 9, "b.p"};
  TResVar ox = Op(x);
  ox.VarPos.Offset = 2;
  TZaroStackInfo* inner = C.IncStackInfo(false);
  EXPECT_EQ(ox.InScope(Frame, nullptr), ox);  // its own frame
  EXPECT_EQ(MessageOf([&] { ox.InScope(inner, &C.Pos); }),
            "Parent declaration is out of scope at line 3, column 5 in file \"a.p\"");
  EXPECT_EQ(MessageOf([&] { ox.InScope(inner, nullptr); }),
            "Parent declaration is out of scope at line 7, column 9 in file \"b.p\"");
  // The same call that failed above now succeeds, because the inner frame holds an inherited entry
  // for x. InScope looks one up but does not create it.
  TZaroStackVar* ix = inner->InheritVar(x);
  TResVar seen = ox.InScope(inner, nullptr);
  EXPECT_EQ(seen.StackVar(), ix);
  // The result goes through the inherited variable, which holds an address, hence IsPointer. The
  // offset of 2 and the type carry over from the original operand.
  EXPECT_TRUE(seen.VarPos.IsPointer);
  EXPECT_EQ(seen.VarPos.Offset, 2);
  EXPECT_EQ(seen.VarType, Int32());
  C.DecStackInfo(false, false, true);
}

// ---------------------------------------------------------------------------
// Global variables

TEST_F(OperandsTest, GlobalMemoryIsZeroedAndAligned) {
  // The types differ in size, down to a single byte, yet each block must start on a 16-byte
  // boundary and be zero over its full GetSize.
  for (EZaroBaseType b : {ltUInt8, ltInt16, ltExtended, ltVariant, ltDouble}) {
    std::unique_ptr<TZaroGlobalVar> g(C.T(b)->NewGlobalVarP(nullptr, "", nullptr));
    ASSERT_NE(g->Ptr(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(g->Ptr()) % 16, 0u);
    const auto* p = static_cast<const uint8_t*>(g->Ptr());
    for (int64_t i = 0; i < C.T(b)->GetSize(); ++i) EXPECT_EQ(p[i], 0);
    EXPECT_TRUE(g->GetConstant());  // unnamed: constant
  }
  TZaroGlobalVar named(C.T(ltInt32), true, true, "g", nullptr, nullptr);
  EXPECT_FALSE(named.GetReadable());
  EXPECT_TRUE(named.GetWriteable());
  // No memory without a type or a size.
  TZaroGlobalVar untyped(nullptr, true, true, "u", nullptr, nullptr);
  EXPECT_EQ(untyped.Ptr(), nullptr);
}

TEST_F(OperandsTest, IsNull) {
  // Copies raw bytes into a new variable of the given type. The source must hold at least GetSize
  // bytes of that type, so the C++ type passed in has to match.
  auto make = [&](EZaroBaseType b, const void* bytes) {
    auto* g = C.T(b)->NewGlobalVarP(nullptr, "", nullptr);
    std::memcpy(g->Ptr(), bytes, static_cast<std::size_t>(C.T(b)->GetSize()));
    return std::unique_ptr<TZaroGlobalVar>(g);
  };
  uint8_t zero8 = 0;
  double zero = 0.0, negZero = -0.0, one = 1.0;
  int32_t minus1 = -1, seven = 7;
  EXPECT_TRUE(make(ltUInt8, &zero8)->IsNull());
  EXPECT_TRUE(make(ltDouble, &zero)->IsNull());
  // IsNull goes by the stored bytes and not by numeric value: -0.0 equals 0.0 in a comparison but
  // has its sign bit set, so it is not null.
  EXPECT_FALSE(make(ltDouble, &negZero)->IsNull());
  EXPECT_FALSE(make(ltDouble, &one)->IsNull());
  EXPECT_FALSE(make(ltInt32, &minus1)->IsNull());
  EXPECT_FALSE(make(ltInt32, &seven)->IsNull());
  // Without a type the answer is false, while a typed variable without memory counts as null.
  TZaroGlobalVar untyped(nullptr, nullptr, false, "u", nullptr, nullptr);
  EXPECT_FALSE(untyped.IsNull());
  TZaroGlobalVar noMemory(C.T(ltDouble), nullptr, false, "m", nullptr, nullptr);
  EXPECT_TRUE(noMemory.IsNull());
}

TEST_F(OperandsTest, TextAndIntegerWithoutMemory) {
  TZaroGlobalVar v(C.T(ltInt32), nullptr, false, "nomem", nullptr, nullptr);
  // With no memory to read, the integer falls back to -1 and the text to the variable's name. A
  // result of -1 alone therefore doesn't show that a value was stored.
  EXPECT_EQ(v.GetAsInt(), -1);
  EXPECT_EQ(v.GetAsString(), "nomem");
  std::unique_ptr<TZaroGlobalVar> g(C.GetConstant("-42", ltInt32, false, true)->CreateCopy(false));
  EXPECT_EQ(g->GetAsInt(), -42);
  EXPECT_EQ(g->GetAsString(), "-42");
}

TEST_F(OperandsTest, CopiesShareOrOwnTheirMemory) {
  TZaroGlobalVar orig(C.T(ltInt32), true, true, "orig", &C.Pos, nullptr);
  int32_t v = 1234;
  std::memcpy(orig.Ptr(), &v, 4);
  orig.SetReadWrite(true, false);

  // CreateCopy(false) gives a view: same memory, DoManage off, so destroying it leaves the
  // original's memory in place. The write of 99 below reaches orig although the view is flagged
  // not writeable, since the flags don't guard Ptr.
  std::unique_ptr<TZaroGlobalVar> view(orig.CreateCopy(false));
  EXPECT_EQ(view->Ptr(), orig.Ptr());
  EXPECT_FALSE(view->DoManage);
  EXPECT_EQ(view->Name(), "orig");
  EXPECT_TRUE(view->GetReadable());
  EXPECT_FALSE(view->GetWriteable());
  int32_t w = 99;
  std::memcpy(view->Ptr(), &w, 4);
  EXPECT_EQ(orig.GetAsInt(), 99);

  std::unique_ptr<TZaroGlobalVar> copy(orig.CreateCopy(true));
  EXPECT_NE(copy->Ptr(), orig.Ptr());
  EXPECT_TRUE(copy->DoManage);
  EXPECT_EQ(copy->GetAsInt(), 99);
  EXPECT_TRUE(copy->GetReadable());
  EXPECT_FALSE(copy->GetWriteable());
  EXPECT_EQ(copy->GetDocPos(), C.Pos);
  // Putting 1234 back into the original must not reach the copy, which keeps 99 in its own block.
  std::memcpy(orig.Ptr(), &v, 4);
  EXPECT_EQ(copy->GetAsInt(), 99);
  EXPECT_TRUE(copy->CompatibleWith(&orig));
  EXPECT_FALSE(copy->CompatibleWith(nullptr));
}

TEST_F(OperandsTest, FieldNames) {
  TFieldName f(C, "abc");
  EXPECT_TRUE(VALIDFIELDNAME(f.Var()));
  EXPECT_TRUE(VALIDFIELDNAME(f.Operand()));
  EXPECT_EQ(FieldNameText(f.Var()), "abc");
  // Being constant is part of what makes a field name. Making the variable writeable disqualifies
  // it, and the operand with it, because the operand reads the variable's flag.
  f.Var()->SetWriteable(true);
  EXPECT_FALSE(VALIDFIELDNAME(f.Var()));
  EXPECT_FALSE(VALIDFIELDNAME(f.Operand()));
  EXPECT_FALSE(VALIDFIELDNAME(static_cast<TZaroGlobalVar*>(nullptr)));
  EXPECT_FALSE(VALIDFIELDNAME(C.GetConstant("5", ltInt32, false, true)));
}

TEST_F(OperandsTest, ManagingVariantConstantReleasesItsValue) {
  // Stops the test here if the grid has no Variant to Variant assignment, instead of running on
  // without it.
  ASSERT_FALSE(!GridHas(op_Assign, ltVariant, ltVariant)) << "the grid lacks a Variant procedure";
  // Leak-checked under the sanitizer build: the string block must go.
  std::unique_ptr<TZaroGlobalVar> v(C.T(ltVariant)->NewGlobalVarStr("a long enough text to allocate", "", nullptr));
  // Makes sure the Variant really holds something; with an empty one the release below would prove
  // nothing.
  EXPECT_NE(VarType(v->Ptr()), VarEmpty);
  v.reset();
}

}  // namespace
}  // namespace vantrel::test
