// The compiler base: frames in code (placeholders filled or removed),
// destinations, constants and their cache, labels, auxiliary types, name
// lookup and snippets with bound names.  The sizes come from the build's
// instruction layout: every case holds in both engine builds.
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/engine_layout.h"
#include "engine/types/ordinal_types.h"
#include "types_test_util.h"

namespace vantrel::test {
namespace {

const int32_t kTryLen = static_cast<int32_t>(EngineInstructionLength(ocIncTry));
const int32_t kExpandLen = static_cast<int32_t>(EngineInstructionLength(ocExpandVar));
const int32_t kInitLen = static_cast<int32_t>(EngineInstructionLength(ocInitStackLen));

class CompilerBaseTest : public ::testing::Test {
 protected:
  TestCompiler C;
  TZaroCodeEmitter& E() { return *C.Emitter(); }
  TZaroType* Int32() { return C.T(ltInt32); }
};

using Names = std::vector<std::string>;

TEST_F(CompilerBaseTest, PlaceholderSizes) {
  EXPECT_EQ(kTryLen + kExpandLen + kInitLen, EngineKeepsPositions() ? 92 : 44);
  EXPECT_EQ(kTryLen, EngineKeepsPositions() ? 36 : 20);
  EXPECT_EQ(kExpandLen, EngineKeepsPositions() ? 28 : 12);
}

TEST_F(CompilerBaseTest, EmptyFrameLeavesNoInstruction) {
  TZaroStackInfo* s = C.IncStackInfo(true);
  EXPECT_EQ(s->CodePos, 0);
  EXPECT_EQ(OpcodeNames(E()), (Names{"ocIncTry", "ocExpandVar", "ocInitStackLen"}));
  int32_t body = E()._JmpR(0);
  EXPECT_EQ(body, kTryLen + kExpandLen + kInitLen);
  TZaroGlobalVar* label = C.GetLabel(-1);
  EXPECT_EQ(VmLoad<TCodePos>(label->Ptr()), static_cast<TCodePos>(body + static_cast<int32_t>(EngineInstructionLength(ocJmpR))));
  int32_t offset = -1;
  EXPECT_EQ(C.DecStackInfo(offset, false, true, true, nullptr), nullptr);
  EXPECT_EQ(C.StackInfo, nullptr);
  EXPECT_EQ(OpcodeNames(E()), (Names{"ocJmpR"}));
  // The label moved back with the code.
  EXPECT_EQ(VmLoad<TCodePos>(label->Ptr()), EngineInstructionLength(ocJmpR));
}

TEST_F(CompilerBaseTest, LocalFrame) {
  for (bool init : {true, false}) {
    SCOPED_TRACE(init ? "lcoAlwaysInitialize" : "without lcoAlwaysInitialize");
    C.Reset(false);
    EXPECT_EQ(C.Options, kDefaultCompilerOptions);
    if (!init) C.Options.Exclude(lcoAlwaysInitialize);
    TZaroStackInfo* s = C.IncStackInfo(true);
    s->AddVar(Int32(), "x");
    C.DecStackInfo(false, true, true);
    std::vector<TInstr> is = ReadCode(E());
    ASSERT_EQ(is.size(), 5u);
    EXPECT_EQ(is[0].Name(), "ocIncTry");
    EXPECT_EQ(is[1].Name(), init ? "ocExpandVarAndInit" : "ocExpandVar");
    EXPECT_EQ(is[1].Field("N"), 4u);
    EXPECT_EQ(is[2].Name(), "ocDecTry");
    EXPECT_EQ(is[3].Name(), "ocPopVar");
    EXPECT_EQ(is[4].Name(), "ocEndTry");
    EXPECT_EQ(is[0].Field("JMPFINALLY"), TRY_NOEXCEPT);
    // The handler is the finalisation part, here directly ocPopVar.
    EXPECT_EQ(is[0].Pos + is[0].SField("JMP"), is[3].Pos);
  }
}

TEST_F(CompilerBaseTest, FunctionFrames) {
  TZaroStackInfo* s = C.IncStackInfo(true);
  s->AddVar(zrtNormal, Int32(), "a", false);
  s->AddVar(zrtVar, Int32(), "b", false);
  C.DecStackInfo(true, true, true);
  std::vector<TInstr> is = ReadCode(E());
  ASSERT_EQ(is.size(), 3u);
  EXPECT_EQ(is[0].Name(), "ocIncTry");
  EXPECT_EQ(is[1].Name(), "ocDecTry");
  EXPECT_EQ(is[2].Name(), "ocDecCall_EndTry");
  EXPECT_EQ(is[0].Pos + is[0].SField("JMP"), is[2].Pos);

  C.Reset(false);
  s = C.IncStackInfo(true);
  s->AddVar(zrtNormal, Int32(), "a", false);
  s->AddVar(Int32(), "local");
  C.DecStackInfo(true, true, true);
  EXPECT_EQ(OpcodeNames(E()), (Names{"ocIncTry", "ocGrowVarAndInit", "ocDecTry", "ocDecCall_EndTry"}));
  EXPECT_EQ(ReadCode(E())[1].Field("N"), 4u);
}

TEST_F(CompilerBaseTest, OperandStackUse) {
  C.IncStackInfo(false);  // the enclosing frame, without code
  E()._GrowStack(4);
  EXPECT_EQ(E().StackPos(), 4);
  EXPECT_EQ(E().MaxStack(), 4);
  int32_t from = E().CodeLen();
  C.IncStackInfo(true);
  EXPECT_EQ(E().StackPos(), 0);
  E()._GrowStack(8);
  E()._GrowStack(static_cast<TStackOffset>(-8));
  C.DecStackInfo(false, true, true);
  std::vector<TInstr> is = ReadCode(E(), from);
  ASSERT_EQ(is.size(), 3u);
  EXPECT_EQ(is[0].Name(), "ocInitStackLen");
  EXPECT_EQ(is[0].Field("N"), 8u);
  EXPECT_EQ(E().StackPos(), 4);
  EXPECT_EQ(E().MaxStack(), 4);
  C.DecStackInfo(false, false, true);
}

TEST_F(CompilerBaseTest, FinalisationWhenLeaving) {
  ASSERT_FALSE(!GridHas(op_Assign, ltVariant, ltVariant)) << "the grid lacks a Variant procedure";
  TZaroStackInfo* s = C.IncStackInfo(true);
  s->AddVar(Int32(), "i");
  TZaroStackVar* v = s->AddVar(C.T(ltVariant), "v");
  int64_t vOffset = v->GetOffset();
  C.DecStackInfo(false, true, true);
  std::vector<TInstr> is = ReadCode(E());
  Names names;
  for (const TInstr& i : is) names.push_back(i.Name());
  EXPECT_EQ(names, (Names{"ocIncTry", "ocExpandVarAndInit", "ocDecTry", "ocEval_VarD_PtrL_PtrR", "ocPopVar",
                          "ocEndTry"}));
  ASSERT_EQ(is.size(), 6u);
  EXPECT_EQ(is[3].ProcName(), "ZREVARIANT_ASGN_VARIANT");
  EXPECT_EQ(is[3].Field("VOFFSETD"), static_cast<uint64_t>(vOffset));
  EXPECT_EQ(is[0].Pos + is[0].SField("JMP"), is[3].Pos);
  EXPECT_EQ(is[1].Field("N"), 28u);
}

TEST_F(CompilerBaseTest, FullDisposalFinalisesAllButByReference) {
  C.Options.Include(lcoFullDisposal);
  TZaroStackInfo* s = C.IncStackInfo(true);
  EXPECT_TRUE(s->FullDisposal);
  TZaroStackVar* local = s->AddVar(Int32(), "local");
  s->AddVar(zrtVar, Int32(), "byVar", false);
  TZaroStackVar* byConst = s->AddVar(zrtConst, Int32(), "byConst", false);
  s->AddVar(zrtConstRef, Int32(), "byRef", false);
  s->AddVar(zrtOut, Int32(), "out", false);
  TZaroStackTempVar* temp = s->GetTempVar(Int32(), 3);
  C.RecordFinalize = true;
  C.DecStackInfo(true, true, false);
  EXPECT_EQ(C.Finalized, (std::vector<TZaroStackVar*>{local, byConst, temp}));
  EXPECT_EQ(temp->Lock(), 0);
  delete s;
}

TEST_F(CompilerBaseTest, TemporariesAreFreeAfterwards) {
  TZaroStackInfo* s = C.IncStackInfo(true);
  TZaroStackTempVar* a = s->GetTempVar(Int32(), 2);
  TZaroStackTempVar* b = s->GetTempVar(C.T(ltDouble), 1);
  C.DecStackInfo(false, true, false);
  EXPECT_EQ(a->Lock(), 0);
  EXPECT_EQ(b->Lock(), 0);
  delete s;
}

TEST_F(CompilerBaseTest, EmptyStackInfoWritesNothing) {
  int32_t offset = -1;
  EXPECT_EQ(C.IncStackInfo(EMPTYSTACKINFO, offset, true, nullptr), EMPTYSTACKINFO);
  EXPECT_EQ(C.StackInfo, EMPTYSTACKINFO);
  EXPECT_EQ(E().CodeLen(), 0);
  EXPECT_EQ(C.DecStackInfo(offset, false, true, true, nullptr), nullptr);
  EXPECT_EQ(E().CodeLen(), 0);
  EXPECT_EQ(EMPTYSTACKINFO->CodePos, -1);
  C.Reset(false);
  EXPECT_EQ(C.StackInfo, nullptr);
}

TEST_F(CompilerBaseTest, ResetFreesOnlyTheOutermostFrame) {
  TZaroStackInfo* outer = C.IncStackInfo(true);
  auto* inner = new TZaroStackInfo(false, false, nullptr, true);
  int32_t offset = -1;
  C.IncStackInfo(inner, offset, true, nullptr);
  EXPECT_EQ(inner->Owner, outer);
  inner->AddVar(Int32(), "x");
  C.Reset(false);
  EXPECT_EQ(C.StackInfo, nullptr);
  EXPECT_EQ(E().CodeLen(), 0);
  // The inner frame is still the caller's (the sanitizer build checks that
  // the outer one was freed and this one was not).
  EXPECT_EQ(inner->GetVarCount(), 1);
  delete inner;
}

TEST_F(CompilerBaseTest, DestinationTable) {
  TZaroStackInfo* s = C.IncStackInfo(false);
  TResVar x = Op(s->AddVar(Int32(), "x"));
  TResVar typed = NULLRESVAR;
  typed.VarType = Int32();

  // op_Assign: the destination is dropped, the result untouched.
  TResVar dest = x, res = typed;
  C.GetDestVar(dest, res, op_Assign);
  EXPECT_EQ(dest, NULLRESVAR);
  EXPECT_EQ(res, typed);
  dest = x;
  res = typed;
  C.GetDestVar(dest, res, op_AssignPlus);
  EXPECT_EQ(dest, NULLRESVAR);

  // The destination itself.
  dest = x;
  res = typed;
  C.GetDestVar(dest, res, op_Plus);
  EXPECT_EQ(res, x);
  EXPECT_EQ(dest, x);

  // No destination: the stack.
  dest = NULLRESVAR;
  res = typed;
  C.GetDestVar(dest, res, op_Plus);
  EXPECT_EQ(res.MemPos(), mpStack);
  EXPECT_FALSE(res.VarPos.ForceVariable());
  EXPECT_EQ(res.VarType, Int32());

  // A frame variable asked for: a constant temporary with one lock.
  dest = VARRESVAR;
  res = typed;
  C.GetDestVar(dest, res, op_Plus);
  auto* t = dynamic_cast<TZaroStackTempVar*>(res.StackVar());
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Lock(), 1);
  EXPECT_TRUE(t->GetConstant());
  EXPECT_EQ(t->VarType, Int32());
  EXPECT_EQ(dest, NULLRESVAR);

  // Variants: the stack only when asked for.
  TResVar variant = NULLRESVAR;
  variant.VarType = C.T(ltVariant);
  dest = STACKRESVAR;
  res = variant;
  C.GetDestVar(dest, res, op_Plus);
  EXPECT_EQ(res.MemPos(), mpStack);
  dest = NULLRESVAR;
  res = variant;
  C.GetDestVar(dest, res, op_Plus);
  auto* vt = dynamic_cast<TZaroStackTempVar*>(res.StackVar());
  ASSERT_NE(vt, nullptr);
  EXPECT_EQ(vt->Lock(), 1);
  EXPECT_TRUE(vt->GetConstant());
  EXPECT_EQ(vt->VarType, C.T(ltVariant));

  // Dereference: a pointer temporary, whatever was asked.
  dest = x;
  res = typed;
  C.GetDestVar(dest, res, op_Deref);
  auto* pt = dynamic_cast<TZaroStackTempVar*>(res.StackVar());
  ASSERT_NE(pt, nullptr);
  EXPECT_EQ(pt->VarType, C.T(ltPointer));
  EXPECT_EQ(res.VarType, Int32());
  EXPECT_EQ(dest, NULLRESVAR);

  // No result type: the stack.
  dest = VARRESVAR;
  res = NULLRESVAR;
  C.GetDestVar(dest, res, op_Plus);
  EXPECT_EQ(res.MemPos(), mpStack);
  EXPECT_EQ(res.VarType, nullptr);

  C.DecStackInfo(false, false, true);
}

TEST_F(CompilerBaseTest, ConstantsFromText) {
  struct Case {
    const char* Text;
    EZaroBaseType Asked;
    bool DoGrow, ForceType;
    EZaroBaseType Type;
    int64_t Value;
  } cases[] = {
      {"300", ltUInt8, true, false, ltInt32, 300},
      {"300", ltUInt8, false, false, ltInt16, 300},
      {"300", ltUInt8, false, true, ltUInt8, 44},
      {"5", ltUnknown, false, false, ltInt8, 5},
      {"5", ltInt64, false, false, ltInt64, 5},
      {"9223372036854775808", ltInt64, false, false, ltUInt64, INT64_MIN},
      {"-1", ltUnknown, false, false, ltInt8, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    TZaroGlobalVar* k = C.GetConstant(c.Text, c.Asked, c.DoGrow, c.ForceType);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->GetBaseType(), c.Type);
    EXPECT_EQ(k->VarType, C.T(c.Type));
    EXPECT_EQ(k->GetAsInt(), c.Value);
    EXPECT_TRUE(k->GetConstant());
    EXPECT_EQ(k->DeclarationList(), C.ManagedDeclarations);
  }
  EXPECT_EQ(C.GetConstant(int64_t{-200}, ltUnknown, false, false)->GetBaseType(), ltInt16);
}

TEST_F(CompilerBaseTest, ConstantCache) {
  TZaroGlobalVar* five = C.GetCachedConstant("5", ltInt32);
  EXPECT_EQ(C.GetCachedConstant("5", ltInt32), five);
  EXPECT_NE(C.GetCachedConstant("5", ltInt64), five);
  // The key is the pair of base type and text: texts that hold a type's
  // name or quotes stay apart from their look-alikes.
  struct Case {
    const char* a;
    EZaroBaseType at;
    const char* b;
    EZaroBaseType bt;
  };
  const Case apart[] = {
      {"5", ltAnsiString, "\"5\"", ltAnsiString},
      {"a:Int32", ltAnsiString, "a", ltAnsiString},
      {"5", ltAnsiString, "5", ltInt32},
      {"", ltAnsiString, "\"\"", ltAnsiString},
  };
  for (const Case& c : apart) {
    TZaroGlobalVar* x = C.GetCachedConstant(c.a, c.at);
    TZaroGlobalVar* y = C.GetCachedConstant(c.b, c.bt);
    EXPECT_NE(x, y) << c.a << " / " << c.b;
    EXPECT_EQ(C.GetCachedConstant(c.a, c.at), x) << c.a;
    EXPECT_EQ(C.GetCachedConstant(c.b, c.bt), y) << c.b;
  }

  // A literal written differently from its value text is cached all the
  // same.
  TZaroGlobalVar* a = C.GetConstant("007", ltInt64, false, true);
  EXPECT_EQ(C.GetConstant("007", ltInt64, false, true), a);
  EXPECT_EQ(a->GetAsInt(), 7);

  // Literals that print alike keep their own values.
  TZaroGlobalVar* near = C.GetConstant("0.30000000000000004", ltExtended, false, true);
  TZaroGlobalVar* point3 = C.GetConstant("0.3", ltExtended, false, true);
  EXPECT_NE(near, point3);
  EXPECT_EQ(LoadExtended(point3->Ptr()), 0.3L);
  EXPECT_EQ(LoadExtended(near->Ptr()), 0.30000000000000004L);

  // Bound constants of another UInt64 type do not stand in for literals.
  // (The compiler holds the copy: its bound constants belong to the compiler.)
  TZaroType* copy = C.AddManagedType(C.T(ltUInt64)->CreateCopy(true));
  copy->TypeId = 12;
  ASSERT_NE(copy->VarLo(), nullptr);
  EXPECT_EQ(C.GetConstant("0", ltUInt64, false, true)->VarType, C.T(ltUInt64));
  // Nor do labels.
  C.GetLabel(-1);
  EXPECT_EQ(C.GetConstant("0", ltInt32, false, true)->VarType, Int32());
}

// GetConstant answers a repeated call from its last answer: every argument
// takes part, so each call below gets what a compiler that never saw the
// one before it would give.
TEST_F(CompilerBaseTest, RepeatedConstantsKeepEveryArgument) {
  struct Call {
    const char* Text;
    EZaroBaseType Type;
    bool DoGrow, ForceType;
  };
  const Call calls[] = {
      {"1", ltInt64, false, false},  {"1", ltInt64, false, false}, {"1", ltInt64, false, true},
      {"1", ltUnknown, false, false}, {"1", ltInt32, false, false}, {"1", ltInt32, true, false},
      {"200", ltInt8, false, false},  {"200", ltInt8, true, false}, {"200", ltInt8, true, false},
      {"1", ltInt64, false, false},   {"10", ltInt64, false, false}, {"1", ltExtended, false, true},
  };
  for (const Call& c : calls) {
    TestCompiler fresh;
    TZaroGlobalVar* expected = fresh.GetConstant(c.Text, c.Type, c.DoGrow, c.ForceType);
    TZaroGlobalVar* got = C.GetConstant(c.Text, c.Type, c.DoGrow, c.ForceType);
    ASSERT_NE(got, nullptr) << c.Text;
    EXPECT_EQ(got->VarType->BaseType(), expected->VarType->BaseType()) << c.Text << " " << static_cast<int>(c.Type);
    EXPECT_EQ(got->GetAsInt(), expected->GetAsInt()) << c.Text << " " << static_cast<int>(c.Type);
    EXPECT_EQ(got, C.GetCachedConstant(c.Text, got->VarType->BaseType())) << c.Text;
  }
  // Cleared, the compiler never answers with a constant it freed.
  C.Clear();
  C.DeclareGlobals();
  TZaroGlobalVar* again = C.GetConstant("10", ltInt64, false, false);
  EXPECT_EQ(again, C.GetCachedConstant("10", again->VarType->BaseType()));
}

TEST_F(CompilerBaseTest, ConstantCacheWithManyLiterals) {
  // Many distinct literals: each is made once, joins the managed list once
  // and is found again afterwards; string keys keep their case.
  const int32_t before = C.ManagedDeclarations->GetCount();
  std::vector<TZaroGlobalVar*> made;
  for (int i = 0; i < 3000; ++i) made.push_back(C.GetCachedConstant(std::to_string(3000 - i), ltInt32));
  TZaroGlobalVar* lower = C.GetCachedConstant("a", ltAnsiString);
  TZaroGlobalVar* upper = C.GetCachedConstant("A", ltAnsiString);
  EXPECT_NE(lower, upper);
  ASSERT_EQ(C.ManagedDeclarations->GetCount(), before + 3002);
  for (int i = 0; i < 3000; ++i)
    EXPECT_EQ(C.GetCachedConstant(std::to_string(3000 - i), ltInt32), made[static_cast<std::size_t>(i)]);
  EXPECT_EQ(C.GetCachedConstant("a", ltAnsiString), lower);
  EXPECT_EQ(C.ManagedDeclarations->GetCount(), before + 3002);
}

TEST_F(CompilerBaseTest, Labels) {
  TZaroGlobalVar* start = C.GetLabel(-1);
  EXPECT_EQ(VmLoad<TCodePos>(start->Ptr()), 0u);
  C.IncStackInfo(true);
  TZaroGlobalVar* inside = C.GetLabel(-1);
  EXPECT_EQ(VmLoad<TCodePos>(inside->Ptr()), static_cast<TCodePos>(kTryLen + kExpandLen + kInitLen));
  TZaroGlobalVar* past = C.GetLabel(100000);
  EXPECT_EQ(VmLoad<TCodePos>(past->Ptr()), VmLoad<TCodePos>(inside->Ptr()));
  TZaroGlobalVar* mid = C.GetLabel(kTryLen);
  EXPECT_EQ(VmLoad<TCodePos>(mid->Ptr()), static_cast<TCodePos>(kTryLen));
  EXPECT_EQ(inside->VarType, C.GetGlobalType("!label"));
  EXPECT_EQ(inside->DeclarationList(), C.ManagedDeclarations);
  // Deleting the expand placeholder (before the label) lowers it by its
  // size, then the try and stack placeholders.
  E().Delete(kTryLen, kExpandLen);
  EXPECT_EQ(VmLoad<TCodePos>(inside->Ptr()), static_cast<TCodePos>(kTryLen + kInitLen));
  E().Delete(0, kTryLen);
  EXPECT_EQ(VmLoad<TCodePos>(inside->Ptr()), static_cast<TCodePos>(kInitLen));
  EXPECT_EQ(VmLoad<TCodePos>(start->Ptr()), 0u);
  C.Reset(false);
}

TEST_F(CompilerBaseTest, AuxiliaryTypes) {
  TZaroType_Pointer* p1 = C.GetPointerType(Int32(), true);
  TZaroType_Pointer* p2 = C.GetPointerType(Int32(), true);
  EXPECT_NE(p1, p2);
  EXPECT_EQ(p1->PType, Int32());
  EXPECT_TRUE(p1->PConst);
  EXPECT_EQ(p1->BaseType(), ltPointer);
  EXPECT_EQ(p1->DeclarationList(), C.ManagedDeclarations);
  EXPECT_EQ(C.GetPointerType(ltDouble, false)->PType, C.T(ltDouble));

  // One type constant per type: by the type and by its base type alike.
  TZaroGlobalVar* t1 = C.GetTypeVar(Int32());
  TZaroGlobalVar* t2 = C.GetTypeVar(ltInt32);
  EXPECT_EQ(t1, t2);
  auto* tt = dynamic_cast<TZaroType_Type*>(t1->VarType);
  ASSERT_NE(tt, nullptr);
  EXPECT_EQ(tt->TType(), Int32());
  EXPECT_EQ(t1->DeclarationList(), C.ManagedDeclarations);

  TResVar s = C.GetTempStackVar(ltInt16);
  EXPECT_EQ(s.MemPos(), mpStack);
  EXPECT_EQ(s.VarType, C.T(ltInt16));
  EXPECT_EQ(C.Emitter()->CodeLen(), 0);
}

// The constant that carries a type: one per type and compiler, of the type's
// own kind (an enumeration's reaches its members), managed by the compiler
// that asked; a Clear, which frees it while base types live on, and another
// compiler each get a new one.
TEST_F(CompilerBaseTest, TypeConstantsOnePerTypeAndCompiler) {
  PZaroEnumMembers members = std::make_shared<TEnumMembers>();
  auto* color = static_cast<TZaroType*>(C.AddManagedType(new TZaroType_Enum(&C, members, "TColor", nullptr)));
  TZaroType* const types[] = {Int32(), C.T(ltDouble), C.T(ltAnsiString), C.GetPointerType(Int32(), false), color};
  std::vector<TZaroGlobalVar*> first;
  for (TZaroType* t : types) {
    TZaroGlobalVar* v = C.GetTypeVar(t);
    ASSERT_NE(v, nullptr);
    auto* tt = dynamic_cast<TZaroType_Type*>(v->VarType);
    ASSERT_NE(tt, nullptr);
    EXPECT_EQ(tt->TType(), t);
    EXPECT_EQ(dynamic_cast<TZaroType_TypeEnum*>(tt) != nullptr, t == color);
    EXPECT_EQ(v->DeclarationList(), C.ManagedDeclarations);
    first.push_back(v);
  }
  for (std::size_t i = 0; i < std::size(types); ++i) {
    EXPECT_EQ(C.GetTypeVar(types[i]), first[i]) << i;
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(first[i], first[j]) << i << " " << j;
  }

  // Another compiler asking about this compiler's type gets its own
  // constant each time and leaves this compiler's in place.
  TestCompiler other;
  TZaroGlobalVar* foreign = other.GetTypeVar(Int32());
  EXPECT_NE(foreign, first[0]);
  EXPECT_EQ(foreign->DeclarationList(), other.ManagedDeclarations);
  EXPECT_NE(other.GetTypeVar(Int32()), foreign);
  EXPECT_EQ(C.GetTypeVar(Int32()), first[0]);
  EXPECT_EQ(other.GetTypeVar(ltInt32), other.GetTypeVar(ltInt32));

  C.Clear();
  TZaroGlobalVar* again = C.GetTypeVar(Int32());
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->DeclarationList(), C.ManagedDeclarations);
  EXPECT_EQ(static_cast<TZaroType_Type*>(again->VarType)->TType(), Int32());
  EXPECT_EQ(C.GetTypeVar(ltInt32), again);
}

TEST_F(CompilerBaseTest, Lookups) {
  // No frame: globals, then base types by name.
  EXPECT_EQ(C.GetDeclaration("int32", false, false), Int32());
  EXPECT_EQ(C.GetDeclaration("SYSTEM", false, false), C.GetGlobalVar("system"));
  EXPECT_TRUE(C.HasDeclaration("Double", false, false));
  EXPECT_FALSE(C.HasDeclaration("nothing", false, false));

  TZaroStackInfo* outer = C.IncStackInfo(false);
  TZaroStackVar* x = outer->AddVar(Int32(), "x");
  TZaroStackInfo* inner = C.IncStackInfo(false);
  // LocalOnly in a nested frame without the name: nil, globals unasked.
  EXPECT_EQ(C.GetDeclaration("x", true, false), nullptr);
  EXPECT_EQ(C.GetDeclaration("int32", true, false), nullptr);
  EXPECT_FALSE(C.HasDeclaration("int32", true, false));
  EXPECT_EQ(MessageOf([&] { C.GetDeclaration("X", false, false); }), "Declaration \"X\" out of scope");
  TZaroStackVar* ix = inner->InheritVar(x);
  EXPECT_EQ(C.GetDeclaration("x", false, false), ix);
  EXPECT_EQ(C.GetDeclaration("x", outer, false, false), x);
  EXPECT_TRUE(C.HasDeclaration(ix, true, false));
  EXPECT_TRUE(C.HasDeclaration(Int32(), false, false));  // a base type by its name
  EXPECT_EQ(C.GetDeclaration("int32", false, false), Int32());
  C.DecStackInfo(false, false, true);
  C.DecStackInfo(false, false, true);

  C.AddGlobalDecl(new TZaroGlobalVar(Int32(), true, true, "dup", nullptr, nullptr));
  C.AddGlobalDecl(new TZaroGlobalVar(Int32(), true, true, "DUP", nullptr, nullptr));
  EXPECT_EQ(MessageOf([&] { C.GetDeclaration("dup", false, false); }), "Duplicate declaration \"dup\"");
  EXPECT_EQ(MessageOf([&] { C.GetGlobalVar("Dup"); }), "Duplicate declaration \"Dup\"");
  EXPECT_EQ(C.GetGlobalType("TMethod")->GetSize(), 16);
  EXPECT_EQ(C.GetGlobalType("system"), nullptr);
}

// The compiler remembers look-up answers while no declaration changes: each
// change below must reach the next look-up of the same name.
TEST_F(CompilerBaseTest, RememberedLookupsFollowChanges) {
  auto* g = new TZaroGlobalVar(Int32(), true, true, "g", nullptr, nullptr);
  C.AddGlobalDecl(g);
  EXPECT_EQ(C.GetDeclaration("g", false, true), g);
  EXPECT_EQ(C.GetDeclaration("g", false, true), g);
  TZaroStackInfo* s = C.IncStackInfo(false);
  EXPECT_EQ(C.GetDeclaration("g", false, true), g);
  TZaroStackVar* local = C.AddStackVar(Int32(), "g");
  EXPECT_EQ(C.GetDeclaration("g", false, true), local);
  EXPECT_EQ(C.GetDeclaration("g", true, true), local);
  // An open with entry whose type has the name: a new with declaration on
  // every look-up, never a remembered one; closed again, the local.
  TZaroType_VarRefMap map(&C);
  map.AddVar(s->AddVar(Int32(), "y"), "G");
  TResVar holder = NULLRESVAR;
  ASSERT_EQ(s->AddWith(TZaroWithDeclRec{&holder, &map}), 0);
  for (int i = 0; i < 2; ++i) {
    std::unique_ptr<TZaroDeclaration> d(C.GetDeclaration("g", false, true));
    EXPECT_NE(DeclAs<TZaroWithDeclaration>(d.get()), nullptr) << i;
  }
  EXPECT_EQ(C.GetDeclaration("g", false, false), local);
  s->DelWith(1);
  EXPECT_EQ(C.GetDeclaration("g", false, true), local);
  C.DecStackInfo(false, false, true);
  EXPECT_EQ(C.GetDeclaration("g", false, true), g);
  // Renamed, joined by a second of the name, left alone again.
  g->SetName("h");
  EXPECT_EQ(C.GetDeclaration("g", false, true), nullptr);
  EXPECT_EQ(C.GetDeclaration("h", false, true), g);
  auto* twin = new TZaroGlobalVar(Int32(), true, true, "H", nullptr, nullptr);
  C.AddGlobalDecl(twin);
  EXPECT_EQ(MessageOf([&] { C.GetDeclaration("h", false, true); }), "Duplicate declaration \"h\"");
  C.GlobalDeclarations->Delete(twin, true);
  EXPECT_EQ(C.GetDeclaration("h", false, true), g);
  C.GlobalDeclarations->Delete(g, true);
  EXPECT_EQ(C.GetDeclaration("h", false, true), nullptr);
}

TEST_F(CompilerBaseTest, LocalAndManagedDeclarations) {
  EXPECT_EQ(C.AddLocalDecl(nullptr), nullptr);
  auto* g = new TZaroGlobalVar(Int32(), true, true, "g", nullptr, nullptr);
  EXPECT_EQ(C.AddLocalDecl(g), g);  // no frame: a global
  EXPECT_EQ(g->DeclarationList(), C.GlobalDeclarations);
  EXPECT_EQ(C.AddManagedDecl(g), g);  // already in a list: left there
  EXPECT_EQ(g->DeclarationList(), C.GlobalDeclarations);
  TZaroStackInfo* s = C.IncStackInfo(false);
  TZaroStackVar* v = C.AddStackVar(Int32(), "v");
  EXPECT_EQ(v->Stack(), s->VarStack);
  EXPECT_EQ(C.GetDeclaration("v", true, false), v);
  C.DecStackInfo(false, false, true);
}

TEST_F(CompilerBaseTest, PopVarToStack) {
  TZaroStackInfo* s = C.IncStackInfo(false);
  s->AddVar(Int32(), "pad");
  TZaroStackTempVar* t = s->GetTempVar(C.T(ltInt64), 2);
  int32_t offset = -1;
  TResVar r = C.PopVarToStack(Op(t), offset, nullptr);
  EXPECT_EQ(t->Lock(), 1);
  EXPECT_EQ(r.MemPos(), mpStack);
  EXPECT_FALSE(r.VarPos.ForceVariable());
  EXPECT_EQ(r.VarType, C.T(ltInt64));
  std::vector<TInstr> is = ReadCode(E());
  ASSERT_EQ(is.size(), 1u);
  EXPECT_EQ(is[0].Name(), "ocPopVarToStack");
  EXPECT_EQ(is[0].Field("SIZE"), 8u);
  EXPECT_EQ(is[0].Field("VOFFSET"), 4u);
  EXPECT_EQ(E().StackPos(), 8);
  // Nothing to move for other places.
  EXPECT_EQ(C.PopVarToStack(STACKRESVAR, offset, nullptr), STACKRESVAR);
  C.DecStackInfo(false, false, true);
}

TEST_F(CompilerBaseTest, SnippetWithBoundNames) {
  TZaroStackInfo* s = C.IncStackInfo(false);
  s->AddVar(Int32(), "pad");
  TZaroStackVar* target = s->AddVar(Int32(), "target");
  TZaroStackTempVar* temp = s->GetTempVar(C.T(ltDouble), 2);
  TResVar operand = STACKRESVAR;
  operand.VarType = C.T(ltInt16);

  bool ran = false;
  C.OnEmit = [&](TestCompiler& c, int32_t& off, const TDocPos* pos) {
    ran = true;
    EXPECT_EQ(temp->Lock(), TZaroStackTempVar::kPinnedLock);
    std::unique_ptr<TZaroDeclaration> d(c.GetDeclaration("TARGET", false, true));
    auto* wd = dynamic_cast<TZaroWithDeclaration*>(d.get());
    ASSERT_NE(wd, nullptr);
    TFieldName name(c, "Target");
    TResVar dest = NULLRESVAR;
    TResVar bound = wd->WithDeclRec.WithType->Eval(op_Dot, dest, *wd->WithDeclRec.WithVar, name.Operand(),
                                                    EZaroEvalFlags{}, off, pos);
    EXPECT_EQ(bound.StackVar(), target);
    TResVar none = NULLRESVAR;
    c.T(ltInt32)->Eval(op_Assign, none, bound, Op(c.GetConstant("7", ltInt32, false, true)), EZaroEvalFlags{}, off,
                       pos);
    // "System" is the global "system".
    std::unique_ptr<TZaroDeclaration> sys(c.GetDeclaration("System", false, true));
    auto* ws = dynamic_cast<TZaroWithDeclaration*>(sys.get());
    ASSERT_NE(ws, nullptr);
    TFieldName sname(c, "system");
    TResVar sd = NULLRESVAR;
    TResVar sysOp = ws->WithDeclRec.WithType->Eval(op_Dot, sd, *ws->WithDeclRec.WithVar, sname.Operand(),
                                                   EZaroEvalFlags{}, off, pos);
    EXPECT_EQ(sysOp.GlobalVar(), c.GetGlobalVar("system"));
    // The operand binding.
    std::unique_ptr<TZaroDeclaration> od(c.GetDeclaration("op", false, true));
    EXPECT_NE(dynamic_cast<TZaroWithDeclaration*>(od.get()), nullptr);
  };
  std::vector<std::string> names{"target", "scratch", "op"};
  std::vector<TZaroVar*> vars{target, temp};
  std::vector<TResVar> operands{operand};
  int32_t offset = -1;
  C.EmitCode("target := 7;", names, vars, operands, offset, &C.Pos);
  EXPECT_TRUE(ran);
  EXPECT_EQ(C.LastCode, "target := 7;");
  EXPECT_EQ(s->WithStack->Count(), 0);
  EXPECT_EQ(temp->Lock(), 2);
  std::vector<TInstr> is = ReadCode(E());
  ASSERT_EQ(is.size(), 1u);
  EXPECT_EQ(is[0].Name(), "ocEval_VarD_PtrL_PtrR");
  EXPECT_EQ(is[0].Field("VOFFSETD"), 4u);
  EXPECT_EQ(is[0].ProcName(), "ZREINT32_ASGN_INT32");
  C.DecStackInfo(false, false, true);
}

TEST_F(CompilerBaseTest, FailingSnippetTakesEverythingDown) {
  // With a frame open: the entry goes, the pinned lock comes back.
  TZaroStackInfo* s = C.IncStackInfo(false);
  TZaroStackTempVar* temp = s->GetTempVar(Int32(), 2);
  C.OnEmit = [&](TestCompiler&, int32_t&, const TDocPos*) {
    EXPECT_EQ(s->WithStack->Count(), 1);
    ZaroException("boom");
  };
  std::vector<std::string> names{"t"};
  std::vector<TZaroVar*> vars{temp};
  int32_t offset = -1;
  EXPECT_EQ(MessageOf([&] { C.EmitCode("x", names, vars, {}, offset, nullptr); }), "boom");
  EXPECT_EQ(s->WithStack->Count(), 0);
  EXPECT_EQ(temp->Lock(), 2);
  EXPECT_EQ(C.StackInfo, s);
  C.DecStackInfo(false, false, true);

  // Without a frame: one is entered with placeholders and left again.
  TZaroStackInfo* seen = nullptr;
  C.OnEmit = [&](TestCompiler& c, int32_t&, const TDocPos*) {
    seen = c.StackInfo;
    EXPECT_EQ(OpcodeNames(*c.Emitter()), (Names{"ocIncTry", "ocExpandVar", "ocInitStackLen"}));
    ZaroException("again");
  };
  offset = -1;
  EXPECT_EQ(MessageOf([&] { C.EmitCode("x", {}, {}, {}, offset, nullptr); }), "again");
  EXPECT_NE(seen, nullptr);
  EXPECT_EQ(C.StackInfo, nullptr);
  EXPECT_EQ(E().CodeLen(), 0);

  // With EMPTYSTACKINFO current: a new frame as when none is open.
  C.IncStackInfo(EMPTYSTACKINFO, offset, true, nullptr);
  C.OnEmit = [&](TestCompiler& c, int32_t&, const TDocPos*) {
    seen = c.StackInfo;
    EXPECT_NE(seen, EMPTYSTACKINFO);
    EXPECT_EQ(seen->WithStack->Count(), 1);
  };
  offset = -1;
  C.EmitCode("y", {}, {}, {}, offset, nullptr);
  EXPECT_EQ(C.StackInfo, EMPTYSTACKINFO);
  EXPECT_EQ(EMPTYSTACKINFO->WithStack->Count(), 0);
  EXPECT_EQ(E().CodeLen(), 0);
  C.Reset(false);

  // One name per variable and operand.
  std::vector<std::string> two{"a", "b"};
  EXPECT_EQ(MessageOf([&] { C.EmitCode("z", two, vars, {}, offset, nullptr); }), "It's impossible!");
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

class BareCompiler : public TZaroCompilerBase {
 public:
  using TZaroCompilerBase::TZaroCompilerBase;
  TDocPos GetDocPos() const override { return TDocPos{}; }
  void EmitCode(const std::string&, int32_t&, const TDocPos*) override {}
  using TZaroCompilerBase::EmitCode;
};

TEST(CompilerBaseOwnership, Emitters) {
  InitTypesUnit();
  {
    // Made by the compiler: always its own (the sanitizer build checks).
    BareCompiler c(nullptr, false);
    EXPECT_TRUE(c.FreeEmitter);
    ASSERT_NE(c.Emitter(), nullptr);
  }
  TZaroCodeEmitter mine;
  {
    BareCompiler c(&mine, false);
    EXPECT_EQ(c.Emitter(), &mine);
    EXPECT_FALSE(c.FreeEmitter);
    c.Emitter()->_PopVar();
    auto* other = new TZaroCodeEmitter();
    other->_PopVar();
    c.SetEmitter(other);  // mine is not the compiler's: it stays
    EXPECT_EQ(other->CodeLen(), 0);  // taken over and reset
    c.FreeEmitter = true;  // and freed with the compiler
  }
  EXPECT_EQ(mine.CodeLen(), static_cast<int32_t>(EngineInstructionLength(ocPopVar)));
  // Options are the base options until the derived compiler resets.
  BareCompiler c;
  EXPECT_EQ(c.Options, kDefaultCompilerOptions);
  EXPECT_EQ(c.Options.Bits, 18574u);
  EXPECT_EQ(c.Options_PackRecords, 8);
  EXPECT_EQ(c.StackInfo, nullptr);
  EXPECT_FALSE(static_cast<bool>(c.OnHint));
}

}  // namespace
}  // namespace vantrel::test
