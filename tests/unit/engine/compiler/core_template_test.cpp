// The core routines' template made when the program is built, against their
// text: every script compiles to the same instructions either way (the
// same opcodes, operands and source positions, and addresses that refer to
// the same things: the same constant wherever the text shares one), and
// fails with the same message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/compiler/core_template.h"
#include "code_text.h"
#include "engine/types/variables.h"
#include "engine/vm/opcodes.h"
#include "script_compiler_util.h"

namespace vantrel {
namespace {

// The code of Source as text, compiled with the template T (nil: from the
// text); the compile's error message instead when it fails.
std::string CompileToText(const std::string& Source, const TCoreTemplate* T, bool* UsedTemplate = nullptr) {
  SetCoreTemplate(T);
  struct TReset {
    ~TReset() { SetCoreTemplate(nullptr); }
  } reset;
  std::unique_ptr<TZaroCompiler> c = NewScriptCompiler(Source, "core_template.p");
  c->FBaseOptions = ECompilerOptionsSet{kZaroCoreTemplate.Options};
  c->Options = c->FBaseOptions;
  try {
    c->Compile(false);
  } catch (const Exception& e) {
    return "error: " + e.Message();
  }
  if (UsedTemplate != nullptr) *UsedTemplate = c->CoreState != nullptr;
  return CodeText(*c);
}

// Template: whether the compile is to use the template (false: the script
// overrides a routine or brings in text, and the core routines are compiled
// from their text).
void ExpectSameCode(const std::string& Source, const std::string& What, bool Template) {
  bool used = false;
  const std::string text = CompileToText(Source, nullptr);
  const std::string made = CompileToText(Source, &kZaroCoreTemplate, &used);
  EXPECT_EQ(CodeTextDifference(made, text), "") << What;
  if (made.rfind("error: ", 0) != 0) {
    EXPECT_EQ(used, Template) << What << ": the template was used: " << used;
  }
}

// Scripts that call every core routine and share the literals, system
// routines and names the routines use.
struct TTemplateScript {
  const char* What;
  const char* Source;
  bool Template = true;
};
const TTemplateScript kTemplateScripts[] = {
    {"empty", "begin end."},
    {"to string of enumerations, sets and arrays", R"(
type
  TColor = (Red, Green, Blue);
  TSmall = set of TColor;
  TLarge = set of Byte;
var
  c: TColor;
  s: TSmall;
  l: TLarge;
  a: array of Integer;
  t: array[1..3] of string;
begin
  c := Blue;
  s := [Red, Blue];
  l := [1, 200];
  SetLength(a, 2);
  a[1] := 7;
  t[2] := '';
  WriteLn(ToString(c), ToString(s), ToString(l), ToString(a), ToString(t));
  WriteLn(ToString(TColor(9)));
end.)"},
    {"dynamic arrays of managed elements", R"(
var
  a, b: array of string;
  x, y: Integer;
begin
  SetLength(a, 4);
  a[0] := 'x, ';
  b := Copy(a, 1, 2);
  Delete(a, 0, 1);
  Insert(b, a, 1);
  x := 1; y := 2;
  Swap(x, y);
  WriteLn(Length(a), '[', ']', x, y, 'Out of memory', 'InvalidEnum(');
end.)"},
    {"the routines' library names declared by the script", R"(
procedure Move(const A: Integer); overload;
begin
  WriteLn(A);
end;
function AllocMem(const S: string): string; overload;
begin
  Result := S;
end;
var
  FillMem: Integer;
  a: array of Byte;
begin
  FillMem := 3;
  SetLength(a, FillMem);
  Move(Length(a));
  WriteLn(AllocMem(''));
end.)"},
    {"the library routines the core routines call, overloaded and shadowed by the script", R"(
function ReallocMem(const A: string): string; overload;
begin
  Result := A + '!';
end;
procedure RaiseException(const Code: Integer); overload;
begin
  WriteLn(Code);
end;
procedure Local;
var
  FreeMem, AllocMem: Integer;
begin
  FreeMem := 1;
  AllocMem := 2;
  WriteLn(FreeMem + AllocMem);
end;
var
  a: array of string;
  p: Pointer;
begin
  p := GetMem(4);
  ReallocMem(p, 8);
  FreeMem(p);
  WriteLn(ReallocMem('x'));
  RaiseException(3);
  Local;
  SetLength(a, 2);
  Insert(Copy(a, 0, 1), a, 1);
  WriteLn(Length(Copy(a, 0, 2)));
end.)"},
    {"a file included", "{$I guard.inc}\nbegin end.", false},
    {"a file included once", "{$include_once 'guard.inc'}\nbegin end.", false},
    {"a macro", "{$define M:=WriteLn(1)}\nbegin {$macro M}; end.", false},
    {"the words in comments and strings",
     "// override {$I x.inc}\n{ override $I }\n(* override *)\nbegin WriteLn('override', '{$I x}', '$include'); end."},
    {"directives that bring in no text", R"(
{$IFDEF OVERRIDE}{$INFO 'override'}{$ENDIF}
{$IFDECL WriteLn}{$I+}{$ENDIF}
var Overrides: Integer;
begin
  Overrides := 1;
  WriteLn(Overrides, {$I %time%} <> '');
end.)"},
    {"a library routine the core routines call, overridden by the script", R"(
procedure FillMem(var p; s: SizeInt; b: UInt8 = 0); override;
begin
  WriteLn('mine ', s);
end;
var
  a: array of Integer;
  x: Integer;
begin
  FillMem(x, 4, 1);
  SetLength(a, 3);
  WriteLn(Length(a));
end.)",
     false},
    {"an override of the script's own routine, in a false branch of conditional compilation", R"(
procedure Say; begin WriteLn(1); end;
{$IFDEF NEVER}
procedure Say; override; begin WriteLn(2); end;
{$ENDIF}
begin Say; end.)",
     false},
    {"a string indexed for an untyped parameter, then passed by value", R"(
procedure Take(S: string; T: AnsiString);
begin
  WriteLn(S, T);
end;
var
  Junk: string;
begin
  Junk := StringOfChar('x', 10);
  FillMem(Junk[1], Length(Junk), 65);
  Move(Junk[1], Junk[2], 1);
  Take('', Junk);
end.)"},
    {"a compile error after the routines", "begin x := ; end."},
};

TEST(CoreTemplate, GivesTheCodeOfTheTextForTheseScripts) {
  for (const TTemplateScript& c : kTemplateScripts) ExpectSameCode(c.Source, c.What, c.Template);
}

// Every script of the script tests; those that need a unit fail alike.
TEST(CoreTemplate, GivesTheCodeOfTheTextForEveryScriptTest) {
  const std::filesystem::path root = std::filesystem::path(VANTREL_TESTS_DIR) / "scripts";
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(root))
    if (e.is_regular_file() && e.path().extension() == ".p") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  ASSERT_GT(files.size(), 100u);
  for (const std::filesystem::path& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string t = CompileToText(text.str(), nullptr);
    const std::string m = CompileToText(text.str(), &kZaroCoreTemplate);
    EXPECT_EQ(CodeTextDifference(m, t), "") << f;
  }
}

// The instructions' address fields that hold P.
int FieldsHolding(TZaroCompiler& C, const void* P) {
  const auto* code = static_cast<const uint8_t*>(C.Emitter()->Code());
  int n = 0;
  for (int32_t at = 0; at < C.Emitter()->CodeLen();) {
    uint32_t op = 0;
    std::memcpy(&op, code + at, sizeof op);
    const TOpcodeInfo& info = OpcodeInfo(static_cast<opCode>(op));
    for (uint8_t i = 0; i < info.record->count; ++i) {
      const TOperandField& f = info.record->fields[i];
      uint64_t v = 0;
      if (f.kind != TOperandFieldKind::kPointer) continue;
      std::memcpy(&v, code + at + InstructionHeaderSize() + f.offset, f.width);
      n += v == static_cast<uint64_t>(reinterpret_cast<uintptr_t>(P));
    }
    at += static_cast<int32_t>(EngineInstructionLength(static_cast<opCode>(op)));
  }
  return n;
}

// A library routine the core routines call but the script never names is
// not registered for them; registered later in the compile (a search for
// its name), the code refers to its variable from then on.
TEST(CoreTemplate, ALibraryRoutineRegisteredAfterTheCodeTakesItsPlace) {
  SetCoreTemplate(&kZaroCoreTemplate);
  std::unique_ptr<TZaroCompiler> c = NewScriptCompiler("begin end.", "core_template.p");
  c->FBaseOptions = ECompilerOptionsSet{kZaroCoreTemplate.Options};
  c->Options = c->FBaseOptions;
  c->Compile(false);
  SetCoreTemplate(nullptr);
  ASSERT_NE(c->CoreState, nullptr);
  const TZaroDeclArray found = c->GlobalDeclarations->GetByName("FillMem", bFalse);
  ASSERT_EQ(found.size(), 1u);
  auto* v = DeclAs<TZaroGlobalVar>(found[0]);
  ASSERT_NE(v, nullptr);
  EXPECT_GT(FieldsHolding(*c, v->Ptr()), 0);
}

// A compiler compiles once: a second compile fails with the same message
// either way, with nothing of the first compile's core routines in it.
TEST(CoreTemplate, ASecondCompileFailsAsFromTheText) {
  std::string messages[2];
  for (int k = 0; k < 2; ++k) {
    SetCoreTemplate(k == 0 ? nullptr : &kZaroCoreTemplate);
    std::unique_ptr<TZaroCompiler> c = NewScriptCompiler("var a: array of Byte; begin SetLength(a, 2); end.", "t.p");
    c->FBaseOptions = ECompilerOptionsSet{kZaroCoreTemplate.Options};
    c->Options = c->FBaseOptions;
    c->Compile(false);
    try {
      c->Compile(false);
    } catch (const Exception& e) {
      messages[k] = e.Message();
    }
    SetCoreTemplate(nullptr);
  }
  EXPECT_FALSE(messages[0].empty());
  EXPECT_EQ(messages[1], messages[0]);
}

TEST(CoreTemplate, HoldsOnlyForItsOptions) {
  bool used = true;
  SetCoreTemplate(&kZaroCoreTemplate);
  std::unique_ptr<TZaroCompiler> c = NewScriptCompiler("begin end.", "core_template.p");
  c->FBaseOptions = ECompilerOptionsSet{kZaroCoreTemplate.Options ^ 1u};
  c->Options = c->FBaseOptions;
  c->Compile(false);
  used = c->CoreState != nullptr;
  SetCoreTemplate(nullptr);
  EXPECT_FALSE(used);
}

}  // namespace
}  // namespace vantrel
