// Dynamic arrays: one 8-byte pointer per value, nil when empty, otherwise the
// address of element 0 in a heap block laid out as
//
//   -16  i64  reference count (plain, not atomic: one thread owns an array)
//    -8  i64  highest index (length - 1)
//     0       the elements, without gaps
//
// Only the functions here touch that header.  Element handling comes from a
// DynArrayElementInfo: its size, a finaliser (called once per element that
// goes away; nullptr when elements own nothing) and a copy routine (used when
// a shared array is copied on write: DEST is a zero-filled element, SRC the
// old one; nullptr copies the bytes).  A finaliser must accept a zero-filled
// element (it may meet one when a copy fails half-way).  Slots are read and
// written with memcpy.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "rtl/sanitizer_build.h"

#include "rtl/strings.h"

namespace vantrel {

struct DynArrayHeader {
  int64_t ref_count;
  int64_t high;
};
inline constexpr std::ptrdiff_t kDynArrayHeaderSize = 16;
inline constexpr std::ptrdiff_t kDynArrayRefCountOffset = -16;
inline constexpr std::ptrdiff_t kDynArrayHighOffset = -8;
static_assert(sizeof(DynArrayHeader) == kDynArrayHeaderSize);
static_assert(offsetof(DynArrayHeader, ref_count) == kDynArrayHeaderSize + kDynArrayRefCountOffset);
static_assert(offsetof(DynArrayHeader, high) == kDynArrayHeaderSize + kDynArrayHighOffset);

using DynArrayFinalizeProc = void (*)(void* element, void* context);
using DynArrayCopyProc = void (*)(void* dest_element, const void* src_element, void* context);

struct DynArrayElementInfo {
  int64_t size = 0;
  DynArrayFinalizeProc finalize = nullptr;
  DynArrayCopyProc copy = nullptr;
  void* context = nullptr;
};

// Ready-made infos: elements that own nothing, and string elements.
inline DynArrayElementInfo DynArrayPlainElements(int64_t size) { return DynArrayElementInfo{size, nullptr, nullptr, nullptr}; }
const DynArrayElementInfo& DynArrayAnsiStringElements();
const DynArrayElementInfo& DynArrayUnicodeStringElements();

inline DynArrayHeader* DynArrayHeaderOf(const void* block) {
  return reinterpret_cast<DynArrayHeader*>(static_cast<char*>(const_cast<void*>(block)) - kDynArrayHeaderSize);
}
// A script's nil or wild slot (a dereferenced nil pointer) reaches these as
// it is: the access faults and the machine's fault guard raises "Access
// violation" (the undefined-behaviour checker is told not to report the
// null address first).
VANTREL_SCRIPT_ADDRESS inline void* DynArraySlotGet(const void* slot) {
  void* p;
  std::memcpy(&p, slot, sizeof p);
  return p;
}
VANTREL_SCRIPT_ADDRESS inline void DynArraySlotPut(void* slot, const void* block) {
  std::memcpy(slot, &block, sizeof block);
}

// On the block (element 0 or nullptr).
inline int64_t DynArrayHigh(const void* block) { return block ? DynArrayHeaderOf(block)->high : -1; }
inline int64_t DynArrayLength(const void* block) { return block ? DynArrayHeaderOf(block)->high + 1 : 0; }
inline int64_t DynArrayRefCount(const void* block) { return block ? DynArrayHeaderOf(block)->ref_count : 0; }
// A plain increment of the count (nil: nothing).
inline void DynArrayAddRef(void* block) {
  if (block) ++DynArrayHeaderOf(block)->ref_count;
}
// A new zero-filled block of LENGTH elements with count 1; nil when
// LENGTH * size <= 0.
void* DynArrayNew(int64_t length, int64_t elem_size);
// Drops one reference; the last one finalises every element and frees the block.
void DynArrayReleaseBlock(void* block, const DynArrayElementInfo& info);

// On slots.
// Releases the slot's array and leaves nil.
void DynArrayRelease(void* slot, const DynArrayElementInfo& info);
// DEST shares SRC's block (count + 1); DEST's old array is released first
// unless it is the same block.
void DynArrayAssign(void* dest_slot, const void* src_slot, const DynArrayElementInfo& info);
// Length change.  Nil: a fresh zero-filled block (nothing for LENGTH <= 0).
// Sole owner (count <= 1): removed elements are finalised, new ones zero,
// LENGTH <= 0 frees the block and leaves nil.  Shared: the old block loses one
// reference and keeps its elements for its other holders; the slot gets a
// fresh block whose first min(old, new) elements are copied through INFO.copy.
void DynArraySetLength(void* slot, int64_t length, const DynArrayElementInfo& info);
// Copies a shared array (as the length change to the same length does) and
// returns element 0 (nullptr for nil).
void* DynArrayUnique(void* slot, const DynArrayElementInfo& info);

// ---- Owning wrapper for native code --------------------------------------
// DynArrayOf<T>: one pointer, the same value the script sees, for T either
// trivially copyable (elements own nothing) or AnsiString / UnicodeString
// (elements are string slots).  Copy shares the block, destruction releases
// it, writing access (Mutable/Set/SetLength) copies a shared block first.
template <typename T>
inline const DynArrayElementInfo& DynArrayElementInfoFor() {
  if constexpr (std::is_same_v<T, AnsiString>) {
    return DynArrayAnsiStringElements();
  } else if constexpr (std::is_same_v<T, UnicodeString>) {
    return DynArrayUnicodeStringElements();
  } else {
    static_assert(std::is_trivially_copyable_v<T>, "elements must own nothing, or be strings");
    static const DynArrayElementInfo info = DynArrayPlainElements(sizeof(T));
    return info;
  }
}

template <typename T>
class DynArrayOf {
 public:
  DynArrayOf() noexcept = default;
  explicit DynArrayOf(int64_t length) { SetLength(length); }
  DynArrayOf(const DynArrayOf& o) noexcept : p_(o.p_) { DynArrayAddRef(p_); }
  DynArrayOf(DynArrayOf&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  DynArrayOf& operator=(const DynArrayOf& o) {
    DynArrayAssign(&p_, &o.p_, Info());
    return *this;
  }
  DynArrayOf& operator=(DynArrayOf&& o) {
    if (this != &o) {
      DynArrayRelease(&p_, Info());
      p_ = o.p_;
      o.p_ = nullptr;
    }
    return *this;
  }
  ~DynArrayOf() { DynArrayRelease(&p_, Info()); }

  // Takes over one reference / adds one / shares the value in SLOT.
  static DynArrayOf Adopt(void* block) noexcept {
    DynArrayOf a;
    a.p_ = block;
    return a;
  }
  static DynArrayOf FromSlot(const void* slot) noexcept {
    DynArrayOf a;
    a.p_ = DynArraySlotGet(slot);
    DynArrayAddRef(a.p_);
    return a;
  }
  void StoreTo(void* slot) const { DynArrayAssign(slot, &p_, Info()); }
  void* Detach() noexcept {
    void* p = p_;
    p_ = nullptr;
    return p;
  }
  void* Block() const noexcept { return p_; }
  void* Slot() noexcept { return &p_; }

  int64_t Length() const noexcept { return DynArrayLength(p_); }
  int64_t High() const noexcept { return DynArrayHigh(p_); }
  bool IsEmpty() const noexcept { return p_ == nullptr; }
  int64_t RefCount() const noexcept { return DynArrayRefCount(p_); }
  const T& operator[](int64_t i) const { return static_cast<const T*>(p_)[i]; }
  const T* begin() const { return static_cast<const T*>(p_); }
  const T* end() const { return static_cast<const T*>(p_) + Length(); }
  // Unique elements for writing (nullptr when empty).
  T* Mutable() { return static_cast<T*>(DynArrayUnique(&p_, Info())); }
  void Set(int64_t i, const T& v) { Mutable()[i] = v; }
  void SetLength(int64_t length) { DynArraySetLength(&p_, length, Info()); }
  void Append(const T& v) {
    const T copy = v;  // V may be an element of this array
    const int64_t n = Length();
    SetLength(n + 1);
    Mutable()[n] = copy;
  }

 private:
  static const DynArrayElementInfo& Info() { return DynArrayElementInfoFor<T>(); }
  void* p_ = nullptr;
};

}  // namespace vantrel
