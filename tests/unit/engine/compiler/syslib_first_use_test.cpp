// The system library's types given as text are declared on the first
// search for one of their names (an enumeration's members included).  A
// script, or a host before the compile, that declares such a name meets
// the library's declaration as when every row was registered before the
// script: the same error at the same place, the same shadowing, the same
// values.
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>

#include "base_definitions_run_util.h"

namespace vantrel::test {
namespace {

struct TFirstUseCase {
  const char* Name;
  const char* Source;
  const char* Out;    // the whole output
  const char* Error;  // the whole engine error, "" for none
  std::function<void(TZaroCompiler&)> Declare = {};
};

// The host declares Name before the compile, as a constant.
std::function<void(TZaroCompiler&)> HostConstant(const char* Name) {
  return [Name](TZaroCompiler& C) { C.AddGlobalVar(int32_t{1}, Name)->SetConstant(true); };
}

class SyslibFirstUseTest : public ::testing::TestWithParam<TFirstUseCase> {};

TEST_P(SyslibFirstUseTest, AsIfDeclaredBeforeTheScript) {
  const TFirstUseCase& t = GetParam();
  const TRunResult r = CompileRun(t.Source, kKq2Options, t.Declare);
  EXPECT_EQ(r.Error, t.Error);
  EXPECT_EQ(r.Out, t.Out);
}

const TFirstUseCase kCases[] = {
    // A global declaration of a library name, never named before: the
    // declaration's own search brings the library's in first.
    {"global type", "type TBox = Int32;\nbegin end.", "",
     "Duplicate declaration \"TBox\" at line 1, column 6 in file \"t.p\""},
    {"global variable", "var Text: Int32;\nbegin end.", "",
     "Duplicate declaration \"Text\" at line 1, column 16 in file \"t.p\""},
    {"global constant named as a member", "const rfIgnoreCase = 1;\nbegin end.", "",
     "Duplicate declaration \"rfIgnoreCase\" at line 1, column 23 in file \"t.p\""},
    {"member of a script enumeration", "type TE = (teA, rfReplaceAll);\nbegin end.", "",
     "Duplicate declaration \"rfReplaceAll\" at line 1, column 17 in file \"t.p\""},
    {"routine named as a type", "procedure TBoxArray; begin end;\nbegin end.", "",
     "Duplicate declaration \"TBoxArray\" at line 1, column 20 in file \"t.p\""},
    {"routine named as a member", "function rfIgnoreCase: Int32; begin Result := 1; end;\nbegin end.", "",
     "Duplicate declaration \"rfIgnoreCase\" at line 1, column 29 in file \"t.p\""},
    {"label", "label TMethod;\nbegin end.", "", "Duplicate declaration \"TMethod\" at line 2, column 1 in file \"t.p\""},
    {"global after a local one",
     "procedure P; type TBox = Int32; begin WriteLn(SizeOf(TBox)); end;\ntype TBox = Int8;\nbegin P; end.", "",
     "Duplicate declaration \"TBox\" at line 2, column 6 in file \"t.p\""},
    // Local declarations and fields hide the library's names there only.
    {"local type and variable",
     "procedure P; type TBox = Int8; var rfIgnoreCase: Int32;\n"
     "begin rfIgnoreCase := 3; WriteLn(SizeOf(TBox), ' ', rfIgnoreCase, ' ', SizeOf(system.TBox)); end;\n"
     "begin P; WriteLn(SizeOf(TBox), ' ', rfIgnoreCase); end.",
     "1 3 16\n16 rfIgnoreCase\n", ""},
    {"local enumeration with a member's name",
     "procedure P; type TE = (rfReplaceAll, rfX); begin WriteLn(Ord(rfReplaceAll), ' ', rfX); end;\n"
     "begin P; WriteLn(Ord(rfReplaceAll), ' ', rfReplaceAll, ' ', Succ(rfReplaceAll)); end.",
     "0 rfX\n0 rfReplaceAll rfIgnoreCase\n", ""},
    {"field in a with block",
     "type TR = record TBox: Int32; end; var rec: TR;\n"
     "begin with rec do begin TBox := 5; WriteLn(TBox); end; WriteLn(SizeOf(TBox)); end.",
     "5\n16\n", ""},
    // Types of the script over the library's, which bring in what they name.
    {"types over library types",
     "type TMine = TBox; TMyArr = array of TStringArray; var m: TMine; a: TMyArr;\n"
     "begin SetLength(a, 1); SetLength(a[0], 2); a[0][1] := 'x'; m.X1 := 2; WriteLn(m, a); end.",
     "{X1 = 2, Y1 = 0, X2 = 0, Y2 = 0}[[, x]]\n", ""},
    {"set and enumeration",
     "begin WriteLn(TReplaceFlags([rfReplaceAll]), ' ', Low(TReplaceFlagsItems), ' ', SizeOf(TReplaceFlags)); end.",
     "[rfReplaceAll] rfReplaceAll 4\n", ""},
    // A name the host declared before the compile: the library's row that
    // declares it too registers with the library, and fails there, whether
    // the script names it or not.
    {"host constant named as a member", "begin WriteLn(1); end.", "",
     "Duplicate declaration \"rfIgnoreCase\" at line 1, column 37 in file \"!addGlobalType::TReplaceFlagsItems\"",
     HostConstant("rfIgnoreCase")},
    {"host constant named as a type", "begin WriteLn(1); end.", "",
     "Duplicate declaration \"TBox\" at line 1, column 1 in file \"!addGlobalType::TBox\"", HostConstant("TBox")},
};

INSTANTIATE_TEST_SUITE_P(Cases, SyslibFirstUseTest, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string n = info.param.Name;
  for (char& ch : n)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return n;
});

}  // namespace
}  // namespace vantrel::test
