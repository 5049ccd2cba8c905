// Reference-counted 8-bit and UTF-16 strings.
//
// A string value is one 8-byte pointer: nil for the empty string, otherwise
// the address of the first character of a heap block laid out as
//
//   -24  u16  code page (0 = default system code page, 1200 = UTF-16)
//   -22  u16  element size (1 or 2)
//   -20  u32  zero
//   -16  i64  reference count (atomic; negative = literal, never freed)
//    -8  i64  length in elements
//     0       the characters, then one zero element
//
// The functions in this header (and only they) read and write that header.
// Three ways in:
//  * block functions (StrBlock...) on the character pointer itself;
//  * slot functions (AStr..., UStr...) on the address of an 8-byte value
//    inside script memory; the slot is read and written with memcpy, so it
//    may be unaligned.  A destination slot must hold a valid value (nil or a
//    block) before it is overwritten: the old value is released.
//  * AnsiString and UnicodeString, 8-byte owning wrappers for native code
//    (copy shares, destruction releases).  The address of a wrapper is a
//    valid slot.
//
// Ordinal comparison: bytes (8-bit) or code units (UTF-16) as unsigned
// values; the first difference decides, else the shorter is smaller.  Nil is
// the empty string.
#pragma once

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "rtl/charset.h"
#include "rtl/sanitizer_build.h"

namespace vantrel {

// ---- Block memory --------------------------------------------------------
// Every string and dynamic-array block is allocated here.  Failure raises
// EOutOfMemory.
void* AllocValueBlock(std::size_t bytes);
void* ReallocValueBlock(void* block, std::size_t bytes);
void FreeValueBlock(void* block) noexcept;
// No block is larger than this (1 TiB); a larger request is EOutOfMemory
// before any allocation is tried.
inline constexpr int64_t kMaxValueBlockBytes = int64_t{1} << 40;

// ---- Header layout -------------------------------------------------------
struct StrHeader {
  uint16_t code_page;
  uint16_t elem_size;
  // Pins (see StrBlockPin): their count, and kStrOrphan once the last
  // reference went while a pin was on.
  uint32_t reserved;
  int64_t ref_count;
  int64_t length;
};
inline constexpr std::ptrdiff_t kStrHeaderSize = 24;
inline constexpr std::ptrdiff_t kStrCodePageOffset = -24;
inline constexpr std::ptrdiff_t kStrElemSizeOffset = -22;
inline constexpr std::ptrdiff_t kStrReservedOffset = -20;
inline constexpr std::ptrdiff_t kStrRefCountOffset = -16;
inline constexpr std::ptrdiff_t kStrLengthOffset = -8;
static_assert(sizeof(StrHeader) == kStrHeaderSize);
static_assert(offsetof(StrHeader, code_page) == kStrHeaderSize + kStrCodePageOffset);
static_assert(offsetof(StrHeader, elem_size) == kStrHeaderSize + kStrElemSizeOffset);
static_assert(offsetof(StrHeader, reserved) == kStrHeaderSize + kStrReservedOffset);
static_assert(offsetof(StrHeader, ref_count) == kStrHeaderSize + kStrRefCountOffset);
static_assert(offsetof(StrHeader, length) == kStrHeaderSize + kStrLengthOffset);
static_assert(std::atomic_ref<int64_t>::required_alignment <= alignof(int64_t));
static_assert(sizeof(void*) == 8, "a string value is one 8-byte pointer");

inline StrHeader* StrHeaderOf(const void* block) {
  return reinterpret_cast<StrHeader*>(static_cast<char*>(const_cast<void*>(block)) - kStrHeaderSize);
}

// ---- Block functions (BLOCK = first character or nullptr) ----------------
inline int64_t StrBlockLength(const void* block) { return block ? StrHeaderOf(block)->length : 0; }
inline uint16_t StrBlockCodePage(const void* block) {
  return block ? StrHeaderOf(block)->code_page : kCodePageDefault;
}
inline uint16_t StrBlockElemSize(const void* block) { return block ? StrHeaderOf(block)->elem_size : 0; }
// The count as it stands (0 for nil, negative for a literal).
inline int64_t StrBlockRefCount(const void* block) {
  return block ? std::atomic_ref<int64_t>(StrHeaderOf(block)->ref_count).load(std::memory_order_acquire) : 0;
}
inline bool StrBlockIsLiteral(const void* block) { return block && StrBlockRefCount(block) < 0; }

void StrBlockAddRef(const void* block) noexcept;  // no-op for nil and literals
void StrBlockRelease(void* block) noexcept;       // frees at 0; no-op for nil and literals

// A pin keeps a block's memory where it is without owning the block: a
// character passed by reference lies in it for the length of a call.
// While a pin is on, the block is neither moved nor grown (a longer value,
// or a new text, takes a new block; a shorter one stays) nor freed when
// its last reference goes (it is freed by the last unpin).  Its count and
// the copies made on a write are unchanged, so code that holds the string
// sees no difference.  Both are no-ops for nil and literals.
inline constexpr uint32_t kStrOrphan = 0x80000000u;
void StrBlockPin(void* block) noexcept;
void StrBlockUnpin(void* block) noexcept;
inline bool StrBlockPinned(const void* block) {
  return block && std::atomic_ref<uint32_t>(StrHeaderOf(block)->reserved).load(std::memory_order_acquire) != 0;
}

// New blocks with count 1, characters zero-filled; nil when LENGTH <= 0.
void* AStrBlockAlloc(int64_t length, uint16_t code_page = kCodePageDefault);
void* UStrBlockAlloc(int64_t length);
// New blocks with count 1 holding a copy of the text; nil for empty text.
void* AStrBlockNew(std::string_view text, uint16_t code_page = kCodePageDefault);
void* UStrBlockNew(std::u16string_view text);
// Literal blocks (count -1): any number of holders share them, releasing does
// nothing.  Their owner frees them with StrBlockFreeLiteral once nothing can
// reach them any more.  Empty text gives nil.
void* AStrBlockNewLiteral(std::string_view text, uint16_t code_page = kCodePageDefault);
void* UStrBlockNewLiteral(std::u16string_view text);
void StrBlockFreeLiteral(void* block) noexcept;

inline std::string_view AStrBlockView(const void* block) {
  return block ? std::string_view(static_cast<const char*>(block), static_cast<std::size_t>(StrBlockLength(block)))
               : std::string_view();
}
inline std::u16string_view UStrBlockView(const void* block) {
  return block ? std::u16string_view(static_cast<const char16_t*>(block),
                                     static_cast<std::size_t>(StrBlockLength(block)))
               : std::u16string_view();
}

// <0, 0, >0.  8-bit blocks of different code pages are compared as UTF-8.
int AStrBlockCompare(const void* a, const void* b);
int UStrBlockCompare(const void* a, const void* b);

// N bytes at X and Y alike.  Short texts (most keys and names) are compared
// a word at a time in place, the last word overlapping the one before, with
// no call; long ones go to memcmp.
inline bool StrBytesEqual(const char* x, const char* y, std::size_t n) {
  auto word = [](const char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  auto half = [](const char* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
  };
  if (n >= 8) {
    if (n > 32) return std::memcmp(x, y, n) == 0;
    for (std::size_t i = 0; i + 8 < n; i += 8)
      if (word(x + i) != word(y + i)) return false;
    return word(x + n - 8) == word(y + n - 8);
  }
  if (n >= 4) return half(x) == half(y) && half(x + n - 4) == half(y + n - 4);
  if (n == 0) return true;
  return x[0] == y[0] && x[n / 2] == y[n / 2] && x[n - 1] == y[n - 1];
}

// Equality of two 8-bit blocks whose code pages are not the same number.
bool AStrBlockEqualAcrossCodePages(const void* a, const void* b);

// The same block, or the same code page, length and bytes, decide at once;
// blocks of different code pages are compared as AStrBlockCompare does.
inline bool AStrBlockEqual(const void* a, const void* b) {
  if (a == b) return true;
  if (!a || !b) return StrBlockLength(a) == StrBlockLength(b);
  const StrHeader* x = StrHeaderOf(a);
  const StrHeader* y = StrHeaderOf(b);
  if (x->code_page != y->code_page) [[unlikely]]
    return AStrBlockEqualAcrossCodePages(a, b);
  return x->length == y->length &&
         StrBytesEqual(static_cast<const char*>(a), static_cast<const char*>(b), static_cast<std::size_t>(x->length));
}
inline bool UStrBlockEqual(const void* a, const void* b) {
  if (a == b) return true;
  const int64_t n = StrBlockLength(a);
  return n == StrBlockLength(b) &&
         StrBytesEqual(static_cast<const char*>(a), static_cast<const char*>(b), static_cast<std::size_t>(n) * 2);
}

// ---- Slot functions ------------------------------------------------------
// A script's field through a nil pointer reaches these as the address it
// is: the access faults and the machine's fault guard raises "Access
// violation" (the undefined-behaviour checker is told not to report the
// null address first).
VANTREL_SCRIPT_ADDRESS inline void* StrSlotGet(const void* slot) {
  void* p;
  std::memcpy(&p, slot, sizeof p);
  return p;
}
VANTREL_SCRIPT_ADDRESS inline void StrSlotPut(void* slot, const void* block) {
  std::memcpy(slot, &block, sizeof block);
}
// Puts BLOCK (whose reference the caller hands over) into SLOT and releases
// the value the slot held.
void StrSlotReplace(void* slot, void* block) noexcept;

// Reference-counted assignment: DEST shares SRC's block.  Same for both kinds.
void StrSlotAssign(void* dest_slot, const void* src_slot) noexcept;
// Releases the value and leaves nil.
void StrSlotRelease(void* slot) noexcept;

inline void AStrAssign(void* dest_slot, const void* src_slot) noexcept { StrSlotAssign(dest_slot, src_slot); }
inline void UStrAssign(void* dest_slot, const void* src_slot) noexcept { StrSlotAssign(dest_slot, src_slot); }
inline void AStrRelease(void* slot) noexcept { StrSlotRelease(slot); }
inline void UStrRelease(void* slot) noexcept { StrSlotRelease(slot); }
inline int64_t AStrLength(const void* slot) { return StrBlockLength(StrSlotGet(slot)); }
inline int64_t UStrLength(const void* slot) { return StrBlockLength(StrSlotGet(slot)); }
inline std::string_view AStrView(const void* slot) { return AStrBlockView(StrSlotGet(slot)); }
inline std::u16string_view UStrView(const void* slot) { return UStrBlockView(StrSlotGet(slot)); }

// Makes the slot the sole holder of its characters (copies a shared or
// literal block) and returns them (nullptr for nil).
char* AStrUnique(void* slot);
char16_t* UStrUnique(void* slot);

// Length change: the string becomes unique, keeps its first min(old, new)
// characters, new ones are zero, the terminator stays; LENGTH <= 0 gives nil.
// CODE_PAGE is used for a string that was nil (an existing one keeps its own).
void AStrSetLength(void* slot, int64_t length, uint16_t code_page = kCodePageDefault);
void UStrSetLength(void* slot, int64_t length);

// DEST := LEFT + RIGHT.  The 8-bit result is in CODE_PAGE (0 = default);
// operands in another code page are converted.  DEST may be LEFT or RIGHT;
// neither operand's block changes unless it is DEST's own sole-owned block.
void AStrConcat(void* dest_slot, const void* left_slot, const void* right_slot,
                uint16_t code_page = kCodePageDefault);
void UStrConcat(void* dest_slot, const void* left_slot, const void* right_slot);
// The same with one operand given as TEXT already in CODE_PAGE (a char or a
// ShortString): DEST := SLOT + TEXT, or TEXT + SLOT when TEXT_FIRST.  Gives
// what AStrConcat gives for TEXT held in a block of its own, without making
// that block.
void AStrConcatText(void* dest_slot, const void* slot, std::string_view text, bool text_first,
                    uint16_t code_page = kCodePageDefault);

inline int AStrCompare(const void* left_slot, const void* right_slot) {
  return AStrBlockCompare(StrSlotGet(left_slot), StrSlotGet(right_slot));
}
inline int UStrCompare(const void* left_slot, const void* right_slot) {
  return UStrBlockCompare(StrSlotGet(left_slot), StrSlotGet(right_slot));
}
inline bool AStrEqual(const void* left_slot, const void* right_slot) {
  return AStrBlockEqual(StrSlotGet(left_slot), StrSlotGet(right_slot));
}
inline bool UStrEqual(const void* left_slot, const void* right_slot) {
  return UStrBlockEqual(StrSlotGet(left_slot), StrSlotGet(right_slot));
}

// New values from text (the slot's old value is released).  AStrSetText
// writes into the slot's own block instead when the slot alone holds it and
// its room fits TEXT, which may lie in that block.
void AStrSetText(void* slot, std::string_view text, uint16_t code_page = kCodePageDefault);
void UStrSetText(void* slot, std::u16string_view text);
void AStrFromChar(void* slot, char c);                 // one byte, default code page
void UStrFromWideChar(void* slot, char16_t c);         // one code unit
void UStrFromAnsiChar(void* slot, char c);             // byte -> code unit of the same value
void AStrFromWideChar(void* slot, char16_t c, uint16_t code_page = kCodePageDefault);  // converted
// Conversions between the kinds.
void UStrFromAStr(void* dest_uslot, const void* src_aslot);  // from the source's code page
void AStrFromUStr(void* dest_aslot, const void* src_uslot, uint16_t code_page = kCodePageDefault);
void UStrFromBytes(void* dest_uslot, std::string_view text, uint16_t code_page = kCodePageDefault);
void AStrFromUtf16(void* dest_aslot, std::u16string_view text, uint16_t code_page = kCodePageDefault);
// An 8-bit string in another code page (shared when it already is in it).
void AStrToCodePage(void* dest_aslot, const void* src_aslot, uint16_t code_page = kCodePageDefault);

// ---- Literal blocks in static storage ------------------------------------
// static constinit StrLiteral lit("abc");  AnsiString s = AnsiString::Share(lit.Block());
// Never const: the count is read through std::atomic_ref.
template <typename Ch, std::size_t N>
struct alignas(8) StrLiteral {
  uint16_t code_page;
  uint16_t elem_size;
  uint32_t reserved;
  int64_t ref_count;
  int64_t length;
  Ch chars[N];
  constexpr StrLiteral(const Ch (&text)[N], uint16_t cp = sizeof(Ch) == 1 ? kCodePageUtf8 : kCodePageUtf16)
      : code_page(cp), elem_size(sizeof(Ch)), reserved(0), ref_count(-1), length(N - 1), chars{} {
    for (std::size_t i = 0; i < N; ++i) chars[i] = text[i];
  }
  void* Block() { return length ? chars : nullptr; }
};

// ---- Owning wrappers -----------------------------------------------------
// The slot functions of each element kind, for the wrapper code both share.
template <typename Ch>
struct StrKindOps;
template <>
struct StrKindOps<char> {
  static std::string_view View(const void* block) noexcept { return AStrBlockView(block); }
  static char* Unique(void* slot) { return AStrUnique(slot); }
  static void SetLength(void* slot, int64_t length) { AStrSetLength(slot, length); }
  static void Concat(void* dest, const void* l, const void* r) { AStrConcat(dest, l, r); }
  static int Compare(const void* a, const void* b) { return AStrBlockCompare(a, b); }
  static bool Equal(const void* a, const void* b) { return AStrBlockEqual(a, b); }
};
template <>
struct StrKindOps<char16_t> {
  static std::u16string_view View(const void* block) noexcept { return UStrBlockView(block); }
  static char16_t* Unique(void* slot) { return UStrUnique(slot); }
  static void SetLength(void* slot, int64_t length) { UStrSetLength(slot, length); }
  static void Concat(void* dest, const void* l, const void* r) { UStrConcat(dest, l, r); }
  static int Compare(const void* a, const void* b) { return UStrBlockCompare(a, b); }
  static bool Equal(const void* a, const void* b) { return UStrBlockEqual(a, b); }
};

// What AnsiString and UnicodeString have in common: the one pointer, copy
// shares, destruction releases, and the operations that only differ in the
// element kind.  DERIVED is the wrapper itself (results are of its type).
template <typename Derived, typename Ch>
class StrOwner {
  using Ops = StrKindOps<Ch>;

 public:
  StrOwner(const StrOwner& o) noexcept : p_(o.p_) { StrBlockAddRef(p_); }
  StrOwner(StrOwner&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  StrOwner& operator=(const StrOwner& o) noexcept {
    StrSlotAssign(&p_, &o.p_);
    return *this;
  }
  StrOwner& operator=(StrOwner&& o) noexcept {
    if (this != &o) {
      void* old = p_;
      p_ = o.p_;
      o.p_ = nullptr;
      StrBlockRelease(old);
    }
    return *this;
  }

  // Takes over one reference to BLOCK / adds one / shares the value in SLOT.
  static Derived Adopt(void* block) noexcept {
    Derived s;
    s.p_ = block;
    return s;
  }
  static Derived Share(void* block) noexcept {
    StrBlockAddRef(block);
    return Adopt(block);
  }
  static Derived FromSlot(const void* slot) noexcept { return Share(StrSlotGet(slot)); }
  // Assigns this value to SLOT (reference counted).
  void StoreTo(void* slot) const noexcept { StrSlotAssign(slot, &p_); }
  // Gives up the reference without releasing it.
  void* Detach() noexcept {
    void* p = p_;
    p_ = nullptr;
    return p;
  }
  void* Block() const noexcept { return p_; }
  void* Slot() noexcept { return &p_; }
  const void* Slot() const noexcept { return &p_; }

  int64_t Length() const noexcept { return StrBlockLength(p_); }
  bool IsEmpty() const noexcept { return p_ == nullptr; }
  int64_t RefCount() const noexcept { return StrBlockRefCount(p_); }
  const Ch* c_str() const noexcept { return p_ ? static_cast<const Ch*>(p_) : kNoChars; }
  std::basic_string_view<Ch> View() const noexcept { return Ops::View(p_); }
  Ch operator[](int64_t index0) const { return static_cast<const Ch*>(p_)[index0]; }
  // Unique characters for writing (nullptr when empty).
  Ch* MutableData() { return Ops::Unique(&p_); }
  void SetLength(int64_t length) { Ops::SetLength(&p_, length); }

  Derived& operator+=(const Derived& r) {
    Ops::Concat(&p_, &p_, &r.p_);
    return static_cast<Derived&>(*this);
  }
  friend Derived operator+(const Derived& l, const Derived& r) {
    Derived s;
    Ops::Concat(&s.p_, &l.p_, &r.p_);
    return s;
  }
  int Compare(const Derived& r) const { return Ops::Compare(p_, r.p_); }
  friend bool operator==(const Derived& l, const Derived& r) { return Ops::Equal(l.p_, r.p_); }
  friend std::strong_ordering operator<=>(const Derived& l, const Derived& r) { return l.Compare(r) <=> 0; }

 protected:
  StrOwner() noexcept = default;
  explicit StrOwner(void* block) noexcept : p_(block) {}
  ~StrOwner() { StrBlockRelease(p_); }

  void* p_ = nullptr;

 private:
  static constexpr Ch kNoChars[1] = {};
};

class UnicodeString;

class AnsiString : public StrOwner<AnsiString, char> {
 public:
  AnsiString() noexcept = default;
  AnsiString(std::string_view text, uint16_t code_page = kCodePageDefault)  // NOLINT: implicit by design
      : StrOwner(AStrBlockNew(text, code_page)) {}
  AnsiString(const char* text) : AnsiString(std::string_view(text)) {}  // NOLINT
  AnsiString(const std::string& text) : AnsiString(std::string_view(text)) {}  // NOLINT

  static AnsiString FromUtf16(std::u16string_view text, uint16_t code_page = kCodePageDefault);
  static AnsiString OfLength(int64_t length, uint16_t code_page = kCodePageDefault) {
    return Adopt(AStrBlockAlloc(length, code_page));
  }

  uint16_t CodePage() const noexcept { return p_ ? StrBlockCodePage(p_) : DefaultSystemCodePage(); }
  std::string ToStdString() const { return std::string(View()); }
  UnicodeString ToUnicode() const;
};

class UnicodeString : public StrOwner<UnicodeString, char16_t> {
 public:
  UnicodeString() noexcept = default;
  UnicodeString(std::u16string_view text) : StrOwner(UStrBlockNew(text)) {}  // NOLINT
  UnicodeString(const char16_t* text) : UnicodeString(std::u16string_view(text)) {}  // NOLINT
  UnicodeString(const std::u16string& text) : UnicodeString(std::u16string_view(text)) {}  // NOLINT

  // From 8-bit text in CODE_PAGE (UTF-8 by default).
  static UnicodeString FromBytes(std::string_view text, uint16_t code_page = kCodePageDefault);
  static UnicodeString OfLength(int64_t length) { return Adopt(UStrBlockAlloc(length)); }

  // 8-bit forms.
  AnsiString ToAnsi(uint16_t code_page = kCodePageDefault) const { return AnsiString::FromUtf16(View(), code_page); }
  std::string ToUtf8() const { return Utf16ToUtf8String(View()); }
};

// WideString and UnicodeString share one representation.
using WideString = UnicodeString;

inline AnsiString AnsiString::FromUtf16(std::u16string_view text, uint16_t code_page) {
  AnsiString s;
  AStrFromUtf16(s.Slot(), text, code_page);
  return s;
}
inline UnicodeString UnicodeString::FromBytes(std::string_view text, uint16_t code_page) {
  UnicodeString s;
  UStrFromBytes(s.Slot(), text, code_page);
  return s;
}
inline UnicodeString AnsiString::ToUnicode() const {
  UnicodeString s;
  UStrFromAStr(s.Slot(), &p_);
  return s;
}

static_assert(sizeof(AnsiString) == 8 && sizeof(UnicodeString) == 8);
static_assert(std::is_standard_layout_v<AnsiString> && std::is_standard_layout_v<UnicodeString>);

}  // namespace vantrel
