// Whole compiles over the base definitions: the system library, the
// generated overloads and the core routines, run on the machine.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"
#include "engine/types/method_types.h"
#include "engine/types/overloads.h"
#include "engine/types/variables.h"
#include "engine/vm/interpreter.h"
#include "base_definitions_run_util.h"

namespace vantrel {
namespace {

std::unique_ptr<TZaroCompiler> NewCompiler(const std::string& Src) { return test::NewBaseCompiler(Src); }

// Whether Compile runs the base definitions: every script sees "system".
bool BaseDefinitionsWired() {
  // The trial compile runs once, on the first call, and its answer is kept for the later tests. An
  // exception counts as not wired, so the tests stop at a readable assertion instead of failing
  // one by one with engine errors.
  static const bool wired = [] {
    try {
      auto c = NewCompiler("begin end.");
      c->Compile(false);
      return c->GetGlobalVar("system") != nullptr;
    } catch (...) {
      return false;
    }
  }();
  return wired;
}

// A macro and not a function, because ASSERT_TRUE returns from the function it stands in: here
// that has to be the test body itself, or the test would go on.
#define REQUIRE_BASE_DEFINITIONS() ASSERT_TRUE(BaseDefinitionsWired()) << "Compile runs no base definitions"

using test::CompileRun;
using test::TRunResult;

struct TCase {
  const char* Name;
  const char* Source;
  const char* Out;
};

class BaseRunTest : public ::testing::TestWithParam<TCase> {};

TEST_P(BaseRunTest, Output) {
  REQUIRE_BASE_DEFINITIONS();
  const TCase& t = GetParam();
  TRunResult r = CompileRun(t.Source);
  EXPECT_EQ(r.Error, "") << t.Name;
  EXPECT_EQ(r.Out, t.Out) << t.Name;
}

// The array cases also pin the clipping of ranges. In "insert delete copy" the last Insert gives
// eight elements, Delete(a, 4, 100) cuts to the end and leaves [0, 0, 7, 1], Copy(a, 1, 2) is then
// [0, 7], Copy(a, 2) runs to the end as [7, 1], and Copy(a, 9) starts past the end and is empty.
// In "swap" the unset fields are 0, so p becomes 2, 0, 3 and q becomes 1, 0, 0, printed as 2310.
const TCase kCases[] = {
    {"hello", "begin WriteLn('Hello'); end.", "Hello\n"},
    {"system", "begin WriteLn(system.MaxInt); end.", "2147483647\n"},
    {"constants", "begin WriteLn(MinInt, ' ', MaxLargeInt, ' ', DateDelta, ' ', bfBufSize); end.",
     "-2147483648 9223372036854775807 693594 32768\n"},
    {"enum",
     "type TColor = (red, green, blue); var c: TColor; i: Int32;\n"
     "begin c := green; WriteLn(c); i := 7; c := TColor(i); WriteLn(c); end.",
     "green\nInvalidEnum(7)\n"},
    {"set",
     "type TColor = (red, green, blue); var s: set of TColor;\n"
     "begin s := [red, blue]; WriteLn(s); s := []; WriteLn(s); end.",
     "[red, blue]\n[]\n"},
    {"distinct", "type T = type Int32; var v: T; begin v := 7; WriteLn(v); end.", "7\n"},
    {"static array", "var a: array[1..3] of Int32; begin a[1] := 7; a[2] := 8; a[3] := 9; WriteLn(a); end.",
     "[7, 8, 9]\n"},
    {"dynamic array",
     "var a, b: array of Int32; i: Int32;\n"
     "begin SetLength(a, 3); WriteLn(a); for i := 0 to High(a) do a[i] := i * i; WriteLn(a);\n"
     "b := a; SetLength(b, 5); b[0] := 99; WriteLn(a, ' ', b); SetLength(a, 0); WriteLn(a, ' ', Length(a)); end.",
     "[0, 0, 0]\n[0, 1, 4]\n[0, 1, 4] [99, 1, 4, 0, 0]\n[] 0\n"},
    {"insert delete copy",
     "var a, b: array of Int32; v: Int32;\n"
     "begin SetLength(a, 3); a[0] := 0; a[1] := 1; a[2] := 4; v := 7; Insert(v, a, 1); WriteLn(a);\n"
     "SetLength(b, 2); b[0] := 5; b[1] := 6; Insert(b, a, 0); WriteLn(a); Delete(a, 0, 2); WriteLn(a);\n"
     "Insert(a, a, 1); WriteLn(a); Delete(a, 4, 100); WriteLn(Copy(a, 1, 2), ' ', Copy(a, 2), ' ', Copy(a, 9)); end.",
     "[0, 7, 1, 4]\n[5, 6, 0, 7, 1, 4]\n[0, 7, 1, 4]\n[0, 0, 7, 1, 4, 7, 1, 4]\n[0, 7] [7, 1] []\n"},
    {"string array",
     "var a: array of AnsiString; begin SetLength(a, 2); a[0] := 'x'; a[1] := 'y'; Insert(a, a, 1);\n"
     "WriteLn(a); Delete(a, 0, 1); WriteLn(a); SetLength(a, 1); WriteLn(a); end.",
     "[x, x, y, y]\n[x, y, y]\n[x]\n"},
    {"swap",
     "type TR = record a, b, c: Int64; end; var p, q: TR;\n"
     "begin p.a := 1; q.a := 2; q.c := 3; Swap(p, q); WriteLn(p.a, p.c, q.a, q.c); end.",
     "2310\n"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, BaseRunTest, ::testing::ValuesIn(kCases));

TEST(BaseRun, TooLongArrayRaisesOutOfMemoryAndKeepsTheArray) {
  REQUIRE_BASE_DEFINITIONS();
  TRunResult r = CompileRun(
      "var a: array of Int32;\n"
      "begin SetLength(a, 2); try SetLength(a, High(Int64)); except WriteLn('caught'); end; WriteLn(Length(a)); end.");
  EXPECT_EQ(r.Error, "");
  // The length after the failed call is still 2: the script catches the error, and the array must
  // not be freed or resized on the way.
  EXPECT_EQ(r.Out, "caught\n2\n");
}

TEST(BaseRun, ConstantsCannotBeAssigned) {
  REQUIRE_BASE_DEFINITIONS();
  TRunResult r = CompileRun("begin True := False; end.");
  EXPECT_NE(r.Error.find("Target cannot be assigned to"), std::string::npos) << r.Error;
}

TEST(BaseRun, SecondCompileIsAnEngineError) {
  REQUIRE_BASE_DEFINITIONS();
  auto c = NewCompiler("begin end.");
  c->Compile(false);
  // A compiler object serves one compile; another source, or the same one again, needs a new
  // object.
  EXPECT_THROW(c->Compile(false), zrException);
}

TEST(BaseRun, GeneratedToStringOfADistinctType) {
  REQUIRE_BASE_DEFINITIONS();
  auto c = NewCompiler("type T = type Int32; var v: T; begin v := 1; WriteLn(v); end.");
  c->Compile(false);
  auto* ts = dynamic_cast<TZaroType_OverloadedMethod*>(c->GetGlobalVar("ToString")->VarType);
  ASSERT_NE(ts, nullptr);
  TZaroType* t = c->GetGlobalType("T");
  ASSERT_NE(t, nullptr);
  // T must have an identity of its own, or the overload lookup would take it for Int32 and find
  // the native routine.
  EXPECT_NE(t->TypeId, c->GetBaseType(ltInt32)->TypeId);
  int32_t n = ts->MemberCount();
  // The set starts with 24 native overloads, and WriteLn(v) already made one for T during the
  // compile, so the count taken here lies above 24.
  EXPECT_GT(n, 24);
  // Asked again, nothing new is made.
  TZaroType* params[] = {t};
  // Indexes 0 to 23 are the native overloads, so 24 or more means a generated one was found.
  EXPECT_GE(ts->GetMethodIndex(params, nullptr), 24);
  EXPECT_EQ(ts->MemberCount(), n);
  // Byte is a copy of UInt8 with its identity; TDateTime is distinct.
  EXPECT_EQ(c->GetGlobalType("Byte")->TypeId, c->GetBaseType(ltUInt8)->TypeId);
  // A distinct type keeps its base's layout but not its TypeId, which holds between two distinct
  // types as well.
  EXPECT_NE(c->GetGlobalType("TDateTime")->TypeId, c->GetBaseType(ltDouble)->TypeId);
  EXPECT_NE(c->GetGlobalType("TDateTime")->TypeId, c->GetGlobalType("TTime")->TypeId);
}

}  // namespace
}  // namespace vantrel
