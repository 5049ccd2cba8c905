/*
 * Exercises the compiler's own machinery (tokenizer stack, pipeline, lookup and registration) with
 * toy parsers in place of the real ones. TestCompiler reads just enough syntax to declare
 * variables, types and routines, and its statement nodes append a text to the fixture's Log when
 * the compiler walks them, so order and positions can be checked without running code. Compile,
 * EmitCode and the text forms of the registrations all reach these parsers through virtual calls.
 * Make returns a compiler that is still importing, with its script tokenizer parked, so a test
 * that reads tokens directly has to end importing first.
 */
#include "engine/compiler/compiler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/compiler/engine_init.h"
#include "engine/compiler/system_unit.h"
#include "engine/tree/tree_intrinsics.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/method_types.h"
#include "engine/types/stack_info.h"
#include "engine/types/types_unit.h"
#include "engine/types/variables.h"
#include "engine/vm/opcodes.h"

namespace vantrel {
namespace {

// A string tokenizer that counts the live instances.
class CountedTokenizer : public TZaroTokenizerString {
 public:
  // One counter for the whole program, so a test sets it to zero before it starts counting.
  static inline int Alive = 0;
  CountedTokenizer(std::string Doc, std::string_view Name) : TZaroTokenizerString(std::move(Doc), Name) { ++Alive; }
  // The base destructor is virtual, so a delete through a base pointer also lowers the count.
  ~CountedTokenizer() override { --Alive; }
};

// A compiler with small stand-ins for the parser entry points: enough to
// drive the pipeline, the temporary tokenizer states and the registrations.
class TestCompiler : public TZaroCompilerHelper {
 public:
  using TZaroCompilerHelper::TZaroCompilerHelper;

  // The stand-in parsers cannot read the system library's declarations.
  void InitBaseDefinitions() override {}

  // Not owned; null makes the callbacks record nothing. Logger copies this pointer when it builds
  // a node, so it has to be set before any parsing or Logger call.
  std::vector<std::string>* Log = nullptr;
  // Called by ParseBlockList on each token it reads (before it moves on).
  std::function<void(TestCompiler*, const std::string& Tok)> OnToken;

  // Reads every token to the end; nil for an empty source, else a list with
  // one callback that logs "main".
  TZaroTree_StatementList* ParseBlockList(bool) override {
    // A source holding only a comment also has no first token and ends here; Compile turns the
    // null into its "Pascal source expected" error.
    if (Tok() == tk_NULL) return nullptr;
    while (Tok() != tk_NULL) {
      // The token text is copied and handed over before Next, so a callback may register
      // declarations, which parse texts of their own, while this loop still stands on its token.
      std::string t = TokString();
      if (OnToken) OnToken(this, t);
      Next();
    }
    auto* l = new TZaroTree_StatementList(this, nullptr);
    l->AddStatement(Logger("main"));
    return l;
  }
  // NAME ":" TYPE [ "=" INTEGER ] ";"
  TZaroTree_VarList* ParseVarBlock(bool, const EParserTokenSet&) override {
    // In these parsers the first flag of Expect moves to the next token before the test, and the
    // second moves past the token after it. With true, false the tested token stays current, so
    // TokString can read it.
    Expect(tk_Identifier, true, false);
    std::string name = TokString();
    Expect(tk_sym_Colon, true, false);
    Expect(tk_Identifier, true, false);
    // An unknown name and a name that is declared but is no type both end as null after the cast,
    // so they share one error.
    auto* t = dynamic_cast<TZaroType*>(GetDeclaration(TokString(), false, true));
    if (t == nullptr) ZaroExceptionFmt("Unknown declaration \"%s\"", {TokString()}, GetDocPos());
    int64_t value = 0;
    // Next runs whether or not a value follows. Without one it already stands on the semicolon;
    // with "= 7" it stands on the equals sign, and the Next after the integer catches up. That is
    // why the semicolon test below does not move first.
    if (Next() == tk_cmp_Equal) {
      Expect(tk_typ_Integer, true, false);
      value = std::stoll(TokString());
      Next();
    }
    Expect(tk_sym_SemiColon, false, true);
    TZaroVar* v = AddLocalVar(t, name);
    // Only a global has storage at this point; a variable that lands in a stack frame gets no
    // value. The copy takes the first GetSize bytes of an int64_t, four for Int32, so on a
    // little-endian machine 7 arrives as 7. This suits integer types of up to eight bytes.
    if (auto* g = dynamic_cast<TZaroGlobalVar*>(v))
      std::memcpy(g->Ptr(), &value, static_cast<std::size_t>(t->GetSize()));
    // The list stays empty because the value was stored directly, with no assignment node.
    return new TZaroTree_VarList(this, nullptr);
  }
  // NAME "=" [ "type" ] TYPE ";"
  void ParseTypeBlock() override {
    Expect(tk_Identifier, true, false);
    std::string name = TokString();
    Expect(tk_cmp_Equal, true, true);
    bool distinct = Tok() == tk_kw_Type;
    if (distinct) Next();
    auto* t = dynamic_cast<TZaroType*>(GetDeclaration(TokString(), false, true));
    if (t == nullptr) ZaroExceptionFmt("Unknown declaration \"%s\"", {TokString()}, GetDocPos());
    // Checked before the copy is made, so an error raised here leaves no type object without an
    // owner.
    Expect(tk_sym_SemiColon, true, true);
    TZaroType* copy = t->CreateCopy(false);
    // A plain "Int32" keeps the type ID copied from the base type and stays the same type to the
    // compiler, while "type Int32" gets a new one. The true passed to AddGlobalType below keeps
    // whichever ID the copy has by then.
    if (distinct) SetUniqueTypeID(copy);
    AddGlobalType(copy, name, true);
  }
  // "function" NAME ";": a native routine without parameters returning
  // Int32; "procedure" NAME ";" gives a script routine (not native).
  TZaroTree_Method* ParseMethod(TForwardList*, bool) override {
    // The header's keyword is the current token on entry, so it has to be looked at before Expect
    // moves on.
    bool native = Tok() == tk_kw_Function;
    Expect(tk_Identifier, true, false);
    std::string name = TokString();
    Expect(tk_sym_SemiColon, true, false);
    auto* t = new TZaroType_Method(this, PZaroParameterList(), GetBaseType(ltInt32), "", nullptr);
    AddManagedType(t);
    // The argument's C++ type picks the overload: a void* makes a variable for a native address, a
    // uint64_t one for a script code position. NativeRoutines depends on this, as an address is
    // accepted for a "function" header and refused for a "procedure" one.
    TZaroGlobalVar* v = native ? t->NewGlobalVar(static_cast<void*>(nullptr), name, nullptr)
                               : t->NewGlobalVar(static_cast<uint64_t>(0), name, nullptr);
    AddGlobalDecl(v);
    return new TZaroTree_Method(v, nullptr, this, nullptr);
  }
  // Logs the tokenizer's file name and current position.
  TZaroTree_StatementList* ParseStatementList() override {
    TDocPos p = GetDocPos();
    auto* l = new TZaroTree_StatementList(this, nullptr);
    std::string text = p.FileName.str() + "@" + std::to_string(p.Line) + ":" + std::to_string(p.Col);
    l->AddStatement(Logger(text));
    return l;
  }

  // The callback runs while the compiler generates code from the node, not on the machine: no test
  // here runs the code, yet Log is filled once Compile or EmitCode returns.
  TZaroTree_Base* Logger(const std::string& Text) {
    // The lambda captures copies of the pointer and the text, so it does not depend on this
    // compiler object, but the vector has to outlive the node.
    std::vector<std::string>* log = Log;
    return new TZaroTree_Callback(
        this, [log, Text](TZaroTree_Callback*) {
          if (log) log->push_back(Text);
        },
        nullptr, nullptr);
  }
};

// Only zrException is caught; any other exception reaches the test framework. When F raises
// nothing, the fixed text makes the comparison fail with a readable message.
std::string RaisedMessage(const std::function<void()>& F) {
  try {
    F();
  } catch (const zrException& E) {
    return E.Message();
  }
  return "(no error)";
}

// The framework builds a new fixture for each test, so Log starts empty and the type unit is
// initialised before the first compiler is made.
class CompilerTest : public ::testing::Test {
 protected:
  CompilerTest() { InitTypesUnit(); }
  // The true hands the tokenizer to the compiler, which then frees it.
  std::unique_ptr<TestCompiler> Make(const std::string& Source, const std::string& Name = "a.p") {
    auto c = std::make_unique<TestCompiler>(new TZaroTokenizerString(Source, Name), true);
    c->Log = &Log;
    return c;
  }
  // The compilers are locals of the test bodies and die before the fixture, so their pointers to
  // this vector stay valid.
  std::vector<std::string> Log;
};

// ---------------------------------------------------------------------------
// Construction and the tokenizer stack

TEST_F(CompilerTest, ConstructionState) {
  auto c = Make("begin end.");
  EXPECT_TRUE(c->GetImporting());
  EXPECT_EQ(c->TypeIDCounter(), 0);
  EXPECT_EQ(InternalMethods().size(), 30u);
  EXPECT_TRUE(c->IsInternalMethod("writeln"));
  // Names match whatever their case, but only as a whole: Ord, the tail of this one, is not found.
  EXPECT_TRUE(c->IsInternalMethod("INTLORD"));
  EXPECT_FALSE(c->IsInternalMethod("Ord"));
  // The engine's start-up gives each internal-method name its node maker.
  InitCompilerUnit();
  EXPECT_NE(c->InternalMethodMaker("WriteLn"), nullptr);
  // While importing the script tokenizer is parked: no current tokenizer.
  EXPECT_EQ(c->GetTokenizer(), nullptr);
  EXPECT_EQ(c->GetDocPos(), TDocPos());
  c->Clear();
  // The counter holds the ID that the next distinct type takes, as type A does in
  // GlobalTypesAndIdentity.
  EXPECT_EQ(c->TypeIDCounter(), 35);
  c->SetImporting(false);
  ASSERT_NE(c->GetTokenizer(), nullptr);
  EXPECT_EQ(c->GetTokenizer()->FileName().str(), "a.p");
  EXPECT_FALSE(c->GetImporting());
}

TEST_F(CompilerTest, TokenizerOwnership) {
  CountedTokenizer::Alive = 0;
  {
    auto* main = new CountedTokenizer("x y", "m.p");
    // With false the host keeps ownership of the main tokenizer; the ones pushed later still
    // belong to the compiler.
    TestCompiler c(main, false);
    c.EndImporting();
    c.Next();
    c.PushTokenizer(new CountedTokenizer("a", "i1"));
    c.PushTokenizer(new CountedTokenizer("b", "i2"));
    EXPECT_EQ(CountedTokenizer::Alive, 3);
    // Frees both pushed tokenizers, taking the count from 3 to 1, and rewinds the main one: x was
    // already read above, yet the next token is x again.
    c.Reset(false);
    EXPECT_EQ(CountedTokenizer::Alive, 1);
    EXPECT_EQ(c.GetTokenizer(), main);
    EXPECT_EQ(c.Next(), tk_Identifier);
    EXPECT_EQ(c.TokString(), "x");
    // Not managed: the host frees it.
    delete main;
  }
  // The compiler is destroyed after main was deleted, so its destructor must not touch a tokenizer
  // it does not manage.
  EXPECT_EQ(CountedTokenizer::Alive, 0);
  {
    TestCompiler c(new CountedTokenizer("x", "m.p"), true);
  }
  EXPECT_EQ(CountedTokenizer::Alive, 0);
}

TEST_F(CompilerTest, EmitCodeFileNames) {
  auto c = Make("begin end.");
  int32_t off = -1;
  // Importing: no current tokenizer.
  c->EmitCode("x", off, nullptr);
  c->EndImporting();
  c->EmitCode("x", off, nullptr);
  TDocPos at{4, 2, "b.p"};
  c->EmitCode("x", off, &at);
  ASSERT_EQ(Log.size(), 3u);
  // Without a position the text gets a pseudo file name, "!EmitCode", followed by "::" and the
  // current tokenizer's name if there is one. A given position replaces the name, line and column
  // altogether.
  EXPECT_EQ(Log[0].substr(0, Log[0].find('@')), "!EmitCode");
  EXPECT_EQ(Log[1].substr(0, Log[1].find('@')), "!EmitCode::a.p");
  EXPECT_EQ(Log[2], "b.p@4:2");
  // The script tokenizer is current again afterwards.
  EXPECT_EQ(c->GetTokenizer()->FileName().str(), "a.p");
}

// ---------------------------------------------------------------------------
// Pipeline

TEST_F(CompilerTest, EmptySourceFails) {
  for (const char* src : {"", "{ a comment }"}) {
    auto c = Make(src);
    EXPECT_EQ(RaisedMessage([&] { c->Compile(false); }), "Pascal source expected but \"end of file\" found") << src;
    // A failed compile still has to leave importing mode and close its frames, or the next use of
    // the compiler would start from a half-open state.
    EXPECT_FALSE(c->GetImporting());
    EXPECT_EQ(c->StackInfo, nullptr);
  }
}

TEST_F(CompilerTest, PipelineOrderAndFinalInstruction) {
  auto c = Make("program a.b.c2(x, y); begin end.");
  std::vector<std::string> toks;
  c->OnToken = [&](TestCompiler*, const std::string& t) { toks.push_back(t); };
  // The second argument chooses the side: false places the expression before the main block, true
  // after it.
  c->AddDelayedExpression(c->Logger("before"), false, true);
  c->AddDelayedExpression(c->Logger("after"), true, true);
  EXPECT_TRUE(c->Compile(false));
  EXPECT_EQ(Log, (std::vector<std::string>{"before", "main", "after"}));
  // The header, with its dotted name and parameter list, is skipped.
  EXPECT_EQ(toks, (std::vector<std::string>{"begin", "end", "."}));
  EXPECT_EQ(c->StackInfo, nullptr);
  TZaroCodeEmitter* e = c->Emitter();
  // The logging callbacks write no instructions themselves, so the code is non-empty because of
  // what the compiler adds around them.
  ASSERT_GT(e->CodeLen(), 0);
}

TEST_F(CompilerTest, LoadedUnitsReplay) {
  std::vector<std::string> calls;
  std::vector<std::string> toksAtCall;
  auto c = Make("begin end.");
  c->OnHandleUses = [&](TZaroCompiler*, const std::string& Name) {
    calls.push_back(Name);
    return true;
  };
  c->LoadedUnits = {"Chains"};
  // With true the units recorded earlier are passed to the uses handler again, in lower case; with
  // false, below, the record is emptied and the handler is not called.
  c->Compile(true);
  EXPECT_EQ(calls, (std::vector<std::string>{"chains"}));
  // The second compiler gets a copy of the handler that still writes to this same vector, so it is
  // emptied first.
  calls.clear();
  auto d = Make("begin end.");
  d->OnHandleUses = c->OnHandleUses;
  d->LoadedUnits = {"Chains"};
  d->Compile(false);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(d->LoadedUnits.empty());
}

TEST_F(CompilerTest, HostObjects) {
  auto c = Make("begin end.");
  c->HostObjects.push_back(new THostObjectRec{"TNope", nullptr, "Obj"});
  // Column 6 is where the type name begins in a text of the form "Obj: TNope".
  EXPECT_EQ(RaisedMessage([&] { c->Compile(false); }),
            "Unknown declaration \"TNope\" at line 1, column 6 in file \"!addGlobalVar::Obj\"");
  EXPECT_FALSE(c->GetImporting());
  ASSERT_NE(c->GetTokenizer(), nullptr);
  EXPECT_EQ(c->GetTokenizer()->FileName().str(), "a.p");

  int32_t h = 3;
  auto d = Make("begin end.");
  d->HostObjects.push_back(new THostObjectRec{"Int32", &h, "Obj"});
  EXPECT_TRUE(d->Compile(false));
  TZaroGlobalVar* v = d->GetGlobalVar("Obj");
  ASSERT_NE(v, nullptr);
  // The variable uses the host's memory itself rather than a copy, so both sides see each other's
  // writes.
  EXPECT_EQ(v->Ptr(), &h);
  EXPECT_TRUE(v->GetWriteable());
  // The temporary variable of the type text is gone.
  EXPECT_EQ(d->GlobalDeclarations->GetByName("Obj", bTrue).size(), 1u);
}

TEST_F(CompilerTest, BaseDefinesAfterCreate) {
  auto c = Make("begin end.");
  c->AddBaseDefine("FOO");
  bool seen = false;
  // Overwritten at each of the three tokens, so the final value tells whether the define still
  // holds at the closing full stop.
  c->OnToken = [&](TestCompiler* C, const std::string&) { seen = C->HasDefine("FOO"); };
  c->Compile(false);
  EXPECT_TRUE(seen);
}

TEST_F(CompilerTest, RegistrationDuringParsingKeepsThePosition) {
  auto c = Make("a b c");
  std::vector<std::string> toks;
  c->OnToken = [&](TestCompiler* C, const std::string& t) {
    toks.push_back(t);
    if (t == "a") {
      // This parses a separate text while ParseBlockList is still standing on "a". The loop calls
      // Next straight afterwards, so unless the script tokenizer is put back unmoved, "b" would be
      // lost or read from the wrong text.
      C->AddGlobalVar("Int32", "7", "Y");
      // A failing registration restores the state too.
      EXPECT_EQ(RaisedMessage([&] { C->AddGlobalVar("Nope", "", "Z"); }),
                "Unknown declaration \"Nope\" at line 1, column 4 in file \"!addGlobalVar::Z\"");
    }
  };
  c->Compile(false);
  EXPECT_EQ(toks, (std::vector<std::string>{"a", "b", "c"}));
  TZaroGlobalVar* y = c->GetGlobalVar("Y");
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->GetAsInt(), 7);
}

TEST_F(CompilerTest, DelayedCode) {
  auto c = Make("begin end.");
  TZaroTree_Base* keep = c->AddDelayedCode("x", "", true, true);
  TZaroTree_Base* drop = c->AddDelayedCode("y", "f.p", true, false);
  ASSERT_NE(keep, nullptr);
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(c->DelayedTree()->Count(), 2);
  // The last argument of AddDelayedCode decides what survives: the entry added with false is
  // removed here, so drop must not be used from now on.
  c->Reset(false);
  ASSERT_EQ(c->DelayedTree()->Count(), 1);
  EXPECT_EQ(c->DelayedTree()->Statement(0), keep);
  EXPECT_TRUE(c->DelayedTree()->Delay(0));
}

// ---------------------------------------------------------------------------
// Lookup

TEST_F(CompilerTest, OutermostFrameAndGlobalsAreOneLevel) {
  auto c = Make("begin end.");
  c->AddGlobalVar(int32_t{1}, "X")->SetConstant(true);
  c->Reset(false);
  c->IncStackInfo(false);
  TZaroStackInfo* outer = c->StackInfo;
  // The third argument limits the search to one level. X is a global, yet it is found from the
  // outermost frame, so the main block cannot redeclare it; one frame further in, a local X may
  // hide it.
  EXPECT_TRUE(c->HasDeclaration("X", outer, true, true));
  EXPECT_EQ(RaisedMessage([&] { c->AddLocalVar(c->GetBaseType(ltInt32), "X"); }), "Duplicate declaration \"X\"");
  c->IncStackInfo(false);
  EXPECT_FALSE(c->HasDeclaration("X", c->StackInfo, true, true));
  TZaroVar* local = c->AddLocalVar(c->GetBaseType(ltInt32), "X");
  EXPECT_EQ(c->GetDeclaration("X", false, true), local);
  // Internal-method names: declared for every test but the local one.
  EXPECT_TRUE(c->HasDeclaration("Length", nullptr, false, false));
  EXPECT_TRUE(c->HasDeclaration("Length", c->StackInfo, false, false));
  EXPECT_FALSE(c->HasDeclaration("Length", c->StackInfo, true, false));
  // Accepted because the local test above does not count internal methods; the lookup then prefers
  // the variable to the intrinsic.
  TZaroVar* len = c->AddLocalVar(c->GetBaseType(ltInt32), "Length");
  EXPECT_EQ(c->GetDeclaration("Length", false, true), len);
  // The frames this test opened are left (and freed) by it.
  c->DecStackInfo(false, false, true);
  c->DecStackInfo(false, false, true);
  c->Reset(false);
}

TEST_F(CompilerTest, OuterFrameVariableOutOfScope) {
  auto c = Make("begin end.");
  c->Reset(false);
  c->IncStackInfo(false);
  // The variable needs this second frame, because names in the outermost one share a level with
  // the globals and would not be out of scope for a nested routine.
  c->IncStackInfo(false);
  TZaroStackInfo* routine = c->StackInfo;
  c->AddLocalVar(c->GetBaseType(ltInt32), "v");
  c->IncStackInfo(false);
  TZaroStackInfo* nested = c->StackInfo;
  EXPECT_EQ(RaisedMessage([&] { c->GetDeclaration("v", nested, false, true); }), "Declaration \"v\" out of scope");
  TZaroStackVar* sv = dynamic_cast<TZaroStackVar*>(c->GetDeclaration("v", routine, false, true));
  ASSERT_NE(sv, nullptr);
  // Recording the variable in the nested frame is what makes it reachable: the same lookup raised
  // an error before this call and succeeds after it.
  nested->InheritVar(sv);
  EXPECT_NE(c->GetDeclaration("v", nested, false, true), nullptr);
  TDocPos at{2, 5, "w.p"};
  c->StackInfo = nested;
  EXPECT_EQ(RaisedMessage([&] {
              std::unique_ptr<TZaroTree_ExprBase> e(c->GetExpression("v", routine->Owner, &at, false));
              (void)e;
              // This frame is built on routine but, unlike nested, has not inherited v. Since a
              // position is passed, the message also carries line, column and file.
              TZaroStackInfo fresh(false, false, routine, true);
              std::unique_ptr<TZaroTree_ExprBase> f(c->GetExpression("v", &fresh, &at, false));
            }),
            "Declaration \"v\" out of scope at line 2, column 5 in file \"w.p\"");
  // One call for each of the three frames opened above, innermost first.
  for (int i = 0; i < 3; ++i) c->DecStackInfo(false, false, true);
  c->Reset(false);
}

TEST_F(CompilerTest, ExpressionsForNames) {
  auto c = Make("begin end.");
  TZaroGlobalVar* x = c->AddGlobalVar(int32_t{5}, "X");
  std::unique_ptr<TZaroTree_ExprBase> e(c->GetExpression("X", nullptr, nullptr, false));
  ASSERT_NE(dynamic_cast<TZaroTree_GlobalVar*>(e.get()), nullptr);
  EXPECT_EQ(static_cast<TZaroTree_GlobalVar*>(e.get())->GlobalVar(), x);
  std::unique_ptr<TZaroTree_ExprBase> t(c->GetExpression("Int32", nullptr, nullptr, false));
  ASSERT_NE(dynamic_cast<TZaroTree_VarType*>(t.get()), nullptr);
  // An internal-method name gives its own node once the engine is started.
  InitCompilerUnit();
  std::unique_ptr<TZaroTree_ExprBase> w(c->GetExpression("WriteLn", nullptr, nullptr, false));
  EXPECT_NE(dynamic_cast<TZaroTree_InternalMethod*>(w.get()), nullptr);
  // An unknown name gives null rather than an error, so the caller has to check for it and raise
  // its own.
  EXPECT_EQ(c->GetExpression("zz", nullptr, nullptr, false), nullptr);
}

TEST_F(CompilerTest, UnitNamespace) {
  auto c = Make("begin end.");
  ASSERT_NE(c->GetBaseType(ltAnsiString), nullptr);
  TZaroGlobalVar* x = c->AddGlobalVar(int32_t{42}, "X");
  ASSERT_NE(c->GetBaseType(ltAnsiString), nullptr);
  TNamespaceRec* ns = c->AddNamespace("sys");
  ASSERT_NE(c->GetBaseType(ltAnsiString), nullptr);
  TZaroGlobalVar* sys = c->GetGlobalVar("sys");
  ASSERT_NE(sys, nullptr);
  EXPECT_TRUE(sys->GetConstant());
  TZaroType_SystemUnit* unit = ns->Instance;
  // Wraps a member name in a temporary string variable, the form in which the dot operator takes
  // its right side. It lives until the end of the full expression that uses it.
  auto name = [&](const char* N) {
    return std::unique_ptr<TZaroGlobalVar>(c->GetBaseType(ltAnsiString)->NewGlobalVarStr(N, "", nullptr));
  };
  // For a variable the result is the registered declaration itself, so it must not be deleted. For
  // a type, below, it is a new variable that wraps a type node and belongs to the caller.
  EXPECT_EQ(unit->EvalConst(op_Dot, sys, name("X").get(), EZaroEvalFlags()), x);
  TZaroGlobalVar* ty = unit->EvalConst(op_Dot, sys, name("Int32").get(), EZaroEvalFlags());
  auto* tt = dynamic_cast<TZaroTreeType*>(ty->VarType);
  ASSERT_NE(tt, nullptr);
  auto* node = dynamic_cast<TZaroTree_VarType*>(tt->Decl());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->VarType(), c->GetBaseType(ltInt32));
  delete ty;
  EXPECT_EQ(RaisedMessage([&] { unit->EvalConst(op_Dot, sys, name("Nope").get(), EZaroEvalFlags()); }),
            "Unknown declaration \"Nope\"");
  // Asking by name gives no for X although the dot operator resolves it; asking with the
  // declaration itself gives yes.
  EXPECT_FALSE(unit->HasChild("X"));
  EXPECT_TRUE(unit->HasChild(x));
  EXPECT_EQ(unit->EvalRes(op_Dot, name("X").get(), EZaroEvalFlags()), x->VarType);

  // sys.X folds to X; sys.Int32 to a type node.
  for (const char* member : {"X", "Int32"}) {
    auto* dot = new TZaroTree_Operator(op_Dot, c.get(), nullptr);
    dot->SetLeft(new TZaroTree_GlobalVar(sys, c.get(), nullptr));
    dot->SetRight(new TZaroTree_Field(member, c.get(), nullptr));
    // Folding returns the node that stands in for the operator, so only the result is held and dot
    // is not used again.
    std::unique_ptr<TZaroTree_Base> folded(dot->FoldConstants(true));
    if (std::string(member) == "X") {
      auto* g = dynamic_cast<TZaroTree_GlobalVar*>(folded.get());
      ASSERT_NE(g, nullptr);
      EXPECT_EQ(g->GlobalVar(), x);
    } else {
      auto* vt = dynamic_cast<TZaroTree_VarType*>(folded.get());
      ASSERT_NE(vt, nullptr);
      EXPECT_EQ(vt->VarType(), c->GetBaseType(ltInt32));
    }
  }
}

// ---------------------------------------------------------------------------
// Registration

TEST_F(CompilerTest, ValueFormsAndDuplicates) {
  auto c = Make("begin end.");
  TZaroGlobalVar* x = c->AddGlobalVar(int32_t{42}, "X");
  EXPECT_TRUE(x->GetWriteable());
  EXPECT_FALSE(x->GetReadable());
  x->SetConstant(true);
  EXPECT_EQ(x->GetAsInt(), 42);
  EXPECT_EQ(c->AddGlobalVar(int64_t{-5}, "I64")->GetAsInt(), -5);
  EXPECT_EQ(c->AddGlobalVar(uint64_t{7}, "U64")->VarType->BaseType(), ltUInt64);
  EXPECT_EQ(FieldNameText(c->AddGlobalVarAnsiString("hi", "S")), "hi");
  // GetAsString puts quotes around the text, so the expected value contains them.
  EXPECT_EQ(c->AddGlobalVar(u"wide", "W")->GetAsString(), "\"wide\"");
  EXPECT_EQ(c->AddGlobalVar('c', "C")->VarType->BaseType(), ltAnsiChar);
  EXPECT_EQ(c->AddGlobalVarLongBool(true, "B")->GetAsInt(), 1);
  int dummy = 0;
  TZaroGlobalVar* p = c->AddGlobalVarPointer(&dummy, "P");
  // The variable stores the address as its value, so one dereference of Ptr gives it back. H below
  // differs: there Ptr is the host address itself.
  EXPECT_EQ(*static_cast<void**>(p->Ptr()), &dummy);

  int32_t h = 0;
  EXPECT_EQ(RaisedMessage([&] { c->AddGlobalVar(int32_t{1}, "X"); }), "Duplicate declaration \"X\"");
  // Names collide whatever their case, and the message repeats the spelling of the refused
  // registration.
  EXPECT_EQ(RaisedMessage([&] { c->AddGlobalVar(ltInt32, &h, "x"); }), "Duplicate declaration \"x\"");
  // A refused type object stays the caller's.
  std::unique_ptr<TZaroType> refused(c->GetBaseType(ltInt32)->CreateCopy(false));
  EXPECT_EQ(RaisedMessage([&] { c->AddGlobalType(refused.get(), "X", false); }), "Duplicate declaration \"X\"");
  EXPECT_EQ(c->GetGlobalVar("X"), x);
  EXPECT_EQ(c->GlobalDeclarations->GetByName("X", bTrue).size(), 1u);

  TZaroGlobalVar* hv = c->AddGlobalVar(ltInt32, &h, "H");
  EXPECT_EQ(hv->Ptr(), &h);
  TZaroGlobalVar* z = c->AddGlobalVar(ltInt32, "Z", "");
  EXPECT_TRUE(z->IsNull());
}

TEST_F(CompilerTest, GlobalTypesAndIdentity) {
  auto c = Make("begin end.");
  c->Clear();
  // With false the copy gets a fresh ID, 35 right after Clear. With true, as for B, it keeps the
  // ID of Int32 and uses up no number, so the next distinct type, T, gets 36.
  TZaroType* a = c->AddGlobalType(c->GetBaseType(ltInt32)->CreateCopy(false), "A", false);
  TZaroType* b = c->AddGlobalType(c->GetBaseType(ltInt32)->CreateCopy(false), "B", true);
  EXPECT_EQ(a->TypeId, 35);
  EXPECT_EQ(b->TypeId, c->GetBaseType(ltInt32)->TypeId);
  // From text, through the type parser.
  TZaroType* t = c->AddGlobalType("type Int32", "T");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->TypeId, 36);
  TZaroType* u = c->AddGlobalType("Int32", "U");
  EXPECT_EQ(u->TypeId, c->GetBaseType(ltInt32)->TypeId);
}

TEST_F(CompilerTest, NativeRoutines) {
  auto c = Make("begin end.");
  // Serves only as a recognisable address; nothing calls it.
  int marker = 0;
  TZaroGlobalVar* f = c->AddGlobalFunction("Get", &marker);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->VarType->BaseType(), ltImportedMethod);
  EXPECT_EQ(*static_cast<void**>(f->Ptr()), &marker);
  EXPECT_EQ(RaisedMessage([&] { c->AddGlobalProcedure("Scripted", &marker); }), "Invalid evaluation");
  // The parser's error, in the header's pseudo file; registering goes on.
  EXPECT_EQ(RaisedMessage([&] { c->AddGlobalFunc("function", &marker); }),
            "Found unexpected token \";\", expected \"Identifier\" at line 1, column 9 in file "
            "\"!addGlobalFuncHdr (function)\"");
  EXPECT_NE(c->AddGlobalFunction("Get2", &marker), nullptr);

  // From type objects: keeps ltPointer, neither readable nor writeable.
  TZaroType* params[] = {c->GetBaseType(ltInt32)};
  EZaroParameterType kinds[] = {zrtVar};
  TZaroGlobalVar* defaults[] = {nullptr};
  TZaroGlobalVar* g = c->AddGlobalFunc(params, kinds, defaults, c->GetBaseType(ltInt32), &marker, "G");
  EXPECT_EQ(g->VarType->BaseType(), ltPointer);
  EXPECT_FALSE(g->GetReadable());
  EXPECT_FALSE(g->GetWriteable());
  EXPECT_EQ(*static_cast<void**>(g->Ptr()), &marker);

  // Methods of objects: code word, then object word.
  int self = 0;
  TZaroGlobalVar* m = c->AddGlobalMethod(params, kinds, defaults, TMethod{&marker, &self}, "M");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(m->VarType->IsMethodOfObject());
  EXPECT_EQ(c->GetGlobalVar("M"), m);
  // The variable's storage is laid out as a TMethod, so both words can be read back through one
  // cast.
  EXPECT_EQ(static_cast<TMethod*>(m->Ptr())->Code, &marker);
  EXPECT_EQ(static_cast<TMethod*>(m->Ptr())->Data, &self);
  TZaroGlobalVar* hm = c->AddGlobalMethod("function HM", &marker, &self);
  EXPECT_EQ(c->GetGlobalVar("HM"), hm);
  // ParseMethod already declares HM while the header is read, so a count of one shows that
  // registering the method leaves no second entry.
  EXPECT_EQ(c->GlobalDeclarations->GetByName("HM", bTrue).size(), 1u);
}

TEST_F(CompilerTest, LocalDeclarationsInTheEmptyFrameAreGlobal) {
  auto c = Make("begin end.");
  ASSERT_EQ(c->StackInfo, EMPTYSTACKINFO);
  TZaroVar* v = c->AddLocalVar(c->GetBaseType(ltInt32), "L");
  EXPECT_EQ(c->GetGlobalVar("L"), v);
  TZaroType* t = c->GetBaseType(ltInt32)->CreateCopy(false);
  t->SetName("LT");
  c->AddLocalDecl(t, c->StackInfo);
  EXPECT_EQ(c->GetGlobalType("LT"), t);
  // A refused declaration stays with the caller, which is why it is deleted at the end.
  TZaroType* dup = c->GetBaseType(ltInt32)->CreateCopy(false);
  dup->SetName("LT");
  EXPECT_EQ(RaisedMessage([&] { c->AddLocalDecl(dup, c->StackInfo); }), "Duplicate declaration \"LT\"");
  delete dup;
}

TEST(CompilerHelper, ClassVarHeaders) {
  // With an index the getter takes it as its sole parameter and the setter takes it before the
  // value. Without one, the getter keeps an empty pair of parentheses.
  EXPECT_EQ(TZaroCompilerHelper::ClassVarGetterHeader("TFoo", "Count", "Int32", true, "UInt32"),
            "TFoo.getCount(const Index:UInt32):Int32");
  EXPECT_EQ(TZaroCompilerHelper::ClassVarSetterHeader("TFoo", "Count", "Int32", true, "UInt32"),
            "TFoo.setCount(const Index:UInt32; const Value:Int32)");
  EXPECT_EQ(TZaroCompilerHelper::ClassVarGetterHeader("TFoo", "Name", "Int32", false, ""), "TFoo.getName():Int32");
  EXPECT_EQ(TZaroCompilerHelper::ClassVarSetterHeader("TFoo", "Name", "Int32", false, ""),
            "TFoo.setName(const Value:Int32)");
}

TEST_F(CompilerTest, RunState) {
  auto c = Make("begin end.");
  c->SetChainFilename("");
  // Setting a chain file name also switches the run state, and DoContinue reports the value held
  // in DOCONTINUE.
  EXPECT_EQ(c->DoContinue(), bChain);
  EXPECT_EQ(c->DOCONTINUE.load(), bChain);
  c->ChainSet("a", 1, "x");
  EXPECT_TRUE(c->ChainVarExists("a"));
}

}  // namespace
}  // namespace vantrel
