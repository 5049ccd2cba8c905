// Whole programs as a Pascal programmer writes them first: static arrays
// passed by value and const, linked lists through self-referencing types,
// and the display of structures holding strings.  Each runs compiled on the
// machine; the output is compared exactly.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <typeinfo>

#include "engine/base/engine_layout.h"
#include "engine/base/exceptions.h"
#include "engine/types/type_base.h"
#include "engine/vm/interpreter.h"
#include "script_compiler_util.h"

namespace vantrel {
namespace {

// CompileAndRun fills this from one program, and the fixture's test compares both fields exactly.
// An empty Error means that no Exception was caught, so an expected failure could not be mistaken
// for a silent program.
struct TProgramRun {
  std::string Out;
  std::string Error;
};

// Compilation and execution share one try block, so a compile error and a runtime error both come
// back in Error. The compiler object lives inside that block and is destroyed before the captured
// text is fetched.
TProgramRun CompileAndRun(const std::string& Src) {
  TProgramRun r;
  // Capturing redirects the descriptor beneath stdio. Text still buffered from before would
  // otherwise be written later and show up as output of this program.
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  try {
    auto c = NewScriptCompiler(Src, "t.p");
    c->Compile(false);
    c->SetDoContinue(bTrue);
    // The run takes the compiler object as well as its emitted code, so c has to stay alive until
    // RunCode returns. The code pointer and its length are read after Compile, which produces
    // them.
    RunCode(*c, c->Emitter()->Code(), static_cast<std::size_t>(c->Emitter()->CodeLen()));
  } catch (const Exception& e) {
    // The message is stored and the function goes on, so whatever the program printed before it
    // failed is still collected below.
    r.Error = e.Message();
  }
  // Pushes out what the program left in the stdio buffer while the redirection is still in place,
  // so that the captured text is complete.
  std::fflush(stdout);
  r.Out = testing::internal::GetCapturedStdout();
  return r;
}

// Name is a bare pointer that this struct does not own, so it has to point at storage that
// outlives the tests, such as a literal. Out is the whole expected output, including the final
// newline.
struct TProgram {
  const char* Name;
  std::string Source;
  std::string Out;
};

// The fixture has no state of its own. Four instantiations below feed it their tables, and the
// prefix of each keeps equal case names in different tables apart.
class UserProgram : public ::testing::TestWithParam<TProgram> {};

// Both checks are EXPECT, so a program that fails halfway reports its error message together with
// the output it had produced by then.
TEST_P(UserProgram, PrintsWhatItShould) {
  const TProgram& t = GetParam();
  TProgramRun r = CompileAndRun(t.Source);
  EXPECT_EQ(r.Error, "") << t.Name;
  EXPECT_EQ(r.Out, t.Out) << t.Name;
}

// Replaces googletest's numeric suffix with the program's name. Such a name may hold letters,
// digits and underscores and has to be unique within its instantiation, which is why the Name
// fields are written as identifiers.
std::string ParamName(const testing::TestParamInfo<TProgram>& I) { return I.param.Name; }

// ---------------------------------------------------------------------------
// Static arrays by value and const: the argument is copied onto the operand
// stack, whatever its size, and the caller's array stays as it was.

// A program over array[1..N] of Byte: the sum through a value parameter
// that the callee then changes, the last element through a const
// parameter, and the caller's first element afterwards.
TProgram ByteArrayOfSize(int N) {
  const std::string n = std::to_string(N);
  TProgram p;
  // StaticArraySizes has to set the name before the program is used, because ParamName builds a
  // std::string from it and a null pointer is not valid there.
  p.Name = nullptr;
  // The elements are Bytes holding 1 to N, so N must not exceed 255; the largest size used is 100.
  // Sum runs twice on the same array to expose a leak of its v[1] := 99 into the caller. With N =
  // 3 the second line is 6 + 3 = 9, but it would be 104 + 3 = 107 if the first call had changed a.
  p.Source = "type TA = array[1.." + n + "] of Byte;\n"
             "function Sum(v: TA): Integer;\nvar i: Integer;\n"
             "begin Result := 0; for i := 1 to " + n + " do Result := Result + v[i]; v[1] := 99; end;\n"
             "function Last(const v: TA): Integer; begin Result := v[" + n + "]; end;\n"
             "var a: TA; i: Integer;\n"
             "begin for i := 1 to " + n + " do a[i] := i;\n"
             "  WriteLn(Sum(a), ' ', Last(a), ' ', a[1]); WriteLn(Sum(a) + Last(a)); end.";
  // The sum of 1 to N is N(N+1)/2. For N = 4 the program prints "10 4 1" and then 10 + 4 = 14.
  p.Out = std::to_string(N * (N + 1) / 2) + " " + n + " 1\n" + std::to_string(N * (N + 1) / 2 + N) + "\n";
  return p;
}

// Runs parallel to the sizes array in StaticArraySizes: same order, same count. A size added there
// needs its name here, or the loop reads past the end of this table. The literals also give
// TProgram::Name its lasting storage.
const char* const kSizeNames[] = {"Size1", "Size2", "Size3", "Size4", "Size7", "Size8", "Size12", "Size100"};

// The sizes include 1, 2, 4 and 8 bytes, sizes such as 3 and 7 that fill no whole 4-byte or 8-byte
// unit, and arrays larger than 8 bytes, so an argument copy that handles one kind of size alone
// will fail somewhere.
std::vector<TProgram> StaticArraySizes() {
  const int sizes[] = {1, 2, 3, 4, 7, 8, 12, 100};
  std::vector<TProgram> r;
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    r.push_back(ByteArrayOfSize(sizes[i]));
    r.back().Name = kSizeNames[i];
  }
  return r;
}

// ValuesIn copies the elements, so passing it the temporary vector is fine.
INSTANTIATE_TEST_SUITE_P(StaticArrayByValue, UserProgram, ::testing::ValuesIn(StaticArraySizes()), ParamName);

// Several programs call a routine that overwrites its value parameter and then look at the
// caller's array again. Rot turns 1, 2, 3 into 3, 2, 1 while w[0] stays 1, and Md(Rot(w)) passes a
// function result straight on as an array argument, giving 2 + 2 = 4. ManyArgumentsInOneCall mixes
// arrays, strings and an integer: the first call gives 1 + 2 + 4 = 7, and the second, with a and b
// swapped, reads elements never assigned and relies on global arrays starting at zero.
const TProgram kStaticArrayPrograms[] = {
    {"IntegersByValueAndConst",
     "type T3 = array[0..2] of Integer;\n"
     "procedure P(v: T3); begin WriteLn(v[0], ' ', v[1], ' ', v[2]); v[0] := 7; end;\n"
     "procedure Q(const v: T3); begin WriteLn(v[0] + v[2]); end;\n"
     "var a: T3;\nbegin a[0] := 1; a[1] := 2; a[2] := 3; P(a); Q(a); WriteLn(a[0]); end.",
     "1 2 3\n4\n1\n"},
    {"StringElements",
     "type TS = array[0..1] of string;\n"
     "function J(v: TS): string; begin Result := v[0] + '-' + v[1]; v[0] := 'zz'; end;\n"
     "function JC(const v: TS): string; begin Result := v[1] + v[0]; end;\n"
     "var s: TS;\nbegin s[0] := 'ab'; s[1] := 'cd';\n"
     "  WriteLn(J(s)); WriteLn(J(s), ' ', JC(s), ' ', s[0]); end.",
     "ab-cd\nab-cd cdab ab\n"},
    {"ResultComputedFromTheParameter",
     "type TW = array[0..2] of Word;\n"
     "function Rot(v: TW): TW; begin Result := v; Result[0] := v[2]; Result[2] := v[0]; end;\n"
     "function Md(v: TW): Word; begin Result := v[1]; end;\n"
     "var w, w2: TW;\nbegin w[0] := 1; w[1] := 2; w[2] := 3; w2 := Rot(w);\n"
     "  WriteLn(w2[0], w2[1], w2[2], ' ', w[0]); WriteLn(Md(Rot(w)) + Md(w)); end.",
     "321 1\n4\n"},
    {"RecordsHoldingStaticArrays",
     "type TR = record a: array[0..2] of Byte; n: Integer; end;\n  TRA = array[0..2] of TR;\n"
     "function RS(r: TR): Integer; begin Result := r.a[0] + r.a[1] + r.a[2] + r.n; end;\n"
     "function RA(const x: TRA): Integer; begin Result := x[0].n + x[2].a[1]; end;\n"
     "var r: TR; x: TRA;\nbegin r.a[0] := 1; r.a[1] := 2; r.a[2] := 3; r.n := 10; WriteLn(RS(r));\n"
     "  x[0].n := 5; x[2].a[1] := 6; WriteLn(RA(x)); end.",
     "16\n11\n"},
    {"ManyArgumentsInOneCall",
     "type T3 = array[0..2] of Byte; TS = array[0..2] of string;\n"
     "function F(a: T3; s: TS; b: T3; n: Integer): string;\n"
     "begin Result := IntToStr(a[2] + b[0] + n) + s[1]; end;\n"
     "var a, b: T3; s: TS;\nbegin a[2] := 1; b[0] := 2; s[1] := 'x'; WriteLn(F(a, s, b, 4), F(b, s, a, 0)); end.",
     "7x0x\n"},
};

INSTANTIATE_TEST_SUITE_P(StaticArrayPrograms, UserProgram, ::testing::ValuesIn(kStaticArrayPrograms), ParamName);

// ---------------------------------------------------------------------------
// Self-referencing types: a linked list compiles and runs, and every type on
// a cycle has a finite display text.

const TProgram kLinkedListPrograms[] = {
    {"NewAndDispose",
     "type PNode = ^TNode; TNode = record Value: Integer; Next: PNode; end;\n"
     "var n: PNode;\nbegin New(n); n^.Value := 5; n^.Next := nil; WriteLn(n^.Value, ' ', n^.Next = nil); Dispose(n); "
     "end.",
     "5 True\n"},
    {"AddressOfARecord",
     "type PNode = ^TNode; TNode = record Value: Integer; Next: PNode; end;\n"
     "var n: PNode; t: TNode;\nbegin t.Value := 42; t.Next := nil; n := @t; WriteLn(n^.Value); n^.Value := 1; "
     "WriteLn(t.Value); end.",
     "42\n1\n"},
    {"ThreeNodesWalkedAndFreed",
     "type PNode = ^TNode; TNode = record Value: Integer; Next: PNode; end;\n"
     "var head, p, q: PNode; i: Integer;\n"
     "begin head := nil;\n"
     "  for i := 1 to 3 do begin New(p); p^.Value := i * 10; p^.Next := head; head := p; end;\n"
     "  p := head; while p <> nil do begin Write(p^.Value, ' '); p := p^.Next; end; WriteLn;\n"
     "  while head <> nil do begin q := head^.Next; Dispose(head); head := q; end; WriteLn(head = nil); end.",
     "30 20 10 \nTrue\n"},
    {"RecordsPointingAtEachOther",
     "type PA = ^TA; PB = ^TB; TA = record b: PB; n: Integer; end; TB = record a: PA; s: string; end;\n"
     "var a: TA; b: TB;\nbegin a.b := @b; b.a := @a; a.n := 3; b.s := 'x'; WriteLn(a.b^.a^.n, b.a^.b^.s); end.",
     "3x\n"},
    {"SelfPointerAndArrayOfPointers",
     "type PSelf = ^TSelf; TSelf = record me: PSelf; v: Byte; end; TArr = array[0..2] of PSelf;\n"
     "var s: TSelf; arr: TArr;\nbegin s.me := @s; s.v := 9; arr[1] := @s; WriteLn(s.me = @s, ' ', arr[1]^.me^.v); "
     "end.",
     "True 9\n"},
    {"NodeWithNilNextPrints",
     "type PNode = ^TNode; TNode = record Value: Integer; Next: PNode; end;\n"
     "var t: TNode;\nbegin t.Value := 1; t.Next := nil; WriteLn(t); end.",
     "{Value = 1, Next = nil}\n"},
};

// ThreeNodesWalkedAndFreed inserts at the head, so 10, 20, 30 are read back as 30, 20, 10, with a
// space after the last one. When freeing, it saves Next in q before Dispose, since the node must
// not be read afterwards.
INSTANTIATE_TEST_SUITE_P(LinkedLists, UserProgram, ::testing::ValuesIn(kLinkedListPrograms), ParamName);

// Type is the name looked up in the compiled program, and Text is the complete string that
// GetAsString has to return for it.
struct TTypeText {
  const char* Type;
  const char* Text;
};

// Printing, comparing and copying all walk a type's parts, and on these types a walk that follows
// pointers without a stop would never return. The loop does all three for each listed type; the
// last lines then make sure that the rule which ends the walk does not make two different lists
// equal.
TEST(SelfReferencingTypes, DisplayTextsAreFiniteAndEqualThemselves) {
  // PNode names TNode before it is declared, and TA and TB reach each other through pointers, so
  // the cycles have lengths one and two. TPlain lies on no cycle and serves as the contrast.
  auto c = NewScriptCompiler(
      "type PNode = ^TNode; TNode = record Value: Integer; Next: PNode; end;\n"
      "  PNode2 = ^TNode2; TNode2 = record Value: Integer; Next: PNode2; end;\n"
      "  PA = ^TA; PB = ^TB; TA = record b: PB; n: Integer; end; TB = record a: PA; end;\n"
      "  PSelf = ^TSelf; TSelf = record me: PSelf; end; TArr = array[0..2] of PNode;\n"
      "  TPlain = record x: Integer; end; PPlain = ^TPlain;\n"
      "begin end.",
      "t.p");
  c->Compile(false);
  // A pointer to a record on a cycle shows the record's name, which is what ends the text. PPlain
  // points to a record outside any cycle and has it spelled out in full. The bracketed numbers are
  // field offsets: in TNode the Int32 at 0 takes four bytes, yet the pointer after it starts at 8.
  const TTypeText expected[] = {
      {"TNode", "record [0]Value: Int32; [8]Next: ^TNode; end"},
      {"PNode", "^TNode"},
      {"TNode2", "record [0]Value: Int32; [8]Next: ^TNode2; end"},
      {"TA", "record [0]b: ^TB; [8]n: Int32; end"},
      {"TB", "record [0]a: ^TA; end"},
      {"TSelf", "record [0]me: ^TSelf; end"},
      {"TArr", "array [0..2] of ^TNode"},
      {"PPlain", "^record [0]x: Int32; end"},
  };
  for (const TTypeText& e : expected) {
    // The cast gives null both for a name that was not found and for a declaration that is not a
    // type. The ASSERT below then ends the test before t is used.
    auto* t = dynamic_cast<TZaroType*>(c->GetDeclarationNoWith(e.Type, false));
    ASSERT_NE(t, nullptr) << e.Type;
    EXPECT_EQ(t->GetAsString(), e.Text) << e.Type;
    EXPECT_TRUE(t->Equals(t, false)) << e.Type;
    EXPECT_TRUE(t->Equals(t, true)) << e.Type;
    // CreateCopy hands over a new object that the test owns. A deep copy of a cyclic type has to
    // come to an end too, and has to be equal to its original.
    std::unique_ptr<TZaroType> copy(t->CreateCopy(true));
    EXPECT_EQ(copy->GetAsString(), t->GetAsString()) << e.Type;
    EXPECT_TRUE(t->Equals(copy.get(), true)) << e.Type;
  }
  // Both names are in the table above, where a failed lookup would already have ended the test, so
  // neither pointer is null here.
  auto* n1 = dynamic_cast<TZaroType*>(c->GetDeclarationNoWith("TNode", false));
  auto* n2 = dynamic_cast<TZaroType*>(c->GetDeclarationNoWith("TNode2", false));
  // The two records have the same field names, offsets and value type and differ in the record
  // that Next points to. Equality therefore has to take account of the pointer's target even
  // though it does not expand it.
  EXPECT_FALSE(n1->Equals(n2, true));
  EXPECT_FALSE(n1->CompatibleWith(n2));
}

// ---------------------------------------------------------------------------
// Strings inside structures print as text: the type named "string" is a copy
// of AnsiString, and every copy keeps the concrete class of its original.

const TProgram kDisplayPrograms[] = {
    {"RecordWithAStringField",
     "type TR = record Name: string; Qty: Integer; end;\nvar r: TR; s: string;\n"
     "begin r.Name := 'bolt'; r.Qty := 12; WriteLn(r); s := 'hello'; WriteLn(s); WriteLn(ToString(r)); end.",
     "{Name = bolt, Qty = 12}\nhello\n{Name = bolt, Qty = 12}\n"},
    {"ArraysOfStrings",
     "var a: array[0..1] of string; d: array of string; s: string;\n"
     "begin a[0] := 'x'; a[1] := 'yz'; WriteLn(a); SetLength(d, 3); d[0] := 'p'; d[2] := 'q'; WriteLn(d);\n"
     "  s := 'after'; WriteLn(s); end.",
     "[x, yz]\n[p, , q]\nafter\n"},
    {"NestedArraysAndAliases",
     "type TName = string; TN = record Tag: TName; Vals: array[0..1] of Integer; Words: array of string; end;\n"
     "var n: TN; m: array[0..1] of array[0..1] of string; rs: array[0..1] of TN;\n"
     "begin n.Tag := 'nut'; n.Vals[0] := 1; n.Vals[1] := 2; SetLength(n.Words, 2); n.Words[0] := 'a';\n"
     "  n.Words[1] := 'bc'; WriteLn(n); m[0][0] := 'a'; m[1][1] := 'd'; WriteLn(m); rs[1].Tag := 't'; WriteLn(rs); "
     "end.",
     "{Tag = nut, Vals = [1, 2], Words = [a, bc]}\n[[a, ], [, d]]\n"
     "[{Tag = , Vals = [0, 0], Words = []}, {Tag = t, Vals = [0, 0], Words = []}]\n"},
    {"WideAndUnicodeStringFields",
     "type TW = record w: WideString; u: UnicodeString; end;\nvar w: TW;\n"
     "begin w.w := 'wide'; w.u := 'uni'; WriteLn(w); end.",
     "{w = wide, u = uni}\n"},
};

// Strings print without quotes, so an unassigned element shows as nothing between its separators:
// d[1] gives "[p, , q]", and m with just two corners set gives "[[a, ], [, d]]". In rs the
// untouched first record prints empty strings, zeros and an empty list.
INSTANTIATE_TEST_SUITE_P(Display, UserProgram, ::testing::ValuesIn(kDisplayPrograms), ParamName);

// A class that inherits CreateCopy instead of overriding it could return an object of its parent
// class whose text and base type still match. Comparing the dynamic classes catches that, for
// shallow and deep copies alike.
TEST(TypeCopies, KeepTheConcreteClassOfEveryBaseType) {
  // Compile is not called: the base types are already there once the compiler object exists.
  auto c = NewScriptCompiler("begin end.", "t.p");
  for (std::size_t i = 0; i < kZaroBaseTypeCount; ++i) {
    TZaroType* t = c->GetBaseType(static_cast<EZaroBaseType>(i));
    // An enumerator may have no type object behind it, and there is then nothing to copy.
    if (t == nullptr) continue;
    for (bool deep : {false, true}) {
      std::unique_ptr<TZaroType> copy(t->CreateCopy(deep));
      // Applied to the dereferenced pointers, typeid gives the class of the actual object, not the
      // TZaroType of the pointer.
      EXPECT_EQ(typeid(*copy), typeid(*t)) << t->GetAsString();
      EXPECT_EQ(copy->GetAsString(), t->GetAsString());
      EXPECT_EQ(copy->BaseType(), t->BaseType());
      EXPECT_TRUE(copy->Equals(t, false)) << t->GetAsString();
    }
  }
}

// Does the same for types that a program declares. These exist only after Compile, and they
// include plain aliases such as TName and TAlias.
TEST(TypeCopies, KeepTheConcreteClassOfDeclaredTypes) {
  auto c = NewScriptCompiler(
      "type TName = string; TWide = WideString; TUni = UnicodeString; TShort = string[20];\n"
      "  TRec = record a: Integer; s: string; end; TUn = union a: Integer; d: Double; end;\n"
      "  TSa = array[1..3] of Byte; TDa = array of string; TEn = (red, green); TSub = 2..9;\n"
      "  TSet = set of TEn; TPtr = ^Integer; TProc = procedure(x: Integer); TFunc = function: string;\n"
      "  TAlias = TRec;\n"
      "begin end.",
      "t.p");
  c->Compile(false);
  // This list has to follow the declarations above. A name that the source lacks fails the ASSERT,
  // but a new declaration left out of the list goes unchecked.
  for (const char* name : {"TName", "TWide", "TUni", "TShort", "TRec", "TUn", "TSa", "TDa", "TEn", "TSub", "TSet",
                           "TPtr", "TProc", "TFunc", "TAlias"}) {
    auto* t = dynamic_cast<TZaroType*>(c->GetDeclarationNoWith(name, false));
    ASSERT_NE(t, nullptr) << name;
    for (bool deep : {false, true}) {
      // The copy is destroyed at the end of each pass, so the deep pass also needs the original to
      // be usable after its shallow copy is gone.
      std::unique_ptr<TZaroType> copy(t->CreateCopy(deep));
      EXPECT_EQ(typeid(*copy), typeid(*t)) << name;
      EXPECT_EQ(copy->GetAsString(), t->GetAsString()) << name;
      EXPECT_TRUE(copy->Equals(t, false)) << name;
    }
  }
}

// ---------------------------------------------------------------------------
// Halt ends the run the way a chain request does: the machine releases its
// frames and returns, and the exit code waits in the run context for the
// host.  Error positions inside the core routines written in the script
// language name the user's nearest call.  The server has neither the Halt
// routine nor source positions: these run in the interpreter's layout only.

struct THaltRun {
  std::string Out;
  std::string Error;
  // A run without Halt leaves -1, so -1 stands apart from the exit code 0 of Halt(0).
  int32_t HaltCode = -1;
};

// Unlike CompileAndRun, this creates the compiler outside the try block, because the exit code is
// read from it after the run, whether or not an exception was caught.
THaltRun RunForHalt(const std::string& Src) {
  THaltRun r;
  auto c = NewScriptCompiler(Src, "t.p");
  std::fflush(stdout);
  testing::internal::CaptureStdout();
  try {
    c->Compile(false);
    c->SetDoContinue(bTrue);
    RunCode(*c, c->Emitter()->Code(), static_cast<std::size_t>(c->Emitter()->CodeLen()));
  } catch (const Exception& e) {
    r.Error = e.Message();
  }
  std::fflush(stdout);
  r.Out = testing::internal::GetCapturedStdout();
  r.HaltCode = c->HALTCODE;
  return r;
}

TEST(HaltRoutine, EndsTheRunThroughTheFrameRelease) {
  if (!EngineKeepsPositions()) {
    // The server has no Halt routine: its Halt is the intrinsic, without an
    // exit code.
    const THaltRun r = RunForHalt("begin Write('a'); Halt(3); WriteLn('b'); end.");
    EXPECT_NE(r.Error.find("Too many parameters found"), std::string::npos) << r.Error;
    // Empty and not "a": the call is refused during compilation, so the Write before it does not
    // run either.
    EXPECT_EQ(r.Out, "");
    EXPECT_EQ(r.HaltCode, -1);
    return;
  }
  // In the nested case Middle writes "m" and Stop writes "x7" while strings and a dynamic array
  // are live in both frames. The try case shows that Halt is not an exception: it passes both
  // handlers, and Error stays empty in all the cases.
  struct {
    const char* Name;
    const char* Source;
    const char* Out;
    int32_t Code;
  } const cases[] = {
      {"main program", "begin Write('a'); Halt(3); WriteLn('b'); end.", "a", 3},
      {"zero", "begin Halt(0); WriteLn('b'); end.", "", 0},
      {"nested routines with managed locals",
       "procedure Stop(code: Word); var s: string; a: array of string;\n"
       "begin s := 'x' + IntToStr(code); SetLength(a, 2); a[1] := s; Write(a[1]); Halt(code); WriteLn('no'); end;\n"
       "procedure Middle; var t: string; begin t := 'm'; Write(t); Stop(7); WriteLn('no'); end;\n"
       "begin Middle; WriteLn('no'); end.",
       "mx7", 7},
      {"inside try blocks: no finally and no except part runs",
       "begin try try Write('t'); Halt(4); finally WriteLn('f'); end; except WriteLn('e'); end; WriteLn('no'); end.",
       "t", 4},
  };
  for (const auto& t : cases) {
    THaltRun r = RunForHalt(t.Source);
    EXPECT_EQ(r.Error, "") << t.Name;
    EXPECT_EQ(r.Out, t.Out) << t.Name;
    EXPECT_EQ(r.HaltCode, t.Code) << t.Name;
  }
  // The counterpart to the "zero" case: with no Halt the code keeps its initial -1, so a 0 there
  // must have come from Halt itself.
  EXPECT_EQ(RunForHalt("begin WriteLn('x'); end.").HaltCode, -1);
}

// In the interpreter, at the user's nearest position; the server's code
// keeps no positions, so its message names none.
TEST(CoreRoutineErrors, ReportTheUsersNearestPosition) {
  // The length is 2^62 - 1, and at 8 bytes an element that makes 2^65 - 8 bytes, more than 64 bits
  // can count. The allocation has to be refused, not attempted with a wrapped size.
  THaltRun r = RunForHalt(
      "var a: array of Int64;\n"
      "procedure Grow(n: Int64);\n"
      "begin\n"
      "  SetLength(a, n);\n"
      "end;\n"
      "begin\n"
      "  WriteLn('growing');\n"
      "  Grow(4611686018427387903);\n"
      "end.");
  EXPECT_EQ(r.Out, "growing\n");
  EXPECT_EQ(r.Error, EngineKeepsPositions() ? "Runtime error: \"Out of memory\" at line 4, column 3 in file \"t.p\""
                                            : "Runtime error: \"Out of memory\"");
}

}  // namespace
}  // namespace vantrel
