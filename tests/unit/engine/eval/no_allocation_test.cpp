// The comparisons without a Variant operand allocate nothing: this test
// binary counts every malloc, calloc and realloc of the process (its own
// definitions take the place of the C library's, which they call).  Under
// AddressSanitizer the sanitizer owns the allocator, so the count is off and
// the test skips.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>

#include "eval_test_util.h"

#if !defined(__SANITIZE_ADDRESS__)
namespace {
std::atomic<unsigned long> g_allocations{0};
}  // namespace

extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_malloc(n);
}
void* calloc(std::size_t n, std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_calloc(n, size);
}
void* realloc(void* p, std::size_t n) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  return __libc_realloc(p, n);
}
void free(void* p) { __libc_free(p); }
}
#endif

namespace vantrel::evaltest {
namespace {

#if !defined(__SANITIZE_ADDRESS__)
unsigned long Allocations() { return g_allocations.load(std::memory_order_relaxed); }

constexpr unsigned long kRaised = ~0ul;

// Runs PROC on operands and a Dest on the stack, returning the number of
// allocations it made (kRaised when it raised: the exception object is
// allocated).
unsigned long AllocationsOf(TZaroEvalProc proc, const Bytes& l, const Bytes& r) {
  alignas(8) uint8_t left[256], right[256], dest[8];
  std::memcpy(left, l.data(), l.size());
  std::memcpy(right, r.data(), r.size());
  const unsigned long before = Allocations();
  try {
    proc(dest, left, right);
  } catch (...) {
    return kRaised;
  }
  return Allocations() - before;
}
#endif

// The sanitizer build replaces the allocator, which the counter cannot see.
#if !defined(__SANITIZE_ADDRESS__)
TEST(NoAllocation, TheCounterSeesAllocations) {
  const unsigned long before = Allocations();
  void* volatile p = std::malloc(16);
  std::free(p);
  EXPECT_EQ(Allocations() - before, 1u);
  // A ShortString compared with a Variant becomes a Variant of a new string
  // (long enough that no per-thread cache of freed small blocks holds one).
  const std::string text(200, 'a');
  EXPECT_GE(AllocationsOf(&ZRESSTRING_EQ_VARIANT, SStr(text), VarStr(text)), 1u);
}
#endif

// The sanitizer build replaces the allocator, which the counter cannot see.
#if !defined(__SANITIZE_ADDRESS__)
TEST(NoAllocation, ComparisonsWithoutAVariant) {
  std::size_t runs = 0;
  for (const TEvalFamily& f : EvalFamilies())
    for (const TEvalProcInfo& p : f.Rows()) {
      const bool comparison = p.Result == ltLongBool && p.Op != op_IN && p.Op != op_AND && p.Op != op_OR &&
                              p.Op != op_XOR;
      if (!comparison || p.Left == ltVariant || p.Right == ltVariant) continue;
      // Numbers, booleans, pointers and sets compare in place; strings of
      // one representation (and an AnsiString in the default code page
      // against a ShortString or an AnsiChar) too.
      if (eval::IsTextType(p.Left)) {
        const auto eight_bit = [](EZaroBaseType t) {
          return t == ltShortString || t == ltAnsiString || t == ltAnsiChar;
        };
        const auto utf16 = [](EZaroBaseType t) {
          return t == ltWideString || t == ltUnicodeString || t == ltWideChar || t == ltAnsiChar;
        };
        if (!(eight_bit(p.Left) && eight_bit(p.Right)) && !(utf16(p.Left) && utf16(p.Right))) continue;
      }
      for (const Bytes& l : Samples(p.Left))
        for (const Bytes& r : Samples(p.Right)) {
          // A code page other than the default needs a conversion.
          const auto converts = [](EZaroBaseType t, const Bytes& b) {
            void* block = t == ltAnsiString ? StrSlotGet(b.data()) : nullptr;
            return block && !SameCodePage(StrBlockCodePage(block), kCodePageDefault);
          };
          if (converts(p.Left, l) || converts(p.Right, r)) continue;
          const unsigned long n = AllocationsOf(p.Proc(), l, r);
          if (n == kRaised) continue;
          EXPECT_EQ(n, 0u) << p.Name();
          ++runs;
        }
    }
  EXPECT_GT(runs, 20000u);
}
#endif

}  // namespace
}  // namespace vantrel::evaltest
