// ShortString: a length byte followed by up to 255 8-bit characters, in
// place (no heap, no header).  The characters are in the default system code
// page.
//
// The functions take raw addresses in script memory (alignment 1).  Unless a
// function says otherwise, a destination must have room for 255 characters
// (256 bytes); sources are read for their length byte plus that many bytes.
// Every function allows the destination to be one of its sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "rtl/sanitizer_build.h"

namespace vantrel {

inline constexpr std::size_t kShortStringCapacity = 255;

struct ShortString {
  uint8_t length;
  char chars[kShortStringCapacity];

  std::string_view View() const { return std::string_view(chars, length); }
  static ShortString From(std::string_view text);  // first 255 bytes
};
static_assert(sizeof(ShortString) == 256 && alignof(ShortString) == 1);
static_assert(std::is_trivially_copyable_v<ShortString> && std::is_standard_layout_v<ShortString>);

// A short string reached through a script's pointer may be at a nil or bad
// address: reading or writing it faults into the machine's fault guard
// ("Access violation"), which the routines below leave to it.
VANTREL_SCRIPT_ADDRESS inline uint8_t SStrLength(const void* s) { return *static_cast<const uint8_t*>(s); }
VANTREL_SCRIPT_ADDRESS inline std::string_view SStrView(const void* s) {
  return std::string_view(static_cast<const char*>(s) + 1, SStrLength(s));
}

// DEST := SRC (writes SRC's length + 1 bytes).
void SStrAssign(void* dest, const void* src);
// DEST := the first min(MAX, length) characters of SRC; writes only that
// many + 1 bytes, so DEST needs room for MAX characters only.
void SStrCopyMax(void* dest, const void* src, uint8_t max);
// DEST := LEFT + RIGHT, at most 255: LEFT keeps all its characters, RIGHT
// gives as many as still fit.
void SStrConcat(void* dest, const void* left, const void* right);
// Ordinal: unsigned bytes up to the shorter length, then the shorter is the
// smaller.  Equality needs equal lengths.
int SStrCompare(const void* left, const void* right);
bool SStrEqual(const void* left, const void* right);

// DEST := the first min(255, size) bytes of TEXT (no conversion).
void SStrFromBytes(void* dest, std::string_view text);
void SStrFromChar(void* dest, char c);
// DEST := the bytes of the 8-bit string in ASLOT, the first 255 at most.
void SStrFromAStr(void* dest, const void* aslot);
// DEST := UTF-16 text in the default code page, cut at the last whole
// character that fits CAPACITY bytes (DEST needs room for CAPACITY only).
void SStrFromUtf16(void* dest, std::u16string_view text, uint8_t capacity = 255);
void SStrFromUStr(void* dest, const void* uslot, uint8_t capacity = 255);
// A one-code-unit text: the character in the default code page.
void SStrFromWideChar(void* dest, char16_t c);
// To the reference-counted kinds (the slot's old value is released): the
// same bytes in the default code page / decoded from it.
void SStrToAStr(void* dest_aslot, const void* s);
void SStrToUStr(void* dest_uslot, const void* s);

}  // namespace vantrel
