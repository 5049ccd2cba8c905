#include "rtl/console.h"

#include <atomic>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "rtl/console_keys.h"
#include "rtl/io_result.h"
#include "rtl/cp437.h"

namespace vantrel {

uint8_t ConsoleTextAttr = 7;
uint16_t ConsoleWindMin = 0;
uint16_t ConsoleWindMax = 24 * 256 + 79;
uint32_t ConsoleWindMinX = 1;
uint32_t ConsoleWindMinY = 1;
uint32_t ConsoleWindMaxX = 80;
uint32_t ConsoleWindMaxY = 25;

namespace {

// The PC colour order (black, blue, green, cyan, red, magenta, brown, grey)
// as ANSI colour numbers.
constexpr char kAnsiColour[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

struct Rect {
  int left, top, right, bottom;  // 0-based, inclusive
};

// One screen cell: a byte, or the lead byte of a UTF-8 character and the
// continuation bytes that came with it.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  uint8_t tail_len = 0;
  uint8_t tail[3] = {};
};
static_assert(sizeof(Cell) == 6);

struct Console {
  bool sized = false;
  int w = 80, h = 25;
  std::vector<Cell> cells;  // row by row
  int cx = 0, cy = 0;       // cursor, 0-based screen coordinates
  bool pending_wrap = false;
  int esc = 0;  // 0 text, 1 after ESC, 2 inside a CSI sequence

  // The UTF-8 character being written (not in code page 437 mode): the
  // cell its lead byte took, how many continuation bytes it still takes,
  // and the range the next one must lie in.  0 left: none open.
  int join_row = 0, join_col = 0;
  int join_left = 0;
  uint8_t join_lo = 0x80, join_hi = 0xBF;
  // Bytes written to the terminal so far, and how many there were just
  // after the open character's last byte.
  uint64_t sent = 0;
  uint64_t join_mark = 0;

  bool terminal = false;
  bool cp437 = false;
  int tx = 0, ty = 0;  // where the terminal's cursor is (-1: unknown)
  int sent_attr = 7;   // the last attribute sent (the terminal's own colours at start)
  bool touched = false;  // colours or cursor changed on the terminal
  ConsoleCursor shape = ConsoleCursor::Normal;
  std::string out;  // terminal bytes not yet written

  Cell& At(int row, int col) { return cells[static_cast<std::size_t>(row) * w + col]; }
  uint8_t& Ch(int row, int col) { return At(row, col).ch; }
};

Console& Con() {
  static Console* const c = new Console();  // never destroyed: stdout flushes after the exit hooks
  return *c;
}

void EnsureSized() {
  Console& c = Con();
  if (c.sized) return;
  c.sized = true;
  c.terminal = ::isatty(1) == 1;
  if (c.terminal) {
    winsize ws{};
    if (::ioctl(1, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0 && ws.ws_row > 0) {
      c.w = std::min<int>(ws.ws_col, 255);
      c.h = std::min<int>(ws.ws_row, 255);
    }
  }
  c.cells.assign(static_cast<std::size_t>(c.w) * c.h, Cell{});
  ConsoleWindMin = 0;
  ConsoleWindMax = static_cast<uint16_t>((c.h - 1) * 256 + (c.w - 1));
  ConsoleWindMinX = 1;
  ConsoleWindMinY = 1;
  ConsoleWindMaxX = static_cast<uint32_t>(c.w);
  ConsoleWindMaxY = static_cast<uint32_t>(c.h);
}

// The window the console obeys, clamped to the screen.
Rect Win() {
  Console& c = Con();
  Rect r;
  r.left = std::min(ConsoleWindMin & 0xFF, c.w - 1);
  r.top = std::min(ConsoleWindMin >> 8, c.h - 1);
  r.right = std::clamp(ConsoleWindMax & 0xFF, r.left, c.w - 1);
  r.bottom = std::clamp(ConsoleWindMax >> 8, r.top, c.h - 1);
  return r;
}

bool FullScreen(const Rect& r) {
  const Console& c = Con();
  return r.left == 0 && r.top == 0 && r.right == c.w - 1 && r.bottom == c.h - 1;
}

// ---- Terminal output -----------------------------------------------------------------

void WriteAllFd(const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t k = ::write(1, p, n);
    if (k < 0) {
      if (errno == EINTR) continue;
      return;
    }
    p += k;
    n -= static_cast<std::size_t>(k);
  }
}

void FlushTerminal() {
  Console& c = Con();
  if (c.out.empty()) return;
  WriteAllFd(c.out.data(), c.out.size());
  c.sent += c.out.size();
  c.out.clear();
}

void MoveTo(int row, int col) {
  Console& c = Con();
  if (c.ty == row && c.tx == col) return;
  char buf[24];
  const int n = std::snprintf(buf, sizeof buf, "\x1b[%d;%dH", row + 1, col + 1);
  c.out.append(buf, static_cast<std::size_t>(n));
  c.ty = row;
  c.tx = col;
}

constexpr char kTerminalReset[] = "\x1b[0m\x1b[?25h";
constexpr char kTerminalResetBig[] = "\x1b[0m\x1b[?25h\x1b[0 q";  // and the block cursor's shape

// The console changed colours or the cursor: they are reset at exit, and
// when a signal ends or stops the process during a key wait (a stopped
// job that goes on gets its cursor shape back; its colours are sent again
// with the next cell drawn).
void Touch() {
  Console& c = Con();
  if (c.touched) return;
  c.touched = true;
  SetTerminalResetOnSignal(kTerminalReset);
}

// The signal handlers' texts for the cursor shape: the reset at an end or
// a stop, and what shows the shape again when a stopped job goes on.
void PublishCursorShape(ConsoleCursor shape) {
  SetTerminalResetOnSignal(shape == ConsoleCursor::Big ? kTerminalResetBig : kTerminalReset);
  switch (shape) {
    case ConsoleCursor::Hidden: SetTerminalResumeText("\x1b[?25l"); break;
    case ConsoleCursor::Normal: SetTerminalResumeText(nullptr); break;
    case ConsoleCursor::Big: SetTerminalResumeText("\x1b[2 q"); break;
  }
}

void SendAttr(int a) {
  Console& c = Con();
  if (TakeTerminalResetAtStop()) c.sent_attr = 7;  // a stop gave the terminal its own colours
  const int old = c.sent_attr;
  if (old == a) return;
  Touch();
  const int fg = a & 15, bg = (a >> 4) & 7;
  if (old < 0 || (old & 15) != fg) {
    c.out += fg >= 8 ? "\x1b[1;3" : "\x1b[22;3";
    c.out += kAnsiColour[fg & 7];
    c.out += 'm';
  }
  if (old < 0 || ((old >> 4) & 7) != bg) {
    c.out += "\x1b[4";
    c.out += kAnsiColour[bg];
    c.out += 'm';
  }
  if (old < 0 || (old & 128) != (a & 128)) c.out += (a & 128) ? "\x1b[5m" : "\x1b[25m";
  c.sent_attr = a;
}

// Draws one cell from the model on the terminal.
void DrawCell(int row, int col) {
  Console& c = Con();
  MoveTo(row, col);
  const Cell& cell = c.At(row, col);
  SendAttr(cell.attr);
  const uint8_t ch = cell.ch;
  if (ch >= 128 && c.cp437) {
    c.out += CP437(ch);
  } else if (ch < 32 || ch == 127) {
    c.out += ' ';  // a control byte placed in a cell has no glyph of its own
  } else {
    c.out += static_cast<char>(ch);
    c.out.append(reinterpret_cast<const char*>(cell.tail), cell.tail_len);
  }
  if (++c.tx >= c.w) c.tx = -1;  // the terminal's own pending wrap: position unknown
}

void Redraw(int top, int left, int bottom, int right) {
  Console& c = Con();
  if (!c.terminal) return;
  for (int r = top; r <= bottom; ++r)
    for (int k = left; k <= right; ++k) DrawCell(r, k);
}

void BlankRows(const Rect& w, int from, int to) {
  Console& c = Con();
  for (int r = from; r <= to; ++r)
    for (int k = w.left; k <= w.right; ++k) c.At(r, k) = Cell{' ', ConsoleTextAttr};
}

void ShiftRowsUp(const Rect& w, int from);

// Moves rows FROM..BOTTOM of the window up by one (DelLine at FROM, or a
// scroll when FROM is the top) and blanks the bottom row.
void ShiftUp(const Rect& w, int from) {
  Console& c = Con();
  if (w.left == 0 && w.right == c.w - 1) {  // whole rows: one move
    if (from < w.bottom)
      std::memmove(&c.At(from, 0), &c.At(from + 1, 0), static_cast<std::size_t>(w.bottom - from) * c.w * sizeof(Cell));
  } else {
    ShiftRowsUp(w, from);
  }
  BlankRows(w, w.bottom, w.bottom);
}

void ShiftRowsUp(const Rect& w, int from) {
  Console& c = Con();
  for (int r = from; r < w.bottom; ++r)
    for (int k = w.left; k <= w.right; ++k) c.At(r, k) = c.At(r + 1, k);
}

void ShiftDown(const Rect& w, int from) {
  Console& c = Con();
  if (w.left == 0 && w.right == c.w - 1) {
    if (from < w.bottom)
      std::memmove(&c.At(from + 1, 0), &c.At(from, 0), static_cast<std::size_t>(w.bottom - from) * c.w * sizeof(Cell));
  } else {
    for (int r = w.bottom; r > from; --r)
      for (int k = w.left; k <= w.right; ++k) c.At(r, k) = c.At(r - 1, k);
  }
  BlankRows(w, from, from);
}

// The cursor goes one line down (to the window's left column), scrolling
// the window at its bottom.
void NewLine(const Rect& w) {
  Console& c = Con();
  const int old_row = c.cy;
  c.pending_wrap = false;
  c.cx = w.left;
  const bool scroll = c.cy >= w.bottom;
  if (scroll)
    ShiftUp(w, w.top);
  else
    ++c.cy;
  if (!c.terminal) return;
  if (FullScreen(w)) {
    // The terminal scrolls the whole screen itself.
    if (c.ty != old_row) MoveTo(old_row, 0);
    c.out += '\n';  // the terminal's output processing makes it CR LF
    c.ty = scroll ? old_row : old_row + 1;
    c.tx = 0;
    if (scroll && ConsoleTextAttr != 7) Redraw(w.bottom, w.left, w.bottom, w.right);
  } else if (scroll) {
    Redraw(w.top, w.left, w.bottom, w.right);
  }
}

void PutPrintable(uint8_t ch) {
  Console& c = Con();
  const Rect w = Win();
  if (c.pending_wrap) NewLine(w);
  c.At(c.cy, c.cx) = Cell{ch, ConsoleTextAttr};
  c.join_row = c.cy;
  c.join_col = c.cx;
  if (c.terminal) DrawCell(c.cy, c.cx);
  if (c.cx >= w.right)
    c.pending_wrap = true;
  else
    ++c.cx;
}

// Opens the UTF-8 character that lead byte B begins in the cell just
// written: how many continuation bytes follow, and the range of the first
// (no overlong forms, no surrogates, nothing past U+10FFFF).  Any other
// byte is a character of its own.
void OpenCharacter(uint8_t b) {
  Console& c = Con();
  c.join_lo = 0x80;
  c.join_hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    c.join_left = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    c.join_left = 2;
    if (b == 0xE0) c.join_lo = 0xA0;
    if (b == 0xED) c.join_hi = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    c.join_left = 3;
    if (b == 0xF0) c.join_lo = 0x90;
    if (b == 0xF4) c.join_hi = 0x8F;
  } else {
    c.join_left = 0;
  }
}

// A continuation byte of the open character joins its cell: the cursor
// stays, and the terminal, whose last byte was this character's, gets it
// in sequence.
void JoinCharacter(uint8_t b) {
  Console& c = Con();
  Cell& cell = c.At(c.join_row, c.join_col);
  cell.tail[cell.tail_len++] = b;
  if (c.terminal) c.out += static_cast<char>(b);
  c.join_mark = c.sent + c.out.size();
  --c.join_left;
  c.join_lo = 0x80;
  c.join_hi = 0xBF;
}

void Feed(const char* data, std::size_t n) {
  Console& c = Con();
  for (std::size_t i = 0; i < n; ++i) {
    const uint8_t b = static_cast<uint8_t>(data[i]);
    if (c.join_left > 0) {
      if (b >= c.join_lo && b <= c.join_hi) {
        JoinCharacter(b);
        continue;
      }
      c.join_left = 0;  // cut short: what came of it stays one cell, as a terminal shows it
    }
    if (c.esc != 0) {
      if (c.terminal) c.out += static_cast<char>(b);
      if (c.esc == 1)
        c.esc = b == '[' ? 2 : 0;
      else if (b >= 0x40 && b <= 0x7E)
        c.esc = 0;
      continue;
    }
    if ((b >= 32 && b != 127)) {
      PutPrintable(b);
      if (b >= 0xC2 && !c.cp437) {
        OpenCharacter(b);
        c.join_mark = c.sent + c.out.size();
      }
      continue;
    }
    const Rect w = Win();
    switch (b) {
      case 27:
        c.esc = 1;
        if (c.terminal) c.out += '\x1b';
        break;
      case '\r':
        c.pending_wrap = false;
        c.cx = w.left;
        if (c.terminal && c.ty >= 0) {
          c.out += '\r';
          c.tx = 0;
        }
        break;
      case '\n':
        NewLine(w);
        break;
      case 8:
        if (c.terminal && c.tx == c.cx && c.ty == c.cy && !c.pending_wrap && c.cx > w.left) {
          c.out += '\b';
          --c.tx;
        }
        c.pending_wrap = false;
        if (c.cx > w.left) --c.cx;
        break;
      case 9: {
        const bool synced = c.tx == c.cx && c.ty == c.cy && !c.pending_wrap;
        c.pending_wrap = false;
        c.cx = std::min((c.cx / 8 + 1) * 8, w.right);
        if (c.terminal && synced && w.right == c.w - 1) {
          c.out += '\t';
          c.tx = c.cx;
        }
        break;
      }
      default:  // BEL and other controls: no cell
        if (c.terminal) c.out += static_cast<char>(b);
        break;
    }
  }
}

// ---- The stdout stream ----------------------------------------------------------------

bool installed = false;

ssize_t CookieWrite(void*, const char* buf, std::size_t n) {
  Console& c = Con();
  Feed(buf, n);
  if (c.terminal) {
    const std::size_t size = c.out.size();
    std::size_t at = 0;
    while (at < size) {
      const ssize_t k = ::write(1, c.out.data() + at, size - at);
      if (k < 0) {
        if (errno == EINTR) continue;
        c.out.clear();
        return -1;
      }
      at += static_cast<std::size_t>(k);
    }
    c.sent += size;
    c.out.clear();
    return static_cast<ssize_t>(n);
  }
  std::size_t at = 0;
  while (at < n) {
    const ssize_t k = ::write(1, buf + at, n - at);
    if (k < 0) {
      if (errno == EINTR) continue;
      return at > 0 ? static_cast<ssize_t>(at) : -1;
    }
    at += static_cast<std::size_t>(k);
  }
  return static_cast<ssize_t>(n);
}

// Pushes what the stream holds through the model first, so that the model
// is current and terminal bytes keep their order.
void Sync() {
  EnsureSized();
  if (installed) std::fflush(stdout);
}

void Finish() {
  Console& c = Con();
  if (!c.terminal) {
    c.join_left = 0;
    return;
  }
  // What an operation sends ends a character on the terminal.  One that
  // sent nothing since the open character's last byte (a ReadKey or a Delay
  // between the bytes a key echo or a typewriter writes one at a time)
  // leaves it open, and the terminal's cursor where it is, just past those
  // bytes: the terminal joins the next byte to them too.
  if (c.join_left > 0 && c.sent + c.out.size() == c.join_mark) {
    FlushTerminal();
    return;
  }
  c.join_left = 0;
  MoveTo(c.cy, c.cx);
  FlushTerminal();
}

void ResetAtExit() {
  std::fflush(stdout);
  Console& c = Con();
  if (!c.terminal || !c.touched) return;
  FlushTerminal();
  SetTerminalResetOnSignal(nullptr);
  WriteAllFd(kTerminalReset, sizeof kTerminalReset - 1);
  if (c.shape == ConsoleCursor::Big) WriteAllFd("\x1b[0 q", 5);
}

}  // namespace

namespace {
std::atomic<void (*)()> g_heldOutputFlusher{nullptr};
}  // namespace

void SetHeldOutputFlusher(void (*Flush)()) { g_heldOutputFlusher.store(Flush); }

void FlushStandardOutput() {
  if (void (*flush)() = g_heldOutputFlusher.load(std::memory_order_relaxed)) flush();
  std::fflush(stdout);
}

namespace {
std::atomic<void (*)(std::string_view)> g_programOutputWriter{nullptr};
}  // namespace

void SetProgramOutputWriter(void (*Write)(std::string_view)) { g_programOutputWriter.store(Write); }

void WriteProgramOutput(std::string_view Text) {
  if (void (*write)(std::string_view) = g_programOutputWriter.load(std::memory_order_relaxed)) {
    try {
      write(Text);
    } catch (...) {
    }
    return;
  }
  std::fwrite(Text.data(), 1, Text.size(), stdout);
  std::fflush(stdout);
}

void WriteProgramLine(std::string_view Line) {
  std::string text(Line);
  text += '\n';
  WriteProgramOutput(text);
}

void ConsoleInstall() {
  EnsureSized();
  if (installed) return;
  std::fflush(stdout);
  cookie_io_functions_t io{};
  io.write = &CookieWrite;
  FILE* f = ::fopencookie(nullptr, "w", io);
  if (f == nullptr) return;
  // Unbuffered: a byte takes its cell in the TextAttr of the moment it is
  // written, and scripts change TextAttr by plain stores the stream cannot see.
  std::setvbuf(f, nullptr, _IONBF, 0);
  stdout = f;
  installed = true;
  std::atexit(&ResetAtExit);
}

namespace {

// Hands every character to the C `stdout` current at the time of writing.
class TStdoutBuf final : public std::streambuf {
 protected:
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    return std::fputc(traits_type::to_char_type(c), stdout) == EOF ? traits_type::eof() : c;
  }
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return static_cast<std::streamsize>(std::fwrite(s, 1, static_cast<std::size_t>(n), stdout));
  }
  int sync() override { return std::fflush(stdout) == 0 ? 0 : -1; }
};

}  // namespace

std::ostream& StdoutStream() {
  // Never destroyed: code that runs at exit may still write.
  static std::ostream* const stream = new std::ostream(new TStdoutBuf);
  return *stream;
}

void ConsoleSetCp437Terminal(bool on) { Con().cp437 = on; }

bool ConsoleIsTerminal() {
  EnsureSized();
  return Con().terminal;
}

uint8_t ConsoleScreenWidth() {
  EnsureSized();
  return static_cast<uint8_t>(Con().w);
}

uint8_t ConsoleScreenHeight() {
  EnsureSized();
  return static_cast<uint8_t>(Con().h);
}

void ConsoleWrite(std::string_view text) {
  EnsureSized();
  if (installed) {
    std::fwrite(text.data(), 1, text.size(), stdout);
  } else {
    Feed(text.data(), text.size());
    if (Con().terminal)
      FlushTerminal();
    else
      WriteAllFd(text.data(), text.size());
  }
}

uint8_t ConsoleCellChar(int row, int col) {
  Sync();
  Console& c = Con();
  if (row < 1 || col < 1 || row > c.h || col > c.w) return 0;
  return c.Ch(row - 1, col - 1);
}

std::string ConsoleCellText(int row, int col) {
  Sync();
  Console& c = Con();
  if (row < 1 || col < 1 || row > c.h || col > c.w) return std::string();
  const Cell& cell = c.At(row - 1, col - 1);
  std::string text(1, static_cast<char>(cell.ch));
  text.append(reinterpret_cast<const char*>(cell.tail), cell.tail_len);
  return text;
}

bool ConsoleCellOnScreen(int row, int col) {
  Sync();
  Console& c = Con();
  return row >= 1 && col >= 1 && row <= c.h && col <= c.w;
}

uint8_t ConsoleCellAttr(int row, int col) {
  Sync();
  Console& c = Con();
  if (row < 1 || col < 1 || row > c.h || col > c.w) return 0;
  return c.At(row - 1, col - 1).attr;
}

void ConsoleGotoXY(int x, int y) {
  Sync();
  Console& c = Con();
  const Rect w = Win();
  const int col = w.left + x - 1, row = w.top + y - 1;
  if (x < 1 || y < 1 || col > w.right || row > w.bottom) return;
  c.cx = col;
  c.cy = row;
  c.pending_wrap = false;
  Finish();
}

int ConsoleWhereX() {
  Sync();
  Console& c = Con();
  return c.cx - Win().left + 1;
}

int ConsoleWhereY() {
  Sync();
  Console& c = Con();
  return c.cy - Win().top + 1;
}

void ConsoleWindow(int x1, int y1, int x2, int y2) {
  Sync();
  Console& c = Con();
  if (x1 < 1 || y1 < 1 || x2 < x1 || y2 < y1 || x2 > c.w || y2 > c.h) return;
  ConsoleWindMin = static_cast<uint16_t>((y1 - 1) * 256 + (x1 - 1));
  ConsoleWindMax = static_cast<uint16_t>((y2 - 1) * 256 + (x2 - 1));
  ConsoleWindMinX = static_cast<uint32_t>(x1);
  ConsoleWindMinY = static_cast<uint32_t>(y1);
  ConsoleWindMaxX = static_cast<uint32_t>(x2);
  ConsoleWindMaxY = static_cast<uint32_t>(y2);
  c.cx = x1 - 1;
  c.cy = y1 - 1;
  c.pending_wrap = false;
  Finish();
}

void ConsoleTextColor(uint8_t v) { ConsoleTextAttr = static_cast<uint8_t>((ConsoleTextAttr & 0x70) | (v & 0x8F)); }

void ConsoleTextBackground(uint8_t v) {
  ConsoleTextAttr = static_cast<uint8_t>((ConsoleTextAttr & 0x8F) | ((v & 7) << 4));
}

void ConsoleClrScr() {
  Sync();
  Console& c = Con();
  const Rect w = Win();
  BlankRows(w, w.top, w.bottom);
  c.cx = w.left;
  c.cy = w.top;
  c.pending_wrap = false;
  if (c.terminal) {
    if (FullScreen(w)) {
      // Terminals differ in what colours an erase gives (the current
      // background, or their default): cells in another attribute than
      // the starting one are drawn.
      SendAttr(ConsoleTextAttr);
      c.out += "\x1b[H\x1b[2J";
      c.tx = 0;
      c.ty = 0;
      if (ConsoleTextAttr != 7) Redraw(w.top, w.left, w.bottom, w.right);
    } else {
      Redraw(w.top, w.left, w.bottom, w.right);
    }
  }
  Finish();
}

void ConsoleClrEol() {
  Sync();
  Console& c = Con();
  const Rect w = Win();
  for (int k = c.cx; k <= w.right; ++k) c.At(c.cy, k) = Cell{' ', ConsoleTextAttr};
  Redraw(c.cy, c.cx, c.cy, w.right);
  Finish();
}

void ConsoleInsLine() {
  Sync();
  Console& c = Con();
  const Rect w = Win();
  ShiftDown(w, c.cy);
  Redraw(c.cy, w.left, w.bottom, w.right);
  Finish();
}

void ConsoleDelLine() {
  Sync();
  Console& c = Con();
  const Rect w = Win();
  ShiftUp(w, c.cy);
  Redraw(c.cy, w.left, w.bottom, w.right);
  Finish();
}

void ConsoleSetCursor(ConsoleCursor shape) {
  Sync();
  Console& c = Con();
  const ConsoleCursor old = c.shape;
  c.shape = shape;
  if (!c.terminal || old == shape) return;
  Touch();
  PublishCursorShape(shape);
  switch (shape) {
    case ConsoleCursor::Hidden: c.out += "\x1b[?25l"; break;
    case ConsoleCursor::Normal: c.out += old == ConsoleCursor::Big ? "\x1b[0 q\x1b[?25h" : "\x1b[?25h"; break;
    case ConsoleCursor::Big: c.out += "\x1b[2 q\x1b[?25h"; break;
  }
  Finish();
}

ConsoleCursor ConsoleCursorShape() { return Con().shape; }

void ConsoleDelay(int64_t ms) {
  Sync();
  Finish();
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

uint8_t ConsoleReadKey() {
  Sync();
  Finish();
  StdinKeyReader reader;
  reader.HoldRaw();
  const int key = reader.Keys().ReadKey();
  if (key == kKeyEnd) RaiseIoError(kIoReadPastEof);
  return static_cast<uint8_t>(key);
}

bool ConsoleKeyPressed() {
  Sync();
  Finish();
  StdinKeyReader reader;
  reader.HoldRaw();
  return reader.Keys().KeyWaiting();
}

bool ConsoleKeysEnded() {
  StdinKeyReader reader;
  return reader.Keys().Ended();
}

void ConsoleWaitKey() {
  if (::isatty(0) != 1) return;  // only a keyboard is waited for
  Sync();
  Finish();
  StdinKeyReader reader;
  reader.HoldRaw();
  if (reader.Keys().ReadKey() == 0) reader.Keys().ReadKey();  // an extended key goes whole
}

}  // namespace vantrel
