/*
 * Checks a reference-counted dynamic array whose variable, called a slot, holds just a pointer to
 * the first element, with the count and highest index stored in front of it. Null stands for the
 * empty array. Functions on slots replace or clear the pointer, while functions on blocks change
 * only the count. Element behaviour comes from an info record of size, finaliser, copy routine and
 * context; the tests plug in logging routines to see which elements are copied or finalised, then
 * repeat the work with real strings and with the typed wrapper.
 */
#include "rtl/dynarray.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace vantrel {
namespace {

// Four-byte elements whose finaliser and copy routine keep a log.
struct Log {
  std::vector<int32_t> finalized;
  int copies = 0;
  // Zero-based, compared with the number of copies made before; -1 never matches.
  int fail_copy_at = -1;  // throw on this copy
};

// Records the element's value instead of freeing something, so the log shows both which elements
// were finalised and in what order.
void LogFinalize(void* e, void* ctx) {
  int32_t v;
  std::memcpy(&v, e, 4);
  static_cast<Log*>(ctx)->finalized.push_back(v);
}

void LogCopy(void* d, const void* s, void* ctx) {
  auto* log = static_cast<Log*>(ctx);
  // The counter goes up even when the copy fails, and the throw comes before the destination is
  // written.
  if (log->copies++ == log->fail_copy_at) throw std::runtime_error("copy failed");
  std::memcpy(d, s, 4);
}

// The info keeps a pointer to the log, so the log must outlive the last release made with it.
DynArrayElementInfo Logged(Log& log) { return DynArrayElementInfo{4, LogFinalize, LogCopy, &log}; }

int32_t At(const void* block, int64_t i) {
  int32_t v;
  std::memcpy(&v, static_cast<const char*>(block) + i * 4, 4);
  return v;
}

// Writes straight into the block without making it unique first; on a shared block both holders
// would see the change.
void Fill(void* block, int64_t n, int32_t base) {
  for (int64_t i = 0; i < n; ++i) {
    const int32_t v = base + static_cast<int32_t>(i);
    std::memcpy(static_cast<char*>(block) + i * 4, &v, 4);
  }
}

// Offsets are negative, since the header lies just before the first element.
int64_t HeaderWord(const void* block, int offset) {
  int64_t v;
  std::memcpy(&v, static_cast<const char*>(block) + offset, 8);
  return v;
}

TEST(DynArray, NewArrayLayout) {
  void* p = DynArrayNew(3, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(HeaderWord(p, -16), 1);  // count
  EXPECT_EQ(HeaderWord(p, -8), 2);   // highest index
  for (int i = 0; i < 12; ++i) EXPECT_EQ(static_cast<unsigned char*>(p)[i], 0) << i;
  EXPECT_EQ(DynArrayLength(p), 3);
  EXPECT_EQ(DynArrayHigh(nullptr), -1);
  EXPECT_EQ(DynArrayLength(nullptr), 0);
  EXPECT_EQ(DynArrayNew(0, 4), nullptr);
  EXPECT_EQ(DynArrayNew(-1, 4), nullptr);
  // This block was never stored in a slot, so its single reference is given back directly.
  DynArrayReleaseBlock(p, DynArrayPlainElements(4));
}

TEST(DynArray, AddRefIsAPlainIncrementAndReleaseFinalises) {
  Log log;
  const auto info = Logged(log);
  unsigned char mem[24] = {};
  // An 8-byte slot at mem + 1 ends right before the one at mem + 9. Both addresses are odd, so
  // slot access must not assume alignment.
  void* a = mem + 1;  // unaligned slots
  void* b = mem + 9;
  DynArraySetLength(a, 3, info);
  Fill(DynArraySlotGet(a), 3, 10);
  DynArrayAssign(b, a, info);
  EXPECT_EQ(DynArraySlotGet(b), DynArraySlotGet(a));
  EXPECT_EQ(DynArrayRefCount(DynArraySlotGet(a)), 2);
  DynArrayAddRef(DynArraySlotGet(a));
  EXPECT_EQ(DynArrayRefCount(DynArraySlotGet(a)), 3);
  // Gives back the extra reference by block, which leaves slot a unchanged; DynArrayRelease below
  // works on the slot and also sets it to null. The count goes from 3 to 2, then to 1, and only
  // the last release finalises.
  DynArrayReleaseBlock(DynArraySlotGet(a), info);
  DynArrayRelease(b, info);
  EXPECT_EQ(DynArraySlotGet(b), nullptr);
  EXPECT_TRUE(log.finalized.empty());
  DynArrayRelease(a, info);  // the last reference
  EXPECT_EQ(log.finalized, (std::vector<int32_t>{10, 11, 12}));
  EXPECT_EQ(DynArraySlotGet(a), nullptr);
}

TEST(DynArray, SetLengthOnSoleOwner) {
  // A sole owner resizes without running the copy routine. Growing adds zeroed elements, shrinking
  // finalises the cut tail in ascending order, and zero or a negative length empties the slot to
  // null.
  const struct {
    int64_t from, to;
    std::vector<int32_t> expect;  // elements afterwards
    std::vector<int32_t> finalized;
  } cases[] = {
      {3, 5, {0, 1, 2, 0, 0}, {}},
      {5, 2, {0, 1}, {2, 3, 4}},
      {3, 3, {0, 1, 2}, {}},
      {3, 0, {}, {0, 1, 2}},
      {3, -2, {}, {0, 1, 2}},
      {0, 4, {0, 0, 0, 0}, {}},
      {0, 0, {}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.from) + " -> " + std::to_string(k.to));
    Log log;
    const auto info = Logged(log);
    void* slot = nullptr;
    DynArraySetLength(&slot, k.from, info);
    // A starting length of 0 leaves the slot null, so there is nothing to fill.
    if (slot) Fill(slot, k.from, 0);
    void* before = slot;
    DynArraySetLength(&slot, k.to, info);
    EXPECT_EQ(log.finalized, k.finalized);
    EXPECT_EQ(log.copies, 0);
    if (k.from == k.to) {
      EXPECT_EQ(slot, before);
    }
    ASSERT_EQ(DynArrayLength(slot), static_cast<int64_t>(k.expect.size()));
    if (k.expect.empty()) {
      EXPECT_EQ(slot, nullptr);
      continue;
    }
    EXPECT_EQ(DynArrayRefCount(slot), 1);
    EXPECT_EQ(DynArrayHigh(slot), static_cast<int64_t>(k.expect.size()) - 1);
    for (std::size_t i = 0; i < k.expect.size(); ++i) EXPECT_EQ(At(slot, i), k.expect[i]) << i;
    // Drops what the resize logged, so that the final release is counted alone.
    log.finalized.clear();
    DynArrayRelease(&slot, info);
    EXPECT_EQ(log.finalized.size(), k.expect.size());
  }
}

TEST(DynArray, SetLengthOnSharedCopiesOnWrite) {
  // Resizing a shared array gives the caller a new block and copies the smaller of both lengths: 4
  // to 6 copies 4, and 4 to 2 copies 2. An unchanged length still copies, which makes it a way to
  // get an unshared array. Length 0 just drops the reference.
  const struct {
    int64_t from, to;
    int copies;
  } cases[] = {{4, 6, 4}, {4, 2, 2}, {4, 4, 4}, {4, 0, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.from) + " -> " + std::to_string(k.to));
    Log log;
    const auto info = Logged(log);
    void* a = nullptr;
    void* b = nullptr;
    DynArraySetLength(&a, k.from, info);
    Fill(a, k.from, 100);
    DynArrayAssign(&b, &a, info);
    DynArraySetLength(&a, k.to, info);
    EXPECT_EQ(log.copies, k.copies);
    // Nothing is finalised, because the other holder still owns the old elements.
    EXPECT_TRUE(log.finalized.empty());
    // The other holder keeps its elements, with a count one lower.
    EXPECT_NE(a, b);
    EXPECT_EQ(DynArrayRefCount(b), 1);
    ASSERT_EQ(DynArrayLength(b), k.from);
    for (int64_t i = 0; i < k.from; ++i) EXPECT_EQ(At(b, i), 100 + i);
    ASSERT_EQ(DynArrayLength(a), k.to);
    if (a) {
      EXPECT_EQ(DynArrayRefCount(a), 1);
    }
    for (int64_t i = 0; i < k.to; ++i) EXPECT_EQ(At(a, i), i < k.from ? 100 + i : 0);
    DynArrayRelease(&a, info);
    DynArrayRelease(&b, info);
  }
}

TEST(DynArray, FailedCopyLeavesBothHoldersAsTheyWere) {
  Log log;
  // The first element is copied and the second throws, so the failure comes with the new block
  // partly filled. The slot and the count may change only after the copying has succeeded.
  log.fail_copy_at = 1;
  const auto info = Logged(log);
  void* a = nullptr;
  void* b = nullptr;
  DynArraySetLength(&a, 3, info);
  Fill(a, 3, 7);
  DynArrayAssign(&b, &a, info);
  EXPECT_THROW(DynArraySetLength(&a, 5, info), std::runtime_error);
  EXPECT_EQ(a, b);
  EXPECT_EQ(DynArrayRefCount(a), 2);
  DynArrayRelease(&a, info);
  DynArrayRelease(&b, info);
  EXPECT_EQ(DynArraySlotGet(&a), nullptr);
}

TEST(DynArray, HugeLengthIsOutOfMemory) {
  void* a = nullptr;
  // 2^62 elements of 8 bytes make 2^65, which wraps to 0 in 64 bits. The size must be checked
  // before allocating, or a tiny block would pass for a huge array.
  EXPECT_THROW(DynArraySetLength(&a, int64_t{1} << 62, DynArrayPlainElements(8)), EOutOfMemory);
  EXPECT_EQ(a, nullptr);
}

// String elements: releasing and resizing leave nothing behind (LeakSanitizer),
// and a copy on write shares every string.
TEST(DynArray, StringElements) {
  const auto& info = DynArrayAnsiStringElements();
  void* a = nullptr;
  DynArraySetLength(&a, 3, info);
  // Each element is itself an 8-byte string slot, so the block's address is also the address of
  // the first string.
  for (int i = 0; i < 3; ++i) AStrSetText(static_cast<char*>(a) + 8 * i, "s" + std::to_string(i));
  void* b = nullptr;
  DynArrayAssign(&b, &a, info);
  DynArraySetLength(&b, 2, info);  // shared: copy
  EXPECT_EQ(AStrView(b), "s0");
  // Both arrays now hold "s0", so copying the elements added a reference instead of duplicating
  // the text.
  EXPECT_EQ(StrBlockRefCount(StrSlotGet(b)), 2);
  EXPECT_EQ(StrSlotGet(b), StrSlotGet(a));
  DynArraySetLength(&a, 1, info);  // sole: finalise two
  EXPECT_EQ(StrBlockRefCount(StrSlotGet(b)), 2);
  // Shrinking a released its "s1", leaving b as the only holder, while "s0" keeps both references.
  EXPECT_EQ(StrBlockRefCount(StrSlotGet(static_cast<char*>(b) + 8)), 1);
  DynArrayRelease(&a, info);
  EXPECT_EQ(StrBlockRefCount(StrSlotGet(b)), 1);
  DynArrayRelease(&b, info);

  const auto& winfo = DynArrayUnicodeStringElements();
  void* w = nullptr;
  DynArraySetLength(&w, 2, winfo);
  UStrSetText(w, u"wide");
  void* w2 = nullptr;
  DynArrayAssign(&w2, &w, winfo);
  // w2 shares its block with w, so making it unique must return a different block with the same
  // text.
  void* u = DynArrayUnique(&w2, winfo);
  EXPECT_NE(u, w);
  EXPECT_EQ(UStrView(u), u"wide");
  DynArrayRelease(&w, winfo);
  DynArrayRelease(&w2, winfo);
}

TEST(DynArray, OwningWrapper) {
  static_assert(sizeof(DynArrayOf<int32_t>) == 8 && sizeof(DynArrayOf<AnsiString>) == 8);
  DynArrayOf<int32_t> a(3);
  EXPECT_EQ(a.Length(), 3);
  a.Set(1, 42);
  // Copying the wrapper shares the block; the first Set on b separates them and brings a back to a
  // count of 1.
  DynArrayOf<int32_t> b = a;
  EXPECT_EQ(a.RefCount(), 2);
  b.Set(0, 7);  // copy on write
  EXPECT_EQ(a[0], 0);
  EXPECT_EQ(b[0], 7);
  EXPECT_EQ(b[1], 42);
  EXPECT_EQ(a.RefCount(), 1);
  b.Append(9);
  EXPECT_EQ(b.High(), 3);
  int64_t sum = 0;
  for (int32_t v : b) sum += v;
  EXPECT_EQ(sum, 7 + 42 + 9);

  DynArrayOf<AnsiString> s;
  s.Append(AnsiString("one"));
  s.Append(AnsiString("two"));
  // The source lies in the block being resized, so its value must survive the move. The count of 2
  // shows the two elements sharing one string.
  s.Append(s[0]);  // an element of the array itself
  EXPECT_EQ(s[2].View(), "one");
  EXPECT_EQ(s[0].RefCount(), 2);
  unsigned char mem[16] = {};
  // The slot takes its own reference, here at an odd address. FromSlot adds a third, and the
  // release and the reassignment below bring the count back to 1.
  s.StoreTo(mem + 3);  // into a script slot
  EXPECT_EQ(s.RefCount(), 2);
  DynArrayOf<AnsiString> back = DynArrayOf<AnsiString>::FromSlot(mem + 3);
  EXPECT_EQ(s.RefCount(), 3);
  DynArrayRelease(mem + 3, DynArrayAnsiStringElements());
  back = DynArrayOf<AnsiString>();
  EXPECT_EQ(s.RefCount(), 1);
  // Cutting the array to one element finalises the appended duplicate, so "one" is left with a
  // single reference.
  s.SetLength(1);
  EXPECT_EQ(s[0].RefCount(), 1);
}

}  // namespace
}  // namespace vantrel
