// Integer, Double and Extended operations in every place a script keeps its
// values (globals, locals, temporaries, fields through var parameters and
// pointers, array elements), run long enough that the machine takes its
// inline paths, then at the edges: overflow, division by zero, invalid
// operations and comparisons with a NaN.  The jump-table form (inline
// paths) and the switch form (every evaluation through its procedure) print
// the same, errors and the passes that raised them included, in both engine
// layouts (tests/scripts/math/loop_edges.p shows the errors' messages and
// lines).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/base/exceptions.h"
#include "engine/vm/interpreter.h"
#include "script_compiler_util.h"

namespace vantrel {
namespace {

constexpr const char* kTypedProgram = R"(program typed;
type
  TRec = record i: Integer; l: Int64; d: Double; e: Extended; end;
  PRec = ^TRec;
var
  gi, gk: Integer; gl: Int64; gd, gz, nan, inf: Double; gx: Extended;
  rec: TRec; p: PRec; arr: array of Double; iarr: array of Integer; k: Integer;
  bits: Int64; pd: ^Double; pb: Pointer;

procedure Report(const What: String; Pass: Integer);
begin
  WriteLn(What, ': raised in pass ', Pass);
end;

procedure Warm;
var k, s: Integer;
begin
  s := 0;
  for k := 1 to 6000 do s := s + k;
  WriteLn('warm ', s);
end;

procedure Fields(var t: TRec; n: Integer);
var k: Integer; d: Double; l: Int64;
begin
  for k := 1 to n do
  begin
    t.i := t.i + k * 3 - (k div 2) + (k mod 7);
    t.l := t.l * 3 + t.i - k;
    t.d := t.d * 0.5 + t.i / 4 - k;
    t.e := t.e + t.d / 3;
    d := t.d * t.d - t.e;
    l := t.l div 5 - t.i mod 9;
    if (t.d < d) or (t.i >= k) and (t.l <> l) then t.i := t.i - 1;
    if t.e > t.d then t.l := t.l - l;
  end;
end;

function Mixed(n: Integer): Double;
var k, a: Integer; b: Int64; x, y: Double; e: Extended;
begin
  a := 7; b := 11; x := 0.25; y := -1.5; e := 2;
  for k := 1 to n do
  begin
    a := a * 31 + k;
    b := b + a - k * b div 3;
    x := x + a / 1000000 - k;
    y := -y * 0.75 + b mod 1000;
    e := e * 1.0001 + x / e;
    x := x - e + y * 2;
    if (a < b) = (x <= y) then a := -a;
    if k * 2 >= a then b := b - 1;
  end;
  Result := x + y + e + a + b;
end;

procedure Elements(n: Integer);
var k, j: Integer; s: Double;
begin
  SetLength(arr, 16); SetLength(iarr, 16);
  for k := 0 to 15 do begin arr[k] := k / 3; iarr[k] := k * k; end;
  s := 0;
  for k := 1 to n do
  begin
    j := k mod 16;
    arr[j] := arr[j] * 0.5 + arr[(j + 1) mod 16] - iarr[j] / 8;
    iarr[j] := iarr[j] + j - k mod 5;
    s := s + arr[j] * iarr[j];
    if arr[j] > s then s := s - arr[j];
  end;
  WriteLn('elements ', s, ' ', iarr[3], ' ', arr[5]);
end;

procedure Overflows;
var x, y, z: Double; e: Extended; k, m: Integer; l: Int64;
begin
  x := 1.5; z := 0;
  try for k := 1 to 400 do x := x * 1.0E10; WriteLn('no error'); except Report('Double overflow, local', k); end;
  WriteLn('  x after ', k);
  gd := 3;
  try for k := 1 to 400 do gd := gd * gd; WriteLn('no error'); except Report('Double overflow, global', k); end;
  rec.d := 2;
  try for k := 1 to 400 do p^.d := p^.d * p^.d + 1; WriteLn('no error'); except Report('Double overflow, field', k); end;
  arr[3] := 5;
  try for k := 1 to 400 do arr[3] := arr[3] * arr[3]; WriteLn('no error'); except Report('Double overflow, element', k); end;
  y := 1;
  try for k := 1 to 400 do begin x := k; y := x / (k - 300); end; WriteLn('no error'); except Report('Double division by zero', k); end;
  WriteLn('  k ', k);
  try for k := 1 to 400 do begin x := k - 200; y := x / (k - 200); end; WriteLn('no error'); except Report('Double 0 / 0', k); end;
  try for k := 1 to 400 do y := inf - inf * (k div 300); WriteLn('no error'); except Report('Infinity - infinity', k); end;
  WriteLn('  inf + 1 = inf ', inf + 1 = inf, ', inf * 2 > 0 ', inf * 2 > 0);
  try for k := 1 to 400 do begin m := 300 - k; gi := 1000 div m; end; WriteLn('no error'); except Report('Integer division by zero', k); end;
  try for k := 1 to 400 do begin m := 300 - k; gi := 1000 mod m; end; WriteLn('no error'); except Report('Integer remainder by zero', k); end;
  l := -9223372036854775807 - 1;
  try for k := 1 to 400 do gl := l div (k - 301); WriteLn('no error'); except Report('Int64 minimum div -1', k); end;
  e := 1.0E300;
  try for k := 1 to 400 do begin e := e * 10; x := e; end; WriteLn('no error'); except Report('Extended to Double overflow', k); end;
  WriteLn('  k ', k);
  e := 0;
  try for k := 1 to 400 do x := 1.0 / (e * (k - 300)); WriteLn('no error'); except Report('Double / Extended zero', k); end;
  try for k := 1 to 400 do if x < nan * k then WriteLn('less'); WriteLn('no error'); except Report('Double < NaN', k); end;
  try for k := 1 to 400 do if nan = x then WriteLn('equal'); WriteLn('no error'); except Report('NaN = Double', k); end;
  try for k := 1 to 400 do if k >= nan then WriteLn('at least'); WriteLn('no error'); except Report('Integer >= NaN', k); end;
  try for k := 1 to 400 do begin e := k; if e > nan then WriteLn('more'); end; WriteLn('no error'); except Report('Extended > NaN', k); end;
  try for k := 1 to 400 do x := nan + k; WriteLn('no error'); except Report('NaN + Integer', k); end;
  try for k := 1 to 400 do begin e := nan; x := k; end; WriteLn('no error'); except Report('Extended := NaN', k); end;
end;

begin
  Warm;
  pb := @bits; pd := pb;
  bits := $7FF8000000000000; nan := pd^;
  bits := $7FF0000000000000; inf := pd^;
  p := @rec;
  Fields(rec, 3000);
  WriteLn('fields ', rec.i, ' ', rec.l, ' ', rec.d, ' ', rec.e);
  WriteLn('mixed ', Mixed(3000));
  Elements(3000);
  gi := 5; gk := 3; gl := 1 shl 40; gz := 0;
  for k := 1 to 3000 do
  begin
    gi := gi * gk - k;
    gk := -gk;
    gl := gl - gi * k;
    gx := gx + gl / 7;
    gd := gx * 0.5 - gi;
  end;
  WriteLn('globals ', gi, ' ', gk, ' ', gl, ' ', gd);
  Overflows;
end.
)";

struct TDispatchRun {
  std::string Out;
  std::string Error;
};

TDispatchRun CompileAndRun(bool SwitchDispatch, const std::string& Source = kTypedProgram) {
  TDispatchRun r;
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  try {
    auto c = NewScriptCompiler(Source, "t.p");
    c->Compile(false);
    c->SetDoContinue(bTrue);
    const auto* code = c->Emitter()->Code();
    const auto len = static_cast<std::size_t>(c->Emitter()->CodeLen());
    if (SwitchDispatch)
      RunCodeSwitchDispatch(*c, code, len);
    else
      RunCode(*c, code, len);
  } catch (const Exception& e) {
    r.Error = e.Message();
  }
  std::fflush(stdout);
  r.Out = testing::internal::GetCapturedStdout();
  return r;
}

TEST(NumericEvaluations, BothDispatchFormsPrintTheSame) {
  const TDispatchRun quick = CompileAndRun(false);
  const TDispatchRun plain = CompileAndRun(true);
  EXPECT_EQ(quick.Error, "");
  EXPECT_EQ(plain.Error, "");
  EXPECT_EQ(quick.Out, plain.Out);
  // The passes that raised, as any single evaluation raises there.
  for (const char* line : {
           "Double overflow, local: raised in pass 31", "Double division by zero: raised in pass 300",
           "Double 0 / 0: raised in pass 200", "Infinity - infinity: raised in pass 1",
           "Integer division by zero: raised in pass 300", "Int64 minimum div -1: raised in pass 300",
           "Extended to Double overflow: raised in pass 9", "Double / Extended zero: raised in pass 1",
           "Double < NaN: raised in pass 1", "NaN = Double: raised in pass 1", "Integer >= NaN: raised in pass 1",
           "Extended > NaN: raised in pass 1", "NaN + Integer: raised in pass 1"}) {
    EXPECT_NE(quick.Out.find(line), std::string::npos) << line << "\n" << quick.Out;
  }
}

std::string ReadTestFile(const char* Name, const char* Folder = "math") {
  std::ifstream in(std::string(VANTREL_TESTS_DIR) + "/scripts/" + Folder + "/" + Name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Integer operations between widths and signs, and the pointer moves around
// them: both forms print what the script test expects.  The bare compiler
// has no Exception object: each zero divisor's report is a plain line here
// (the script test shows the messages and their lines).
TEST(NumericEvaluations, MixedIntegerWidthsPrintTheSameInBothForms) {
  std::string source = ReadTestFile("mixed_integers_hot.p");
  const std::string report = "WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line);";
  const std::size_t at = source.find(report);
  ASSERT_NE(at, std::string::npos);
  source.replace(at, report.size(), "WriteLn('raised');");
  std::string want = ReadTestFile("mixed_integers_hot.out");
  for (std::size_t p; (p = want.find("EDivByZero: Division by zero at line ")) != std::string::npos;)
    want.replace(p, want.find('\n', p) - p, "raised");
  for (bool switchDispatch : {false, true}) {
    const TDispatchRun run = CompileAndRun(switchDispatch, source);
    EXPECT_EQ(run.Error, "") << switchDispatch;
    EXPECT_EQ(run.Out, want) << switchDispatch;
  }
}

// Script calls whose parameter blocks take the common sizes and mixes of
// widths, each called in a loop just after its arguments are pushed: every
// value reaches the callee's frame whole, in both forms of the loop (and,
// as this binary is built per layout, in both layouts).
TEST(NumericEvaluations, ParameterBlocksArriveWholeInBothForms) {
  const std::string source = ReadTestFile("parameter_blocks.p", "basics");
  const std::string want = ReadTestFile("parameter_blocks.out", "basics");
  ASSERT_FALSE(want.empty());
  for (bool switchDispatch : {false, true}) {
    const TDispatchRun run = CompileAndRun(switchDispatch, source);
    EXPECT_EQ(run.Error, "") << switchDispatch;
    EXPECT_EQ(run.Out, want) << switchDispatch;
  }
}

}  // namespace
}  // namespace vantrel
