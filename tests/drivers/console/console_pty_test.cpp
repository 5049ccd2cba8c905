// The console on a pseudo-terminal: kq2 runs a script on an 80 x 25 pty
// (or another size), keys go in with short pauses, and what kq2 wrote is
// rendered by pyte (pyte_screen.py) so that the screen can be compared with
// the console's own model of it.  Waits are bounded; timing checks are
// lower bounds only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <regex>
#include <sstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "../kq2_child.h"
#include "rtl/cp437.h"

namespace vantrel::testing {
namespace {

using namespace std::chrono_literals;

struct Cell {
  std::string Hex;  // the cell's text as UTF-8, in hexadecimal
  int Attr = 7;
};

struct Screen {
  int Row = 0, Col = 0;
  bool Hidden = false;
  std::vector<std::vector<Cell>> Cells;  // [row][col], 0-based
  const Cell& At(int row, int col) const { return Cells.at(row - 1).at(col - 1); }
  // The text of a row's cells (UTF-8), from column C1 to C2.
  std::string Text(int row, int c1, int c2) const {
    std::string s;
    for (int c = c1; c <= c2; ++c) {
      const std::string& h = At(row, c).Hex;
      for (std::size_t i = 0; i + 1 < h.size(); i += 2) s += static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16));
    }
    return s;
  }
};

std::string Hex(std::string_view bytes) {
  static const char* d = "0123456789abcdef";
  std::string s;
  for (unsigned char c : bytes) {
    s += d[c >> 4];
    s += d[c & 15];
  }
  return s;
}

Screen Render(const CaseFolder& dir, const std::string& raw, int cols = 80, int rows = 25) {
  dir.Write("screen.bin", raw);
  const std::string out = ToolOutput("/usr/bin/python3 " VANTREL_PYTE_SCREEN " " + (dir / "screen.bin").string() + " " +
                                     std::to_string(cols) + " " + std::to_string(rows));
  Screen s;
  std::istringstream in(out);
  std::string word;
  in >> word >> s.Row >> s.Col >> word;
  s.Hidden = word == "1";
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<Cell> row;
    std::istringstream ws(line);
    while (ws >> word) {
      const auto comma = word.find(',');
      row.push_back({word.substr(0, comma), std::stoi(word.substr(comma + 1))});
    }
    s.Cells.push_back(std::move(row));
  }
  return s;
}

Kq2Options Pty(int cols = 80, int rows = 25, bool cp437 = false) {
  Kq2Options o;
  o.Terminal = true;
  o.Columns = static_cast<unsigned short>(cols);
  o.Rows = static_cast<unsigned short>(rows);
  if (cp437) o.Env.push_back({"KQ2_CONSOLE_CP437", "1"});
  return o;
}

// Waits until the script waits for a key, then collects what it wrote.
void AtKeyWait(Kq2Child& child) {
  ASSERT_TRUE(child.WaitForRawTerminal(20s));
  child.ReadUntil("\x01never", 300ms);
}

void SendKeys(Kq2Child& child, const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    child.Send(k);
    std::this_thread::sleep_for(50ms);
  }
}

TEST(ConsolePty, PlainOutputStaysPlain) {
  const struct {
    const char* Body;
    const char* Raw;
  } cases[] = {
      {"WriteLn('a'#195#169#196);", "a\xc3\xa9\xc4\r\n"},  // the terminal's own CR LF, nothing else
      {"Sound(440); Delay(1); NoSound; WriteLn('x');", "x\r\n"},
      {"TextColor(LightGray); TextBackground(Black); Write('a'#9'b'); WriteLn;", "a\tb\r\n"},
  };
  for (const auto& c : cases) {
    CaseFolder dir;
    dir.Write("plain.p", std::string("uses crt;\nbegin\n  ") + c.Body + "\nend.\n");
    Kq2Child child(dir, "plain.p", Pty());
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_EQ(child.RawOutput(), c.Raw) << c.Body;
  }
}

TEST(ConsolePty, ScreenSizeComesFromTheTerminal) {
  const struct {
    int Cols, Rows;
    const char* Want;
  } cases[] = {{80, 25, "80 25 6223"}, {132, 50, "132 50 12675"}};
  for (const auto& c : cases) {
    CaseFolder dir;
    dir.Write("size.p", "uses crt;\nbegin\n  WriteLn(ScreenWidth, ' ', ScreenHeight, ' ', WindMax);\nend.\n");
    Kq2Child child(dir, "size.p", Pty(c.Cols, c.Rows));
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_NE(child.Output().find(c.Want), std::string::npos) << child.Output();
  }
}

// The end of a scene script: the console's model of every cell (character
// and attribute in hex, a row a line) and then the cursor, into image.txt.
constexpr const char* kImageDump = R"(  for r := 1 to 25 do
  begin
    s := '';
    for c := 1 to 80 do s := s + IntToHex(Ord(VxReadChar(r, c)), 2) + IntToHex(VxReadAttr(r, c), 2);
    AppendToFile('image.txt', s);
  end;
  AppendToFile('image.txt', IntToStr(WhereY) + ' ' + IntToStr(WhereX));
end.
)";

// Compares the console's image (kImageDump's image.txt) with the screen pyte
// shows, cell by cell with Same (the model's character byte as two
// lower-case hex digits, its attribute, pyte's cell), then the cursor.
void ExpectImageShown(const CaseFolder& dir, const Screen& screen,
                      const std::function<bool(const std::string&, int, const Cell&)>& Same) {
  std::istringstream image(dir.Read("image.txt"));
  ASSERT_EQ(screen.Cells.size(), 25u);
  int mismatches = 0;
  for (int r = 1; r <= 25; ++r) {
    std::string line;
    ASSERT_TRUE(std::getline(image, line)) << "row " << r;
    ASSERT_EQ(line.size(), 320u);
    for (int c = 1; c <= 80; ++c) {
      std::string model = line.substr((c - 1) * 4, 2);
      for (char& h : model) h = static_cast<char>(std::tolower(static_cast<unsigned char>(h)));
      const int attr = std::stoi(line.substr((c - 1) * 4 + 2, 2), nullptr, 16);
      const Cell& got = screen.At(r, c);
      if (!Same(model, attr, got) && ++mismatches <= 10)
        ADD_FAILURE() << "cell (" << r << "," << c << "): model " << model << "/" << attr << ", terminal " << got.Hex
                      << "/" << got.Attr;
    }
  }
  EXPECT_EQ(mismatches, 0);
  int row = 0, col = 0;
  image >> row >> col;
  EXPECT_EQ(screen.Row, row);
  EXPECT_EQ(screen.Col, col);
}

// A scene of every drawing operation; before the key the pyte screen must
// equal the console's own image, cell by cell.
TEST(ConsolePty, ModelMatchesTheTerminal) {
  CaseFolder dir;
  dir.Write("scene.p", R"(uses crt;
var r, c: Integer; s: String;
begin
  TextAttr := $17; ClrScr;
  Box(3, 3, 4, 10, $1F, 1, ' '); Box(3, 20, 4, 10, $2E, 2, '.'); Box(3, 37, 4, 10, $4F, 3, #177);
  Box(10, 3, 3, 8, $70, 4, ' '); Box(10, 20, 3, 8, $0A, 5, ' '); Box(10, 37, 3, 8, $8C, 254, #219);
  AddShadow(3, 3, 4, 10);
  GotoXY(70, 25); Write('scrolled'); WriteLn;
  VxFill(16, 60, 3, 10, $5B, '#');
  VxAttr(16, 62, 2, 3, $1E);
  Window(50, 2, 75, 8); TextAttr := $30; ClrScr;
  for r := 1 to 12 do WriteLn('window line ', r);
  GotoXY(1, 3); InsLine; GotoXY(1, 5); DelLine;
  ClrEol;
  Window(1, 1, 80, 25);
  TextAttr := $1E; GotoXY(70, 20); Write('across the right edge');
  GotoXY(1, 23); PipeWrite('|1Eyellow|07grey|4Fwhite on red|CL');
  GotoXY(40, 22); TextColor(LightGreen); TextBackground(Blue); Write(#201#205#187' '#176#177#178);
  GotoXY(1, 24); TextAttr := 7; Write('plain');
  ReadKey;
)" + std::string(kImageDump));
  Kq2Child child(dir, "scene.p", Pty(80, 25, true));
  AtKeyWait(child);
  const Screen screen = Render(dir, child.RawOutput());
  child.Send("x");
  EXPECT_EQ(child.Finish(), 0);
  // pyte keeps no blink: the attribute is compared without bit 7
  ExpectImageShown(dir, screen, [](const std::string& model, int attr, const Cell& got) {
    return got.Hex == Hex(CP437(static_cast<uint8_t>(std::stoi(model, nullptr, 16)))) && got.Attr == (attr & 0x7F);
  });
  EXPECT_EQ(screen.Text(22, 40, 42), "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x97");  // drawn through the CP437 table
}

// UTF-8 text takes one cell per character on the terminal, and so in the
// model: a wrap never splits a character, and WhereX, ClrEol, a window's
// wrap and scroll, and a cell drawn again agree with what pyte shows.
TEST(ConsolePty, Utf8CharacterTakesOneCell) {
  CaseFolder dir;
  dir.Write("utf8.p", R"(uses crt;
var r, c, x: Integer; s: String;
begin
  ClrScr;
  Write('1234567890123456789012345678901234567890123456789012345678901234567890123456789é');
  WriteLn('next');
  GotoXY(1, 4);
  s := ''; for c := 1 to 30 do s := s + #196;
  PipeWriteUTF8(s); x := WhereX; Write(' ', x);
  GotoXY(1, 6); Write('xxxxxxxxxxxxxxxxxxxx');
  GotoXY(1, 6); Write('Prénom: '); ClrEol; Write('Zoé');
  GotoXY(1, 8); Write(#195); Write(#169); x := WhereX; Write('|', x);
  GotoXY(1, 10); Write(#226#148'x'); x := WhereX; Write('|', x);
  GotoXY(1, 11); Write('Größe '); x := WhereX; Write(x);
  Window(61, 12, 70, 14); TextAttr := $1E;
  for r := 1 to 4 do Write('ÀéîõüÀéîõü');
  Write('ß€');
  x := WhereX;
  Window(1, 1, 80, 25); TextAttr := 7;
  GotoXY(1, 16); Write('àbc '#226#148#128' ', x);
  VxAttr(16, 1, 1, 5, $2F);
  { a byte at a time, with calls between that send the terminal nothing }
  GotoXY(1, 20); s := 'Prénom';
  for r := 1 to Length(s) do begin Write(s[r]); Delay(1); end;
  x := WhereX; GotoXY(8, 20); Write('X ', x);
  Window(1, 21, 10, 23); s := 'éééééééééééé';
  for r := 1 to Length(s) do begin Write(s[r]); Delay(1); end;
  x := WhereX;
  Window(1, 1, 80, 25); GotoXY(12, 22); Write(x);
  GotoXY(1, 18);
  ReadKey;
)" + std::string(kImageDump));
  Kq2Child child(dir, "utf8.p", Pty());
  AtKeyWait(child);
  const Screen screen = Render(dir, child.RawOutput());
  child.Send("x");
  EXPECT_EQ(child.Finish(), 0);
  std::string row4;
  for (int i = 0; i < 30; ++i) row4 += "\xe2\x94\x80";
  const struct {
    int Row, C1, C2;
    std::string Text;
  } rows[] = {
      {1, 78, 80, "89\xc3\xa9"},
      {2, 1, 5, "next "},
      {4, 1, 34, row4 + " 31 "},
      {6, 1, 20, "Pr\xc3\xa9nom: Zo\xc3\xa9         "},
      {8, 1, 4, "\xc3\xa9|2 "},
      {10, 1, 5, "\xef\xbf\xbdx|3 "},  // a character cut short: one replacement cell
      {11, 1, 9, "Gr\xc3\xb6\xc3\x9f" "e 7  "},
      {12, 61, 70, "\xc3\x80\xc3\xa9\xc3\xae\xc3\xb5\xc3\xbc\xc3\x80\xc3\xa9\xc3\xae\xc3\xb5\xc3\xbc"},
      {14, 60, 71, " \xc3\x9f\xe2\x82\xac         "},
      {16, 1, 7, "\xc3\xa0" "bc \xe2\x94\x80 3"},
      {20, 1, 11, "Pr\xc3\xa9nom X 7 "},
      {21, 1, 11, "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 "},
      {22, 1, 13, "\xc3\xa9\xc3\xa9         3 "},
  };
  for (const auto& r : rows) EXPECT_EQ(screen.Text(r.Row, r.C1, r.C2), r.Text) << "row " << r.Row;
  EXPECT_EQ(screen.At(16, 1).Attr, 0x2F);
  EXPECT_EQ(screen.At(16, 5).Attr, 0x2F);
  EXPECT_EQ(screen.At(14, 62).Attr, 0x1E);
  // The model holds each character's lead byte in the cell pyte shows it in.
  ExpectImageShown(dir, screen, [](const std::string& model, int attr, const Cell& got) {
    const bool replaced = got.Hex == "efbfbd" && std::stoi(model, nullptr, 16) >= 0x80;
    return (replaced || got.Hex.substr(0, 2) == model) && got.Attr == attr;
  });
  EXPECT_EQ(screen.Row, 18);
  EXPECT_EQ(screen.Col, 1);
}

TEST(ConsolePty, Cp437GlyphsOnlyWhenAsked) {
  const std::string script =
      "uses crt;\nvar x: Integer;\nbegin\n  Box(5, 10, 3, 20, $1F, SingleBorder, ' ');\n"
      "  GotoXY(1, 20); Write(Ord(VxReadChar(4, 9)));\n"
      "  GotoXY(1, 21); TextAttr := 7; Write(#195#169); x := WhereX; Write(x);\n"
      "  ReadKey;\nend.\n";
  for (bool cp437 : {true, false}) {
    CaseFolder dir;
    dir.Write("box.p", script);
    Kq2Child child(dir, "box.p", Pty(80, 25, cp437));
    AtKeyWait(child);
    const Screen screen = Render(dir, child.RawOutput());
    child.Send("x");
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_EQ(screen.Text(20, 1, 3), "218");
    // Each byte is a character of its own in code page 437; else the two
    // are one UTF-8 character.
    EXPECT_EQ(screen.Text(21, 1, 3), cp437 ? "\xe2\x94\x9c\xe2\x8c\x90" "3" : "\xc3\xa9" "2 ");
    if (cp437) {
      EXPECT_EQ(screen.Text(4, 9, 9), "\xe2\x94\x8c");  // ┌
      EXPECT_EQ(screen.At(4, 9).Attr, 0x1F);
    } else {
      EXPECT_NE(child.RawOutput().find('\xda'), std::string::npos);  // the byte itself
    }
  }
}

TEST(ConsolePty, CursorShapes) {
  CaseFolder dir;
  dir.Write("cursor.p",
            "uses crt;\nbegin\n  CursorOff; ReadKey;\n  CursorOn; ReadKey;\n  SetCursor(2); ReadKey;\n"
            "  SetCursor(0);\nend.\n");
  Kq2Child child(dir, "cursor.p", Pty());
  AtKeyWait(child);
  EXPECT_TRUE(Render(dir, child.RawOutput()).Hidden);
  child.Send("x");
  child.ReadUntil("\x01never", 300ms);
  EXPECT_FALSE(Render(dir, child.RawOutput()).Hidden);
  child.Send("x");
  ASSERT_TRUE(child.ReadUntil("\x1b[2 q", 5s));
  child.Send("x");
  EXPECT_EQ(child.Finish(), 0);
  // The cursor was changed: the exit shows it again and resets colours.
  const std::string& raw = child.RawOutput();
  EXPECT_NE(raw.rfind("\x1b[0m\x1b[?25h"), std::string::npos);
  EXPECT_FALSE(Render(dir, raw).Hidden);
}

// Ended by a signal during a key wait (Ctrl-\ too, and a hang-up), the
// console still gives the terminal's modes, the cursor and colours back.
TEST(ConsolePty, SignalRestoresTheTerminal) {
  for (int sig : {SIGTERM, SIGQUIT, SIGHUP}) {
    CaseFolder dir;
    dir.Write("sig.p", "uses crt;\nbegin\n  TextColor(Yellow); Write('x'); CursorOff;\n  ReadKey;\nend.\n");
    Kq2Child child(dir, "sig.p", Pty());
    AtKeyWait(child);
    EXPECT_TRUE(Render(dir, child.RawOutput()).Hidden);
    ::kill(child.Pid(), sig);
    child.Finish();
    const std::string& raw = child.RawOutput();
    ASSERT_GE(raw.size(), 10u) << "signal " << sig;
    EXPECT_EQ(raw.substr(raw.size() - 10), "\x1b[0m\x1b[?25h") << "signal " << sig;
    EXPECT_FALSE(Render(dir, raw).Hidden);
    EXPECT_TRUE(child.TerminalIsCooked()) << "signal " << sig;
  }
  // So does a line read (no console drawing: only the modes).
  CaseFolder dir;
  dir.Write("line.p", "var s: String;\nbegin\n  s := ReadLn;\nend.\n");
  Kq2Child child(dir, "line.p", Pty());
  ASSERT_TRUE(child.WaitForRawTerminal(20s));
  ::kill(child.Pid(), SIGQUIT);
  child.Finish();
  EXPECT_TRUE(child.TerminalIsCooked());
}

// Ctrl-Z gives the terminal back as the end of a run does (its modes, the
// colours and the cursor) and stops the script; fg makes the terminal raw
// again with the script's cursor shape, keys are read one at a time as
// before, and the next cell drawn sends its colours again.  A line read
// alone does the same with the modes.
TEST(ConsolePty, StopAndContinueKeepTheKeyboardRaw) {
  const struct {
    const char* Script;
    const char* Key;     // typed after fg
    const char* Shows;   // what the script then writes
    bool Console;
  } cases[] = {
      {"uses crt;\nvar k: Char;\nbegin\n  TextColor(Yellow); CursorOff;\n  k := ReadKey; WriteLn('key ', Ord(k));\n"
       "  k := ReadKey; WriteLn('key ', Ord(k));\nend.\n",
       "b", "key 98", true},
      {"var s: String;\nbegin\n  s := ReadLn;\n  WriteLn('got [', s, ']');\nend.\n", "bc\r", "got [abc]", false},
  };
  for (const auto& c : cases) {
    CaseFolder dir;
    dir.Write("stop.p", c.Script);
    Kq2Options opts = Pty();
    opts.JobControl = true;
    Kq2Child child(dir, "stop.p", opts);
    ASSERT_TRUE(child.WaitForRawTerminal(20s));
    child.Send("a");
    if (c.Console) ASSERT_TRUE(child.ReadUntil("key 97", 20s)) << child.Output();
    else ASSERT_TRUE(child.ReadUntil("a", 20s)) << child.Output();  // the line editor's echo
    child.Send("\x1a");
    ASSERT_TRUE(child.ReadUntil("[stopped]", 20s)) << Hex(child.RawOutput());
    EXPECT_TRUE(child.TerminalIsCooked());
    const std::string stopped = child.RawOutput().substr(0, child.RawOutput().find("[stopped]"));
    if (c.Console) {
      EXPECT_EQ(stopped.substr(stopped.size() - 10), "\x1b[0m\x1b[?25h") << Hex(stopped);
      EXPECT_FALSE(Render(dir, child.RawOutput()).Hidden);
    }
    child.Send("fg\r");
    ASSERT_TRUE(child.WaitForRawTerminal(20s));
    child.Send(c.Key);
    ASSERT_TRUE(child.ReadUntil(c.Shows, 20s)) << child.Output();
    EXPECT_EQ(child.Finish(), 0);
    if (!c.Console) continue;
    const std::string& raw = child.RawOutput();
    const std::string resumed = raw.substr(raw.find("[stopped]"));
    EXPECT_NE(resumed.find("\x1b[?25l"), std::string::npos) << Hex(resumed);  // hidden again
    const Screen screen = Render(dir, raw.substr(0, raw.find(c.Shows) + std::string(c.Shows).size()));
    const int width = static_cast<int>(std::string(c.Shows).size());
    int row = 1;
    while (row < 25 && screen.Text(row, 1, width) != c.Shows) ++row;
    ASSERT_EQ(screen.Text(row, 1, width), c.Shows);
    EXPECT_EQ(screen.At(row, 1).Attr, 0x0E);  // yellow again after the reset
    EXPECT_TRUE(screen.Hidden);
  }
}

TEST(ConsolePty, KeysAsReadKeyGivesThem) {
  CaseFolder dir;
  dir.Write("keys.p", R"(uses crt;
var i: Integer;
begin
  WriteLn('pressed ', KeyPressed);
  WriteLn('ready');
  repeat Delay(5) until KeyPressed;
  Write(Ord(ReadKey), ' ', KeyPressed, ' ');
  WriteLn(Ord(ReadKey));
  for i := 1 to 74 do
  begin
    Write(Ord(ReadKey), ' ');
    if i mod 10 = 0 then WriteLn;
  end;
  WriteLn('end');
end.
)");
  Kq2Child child(dir, "keys.p", Pty());
  ASSERT_TRUE(child.ReadUntil("ready", 20s));
  child.Send("\x1b[A");
  ASSERT_TRUE(child.ReadUntil(" 72", 5s));
  SendKeys(child, {"a", "\r", "\t", "\x7f", "\b", "\x1b"});
  std::this_thread::sleep_for(100ms);  // a lone ESC
  SendKeys(child, {"\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[H", "\x1bOH", "\x1b[1~", "\x1b[F", "\x1bOF",
                   "\x1b[4~", "\x1b[5~", "\x1b[6~", "\x1b[2~", "\x1b[3~", "\x1bOP", "\x1bOQ", "\x1bOR", "\x1bOS",
                   "\x1b[15~", "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~", "\x1b[23~", "\x1b[24~",
                   "\x1b[1;3P", "\x1b[21;3~", "\x1b[23;3~", "\x1b[24;3~", "\x1b[Z", "\x1b" "a", "\x1b" "z",
                   "\x1b" "A"});
  EXPECT_EQ(child.Finish(), 0);
  const std::string out = child.Output();
  EXPECT_NE(out.find("pressed False\n"), std::string::npos) << out;
  EXPECT_NE(out.find("0 True 72\n"), std::string::npos) << out;
  // The codes, as numbers between the two markers.
  const auto from = out.find("0 True 72\n"), to = out.find("end");
  ASSERT_NE(to, std::string::npos) << out;
  std::string codes;
  std::istringstream in(out.substr(from + 10, to - from - 10));
  for (int n; in >> n;) codes += std::to_string(n) + ' ';
  EXPECT_EQ(codes,
            "97 13 9 8 8 27 0 72 0 80 0 77 0 75 0 71 0 71 0 71 0 79 0 79 0 79 0 73 0 81 0 82 0 83 "
            "0 59 0 60 0 61 0 62 0 63 0 64 0 65 0 66 0 67 0 68 0 133 0 134 0 104 0 113 0 139 0 140 "
            "0 15 0 30 0 44 65 27 ");
}

// An Enter typed while the script was busy reaches the line editor as the
// terminal's driver left it, a line feed, and ends the line as Enter does;
// so does a line feed typed while it reads.
TEST(ConsolePty, LinesTypedAheadEndAtTheirEnter) {
  CaseFolder dir;
  dir.Write("ahead.p", R"(uses crt;
var s: string;
begin
  WriteLn('ready');
  Delay(1500);
  s := ReadLn;
  WriteLn('[', s, ']');
  s := ReadLn;
  WriteLn('[', s, ']');
end.
)");
  Kq2Child child(dir, "ahead.p", Pty());
  ASSERT_TRUE(child.ReadUntil("ready", 20s));
  child.Send("ann\r");
  ASSERT_TRUE(child.ReadUntil("[ann]", 20s)) << child.Output();
  ASSERT_TRUE(child.WaitForRawTerminal(20s));
  child.Send("bob\n");
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_NE(child.Output().find("[bob]"), std::string::npos) << child.Output();
}

// So does ReadKey: an Enter typed ahead reads as 13 as one typed while it
// waits, for a menu that waits for Return.
TEST(ConsolePty, EnterTypedAheadOfReadKeyIsReturn) {
  CaseFolder dir;
  dir.Write("menu.p", R"(uses crt;
var i: Integer;
begin
  WriteLn('ready');
  Delay(1500);
  for i := 1 to 3 do Write('key ', Ord(ReadKey), ' ');
  WriteLn('end');
end.
)");
  Kq2Child child(dir, "menu.p", Pty());
  ASSERT_TRUE(child.ReadUntil("ready", 20s));
  child.Send("\r\r");
  ASSERT_TRUE(child.WaitForRawTerminal(20s));
  ASSERT_TRUE(child.ReadUntil("key 13 key 13 ", 20s)) << child.Output();
  child.Send("\r");
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_NE(child.Output().find("key 13 key 13 key 13 end"), std::string::npos) << child.Output();
}

// A program the script starts reads the terminal in its normal modes (a
// shell's read ends at Enter), and the next ReadKey is raw again.
TEST(ConsolePty, ChildReadsTheTerminalAsAShellLeavesIt) {
  CaseFolder dir;
  dir.Write("child.p", R"(uses crt, environment;
begin
  WriteLn('key ', Ord(ReadKey));
  FlushFiles;
  ExecuteEx('/bin/sh', ['-c', 'read x; echo "got [$x]"']);
  WriteLn('key ', Ord(ReadKey));
end.
)");
  Kq2Child child(dir, "child.p", Pty());
  ASSERT_TRUE(child.WaitForRawTerminal(20s));
  child.Send("x");
  ASSERT_TRUE(child.ReadUntil("key 120", 20s)) << child.Output();
  const auto deadline = std::chrono::steady_clock::now() + 20s * TimeScale();
  while (!child.TerminalIsCooked() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(5ms);
  ASSERT_TRUE(child.TerminalIsCooked());
  child.Send("hi\r");
  ASSERT_TRUE(child.ReadUntil("got [hi]", 20s)) << child.Output();
  ASSERT_TRUE(child.WaitForRawTerminal(20s));
  child.Send("y");
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_NE(child.Output().find("key 121"), std::string::npos) << child.Output();
}

// {$wait} takes its key from the same reader, an extended key whole.
TEST(ConsolePty, WaitDirectiveSharesTheReader) {
  CaseFolder dir;
  dir.Write("wait.p", "uses crt;\n{$wait}\nbegin\n  WriteLn('key ', Ord(ReadKey));\nend.\n");
  Kq2Child child(dir, "wait.p", Pty());
  ASSERT_TRUE(child.WaitForRawTerminal(20s));
  SendKeys(child, {"\x1b[A", "b"});
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_NE(child.Output().find("key 98\n"), std::string::npos) << child.Output();
}

TEST(ConsolePty, DelayAndExplodeTakeTheirTime) {
  const struct {
    const char* Body;
    std::chrono::milliseconds AtLeast;
  } cases[] = {{"Delay(200)", 200ms}, {"ExplodeBox(5, 10, 11, 22, $1F, 2)", 50ms}, {"VxDelay(120.9)", 120ms}};
  for (const auto& c : cases) {
    CaseFolder dir;
    dir.Write("t.p", std::string("uses crt;\nbegin\n  ") + c.Body + ";\nend.\n");
    dir.Write("e.p", "uses crt;\nbegin\nend.\n");
    const auto t0 = std::chrono::steady_clock::now();
    Kq2Child child(dir, "t.p", Pty());
    EXPECT_EQ(child.Finish(), 0);
    const auto took = std::chrono::steady_clock::now() - t0;
    EXPECT_GE(took, c.AtLeast) << c.Body;
  }
}

TEST(ConsolePty, InKeyExShowsTheClockWhileWaiting) {
  CaseFolder dir;
  dir.Write("clock.p", R"(uses crt;
var Ch: Char; Fk: Boolean; Key: KeyType; x, y, a: Integer;
begin
  GotoXY(7, 4); TextAttr := $1E;
  Key := NullKey;
  InKeyEx(Ch, Fk, Key, True, $4F);
  x := WhereX; y := WhereY; a := TextAttr;
  TextAttr := 7;
  GotoXY(1, 10);
  WriteLn(Ord(Key), ' ', Ord(Ch), ' ', x, ' ', y, ' ', a);
end.
)");
  Kq2Child child(dir, "clock.p", Pty());
  ASSERT_TRUE(child.WaitForRawTerminal(20s));
  child.ReadUntil("\x01never", 1500ms);
  const Screen screen = Render(dir, child.RawOutput());
  EXPECT_TRUE(screen.Hidden);
  EXPECT_EQ(screen.Row, 4);  // the clock leaves the cursor where the script had it
  EXPECT_EQ(screen.Col, 7);
  EXPECT_TRUE(std::regex_match(screen.Text(25, 69, 78), std::regex(" \\d\\d:\\d\\d:\\d\\d "))) << screen.Text(25, 69, 78);
  EXPECT_TRUE(std::regex_match(screen.Text(25, 3, 14), std::regex(" \\d\\d/\\d\\d/\\d{4} "))) << screen.Text(25, 3, 14);
  EXPECT_EQ(screen.At(25, 69).Attr, 0x4F);
  EXPECT_EQ(screen.At(25, 3).Attr, 0x4F);
  child.Send("a");
  EXPECT_EQ(child.Finish(), 0);
  const std::string raw = child.RawOutput();
  EXPECT_NE(child.Output().find("23 97 7 4 30\n"), std::string::npos) << child.Output();
  const Screen after = Render(dir, raw);
  EXPECT_FALSE(after.Hidden);  // the cursor shape is back
}

TEST(ConsolePty, InputStringShowsItsField) {
  CaseFolder dir;
  dir.Write("field.p", R"(uses crt;
var S: ShortString; K: KeyType;
begin
  S := 'abc';
  K := InputString(S, 5, 10, 6, 6, $70, [Return, Escape]);
  GotoXY(1, 10);
  WriteLn('[', S, '] ', Ord(K));
  S := 'abc';
  K := InputString(S, 6, 10, 6, 6, $70, [Return, Escape]);
  GotoXY(1, 11);
  WriteLn('[', S, '] ', Ord(K));
end.
)");
  Kq2Child child(dir, "field.p", Pty(80, 25, true));
  AtKeyWait(child);
  Screen screen = Render(dir, child.RawOutput());
  EXPECT_EQ(screen.Text(5, 10, 15), "abc\xc2\xb7\xc2\xb7\xc2\xb7");  // three middle dots
  EXPECT_EQ(screen.At(5, 10).Attr, 0x70);
  EXPECT_EQ(screen.Row, 5);
  EXPECT_EQ(screen.Col, 10);
  child.Send("\r");
  ASSERT_TRUE(child.ReadUntil("[abc] 11", 5s));
  child.ReadUntil("\x01never", 300ms);
  screen = Render(dir, child.RawOutput());
  for (int c = 10; c <= 15; ++c) EXPECT_EQ(screen.At(5, c).Attr, 0x1F) << c;
  // Insert mode shows the block cursor
  child.Send("\x1b[2~");
  ASSERT_TRUE(child.ReadUntil("\x1b[2 q", 5s));
  SendKeys(child, {"X", "\r"});
  EXPECT_EQ(child.Finish(), 0);
  EXPECT_NE(child.Output().find("[Xabc] 11"), std::string::npos) << child.Output();
}

TEST(ConsolePty, AskSpinsWhileWaiting) {
  CaseFolder dir;
  dir.Write("spin.p", "uses crt;\nbegin\n  WriteLn('[', Ask('', 'XXXX', False, 3), ']');\nend.\n");
  Kq2Child child(dir, "spin.p", Pty());
  EXPECT_EQ(child.Finish(), 0);
  const std::string raw = child.RawOutput();
  ASSERT_EQ(raw.rfind("[XXXX\b\b\b\b", 0), 0u) << Hex(raw);
  // the spinner characters in order, each followed by a backspace
  EXPECT_EQ(raw.substr(9, 8), "\\\b|\b/\b-\b") << Hex(raw);
  EXPECT_EQ(raw.substr(raw.size() - 3), "]\r\n");  // nothing typed: an empty answer
}

}  // namespace
}  // namespace vantrel::testing
