// The display unit's surface (every declaration REGISTER_CRT makes, in
// order, against the list typed from the unit's documentation) and the
// constants two units share by name: the unit loaded first keeps its own.
#include "units/display/display_unit.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/base/tokenizer.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/engine_init.h"
#include "engine/types/variables.h"
#include "host/compiler_units.h"
#include "rtl/console.h"
#include "units/shared_names.h"

namespace vantrel {
namespace {

using D = TUnitRow;
using K = EUnitRowKind;

// "Name=Value" words; a trailing "u" marks the LongWord.
constexpr const char* kColours =
    "Black=0 Blink=128u Blue=1 Navy=1 Brown=6 Cyan=3 Teal=3 DarkGray=8 Green=2 LightBlue=9 LightCyan=11 "
    "LightGray=7 Silver=7 LightGreen=10 Lime=10 LightMagenta=13 LightRed=12 Magenta=5 Red=4 Maroon=4 White=15 "
    "Yellow=14";
// Each value is a colour number times 16, so BlueBG is 1 * 16 = 16 and LightGrayBG is 7 * 16 =
// 112. They are kept apart from the colours because Expected gives them the "LongInt?" mark, the
// kind that yields to a name declared earlier.
constexpr const char* kBackgrounds =
    "BlackBG=0 BlueBG=16 GreenBG=32 CyanBG=48 RedBG=64 MagentaBG=80 BrownBG=96 LightGrayBG=112";
// Numbered 0 to 5 without a gap and expected as plain LongInt rows, with no sharing by name.
constexpr const char* kBorders = "NoBorder=0 SingleBorder=1 DoubleBorder=2 DTopSSide=3 STopDSide=4 DTopSSideHang=5";
// The number is the second character of a two-character string constant whose first character is
// 0. Home=71 therefore becomes the expected row "String Key_Home 0 71".
constexpr const char* kKeys =
    "Home=71 Up=72 PgUp=73 Left=75 Right=77 End=79 Down=80 PgDn=81 F1=59 F2=60 F3=61 F4=62 F5=63 F6=64 F7=65 "
    "F8=66 F9=67 F10=68 F11=133 F12=134 Alt_F1=104 Alt_F2=105 Alt_F3=106 Alt_F4=107 Alt_F5=108 Alt_F6=109 "
    "Alt_F7=110 Alt_F8=111 Alt_F9=112 Alt_F10=113 Alt_F11=139 Alt_F12=140";
// Ordered by letter, not by value: the first entry belongs to A (30), the second to B (48), the
// last to Z (44). Expected indexes the list from 0 to 25, so it must keep exactly 26 entries.
constexpr const char* kAltScanCodes = "30 48 46 32 18 33 34 35 23 36 37 38 50 49 24 25 16 19 31 20 22 47 17 45 21 44";

// The order and the spelling both count, because the headers are compared as whole strings: "BYTE"
// and "Byte" are different here. Expected works out from the text whether a header is a procedure
// or a function, so no kind is written beside it.
const char* const kRoutines[] = {
    "CursorOn", "CursorOff", "ClrScr", "ClrEol", "Delay(MS:Word)", "DelLine", "GotoXY(X,Y:Word);overload",
    "GotoXY(XY:Word);overload", "InsLine", "KeyPressed:Boolean", "NoSound", "ReadKey:AnsiChar", "Sound(Hz:Word)",
    "TextBackground(BG:Byte)", "TextColor(FG:Byte)", "WhereX:Byte", "WhereY:Byte", "WhereXY:Word",
    "ScreenWidth:Byte", "ScreenHeight:Byte", "Window(X1,Y1,X2,W2:Byte)", "Color(Const Fg,Bg:Byte)",
    "PipeWrite(S:String)", "PipeWriteUTF8(S:String)", "WriteXY(X,Y:Byte;S:String);overload",
    "WriteXY(X,Y:Byte;I:LongWord);overload", "Ask(Q,M:String;AllowBlank:Boolean;Timeout:Word):String",
    "AskUTF8(Q,M:String;AllowBlank:Boolean;Timeout:Word):String", "Prompt(Msg:String;Timeout:Word)",
    "VxReadKey(VAR Fk:BOOLEAN):CHAR", "VxDelay(MS:Double)", "GoToRC(Row,Col:BYTE)", "EosCol:BYTE", "EosRow:BYTE",
    "EosToRC(Row,Col:BYTE)", "GoToEos", "GetCursor(VAR Cursor:WORD)", "SetCursor(Cursor:WORD)",
    "VxReadAttr(Row,Col:BYTE):BYTE", "VxReadChar(Row,Col:BYTE):CHAR", "VxWrite(Row,Col:BYTE;Attr:INTEGER;S:STRING)",
    "VxWriteC(Row,Col:BYTE;Attr:INTEGER;S:STRING)", "VxAttr(Row,Col,Rows,Cols,Attr:BYTE)",
    "VxFill(Row,Col,Rows,Cols,Attr:BYTE;C:CHAR)", "VxScrollUp(Row,Col,Rows,Cols,BlankAttr:BYTE)",
    "VxScrollDown(Row,Col,Rows,Cols,BlankAttr:BYTE)", "VxClrScr(Attr:Byte;Ch:Char)", "ShadowAttr(Attr:BYTE):BYTE",
    "AddShadow(Row,Col,Rows,Cols:BYTE)", "Box(Row,Col,Rows,Cols,Attr,Border:BYTE;Fill:CHAR)",
    "ExplodeBox(Row,Col,Rows,Cols,Attr,Border:BYTE)", "InKey(VAR Ch:CHAR;VAR Fk:BOOLEAN;VAR Key:KeyType)",
    "InKeyEx(VAR Ch:CHAR;VAR Fk:BOOLEAN;VAR Key:KeyType;Clock:Boolean;ClockAttr:Byte)",
    "InputString(VAR S:ShortSTRING;R,C,L,ML:BYTE;Attr:INTEGER;KeySet:KeySetType):KeyType",
    "InputBool(VAR B:BOOLEAN;R,C:BYTE;Attr:INTEGER;KeySet:KeySetType):KeyType",
    "InputYNAsk(VAR B:Byte;R,C:BYTE;Attr:INTEGER;KeySet:KeySetType):KeyType",
    "InputList(Ws:String;VAR B:Byte;R,C:BYTE;Attr:INTEGER;KeySet:KeySetType):KeyType", "ProcessRGB(S:String)",
};

// One expected declaration as text: "kind name value".
std::string Describe(const D& d) {
  // The kind is part of the text, so a constant with the right name and value but the wrong type
  // still fails the comparison.
  std::ostringstream s;
  switch (d.Kind) {
    case K::ConstLongInt: s << "LongInt " << d.Name << ' ' << d.IntValue; break;
    case K::ConstLongWord: s << "LongWord " << d.Name << ' ' << d.IntValue; break;
    // The question mark sets a shared constant apart from a plain LongInt; without it a row of the
    // wrong kind would compare equal.
    case K::SharedLongInt: s << "LongInt? " << d.Name << ' ' << d.IntValue; break;
    case K::ConstChar: s << "Char " << d.Name << ' ' << d.IntValue; break;
    case K::ConstString:
      s << "String " << d.Name;
      // Characters are printed as numbers, so a leading NUL shows as 0 in a failure message. Going
      // through unsigned char keeps values above 127 positive.
      for (unsigned char c : d.Text) s << ' ' << static_cast<int>(c);
      break;
    case K::HostVariable: s << "var " << d.Name << ':' << d.Text; break;
    case K::Type: s << "type " << d.Name << '=' << d.Text; break;
    case K::Procedure: s << "procedure " << d.Text; break;
    case K::Function: s << "function " << d.Text; break;
    // A row of another kind becomes text that matches nothing in Expected, so it fails the
    // comparison instead of being passed over.
    default: s << "unexpected row " << d.Name << d.Text; break;
  }
  return s.str();
}

// Builds the wanted rows in registration order. The constants come first: 22 colours, 8
// backgrounds, 6 borders, 26 control characters, 32 named keys and two runs of 26 letters, 146 in
// all. Then follow 7 variables, 2 types and 58 routines. Moving a block changes the order the test
// demands.
std::vector<std::string> Expected() {
  std::vector<std::string> e;
  // Splits at any white space, so the space that ends each piece of a joined literal matters:
  // without it two entries would merge into one word.
  auto words = [](const char* list) {
    std::vector<std::string> w;
    std::istringstream in(list);
    for (std::string x; in >> x;) w.push_back(x);
    return w;
  };
  for (const std::string& w : words(kColours)) {
    const auto eq = w.find('=');
    // "Blink=128u" gives "LongWord Blink 128": the u selects the type and is then cut from the
    // value, which is why the length below is one shorter for such a word.
    const bool lw = w.back() == 'u';
    e.push_back(std::string(lw ? "LongWord " : "LongInt ") + w.substr(0, eq) + ' ' +
                w.substr(eq + 1, w.size() - eq - 1 - (lw ? 1 : 0)));
  }
  for (const std::string& w : words(kBackgrounds))
    e.push_back("LongInt? " + w.substr(0, w.find('=')) + ' ' + w.substr(w.find('=') + 1));
  for (const std::string& w : words(kBorders))
    e.push_back("LongInt " + w.substr(0, w.find('=')) + ' ' + w.substr(w.find('=') + 1));
  // Runs from "Char Ctrl_A 1" to "Char Ctrl_Z 26".
  for (int i = 0; i < 26; ++i) e.push_back("Char Ctrl_" + std::string(1, static_cast<char>('A' + i)) + ' ' + std::to_string(i + 1));
  for (const std::string& w : words(kKeys))
    e.push_back("String Key_" + w.substr(0, w.find('=')) + " 0 " + w.substr(w.find('=') + 1));
  const std::vector<std::string> scans = words(kAltScanCodes);
  // For A this gives "String Key_Alt_A 0 30", a zero followed by the scan code.
  for (int i = 0; i < 26; ++i) e.push_back("String Key_Alt_" + std::string(1, static_cast<char>('A' + i)) + " 0 " + scans[i]);
  // Here the letter itself comes first and 27 second, so A gives "String Key_Shift_Alt_A 65 27".
  // There is no leading zero as in the other key strings.
  for (int i = 0; i < 26; ++i)
    e.push_back("String Key_Shift_Alt_" + std::string(1, static_cast<char>('A' + i)) + ' ' + std::to_string('A' + i) +
                " 27");
  for (const char* v : {"TextAttr:Byte", "WindMax:Word", "WindMaxX:LongWord", "WindMaxY:LongWord", "WindMin:Word",
                        "WindMinX:LongWord", "WindMinY:LongWord"})
    e.push_back(std::string("var ") + v);
  e.push_back(
      "type KeyType=(NullKey,F1,F2,F3,F4,F5,F6,F7,F8,F9,F10,Return,TabKey,ShiftTabKey,BackSpaceKey,UpArrow,"
      "DownArrow,RightArrow,LeftArrow,DelKey,InsertKey,HomeKey,EndKey,TextKey,NumberKey,SpaceKey,PgUp,PgDn,Escape)");
  e.push_back("type KeySetType=set of KeyType");
  for (const char* r : kRoutines) {
    const std::string h = r;
    // A header with a result type after its parameters (or after the name) is a function.
    const auto close = h.rfind(')');
    // The last colon decides. In "WhereX:Byte" there is no parenthesis, and in
    // "ShadowAttr(Attr:BYTE):BYTE" the colon follows the closing one, so both are functions. In
    // "Delay(MS:Word)" it lies inside the parameters, which makes a procedure, as does having no
    // colon at all.
    const auto colon = h.rfind(':');
    const bool func = colon != std::string::npos && (close == std::string::npos || colon > close) &&
                      h.find(";overload") == std::string::npos;
    e.push_back((func ? "function " : "procedure ") + h);
  }
  return e;
}

TEST(DisplayUnit, DeclarationsInRegistrationOrder) {
  std::vector<std::string> got;
  for (const D& d : DisplayDeclarations()) got.push_back(Describe(d));
  const std::vector<std::string> want = Expected();
  // Checks the typed list, not the unit: a row lost or doubled while editing the tables above
  // stops the test here, before the comparison can mislead.
  ASSERT_EQ(want.size(), 146u + 7u + 2u + 58u);
  EXPECT_EQ(got, want);
  // The console variables are the console's own storage.
  for (const D& d : DisplayDeclarations()) {
    if (d.Kind != K::HostVariable) continue;
    // The variables have different types, so each address is cast to const void* to give the
    // conditional one common type. The last branch takes any name not matched before it, so a new
    // variable needs a branch of its own.
    const void* want_addr = d.Name == "TextAttr"   ? static_cast<const void*>(&ConsoleTextAttr)
                            : d.Name == "WindMax"  ? static_cast<const void*>(&ConsoleWindMax)
                            : d.Name == "WindMaxX" ? static_cast<const void*>(&ConsoleWindMaxX)
                            : d.Name == "WindMaxY" ? static_cast<const void*>(&ConsoleWindMaxY)
                            : d.Name == "WindMin"  ? static_cast<const void*>(&ConsoleWindMin)
                            : d.Name == "WindMinX" ? static_cast<const void*>(&ConsoleWindMinX)
                                                   : static_cast<const void*>(&ConsoleWindMinY);
    EXPECT_EQ(d.Address, want_addr) << d.Name;
  }
}

// A stand-in for the socket colour unit declares the string constant BlueBG
// through the same routine.
class SharedNames : public ::testing::Test {
 protected:
  void SetUp() override { InitCompilerUnit(); }

  // Compiles Src; "" or the error message.  The compiler stays for lookups.
  std::string Compile(const std::string& Src) {
    // Replaces the compiler of the previous call, so a pointer obtained from Global must not be
    // used after the next Compile.
    c_ = std::make_unique<TZaroCompiler>(new TZaroTokenizerString(Src, "t.p"), true);
    c_->AddGlobalType(c_->GetBaseType(ltAnsiString)->CreateCopy(false), "string", true);
    TUnitLoaderOptions o;
    o.WriteLine = [](std::string_view) {};
    // Answering false leaves the registration to the real unit, while true says it was dealt with
    // here. BlueBG thus comes from two sides: a string from this callback and a number from the
    // display unit.
    o.Registration = [](TZaroCompiler& C, std::string_view r) {
      if (r == "REGISTER_CRT") return false;  // the built display unit
      if (r == "REGISTER_TOBJECT") C.AddGlobalType("type Pointer", "TObject");
      if (r == "REGISTER_ANSIBBS") DeclareConstUnlessPresent(C, "BlueBG", std::string_view("\x1b[44m"));
      return true;
    };
    // The loader has to be attached before Compile, because the uses clause is resolved during the
    // compile.
    AttachUnitLoader(*c_, std::move(o));
    try {
      c_->Compile(true);
    } catch (const Exception& e) {
      return e.Message();
    }
    return {};
  }
  const TZaroGlobalVar* Global(std::string_view Name) {
    // The cast gives null when the name belongs to another kind of declaration, so the tests check
    // for null before reading the value.
    return dynamic_cast<const TZaroGlobalVar*>(c_->GetDeclarationNoWith(Name, nullptr, false));
  }

  std::unique_ptr<TZaroCompiler> c_;
};

TEST_F(SharedNames, TheUnitLoadedFirstKeepsTheName) {
  ASSERT_EQ(Compile("uses ansisockets, display; var s: String; begin s := BlueBG; end."), "");
  const TZaroGlobalVar* v = Global("BlueBG");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetBaseType(), ltAnsiString);
  EXPECT_TRUE(v->GetConstant());
  ASSERT_NE(Global("RedBG"), nullptr);  // the display unit's other backgrounds are there
  // 64 is 4 * 16. Finding it shows that the clash over BlueBG did not stop the display unit from
  // declaring the names after it.
  EXPECT_EQ(Global("RedBG")->GetAsInt(), 64);

  // The same two units in the other order. The script now assigns BlueBG to an Integer, so it
  // compiles only if the number won.
  ASSERT_EQ(Compile("uses display, ansisockets; var i: Integer; begin i := BlueBG; end."), "");
  // Looked up again because the second Compile destroyed the compiler that the first pointer came
  // from.
  v = Global("BlueBG");
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetBaseType(), ltInt32);
  EXPECT_EQ(v->GetAsInt(), 16);
  EXPECT_TRUE(v->GetConstant());
}

}  // namespace
}  // namespace vantrel
