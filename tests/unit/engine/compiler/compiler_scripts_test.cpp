// Whole compiles through the real parser (with the base definitions): host
// registrations meeting script declarations, lookups, implicit calls, loops
// that declare their variable, and the header parser's own messages.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/types/stack_info.h"
#include "engine/vm/interpreter.h"
#include "script_compiler_util.h"

namespace vantrel {
namespace {

// A compiler with kq2's options (loose semicolons and syntax among them).
std::unique_ptr<TZaroCompiler> NewKq2Compiler(const std::string& Src) {
  const ECompilerOptionsSet kq2Options{0xFAFF};
  InitCompilerUnit();
  auto* tokenizer = new TZaroTokenizerString(Src, "t.p");
  tokenizer->SetOptions(kq2Options);
  auto c = std::make_unique<TZaroCompiler>(tokenizer, true);
  c->FBaseOptions = kq2Options;
  c->Options = kq2Options;
  c->AddGlobalType(c->GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
  return c;
}

struct TKq2Run {
  std::string Out;
  std::string Error;
};

// Compiles C's script and runs it; the output and the engine error that
// ended either step.
TKq2Run Kq2CompileRun(TZaroCompiler& C) {
  TKq2Run r;
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  try {
    C.Compile(false);
    C.SetDoContinue(bTrue);
    RunCode(C, C.Emitter()->Code(), static_cast<std::size_t>(C.Emitter()->CodeLen()));
  } catch (const Exception& e) {
    r.Error = e.Message();
  }
  std::fflush(stdout);
  r.Out = testing::internal::GetCapturedStdout();
  return r;
}

TKq2Run Kq2CompileRun(const std::string& Src) {
  auto c = NewKq2Compiler(Src);
  return Kq2CompileRun(*c);
}

struct TScriptCase {
  const char* Name;
  const char* Source;
  const char* Out;    // the output when Error is empty
  const char* Error;  // the message's start when not empty
};

class ScriptCase : public ::testing::TestWithParam<TScriptCase> {};

TEST_P(ScriptCase, CompilesAndRuns) {
  const TScriptCase& t = GetParam();
  TKq2Run r = Kq2CompileRun(t.Source);
  if (*t.Error == '\0') {
    EXPECT_EQ(r.Error, "") << t.Name;
    EXPECT_EQ(r.Out, t.Out) << t.Name;
  } else {
    EXPECT_EQ(r.Error.rfind(t.Error, 0), 0u) << t.Name << ": " << r.Error;
  }
}

const TScriptCase kScripts[] = {
    {"program header with only a routine", "program p;\nprocedure P; begin end;\n", "", ""},
    {"dotted program name and skipped parameters", "program a.b.c2(x, y); begin WriteLn(1) end.", "1\n", ""},
    {"ifdecl sees the intrinsic names", "begin {$ifdecl Write}WriteLn('yes');{$endif} end.", "yes\n", ""},
    {"a variable may take an intrinsic's name",
     "var Length: Int32;\nprocedure P; var Length: Int32; begin Length := 2; WriteLn(Length) end;\n"
     "begin Length := 5; P; WriteLn(Length) end.",
     "2\n5\n", ""},
    {"with over a record reaches its fields",
     "type TR = record a, b: Int32; end;\nvar r: TR;\nbegin with r do begin a := 3; b := a + 1 end; "
     "WriteLn(r.a, ' ', r.b) end.",
     "3 4\n", ""},
    {"with over two expressions",
     "type TA = record x: Int32; end; TB = record y: Int32; end;\nvar a: TA; b: TB;\n"
     "begin with a, b do begin x := 1; y := x + 1 end; WriteLn(a.x, ' ', b.y) end.",
     "1 2\n", ""},
    {"for var declares its counter",
     "var s: Int32;\nbegin for var i := 1 to 3 do s := s + i; WriteLn(s) end.", "6\n", ""},
    {"for var over a bracket literal", "var s: Int32;\nbegin for var i: Byte in [2, 5] do s := s + i; WriteLn(s) end.",
     "7\n", ""},
    {"for var with two variables", "begin for var i, j: Int32 in [1, 2] do ; end.", "", "Variable expected"},
    {"a minus after a dropped plus", "var a, b: Int32;\nbegin a := 3; b := 2; WriteLn(a * + - b) end.", "-6\n", ""},
    {"short string of 255", "var s: string[255];\nbegin s := 'ab'; WriteLn(s) end.", "ab\n", ""},
    {"short string of 256", "var s: string[256];\nbegin end.", "", "Expression is not a valid range"},
    {"sized integer", "var s: Int32[4];\nbegin end.", "", "Out of type range"},
    {"the system unit qualifies a routine", "begin system.WriteLn('q') end.", "q\n", ""},
    {"intrinsic takes one argument without parentheses", "var x: Int32;\nbegin x := 4; WriteLn x end.", "4\n", ""},
    {"auto-invoke calls a routine named alone",
     "{$AUTOINVOKE ON}\nvar x: Int32;\nfunction F: Int32; begin Result := 7 end;\nbegin x := F; WriteLn(x) end.",
     "7\n", ""},
    {"auto-properties call a routine with the assigned value",
     "{$AUTOPROPERTIES ON}\nvar v: Int32;\nprocedure SetV(a: Int32); begin v := a end;\n"
     "type TP = procedure(a: Int32);\nvar p: TP;\nbegin p := @SetV; p := 5; WriteLn(v) end.",
     "5\n", ""},
    {"override of a script routine and inherited",
     "function F(x: Int32): Int32; begin Result := x + 1 end;\n"
     "procedure Show; begin WriteLn(F(1)) end;\n"
     "function F(x: Int32): Int32; override; begin Result := inherited(x) * 10 + inherited end;\n"
     "begin Show end.",
     "22\n", ""},
    {"a record operator runs",
     "type TR = record v: Int32; end;\nvar a, b, c: TR;\n"
     "operator +(x, y: TR): TR; begin Result.v := x.v * 10 + y.v end;\n"
     "begin a.v := 4; b.v := 2; c := a + b; WriteLn(c.v) end.",
     "42\n", ""},
    {"a static nested routine cannot reach the outer locals",
     "procedure Outer; var v: Int32;\n  procedure Inner; static; begin v := 1 end;\nbegin end;\nbegin end.", "",
     "Declaration \"v\" out of scope"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, ScriptCase, ::testing::ValuesIn(kScripts),
                         [](const testing::TestParamInfo<TScriptCase>& i) { return std::to_string(i.index); });

// ---------------------------------------------------------------------------
// Host registrations

TEST(CompilerScripts, HostConstantAndScriptVariableOfTheSameName) {
  {
    auto c = NewKq2Compiler("var X: Int32;\nbegin end.");
    c->AddGlobalVar(int32_t{5}, "X")->SetConstant(true);
    EXPECT_EQ(Kq2CompileRun(*c).Error.rfind("Duplicate declaration \"X\"", 0), 0u);
  }
  auto c = NewKq2Compiler(
      "procedure P; var X: Int32; begin X := 2; WriteLn(X) end;\nbegin P; WriteLn(X) end.");
  c->AddGlobalVar(int32_t{5}, "X")->SetConstant(true);
  TKq2Run r = Kq2CompileRun(*c);
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Out, "2\n5\n");
}

TEST(CompilerScripts, HeaderTextOfOnlyTheKeyword) {
  auto c = NewKq2Compiler("begin end.");
  int marker = 0;
  std::string msg;
  try {
    c->AddGlobalFunc("function", &marker);
  } catch (const zrException& e) {
    msg = e.Message();
  }
  EXPECT_EQ(msg,
            "Found unexpected token \";\", expected \"Colon\" at line 1, column 9 in file "
            "\"!addGlobalFuncHdr (function)\"");
  // The compiler goes on with the next registration and the script.
  EXPECT_NE(c->AddGlobalFunction("Get: Int32", &marker), nullptr);
  EXPECT_EQ(Kq2CompileRun(*c).Error, "");
}

// Lookups seen from inside a with statement and after it: {$probe} records
// whether the field names resolve with and without the with-scopes.  (A
// directive is met when the token before it is passed, so the second probe
// stands one statement after the with.)
TEST(CompilerScripts, WithScopesHoldOnlyWhileTheBodyIsParsed) {
  auto c = NewKq2Compiler(
      "type TA = record x: Int32; end; TB = record y: Int32; end;\nvar a: TA; b: TB;\n"
      "begin with a, b do begin {$probe} x := 1; y := 2 end; a.x := 3; {$probe} end.");
  std::vector<std::string> seen;
  c->Directives().OnHandleDirective = [&](TZaroCompiler* Sender, const std::string& Directive, const std::string&,
                                          bool InPeek, bool) {
    if (Directive != "probe") return false;
    if (InPeek) return true;
    std::string r;
    for (const char* n : {"x", "y"}) {
      // A hit in a with-scope is a new declaration the caller owns.
      std::unique_ptr<TZaroDeclaration> owned;
      TZaroDeclaration* d = Sender->GetDeclaration(n, false, true);
      if (dynamic_cast<TZaroWithDeclaration*>(d) != nullptr) owned.reset(d);
      r += d != nullptr ? "+" : "-";
      r += Sender->GetDeclarationNoWith(n, false) != nullptr ? "+" : "-";
    }
    seen.push_back(r);
    return true;
  };
  EXPECT_EQ(Kq2CompileRun(*c).Error, "");
  EXPECT_EQ(seen, (std::vector<std::string>{"+-+-", "----"}));
}

// A native routine declared from type objects keeps the pointer base type:
// its call tests at run time whether the address is script code, and calls
// the native.
void Twice(PParamArray Params, void* Result) {
  *static_cast<int32_t*>(Result) = *static_cast<const int32_t*>(Params[0]) * 2;
}

TEST(CompilerScripts, RoutineFromTypeObjectsTakesTheCombinedPath) {
  auto c = NewKq2Compiler("var v: Int32;\nbegin v := 21; WriteLn(G(v)) end.");
  TZaroType* params[] = {c->GetBaseType(ltInt32)};
  EZaroParameterType kinds[] = {zrtVar};
  TZaroGlobalVar* defaults[] = {nullptr};
  TZaroGlobalVar* g =
      c->AddGlobalFunc(params, kinds, defaults, c->GetBaseType(ltInt32), reinterpret_cast<void*>(&Twice), "G");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->VarType->BaseType(), ltPointer);
  TKq2Run r = Kq2CompileRun(*c);
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Out, "42\n");
}

TEST(CompilerScripts, ExternalRoutinesGoToTheHost) {
  const std::string src = "procedure P; external 'lib';\nbegin end.";
  {
    auto c = NewKq2Compiler(src);
    EXPECT_EQ(Kq2CompileRun(*c).Error.rfind("Block expected", 0), 0u);
  }
  {
    auto c = NewKq2Compiler(src);
    c->OnHandleExternal = [](TZaroCompiler*, TZaroGlobalVar*) { return false; };
    EXPECT_EQ(Kq2CompileRun(*c).Error.rfind("Cannot find parent declaration", 0), 0u);
  }
  // A handler that takes the routine reads the rest of the declaration.
  auto c = NewKq2Compiler(src);
  int calls = 0;
  c->OnHandleExternal = [&](TZaroCompiler* Sender, TZaroGlobalVar* Header) {
    ++calls;
    EXPECT_NE(Header, nullptr);
    Sender->Expect(tk_typ_String, true, false);
    return true;
  };
  EXPECT_EQ(Kq2CompileRun(*c).Error, "");
  EXPECT_EQ(calls, 1);
}

// The unit handler registers FromU while the uses clause is read; parsing
// resumes right after it.
void FromU(PParamArray, void* Result) { *static_cast<int32_t*>(Result) = 41; }

TEST(CompilerScripts, UsesHandlerDeclaresWhileParsing) {
  auto c = NewKq2Compiler("uses u;\nvar R: Int32;\nbegin R := FromU + 1; WriteLn(R) end.");
  std::vector<std::string> asked;
  c->OnHandleUses = [&](TZaroCompiler* Sender, const std::string& Name) {
    asked.push_back(Name);
    if (Name == "u") Sender->AddGlobalFunction("FromU: Int32", reinterpret_cast<void*>(&FromU));
    return Name == "u";
  };
  TKq2Run r = Kq2CompileRun(*c);
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Out, "42\n");
  EXPECT_EQ(asked, std::vector<std::string>{"u"});
}

TEST(CompilerScripts, DelayedCodeKeepsItsPseudoFileAndSurvivesResetWhenGlobal) {
  {
    // Registered before the base definitions exist: the body uses none.
    auto c = NewKq2Compiler("var v: Int32;\nbegin Q(v); WriteLn(v) end.");
    c->AddDelayedCode("procedure Q(var x: Int32); begin x := 7 end;", "", true, true);
    TKq2Run r = Kq2CompileRun(*c);
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Out, "7\n");
  }
  {
    // A local one is cleaned by the reset that Compile starts with: its
    // name stays declared, but no body is compiled, and a call of it is a
    // run-time error (not a jump into nowhere).
    auto c = NewKq2Compiler("begin R end.");
    c->AddDelayedCode("procedure R; begin end;", "", true, false);
    EXPECT_EQ(Kq2CompileRun(*c).Error.rfind("Runtime error: \"Invalid jump\"", 0), 0u);
  }
  auto c = NewKq2Compiler("begin end.");
  std::string msg;
  try {
    c->AddDelayedCode("procedure B; begin zz end;", "", true, true);
  } catch (const zrException& e) {
    msg = e.Message();
  }
  EXPECT_NE(msg.find("in file \"!addDelayedCode"), std::string::npos) << msg;
  EXPECT_EQ(Kq2CompileRun(*c).Error, "");
}

// A host method of an object (the object word arrives as argument 0) that a
// script overrides: the new body gets Self and reaches the host's code as
// inherited.
struct THostObj {
  int32_t Base;
};
void HostGet(PParamArray Params, void* Result) {
  *static_cast<int32_t*>(Result) = static_cast<const THostObj*>(Params[0])->Base;
}

TEST(CompilerScripts, HostMethodOfAnObject) {
  THostObj obj{20};
  {
    auto c = NewKq2Compiler("begin WriteLn(Get()) end.");
    c->AddGlobalMethod("function Get(): Int32", reinterpret_cast<void*>(&HostGet), &obj);
    TKq2Run r = Kq2CompileRun(*c);
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Out, "20\n");
  }
  auto c = NewKq2Compiler(
      "function Get(): Int32; override;\nbegin Result := inherited + 1 end;\nbegin WriteLn(Get()) end.");
  c->AddGlobalMethod("function Get(): Int32", reinterpret_cast<void*>(&HostGet), &obj);
  TKq2Run r = Kq2CompileRun(*c);
  EXPECT_EQ(r.Error, "");
  EXPECT_EQ(r.Out, "21\n");
}

}  // namespace
}  // namespace vantrel
