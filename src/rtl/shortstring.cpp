/*
 * Implements short string copying, joining, comparing and conversion directly on raw script
 * memory. Most writers end in Put, which stores the text before its length byte; SStrAssign and
 * SStrConcat move length and text together. Lengths are cut to what fits before anything is
 * written, and overlap is handled by memmove or a temporary.
 */
#include "rtl/shortstring.h"

#include <algorithm>

#include "rtl/charset.h"
#include "rtl/sanitizer_build.h"
#include "rtl/strings.h"

namespace vantrel {

namespace {

VANTREL_SCRIPT_ADDRESS inline uint8_t* Bytes(void* s) { return static_cast<uint8_t*>(s); }

// Writes length N and the N bytes at TEXT (memmove: TEXT may lie in DEST).
VANTREL_SCRIPT_ADDRESS inline void Put(void* dest, const char* text, std::size_t n) {
  // The text moves first because storing the length could overwrite its source. With n = 0 the
  // text pointer may be null and is not used. N must not exceed 255: the cast would turn 256 into
  // 0.
  if (n) std::memmove(Bytes(dest) + 1, text, n);
  Bytes(dest)[0] = static_cast<uint8_t>(n);
}

}  // namespace

ShortString ShortString::From(std::string_view text) {
  // Zeroing first leaves the bytes after the text defined when the whole struct is copied.
  ShortString s{};
  SStrFromBytes(&s, text);
  return s;
}

VANTREL_SCRIPT_ADDRESS void SStrAssign(void* dest, const void* src) {
  if (dest != src) std::memmove(dest, src, std::size_t{SStrLength(src)} + 1);
}

VANTREL_SCRIPT_ADDRESS void SStrCopyMax(void* dest, const void* src, uint8_t max) {
  const uint8_t n = std::min(SStrLength(src), max);
  Put(dest, static_cast<const char*>(src) + 1, n);
}

// Joining in a temporary lets DEST be LEFT or RIGHT. With lengths 200 and 100, rn becomes 55 and
// the result has 255 characters.
VANTREL_SCRIPT_ADDRESS void SStrConcat(void* dest, const void* left, const void* right) {
  ShortString tmp;
  const std::size_t ln = SStrLength(left);
  const std::size_t rn = std::min<std::size_t>(SStrLength(right), kShortStringCapacity - ln);
  std::memcpy(tmp.chars, static_cast<const char*>(left) + 1, ln);  // never null
  std::memcpy(tmp.chars + ln, static_cast<const char*>(right) + 1, rn);
  tmp.length = static_cast<uint8_t>(ln + rn);
  std::memcpy(dest, &tmp, std::size_t{tmp.length} + 1);
}

// "ab" against "abc" gives -1: the shared bytes are equal and the shorter one is smaller.
VANTREL_SCRIPT_ADDRESS int SStrCompare(const void* left, const void* right) {
  const int r = SStrView(left).compare(SStrView(right));
  return r < 0 ? -1 : r > 0;
}

VANTREL_SCRIPT_ADDRESS bool SStrEqual(const void* left, const void* right) {
  return SStrLength(left) == SStrLength(right) && SStrView(left) == SStrView(right);
}

VANTREL_SCRIPT_ADDRESS void SStrFromBytes(void* dest, std::string_view text) {
  Put(dest, text.data(), std::min(text.size(), kShortStringCapacity));
}

// The parameter is a copy, so its address cannot lie in DEST.
void SStrFromChar(void* dest, char c) { Put(dest, &c, 1); }

void SStrFromAStr(void* dest, const void* aslot) { SStrFromBytes(dest, AStrView(aslot)); }

void SStrFromUtf16(void* dest, std::u16string_view text, uint8_t capacity) {
  char buf[kShortStringCapacity];
  // CAPACITY is at most 255, so buf always has room; DEST is written only after the conversion
  // ends.
  const std::size_t n = Utf16ToBytesLimited(text, DefaultSystemCodePage(), capacity, buf);
  Put(dest, buf, n);
}

void SStrFromUStr(void* dest, const void* uslot, uint8_t capacity) {
  SStrFromUtf16(dest, UStrView(uslot), capacity);
}

void SStrFromWideChar(void* dest, char16_t c) { SStrFromUtf16(dest, std::u16string_view(&c, 1)); }

void SStrToAStr(void* dest_aslot, const void* s) { AStrSetText(dest_aslot, SStrView(s), DefaultSystemCodePage()); }

void SStrToUStr(void* dest_uslot, const void* s) { UStrFromBytes(dest_uslot, SStrView(s), DefaultSystemCodePage()); }

}  // namespace vantrel
