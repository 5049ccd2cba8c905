#include "rtl/strings.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <malloc.h>
#include <limits>
#include <string>
#if __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define VANTREL_HAS_SINGLE_THREADED 1
#else
#define VANTREL_HAS_SINGLE_THREADED 0
#endif

#include "rtl/exceptions.h"
#include "rtl/sanitizer_build.h"

namespace vantrel {

// ---- Block memory --------------------------------------------------------

namespace {

// Small blocks a thread frees wait in a short list per size class for that
// thread's next allocations: string temporaries come and go in nearly every
// statement, and a list's push and pop cost a fraction of malloc's and free's
// bookkeeping.  Every block in a list is an ordinary malloc block, so
// realloc, free and malloc_usable_size apply to whatever a list hands out,
// and a block may be freed by another thread than the one that made it.
// Sanitizer builds leave the cache out, so that a use after free is still
// caught.
constexpr bool kBlockCache = !kSanitizerBuild;

constexpr std::size_t kCacheMinBytes = 24;  // malloc's smallest usable size
constexpr std::size_t kCacheStep = 16;      // malloc's size steps
constexpr std::size_t kCacheClasses = 8;    // usable sizes 24 .. 151
constexpr uint8_t kCacheDepth = 32;         // blocks kept per class

// Plain data, never destroyed, so that a block freed late in a thread's (or
// the process's) end finds it; the lists are emptied once, at thread exit.
struct BlockCacheLists {
  void* head[kCacheClasses];
  uint8_t count[kCacheClasses];
  bool registered;  // the exit hook is set
  bool closed;      // the thread is ending: no more caching
};
constinit thread_local BlockCacheLists tls_blocks{};

inline void* NextOf(void* p) {
  void* n;
  std::memcpy(&n, p, sizeof n);
  return n;
}

void DrainBlockCache() noexcept {
  BlockCacheLists& c = tls_blocks;
  c.closed = true;
  for (std::size_t i = 0; i < kCacheClasses; ++i) {
    while (void* p = c.head[i]) {
      c.head[i] = NextOf(p);
      std::free(p);
    }
    c.count[i] = 0;
  }
}

struct BlockCacheExit {
  ~BlockCacheExit() { DrainBlockCache(); }
};

// A cached block with room for BYTES, or nullptr.
inline void* TakeCachedBlock(std::size_t bytes) noexcept {
  if constexpr (!kBlockCache) return nullptr;
  const std::size_t c = bytes <= kCacheMinBytes ? 0 : (bytes - kCacheMinBytes + kCacheStep - 1) / kCacheStep;
  if (c >= kCacheClasses) return nullptr;
  BlockCacheLists& lists = tls_blocks;
  void* p = lists.head[c];
  if (p) {
    lists.head[c] = NextOf(p);
    --lists.count[c];
  }
  return p;
}

// Keeps BLOCK, which has room for at least HAVE bytes, for a later
// allocation (true), or leaves it to free.
inline bool KeepBlock(void* block, std::size_t have) noexcept {
  if constexpr (!kBlockCache) return false;
  if (have < kCacheMinBytes) return false;
  const std::size_t c = (have - kCacheMinBytes) / kCacheStep;
  if (c >= kCacheClasses) return false;
  BlockCacheLists& lists = tls_blocks;
  if (lists.count[c] >= kCacheDepth) return false;
  if (!lists.registered) {
    if (lists.closed) return false;
    thread_local BlockCacheExit exit_hook;  // empties the lists when the thread ends
    (void)exit_hook;
    lists.registered = true;
  }
  std::memcpy(block, &lists.head[c], sizeof(void*));
  lists.head[c] = block;
  ++lists.count[c];
  return true;
}

}  // namespace

void* AllocValueBlock(std::size_t bytes) {
  if (void* p = TakeCachedBlock(bytes)) return p;
  void* p = std::malloc(bytes ? bytes : 1);
  if (!p) throw EOutOfMemory();
  return p;
}

void* ReallocValueBlock(void* block, std::size_t bytes) {
  void* p = std::realloc(block, bytes ? bytes : 1);
  if (!p) throw EOutOfMemory();
  return p;
}

void FreeValueBlock(void* block) noexcept {
  if (block && KeepBlock(block, malloc_usable_size(block))) return;
  std::free(block);
}

namespace {

using Count = std::atomic_ref<int64_t>;

inline void* DataOf(StrHeader* h) { return reinterpret_cast<char*>(h) + kStrHeaderSize; }

// True while the process runs one thread (glibc clears the flag before a
// second one starts, and never sets it again): then no other thread can hold
// a reference to any block, and a count changes by a plain store instead of
// a locked read-modify-write.
inline bool OnlyThread() noexcept {
#if VANTREL_HAS_SINGLE_THREADED
  return __libc_single_threaded != 0;
#else
  return false;
#endif
}

[[noreturn, gnu::cold, gnu::noinline]] void TooLarge() { throw EOutOfMemory(); }

// Bytes of a block of LENGTH elements of ELEM_SIZE, terminator included.
inline std::size_t BlockBytes(int64_t length, unsigned elem_size) {
  // The same bound as length > max / elem_size, without a division on every block.
  if (length < 0 || length > kMaxValueBlockBytes || length * static_cast<int64_t>(elem_size) > kMaxValueBlockBytes)
    TooLarge();
  return static_cast<std::size_t>(kStrHeaderSize) + static_cast<std::size_t>(length + 1) * elem_size;
}

// The zero element after the characters (1 or 2 bytes), stored directly
// rather than through a call to memset of a variable size.
inline void PutTerminator(char* at, unsigned elem_size) {
  if (elem_size == 2) {
    at[0] = 0;
    at[1] = 0;
  } else {
    at[0] = 0;
  }
}

// A new block (count COUNT) whose characters are left for the caller, the
// terminator written.
void* NewBlock(int64_t length, uint16_t code_page, unsigned elem_size, int64_t count) {
  code_page = ResolveCodePage(code_page);
  auto* h = static_cast<StrHeader*>(AllocValueBlock(BlockBytes(length, elem_size)));
  h->code_page = code_page;
  h->elem_size = static_cast<uint16_t>(elem_size);
  h->reserved = 0;
  h->ref_count = count;
  h->length = length;
  char* data = static_cast<char*>(DataOf(h));
  PutTerminator(data + static_cast<std::size_t>(length) * elem_size, elem_size);
  return data;
}

inline void* NewAnsi(int64_t length, uint16_t code_page) { return NewBlock(length, code_page, 1, 1); }
inline void* NewWide(int64_t length) { return NewBlock(length, kCodePageUtf16, 2, 1); }

// A copy (count 1) of the first min(old, LENGTH) elements of BLOCK, zero-filled
// beyond.
void* CopyBlock(const void* block, int64_t length) {
  const StrHeader* h = StrHeaderOf(block);
  const unsigned es = h->elem_size ? h->elem_size : 1;
  void* p = NewBlock(length, h->code_page, es, 1);
  const int64_t keep = std::min(length, h->length);
  std::memcpy(p, block, static_cast<std::size_t>(keep) * es);
  std::memset(static_cast<char*>(p) + keep * es, 0, static_cast<std::size_t>(length - keep) * es);
  return p;
}

// Length change of the block in SLOT; ELEM_SIZE and CODE_PAGE serve a nil slot.
void SetLength(void* slot, int64_t length, unsigned elem_size, uint16_t code_page) {
  void* old = StrSlotGet(slot);
  if (length <= 0) {
    StrSlotRelease(slot);
    return;
  }
  if (!old) {
    void* p = NewBlock(length, code_page, elem_size, 1);
    std::memset(p, 0, static_cast<std::size_t>(length) * elem_size);
    StrSlotPut(slot, p);
    return;
  }
  StrHeader* h = StrHeaderOf(old);
  if (StrBlockRefCount(old) == 1) {
    const int64_t old_len = h->length;
    if (old_len == length) return;
    const unsigned es = h->elem_size ? h->elem_size : 1;
    if (!StrBlockPinned(old)) {
      h = static_cast<StrHeader*>(ReallocValueBlock(h, BlockBytes(length, es)));
    } else if (length > old_len) {
      // A pinned block neither moves nor grows (whether it had the room
      // would depend on the allocator): the string takes a new block.
      StrSlotReplace(slot, CopyBlock(old, length));
      return;
    }
    h->length = length;
    char* data = static_cast<char*>(DataOf(h));
    if (length > old_len) std::memset(data + old_len * es, 0, static_cast<std::size_t>(length - old_len) * es);
    PutTerminator(data + length * es, es);
    StrSlotPut(slot, data);
    return;
  }
  StrSlotReplace(slot, CopyBlock(old, length));
}

// The copy that makes a shared or literal block the slot's own: out of
// line, so that a slot which holds its block alone (most writes) costs a
// load and a comparison, with no frame.
[[gnu::noinline]] void* UniqueCopy(void* slot) {
  void* p = StrSlotGet(slot);
  void* copy = CopyBlock(p, StrHeaderOf(p)->length);
  StrSlotReplace(slot, copy);
  return copy;
}

inline void* Unique(void* slot) {
  void* p = StrSlotGet(slot);
  if (!p || StrBlockRefCount(p) == 1) [[likely]]
    return p;
  return UniqueCopy(slot);
}

// Room for NEED bytes; a block that must move grows by half again, so that
// appending in a loop copies each character a bounded number of times.
StrHeader* GrowBlock(StrHeader* h, std::size_t need) {
  const std::size_t have = malloc_usable_size(h);
  if (have >= need) return h;
  return static_cast<StrHeader*>(ReallocValueBlock(h, std::max(need, have + have / 2)));
}

// Concatenation of two blocks of one element size, given as views of bytes.
// When DEST holds LEFT's block alone, it grows in place.
void ConcatBytes(void* dest_slot, const void* left, const void* right, std::string_view lv,
                 std::string_view rv, unsigned elem_size, uint16_t code_page) {
  // Elements of 1 or 2 bytes: a shift, not a division, on every append.
  const unsigned shift = elem_size == 2 ? 1 : 0;
  const int64_t ln = static_cast<int64_t>(lv.size() >> shift), rn = static_cast<int64_t>(rv.size() >> shift);
  if (rn == 0 && left && StrSlotGet(dest_slot) == left) return;  // s := s + ''
  if (ln + rn == 0) {
    StrSlotRelease(dest_slot);
    return;
  }
  if (StrSlotGet(dest_slot) == left && left && StrBlockRefCount(left) == 1 &&
      ResolveCodePage(StrHeaderOf(left)->code_page) == code_page && !StrBlockPinned(left)) {
    // Append in place.  RIGHT may be the same block: remember where its
    // characters are relative to LEFT's start.
    const bool same = right == left;
    StrHeader* h = StrHeaderOf(left);
    h = GrowBlock(h, BlockBytes(ln + rn, elem_size));
    char* data = static_cast<char*>(DataOf(h));
    const char* src = same ? data : rv.data();
    std::memcpy(data + lv.size(), src, rv.size());
    h->length = ln + rn;
    PutTerminator(data + lv.size() + rv.size(), elem_size);
    StrSlotPut(dest_slot, data);
    return;
  }
  void* p = NewBlock(ln + rn, code_page, elem_size, 1);
  if (!lv.empty()) std::memcpy(p, lv.data(), lv.size());
  if (!rv.empty()) std::memcpy(static_cast<char*>(p) + lv.size(), rv.data(), rv.size());
  StrSlotReplace(dest_slot, p);
}

inline std::string_view BytesOf(std::u16string_view v) {
  return std::string_view(reinterpret_cast<const char*>(v.data()), v.size() * 2);
}

}  // namespace

// ---- Reference counting --------------------------------------------------

void StrBlockAddRef(const void* block) noexcept {
  if (!block) return;
  Count c(StrHeaderOf(block)->ref_count);
  const int64_t v = c.load(std::memory_order_relaxed);
  if (v < 0) return;  // literal
  if (OnlyThread())
    c.store(v + 1, std::memory_order_relaxed);
  else
    c.fetch_add(1, std::memory_order_relaxed);
}

namespace {

using Pins = std::atomic_ref<uint32_t>;

// The last reference to H has gone: the block is freed, or left to the
// last unpin when a pin is on.  Whichever of the two comes second frees
// it: the release marks the block an orphan, the unpin that takes the
// count to zero frees an orphan.
void FreeUnlessPinned(StrHeader* h) noexcept {
  Pins pins(h->reserved);
  if (pins.load(std::memory_order_acquire) == 0) [[likely]] {
    FreeValueBlock(h);
    return;
  }
  if ((pins.fetch_or(kStrOrphan, std::memory_order_acq_rel) & ~kStrOrphan) == 0) FreeValueBlock(h);
}

}  // namespace

void StrBlockRelease(void* block) noexcept {
  if (!block) return;
  StrHeader* h = StrHeaderOf(block);
  Count c(h->ref_count);
  const int64_t v = c.load(std::memory_order_acquire);
  if (v < 0) return;  // literal
  // A sole holder needs no read-modify-write: nobody else can reach the
  // block; nor does any holder while no other thread exists.  (An orphaned
  // block's count is never read again: only its unpin reaches it.)
  if (v == 1) {
    FreeUnlessPinned(h);
  } else if (OnlyThread()) {
    c.store(v - 1, std::memory_order_relaxed);
  } else if (c.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    FreeUnlessPinned(h);
  }
}

void StrBlockPin(void* block) noexcept {
  if (!block || StrBlockRefCount(block) < 0) return;
  Pins(StrHeaderOf(block)->reserved).fetch_add(1, std::memory_order_acq_rel);
}

void StrBlockUnpin(void* block) noexcept {
  if (!block || StrBlockRefCount(block) < 0) return;
  StrHeader* h = StrHeaderOf(block);
  if (Pins(h->reserved).fetch_sub(1, std::memory_order_acq_rel) == (kStrOrphan | 1)) FreeValueBlock(h);
}

void* AStrBlockAlloc(int64_t length, uint16_t code_page) {
  if (length <= 0) return nullptr;
  void* p = NewAnsi(length, code_page);
  std::memset(p, 0, static_cast<std::size_t>(length));
  return p;
}

void* UStrBlockAlloc(int64_t length) {
  if (length <= 0) return nullptr;
  void* p = NewWide(length);
  std::memset(p, 0, static_cast<std::size_t>(length) * 2);
  return p;
}

void* AStrBlockNew(std::string_view text, uint16_t code_page) {
  if (text.empty()) return nullptr;
  void* p = NewAnsi(static_cast<int64_t>(text.size()), code_page);
  std::memcpy(p, text.data(), text.size());
  return p;
}

void* UStrBlockNew(std::u16string_view text) {
  if (text.empty()) return nullptr;
  void* p = NewWide(static_cast<int64_t>(text.size()));
  std::memcpy(p, text.data(), text.size() * 2);
  return p;
}

void* AStrBlockNewLiteral(std::string_view text, uint16_t code_page) {
  if (text.empty()) return nullptr;
  void* p = NewBlock(static_cast<int64_t>(text.size()), code_page, 1, -1);
  std::memcpy(p, text.data(), text.size());
  return p;
}

void* UStrBlockNewLiteral(std::u16string_view text) {
  if (text.empty()) return nullptr;
  void* p = NewBlock(static_cast<int64_t>(text.size()), kCodePageUtf16, 2, -1);
  std::memcpy(p, text.data(), text.size() * 2);
  return p;
}

void StrBlockFreeLiteral(void* block) noexcept {
  if (block) FreeValueBlock(StrHeaderOf(block));
}

// ---- Comparison ----------------------------------------------------------

int AStrBlockCompare(const void* a, const void* b) {
  if (a == b) return 0;
  if (!SameCodePage(StrBlockCodePage(a), StrBlockCodePage(b)) && a && b) {
    const std::string x = ConvertBytes(AStrBlockView(a), StrBlockCodePage(a), kCodePageUtf8);
    const std::string y = ConvertBytes(AStrBlockView(b), StrBlockCodePage(b), kCodePageUtf8);
    const int r = std::string_view(x).compare(y);
    return r < 0 ? -1 : r > 0;
  }
  const std::string_view x = AStrBlockView(a), y = AStrBlockView(b);
  const int r = x.compare(y);  // char_traits<char>::compare is an unsigned byte order
  return r < 0 ? -1 : r > 0;
}

int UStrBlockCompare(const void* a, const void* b) {
  if (a == b) return 0;
  const int r = UStrBlockView(a).compare(UStrBlockView(b));  // char16_t is unsigned
  return r < 0 ? -1 : r > 0;
}

bool AStrBlockEqualAcrossCodePages(const void* a, const void* b) {
  if (SameCodePage(StrBlockCodePage(a), StrBlockCodePage(b)))
    return StrBlockLength(a) == StrBlockLength(b) && AStrBlockView(a) == AStrBlockView(b);
  return AStrBlockCompare(a, b) == 0;
}

// ---- Slots ---------------------------------------------------------------

void StrSlotReplace(void* slot, void* block) noexcept {
  void* old = StrSlotGet(slot);
  StrSlotPut(slot, block);
  StrBlockRelease(old);
}

void StrSlotAssign(void* dest_slot, const void* src_slot) noexcept {
  void* src = StrSlotGet(src_slot);
  void* old = StrSlotGet(dest_slot);
  if (src == old) return;
  StrBlockAddRef(src);
  StrSlotPut(dest_slot, src);
  StrBlockRelease(old);
}

void StrSlotRelease(void* slot) noexcept {
  void* old = StrSlotGet(slot);
  if (!old) return;
  StrSlotPut(slot, nullptr);
  StrBlockRelease(old);
}

char* AStrUnique(void* slot) { return static_cast<char*>(Unique(slot)); }
char16_t* UStrUnique(void* slot) { return static_cast<char16_t*>(Unique(slot)); }

void AStrSetLength(void* slot, int64_t length, uint16_t code_page) { SetLength(slot, length, 1, code_page); }
void UStrSetLength(void* slot, int64_t length) { SetLength(slot, length, 2, kCodePageUtf16); }

namespace {

// One operand empty and the other not: DEST shares the other (true).  For
// both kinds, with the operands already in the result's form.
inline bool ShareNonEmptyOperand(void* dest_slot, const void* left_slot, const void* right_slot, const void* l,
                                 const void* r) {
  if (!l && r) {
    StrSlotAssign(dest_slot, right_slot);
    return true;
  }
  if (!r && l) {
    StrSlotAssign(dest_slot, left_slot);
    return true;
  }
  return false;
}

}  // namespace

void AStrConcat(void* dest_slot, const void* left_slot, const void* right_slot, uint16_t code_page) {
  code_page = ResolveCodePage(code_page);
  void* l = StrSlotGet(left_slot);
  void* r = StrSlotGet(right_slot);
  const uint16_t lcp = ResolveCodePage(StrBlockCodePage(l)), rcp = ResolveCodePage(StrBlockCodePage(r));
  const bool l_ok = !l || lcp == code_page, r_ok = !r || rcp == code_page;
  if (l_ok && r_ok) {
    // One side empty: share the other (it is already in the result's code page).
    if (ShareNonEmptyOperand(dest_slot, left_slot, right_slot, l, r)) return;
    ConcatBytes(dest_slot, l, r, AStrBlockView(l), AStrBlockView(r), 1, code_page);
    return;
  }
  // Bring the operands into the result's code page first.
  const std::string lt = ConvertBytes(AStrBlockView(l), lcp, code_page);
  const std::string rt = ConvertBytes(AStrBlockView(r), rcp, code_page);
  ConcatBytes(dest_slot, nullptr, nullptr, lt, rt, 1, code_page);
}

void AStrConcatText(void* dest_slot, const void* slot, std::string_view text, bool text_first, uint16_t code_page) {
  code_page = ResolveCodePage(code_page);
  void* b = StrSlotGet(slot);
  if (text.empty()) {
    if (b) StrSlotAssign(dest_slot, slot);  // as AStrConcat shares a lone non-empty operand
    else StrSlotRelease(dest_slot);
    return;
  }
  std::string converted;
  std::string_view bv = AStrBlockView(b);
  if (b && ResolveCodePage(StrBlockCodePage(b)) != code_page) {
    converted = ConvertBytes(bv, ResolveCodePage(StrBlockCodePage(b)), code_page);
    bv = converted;
    b = nullptr;  // no longer the block's own characters: never appended in place
  }
  if (text_first) {
    ConcatBytes(dest_slot, nullptr, nullptr, text, bv, 1, code_page);
    return;
  }
  // A char of the string itself (s := s + s[1]) must be read before an
  // append in place may move the block.
  std::string own;
  if (b && !bv.empty() && std::less_equal<>()(bv.data(), text.data()) &&
      std::less<>()(text.data(), bv.data() + bv.size())) {
    own.assign(text);
    text = own;
  }
  ConcatBytes(dest_slot, b, nullptr, bv, text, 1, code_page);
}

void UStrConcat(void* dest_slot, const void* left_slot, const void* right_slot) {
  void* l = StrSlotGet(left_slot);
  void* r = StrSlotGet(right_slot);
  if (ShareNonEmptyOperand(dest_slot, left_slot, right_slot, l, r)) return;
  ConcatBytes(dest_slot, l, r, BytesOf(UStrBlockView(l)), BytesOf(UStrBlockView(r)), 2, kCodePageUtf16);
}

namespace {

// The block SLOT holds when the slot alone holds it, its elements are
// ELEM_SIZE bytes and it has room for LENGTH of them without holding far more
// than they need; else nullptr.  A new value can be written into that block
// instead of a new one: nobody else can see the change.
StrHeader* ReusableBlock(const void* slot, std::size_t length, unsigned elem_size) {
  void* old = StrSlotGet(slot);
  if (!old) return nullptr;
  StrHeader* h = StrHeaderOf(old);
  if (h->elem_size != elem_size || Count(h->ref_count).load(std::memory_order_acquire) != 1) return nullptr;
  // A new value of a pinned block's string goes into a new block, as any
  // value that does not fit does.
  if (StrBlockPinned(old)) return nullptr;
  // As many characters as it holds now: room enough, and no more than
  // before.
  if (static_cast<std::size_t>(h->length) == length) return h;
  if (length > static_cast<std::size_t>(kMaxValueBlockBytes)) return nullptr;
  const std::size_t need = static_cast<std::size_t>(kStrHeaderSize) + (length + 1) * elem_size;
  const std::size_t have = malloc_usable_size(h);
  return have >= need && have <= 2 * need + 64 ? h : nullptr;
}

}  // namespace

void AStrSetText(void* slot, std::string_view text, uint16_t code_page) {
  if (!text.empty()) {
    if (StrHeader* h = ReusableBlock(slot, text.size(), 1)) {
      // TEXT may lie in this very block (s := Copy(s, 2, 3)).
      char* data = static_cast<char*>(DataOf(h));
      std::memmove(data, text.data(), text.size());
      data[text.size()] = 0;
      h->length = static_cast<int64_t>(text.size());
      h->code_page = ResolveCodePage(code_page);
      return;
    }
  }
  StrSlotReplace(slot, AStrBlockNew(text, code_page));
}

void UStrSetText(void* slot, std::u16string_view text) { StrSlotReplace(slot, UStrBlockNew(text)); }

void AStrFromChar(void* slot, char c) { AStrSetText(slot, std::string_view(&c, 1)); }

void UStrFromWideChar(void* slot, char16_t c) { UStrSetText(slot, std::u16string_view(&c, 1)); }

void AStrFromWideChar(void* slot, char16_t c, uint16_t code_page) {
  AStrFromUtf16(slot, std::u16string_view(&c, 1), code_page);
}

void UStrFromAnsiChar(void* slot, char c) {
  UStrFromWideChar(slot, AnsiCharToWideChar(static_cast<unsigned char>(c)));
}

void UStrFromBytes(void* dest_uslot, std::string_view text, uint16_t code_page) {
  const std::size_t n = BytesToUtf16Length(text, code_page);
  void* p = n ? NewWide(static_cast<int64_t>(n)) : nullptr;
  if (p) BytesToUtf16(text, code_page, static_cast<char16_t*>(p));
  StrSlotReplace(dest_uslot, p);
}

void AStrFromUtf16(void* dest_aslot, std::u16string_view text, uint16_t code_page) {
  const std::size_t n = Utf16ToBytesLength(text, code_page);
  void* p = n ? NewAnsi(static_cast<int64_t>(n), code_page) : nullptr;
  if (p) Utf16ToBytes(text, code_page, static_cast<char*>(p));
  StrSlotReplace(dest_aslot, p);
}

void UStrFromAStr(void* dest_uslot, const void* src_aslot) {
  const void* src = StrSlotGet(src_aslot);
  UStrFromBytes(dest_uslot, AStrBlockView(src), StrBlockCodePage(src));
}

void AStrFromUStr(void* dest_aslot, const void* src_uslot, uint16_t code_page) {
  AStrFromUtf16(dest_aslot, UStrBlockView(StrSlotGet(src_uslot)), code_page);
}

void AStrToCodePage(void* dest_aslot, const void* src_aslot, uint16_t code_page) {
  const void* src = StrSlotGet(src_aslot);
  if (!src || ResolveCodePage(StrBlockCodePage(src)) == ResolveCodePage(code_page)) {
    StrSlotAssign(dest_aslot, src_aslot);
    return;
  }
  const std::string t = ConvertBytes(AStrBlockView(src), StrBlockCodePage(src), code_page);
  StrSlotReplace(dest_aslot, AStrBlockNew(t, code_page));
}

}  // namespace vantrel
