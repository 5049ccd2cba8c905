// The text console: a screen model of ScreenWidth x ScreenHeight cells
// (a character byte and an attribute byte each), a cursor and a window,
// kept in step with an ANSI terminal when standard output is one.
//
// Every byte written to the C `stdout` stream (and StdoutStream) passes
// through the model once ConsoleInstall has run: printable bytes take a
// cell in TextAttr; CR, LF (as CR LF), BS, BEL and TAB act as controls;
// ESC sequences and other control bytes take no cell.  A UTF-8 character
// takes one cell, as on the terminal: its lead byte takes the cell and its
// continuation bytes join it without moving the cursor (also across
// writes, until another byte or a console operation comes between).  A
// byte that begins or continues no valid character, and a character cut
// short, take one cell each, as a terminal shows them (one replacement
// glyph).  East-Asian wide characters count as one cell and combining
// marks as one of their own, where a terminal gives two and none: text
// with them leaves the model's cursor out of step.  With the code page 437
// terminal (ConsoleSetCp437Terminal) every byte is one character of one
// cell.  A write into the window's last column leaves the cursor there
// with a pending wrap; the next character wraps (never a continuation
// byte), and below the window's last row the window scrolls.
//
// On a terminal the console sends cursor moves, SGR colours (only when a
// cell's attribute differs from the last one sent), cursor visibility and
// shape, and redraws cells from the model for scrolled windows, inserted
// and deleted lines and partial clears.  Nothing is sent at start-up; at
// exit, when it changed colours or the cursor, it resets both.  Without a
// terminal the bytes reach descriptor 1 unchanged and the model still
// follows them.
//
// The console's variables live at fixed addresses so that scripts read and
// write them directly; every operation reads them afresh.  WindMin and
// WindMax are the window the console obeys ((row-1)*256 + (col-1) of the
// top-left and bottom-right corners); values outside the screen are
// clamped before use.  Not thread-safe: the script thread only.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace vantrel {

extern uint8_t ConsoleTextAttr;
extern uint16_t ConsoleWindMin;
extern uint16_t ConsoleWindMax;
extern uint32_t ConsoleWindMinX;
extern uint32_t ConsoleWindMinY;
extern uint32_t ConsoleWindMaxX;
extern uint32_t ConsoleWindMaxY;

// Makes `stdout` feed the model, unbuffered; idempotent.  Sizes the
// screen from the terminal of descriptor 1 (80 x 25 without one).
void ConsoleInstall();
// The terminal shows cell bytes from 128 up as their code page 437 text.
void ConsoleSetCp437Terminal(bool on);
// Standard output is a terminal (the console sends control sequences).
bool ConsoleIsTerminal();

uint8_t ConsoleScreenWidth();
uint8_t ConsoleScreenHeight();

// Writes bytes through the model (the same path as `stdout`).
void ConsoleWrite(std::string_view text);

// What the program has written to standard output so far goes out: output
// it keeps back before the stream (Flush, installed by a program whose
// threads hand the stream whole lines only), then the stream's buffer.
// Called before every write that reaches descriptor 1 past the stream (a
// handle stream, FileWrite, a child process), so that it comes after.
void SetHeldOutputFlusher(void (*Flush)());
void FlushStandardOutput();

// Text a library routine writes to standard output itself (a warning, a
// progress mark) goes where the script's own Write goes (Write, installed
// by the engine): where threads hand the stream whole lines only, into the
// thread's line, so that it keeps its place among that script's output and
// never joins another thread's.  A failed write is not reported (these
// texts never were).
void SetProgramOutputWriter(void (*Write)(std::string_view));
void WriteProgramOutput(std::string_view Text);
// Line and a line end, as one write.
void WriteProgramLine(std::string_view Line);

// A C++ stream that writes straight into the C `stdout` stream of the moment
// (unbuffered on its side, so the two never reorder).  The program uses it
// instead of std::cout: the standard streams' start-up object builds every
// locale facet at process start, a third of a millisecond and most of a
// megabyte for a short run.  Made on first use; never destroyed.
std::ostream& StdoutStream();

// The character and attribute of screen cell (Row, Col), 1-based over the
// whole screen; 0 outside it.  The character of a UTF-8 cell is its lead
// byte.
uint8_t ConsoleCellChar(int row, int col);
// The bytes that wrote the cell: its character byte, and the continuation
// bytes of a UTF-8 character; empty outside the screen.
std::string ConsoleCellText(int row, int col);
// Whether the cell lies on the screen (the two above give 0 off it).
bool ConsoleCellOnScreen(int row, int col);
uint8_t ConsoleCellAttr(int row, int col);

// Cursor, relative to the window (1-based).  A place outside the window
// leaves the cursor where it is.
void ConsoleGotoXY(int x, int y);
int ConsoleWhereX();
int ConsoleWhereY();

void ConsoleWindow(int x1, int y1, int x2, int y2);
void ConsoleTextColor(uint8_t c);       // TextAttr := (TextAttr and $70) or (c and $8F)
void ConsoleTextBackground(uint8_t c);  // TextAttr := (TextAttr and $8F) or ((c and 7) shl 4)
void ConsoleClrScr();
void ConsoleClrEol();
void ConsoleInsLine();
void ConsoleDelLine();

enum class ConsoleCursor : uint8_t { Hidden, Normal, Big };
void ConsoleSetCursor(ConsoleCursor shape);
ConsoleCursor ConsoleCursorShape();

// Flushes the output, then sleeps.
void ConsoleDelay(int64_t ms);

// Keys from the process's one key reader: 0 then the code for an extended
// key.  ReadKey raises EInOutError "Read past end of file" at the end of the
// input.  KeyPressed never waits.  Both hold the terminal's raw input mode
// from their first call until exit.
uint8_t ConsoleReadKey();
bool ConsoleKeyPressed();
// The key input has ended: KeyPressed stays False for good.
bool ConsoleKeysEnded();
// Waits for one key (the {$wait} directive) when standard input is a
// terminal; nothing at the end of input or without a terminal.
void ConsoleWaitKey();

}  // namespace vantrel
