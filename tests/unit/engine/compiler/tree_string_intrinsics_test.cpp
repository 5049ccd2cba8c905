// SetLength, Copy, Delete and Insert on the string kinds, and the unique
// string operation of the index write, compiled through the tree's
// intrinsic nodes and run on the machine against the real string natives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/intrinsic_natives.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/method_types.h"
#include "engine/types/scalar_types.h"
#include "engine/types/tree_operations.h"
#include "engine/types/types_unit.h"
#include "engine/vm/interpreter.h"
#include "rtl/strings.h"
#include "../error_of.h"

namespace vantrel {
namespace {

using test::MessageOf;

class StringCompiler : public TZaroCompilerBase {
 public:
  StringCompiler() {
    InitTypesUnit();
    Reset(false);
    // Boolean is added only when the setup above left its entry empty, so an existing type is not
    // replaced.
    if (BaseTypes[ltBoolean] == nullptr) BaseTypes[ltBoolean] = new TZaroType_Boolean(this, "Boolean", nullptr);
  }
  // Clearing happens here because virtual calls still reach this class's overrides; once the base
  // destructor runs they no longer do.
  ~StringCompiler() override { Clear(); }
  TDocPos GetDocPos() const override { return TDocPos(1, 1, ""); }
  void EmitCode(const std::string&, int32_t&, const TDocPos*) override {}
  using TZaroCompilerBase::EmitCode;
};

// Gives each test a compiler with the string natives declared under the names registered in SetUp,
// plus helpers that build a statement tree and run it. String variables are made with Str, filled
// with Set or SetW, changed through Run and read back with Get or GetW.
class TreeStringIntrinsics : public ::testing::Test {
 protected:
  void SetUp() override {
    // Read before the intrinsics are registered, so that TearDown can put back the operations that
    // were in place before the test.
    FOldOps = TreeOperations();
    RegisterTreeIntrinsics();
    using K = EZaroParameterType;
    TZaroType* si = C.GetBaseType(ltInt64);
    // These constants serve as default arguments. With one and high, Copy(t) becomes Copy(t, 1,
    // INT64_MAX), the whole text; Delete without a count removes everything from its index on;
    // Insert without further arguments goes in at 1 and replaces 0 characters.
    TZaroGlobalVar* one = Int64Const(1);
    TZaroGlobalVar* zero = Int64Const(0);
    TZaroGlobalVar* high = Int64Const(INT64_MAX);
    for (EZaroBaseType b : {ltAnsiString, ltUnicodeString}) {
      const bool a = b == ltAnsiString;
      TZaroType* s = C.GetBaseType(b);
      Native(a ? "_AStr_SetLen" : "_UStr_SetLen", a ? &_ZaroAStr_SetLen : &_ZaroUStr_SetLen, {s, si},
             {K::zrtVar, K::zrtNormal}, {nullptr, nullptr});
      // The copy is handed back through a fourth, out parameter, so the method is declared without
      // a result type.
      Native(a ? "_AStr_Copy" : "_UStr_Copy", a ? &_ZaroAStr_Copy : &_ZaroUStr_Copy, {s, si, si, s},
             {K::zrtNormal, K::zrtNormal, K::zrtNormal, K::zrtOut}, {nullptr, one, high, nullptr});
      Native(a ? "_AStr_Delete" : "_UStr_Delete", a ? &_ZaroAStr_Delete : &_ZaroUStr_Delete, {s, si, si},
             {K::zrtVar, K::zrtNormal, K::zrtNormal}, {nullptr, nullptr, high});
      Native(a ? "_AStr_Insert" : "_UStr_Insert", a ? &_ZaroAStr_Insert : &_ZaroUStr_Insert, {s, s, si, si},
             {K::zrtNormal, K::zrtVar, K::zrtNormal, K::zrtNormal}, {nullptr, nullptr, one, zero});
    }
    Native("UniqueString", &_ZaroAStr_Unique, {C.GetBaseType(ltAnsiString)}, {K::zrtVar}, {nullptr});
    // The run-time index test of a string write (range checks are on).
    Native("_RangeCheck", &_ZaroRangeCheck, {si, si, si}, {K::zrtNormal, K::zrtNormal, K::zrtNormal},
           {nullptr, nullptr, nullptr});
    // The length natives are declared with a plain pointer parameter and, unlike the ones above,
    // with a result type, Int64.
    Native("!astr_getlen", &_ZaroAStr_GetLen, {C.GetBaseType(ltPointer)}, {K::zrtNormal}, {nullptr}, si);
    Native("!ustr_getlen", &_ZaroUStr_GetLen, {C.GetBaseType(ltPointer)}, {K::zrtNormal}, {nullptr}, si);
  }
  void TearDown() override {
    // The texts are released while the compiler C, a member of the fixture, is still alive and its
    // variables can be reached.
    for (TZaroGlobalVar* g : Strings) StrSlotRelease(g->Ptr());
    SetZaroTreeOperations(FOldOps);
  }
  TTreeOperations* FOldOps = nullptr;

  StringCompiler C;
  TDocPos At{1, 1, ""};
  std::vector<TZaroGlobalVar*> Strings;

  // Declares Fn as a constant global of a new method type, which makes it available by name
  // through GetGlobalVar. Types, Kinds and Defaults run in parallel, one entry for each parameter,
  // and a null default means the argument must be given.
  template <typename F>
  void Native(const char* Name, F* Fn, std::vector<TZaroType*> Types, std::vector<EZaroParameterType> Kinds,
              std::vector<TZaroGlobalVar*> Defaults, TZaroType* Res = nullptr) {
    auto* m = new TZaroType_Method(&C, Types, Kinds, Defaults, Res, "", nullptr);
    C.AddManagedType(m);
    TZaroGlobalVar* v = m->NewGlobalVar(reinterpret_cast<void*>(Fn), Name, nullptr);
    v->SetConstant(true);
    C.AddGlobalDecl(v);
  }
  TZaroGlobalVar* Int64Const(int64_t V) {
    auto* g = static_cast<TZaroType_Int64*>(C.GetBaseType(ltInt64))->NewGlobalVar(V, "", nullptr);
    g->SetConstant(true);
    C.AddManagedVar(g, false);
    return g;
  }
  // Declares a string variable and also notes it in Strings, so that TearDown releases its text.
  TZaroGlobalVar* Str(EZaroBaseType B, const std::string& Name) {
    auto* g = new TZaroGlobalVar(C.GetBaseType(B), true, true, Name, &At, nullptr);
    g->SetReadWrite(false, true);
    C.AddGlobalDecl(g);
    Strings.push_back(g);
    return g;
  }
  // The local string drops its own reference on return, leaving G as the holder; the reference
  // count checked in the copy-on-write test depends on that.
  static void Set(TZaroGlobalVar* G, const std::string& V) {
    AnsiString s(V);
    StrSlotAssign(G->Ptr(), s.Slot());
  }
  static void SetW(TZaroGlobalVar* G, std::u16string_view V) {
    UnicodeString s(V);
    StrSlotAssign(G->Ptr(), s.Slot());
  }
  static std::string Get(TZaroGlobalVar* G) { return std::string(AStrView(G->Ptr())); }
  static std::u16string GetW(TZaroGlobalVar* G) { return std::u16string(UStrView(G->Ptr())); }

  TZaroTree_GlobalVar* V(TZaroGlobalVar* G) { return new TZaroTree_GlobalVar(G, &C, &At); }
  // The constructor that takes a number wants an existing node in place of a compiler and
  // position, so a short-lived literal supplies them.
  TZaroTree_ExprBase* I(int64_t N) {
    TZaroTree_Integer src("0", &C, &At);
    return new TZaroTree_Integer(N, &src);
  }
  TZaroTree_ExprBase* S(const char* T) { return new TZaroTree_String(T, &C, &At); }
  template <typename N>
  N* Node(std::initializer_list<TZaroTree_ExprBase*> Args) {
    auto* n = new N(&C, &At);
    for (TZaroTree_ExprBase* a : Args) n->AddParam(a);
    return n;
  }
  TZaroTree_Base* Assign(TZaroGlobalVar* G, TZaroTree_ExprBase* R) {
    auto* n = new TZaroTree_Operator(op_Assign, &C, &At);
    n->SetLeft(V(G));
    n->SetRight(R);
    return n;
  }
  // Compiles AStatement after the code so far and runs only the new code.
  void Run(TZaroTree_Base* AStatement) {
    // Takes ownership of the statement, so a tree can be run only once and is freed even when
    // compiling or running throws.
    std::unique_ptr<TZaroTree_Base> keep(AStatement);
    // Taken before anything is emitted: the code of earlier statements stays in the same buffer,
    // and this is where the new code begins.
    const int32_t from = C.Emitter()->CodeLen();
    C.IncStackInfo(true);
    TResVar r = AStatement->Compile();
    // The result is spilled while the stack info opened above is still current.
    r.Spill(1);
    C.DecStackInfo(false, true, true);
    // Closes this statement's code; the next Run starts behind it.
    C.Emitter()->_Op(ocNone, nullptr);
    TRunContext ctx;
    // The whole buffer is passed, but execution starts at from, so earlier statements do not take
    // effect a second time.
    RunCode(ctx, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()), {},
            static_cast<TCodePos>(from));
  }
};

TEST_F(TreeStringIntrinsics, AnsiStringEditing) {
  ASSERT_NE(C.GetGlobalVar("_AStr_Copy"), nullptr);
  TZaroGlobalVar* t = Str(ltAnsiString, "t");
  TZaroGlobalVar* r = Str(ltAnsiString, "r");
  Set(t, "Hello, world");
  struct Case {
    const char* what;
    std::function<TZaroTree_Base*()> statement;
    TZaroGlobalVar* var;
    const char* want;
  };
  // The cases run in order and share t, so each edit starts from the text the previous one left.
  // For example, Insert('XY', t, 2, 2) replaces the "el" of "Hello!" and gives "HXYlo!". Index 0
  // in Copy acts like 1, Copy from 13 in a text of 12 is empty, and Insert at 99 appends.
  const Case cases[] = {
      {"Copy(t, 1, 5)", [&] { return Assign(r, Node<TZaroTree_InternalMethod_Copy>({V(t), I(1), I(5)})); }, r,
       "Hello"},
      {"Copy(t, 8)", [&] { return Assign(r, Node<TZaroTree_InternalMethod_Copy>({V(t), I(8)})); }, r, "world"},
      {"Copy(t, 0, 2)", [&] { return Assign(r, Node<TZaroTree_InternalMethod_Copy>({V(t), I(0), I(2)})); }, r, "He"},
      {"Copy(t, 13)", [&] { return Assign(r, Node<TZaroTree_InternalMethod_Copy>({V(t), I(13)})); }, r, ""},
      {"Copy(t)", [&] { return Assign(r, Node<TZaroTree_InternalMethod_Copy>({V(t)})); }, r, "Hello, world"},
      {"Copy('literal', 2, 3)", [&] { return Assign(r, Node<TZaroTree_InternalMethod_Copy>({S("literal"), I(2), I(3)})); },
       r, "ite"},
      {"Delete(t, 6, 100)", [&] { return Node<TZaroTree_InternalMethod_Delete>({V(t), I(6), I(100)}); }, t, "Hello"},
      {"Insert('!', t, 6)", [&] { return Node<TZaroTree_InternalMethod_Insert>({S("!"), V(t), I(6)}); }, t, "Hello!"},
      {"Insert('XY', t, 2, 2)", [&] { return Node<TZaroTree_InternalMethod_Insert>({S("XY"), V(t), I(2), I(2)}); },
       t, "HXYlo!"},
      {"Insert('?', t, 99)", [&] { return Node<TZaroTree_InternalMethod_Insert>({S("?"), V(t), I(99)}); }, t,
       "HXYlo!?"},
      {"Insert('<', t)", [&] { return Node<TZaroTree_InternalMethod_Insert>({S("<"), V(t)}); }, t, "<HXYlo!?"},
      {"Delete(t, 2)", [&] { return Node<TZaroTree_InternalMethod_Delete>({V(t), I(2)}); }, t, "<"},
      {"SetLength(t, 3)", [&] { return Node<TZaroTree_InternalMethod_SetLength>({V(t), I(3)}); }, t, nullptr},
  };
  for (const Case& k : cases) {
    // The tree is built only now, by calling the case's function, because Run deletes it
    // afterwards.
    Run(k.statement());
    // SetLength has no expected text: it grows "<" from 1 to 3 characters, and only the length and
    // the first character are checked below.
    if (k.want != nullptr) {
      EXPECT_EQ(Get(k.var), k.want) << k.what;
    }
  }
  EXPECT_EQ(AStrLength(t->Ptr()), 3);
  EXPECT_EQ(Get(t)[0], '<');
}

TEST_F(TreeStringIntrinsics, SharedStringsAreCopiedOnWrite) {
  TZaroGlobalVar* s = Str(ltAnsiString, "s");
  TZaroGlobalVar* u = Str(ltAnsiString, "u");
  Set(s, "Hello");
  Run(Assign(u, V(s)));
  // Assignment shares the block rather than copying it; without this the write below would prove
  // nothing about copying.
  ASSERT_EQ(StrSlotGet(u->Ptr()), StrSlotGet(s->Ptr()));
  // u[1] := 'J' makes u unique first (the tree's UniqueString operation).
  auto* index = new TZaroTree_Operator(op_Index, &C, &At);
  index->SetLeft(V(u));
  index->SetRight(I(1));
  auto* write = new TZaroTree_Operator(op_Assign, &C, &At);
  write->SetLeft(index);
  write->SetRight(new TZaroTree_Char(u'J', &C, &At));
  Run(write);
  EXPECT_EQ(Get(u), "Jello");
  EXPECT_EQ(Get(s), "Hello");
  // The write moved u to a block of its own, so s is left as the single holder of the old one.
  EXPECT_EQ(StrBlockRefCount(StrSlotGet(s->Ptr())), 1);
  Run(Node<TZaroTree_InternalMethod_SetLength>({V(u), I(2)}));
  EXPECT_EQ(Get(u), "Je");
  EXPECT_EQ(Get(s), "Hello");
}

TEST_F(TreeStringIntrinsics, StringWriteOutsideTheTextIsRefused) {
  TZaroGlobalVar* u = Str(ltAnsiString, "u");
  Set(u, "abc");
  // Index 3 is the last valid one and its write must succeed; 4 and 0 lie just outside on either
  // side.
  for (int64_t at : {3, 4, 0}) {
    auto* index = new TZaroTree_Operator(op_Index, &C, &At);
    index->SetLeft(V(u));
    index->SetRight(I(at));
    auto* write = new TZaroTree_Operator(op_Assign, &C, &At);
    write->SetLeft(index);
    write->SetRight(new TZaroTree_Char(u'z', &C, &At));
    // The range check option is set on the index node as well as on the assignment, as each node
    // carries its own options.
    ECompilerOptionsSet o = write->CompilerOptions();
    o.Include(lcoRangeCheck);
    write->SetCompilerOptions(o);
    index->SetCompilerOptions(o);
    // Yields an empty text when nothing is thrown, which is what index 3 expects.
    const std::string m = MessageOf([&] { Run(write); });
    if (at == 3) {
      EXPECT_EQ(m, "");
    } else if (at == 0) {
      // A constant below the lower bound is refused while compiling.
      EXPECT_EQ(m.rfind("Index out of range (index:0, low:1)", 0), 0u) << m;
    } else {
      // Above the text's length, only the run-time test can tell.
      EXPECT_NE(m.find("Index out of range (index:4, low:1, high:3)"), std::string::npos) << m;
    }
  }
  // Only the write at 3 took effect; the two refused ones left the text alone.
  EXPECT_EQ(Get(u), "abz");
}

TEST_F(TreeStringIntrinsics, UnicodeStringEditing) {
  TZaroGlobalVar* w = Str(ltUnicodeString, "w");
  TZaroGlobalVar* r = Str(ltUnicodeString, "r");
  SetW(w, u"wide\u20AC");
  // Positions count UTF-16 units, not bytes: the euro sign is the fifth, so two units from 4 give
  // "e" and the sign.
  Run(Assign(r, Node<TZaroTree_InternalMethod_Copy>({V(w), I(4), I(2)})));
  EXPECT_EQ(GetW(r), u"e\u20AC");
  // This node is only asked for its type and never passed to Run, so the test has to own it.
  std::unique_ptr<TZaroTree_InternalMethod_Copy> copy(Node<TZaroTree_InternalMethod_Copy>({V(w)}));
  EXPECT_EQ(copy->ResType(), C.GetBaseType(ltUnicodeString));
  Run(Node<TZaroTree_InternalMethod_Delete>({V(w), I(1), I(2)}));
  EXPECT_EQ(GetW(w), u"de\u20AC");
  Run(Node<TZaroTree_InternalMethod_Insert>({V(r), V(w), I(3)}));
  EXPECT_EQ(GetW(w), u"dee\u20AC\u20AC");
  Run(Node<TZaroTree_InternalMethod_SetLength>({V(w), I(1)}));
  EXPECT_EQ(GetW(w), u"d");
}

}  // namespace
}  // namespace vantrel
