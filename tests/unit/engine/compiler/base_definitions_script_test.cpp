// Scripts over the base definitions that show what the intrinsics compile
// to: sizes, bounds and ordinals, the flow intrinsics, labels and jumps,
// the method-kind test, predefined words, the to-string overloads, the core
// routines with every option off and the first system library rows.
#include <gtest/gtest.h>

#include <cctype>
#include <clocale>
#include <string>

#include "base_definitions_run_util.h"
#include "engine/base/engine_layout.h"

namespace vantrel::test {
namespace {

// Out is compared even where an error is expected, so it then holds what the script wrote before
// it stopped: "goto outside the code" prints a and a line end first, while a script that fails
// before it runs has an empty Out.
struct TScriptCase {
  const char* Name;
  const char* Source;
  const char* Out;    // the whole output
  const char* Error;  // text within the engine error, "" for none
};

void Check(const TScriptCase& t, const TRunResult& r) {
  EXPECT_EQ(r.Out, t.Out) << t.Name;
  // An empty Error demands that no error came at all. It needs a branch of its own, because a
  // search for the empty string succeeds in every text and would let any error pass.
  if (*t.Error == '\0') {
    EXPECT_EQ(r.Error, "") << t.Name;
  } else {
    EXPECT_NE(r.Error.find(t.Error), std::string::npos) << t.Name << ": " << r.Error;
  }
}

class IntrinsicScriptTest : public ::testing::TestWithParam<TScriptCase> {};

// The option set replaces the compiler's own base options and current options before the compile.
// It has assertions switched on, which is why "assert on" needs no directive and "assert off"
// turns them off in its source.
TEST_P(IntrinsicScriptTest, Kq2Options) { Check(GetParam(), CompileRun(GetParam().Source, kKq2Options)); }

// Script text reading a dynamic array's header: its count and high index.
#define COUNT_OF(v) "PLargeInt(PtrUInt(Pointer(" v ")) - 16)^"
// The header takes the 16 bytes before the first element, with the count at -16 and the high index
// at -8. The argument must be a string literal, since it is joined to its neighbours by literal
// concatenation, and the script array must not be empty: an empty one is nil and has no header to
// read.
#define HIGH_OF(v) "PLargeInt(PtrUInt(Pointer(" v ")) - 8)^"

// Some expected values need working out. In "sizeof" alignment 8 moves b to offset 8, so S takes
// 16 bytes. In "succ pred" 4096 is 0x1000, and two Int32 steps of 4 bytes give 0x1008. In "print
// escapes" the digits after \x are decimal: 65 and 66 print A and B. In "assert on" Count raises n
// to 1, so the test for 2 fails with "n is 1". In "array headers" b := a lifts the count to 2, and
// SetLength(b, 5) gives b a block of its own, so both counts read 1.
const TScriptCase kIntrinsicCases[] = {
    // Sizes and bounds.
    {"sizeof", "type R = record a: UInt8; b: Int64; end;\n{$ALIGN 8}\ntype S = record a: UInt8; b: Int64; end;\n"
               "begin WriteLn(SizeOf(Int64), ' ', SizeOf(S)); end.",
     "8 16\n", ""},
    {"low high of types",
     "type TColor = (red, green, blue);\n"
     "begin WriteLn(Low(Int8), ' ', High(Int8), ' ', Low(TColor), ' ', High(TColor)); end.",
     "-128 127 red blue\n", ""},
    {"static array bounds", "var s: array[5..10] of Int32; begin WriteLn(High(s), ' ', Length(s), ' ', Low(s)); end.",
     "10 6 5\n", ""},
    {"string lengths",
     "var t: AnsiString; w: WideString; u: UnicodeString; ss: ShortString;\n"
     "begin t := 'abc'; w := 'ab'; u := 'abcd'; ss := 'abc';\n"
     "WriteLn(High(t), Length(t), High(w), Length(w), High(u), Length(u), High(ss), Length(ss), Low(t)); end.",
     "332244331\n", ""},
    {"empty string lengths", "var t: AnsiString; begin WriteLn(High(t), ' ', Length(t)); end.", "0 0\n", ""},
    {"dynamic array lengths",
     "var a: array of Int32;\n"
     "begin WriteLn(High(a), ' ', Length(a)); SetLength(a, 3); WriteLn(High(a), ' ', Length(a)); end.",
     "-1 0\n2 3\n", ""},
    {"succ pred", "type TColor = (red, green, blue); var p: ^Int32; q: Pointer;\n"
                  "begin p := Pointer(4096); q := Succ(p, 2); WriteLn(Succ('a'), ' ', Pred(green), ' ', q); end.",
     "b red 0x1008\n", ""},
    {"ordinals", "var bo: Boolean; begin bo := True; WriteLn(intlOrd(bo), ' ', intlOrd(True)); end.",
     "1 1\n", ""},
    {"inc dec", "var i: Int32; begin i := 10; intlInc(i); WriteLn(i); intlDec(i, 5); WriteLn(i); end.", "11\n6\n", ""},
    // Assertions: without the option the condition is not even evaluated.
    {"assert off",
     "var n: Int32; function Count: Boolean; begin n := n + 1; Result := True; end;\n"
     "begin n := 0; {$ASSERTIONS OFF} Assert(Count); Assert(False, 'no'); WriteLn(n); end.",
     "0\n", ""},
    {"assert on",
     "var n: Int32; function Count: Boolean; begin n := n + 1; Result := True; end;\n"
     "begin n := 0; Assert(Count); WriteLn(n); Assert(n = 2, 'n is ' + ToStr(n)); end.",
     "1\n", "Assertion failure: n is 1"},
    // Exit and the flow of finally parts.
    {"exit in routine runs finally",
     "procedure P; begin try Exit; finally WriteLn('f'); end; WriteLn('no'); end; begin P; WriteLn('after'); end.",
     "f\nafter\n", ""},
    {"exit value", "function F(x: Int32): Int32; begin Exit(x + 1); end; begin WriteLn(F(1)); end.", "2\n", ""},
    {"break through try",
     "var i: Int32; begin for i := 1 to 5 do try if i = 2 then Break; finally Write(i); end; WriteLn; end.",
     "12\n", ""},
    {"continue through try",
     "var i: Int32; begin for i := 1 to 3 do try if i = 2 then Continue; Write('b', i); finally Write('f', i); end; "
     "WriteLn; end.",
     "b1f1f2b3f3\n", ""},
    {"exit main", "begin try WriteLn('a'); Exit; finally WriteLn('f'); end; WriteLn('no'); end.", "a\nf\n", ""},
    // Labels, jumps and the method-kind test.
    {"goto native routine", "begin goto @Assigned; end.", "", "Invalid label"},
    {"goto integer", "var i: Int32; begin i := 0; goto i; end.", "", "Invalid label"},
    {"goto outside the code", "var p: Pointer; begin p := Pointer(1 shl 40); WriteLn('a'); goto p; end.", "a\n",
     "Invalid jump"},
    {"goto nil", "var p: Pointer; begin p := nil; goto p; end.", "", "Invalid jump"},
    {"is script method of a script routine",
     "var m: procedure; n: Int32; procedure Q; begin WriteLn('q'); end;\n"
     "begin n := 0; m := @Q; m; WriteLn(IsScriptMethod(@m)); end.",
     "q\nTrue\n", ""},
    {"is script method of a native",
     "var m: procedure(Ex: string); begin m := @RaiseException; WriteLn(IsScriptMethod(@m)); end.", "False\n", ""},
    {"is script method of a value", "begin WriteLn(IsScriptMethod(5)); end.", "", "Invalid condition"},
    {"raise without parentheses", "begin try raise 'x'; except WriteLn('caught'); end; end.", "caught\n", ""},
    // Output forms.
    {"write forms", "begin Write(1, 'a', 2.5); WriteLn; WriteLn 5; WriteLn(ToStr('n=', 42, ' ok=', True)); end.",
     "1a2.5\n5\nn=42 ok=True\n", ""},
    {"writeln alone", "begin WriteLn; if True then WriteLn else WriteLn('no'); end.", "\n\n", ""},
    {"write alone", "begin Write; end.", "", "Wrong number of parameters found, expected 1"},
    {"print escapes", "begin Print('a\\tb\\x65\\x66\\n'); end.", "a\tbAB\n", ""},
    {"record and pointer texts",
     "type TR = record a: Int32; end; var r: TR; x: Pointer; begin r.a := 1; x := nil; WriteLn(r, x); end.",
     "{a = 1}nil\n", ""},
    // Predefined words and the system namespace.
    {"defines",
     "begin\n{$ifdef VANTREL}Write('V');{$endif}{$ifdef KQC}Write('K');{$endif}{$ifdef LINUX}Write('L');{$endif}"
     "{$ifdef UNIX}Write('U');{$endif}{$ifdef CPU64}Write('6');{$endif}{$ifdef X86_64}Write('X');{$endif}"
     "{$ifdef LITTLEENDIAN}Write('E');{$endif}{$ifdef OPENSSL}Write('O');{$endif}{$ifdef ASPELL}Write('A');{$endif}"
     "{$ifdef Zaro_Unicode}Write('Z');{$endif}{$ifdef RANGECHECKS_ON}Write('R');{$endif}"
     "{$ifdef BRELVOX}Write('B');{$endif}WriteLn; end.",
     EngineKeepsPositions() ? "VKLU6XEOAZR\n" : "VKLU6XEOAZRB\n", ""},
    {"system namespace", "begin WriteLn(system.MaxInt); end.", "2147483647\n", ""},
    {"unknown in system", "begin WriteLn(system.Nope); end.", "", "Unknown declaration \"Nope\""},
    {"tostring by index", "var x: Int32; begin x := 5; WriteLn(ToString[5](x)); end.", "5\n", ""},
    {"tostring of wide text",
     "var c: WideChar; w: WideString; begin c := WideChar(8364); w := c; WriteLn(c, w, ToStr(w)); end.",
     "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\n", ""},
    // The core array routines, with the block header read back.
    {"array headers",
     "var a, b: array of Int32;\n"
     "begin SetLength(a, 3); WriteLn(" COUNT_OF("a") ", ' ', " HIGH_OF("a") ", ' ', a[0] + a[1] + a[2]);\n"
     "a[0] := 1; a[1] := 2; a[2] := 3; b := a; WriteLn(" COUNT_OF("a") ");\n"
     "SetLength(b, 5); b[0] := 9; WriteLn(" COUNT_OF("a") ", ' ', " COUNT_OF("b") ", ' ', a, ' ', b);\n"
     "b := a; Delete(b, 0, 1); WriteLn(a, ' ', b, ' ', " COUNT_OF("a") ");\n"
     "b := a; Insert(b, b, 1); WriteLn(a, ' ', b);\n"
     "b := a; Delete(b, 5, 1); Delete(b, -1, 1); WriteLn(a, ' ', b);\n"
     "SetLength(a, 0); SetLength(b, -1); WriteLn(Pointer(a) = nil, ' ', Pointer(b) = nil); end.",
     "1 2 0\n2\n1 1 [1, 2, 3] [9, 2, 3, 0, 0]\n[1, 2, 3] [2, 3] 1\n[1, 2, 3] [1, 1, 2, 3, 2, 3]\n[1, 2, 3] [2, 3]\n"
     "True True\n",
     ""},
    // First rows of the system library.
    {"boolean constants",
     "begin WriteLn(intlOrd(On), ' ', intlOrd(Yes), ' ', intlOrd(False), ' ', intlOrd(Off), ' ', intlOrd(No), ' ',\n"
     "SizeOf(On), ' ', SizeOf(No)); end.",
     "1 1 0 0 0 4 4\n", ""},
    {"text constants",
     "begin Write(LineEnding);\n"
     "WriteLn(DirectorySeparator, PathSeparator, ' ', fmClosed, ' ', fmAppend, ' ', MinLongint); end.",
     "\n// 55216 55220 -2147483648\n", ""},
    {"sizes",
     "begin WriteLn(SizeOf(BFile), ' ', SizeOf(TMethod), ' ', SizeOf(Point2D), ' ', SizeOf(Triangle), ' ', "
     "SizeOf(HModule), ' ', SizeOf(SizeInt), ' ', SizeOf(Cardinal)); end.",
     "32784 16 8 24 8 8 4\n", ""},
    {"assign a constant", "begin True := False; end.", "", "Target cannot be assigned to"},
};

INSTANTIATE_TEST_SUITE_P(Scripts, IntrinsicScriptTest, ::testing::ValuesIn(kIntrinsicCases),
                         [](const auto& info) {
                           std::string n = info.param.Name;
                           // Test names may hold only letters, digits and underscores, so "low
                           // high of types" becomes low_high_of_types. Names must stay unique
                           // after this step: two cases that differ only in spaces or signs would
                           // collide. The cast matters because isalnum is undefined for negative
                           // char values.
                           for (char& ch : n)
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           return n;
                         });

// The core routines carry their own switches: with every option off the
// array routines and the output of arrays still work.
TEST(CoreRoutinesWithoutOptions, ArraysStillWork) {
  // The empty option set at the end is not the same as leaving the argument out: without it the
  // compiler keeps the options it was built with, while an empty set overwrites them.
  TRunResult r = CompileRun(
      "var a: array of Int32; i, v: Int32;\n"
      "begin SetLength(a, 3); for i := 0 to 2 do a[i] := i + 1; v := 9; Insert(v, a, 1); WriteLn(a, ' ', Copy(a, 2));\n"
      "Delete(a, 0, 1); WriteLn(a); SetLength(a, 0); WriteLn(a); end.",
      ECompilerOptionsSet{});
  EXPECT_EQ(r.Error, "");
  // Inserting 9 at index 1 turns [1, 2, 3] into [1, 9, 2, 3], and Copy from index 2 gives [2, 3].
  // Deleting the first element leaves [9, 2, 3], and length 0 prints as an empty pair of brackets.
  EXPECT_EQ(r.Out, "[1, 9, 2, 3] [2, 3]\n[9, 2, 3]\n[]\n");
}

// Nothing on the way from a script's numbers to its output reads the
// locale: a German one (decimal comma) changes no byte.
TEST(OutputWithoutLocale, GermanLocaleChangesNothing) {
  // The script mixes the float types, Currency, exponent forms, a wide character and the
  // formatting routines, so that each way from a number to text is tried under both locales.
  const char* src =
      "var s: Single; d: Double; e: Extended; c: Currency; w: WideChar;\n"
      "begin s := 0.1; d := 1 / 3; e := 2.5; c := -0.0001; w := WideChar(8364);\n"
      "WriteLn(s, ' ', d, ' ', e, ' ', c, ' ', 1.0E20, ' ', 1.0E-5, ' ', w);\n"
      "WriteLn(FloatToStr(3.14159, 10, 2), ' ', FloatToCommaStr(1234567.5, 10, 1), ' ', CurrToStr(1.5)); end.";
  // Floats print with up to 15 significant digits. The Single nearest to 0.1 is about
  // 0.10000000149011612, which shows as 0.100000001490116, while the Double 1 / 3 shows fifteen
  // threes. Character 8364 is 0x20AC, the bytes E2 82 AC in UTF-8.
  const std::string want =
      "0.100000001490116 0.333333333333333 2.5 -0.0001 1E20 1E-5 \xE2\x82\xAC\n"
      "3.14 1,234,567.5 1.5\n";
  // This run comes before setlocale, so the process still has the locale it started with. It
  // separates a wrong number format from a locale that leaks in.
  const TRunResult plain = CompileRun(src, kKq2Options);
  // setlocale returns null when the system lacks the locale and then changes nothing. Going on
  // would compare two runs under the same locale and prove nothing, so the test stops here.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "the de_DE.UTF-8 locale is not installed";
  // Compile and run both happen under the German locale, so reading literals such as 0.1 from the
  // source is covered along with the output.
  const TRunResult german = CompileRun(src, kKq2Options);
  // The locale belongs to the whole process, so it is put back before the results are compared;
  // later tests in the same binary would otherwise run with a decimal comma.
  std::setlocale(LC_ALL, "C");
  EXPECT_EQ(plain.Error, "");
  EXPECT_EQ(plain.Out, want);
  EXPECT_EQ(german.Out, want);
}

// The interpreter registers a Halt routine, which takes an exit code and
// ends the run at once; the server registers none: the name stays the
// intrinsic, which takes no argument, runs the pending finally parts and
// ends the run, not the process.
TEST(HaltInEachLayout, InterpreterRoutineOrServerIntrinsic) {
  // The same flag decides whether "defines" above expects the extra B, so one source serves both
  // layouts.
  const bool interpreter = EngineKeepsPositions();
  TRunResult r = CompileRun(
      "procedure Stop; begin try WriteLn('stopping'); Halt; WriteLn('no'); finally WriteLn('finally'); end; end;\n"
      "begin Stop; WriteLn('no'); end.",
      kKq2Options);
  // Halt is a normal end in both layouts: it must not surface as an engine error, although it
  // leaves Stop in the middle of a try.
  EXPECT_EQ(r.Error, "");
  // The finally part tells the two apart, since the registered routine skips it and the intrinsic
  // runs it. Neither lets the "no" after Halt or the one in the main block through.
  EXPECT_EQ(r.Out, interpreter ? "stopping\n" : "stopping\nfinally\n");
  r = CompileRun("begin Write('a'); Halt(1); WriteLn('no'); end.", kKq2Options);
  if (interpreter) {
    // A nonzero exit code is not an engine error either; the run just stops after the a.
    EXPECT_EQ(r.Error, "");
    EXPECT_EQ(r.Out, "a");
  } else {
    // The intrinsic has no parameter for the exit code, so the call itself is refused.
    EXPECT_NE(r.Error.find("Too many parameters found"), std::string::npos) << r.Error;
  }
}

}  // namespace
}  // namespace vantrel::test
