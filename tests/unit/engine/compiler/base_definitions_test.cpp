/*
 * Makes the compiler's base definitions one at a time on a compiler with an empty source and
 * checks what each leaves behind. Native routines are compared by the address stored in their
 * variable, generated ones by their parameter list and the statement tree built for them. A lookup
 * in an overload set may return a member it has or let the set's generator add one, so the tests
 * watch the member count around each lookup. Two last tests need no such compiler: they read the
 * text of the core routines and count the makers of the internal methods.
 */
#include "engine/compiler/base_definitions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/core_routines.h"
#include "engine/compiler/engine_init.h"
#include "engine/compiler/intrinsic_natives.h"
#include "engine/eval/to_string.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/method_types.h"
#include "engine/types/stack_info.h"
#include "engine/types/variables.h"

namespace vantrel {
namespace {

// A compiler over an empty source with the base definitions that need no
// parsing made step by step.
class BaseDefinitionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitCompilerUnit();
    C = std::make_unique<TZaroCompiler>(new TZaroTokenizerString("", "t.p"), true);
  }

  // Gives null both when the name is not declared and when it is declared with a type that is no
  // overload set, so a comparison with the set just added checks name and type at once.
  TZaroType_OverloadedMethod* SetOf(const char* Name) {
    TZaroGlobalVar* v = C->GetGlobalVar(Name);
    return v ? dynamic_cast<TZaroType_OverloadedMethod*>(v->VarType) : nullptr;
  }

  std::unique_ptr<TZaroCompiler> C;
};

TEST_F(BaseDefinitionsTest, PredefinedWordsInOrder) {
  const std::vector<std::string> kq2 = {"VANTREL", "KQC",    "LINUX",        "UNIX",    "CPU64",
                                        "X86_64",  "LITTLEENDIAN", "OPENSSL", "ASPELL", "Zaro_Unicode"};
  for (bool server : {false, true}) {
    // Each round needs a new compiler, because the words of the first round would still be in the
    // list of the second.
    auto c = std::make_unique<TZaroCompiler>(new TZaroTokenizerString("", "t.p"), true);
    AddPredefinedWords(c.get(), server);
    std::vector<std::string> names;
    for (const auto& [n, v] : c->BaseDefines().Items()) names.push_back(n);
    std::vector<std::string> expected = kq2;
    // The server's extra word stands third, right after KQC, and moves the others back by one; the
    // comparison covers order as well as content.
    if (server) expected.insert(expected.begin() + 2, "BRELVOX");
    EXPECT_EQ(names, expected) << server;
  }
}

TEST_F(BaseDefinitionsTest, SystemNamespaceIsAConstant) {
  AddSystemNamespace(C.get());
  TZaroGlobalVar* v = C->GetGlobalVar("system");
  ASSERT_NE(v, nullptr);
  EXPECT_FALSE(v->GetWriteable());
  ASSERT_EQ(C->Namespaces.size(), 1u);
  EXPECT_EQ(C->Namespaces[0]->UnitName, "system");
  // The namespace can be added only once: a second call must raise an error and not replace the
  // first quietly.
  EXPECT_THROW(AddSystemNamespace(C.get()), zrException);
}

TEST_F(BaseDefinitionsTest, CompilerFunctions) {
  AddCompilerFuncs(C.get());
  struct Row {
    const char* Name;
    std::vector<EZaroParameterType> Kinds;
    std::vector<EZaroBaseType> Types;  // ltUnknown: untyped
    EZaroBaseType Res;                 // ltUnknown: none
    void* Native;
  };
  // One row per native helper. The first two take untyped var parameters, so they work on memory
  // of any type with a byte count, and the high and length helpers take an untyped value; an
  // untyped parameter shows as a null VarType.
  const Row rows[] = {
      {"!cmp", {zrtVar, zrtVar, zrtNormal}, {ltUnknown, ltUnknown, ltInt64}, ltLongBool,
       reinterpret_cast<void*>(&_ZaroCompareMem)},
      {"!move", {zrtVar, zrtVar, zrtNormal}, {ltUnknown, ltUnknown, ltInt64}, ltUnknown,
       reinterpret_cast<void*>(&_ZaroMove)},
      {"!high", {zrtNormal}, {ltUnknown}, ltInt64, reinterpret_cast<void*>(&_ZaroHigh)},
      {"!length", {zrtNormal}, {ltUnknown}, ltInt64, reinterpret_cast<void*>(&_ZaroLength)},
      {"!astr_getlen", {zrtNormal}, {ltAnsiString}, ltInt64, reinterpret_cast<void*>(&_ZaroAStr_GetLen)},
      {"!wstr_getlen", {zrtNormal}, {ltWideString}, ltInt64, reinterpret_cast<void*>(&_ZaroWStr_GetLen)},
      {"!ustr_getlen", {zrtNormal}, {ltUnicodeString}, ltInt64, reinterpret_cast<void*>(&_ZaroUStr_GetLen)},
  };
  for (const Row& r : rows) {
    TZaroGlobalVar* v = C->GetGlobalVar(r.Name);
    ASSERT_NE(v, nullptr) << r.Name;
    auto* t = dynamic_cast<TZaroType_Method*>(v->VarType);
    ASSERT_NE(t, nullptr) << r.Name;
    ASSERT_EQ(t->Params().size(), r.Kinds.size()) << r.Name;
    for (std::size_t i = 0; i < r.Kinds.size(); ++i) {
      EXPECT_EQ(t->Params()[i].ParType, r.Kinds[i]) << r.Name << " " << i;
      if (r.Types[i] == ltUnknown)
        EXPECT_EQ(t->Params()[i].VarType, nullptr) << r.Name << " " << i;
      else
        EXPECT_EQ(t->Params()[i].VarType, C->GetBaseType(r.Types[i])) << r.Name << " " << i;
      EXPECT_EQ(t->Params()[i].Default, nullptr);
    }
    if (r.Res == ltUnknown)
      EXPECT_EQ(t->Res, nullptr) << r.Name;
    else
      EXPECT_EQ(t->Res, C->GetBaseType(r.Res)) << r.Name;
    void* native = nullptr;
    // The variable's storage holds the routine's address, not the routine, so the pointer is
    // copied out of it before the comparison.
    std::memcpy(&native, v->Ptr(), sizeof(native));
    EXPECT_EQ(native, r.Native) << r.Name;
    // A writeable variable would let an assignment put another address in place of the helper.
    EXPECT_FALSE(v->GetWriteable()) << r.Name;
  }
}

TEST_F(BaseDefinitionsTest, ToStringStartsWith24NativeOverloadsInBaseTypeOrder) {
  TZaroType_OverloadedMethod* m = AddToString(C.get());
  ASSERT_EQ(SetOf("ToString"), m);
  // With full match required, a type without its own overload is not served by a convertible one,
  // for example a distinct Int32 by the Int32 routine; it goes to the generator instead.
  EXPECT_TRUE(m->NeedFullMatch);
  auto routines = ToStringRoutines();
  ASSERT_EQ(m->MemberCount(), 24);
  ASSERT_EQ(routines.size(), 24u);
  for (int32_t i = 0; i < 24; ++i) {
    TZaroGlobalVar* v = m->Member(i);
    auto* t = dynamic_cast<TZaroType_Method*>(v->VarType);
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->Params().size(), 1u);
    EXPECT_EQ(t->Params()[0].ParType, zrtConstRef);
    // Member i must belong to row i of the routine table, in type and in address, because scripts
    // can pick an overload by its index, as in ToString[5](x).
    EXPECT_EQ(t->Params()[0].VarType, C->GetBaseType(routines[static_cast<std::size_t>(i)].Type)) << i;
    EXPECT_EQ(t->Res, C->GetBaseType(ltAnsiString));
    void* native = nullptr;
    std::memcpy(&native, v->Ptr(), sizeof(native));
    EXPECT_EQ(native, reinterpret_cast<void*>(routines[static_cast<std::size_t>(i)].Routine)) << i;
  }
  // Added without the duplicate check: no two members take one parameter
  // list.
  for (int32_t i = 0; i < 24; ++i)
    for (int32_t j = i + 1; j < 24; ++j)
      EXPECT_FALSE(static_cast<TZaroType_Method*>(m->Member(i)->VarType)
                       ->EqualParams(static_cast<TZaroType_Method*>(m->Member(j)->VarType), true, false))
          << i << " " << j;
  // Spot checks at the start, at index 5 and at the end fix the order itself; the loop above only
  // shows that set and table agree.
  EXPECT_EQ(routines[0].Type, ltUInt8);
  EXPECT_EQ(routines[5].Type, ltInt32);
  EXPECT_EQ(routines[23].Type, ltPointer);

  // An Int32 finds its native overload; nothing is generated.
  TZaroType* i32[] = {C->GetBaseType(ltInt32)};
  EXPECT_EQ(m->GetMethodIndex(i32, nullptr), 5);
  EXPECT_EQ(m->MemberCount(), 24);
  // A result type other than AnsiString: no overload, nothing left behind.
  EXPECT_EQ(m->GetMethodIndex(i32, C->GetBaseType(ltInt64)), -1);
  // The count shows that a refused request leaves no half-made member in the set.
  EXPECT_EQ(m->MemberCount(), 24);
  // Called directly, the generator must give null for a result type other than AnsiString, and
  // also when it gets no overload set to add to.
  EXPECT_EQ(GetToStringMethod(C.get(), m, nullptr, i32, C->GetBaseType(ltWideString)), nullptr);
  EXPECT_EQ(GetToStringMethod(C.get(), nullptr, nullptr, i32, nullptr), nullptr);
}

TEST_F(BaseDefinitionsTest, DisposeGenerator) {
  TZaroType_OverloadedMethod* m = AddDisposeMethod(C.get());
  ASSERT_EQ(SetOf("_Dispose"), m);
  EXPECT_TRUE(m->NeedFullMatch);
  TZaroType* i32[] = {C->GetBaseType(ltInt32)};
  // An Int32 holds nothing that needs releasing, so the generator declines, the lookup gives -1
  // and the set stays empty.
  EXPECT_EQ(m->GetMethodIndex(i32, nullptr), -1);
  EXPECT_EQ(m->MemberCount(), 0);
  // A result type or a second parameter: never.
  TZaroType* str[] = {C->GetBaseType(ltAnsiString)};
  EXPECT_EQ(GetDisposeMethod(C.get(), m, nullptr, str, C->GetBaseType(ltInt32)), nullptr);
  TZaroType* two[] = {str[0], str[0]};
  EXPECT_EQ(GetDisposeMethod(C.get(), m, nullptr, two, nullptr), nullptr);

  // A frame is opened by hand, as there would be during a compile; the generator opens its own
  // inside it and must leave this one current.
  C->IncStackInfo(false);
  TZaroStackInfo* outer = C->StackInfo;
  int32_t idx = m->GetMethodIndex(str, nullptr);
  ASSERT_EQ(idx, 0);
  EXPECT_EQ(C->StackInfo, outer);  // the generator's frame is closed
  TZaroGlobalVar* v = m->Member(0);
  auto* t = dynamic_cast<TZaroType_Method*>(v->VarType);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Params().size(), 1u);
  EXPECT_EQ(t->Params()[0].ParType, zrtVar);
  EXPECT_EQ(t->Params()[0].VarType, str[0]);
  EXPECT_EQ(t->Res, nullptr);
  // The generated routine has no native address to compare, so its tree is looked up by its
  // variable: one parameter on its frame and a single statement that finalizes it.
  TZaroTree_Method* node = C->TreeMethod(v);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->StackInfo()->GetVarCount(), 1);
  EXPECT_EQ(node->StackInfo()->GetVar(0)->Name(), "!AVar");
  ASSERT_NE(node->Statements(), nullptr);
  ASSERT_EQ(node->Statements()->Count(), 1);
  EXPECT_NE(dynamic_cast<TZaroTree_FinalizeVar*>(node->Statements()->Statement(0)), nullptr);
  // Found again without generating.
  EXPECT_EQ(m->GetMethodIndex(str, nullptr), 0);
  EXPECT_EQ(m->MemberCount(), 1);

  // Under full disposal an Int32 gets one too.
  C->Options.Include(lcoFullDisposal);
  // Index 1, because the string routine already holds index 0. The same Int32 lookup gave -1
  // before, so the option alone makes the difference.
  EXPECT_EQ(m->GetMethodIndex(i32, nullptr), 1);
  C->Options.Exclude(lcoFullDisposal);
  // Closes the frame opened above, so that the compiler is destroyed with its frames balanced.
  C->DecStackInfo(false, false, true);
}

TEST_F(BaseDefinitionsTest, AssignGenerator) {
  TZaroType_OverloadedMethod* m = AddAssignMethod(C.get());
  ASSERT_EQ(SetOf("_Assign"), m);
  TZaroType* i32 = C->GetBaseType(ltInt32);
  TZaroType* str = C->GetBaseType(ltAnsiString);
  TZaroType* ints[] = {i32, i32};
  // A plain Int32 copy needs no routine, so no member is made for the pair.
  EXPECT_EQ(m->GetMethodIndex(ints, nullptr), -1);
  TZaroType* one[] = {str};
  // A single parameter type without a result type names no destination, so there is nothing to
  // generate.
  EXPECT_EQ(GetCopyMethod(C.get(), m, nullptr, one, nullptr), nullptr);

  C->IncStackInfo(false);
  TZaroType* strs[] = {str, str};
  ASSERT_EQ(m->GetMethodIndex(strs, nullptr), 0);
  TZaroGlobalVar* v = m->Member(0);
  auto* t = dynamic_cast<TZaroType_Method*>(v->VarType);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(t->Params().size(), 2u);
  // The source is passed by constant reference and comes first, the destination is an out
  // parameter and comes second; callers that pass arguments by position depend on this order.
  EXPECT_EQ(t->Params()[0].ParType, zrtConstRef);
  EXPECT_EQ(t->Params()[1].ParType, zrtOut);
  EXPECT_EQ(t->Res, nullptr);
  TZaroTree_Method* node = C->TreeMethod(v);
  ASSERT_NE(node, nullptr);
  ASSERT_EQ(node->StackInfo()->GetVarCount(), 2);
  EXPECT_EQ(node->StackInfo()->GetVar(0)->Name(), "!Src");
  EXPECT_EQ(node->StackInfo()->GetVar(1)->Name(), "!Dst");
  ASSERT_EQ(node->Statements()->Count(), 1);

  // One parameter type and a result type: the result is the second
  // parameter (a WideString destination is a different pair).
  TZaroType* ws = C->GetBaseType(ltWideString);
  TZaroType* first[] = {ws};
  TZaroGlobalVar* g = GetCopyMethod(C.get(), m, nullptr, first, ws);
  ASSERT_NE(g, nullptr);
  auto* gt = dynamic_cast<TZaroType_Method*>(g->VarType);
  ASSERT_EQ(gt->Params().size(), 2u);
  EXPECT_EQ(gt->Params()[1].VarType, ws);
  // The result type has turned into the out parameter, so the method itself returns nothing, just
  // like one made from two parameter types.
  EXPECT_EQ(gt->Res, nullptr);
  C->DecStackInfo(false, false, true);
}

TEST(CoreRoutinesText, JoinedInOrderWithTheSwitchesFirst) {
  std::string t = DelayedCoreText();
  // A reverse search limited to position 0 tests for a prefix: the switches have to come before
  // the first routine, or that routine would compile under the script's own options.
  ASSERT_EQ(t.rfind(std::string(ZaroDelayedFlags), 0), 0u);
  EXPECT_EQ(ZaroDelayedFlags.back(), '\n');
  const char* names[] = {"function _EnumToString(",     "function _SmallSetToString(", "function _LargeSetToString(",
                         "function _ArrayToString(",    "procedure _Swap(",            "procedure _ArraySetLength(",
                         "procedure _ArrayCopy(",       "procedure _ArrayDelete(",     "procedure _ArrayInsert("};
  // Each name must be found strictly behind the one before it. Starting at 0 also demands that the
  // first routine does not stand at the very beginning, where the switches are.
  std::size_t at = 0;
  for (const char* n : names) {
    std::size_t p = t.find(n);
    ASSERT_NE(p, std::string::npos) << n;
    EXPECT_GT(p, at) << n;
    at = p;
  }
  // No placeholder may be left over from filling in the set routines, since the text is handed to
  // the compiler as it stands.
  EXPECT_EQ(t.find("%s"), std::string::npos);
  EXPECT_EQ(t.find("%d"), std::string::npos);
  // The two upper bounds are the filled-in values: elements 0 to 31 make 32 for the small set, 0
  // to 255 make 256 for the large one.
  EXPECT_NE(t.find("(sse0, sse1 = 31)"), std::string::npos);
  EXPECT_NE(t.find("(sse0, sse1 = 255)"), std::string::npos);
  // The parameter lists the intrinsics pass arguments to by position.
  EXPECT_NE(t.find("_ArraySetLength(var p: Pointer; NewLen, ElSize: SizeInt; Dispose, Copy: ConstPointer);"),
            std::string::npos);
  EXPECT_NE(t.find("_ArrayCopy(p: ConstPointer; Start: SizeInt = 0; Count: SizeInt = High(SizeInt); Len, ElSize: "
                   "SizeInt; Copy: ConstPointer; out Result: Pointer);"),
            std::string::npos);
  EXPECT_NE(t.find("_ArrayDelete(var p: Pointer; Start: SizeInt; Count: SizeInt = High(SizeInt); ElSize: SizeInt; "
                   "Dispose, Copy: ConstPointer);"),
            std::string::npos);
  EXPECT_NE(t.find("_ArrayInsert(Src: ConstPointer; var Dst: Pointer; Start: SizeInt = 0; Count: SizeInt = 0; "
                   "LenSrc, ElSize: SizeInt; Dispose, Copy: ConstPointer);"),
            std::string::npos);
}

TEST(EngineInit, InternalMethodsHaveMakers) {
  InitCompilerUnit();
  // The second call is deliberate: each compiler test calls this function, so repeating it in one
  // process has to work.
  InitCompilerUnit();
  int withMaker = 0;
  // The comparison adds 1 for each entry that has a maker; entries without one are allowed, and
  // the lower bound leaves room for more.
  for (const TInternalMethodEntry& e : InternalMethods()) withMaker += e.Make != nullptr;
  EXPECT_GE(withMaker, 26);
}

}  // namespace
}  // namespace vantrel
