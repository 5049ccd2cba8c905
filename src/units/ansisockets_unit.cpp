// The unit ansisockets: colour and control constants and 40 terminal
// methods of TQJSock (prompts, single keys, ANSI cursor and colour
// commands, pipe-coded and 24-bit colour writers).
#include <array>

#include "net/script_socket.h"
#include "rtl/dynarray.h"
#include "units/ansisockets_unit.h"

namespace vantrel {

namespace {

// name, string value or nullptr, character code or -1, shared with display
#define VANTREL_ANSI_CONSTANTS(S, B, C)                                                                     \
  S(BlackFG, "\x1b[22;30m") B(BlackBG, "\x1b[40m") S(BlueFG, "\x1b[22;34m") B(BlueBG, "\x1b[44m")           \
  S(GreenFG, "\x1b[22;32m") B(GreenBG, "\x1b[42m") S(CyanFG, "\x1b[22;36m") B(CyanBG, "\x1b[46m")           \
  S(RedFG, "\x1b[22;31m") B(RedBG, "\x1b[41m") S(MagentaFG, "\x1b[22;35m") B(MagentaBG, "\x1b[45m")         \
  S(BrownFG, "\x1b[22;33m") B(BrownBG, "\x1b[43m") S(LightGrayFG, "\x1b[22;37m") B(LightGrayBG, "\x1b[47m") \
  S(DarkGrayFG, "\x1b[1;30m") S(LightBlueFG, "\x1b[1;34m") S(LightGreenFG, "\x1b[1;32m")                   \
  S(LightCyanFG, "\x1b[1;36m") S(LightRedFG, "\x1b[1;31m") S(LightMagentaFG, "\x1b[1;35m")                 \
  S(YellowFG, "\x1b[1;33m") S(WhiteFG, "\x1b[1;37m")                                                        \
  C(NUL, 0) C(SOH, 1) C(STX, 2) C(ETX, 3) C(BRK, 3) C(EOT, 4) C(ENQ, 5) C(ACK, 6) C(BEL, 7) C(BS, 8)        \
  C(TAB, 9) C(LF, 10) C(VT, 11) C(FF, 12) C(CR, 13) C(SO, 14) C(SI, 15) C(DLE, 16) C(DC1, 17) C(DC2, 18)    \
  C(DC3, 19) C(DC4, 20) C(NAK, 21) C(SYN, 22) C(ETB, 23) C(CAN, 24) C(EM, 25) C(SUB, 26) C(EOF, 26)         \
  C(ESC, 27) C(FS, 28) C(GS, 29) C(RS, 30) C(US, 31)

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> SocketConstants() {
  // The three row macros turn each list entry into a row of its kind, with #N making the name a
  // text: S(BlackFG, ...) becomes a ConstString row named BlackFG. The array is static because the
  // returned span only points into it.
  static const TUnitRow rows[] = {
  #define S_ROW(N, V) StringConstRow(EUnitRowKind::ConstString, #N, V),
  #define B_ROW(N, V) StringConstRow(EUnitRowKind::SharedString, #N, V),
  #define C_ROW(N, V) ConstRow(EUnitRowKind::ConstChar, #N, V),
      VANTREL_ANSI_CONSTANTS(S_ROW, B_ROW, C_ROW)
  #undef S_ROW
  #undef B_ROW
  #undef C_ROW
  };
  // The 24 strings are 16 foreground and 8 background colours. The 34 characters are codes 0 to 31
  // plus the second names BRK (3) and EOF (26). A new constant needs the matching figure changed
  // here.
  static_assert(std::size(rows) == 24 + 34);
  return rows;
}

// Writes the bytes straight to the underlying socket with an explicit length. Control sequences
// take this way, while the text writers below go through SendIt.
void Send(TQJSock& S, std::string_view Bytes) { S.Sock().Write(Bytes.data(), static_cast<int32_t>(Bytes.size())); }

void AnsiFlushSocket(TQJSock& S) { S.FlushSocket(); }
std::string AnsiAsk(TQJSock& S, std::string_view Question, std::string_view Mask, bool AllowBlank, uint16_t Timeout) {
  return S.Ask(Question, Mask, AllowBlank, Timeout);
}
void AnsiPrompt(TQJSock& S, std::string_view Msg, uint16_t Timeout) { S.Prompt(Msg, Timeout); }
// ReadChar(Choices:TCharArray;Timeout:Word):Char: the array is read in
// place and copied before the wait.
void AnsiReadChar(PParamArray P, void* Result) {
  // Reads the parameter array by hand: the object comes through SelfOf, and the script's arguments
  // start at P[1], so Choices is P[1] and Timeout P[2].
  TQJSock* s = SelfOf<TQJSock>(P);
  const void* block = DynArraySlotGet(P[1]);
  // The length comes from the array and not from a terminator, so a #0 among the choices is kept.
  const std::string choices(static_cast<const char*>(block), static_cast<size_t>(DynArrayLength(block)));
  const auto timeout = native::Arg<uint16_t>(P, 2);
  native::Put<char>(Result, s->ReadChar(choices, timeout));
}
bool AnsiKeypressed(TQJSock& S) { return S.Keypressed(); }
// Resets colours and attributes only; the screen content and the cursor stay as they are.
void AnsiInit(TQJSock& S) { Send(S, "\x1b[0m"); }
void AnsiHome(TQJSock& S) { Send(S, "\x1b[H"); }
// Erasing the screen leaves the cursor where it was on VT100-style terminals, so the home sequence
// has to follow.
void AnsiClrScr(TQJSock& S) { Send(S, "\x1b[2J\x1b[H"); }
void AnsiCursorOn(TQJSock& S) { Send(S, "\x1b[?25h"); }
void AnsiCursorOff(TQJSock& S) { Send(S, "\x1b[?25l"); }
// Without a number, K erases from the cursor to the end of the line, the cursor's own cell
// included.
void AnsiClrEOL(TQJSock& S) { Send(S, "\x1b[K"); }
// Opens one blank line at the cursor's row and pushes the lines below down; AnsiDelLine does the
// reverse.
void AnsiInsLine(TQJSock& S) { Send(S, "\x1b[1L"); }
void AnsiDelLine(TQJSock& S) { Send(S, "\x1b[1M"); }
// Only asks for the position. The terminal answers on the socket's input with ESC [ row ; column
// R, and nothing here reads that answer, so the script has to.
void AnsiWhereXY(TQJSock& S) { S.Sock().WriteLn("\x1b[6n"); }
// The terminal keeps one saved position, so a second save replaces the first; AnsiRestoreXY goes
// back to the latest.
void AnsiSaveXY(TQJSock& S) { Send(S, "\x1b[s"); }
void AnsiRestoreXY(TQJSock& S) { Send(S, "\x1b[u"); }
void Move(TQJSock& S, uint8_t Lines, char Dir) { Send(S, "\x1b[" + std::to_string(Lines) + Dir); }
void AnsiUp(TQJSock& S, uint8_t Lines) { Move(S, Lines, 'A'); }
void AnsiDown(TQJSock& S, uint8_t Lines) { Move(S, Lines, 'B'); }
// For left and right, Lines counts columns.
void AnsiLeft(TQJSock& S, uint8_t Lines) { Move(S, Lines, 'D'); }
void AnsiRight(TQJSock& S, uint8_t Lines) { Move(S, Lines, 'C'); }
// The sequence takes the row first, so the arguments change places: X 10 and Y 5 give ESC [5;10H.
// Terminals count both from 1.
std::string GotoSequence(uint8_t X, uint8_t Y) { return "\x1b[" + std::to_string(Y) + ";" + std::to_string(X) + "H"; }
void AnsiGotoXY(TQJSock& S, uint8_t X, uint8_t Y) { Send(S, GotoSequence(X, Y)); }
void AnsiColor(TQJSock& S, uint8_t FG, uint8_t BG) { Send(S, AnsiColorSequence(FG, BG)); }
void AnsiTextcolor(TQJSock& S, uint8_t FG) { Send(S, AnsiTextColorSequence(FG)); }
void AnsiBackground(TQJSock& S, uint8_t BG) { Send(S, AnsiBackgroundColorSequence(BG)); }
// Code 25 ends blinking alone, so the current colours survive, which a full reset would not allow.
void AnsiBlink(TQJSock& S, bool On) { Send(S, On ? "\x1b[5m" : "\x1b[25m"); }
// Sends the same sequences as AnsiCursorOn and AnsiCursorOff, chosen by a flag; keep the three in
// step.
void AnsiCursor(TQJSock& S, bool On) { Send(S, On ? "\x1b[?25h" : "\x1b[?25l"); }
// Text goes through the socket class's SendIt and not through Send, which would put the pipe codes
// on the wire as they stand.
void AnsiPipeWrite(TQJSock& S, std::string_view Text) { S.SendIt(Text); }
void AnsiPipeWriteAt(TQJSock& S, uint8_t X, uint8_t Y, std::string_view Text) {
  // The position has to go out before the text; it is a finished control sequence and so takes the
  // raw path.
  Send(S, GotoSequence(X, Y));
  S.SendIt(Text);
}
// The line end is added to a copy, so text and CR LF leave in one SendIt call.
void AnsiPipeWriteln(TQJSock& S, std::string_view Text) { S.SendIt(std::string(Text) + "\r\n"); }
void AnsiPipeWriteUTF8(TQJSock& S, std::string_view Text) { S.SendIt(ccUTF8, Text); }
void AnsiPipeWritelnUTF8(TQJSock& S, std::string_view Text) { S.SendIt(ccUTF8, std::string(Text) + "\r\n"); }
// Expands the colour markers first and passes the result to SendIt, as AnsiPipeWrite does with its
// text. No line end is added.
void AnsiProcessRGB(TQJSock& S, std::string_view Text) { S.SendIt(ExpandRgbMarkers(Text)); }

}  // namespace

std::span<const TUnitRow> AnsiBbsConstants() { return SocketConstants(); }

// Several script names share one wrapper, such as AnsiClrScr and ClrScr or AnsiGotoXY and GotoXY,
// so a change to a wrapper shows under each of its names. Every heading must agree with its
// wrapper in the order and types of the parameters, because scripts are compiled against the
// heading. Func adapts wrappers that return a value and Proc those that do not; AnsiReadChar
// already has the raw form and is passed directly.
TUnitRows AnsiBbsDeclarations() {
  TDeclarationList d("TQJSock");
  d.Proc("TQJSock.FlushSocket", &Proc<&AnsiFlushSocket>)
      .Func("TQJSock.Ask(Question,Mask:String;AllowBlank:Boolean;Timeout:Word):String", &Func<&AnsiAsk>)
      .Proc("TQJSock.Prompt(Msg:String;Timeout:Word)", &Proc<&AnsiPrompt>)
      .Func("TQJSock.ReadChar(Choices:TCharArray;Timeout:Word):Char", &AnsiReadChar)
      .Func("TQJSock.Keypressed:Boolean", &Func<&AnsiKeypressed>)
      .Proc("TQJSock.AnsiInit", &Proc<&AnsiInit>)
      .Proc("TQJSock.AnsiHome", &Proc<&AnsiHome>)
      .Proc("TQJSock.AnsiClrScr", &Proc<&AnsiClrScr>)
      .Proc("TQJSock.CursorOn", &Proc<&AnsiCursorOn>)
      .Proc("TQJSock.CursorOff", &Proc<&AnsiCursorOff>)
      .Proc("TQJSock.ClrScr", &Proc<&AnsiClrScr>)
      .Proc("TQJSock.AnsiClrEOL", &Proc<&AnsiClrEOL>)
      .Proc("TQJSock.ClrEOL", &Proc<&AnsiClrEOL>)
      .Proc("TQJSock.InsLine", &Proc<&AnsiInsLine>)
      .Proc("TQJSock.DelLine", &Proc<&AnsiDelLine>)
      .Proc("TQJSock.AnsiWhereXY", &Proc<&AnsiWhereXY>)
      .Proc("TQJSock.AnsiSaveXY", &Proc<&AnsiSaveXY>)
      .Proc("TQJSock.AnsiRestoreXY", &Proc<&AnsiRestoreXY>)
      .Proc("TQJSock.AnsiUP(Lines:Byte)", &Proc<&AnsiUp>)
      .Proc("TQJSock.AnsiDOWN(Lines:Byte)", &Proc<&AnsiDown>)
      .Proc("TQJSock.AnsiLEFT(Lines:Byte)", &Proc<&AnsiLeft>)
      .Proc("TQJSock.AnsiRIGHT(Lines:Byte)", &Proc<&AnsiRight>)
      .Proc("TQJSock.AnsiGotoXY(X,Y:Byte)", &Proc<&AnsiGotoXY>)
      .Proc("TQJSock.GotoXY(X,Y:Byte)", &Proc<&AnsiGotoXY>)
      .Proc("TQJSock.AnsiColor(FG,BG:Byte)", &Proc<&AnsiColor>)
      .Proc("TQJSock.Color(FG,BG:Byte)", &Proc<&AnsiColor>)
      .Proc("TQJSock.AnsiTextcolor(FG:Byte)", &Proc<&AnsiTextcolor>)
      .Proc("TQJSock.Textcolor(FG:Byte)", &Proc<&AnsiTextcolor>)
      .Proc("TQJSock.AnsiBackground(BG:Byte)", &Proc<&AnsiBackground>)
      .Proc("TQJSock.Background(BG:Byte)", &Proc<&AnsiBackground>)
      .Proc("TQJSock.AnsiBlink(ON:Boolean)", &Proc<&AnsiBlink>)
      .Proc("TQJSock.AnsiCursor(ON:Boolean)", &Proc<&AnsiCursor>)
      .Proc("TQJSock.AnsiPipeWrite(S:String)", &Proc<&AnsiPipeWrite>)
      .Proc("TQJSock.AnsiPipeWriteAt(X,Y:Byte;S:String)", &Proc<&AnsiPipeWriteAt>)
      .Proc("TQJSock.PipeWrite(S:String)", &Proc<&AnsiPipeWrite>)
      .Proc("TQJSock.PipeWriteln(S:String)", &Proc<&AnsiPipeWriteln>)
      .Proc("TQJSock.PipeWriteUTF8(S:String)", &Proc<&AnsiPipeWriteUTF8>)
      .Proc("TQJSock.PipeWritelnUTF8(S:String)", &Proc<&AnsiPipeWritelnUTF8>)
      .Proc("TQJSock.PipeWriteAt(X,Y:Byte;S:String)", &Proc<&AnsiPipeWriteAt>)
      .Proc("TQJSock.ProcessRGB(S:String)", &Proc<&AnsiProcessRGB>);
  return d.Take();
}

// Joins the constants and the methods into one list, constants first, and registers them in a
// single call.
void REGISTER_ANSIBBS(TZaroCompiler& C) { RegisterUnitRows(C, JoinRows({SocketConstants(), AnsiBbsDeclarations()})); }

}  // namespace vantrel
