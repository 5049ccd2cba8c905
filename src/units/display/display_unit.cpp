/*
 * Supplies the script-side console unit: a table of constants, host variables, types and routine
 * headers, and the native functions those headers bind to. REGISTER_CRT installs the console and
 * then hands the table to the compiler; the table is built on first use and shared after that.
 * Most routines are thin adapters that narrow or cut arguments before calling the console or the
 * vx toolkit. The real work sits in three functions at the end, which turn pipe codes and RGB
 * codes into console calls and run a timed, masked question. Those functions collect plain text in
 * a buffer and flush it before touching the console directly, so text and colour changes stay in
 * order.
 */
#include "units/display/display_unit.h"

#include <cmath>
#include <cstring>
#include <ctime>
#include <string>

#include "rtl/console.h"
#include "rtl/cp437.h"
#include "rtl/shortstring.h"
#include "units/display/screen_toolkit.h"
#include "units/unit_decl.h"
#include "util/numeric.h"

namespace vantrel {

namespace {


// X(kind, name, value): the unit's constants in registration order.  ExtKey
// is the two-character text #0 + the code; ShiftAltKey the letter then #27.
#define VANTREL_DISPLAY_CONSTANTS(X) \
  X(LongInt, Black, 0) \
  X(LongWord, Blink, 128) \
  X(LongInt, Blue, 1) \
  X(LongInt, Navy, 1) \
  X(LongInt, Brown, 6) \
  X(LongInt, Cyan, 3) \
  X(LongInt, Teal, 3) \
  X(LongInt, DarkGray, 8) \
  X(LongInt, Green, 2) \
  X(LongInt, LightBlue, 9) \
  X(LongInt, LightCyan, 11) \
  X(LongInt, LightGray, 7) \
  X(LongInt, Silver, 7) \
  X(LongInt, LightGreen, 10) \
  X(LongInt, Lime, 10) \
  X(LongInt, LightMagenta, 13) \
  X(LongInt, LightRed, 12) \
  X(LongInt, Magenta, 5) \
  X(LongInt, Red, 4) \
  X(LongInt, Maroon, 4) \
  X(LongInt, White, 15) \
  X(LongInt, Yellow, 14) \
  X(SharedLongInt, BlackBG, 0) \
  X(SharedLongInt, BlueBG, 16) \
  X(SharedLongInt, GreenBG, 32) \
  X(SharedLongInt, CyanBG, 48) \
  X(SharedLongInt, RedBG, 64) \
  X(SharedLongInt, MagentaBG, 80) \
  X(SharedLongInt, BrownBG, 96) \
  X(SharedLongInt, LightGrayBG, 112) \
  X(LongInt, NoBorder, 0) \
  X(LongInt, SingleBorder, 1) \
  X(LongInt, DoubleBorder, 2) \
  X(LongInt, DTopSSide, 3) \
  X(LongInt, STopDSide, 4) \
  X(LongInt, DTopSSideHang, 5) \
  X(Char, Ctrl_A, 1) \
  X(Char, Ctrl_B, 2) \
  X(Char, Ctrl_C, 3) \
  X(Char, Ctrl_D, 4) \
  X(Char, Ctrl_E, 5) \
  X(Char, Ctrl_F, 6) \
  X(Char, Ctrl_G, 7) \
  X(Char, Ctrl_H, 8) \
  X(Char, Ctrl_I, 9) \
  X(Char, Ctrl_J, 10) \
  X(Char, Ctrl_K, 11) \
  X(Char, Ctrl_L, 12) \
  X(Char, Ctrl_M, 13) \
  X(Char, Ctrl_N, 14) \
  X(Char, Ctrl_O, 15) \
  X(Char, Ctrl_P, 16) \
  X(Char, Ctrl_Q, 17) \
  X(Char, Ctrl_R, 18) \
  X(Char, Ctrl_S, 19) \
  X(Char, Ctrl_T, 20) \
  X(Char, Ctrl_U, 21) \
  X(Char, Ctrl_V, 22) \
  X(Char, Ctrl_W, 23) \
  X(Char, Ctrl_X, 24) \
  X(Char, Ctrl_Y, 25) \
  X(Char, Ctrl_Z, 26) \
  X(ExtKey, Key_Home, 71) \
  X(ExtKey, Key_Up, 72) \
  X(ExtKey, Key_PgUp, 73) \
  X(ExtKey, Key_Left, 75) \
  X(ExtKey, Key_Right, 77) \
  X(ExtKey, Key_End, 79) \
  X(ExtKey, Key_Down, 80) \
  X(ExtKey, Key_PgDn, 81) \
  X(ExtKey, Key_F1, 59) \
  X(ExtKey, Key_F2, 60) \
  X(ExtKey, Key_F3, 61) \
  X(ExtKey, Key_F4, 62) \
  X(ExtKey, Key_F5, 63) \
  X(ExtKey, Key_F6, 64) \
  X(ExtKey, Key_F7, 65) \
  X(ExtKey, Key_F8, 66) \
  X(ExtKey, Key_F9, 67) \
  X(ExtKey, Key_F10, 68) \
  X(ExtKey, Key_F11, 133) \
  X(ExtKey, Key_F12, 134) \
  X(ExtKey, Key_Alt_F1, 104) \
  X(ExtKey, Key_Alt_F2, 105) \
  X(ExtKey, Key_Alt_F3, 106) \
  X(ExtKey, Key_Alt_F4, 107) \
  X(ExtKey, Key_Alt_F5, 108) \
  X(ExtKey, Key_Alt_F6, 109) \
  X(ExtKey, Key_Alt_F7, 110) \
  X(ExtKey, Key_Alt_F8, 111) \
  X(ExtKey, Key_Alt_F9, 112) \
  X(ExtKey, Key_Alt_F10, 113) \
  X(ExtKey, Key_Alt_F11, 139) \
  X(ExtKey, Key_Alt_F12, 140) \
  X(ExtKey, Key_Alt_A, 30) \
  X(ExtKey, Key_Alt_B, 48) \
  X(ExtKey, Key_Alt_C, 46) \
  X(ExtKey, Key_Alt_D, 32) \
  X(ExtKey, Key_Alt_E, 18) \
  X(ExtKey, Key_Alt_F, 33) \
  X(ExtKey, Key_Alt_G, 34) \
  X(ExtKey, Key_Alt_H, 35) \
  X(ExtKey, Key_Alt_I, 23) \
  X(ExtKey, Key_Alt_J, 36) \
  X(ExtKey, Key_Alt_K, 37) \
  X(ExtKey, Key_Alt_L, 38) \
  X(ExtKey, Key_Alt_M, 50) \
  X(ExtKey, Key_Alt_N, 49) \
  X(ExtKey, Key_Alt_O, 24) \
  X(ExtKey, Key_Alt_P, 25) \
  X(ExtKey, Key_Alt_Q, 16) \
  X(ExtKey, Key_Alt_R, 19) \
  X(ExtKey, Key_Alt_S, 31) \
  X(ExtKey, Key_Alt_T, 20) \
  X(ExtKey, Key_Alt_U, 22) \
  X(ExtKey, Key_Alt_V, 47) \
  X(ExtKey, Key_Alt_W, 17) \
  X(ExtKey, Key_Alt_X, 45) \
  X(ExtKey, Key_Alt_Y, 21) \
  X(ExtKey, Key_Alt_Z, 44) \
  X(ShiftAltKey, Key_Shift_Alt_A, 'A') \
  X(ShiftAltKey, Key_Shift_Alt_B, 'B') \
  X(ShiftAltKey, Key_Shift_Alt_C, 'C') \
  X(ShiftAltKey, Key_Shift_Alt_D, 'D') \
  X(ShiftAltKey, Key_Shift_Alt_E, 'E') \
  X(ShiftAltKey, Key_Shift_Alt_F, 'F') \
  X(ShiftAltKey, Key_Shift_Alt_G, 'G') \
  X(ShiftAltKey, Key_Shift_Alt_H, 'H') \
  X(ShiftAltKey, Key_Shift_Alt_I, 'I') \
  X(ShiftAltKey, Key_Shift_Alt_J, 'J') \
  X(ShiftAltKey, Key_Shift_Alt_K, 'K') \
  X(ShiftAltKey, Key_Shift_Alt_L, 'L') \
  X(ShiftAltKey, Key_Shift_Alt_M, 'M') \
  X(ShiftAltKey, Key_Shift_Alt_N, 'N') \
  X(ShiftAltKey, Key_Shift_Alt_O, 'O') \
  X(ShiftAltKey, Key_Shift_Alt_P, 'P') \
  X(ShiftAltKey, Key_Shift_Alt_Q, 'Q') \
  X(ShiftAltKey, Key_Shift_Alt_R, 'R') \
  X(ShiftAltKey, Key_Shift_Alt_S, 'S') \
  X(ShiftAltKey, Key_Shift_Alt_T, 'T') \
  X(ShiftAltKey, Key_Shift_Alt_U, 'U') \
  X(ShiftAltKey, Key_Shift_Alt_V, 'V') \
  X(ShiftAltKey, Key_Shift_Alt_W, 'W') \
  X(ShiftAltKey, Key_Shift_Alt_X, 'X') \
  X(ShiftAltKey, Key_Shift_Alt_Y, 'Y') \
  X(ShiftAltKey, Key_Shift_Alt_Z, 'Z')

// ---- Console routines ----------------------------------------------------------------
// The console's own cursor calls: the toolkit's LastCursor (GetCursor)
// changes only through SetCursor.
void CursorOn() { ConsoleSetCursor(ConsoleCursor::Normal); }
void CursorOff() { ConsoleSetCursor(ConsoleCursor::Hidden); }
void ClrScr() { ConsoleClrScr(); }
void ClrEol() { ConsoleClrEol(); }
void Delay(uint16_t ms) { ConsoleDelay(ms); }
void DelLine() { ConsoleDelLine(); }
// Only the low byte of each coordinate counts, so an x of 300 arrives as 44.
void GotoXY2(uint16_t x, uint16_t y) { ConsoleGotoXY(x & 0xFF, y & 0xFF); }
// One word carries both coordinates, column in the low byte and row in the high byte: 0x0503 goes
// to column 3, row 5. The two C++ names differ although scripts see one overloaded GotoXY, because
// a template argument must name exactly one function.
void GotoXY1(uint16_t xy) { ConsoleGotoXY(xy & 0xFF, xy >> 8); }
void InsLine() { ConsoleInsLine(); }
bool KeyPressed() { return ConsoleKeyPressed(); }
void NoSound() {}  // no speaker to drive
// Hands back one byte per call. An extended key takes two calls, first #0 and then its code, which
// is the same pair the ExtKey constants hold.
char ReadKey() { return static_cast<char>(ConsoleReadKey()); }
// The frequency is ignored, but the Sound(Hz:Word) row still needs a function to point at.
void Sound(uint16_t) {}
void TextBackground(uint8_t v) { ConsoleTextBackground(v); }
void TextColor(uint8_t v) { ConsoleTextColor(v); }
uint8_t WhereX() { return static_cast<uint8_t>(ConsoleWhereX()); }
uint8_t WhereY() { return static_cast<uint8_t>(ConsoleWhereY()); }
uint16_t WhereXY() { return static_cast<uint16_t>(ConsoleWhereY() * 255 + ConsoleWhereX()); }
uint8_t ScreenWidth() { return ConsoleScreenWidth(); }
uint8_t ScreenHeight() { return ConsoleScreenHeight(); }
void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) { ConsoleWindow(x1, y1, x2, y2); }
void Color(uint8_t fg, uint8_t bg) {
  ConsoleTextColor(fg);
  ConsoleTextBackground(bg);
}

// ---- Writers ------------------------------------------------------------------------
void PipeWrite(std::string_view s) { DisplayPipeWrite(s, false); }
void PipeWriteUTF8(std::string_view s) { DisplayPipeWrite(s, true); }
// Takes the column first, unlike the toolkit's row-first calls below. The text goes out as it
// stands: pipe codes are interpreted only by PipeWrite and its relatives.
void WriteXYStr(uint8_t x, uint8_t y, std::string_view s) {
  ConsoleGotoXY(x, y);
  vx::Out(s);
}
void WriteXYNum(uint8_t x, uint8_t y, uint32_t i) {
  ConsoleGotoXY(x, y);
  vx::Out(std::to_string(i));
}
std::string Ask(std::string_view q, std::string_view m, bool allow_blank, uint16_t timeout) {
  return DisplayAsk(q, m, allow_blank, false, timeout);
}
std::string AskUTF8(std::string_view q, std::string_view m, bool allow_blank, uint16_t timeout) {
  return DisplayAsk(q, m, allow_blank, true, timeout);
}
// A question whose mask is a single space, so the field is one character wide. Enter on an empty
// field is accepted, the answer is dropped, and the timeout ends the wait if nobody presses Enter.
void Prompt(std::string_view msg, uint16_t timeout) { DisplayAsk(msg, " ", true, false, timeout); }

// ---- Text screens -------------------------------------------------------------------
std::string_view Cut(std::string_view s) { return s.substr(0, 255); }
// Cut limits the text to the 255 bytes a ShortString can hold. It returns a view into the caller's
// text, not a copy, so the result must not outlive s.
void VxWrite(uint8_t r, uint8_t c, int32_t a, std::string_view s) { vx::VxWrite(r, c, a, Cut(s)); }
void VxWriteC(uint8_t r, uint8_t c, int32_t a, std::string_view s) { vx::VxWriteC(r, c, a, Cut(s)); }

// ShortString arguments: the length byte and up to 255 bytes, edited in place.
uint32_t InputString(RawArg s, uint8_t r, uint8_t c, uint8_t l, uint8_t ml, int32_t attr, uint32_t keys) {
  // The toolkit edits a std::string, so the script's variable is copied out, edited, and written
  // back before the key is returned. The write-back happens whichever key ended the edit.
  auto* ss = static_cast<ShortString*>(s.Address);
  std::string text(ss->View());
  const uint32_t k = vx::InputString(text, r, c, l, ml, attr, keys);
  *ss = ShortString::From(text);
  return k;
}
// Only the list text needs adapting here; b is the script's own variable, passed on by reference,
// so the toolkit's choice lands in it directly.
uint32_t InputList(std::string_view ws, uint8_t& b, uint8_t r, uint8_t c, int32_t attr, uint32_t keys) {
  return vx::InputList(Cut(ws), b, r, c, attr, keys);
}

void ProcessRGB(std::string_view s) { DisplayProcessRGB(s); }

// The position of a name is its ordinal, from NullKey = 0 through Return = 11 to Escape = 28.
// Reordering or inserting names changes the numbers that scripts and the native key routines
// exchange. With 29 values a set of them still fits the 32-bit keys argument.
constexpr const char* kKeyTypeText =
    "(NullKey,F1,F2,F3,F4,F5,F6,F7,F8,F9,F10,Return,TabKey,ShiftTabKey,BackSpaceKey,UpArrow,DownArrow,"
    "RightArrow,LeftArrow,DelKey,InsertKey,HomeKey,EndKey,TextKey,NumberKey,SpaceKey,PgUp,PgDn,Escape)";

// Gives the address of the NativeProc wrapper instantiated for one function. The cast to void*
// discards the signature, so the compiler cannot check a routine against the header text it is
// registered with; the two must be kept in step by hand.
template <auto Fn>
void* P() {
  return reinterpret_cast<void*>(&NativeProc<Fn>);
}
// The same for routines that return a value. A row's kind and its wrapper belong together:
// Function rows use F, Procedure rows use P.
template <auto Fn>
void* F() {
  return reinterpret_cast<void*>(&NativeFunc<Fn>);
}

// Appends the rows in a fixed order: constants, host variables, types, then routines. The types
// come before the routines because headers such as InKey and InputString name KeyType and
// KeySetType.
TUnitRows MakeDeclarations() {
  using K = EUnitRowKind;
  TUnitRows d;
  auto cnst = [&d](K k, const char* name, int64_t v) { d.push_back(ConstRow(k, name, v)); };
  // Takes a std::string rather than a C string because the extended-key texts begin with a #0
  // byte, which would end a C string at length zero.
  auto text = [&d](const char* name, std::string t) { d.push_back(StringConstRow(K::ConstString, name, std::move(t))); };
#define VANTREL_DISPLAY_LongInt(name, v) cnst(K::ConstLongInt, #name, v);
#define VANTREL_DISPLAY_LongWord(name, v) cnst(K::ConstLongWord, #name, v);
// These are the background colours, each the colour number times 16: BrownBG is 6 * 16 = 96. That
// leaves the low four bits free for a foreground of 0 to 15.
#define VANTREL_DISPLAY_SharedLongInt(name, v) cnst(K::SharedLongInt, #name, v);
#define VANTREL_DISPLAY_Char(name, v) cnst(K::ConstChar, #name, v);
// Key_F1 with code 59 becomes the two bytes #0 #59. The count-and-character constructor is what
// keeps the leading zero byte.
#define VANTREL_DISPLAY_ExtKey(name, v) text(#name, std::string(1, '\0') + static_cast<char>(v));
#define VANTREL_DISPLAY_ShiftAltKey(name, v) text(#name, std::string(1, v) + '\x1b');
// Pastes the first column of the constant list onto the prefix to pick one of the macros above, so
// X(Char, Ctrl_A, 1) becomes cnst(K::ConstChar, "Ctrl_A", 1). A new kind in the list needs a macro
// of its own here.
#define VANTREL_DISPLAY_ROW(kind, name, v) VANTREL_DISPLAY_##kind(name, v)
  VANTREL_DISPLAY_CONSTANTS(VANTREL_DISPLAY_ROW)
#undef VANTREL_DISPLAY_ROW
  auto var = [&d](const char* name, const char* type, void* addr) { d.push_back(HostVariableRow(name, type, addr)); };
  // These rows carry the addresses of the console's own variables, not their values at this
  // moment. The type name must match the width of the C++ variable behind the address.
  var("TextAttr", "Byte", &ConsoleTextAttr);
  var("WindMax", "Word", &ConsoleWindMax);
  var("WindMaxX", "LongWord", &ConsoleWindMaxX);
  var("WindMaxY", "LongWord", &ConsoleWindMaxY);
  var("WindMin", "Word", &ConsoleWindMin);
  var("WindMinX", "LongWord", &ConsoleWindMinX);
  var("WindMinY", "LongWord", &ConsoleWindMinY);
  d.push_back(TypeRow("KeyType", kKeyTypeText));
  // Refers to KeyType by name, so its row follows that one.
  d.push_back(TypeRow("KeySetType", "set of KeyType"));
  auto proc = [&d](const char* h, void* a) { d.push_back({K::Procedure, h, {}, a}); };
  auto func = [&d](const char* h, void* a) { d.push_back({K::Function, h, {}, a}); };
  proc("CursorOn", P<&CursorOn>());
  proc("CursorOff", P<&CursorOff>());
  proc("ClrScr", P<&ClrScr>());
  proc("ClrEol", P<&ClrEol>());
  proc("Delay(MS:Word)", P<&Delay>());
  proc("DelLine", P<&DelLine>());
  proc("GotoXY(X,Y:Word);overload", P<&GotoXY2>());
  proc("GotoXY(XY:Word);overload", P<&GotoXY1>());
  proc("InsLine", P<&InsLine>());
  func("KeyPressed:Boolean", F<&KeyPressed>());
  proc("NoSound", P<&NoSound>());
  func("ReadKey:AnsiChar", F<&ReadKey>());
  proc("Sound(Hz:Word)", P<&Sound>());
  proc("TextBackground(BG:Byte)", P<&TextBackground>());
  proc("TextColor(FG:Byte)", P<&TextColor>());
  func("WhereX:Byte", F<&WhereX>());
  func("WhereY:Byte", F<&WhereY>());
  func("WhereXY:Word", F<&WhereXY>());
  func("ScreenWidth:Byte", F<&ScreenWidth>());
  func("ScreenHeight:Byte", F<&ScreenHeight>());
  proc("Window(X1,Y1,X2,W2:Byte)", P<&Window>());
  proc("Color(Const Fg,Bg:Byte)", P<&Color>());
  proc("PipeWrite(S:String)", P<&PipeWrite>());
  proc("PipeWriteUTF8(S:String)", P<&PipeWriteUTF8>());
  // Both WriteXY rows share one script name and are told apart by their third parameter, a string
  // or a number; each binds to a separate C++ function.
  proc("WriteXY(X,Y:Byte;S:String);overload", P<&WriteXYStr>());
  proc("WriteXY(X,Y:Byte;I:LongWord);overload", P<&WriteXYNum>());
  func("Ask(Q,M:String;AllowBlank:Boolean;Timeout:Word):String", F<&Ask>());
  func("AskUTF8(Q,M:String;AllowBlank:Boolean;Timeout:Word):String", F<&AskUTF8>());
  proc("Prompt(Msg:String;Timeout:Word)", P<&Prompt>());
  func("VxReadKey(VAR Fk:BOOLEAN):CHAR", F<&vx::VxReadKey>());
  proc("VxDelay(MS:Double)", P<&vx::VxDelay>());
  proc("GoToRC(Row,Col:BYTE)", P<&vx::GotoRC>());
  func("EosCol:BYTE", F<&vx::EosCol>());
  func("EosRow:BYTE", F<&vx::EosRow>());
  proc("EosToRC(Row,Col:BYTE)", P<&vx::EosToRC>());
  proc("GoToEos", P<&vx::GotoEos>());
  proc("GetCursor(VAR Cursor:WORD)", P<&vx::GetCursor>());
  proc("SetCursor(Cursor:WORD)", P<&vx::SetCursor>());
  func("VxReadAttr(Row,Col:BYTE):BYTE", F<&vx::VxReadAttr>());
  func("VxReadChar(Row,Col:BYTE):CHAR", F<&vx::VxReadChar>());
  proc("VxWrite(Row,Col:BYTE;Attr:INTEGER;S:STRING)", P<&VxWrite>());
  proc("VxWriteC(Row,Col:BYTE;Attr:INTEGER;S:STRING)", P<&VxWriteC>());
  proc("VxAttr(Row,Col,Rows,Cols,Attr:BYTE)", P<&vx::VxAttr>());
  proc("VxFill(Row,Col,Rows,Cols,Attr:BYTE;C:CHAR)", P<&vx::VxFill>());
  proc("VxScrollUp(Row,Col,Rows,Cols,BlankAttr:BYTE)", P<&vx::VxScrollUp>());
  proc("VxScrollDown(Row,Col,Rows,Cols,BlankAttr:BYTE)", P<&vx::VxScrollDown>());
  proc("VxClrScr(Attr:Byte;Ch:Char)", P<&vx::VxClrScr>());
  func("ShadowAttr(Attr:BYTE):BYTE", F<&vx::ShadowAttr>());
  proc("AddShadow(Row,Col,Rows,Cols:BYTE)", P<&vx::AddShadow>());
  proc("Box(Row,Col,Rows,Cols,Attr,Border:BYTE;Fill:CHAR)", P<&vx::Box>());
  proc("ExplodeBox(Row,Col,Rows,Cols,Attr,Border:BYTE)", P<&vx::Explode>());
  proc("InKey(VAR Ch:CHAR;VAR Fk:BOOLEAN;VAR Key:KeyType)", P<&vx::InKey>());
  proc("InKeyEx(VAR Ch:CHAR;VAR Fk:BOOLEAN;VAR Key:KeyType;Clock:Boolean;ClockAttr:Byte)", P<&vx::InKeyEx>());
  func("InputString(VAR S:ShortSTRING;R,C,L,ML:BYTE;Attr:INTEGER;KeySet:KeySetType):KeyType", F<&InputString>());
  func("InputBool(VAR B:BOOLEAN;R,C:BYTE;Attr:INTEGER;KeySet:KeySetType):KeyType", F<&vx::InputBool>());
  func("InputYNAsk(VAR B:Byte;R,C:BYTE;Attr:INTEGER;KeySet:KeySetType):KeyType", F<&vx::InputYNAsk>());
  func("InputList(Ws:String;VAR B:Byte;R,C:BYTE;Attr:INTEGER;KeySet:KeySetType):KeyType", F<&InputList>());
  proc("ProcessRGB(S:String)", P<&ProcessRGB>());
  return d;
}

bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'); }
// Expects a character that has already passed IsHex. Anything else falls through to the last line
// and yields a meaningless number.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The local time as Unix seconds, rounded to the nearest second.
int64_t LocalUnixSeconds() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  // Adding the zone offset makes this local wall time rather than true Unix time, which is enough
  // for DisplayAsk, where two readings are only compared with each other. Half a second or more
  // counts as the next second.
  return static_cast<int64_t>(ts.tv_sec) + tm.tm_gmtoff + (ts.tv_nsec >= 500000000 ? 1 : 0);
}

}  // namespace

const TUnitRows& DisplayDeclarations() {
  // Built on the first call and kept for the life of the program, so later callers get a reference
  // to the same rows.
  static const TUnitRows list = MakeDeclarations();
  return list;
}

// The console is installed before the rows are registered. Registering again repeats both calls
// but reuses the rows already built.
void REGISTER_CRT(TZaroCompiler& C) {
  ConsoleInstall();
  RegisterUnitRows(C, DisplayDeclarations());
}

// Scans for three-character codes starting with '|'. The control codes are case-sensitive, and
// colour codes are a background digit 0 to 7 followed by a foreground hex digit: "|1E" sets
// background 1 and foreground 14. A '|' that starts no known code, or has fewer than two
// characters after it, is written as ordinary text.
void DisplayPipeWrite(std::string_view s, bool utf8) {
  std::string pending;
  auto flush = [&pending] {
    if (!pending.empty()) vx::Out(pending);
    pending.clear();
  };
  // The header has no increment because each branch advances by what it consumed: three for a
  // code, one for a plain character.
  for (std::size_t i = 0; i < s.size();) {
    if (s[i] == '|' && i + 2 < s.size()) {
      const std::string_view code = s.substr(i, 3);
      if (code == "|BS" || code == "|CL" || code == "|CS" || code == "|CR") {
        // Text gathered so far must appear before the screen is cleared or the cursor moves; the
        // colour branch flushes for the same reason, so that earlier text keeps its old colours.
        flush();
        if (code == "|BS")
          vx::Out("\b \b");
        else if (code == "|CL")
          ConsoleClrEol();
        else if (code == "|CS")
          ConsoleClrScr();
        else
          vx::Out("\n");
        i += 3;
        continue;
      }
      if (s[i + 1] >= '0' && s[i + 1] <= '7' && IsHex(s[i + 2])) {
        flush();
        ConsoleTextBackground(static_cast<uint8_t>(s[i + 1] - '0'));
        ConsoleTextColor(static_cast<uint8_t>(HexValue(s[i + 2])));
        i += 3;
        continue;
      }
    }
    // In UTF-8 mode the bytes are converted one at a time through CP437, so the input is expected
    // to be single-byte text, not text that is already UTF-8.
    if (utf8 && s[i] != '|')
      pending += CP437(static_cast<uint8_t>(s[i]));
    else
      pending += s[i];
    ++i;
  }
  flush();
}

// Turns a marker plus six hex digits into an escape sequence: '$' sets the foreground and '%' the
// background, while '#' and '!' use the form ending in 't'. "$FF8000" becomes ESC[38;2;255;128;0m.
// A marker without six hex digits after it stays in the text.
void DisplayProcessRGB(std::string_view s) {
  std::string pending;
  auto flush = [&pending] {
    if (!pending.empty()) vx::Out(pending);
    pending.clear();
  };
  for (std::size_t i = 0; i < s.size();) {
    const char c = s[i];
    if ((c == '$' || c == '%' || c == '#' || c == '!') && i + 6 < s.size()) {
      bool hex = true;
      for (std::size_t k = 1; hex && k <= 6; ++k) hex = IsHex(s[i + k]);
      if (hex) {
        const int r = HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]);
        const int g = HexValue(s[i + 3]) * 16 + HexValue(s[i + 4]);
        const int b = HexValue(s[i + 5]) * 16 + HexValue(s[i + 6]);
        const char* lead = c == '$' ? "\x1b[38;2;" : c == '%' ? "\x1b[48;2;" : c == '#' ? "\x1b[1;" : "\x1b[0;";
        const char* tail = (c == '$' || c == '%') ? "m" : "t";
        // The sequence joins the buffered text instead of being sent on its own, so it keeps its
        // place among the characters and needs no flush.
        pending += lead + std::to_string(r) + ';' + std::to_string(g) + ';' + std::to_string(b) + tail;
        i += 7;
        continue;
      }
    }
    // Accepts only pairs of hex digits, so codes such as "|CL" stay plain text here. A pair that
    // passes but is no colour, such as "|9F", is written literally by DisplayPipeWrite. The flush
    // comes first because that call writes at once.
    if (c == '|' && i + 2 < s.size() && IsHex(s[i + 1]) && IsHex(s[i + 2])) {
      flush();
      DisplayPipeWrite(s.substr(i, 3), false);
      i += 3;
      continue;
    }
    pending += c;
    ++i;
  }
  flush();
}

// Shows the question, then polls the keyboard until Enter, Esc where offered, or the timeout. The
// mask m either selects a yes/no form ("YN", "NY" or "YNC" in any case) or describes the field:
// its visible length is the maximum answer length, and its first character chooses how typing is
// echoed.
std::string DisplayAsk(std::string_view q, std::string_view m, bool allow_blank, bool utf8, uint16_t timeout) {
  // Both readings are rounded to whole seconds, so a timeout of 5 lasts between just over 4 and 5
  // seconds. A timeout of 0 returns without reading a key.
  const int64_t deadline = LocalUnixSeconds() + timeout;
  std::string answer;
  std::string upper(m);
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
  const bool yes_no = upper == "YN" || upper == "NY" || upper == "YNC";
  char default_letter = 'Y';
  std::size_t max_len = 1;
  if (yes_no) {
    const char* form = upper == "YN" ? " (Y/n) " : upper == "NY" ? " (y/N) " : " (Y/n/Esc) ";
    if (upper == "NY") default_letter = 'N';
    DisplayPipeWrite(std::string(q) + form, utf8);
  } else {
    if (!q.empty()) DisplayPipeWrite(std::string(q) + " ", utf8);
    std::size_t len = 0;
    for (std::size_t i = 0; i < m.size();) {
      // A pipe code takes no room on screen, so it is skipped as three characters and not counted:
      // "|0F##" has length 2.
      if (m[i] == '|') {
        i += 3;
      } else {
        ++len;
        ++i;
      }
    }
    max_len = len & 0xFF;  // kept in a byte
    // The backspaces take the cursor back over the mask: written as they
    // are, never as the glyphs a UTF-8 form would make of them.
    if (max_len > 0) {
      DisplayPipeWrite(m, utf8);
      vx::Out(std::string(max_len, '\b'));
    }
  }
  static constexpr char kSpinner[4] = {'\\', '|', '/', '-'};
  int idle = 0, spin = 0;
  const char first = m.empty() ? '\0' : m[0];
  while (LocalUnixSeconds() < deadline) {
    if (!ConsoleKeyPressed()) {
      // The spinner turns only while the field has room. Each idle pass sleeps 1 ms, so it
      // advances about every 0.2 seconds, and the backspace after the glyph leaves the cursor
      // where the next character goes.
      if (answer.size() < max_len && ++idle > 200) {
        idle = 0;
        vx::Out(std::string(1, kSpinner[spin]) + '\b');
        spin = (spin + 1) % 4;
      }
      ConsoleDelay(1);  // flushes the spinner, then sleeps 1 ms
      continue;
    }
    uint8_t ch = ConsoleReadKey();
    if (ch == 0) {  // an extended key, read whole and ignored
      ConsoleReadKey();
      continue;
    }
    if (yes_no) {
      // Letters are raised before anything else looks at them, so typing y gives the answer "Y".
      if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 32);
      if (ch == 13 || ch == 10) {
        // Enter on an empty field picks the default, N for the "NY" form and Y for the other two.
        // A letter already typed is kept.
        if (answer.empty()) answer = default_letter;
        vx::Out("\n");
        return answer;
      }
      if (ch == 27 && upper == "YNC") {  // the form offers Esc: no answer
        vx::Out("\n");
        return "";
      }
    } else if ((ch == 13 || ch == 10) && (allow_blank || !answer.empty())) {
      vx::Out("\n");
      return answer;
    }
    if (ch == 8) {
      if (answer.empty()) {
        vx::Out("\a");
      } else {
        // The space wipes a spinner glyph under the cursor, the first backspace undoes that step
        // and the second moves onto the last character. For '*' and '_' masks the mask glyph is
        // then redrawn and stepped back over, leaving the cursor ready to retype that position.
        vx::Out(first == '*' ? " \b\b*\b" : first == '_' ? " \b\b_\b" : " \b\b");
        answer.pop_back();
      }
      continue;
    }
    // Drops the remaining control keys, including Esc outside the "YNC" form and Enter on an empty
    // answer when blanks are not allowed.
    if (ch <= 31) continue;
    const char c = static_cast<char>(ch);
    // Tested after Enter and backspace, so both still work in a full field. An empty mask gives
    // length 0, and then every printable key just beeps.
    if (answer.size() >= max_len) {
      vx::Out("\a");
      continue;
    }
    // The screen shows a star while the answer keeps the real character.
    if (first == '*') {
      vx::Out("*");
      answer += c;
      continue;
    }
    if (first == '_') {
      vx::Out(std::string_view(&c, 1));
      answer += c;
      continue;
    }
    // The mask position is the number of characters typed so far. With "##/##", after "12" the
    // position is 2 and only '/' is accepted; '#' wants a digit, and mask characters without a
    // rule take anything.
    const char mc = answer.size() < m.size() ? m[answer.size()] : '\0';
    bool ok = true;
    if (mc == '#')
      ok = ISNUMERIC(c);
    else if (mc == '/' || mc == '-' || mc == '(' || mc == ')')
      ok = c == mc;
    if (ok) {
      vx::Out(std::string_view(&c, 1));
      answer += c;
    } else {
      vx::Out("\a");
    }
  }
  // Reached only on timeout. It returns what was typed so far, without a line break and without
  // filling in the yes/no default, so an untouched question gives an empty string.
  return answer;
}

}  // namespace vantrel
