/*
 * Creates, shares, resizes and frees reference-counted array blocks through slots that hold the
 * address of element 0. Assignment only moves counts; elements are copied when DynArraySetLength
 * meets a block with a count above 1, and DynArrayUnique takes that same path by asking for the
 * current length. Blocks end in FreeBlock, which finalises the elements before the memory goes.
 */
#include "rtl/dynarray.h"

#include <algorithm>
#include <limits>

#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace vantrel {

namespace {

inline char* DataOf(DynArrayHeader* h) { return reinterpret_cast<char*>(h) + kDynArrayHeaderSize; }

// Bytes of LENGTH elements of SIZE (header excluded); <= 0 when nothing is left.
int64_t PayloadBytes(int64_t length, int64_t size) {
  if (length <= 0 || size <= 0) return 0;
  // Dividing the limit instead of multiplying the length keeps the test itself from overflowing;
  // the product is formed only once it is known to fit together with the header.
  if (length > (kMaxValueBlockBytes - kDynArrayHeaderSize) / size) throw EOutOfMemory();
  return length * size;
}

void FinalizeRange(char* data, int64_t from, int64_t to, const DynArrayElementInfo& info) {
  if (!info.finalize) return;
  for (int64_t i = from; i < to; ++i) info.finalize(data + i * info.size, info.context);
}

void FreeBlock(void* block, const DynArrayElementInfo& info) {
  DynArrayHeader* h = DynArrayHeaderOf(block);
  FinalizeRange(static_cast<char*>(block), 0, h->high + 1, info);
  FreeValueBlock(h);
}

void StrFinalize(void* element, void*) { StrSlotRelease(element); }
void StrCopy(void* dest, const void* src, void*) { StrSlotAssign(dest, src); }

}  // namespace

const DynArrayElementInfo& DynArrayAnsiStringElements() {
  static const DynArrayElementInfo info{8, StrFinalize, StrCopy, nullptr};
  return info;
}

const DynArrayElementInfo& DynArrayUnicodeStringElements() {
  static const DynArrayElementInfo info{8, StrFinalize, StrCopy, nullptr};
  return info;
}

void* DynArrayNew(int64_t length, int64_t elem_size) {
  const int64_t bytes = PayloadBytes(length, elem_size);
  if (bytes <= 0) return nullptr;
  auto* h = static_cast<DynArrayHeader*>(AllocValueBlock(static_cast<std::size_t>(bytes + kDynArrayHeaderSize)));
  h->ref_count = 1;
  h->high = length - 1;
  std::memset(DataOf(h), 0, static_cast<std::size_t>(bytes));
  return DataOf(h);
}

void DynArrayReleaseBlock(void* block, const DynArrayElementInfo& info) {
  if (!block) return;
  DynArrayHeader* h = DynArrayHeaderOf(block);
  if (h->ref_count <= 1)
    FreeBlock(block, info);
  else
    --h->ref_count;
}

void DynArrayRelease(void* slot, const DynArrayElementInfo& info) {
  void* p = DynArraySlotGet(slot);
  if (!p) return;
  // The slot is nil before any finaliser runs, so code reached from one cannot find the dying
  // block here.
  DynArraySlotPut(slot, nullptr);
  DynArrayReleaseBlock(p, info);
}

void DynArrayAssign(void* dest_slot, const void* src_slot, const DynArrayElementInfo& info) {
  void* src = DynArraySlotGet(src_slot);
  void* old = DynArraySlotGet(dest_slot);
  if (src == old) return;
  // Counted before the old block is released, because finalising the old elements may drop another
  // reference to this same block.
  DynArrayAddRef(src);
  DynArraySlotPut(dest_slot, src);
  DynArrayReleaseBlock(old, info);
}

void DynArraySetLength(void* slot, int64_t length, const DynArrayElementInfo& info) {
  void* p = DynArraySlotGet(slot);
  // Worked out before anything changes, so a length that is too large raises with the slot and its
  // array intact.
  const int64_t bytes = PayloadBytes(length, info.size);
  if (!p) {
    DynArraySlotPut(slot, DynArrayNew(length, info.size));
    return;
  }
  DynArrayHeader* h = DynArrayHeaderOf(p);
  const int64_t old_len = h->high + 1;
  if (h->ref_count <= 1) {
    if (bytes <= 0) {
      DynArraySlotPut(slot, nullptr);
      FreeBlock(p, info);
      return;
    }
    if (length == old_len) return;
    // Grow first (a failure leaves the array as it was), finalise after a shrink.
    if (length > old_len) {
      h = static_cast<DynArrayHeader*>(ReallocValueBlock(h, static_cast<std::size_t>(bytes + kDynArrayHeaderSize)));
      // Only the added tail is cleared: going from 3 to 5 elements of 8 bytes zeroes 16 bytes from
      // offset 24.
      std::memset(DataOf(h) + old_len * info.size, 0, static_cast<std::size_t>((length - old_len) * info.size));
    } else {
      // Going from 5 to 2 finalises elements 2, 3 and 4 while their memory still exists; high then
      // becomes 1, so a later release does not finalise them again.
      FinalizeRange(DataOf(h), length, old_len, info);
      h->high = length - 1;  // the elements are gone even if the block cannot shrink
      try {
        h = static_cast<DynArrayHeader*>(ReallocValueBlock(h, static_cast<std::size_t>(bytes + kDynArrayHeaderSize)));
      } catch (const EOutOfMemory&) {
        // keep the larger block
      }
    }
    // A count below 1 also passed as sole ownership; it becomes exactly 1 here.
    h->ref_count = 1;
    h->high = length - 1;
    DynArraySlotPut(slot, DataOf(h));
    return;
  }
  // Shared: copy on write.  The old block keeps its elements for the others.
  void* fresh = DynArrayNew(length, info.size);
  // A length of 0 or less gives no fresh block, so the slot just loses its reference and becomes
  // nil.
  if (fresh) {
    const int64_t keep = std::min(length, old_len);
    char* to = static_cast<char*>(fresh);
    const char* from = static_cast<const char*>(p);
    if (!info.copy) {
      std::memcpy(to, from, static_cast<std::size_t>(keep * info.size));
    } else {
      try {
        for (int64_t i = keep - 1; i >= 0; --i) info.copy(to + i * info.size, from + i * info.size, info.context);
      } catch (...) {
        FreeBlock(fresh, info);  // zero elements are nothing to finalise
        throw;
      }
    }
  }
  // Reached only after every copy succeeded, so a failure leaves slot and count alone. The count
  // was at least 2, so the old block survives.
  --h->ref_count;
  DynArraySlotPut(slot, fresh);
}

void* DynArrayUnique(void* slot, const DynArrayElementInfo& info) {
  void* p = DynArraySlotGet(slot);
  if (p && DynArrayRefCount(p) > 1) DynArraySetLength(slot, DynArrayLength(p), info);
  return DynArraySlotGet(slot);
}

}  // namespace vantrel
