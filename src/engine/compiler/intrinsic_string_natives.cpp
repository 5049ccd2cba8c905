// Length, copy, delete, insert and make-unique natives of the four string
// kinds.  The AnsiString and the UTF-16 routines are one template over the
// element type; WideString and UnicodeString share the UTF-16 instance.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/base/exceptions.h"
#include "engine/base/native_args.h"
#include "engine/compiler/intrinsic_natives.h"
#include "engine/vm/routine_call.h"
#include "rtl/sanitizer_build.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"

namespace vantrel {
namespace {

using native::Arg;

// The slot operations of one element kind.
template <typename Ch>
struct Kind;

template <>
struct Kind<char> {
  using Owner = AnsiString;
  static std::string_view View(const void* slot) { return AStrView(slot); }
  static void SetLength(void* slot, int64_t length) { AStrSetLength(slot, length); }
  static char* Unique(void* slot) { return AStrUnique(slot); }
  // A new block of LENGTH characters in the code page of LIKE's string (the
  // default one when that is nil).
  static char* Alloc(int64_t length, const void* like_slot) {
    return static_cast<char*>(AStrBlockAlloc(length, StrBlockCodePage(StrSlotGet(like_slot))));
  }
  // SLOT := TEXT in the code page of LIKE's string (TEXT may lie in SLOT's
  // own block, which is rewritten when the slot alone holds it).
  static void SetText(void* slot, std::string_view text, const void* like_slot) {
    AStrSetText(slot, text, StrBlockCodePage(StrSlotGet(like_slot)));
  }
  // SRC in DST's code page, so that its bytes can go into DST.
  static Owner Matching(Owner src, const void* dst_slot) {
    const void* dst = StrSlotGet(dst_slot);
    if (dst && !src.IsEmpty() && StrBlockCodePage(dst) != src.CodePage()) {
      Owner converted;
      AStrToCodePage(converted.Slot(), src.Slot(), StrBlockCodePage(dst));
      return converted;
    }
    return src;
  }
};

template <>
struct Kind<char16_t> {
  using Owner = UnicodeString;
  static std::u16string_view View(const void* slot) { return UStrView(slot); }
  static void SetLength(void* slot, int64_t length) { UStrSetLength(slot, length); }
  static char16_t* Unique(void* slot) { return UStrUnique(slot); }
  static char16_t* Alloc(int64_t length, const void*) { return static_cast<char16_t*>(UStrBlockAlloc(length)); }
  static void SetText(void* slot, std::u16string_view text, const void*) { UStrSetText(slot, text); }
  static Owner Matching(Owner src, const void*) { return src; }
};

// The 0-based start and the length of the part of a LEN-character text that
// Copy(Start, Count) takes; Length 0 when nothing.
struct Span {
  int64_t Start = 0;
  int64_t Length = 0;
};
Span CopySpan(int64_t len, int64_t start, int64_t count) {
  count = std::min(count, len);
  const int64_t first = start < 1 ? 0 : start - 1;
  if (count <= 0 || first >= len) return {};
  return {first, std::min(count, len - first)};
}
// The part Delete(Start, Count) removes: nothing when Start is below 1 or past
// the end or Count is 0 or less.
Span DeleteSpan(int64_t len, int64_t start, int64_t count) {
  count = std::min(count, len);
  if (start < 1 || start > len || count <= 0) return {};
  return {start - 1, std::min(count, len - (start - 1))};
}

// COUNT characters from SRC (which may be null when COUNT is 0).
template <typename Ch>
inline void CopyChars(Ch* dest, const Ch* src, int64_t count) {
  if (count > 0) std::memcpy(dest, src, static_cast<std::size_t>(count) * sizeof(Ch));
}

template <typename Ch>
void CopyString(const void* src_slot, int64_t start, int64_t count, void* result_slot) {
  using K = Kind<Ch>;
  const auto text = K::View(src_slot);
  const int64_t len = static_cast<int64_t>(text.size());
  const Span part = CopySpan(len, start, count);
  if (part.Length == 0) {
    StrSlotRelease(result_slot);
  } else if (part.Length == len) {
    StrSlotAssign(result_slot, src_slot);
  } else {
    // RESULT's old value (maybe the source) goes only once the part is taken.
    K::SetText(result_slot, text.substr(static_cast<std::size_t>(part.Start), static_cast<std::size_t>(part.Length)),
               src_slot);
  }
}

template <typename Ch>
void DeleteString(void* slot, int64_t start, int64_t count) {
  using K = Kind<Ch>;
  const int64_t len = static_cast<int64_t>(K::View(slot).size());
  const Span part = DeleteSpan(len, start, count);
  if (part.Length == 0) return;
  Ch* p = K::Unique(slot);
  const int64_t tail = len - part.Start - part.Length;
  if (tail > 0) std::memmove(p + part.Start, p + part.Start + part.Length, static_cast<std::size_t>(tail) * sizeof(Ch));
  K::SetLength(slot, len - part.Length);
}

template <typename Ch>
void InsertString(const void* src_slot, void* dst_slot, int64_t pos, int64_t count) {
  using K = Kind<Ch>;
  // The destination is read first: a nil one (a dereferenced nil pointer)
  // faults before the source is held, which the fault would leave held.
  const void* probe = StrSlotGet(dst_slot);
  asm volatile("" : : "r"(probe));  // the read is made, though nothing uses it
  // Hold the source: it may be DST itself, which the delete below changes.
  typename K::Owner src = K::Owner::FromSlot(src_slot);
  if (count > 0) DeleteString<Ch>(dst_slot, pos, count);
  src = K::Matching(std::move(src), dst_slot);
  const auto ins = src.View();
  if (ins.empty()) return;
  const auto dst = K::View(dst_slot);
  const int64_t len = static_cast<int64_t>(dst.size());
  const int64_t at = std::clamp<int64_t>(pos, 1, len + 1) - 1;
  const int64_t ins_len = static_cast<int64_t>(ins.size());
  if (ins_len > kMaxValueBlockBytes - len) throw EOutOfMemory();
  Ch* p = K::Alloc(len + ins_len, dst.empty() ? src.Slot() : dst_slot);
  CopyChars(p, dst.data(), at);
  CopyChars(p + at, ins.data(), ins_len);
  CopyChars(p + at + ins_len, dst.data() + at, len - at);
  StrSlotReplace(dst_slot, p);
}

}  // namespace

// ---- SetLen --------------------------------------------------------------------------

// The length, index and count of the short string routines are 64-bit, as
// the other kinds' are: a value past 255 is not cut to its low byte (a
// Delete at 257 took the first character; SetLength(s, 300) gave 44).
VANTREL_SCRIPT_ADDRESS void _ZaroSStr_SetLen(PParamArray Params) {
  const int64_t l = std::max<int64_t>(Arg<int64_t>(Params, 1), 0);
  const uint8_t m = Arg<uint8_t>(Params, 2);
  if (l > m) ZaroExceptionFmt("Out of type range (value:%d, high:%d)", {l, int64_t{m}});
  *static_cast<uint8_t*>(Params[0]) = static_cast<uint8_t>(l);
}
void _ZaroAStr_SetLen(PParamArray Params) { AStrSetLength(Params[0], Arg<int64_t>(Params, 1)); }
void _ZaroWStr_SetLen(PParamArray Params) { UStrSetLength(Params[0], Arg<int64_t>(Params, 1)); }
void _ZaroUStr_SetLen(PParamArray Params) { UStrSetLength(Params[0], Arg<int64_t>(Params, 1)); }

// ---- Copy ------------------------------------------------------------------------------

VANTREL_SCRIPT_ADDRESS void _ZaroSStr_Copy(PParamArray Params) {
  const std::string_view text = SStrView(Params[0]);
  const Span part = CopySpan(static_cast<int64_t>(text.size()), Arg<int64_t>(Params, 1), Arg<int64_t>(Params, 2));
  AStrSetText(Params[3], text.substr(static_cast<std::size_t>(part.Start), static_cast<std::size_t>(part.Length)));
}
void _ZaroAStr_Copy(PParamArray Params) {
  CopyString<char>(Params[0], Arg<int64_t>(Params, 1), Arg<int64_t>(Params, 2), Params[3]);
}
void _ZaroWStr_Copy(PParamArray Params) {
  CopyString<char16_t>(Params[0], Arg<int64_t>(Params, 1), Arg<int64_t>(Params, 2), Params[3]);
}
void _ZaroUStr_Copy(PParamArray Params) {
  CopyString<char16_t>(Params[0], Arg<int64_t>(Params, 1), Arg<int64_t>(Params, 2), Params[3]);
}

// ---- Delete ----------------------------------------------------------------------------

VANTREL_SCRIPT_ADDRESS void _ZaroSStr_Delete(PParamArray Params) {
  auto* s = static_cast<uint8_t*>(Params[0]);
  // A length byte past the string's capacity M counts as M.
  const int64_t len = std::min(s[0], Arg<uint8_t>(Params, 3));
  const Span part = DeleteSpan(len, Arg<int64_t>(Params, 1), Arg<int64_t>(Params, 2));
  if (part.Length == 0) {
    s[0] = static_cast<uint8_t>(len);
    return;
  }
  uint8_t* chars = s + 1;
  std::memmove(chars + part.Start, chars + part.Start + part.Length,
               static_cast<std::size_t>(len - part.Start - part.Length));
  s[0] = static_cast<uint8_t>(len - part.Length);
}
void _ZaroAStr_Delete(PParamArray Params) {
  DeleteString<char>(Params[0], Arg<int64_t>(Params, 1), Arg<int64_t>(Params, 2));
}
void _ZaroWStr_Delete(PParamArray Params) {
  DeleteString<char16_t>(Params[0], Arg<int64_t>(Params, 1), Arg<int64_t>(Params, 2));
}
void _ZaroUStr_Delete(PParamArray Params) {
  DeleteString<char16_t>(Params[0], Arg<int64_t>(Params, 1), Arg<int64_t>(Params, 2));
}

// ---- Insert ----------------------------------------------------------------------------

void _ZaroAStr_Insert(PParamArray Params) {
  InsertString<char>(Params[0], Params[1], Arg<int64_t>(Params, 2), Arg<int64_t>(Params, 3));
}
void _ZaroWStr_Insert(PParamArray Params) {
  InsertString<char16_t>(Params[0], Params[1], Arg<int64_t>(Params, 2), Arg<int64_t>(Params, 3));
}
void _ZaroUStr_Insert(PParamArray Params) {
  InsertString<char16_t>(Params[0], Params[1], Arg<int64_t>(Params, 2), Arg<int64_t>(Params, 3));
}

// ---- Unique ----------------------------------------------------------------------------

void _ZaroAStr_Unique(PParamArray Params) { AStrUnique(Params[0]); }
void _ZaroWStr_Unique(PParamArray Params) { UStrUnique(Params[0]); }
void _ZaroUStr_Unique(PParamArray Params) { UStrUnique(Params[0]); }

// ---- Pins ------------------------------------------------------------------------------

void _ZaroStrPin(PParamArray Params, void* Result) {
  void* block = StrSlotGet(Params[0]);
  PinForCall(block);
  std::memcpy(Result, &block, sizeof block);
}
void _ZaroStrUnpin(PParamArray Params) {
  void* block;
  std::memcpy(&block, Params[0], sizeof block);
  UnpinForCall(block);
}

}  // namespace vantrel
