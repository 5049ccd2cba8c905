// Range-checked element addresses of dynamic arrays as the compiler emits
// them, and the machine's one-label path for them (engine/vm/quick_index.h):
// the decode finds every shape in compiled code and refuses it when any one
// instruction differs; the runs give what the plain instructions give, in
// range and at the edges, and fall back to them when the call is to another
// routine.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/compiler/intrinsic_natives.h"
#include "engine/compiler/syslib_natives.h"
#include "engine/eval/eval_procs.h"
#include "engine/vm/interpreter.h"
#include "engine/vm/quick_index.h"
#include "script_compiler_util.h"

namespace vantrel {
namespace {

using M = EOperandMode;

// The shapes' names in list order ("Ptr Var INT32 Scaled"), of the dynamic
// arrays' list or of the static ones'.
std::vector<std::string> ShapeNames(bool Static = false) {
  std::vector<std::string> names;
#define VANTREL_TEST_SHAPE(A, I, T, F) names.push_back(#A " " #I " " #T " " #F);
  if (Static) {
    VANTREL_VM_QUICK_STATIC_INDEXES(VANTREL_TEST_SHAPE)
  } else {
    VANTREL_VM_QUICK_INDEXES(VANTREL_TEST_SHAPE)
  }
#undef VANTREL_TEST_SHAPE
  return names;
}

std::unique_ptr<TZaroCompiler> Compiled(const std::string& Src) {
  auto c = NewScriptCompiler(Src, "qi.p");
  c->Compile(false);
  return c;
}

std::vector<uint8_t> CodeOf(TZaroCompiler& C) {
  const auto* code = static_cast<const uint8_t*>(C.Emitter()->Code());
  return std::vector<uint8_t>(code, code + C.Emitter()->CodeLen());
}

// The instruction starts of the code at which the decode (of dynamic
// arrays' shapes, or of static ones') finds a shape, with the shape's
// number.
std::vector<std::pair<std::size_t, int32_t>> ShapesIn(const std::vector<uint8_t>& Code,
                                                      int32_t (*Decode)(const uint8_t*, std::size_t,
                                                                        std::size_t) = &QuickIndexAt) {
  std::vector<std::pair<std::size_t, int32_t>> found;
  for (std::size_t at = 0; at + 4 <= Code.size();) {
    uint32_t op;
    std::memcpy(&op, Code.data() + at, 4);
    if (op > kLastOpcode) break;
    if (const int32_t k = Decode(Code.data(), Code.size(), at); k >= 0) found.emplace_back(at, k);
    at += EngineInstructionLength(static_cast<opCode>(op));
  }
  return found;
}

// Every form the compiler emits for a[i]: a global or local array, one
// through a pointer (a var parameter, a row of an array of arrays), a local
// or global index of Int32 or Int64, elements of 4, 16 and 1 bytes.
const char* const kAllForms = R"(
type TPair = record a, b: Int64; end;
var g: array of Integer; gi: Integer; gw: Int64; flags: array of Boolean;
procedure P;
var l: array of Integer; p: array of TPair; i: Integer; w: Int64; x: Int64;
begin
  SetLength(l, 4); SetLength(p, 4); i := 1; w := 2;
  x := g[i] + g[w] + l[i] + l[w] + p[i].a + p[w].b + g[gi] + g[gw] + l[gi] + l[gw];
  flags[i] := True; flags[w] := True; flags[gi] := True; flags[gw] := False;
end;
procedure Q(var v: array of Integer; var f: array of Boolean; const m: array of array of Double);
var i: Integer; w: Int64; x: Int64; d: Double;
begin
  i := 1; w := 2;
  x := v[i] + v[w] + v[gi] + v[gw];
  f[i] := True; f[w] := True; f[gi] := True; f[gw] := False;
  d := m[i][i];
end;
begin
  SetLength(g, 4); SetLength(flags, 4); P;
end.
)";

// The names of the shapes that the decode (of static arrays, or of dynamic
// ones) finds in the code, each as often as found.
std::multiset<std::string> KindsIn(const std::vector<uint8_t>& Code, bool Static) {
  const std::vector<std::string> names = ShapeNames(Static);
  std::multiset<std::string> kinds;
  for (const auto& [at, k] : ShapesIn(Code, Static ? &QuickStaticIndexAt : &QuickIndexAt))
    kinds.insert(names[static_cast<std::size_t>(k)]);
  return kinds;
}

TEST(QuickIndex, DecodeFindsEveryShapeInCompiledCode) {
  auto c = Compiled(kAllForms);
  const std::multiset<std::string> found = KindsIn(CodeOf(*c), false);
  const std::set<std::string> kinds(found.begin(), found.end());
  const std::set<std::string> want = {
      "Ptr Var INT32 Scaled", "Ptr Var INT64 Scaled", "Var Var INT32 Scaled", "Var Var INT64 Scaled",
      "Ptr Ptr INT32 Scaled", "Ptr Ptr INT64 Scaled", "Var Ptr INT32 Scaled", "Var Ptr INT64 Scaled",
      "Ptr Var INT32 Bytes",  "Ptr Var INT64 Bytes",  "Ptr Ptr INT32 Bytes",  "Ptr Ptr INT64 Bytes",
      "PVar Var INT32 Scaled", "PVar Var INT64 Scaled", "PVar Ptr INT32 Scaled", "PVar Ptr INT64 Scaled",
      "PVar Var INT32 Bytes",  "PVar Var INT64 Bytes",  "PVar Ptr INT32 Bytes",  "PVar Ptr INT64 Bytes"};
  EXPECT_EQ(kinds, want);
}

// Characters of an AnsiString (one byte) and a UnicodeString (two) take the
// same shapes, their length in place of High.
TEST(QuickIndex, DecodeFindsStringIndexes) {
  auto c = Compiled(R"(
var s: string; u: UnicodeString;
procedure P;
var i: Integer; a, b: Char;
begin
  a := s[i]; b := u[i];
end;
begin end.
)");
  const std::vector<std::string> names = ShapeNames();
  std::vector<std::string> kinds;
  for (const auto& [at, k] : ShapesIn(CodeOf(*c))) kinds.push_back(names[static_cast<std::size_t>(k)]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"Ptr Var INT32 Bytes", "Ptr Var INT32 Scaled"}));
}

// The positions of the instructions of the shape at P0 (see quick_index.h).
struct TShapeAt {
  std::size_t p0, p1, p2, p3, p6, p7, q, q2;
  opCode op2, op6, opq;
};

uint64_t FieldAt(const std::vector<uint8_t>& Code, std::size_t At, const char* Name) {
  uint32_t op;
  std::memcpy(&op, Code.data() + At, 4);
  const int off = OpcodeInfo(static_cast<opCode>(op)).record->Offset(Name);
  EXPECT_GE(off, 0) << Name;
  uint64_t v;
  std::memcpy(&v, Code.data() + At + InstructionHeaderSize() + off, 8);
  return v;
}
void SetField(std::vector<uint8_t>& Code, std::size_t At, const char* Name, uint64_t V) {
  uint32_t op;
  std::memcpy(&op, Code.data() + At, 4);
  const int off = OpcodeInfo(static_cast<opCode>(op)).record->Offset(Name);
  ASSERT_GE(off, 0) << Name;
  std::memcpy(Code.data() + At + InstructionHeaderSize() + off, &V, 8);
}
uint32_t OpAt(const std::vector<uint8_t>& Code, std::size_t At) {
  uint32_t op;
  std::memcpy(&op, Code.data() + At, 4);
  return op;
}

TShapeAt Locate(const std::vector<uint8_t>& Code, std::size_t P0) {
  TShapeAt s{};
  auto next = [&](std::size_t at) { return at + EngineInstructionLength(static_cast<opCode>(OpAt(Code, at))); };
  s.p0 = P0;
  s.p1 = next(s.p0);
  s.p2 = next(s.p1);
  s.p3 = next(s.p2);
  s.p6 = s.p3 + FieldAt(Code, s.p3, "OFFSET");
  s.p7 = next(s.p6);
  s.q = s.p7 + FieldAt(Code, s.p7, "OFFSET");
  s.q2 = next(s.q);
  s.op2 = static_cast<opCode>(OpAt(Code, s.p2));
  s.op6 = static_cast<opCode>(OpAt(Code, s.p6));
  s.opq = static_cast<opCode>(OpAt(Code, s.q));
  return s;
}

// One local Int32 index into a global array of Integer (Scaled), and one
// into a global array of Boolean (Bytes).
const char* const kTwoForms = R"(
var g: array of Integer; f: array of Boolean;
procedure P;
var i, j: Integer; x: Integer;
begin
  x := g[i]; f[j] := True;
end;
begin end.
)";

TEST(QuickIndex, DecodeRefusesAShapeWithAnyInstructionChanged) {
  auto c = Compiled(kTwoForms);
  const std::vector<uint8_t> code = CodeOf(*c);
  const auto found = ShapesIn(code);
  ASSERT_EQ(found.size(), 2u);
  const TZaroEvalProc lteq = EvalProcByName("ZREINT32_LTEQ_INT64")->Proc();
  const TZaroEvalProc add = EvalProcByName("ZREINT64_ADD_INT64")->Proc();
  for (const auto& [p0, k] : found) {
    const TShapeAt s = Locate(code, p0);
    const bool scaled = OpAt(code, s.q) != ocEval_VarD_PtrL_VarR;
    const uint64_t index = FieldAt(code, s.p2, "VOFFSETL");
    const uint64_t high = FieldAt(code, s.p1, "VOFFSETD");
    struct TChange {
      const char* what;
      std::size_t at;
      const char* field;
      uint64_t value;
    };
    std::vector<TChange> changes = {
        {"P0 not the address", s.p0, "PROC", reinterpret_cast<uint64_t>(lteq)},
        {"P0 pushes 4 bytes", s.p0, "STACKINC", 4},
        {"P1 with 16 bytes of parameters", s.p1, "PARAMSIZE", 16},
        {"P2 another comparison", s.p2, "PROC", reinterpret_cast<uint64_t>(lteq)},
        {"P2 another index", s.p2, "VOFFSETL", index + 8},
        {"P3 a backward jump", s.p3, "OFFSET", static_cast<uint64_t>(-28)},
        {"P3 to a slot beyond the code", s.p3, "OFFSET", code.size()},
        {"P6 another index", s.p6, "VOFFSETL", index + 8},
        {"P6 against another bound", s.p6, "VOFFSETR", high + 8},
        {"P7 an unaligned jump", s.p7, "OFFSET", FieldAt(code, s.p7, "OFFSET") + 2},
        {"T over the index's last bytes", s.p1, "VOFFSETD", index + 2},
    };
    if (scaled) {
      changes.push_back({"Q another index", s.q, "VOFFSETL", index + 8});
      changes.push_back({"Q2 another array", s.q2, "PTRL", FieldAt(code, s.q2, "PTRL") + 8});
      changes.push_back({"Q2 adds integers", s.q2, "PROC", reinterpret_cast<uint64_t>(add)});
      changes.push_back({"Q2 pops 16 bytes", s.q2, "STACKINC", static_cast<uint64_t>(-16)});
    } else {
      changes.push_back({"Q another index", s.q, "VOFFSETR", index + 8});
      changes.push_back({"Q another array", s.q, "PTRL", FieldAt(code, s.q, "PTRL") + 8});
    }
    EXPECT_EQ(QuickIndexAt(code.data(), code.size(), p0), k);
    for (const TChange& ch : changes) {
      std::vector<uint8_t> changed = code;
      SetField(changed, ch.at, ch.field, ch.value);
      EXPECT_EQ(QuickIndexAt(changed.data(), changed.size(), p0), -1) << ch.what << (scaled ? " (scaled)" : "");
    }
    // Cut anywhere before its last instruction ends, the shape is not there.
    const std::size_t end = scaled ? s.q2 + EngineInstructionLength(static_cast<opCode>(OpAt(code, s.q2)))
                                   : s.q + EngineInstructionLength(s.opq);
    for (std::size_t len : {s.p3, s.p6 + 4, end - 4}) EXPECT_EQ(QuickIndexAt(code.data(), len, p0), -1) << len;
  }
}

// Static arrays (low bound 0): of globals, locals, fields through Self-like
// pointers and var parameters, with Int32 and Int64 indexes in locals and
// globals, elements of 4, 8 and 1 bytes.
std::vector<std::pair<std::size_t, int32_t>> StaticShapesIn(const std::vector<uint8_t>& Code) {
  return ShapesIn(Code, &QuickStaticIndexAt);
}

const char* const kStaticForms = R"(
type TA = array[0..9] of Integer;
  TR = record v: TA; b: array[0..9] of Boolean; end;
  PR = ^TR;
var g: array[0..9] of Double; gb: array[0..9] of Boolean; gi: Integer; gw: Int64;
  from1: array[1..10] of Integer;
procedure P(var a: TA; q: PR);
var l: array[0..9] of Integer; lb: array[0..9] of Boolean; r: TR; i: Integer; w: Int64; x: Int64; d: Double;
begin
  x := l[i] + l[w] + l[gi] + l[gw] + a[i] + a[gw] + q^.v[i] + q^.v[gw] + r.v[i] + from1[i];
  d := g[i] + g[w] + g[gi] + g[gw];
  gb[i] := True; gb[w] := True; gb[gi] := True; gb[gw] := True;
  lb[i] := True; lb[gw] := True; q^.b[i] := True; q^.b[gw] := True;
end;
begin end.
)";

TEST(QuickIndex, DecodeFindsStaticArrayShapes) {
  auto c = Compiled(kStaticForms);
  const std::multiset<std::string> kinds = KindsIn(CodeOf(*c), true);
  // from1 (a low bound of 1) subtracts it first: no shape.
  const std::multiset<std::string> want = {
      "Var Var INT32 Scaled",  "Var Var INT64 Scaled",  "Var Ptr INT32 Scaled",  "Var Ptr INT64 Scaled",
      "Held Var INT32 Scaled", "Held Ptr INT64 Scaled", "Held Var INT32 Scaled", "Held Ptr INT64 Scaled",
      "Var Var INT32 Scaled",  "Ptr Var INT32 Scaled",  "Ptr Var INT64 Scaled",  "Ptr Ptr INT32 Scaled",
      "Ptr Ptr INT64 Scaled",  "Ptr Var INT32 Bytes",   "Ptr Var INT64 Bytes",   "Ptr Ptr INT32 Bytes",
      "Ptr Ptr INT64 Bytes",   "Var Var INT32 Bytes",   "Var Ptr INT64 Bytes",   "PVar Var INT32 Bytes",
      "PVar Ptr INT64 Bytes"};
  EXPECT_EQ(kinds, want);
  // No static shape where a dynamic array's starts, and the other way round.
  const std::vector<uint8_t> dynamic = CodeOf(*Compiled(kAllForms));
  for (const auto& [at, k] : ShapesIn(dynamic)) EXPECT_EQ(QuickStaticIndexAt(dynamic.data(), dynamic.size(), at), -1);
  EXPECT_TRUE(ShapesIn(CodeOf(*c)).empty());
}

// One static shape with each instruction changed in turn is no shape.
TEST(QuickIndex, DecodeRefusesAStaticShapeWithAnyInstructionChanged) {
  auto c = Compiled(R"(
var g: array[0..9] of Integer; f: array[0..9] of Boolean;
procedure P;
var i, j: Integer; x: Integer;
begin
  x := g[i]; f[j] := True;
end;
begin end.
)");
  const std::vector<uint8_t> code = CodeOf(*c);
  const auto found = StaticShapesIn(code);
  ASSERT_EQ(found.size(), 2u);
  const TZaroEvalProc lteq = EvalProcByName("ZREINT32_LTEQ_INT64")->Proc();
  const TZaroEvalProc add = EvalProcByName("ZREINT64_ADD_INT64")->Proc();
  auto next = [&](std::size_t at) { return at + EngineInstructionLength(static_cast<opCode>(OpAt(code, at))); };
  for (const auto& [s0, k] : found) {
    const std::size_t s1 = next(s0), s4 = s1 + FieldAt(code, s1, "OFFSET"), s5 = next(s4);
    const std::size_t q = s5 + FieldAt(code, s5, "OFFSET"), q1 = next(q), q2 = next(q1);
    const bool scaled = OpAt(code, q1) != ocEval_VarD_VarL_VarR;
    const uint64_t index = FieldAt(code, s0, "VOFFSETL");
    const uint64_t base = FieldAt(code, q, "VOFFSETD");
    struct TChange {
      const char* what;
      std::size_t at;
      const char* field;
      uint64_t value;
    };
    std::vector<TChange> changes = {
        {"S0 another comparison", s0, "PROC", reinterpret_cast<uint64_t>(lteq)},
        {"S0 pushes 8 bytes", s0, "STACKINC", 8},
        {"S1 a backward jump", s1, "OFFSET", static_cast<uint64_t>(-28)},
        {"S4 another index", s4, "VOFFSETL", index + 8},
        {"S4 another comparison", s4, "PROC", reinterpret_cast<uint64_t>(lteq)},
        {"S5 an unaligned jump", s5, "OFFSET", FieldAt(code, s5, "OFFSET") + 2},
        {"Q not the address", q, "PROC", reinterpret_cast<uint64_t>(lteq)},
        {"B over the index", q, "VOFFSETD", index},
    };
    if (scaled) {
      changes.push_back({"Q1 another index", q1, "VOFFSETL", index + 8});
      changes.push_back({"Q2 from another local", q2, "VOFFSETL", base + 8});
      changes.push_back({"Q2 adds integers", q2, "PROC", reinterpret_cast<uint64_t>(add)});
      changes.push_back({"Q2 pops 16 bytes", q2, "STACKINC", static_cast<uint64_t>(-16)});
    } else {
      changes.push_back({"Q1 another index", q1, "VOFFSETR", index + 8});
      changes.push_back({"Q1 from another local", q1, "VOFFSETL", base + 8});
    }
    EXPECT_EQ(QuickStaticIndexAt(code.data(), code.size(), s0), k);
    for (const TChange& ch : changes) {
      std::vector<uint8_t> changed = code;
      SetField(changed, ch.at, ch.field, ch.value);
      EXPECT_EQ(QuickStaticIndexAt(changed.data(), changed.size(), s0), -1) << ch.what << (scaled ? " (scaled)" : "");
    }
    const std::size_t end = scaled ? next(q2) : q2;
    for (std::size_t len : {s1, s4 + 4, end - 4}) EXPECT_EQ(QuickStaticIndexAt(code.data(), len, s0), -1) << len;
  }
}

// ---------------------------------------------------------------------------
// Runs: the table's dispatch against the plain switch, on the same script.

struct TRun {
  std::string Out;
  std::string Error;
  bool operator==(const TRun&) const = default;
};

TRun CompileRun(const std::string& Src, bool Switch, const std::function<void(TZaroCompiler&)>& Patch = {}) {
  TRun r;
  auto c = NewScriptCompiler(Src, "qi.p");
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  try {
    c->Compile(false);
    if (Patch) Patch(*c);
    c->SetDoContinue(bTrue);
    const void* code = c->Emitter()->Code();
    const auto len = static_cast<std::size_t>(c->Emitter()->CodeLen());
    if (Switch)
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

// Each script loops long enough for the table, then reaches its edge.
struct TEdge {
  const char* name;
  const char* body;  // statements of P(n), which has a: array of Integer
                     // (n elements, a[i] = i), i: Integer and w: Int64
};
const TEdge kEdges[] = {
    {"last element", "for i := 0 to n - 1 do s := s + a[i]; WriteLn(s, ' ', a[n - 1]);"},
    {"one past the end", "for i := 0 to n do s := s + a[i]; WriteLn(s);"},
    {"one below the start", "for i := n - 1 downto -1 do s := s + a[i]; WriteLn(s);"},
    {"Int64 index of 2^32", "for w := 0 to n - 1 do s := s + a[w]; w := 4294967296; WriteLn(a[w]);"},
    {"Int64 index of -2^32 + 1", "for w := 0 to n - 1 do s := s + a[w]; w := -4294967295; WriteLn(a[w]);"},
    {"emptied in the loop", "for i := 0 to n - 1 do begin if i = 4000 then SetLength(a, 0); s := s + a[i]; end;"},
    {"shortened in the loop",
     "for i := 0 to n - 1 do begin if i = 4000 then SetLength(a, 4000); s := s + a[i]; end; WriteLn(s);"},
    {"grown and moved in the loop",
     "for i := 0 to 2 * n do begin if i >= n then SetLength(a, i + 1); a[i] := i; s := s + a[i]; end; "
     "WriteLn(s, ' ', High(a));"},
    {"High and Length in the loop's test",
     "i := 0; while i < Length(a) do begin s := s + a[i] + High(a); i := i + 1; end; SetLength(a, 0); "
     "WriteLn(s, ' ', High(a), ' ', Length(a));"},
    {"errors caught in the loop",
     "for i := 0 to n - 1 do try w := i * 2 - n div 2; s := s + a[w]; except s := s + 1000000; end; WriteLn(s);"},
};

// P(6000) of a script whose P(n) declares Vars, runs Setup and then Body.
std::string ScriptOf(const char* Vars, const char* Setup, const char* Body) {
  return std::string("procedure P(n: Integer);\nvar ") + Vars + ";\nbegin\n" + Setup + "\n" + Body +
         "\nend;\nbegin\n  P(6000);\nend.\n";
}

std::string EdgeScript(const char* Body) {
  return ScriptOf("a: array of Integer; i: Integer; w: Int64; s: Int64",
                  "SetLength(a, n); for i := 0 to n - 1 do a[i] := i; s := 0;", Body);
}

// The same over strings: P(n) has s: string and u: UnicodeString of n
// characters ('a' to 'z' over and over), i: Integer, w: Int64 and c: Int64.
const TEdge kStringEdges[] = {
    {"last character", "for i := 1 to n do c := c + Ord(s[i]) + Ord(u[i]); WriteLn(c, ' ', s[n], u[n]);"},
    {"character 0", "for i := n downto 0 do c := c + Ord(s[i]); WriteLn(c);"},
    {"wide character 0", "for i := n downto 0 do c := c + Ord(u[i]); WriteLn(c);"},
    {"one past the end", "for i := 1 to n + 1 do c := c + Ord(u[i]) + Ord(s[i]); WriteLn(c);"},
    {"Int64 index of 2^32 + 1", "for w := 1 to n do c := c + Ord(s[w]); w := 4294967297; WriteLn(s[w]);"},
    {"emptied in the loop", "for i := 1 to n do begin if i = 4000 then s := ''; c := c + Ord(s[i]); end;"},
    {"grown and moved in the loop", "for i := 1 to 2 * n do begin s := s + 'x'; c := c + Ord(s[i + n]); end; "
                                    "WriteLn(c, ' ', Length(s));"},
    {"lengths in the loop's test",
     "i := 1; while i <= Length(s) do begin c := c + Ord(s[i]) + Length(u); i := i + 1; end; s := ''; u := ''; "
     "WriteLn(c, ' ', Length(s), ' ', Length(u));"},
    {"written in the loop", "for i := 1 to n do begin s[i] := 'b'; u[i] := s[i]; end; WriteLn(s[n], u[1]);"},
    {"WideString to its last character", "for i := 1 to n do c := c + Ord(v[i]); WriteLn(c, ' ', v[n]);"},
    {"WideString one past the end", "for i := 1 to n + 1 do c := c + Ord(v[i]); WriteLn(c);"},
    {"WideString character 0", "for w := n downto 0 do c := c + Ord(v[w]); WriteLn(c);"},
    {"WideString emptied in the loop", "for i := 1 to n do begin if i = 4000 then v := ''; c := c + Ord(v[i]); end;"},
};

std::string StringEdgeScript(const char* Body) {
  return ScriptOf("s: string; u: UnicodeString; v: WideString; i: Integer; w: Int64; c: Int64",
                  "s := ''; u := ''; for i := 1 to n do begin s := s + Chr(97 + i mod 26); "
                  "u := u + Chr(97 + i mod 26); end; v := u; c := 0;",
                  Body);
}

// The same bodies with a reached through a pointer: Q(a, n) runs the body
// on P's array as a var parameter.
std::string VarParamEdgeScript(const char* Body) {
  return std::string("procedure Q(var a: array of Integer; n: Integer);\nvar i: Integer; w: Int64; s: Int64;\n"
                     "begin\ns := 0;\n") +
         Body +
         "\nend;\nprocedure P(n: Integer);\nvar a: array of Integer; i: Integer;\nbegin\n"
         "SetLength(a, n); for i := 0 to n - 1 do a[i] := i; Q(a, n);\nend;\nbegin\n  P(6000);\nend.\n";
}

// Rows of an array of arrays: P(n) has m, n rows of 60 + r mod 50
// elements (m[r][c] = r * c), r, c: Integer, w: Int64 and s: Int64.
const TEdge kRowEdges[] = {
    {"rows' last elements", "for r := 0 to n - 1 do for c := 0 to High(m[r]) do s := s + m[r][c]; WriteLn(s);"},
    {"one past the last row's end",
     "for r := n - 1 downto 0 do for c := 0 to 59 + r mod 50 + Ord(r = 0) do s := s + m[r][c]; WriteLn(s);"},
    {"Int64 column of 2^32", "for r := 0 to n - 1 do for w := 0 to 59 do s := s + m[r][w]; w := 4294967296; "
                             "WriteLn(s, m[1][w]);"},
    {"a row emptied and regrown",
     "for r := 0 to n - 1 do begin SetLength(m[r div 2], r mod 7); for c := 0 to High(m[r]) do s := s + m[r][c]; "
     "end; WriteLn(s);"},
    {"rows swapped in the loop",
     "for r := 1 to n - 1 do begin m[0] := m[r]; for c := 0 to High(m[0]) do s := s + m[0][c] + m[r][c]; end; "
     "WriteLn(s);"},
};

std::string RowEdgeScript(const char* Body) {
  return ScriptOf("m: array of array of Int64; r, c: Integer; w: Int64; s: Int64",
                  "SetLength(m, n); for r := 0 to n - 1 do begin SetLength(m[r], 60 + r mod 50); "
                  "for c := 0 to High(m[r]) do m[r][c] := r * c; end; s := 0;",
                  Body);
}

// Static arrays: P(n) has a: array[0..99] of Int64 (a[i] = i), bs:
// array[0..99] of Boolean, a record r with the same array v, a pointer p to
// r, i: Integer, w: Int64 and s: Int64; Q(var x) is a var parameter of the
// array's type.
const TEdge kStaticEdges[] = {
    {"last element", "for i := 0 to n - 1 do s := s + a[i mod 100]; WriteLn(s, ' ', a[99]);"},
    {"one past the end", "for i := 0 to n - 1 do s := s + a[i mod 100 + i div (n - 1)]; WriteLn(s);"},
    {"one below the start", "for i := n - 1 downto 0 do s := s + a[i mod 100 - 1 + Ord(i > 0)] ; s := s + a[i - 1];"},
    {"Int64 index of 2^32", "for w := 0 to n - 1 do s := s + a[w mod 100]; w := 4294967296; WriteLn(a[w]);"},
    {"Int64 index of -2^32", "for w := 0 to n - 1 do s := s + a[w mod 100]; w := -4294967296; WriteLn(a[w]);"},
    {"bytes", "for i := 0 to n - 1 do begin bs[i mod 100] := i mod 3 = 0; if bs[i mod 100] then s := s + 1; end; "
              "WriteLn(s); bs[n] := True;"},
    {"fields through a pointer", "for i := 0 to n - 1 do begin p^.v[i mod 100] := i; s := s + p^.v[i mod 100] + "
                                 "r.v[(i + 1) mod 100]; end; WriteLn(s); WriteLn(p^.v[i]);"},
    {"a var parameter", "for i := 0 to n - 1 do s := s + Q(a, i mod 100); WriteLn(s); WriteLn(Q(a, 100));"},
    {"errors caught in the loop",
     "for i := 0 to n - 1 do try w := i - n div 2; s := s + a[w]; except s := s + 1000000; end; WriteLn(s);"},
};

std::string StaticEdgeScript(const char* Body) {
  return std::string(
             "type TA = array[0..99] of Int64; TR = record v: TA; end; PR = ^TR;\n"
             "function Q(var x: TA; k: Integer): Int64;\nbegin\n  Result := x[k];\nend;\n") +
         ScriptOf("a: TA; bs: array[0..99] of Boolean; r: TR; p: PR; i: Integer; w: Int64; s: Int64",
                  "for i := 0 to 99 do begin a[i] := i; r.v[i] := 2 * i; end; p := @r; s := 0;", Body);
}

// The one-byte ordinals, of which the call label makes Ord of a character
// itself (and leaves Chr and Ord of a Boolean to their natives): P(n) has
// s: string (every byte from #0 to #255 once), u: WideString (wide
// characters from 0 up to $FFFF, above 255 most of them), i, k: Integer,
// c: Char, w: WideChar, b: Boolean, the bytes lo, o, hi side by side, and
// t: Int64.
const TEdge kNativeEdges[] = {
    {"Ord of every byte", "for k := 1 to 40 do for i := 1 to 256 do begin o := Ord(s[i]); t := t + o * i; end; "
                          "WriteLn(t, ' ', Ord(s[1]), ' ', Ord(s[256]));"},
    {"Ord of wide characters", "for k := 1 to 40 do for i := 1 to Length(u) do begin w := u[i]; o := Ord(w); "
                               "t := t + o * i; end; WriteLn(t);"},
    {"Chr of every byte", "for i := 0 to 10 * n do begin c := Chr(i mod 256); t := t + Ord(c) * (i mod 7); end; "
                          "c := Chr(0); Write(t, ' ', Ord(c)); c := Chr(255); WriteLn(' ', Ord(c));"},
    {"Ord of a Boolean", "for i := 0 to 10 * n do begin b := i mod 3 = 0; o := Ord(b); t := t + o; end; "
                         "b := False; WriteLn(t, ' ', Ord(b));"},
    {"one byte written", "for i := 1 to 40 * 256 do begin o := Ord(s[i mod 256 + 1]); t := t + o + lo + hi; end; "
                         "WriteLn(t, ' ', lo, ' ', o, ' ', hi);"},
};

std::string NativeEdgeScript(const char* Body) {
  return ScriptOf("s: string; u: WideString; i, k: Integer; c: Char; w: WideChar; b: Boolean; lo, o, hi: UInt8; "
                  "t: Int64",
                  "s := ''; for i := 0 to 255 do s := s + Chr(i); u := ''; "
                  "for i := 0 to 255 do u := u + WideChar(i * 257); lo := 7; hi := 9; t := 0;",
                  Body);
}

TEST(QuickIndex, RunsAsThePlainInstructionsAtTheEdges) {
  std::vector<std::pair<std::string, std::string>> scripts;
  for (const TEdge& e : kEdges) scripts.emplace_back(e.name, EdgeScript(e.body));
  for (const TEdge& e : kEdges) scripts.emplace_back(std::string("var parameter ") + e.name, VarParamEdgeScript(e.body));
  for (const TEdge& e : kRowEdges) scripts.emplace_back(e.name, RowEdgeScript(e.body));
  for (const TEdge& e : kStaticEdges) scripts.emplace_back(std::string("static ") + e.name, StaticEdgeScript(e.body));
  for (const TEdge& e : kStringEdges) scripts.emplace_back(std::string("string ") + e.name, StringEdgeScript(e.body));
  for (const TEdge& e : kNativeEdges) scripts.emplace_back(std::string("native ") + e.name, NativeEdgeScript(e.body));
  for (const auto& [name, src] : scripts) {
    const TRun plain = CompileRun(src, true);
    const TRun quick = CompileRun(src, false);
    EXPECT_EQ(quick, plain) << name << "\nquick: " << quick.Out << quick.Error << "\nplain: " << plain.Out
                            << plain.Error;
    EXPECT_TRUE(!plain.Out.empty() || !plain.Error.empty()) << name;
  }
}

// The label serves only the native it stands for: with the call's cell
// holding another routine (one that reports High one lower), the routine
// runs and its bound holds.
void HighOneLower(PParamArray Params, void* Result) {
  _ZaroHigh(Params, Result);
  int64_t v;
  std::memcpy(&v, Result, 8);
  v -= 1;
  std::memcpy(Result, &v, 8);
}

TEST(QuickIndex, AnotherRoutineInTheCallsCellRuns) {
  static void* cell = reinterpret_cast<void*>(&HighOneLower);
  const std::string src = EdgeScript("for i := 0 to n - 1 do s := s + a[i]; WriteLn(s);");
  auto patch = [](TZaroCompiler& C) {
    auto* code = static_cast<uint8_t*>(C.Emitter()->Code());
    std::vector<uint8_t> copy = CodeOf(C);
    int patched = 0;
    for (const auto& [p0, k] : ShapesIn(copy)) {
      const std::size_t p1 = p0 + EngineInstructionLength(static_cast<opCode>(OpAt(copy, p0)));
      const void* at = &cell;
      std::memcpy(code + p1 + InstructionHeaderSize() + TOC_Invoke_Ptr_Var.Offset("PTRS"), &at, 8);
      ++patched;
    }
    EXPECT_GT(patched, 0);
  };
  const TRun quick = CompileRun(src, false, patch);
  EXPECT_EQ(quick, CompileRun(src, true, patch));
  EXPECT_EQ(quick.Out, "");
  EXPECT_NE(quick.Error.find("Index out of range (index:5999, low:0, high:5998)"), std::string::npos) << quick.Error;
}

// The same for a native the label makes itself: with the cell of every call
// of Ord of a character holding a routine that gives one more, the routine
// runs.
void OrdOneHigher(PParamArray Params, void* Result) {
  uint8_t v;
  std::memcpy(&v, Params[0], 1);
  v += 1;
  std::memcpy(Result, &v, 1);
}

TEST(QuickIndex, AnotherRoutineInAnOrdinalsCellRuns) {
  static void* cell = reinterpret_cast<void*>(&OrdOneHigher);
  const std::string src = NativeEdgeScript(kNativeEdges[0].body);
  auto patch = [](TZaroCompiler& C) {
    auto* code = static_cast<uint8_t*>(C.Emitter()->Code());
    const std::vector<uint8_t> copy = CodeOf(C);
    const std::size_t ptrs = InstructionHeaderSize() + TOC_Invoke_Ptr_Var.Offset("PTRS");
    int patched = 0;
    for (std::size_t at = 0; at + 4 <= copy.size();) {
      const uint32_t op = OpAt(copy, at);
      if (op > kLastOpcode) break;
      if (op == ocInvokeImported_Ptr_Var) {
        void* routine;
        const void* source;
        std::memcpy(&source, copy.data() + at + ptrs, 8);
        std::memcpy(&routine, source, 8);
        if (routine == reinterpret_cast<void*>(&_ZaroOrdChar)) {
          const void* to = &cell;
          std::memcpy(code + at + ptrs, &to, 8);
          ++patched;
        }
      }
      at += EngineInstructionLength(static_cast<opCode>(op));
    }
    EXPECT_GT(patched, 0);
  };
  const TRun quick = CompileRun(src, false, patch);
  EXPECT_EQ(quick, CompileRun(src, true, patch));
  EXPECT_EQ(quick.Error, "");
  // Each byte i - 1 counts as i, the last (255) as 0: 40 times the sum of
  // i * i over 1 .. 255, and 1 and 0 for the first and the last (the
  // plain native gives 223692800 0 255).
  EXPECT_EQ(quick.Out, "222387200 1 0\n");
}

}  // namespace
}  // namespace vantrel
