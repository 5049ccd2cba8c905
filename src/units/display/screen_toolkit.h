// The row-and-column text-screen toolkit over the console (rtl/console.h):
// positioned writes in an attribute, rectangles, framed boxes, shadows,
// cursor shapes, and the key classifier with its one-line field editors.
// Positions are bytes counted inside the console's window and wrap modulo
// 256; nothing is clipped, but the console itself never leaves its screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::vx {

// KeyType: the key classification, values 0..28.
enum KeyType : uint32_t {
  NullKey, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, Return, TabKey, ShiftTabKey, BackSpaceKey,
  UpArrow, DownArrow, RightArrow, LeftArrow, DelKey, InsertKey, HomeKey, EndKey, TextKey, NumberKey,
  SpaceKey, PgUp, PgDn, Escape,
};
// A KeySetType: bit K set for key type K.
using KeySet = uint32_t;
inline bool InSet(KeySet s, uint32_t k) { return k < 32 && ((s >> k) & 1) != 0; }

inline constexpr char kFill = static_cast<char>(250);  // the empty part of a text field

// The console's writer (raises the run-time's I/O error when it fails).
void Out(std::string_view text);

// ---- Screen ----
char VxReadKey(bool& fk);
void VxDelay(double ms);
void GotoRC(uint8_t row, uint8_t col);
uint8_t EosCol();
uint8_t EosRow();
void EosToRC(uint8_t row, uint8_t col);
void GotoEos();
void GetCursor(uint16_t& cursor);
void SetCursor(uint16_t cursor);
uint8_t VxReadAttr(uint8_t row, uint8_t col);
char VxReadChar(uint8_t row, uint8_t col);
void VxWrite(uint8_t row, uint8_t col, int32_t attr, std::string_view s);
void VxWriteC(uint8_t row, uint8_t col, int32_t attr, std::string_view s);
void VxAttr(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t attr);
void VxFill(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t attr, char ch);
void VxScrollUp(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t blank_attr);
void VxScrollDown(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t blank_attr);
void VxClrScr(uint8_t attr, char ch);
uint8_t ShadowAttr(uint8_t attr);
void AddShadow(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols);
void Box(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t attr, uint8_t border, char fill);
void Explode(uint8_t row, uint8_t col, uint8_t rows, uint8_t cols, uint8_t attr, uint8_t border);

// ---- Input ----
void InKey(char& ch, bool& fk, uint32_t& key);
void InKeyEx(char& ch, bool& fk, uint32_t& key, bool clock, uint8_t clock_attr);
// S is the text of a ShortString (at most 255 bytes), edited in place.
uint32_t InputString(std::string& s, uint8_t r, uint8_t c, uint8_t l, uint8_t ml, int32_t attr, KeySet keys);
uint32_t InputBool(bool& b, uint8_t r, uint8_t c, int32_t attr, KeySet keys);
uint32_t InputYNAsk(uint8_t& b, uint8_t r, uint8_t c, int32_t attr, KeySet keys);
uint32_t InputList(std::string_view ws, uint8_t& b, uint8_t r, uint8_t c, int32_t attr, KeySet keys);

}  // namespace vantrel::vx
