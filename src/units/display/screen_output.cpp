/*
 * Draws the text screen by moving the console's cursor, setting its colours and writing bytes.
 * Fills and frames go cell by cell through VxWrite, and Explode draws boxes of growing size;
 * VxAttr, which AddShadow uses, recolours a cell by writing its own character again. Drawing
 * therefore moves the cursor and changes the current attribute, so a caller that needs them must
 * save and restore them, as InKeyEx does.
 */
#include <cmath>
#include <cstdint>

#include "engine/compiler/intrinsic_natives.h"
#include "rtl/console.h"
#include "units/display/screen_toolkit.h"

namespace vantrel::vx {

namespace {

uint16_t last_cursor = 1;  // the last shape set: 0 off, 1 on, 2 big
// Set by EosToRC, not by writing. Row 2, column 5 is held as 84; EosRow and EosCol then give 1 and
// 4, counted from 0, and GotoEos adds the ones back.
uint16_t eos_ofs = 0;      // (row - 1) * 80 + (column - 1)

// Frame characters per style: top-left, horizontal, top-right, vertical,
// bottom-right, bottom-left.
struct Frame {
  uint8_t c[6];
};

Frame FrameOf(uint8_t border) {
  switch (border) {
    case 1: return {{218, 196, 191, 179, 217, 192}};
    case 2: return {{201, 205, 187, 186, 188, 200}};
    case 3: return {{213, 205, 184, 179, 190, 212}};
    case 4: return {{214, 196, 183, 186, 189, 211}};
    case 5: return {{194, 196, 194, 179, 217, 192}};
    case 254: return {{219, 223, 219, 219, 219, 219}};
    default: return {{32, 32, 32, 32, 32, 32}};  // style 0, and any unknown style
  }
}

void Put(int row, int col, uint8_t attr, uint8_t ch) {
  const char c = static_cast<char>(ch);
  VxWrite(static_cast<uint8_t>(row), static_cast<uint8_t>(col), attr, std::string_view(&c, 1));
}

// A single-precision value truncated to an integer, low 8 bits kept.
uint8_t TruncByte(float v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<uint8_t>(static_cast<int64_t>(std::trunc(static_cast<double>(v))) & 0xFF);
}

}  // namespace

void Out(std::string_view text) { WriteOutput(text); }

char VxReadKey(bool& fk) {
  uint8_t c = ConsoleReadKey();
  fk = c == 0;
  // An extended key arrives as a 0 byte and then its code; if the code were left unread, the next
  // call would take it for an ordinary key.
  if (fk) c = ConsoleReadKey();
  return static_cast<char>(c);
}

void VxDelay(double ms) {
  // The negated test also catches NaN, for which the comparison is false; the cap below keeps the
  // cast in range.
  if (!(ms >= 1)) return ConsoleDelay(0);
  ConsoleDelay(ms > 4.0e9 ? static_cast<int64_t>(4.0e9) : static_cast<int64_t>(ms));
}

void GotoRC(uint8_t row, uint8_t col) { ConsoleGotoXY(col, row); }
uint8_t EosCol() { return static_cast<uint8_t>(eos_ofs % 80); }
uint8_t EosRow() { return static_cast<uint8_t>(eos_ofs / 80); }
void EosToRC(uint8_t row, uint8_t col) { eos_ofs = static_cast<uint16_t>((row - 1) * 80 + (col - 1)); }
void GotoEos() { GotoRC(static_cast<uint8_t>(EosRow() + 1), static_cast<uint8_t>(EosCol() + 1)); }

void GetCursor(uint16_t& cursor) { cursor = last_cursor; }

void SetCursor(uint16_t cursor) {
  switch (cursor) {
    case 0: ConsoleSetCursor(ConsoleCursor::Hidden); break;
    case 2: ConsoleSetCursor(ConsoleCursor::Big); break;
    default:
      ConsoleSetCursor(ConsoleCursor::Normal);
      cursor = 1;
      break;
  }
  last_cursor = cursor;
}

uint8_t VxReadAttr(uint8_t row, uint8_t col) { return ConsoleCellAttr(row, col); }
char VxReadChar(uint8_t row, uint8_t col) { return static_cast<char>(ConsoleCellChar(row, col)); }

void VxWrite(uint8_t row, uint8_t col, int32_t attr, std::string_view s) {
  ConsoleGotoXY(col, row);
  ConsoleTextColor(static_cast<uint8_t>(attr & 15));
  ConsoleTextBackground(static_cast<uint8_t>(attr >> 4));
  Out(s);
}

void VxWriteC(uint8_t row, uint8_t col, int32_t attr, std::string_view s) {
  // COL is the middle: 10 bytes at column 40 start at 35. The shift never exceeds 39.
  const int half = s.size() > 79 ? 39 : static_cast<int>(s.size() / 2);
  VxWrite(row, static_cast<uint8_t>(col - half), attr, s);
}

void VxAttr(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t attr) {
  if (rows == 0 || cols == 0) return;
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < cols; ++k) {
      const uint8_t r = static_cast<uint8_t>(row + i), c = static_cast<uint8_t>(col + k);
      if (!ConsoleCellOnScreen(r, c)) continue;  // no character there to show again
      ConsoleGotoXY(c, r);
      ConsoleTextAttr = attr;
      Out(ConsoleCellText(r, c));  // a UTF-8 character whole
    }
}

void VxFill(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t attr, char ch) {
  if (rows == 0 || cols == 0) return;
  for (int i = 0; i < rows; ++i)
    for (int k = 0; k < cols; ++k)
      VxWrite(static_cast<uint8_t>(row + i), static_cast<uint8_t>(col + k), attr, std::string_view(&ch, 1));
}

void VxScrollUp(uint8_t, uint8_t, uint8_t, uint8_t, uint8_t blank_attr) {
  const uint8_t saved = ConsoleTextAttr;
  ConsoleTextAttr = blank_attr;
  ConsoleTextAttr = saved;
}

void VxScrollDown(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t blank_attr) {
  VxScrollUp(row, col, rows, cols, blank_attr);
}

void VxClrScr(uint8_t attr, char ch) {
  VxFill(1, 1, 25, 80, attr, ch);
  GotoRC(1, 1);
}

// Drops the background and lowers colours 9 to 15 by 8: 0x1F gives 7, while 0x18 gives 8.
uint8_t ShadowAttr(uint8_t attr) {
  const uint8_t f = attr & 15;
  return f > 8 ? static_cast<uint8_t>(f - 8) : f;
}

// Takes the same rectangle as Box. For row 5, column 10, 3 rows and 20 columns, it darkens columns
// 31 and 32 on rows 5 to 9, then columns 11 to 30 on row 9, just outside the frame.
void AddShadow(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols) {
  auto darken = [](int r, int c) {
    const uint8_t rr = static_cast<uint8_t>(r), cc = static_cast<uint8_t>(c);
    VxAttr(rr, cc, 1, 1, ShadowAttr(VxReadAttr(rr, cc)));
  };
  for (int r = row; r <= row + rows + 1; ++r) {
    darken(r, col + cols + 1);
    darken(r, col + cols + 2);
  }
  for (int c = col + 1; c <= col + cols; ++c) darken(row + rows + 1, c);
}

// The rectangle is the inside; the frame lies one cell further out. Row 5, column 10, 3 rows and
// 20 columns put the sides in columns 9 and 30 and the edges on rows 4 and 8. A zero FILL leaves
// the inside as it is.
void Box(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t attr, uint8_t border, char fill) {
  if (fill != '\0') VxFill(row, col, rows, cols, attr, fill);
  const Frame f = FrameOf(border);
  if (rows == 0) return;
  for (int i = 0; i < rows; ++i) {
    Put(row + i, col - 1, attr, f.c[3]);
    Put(row + i, col + cols, attr, f.c[3]);
  }
  if (cols == 0) return;
  for (int i = 0; i < cols; ++i) {
    Put(row - 1, col + i, attr, f.c[1]);
    // Frame holds one horizontal byte for both edges, so style 254 gets its different bottom byte
    // here.
    Put(row + rows, col + i, attr, border == 254 ? 220 : f.c[1]);
  }
  Put(row - 1, col - 1, attr, f.c[0]);
  Put(row - 1, col + cols, attr, f.c[2]);
  Put(row + rows, col - 1, attr, f.c[5]);
  Put(row + rows, col + cols, attr, f.c[4]);
}

void Explode(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t attr, uint8_t border) {
  const float hr = static_cast<float>(rows) / 11.0f;
  const float hc = static_cast<float>(cols) / 11.0f;
  // The box grows around its centre by 2/11 of the size per step. With row 5 and 11 rows, step 1
  // starts at row 9 with 2 rows and step 5 at row 5 with 10; the last Box draws the full size. A
  // height that truncates to 0 draws nothing.
  for (int i = 1; i <= 5; ++i) {
    const float fi = static_cast<float>(i);
    Box(TruncByte(static_cast<float>(row) + static_cast<float>(rows) * 0.5f - fi * hr),
        TruncByte(static_cast<float>(col) + static_cast<float>(cols) * 0.5f - fi * hc), TruncByte(2.0f * fi * hr),
        TruncByte(2.0f * fi * hc), attr, border, ' ');
    VxDelay(10);
  }
  Box(row, col, rows, cols, attr, border, ' ');
}

}  // namespace vantrel::vx
