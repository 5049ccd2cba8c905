// Output, check, memory and length natives, called through their native
// shape: an array of argument addresses and, for functions, a result address.
#include <gtest/gtest.h>

#include <algorithm>

#include <fcntl.h>
#include <stdio_ext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "engine/base/exceptions.h"
#include "engine/compiler/intrinsic_natives.h"
#include "rtl/dynarray.h"
#include "rtl/exceptions.h"
#include "rtl/strings.h"

namespace vantrel {
namespace {

// Sends the process's standard output (fd 1 and the stdio stream) to a
// temporary file while it lives; Take() gives what was written.
class StdoutCapture {
 public:
  StdoutCapture() {
    std::fflush(stdout);
    file_ = std::tmpfile();
    saved_ = dup(1);
    dup2(fileno(file_), 1);
  }
  ~StdoutCapture() { Restore(); }
  std::string Take() {
    Restore();
    std::string text;
    std::rewind(file_);
    char buf[4096];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, file_)) > 0;) text.append(buf, n);
    return text;
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
  }
  std::FILE* file_;
  int saved_;
};

std::string PrintOf(const std::string& text) {
  AnsiString s(text);
  void* params[] = {s.Slot()};
  StdoutCapture capture;
  _ZaroPrint(params);
  return capture.Take();
}

TEST(OutputNatives, WriteAndWriteLnReachStandardOutputInOrder) {
  AnsiString a("abc"), empty;
  void* pa[] = {a.Slot()};
  void* pe[] = {empty.Slot()};
  StdoutCapture capture;
  _ZaroWrite(pa);
  _ZaroWrite(pe);
  _ZaroWriteLn(nullptr);
  std::printf("x");  // another writer of the same stream stays in order
  _ZaroWriteLn(nullptr);
  EXPECT_EQ(capture.Take(), "abc\nx\n");
}

TEST(OutputNatives, PrintTranslatesEscapes) {
  const struct {
    const char* text;
    std::string bytes;
  } cases[] = {
      {"plain", "plain"},
      {"a\\tb", "a\tb"},
      {"\\\\", "\\"},
      {"\\q", "q"},
      {"x\\x", "x"},
      {"ab\\x65", "abA"},
      {"ab\\x6", "ab6"},
      {"\\x$F", "\x0F"},
      {"\\xxF", "\x0F"},
      {"\\x%1", "\x01"},
      {"\\x&7", "\x07"},
      {"\\x-1", "\xFF"},
      {"\\xzz", std::string(1, '\0')},
      {"\\x65\\x66!", "AB!"},
      {"\\n\\r\\e\\a", "\n\r\x1B\a"},
      {"\\b\\f\\v", "\b\f\v"},
      {"\\X41", "X41"},  // escapes are lower-case letters
      {"ab\\", "ab\\"},  // a lone final backslash is written
      {"a\\tb\\x65\\x66\\n", "a\tbAB\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(PrintOf(c.text), c.bytes) << c.text;
}

TEST(OutputNatives, PrefixedIntegerText) {
  const struct {
    const char* text;
    int64_t value;
  } cases[] = {{"65", 65}, {"+5", 5}, {"-1", -1}, {"$F", 15}, {"xF", 15}, {"Xf", 15}, {"0x1F", 31},
               {"%101", 5}, {"&17", 15}, {"-$10", -16}, {"$FFFFFFFFFFFFFFFF", -1},
               {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN}};
  for (const auto& c : cases) EXPECT_EQ(StrToIntPrefixedDef(c.text, 99), c.value) << c.text;
  for (const char* bad : {"", "-", "$", "zz", "%2", "&8", "1 ", "6x", "9223372036854775808", "$10000000000000000"})
    EXPECT_EQ(StrToIntPrefixedDef(bad, 99), 99) << bad;
}

TEST(OutputNatives, FailedWriteRaisesTheIoError) {
  // /dev/full refuses every write with "no space"; the stream buffers, so the
  // error shows at the first flush.  The buffered rest is dropped afterwards.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  std::fflush(stdout);
  const int saved = dup(1);
  dup2(full, 1);
  std::string message;
  AnsiString chunk(std::string(1000, 'x'));
  void* params[] = {chunk.Slot()};
  int writes = 0;
  try {
    for (; writes < 1000; ++writes) (writes % 2 ? _ZaroWrite(params) : _ZaroWriteLn(nullptr));
  } catch (const EInOutError& e) {
    message = e.Message();
  }
  __fpurge(stdout);
  std::clearerr(stdout);
  dup2(saved, 1);
  close(saved);
  close(full);
  EXPECT_LT(writes, 1000);
  EXPECT_EQ(message, "Disk Full");
}

// ---- Checks -----------------------------------------------------------------------

std::string ErrorOf(void (*routine)(PParamArray), void** params) {
  try {
    routine(params);
  } catch (const zrException& e) {
    return e.Message();
  }
  return "";
}

TEST(CheckNatives, RangeCheck) {
  const struct {
    int64_t idx, lo, hi;
    const char* error;
  } cases[] = {{3, 0, 2, "Index out of range (index:3, low:0, high:2)"},
               {0, 0, 2, ""},
               {2, 0, 2, ""},
               {-1, 0, 2, "Index out of range (index:-1, low:0, high:2)"},
               {INT64_MIN, -5, 5, "Index out of range (index:-9223372036854775808, low:-5, high:5)"},
               {-1, 0, -1, "Index out of range (index:-1, low:0, high:-1)"}};
  for (auto c : cases) {
    void* params[] = {&c.idx, &c.lo, &c.hi};
    EXPECT_EQ(ErrorOf(_ZaroRangeCheck, params), c.error) << c.idx;
  }
}

// An unsigned index past High(Int64) is outside whatever the bounds, and is
// shown unsigned.
TEST(CheckNatives, RangeCheckUnsigned) {
  const struct {
    uint64_t idx;
    int64_t lo, hi;
    const char* error;
  } cases[] = {{18446744073709551614ULL, -2, 2, "Index out of range (index:18446744073709551614, low:-2, high:2)"},
               {9223372036854775808ULL, INT64_MIN, INT64_MAX,
                "Index out of range (index:9223372036854775808, low:-9223372036854775808, high:9223372036854775807)"},
               {2, -2, 2, ""},
               {0, 1, 3, "Index out of range (index:0, low:1, high:3)"},
               {9223372036854775807ULL, 0, INT64_MAX, ""}};
  for (auto c : cases) {
    void* params[] = {&c.idx, &c.lo, &c.hi};
    EXPECT_EQ(ErrorOf(_ZaroRangeCheckU, params), c.error) << c.idx;
  }
}

TEST(CheckNatives, Assertions) {
  AnsiString msg("x"), percent("100% %s");
  for (EvalBool v : {-1, 1, 2, INT32_MIN}) {
    void* params[] = {&v, msg.Slot()};
    EXPECT_EQ(ErrorOf(_ZaroAssert, params), "");
    EXPECT_EQ(ErrorOf(_ZaroAssertMsg, params), "");
  }
  EvalBool no = 0;
  void* p1[] = {&no, msg.Slot()};
  EXPECT_EQ(ErrorOf(_ZaroAssert, p1), "Assertion failure");
  EXPECT_EQ(ErrorOf(_ZaroAssertMsg, p1), "Assertion failure: x");
  void* p2[] = {&no, percent.Slot()};
  EXPECT_EQ(ErrorOf(_ZaroAssertMsg, p2), "Assertion failure: 100% %s");
}

TEST(CheckNatives, RaiseExceptionGivesTheTextWithoutPosition) {
  AnsiString boom("boom"), empty;
  void* p1[] = {boom.Slot()};
  EXPECT_EQ(ErrorOf(_ZaroRaiseString, p1), "boom");
  void* p2[] = {empty.Slot()};
  EXPECT_THROW(_ZaroRaiseString(p2), zrException);
}

TEST(CheckNatives, Assigned) {
  int target = 0;
  void* set = &target;
  void* nil = nullptr;
  EvalBool r = 7;
  void* p1[] = {&set};
  _ZaroAssigned(p1, &r);
  EXPECT_EQ(r, -1);
  void* p2[] = {&nil};
  _ZaroAssigned(p2, &r);
  EXPECT_EQ(r, 0);
  void* p3[] = {nullptr};
  _ZaroAssigned(p3, &r);
  EXPECT_EQ(r, 0);
}

// ---- Memory ---------------------------------------------------------------------

void* CallGetMem(int64_t size) {
  void* r = reinterpret_cast<void*>(1);
  void* params[] = {&size};
  _ZaroGetMem(params, &r);
  return r;
}
void* CallAllocMem(int64_t size) {
  void* r = reinterpret_cast<void*>(1);
  void* params[] = {&size};
  _ZaroAllocMem(params, &r);
  return r;
}
void CallFreeMem(void* p) {
  void* params[] = {&p};
  _ZaroFreeMem(params);
}

TEST(MemoryNatives, FailedGetMemGivesNilOnlyForItself) {
  EXPECT_EQ(CallGetMem(int64_t{1} << 62), nullptr);
  EXPECT_EQ(CallGetMem(-1), nullptr);
  EXPECT_EQ(CallGetMem(0), nullptr);
  void* p = reinterpret_cast<void*>(1);
  int32_t minus_one = -1;
  void* params[] = {&p, &minus_one};
  _ZaroGetMem2(params);
  EXPECT_EQ(p, nullptr);
  // No switch stays on: other allocations still raise.
  try {
    CallAllocMem(int64_t{1} << 62);
    ADD_FAILURE() << "AllocMem of 2^62 bytes succeeded";
  } catch (const EOutOfMemory& e) {
    EXPECT_EQ(e.Message(), "Out of memory");
  }
  EXPECT_THROW(CallAllocMem(-1), EOutOfMemory);
}

TEST(MemoryNatives, GetMemIntoThePointerVariable) {
  void* p = nullptr;
  int32_t size = 16;
  void* params[] = {&p, &size};
  _ZaroGetMem2(params);
  ASSERT_NE(p, nullptr);
  std::memset(p, 0xAB, 16);
  void* free_params[] = {&p, &size};
  _ZaroFreeMem2(free_params);
  void* q = CallGetMem(32);
  ASSERT_NE(q, nullptr);
  CallFreeMem(q);
}

TEST(MemoryNatives, ReallocMemKeepsTheBytesThroughEverySize) {
  // Growing and shrinking in small and large steps, across the size where
  // blocks stop coming from malloc's cache: the leading bytes always stay.
  const int64_t sizes[] = {40, 64, 88, 24, 4000, 4096, 4097, 70000, 5000, 100, 1, 300000, 16};
  for (const int64_t first : {int64_t{40}, int64_t{5000}}) {
    SCOPED_TRACE(first);
    void* p = CallAllocMem(first);
    ASSERT_NE(p, nullptr);
    for (int64_t i = 0; i < first; ++i) ASSERT_EQ(static_cast<uint8_t*>(p)[i], 0) << i;
    int64_t kept = first;
    for (int64_t i = 0; i < kept; ++i) static_cast<uint8_t*>(p)[i] = static_cast<uint8_t>(i * 7 + 1);
    for (const int64_t size : sizes) {
      SCOPED_TRACE(size);
      int64_t request = size;
      void* params[] = {&p, &request};
      _ZaroReallocMem(params);
      ASSERT_NE(p, nullptr);
      kept = std::min(kept, size);
      for (int64_t i = 0; i < kept; ++i) ASSERT_EQ(static_cast<uint8_t*>(p)[i], static_cast<uint8_t>(i * 7 + 1)) << i;
      // The whole requested size is usable.
      for (int64_t i = kept; i < size; ++i) static_cast<uint8_t*>(p)[i] = static_cast<uint8_t>(i * 7 + 1);
      kept = size;
    }
    CallFreeMem(p);
  }
}

TEST(MemoryNatives, AllocMemAndReallocMem) {
  EXPECT_EQ(CallAllocMem(0), nullptr);
  void* p = CallAllocMem(16);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<uint8_t*>(p)[i], 0) << i;
  for (int i = 0; i < 16; ++i) static_cast<uint8_t*>(p)[i] = static_cast<uint8_t>(i + 1);
  int64_t size = 64;
  void* params[] = {&p, &size};
  _ZaroReallocMem(params);
  ASSERT_NE(p, nullptr);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(static_cast<uint8_t*>(p)[i], i + 1) << i;
  // A request that cannot be served raises and keeps the block.
  void* before = p;
  size = int64_t{1} << 62;
  EXPECT_THROW(_ZaroReallocMem(params), EOutOfMemory);
  size = -5;
  EXPECT_THROW(_ZaroReallocMem(params), EOutOfMemory);
  EXPECT_EQ(p, before);
  // Size 0 frees and leaves nil; nil grows like a new block.
  size = 0;
  _ZaroReallocMem(params);
  EXPECT_EQ(p, nullptr);
  size = 8;
  _ZaroReallocMem(params);
  ASSERT_NE(p, nullptr);
  CallFreeMem(p);
  CallFreeMem(nullptr);
}

TEST(MemoryNatives, BlocksShareTheHeapOfArrayBlocks) {
  // An array block built as the core routines build it, freed by the run-time.
  int64_t bytes = 16 + 3 * 4;
  void* block = CallAllocMem(bytes);
  ASSERT_NE(block, nullptr);
  auto* header = static_cast<int64_t*>(block);
  header[0] = 1;
  header[1] = 2;
  DynArrayOf<int32_t> a = DynArrayOf<int32_t>::Adopt(static_cast<char*>(block) + 16);
  EXPECT_EQ(a.Length(), 3);
  a.SetLength(100);  // resized by the run-time
  EXPECT_EQ(a[2], 0);
}

TEST(MemoryNatives, FillsWriteExactlyTheirCount) {
  uint8_t buf[12];
  auto reset = [&] { std::memset(buf, 0xEE, sizeof buf); };
  auto expect = [&](int from, int count, uint8_t v) {
    for (int i = 0; i < 12; ++i) EXPECT_EQ(buf[i], i >= from && i < from + count ? v : 0xEE) << i;
  };
  reset();
  int32_t n32 = 4;
  uint8_t b = 255;
  void* fb[] = {buf + 4, &n32, &b};
  _ZaroFillByte(fb);
  expect(4, 4, 255);

  reset();
  int64_t n64 = 4;
  b = 7;
  void* fm[] = {buf + 4, &n64, &b};
  _ZaroFillMem(fm);
  expect(4, 4, 7);

  reset();
  n32 = 3;
  char c = 'x';
  void* fc[] = {buf + 4, &n32, &c};
  _ZaroFillMem2(fc);
  expect(4, 3, 'x');

  // FillByte reads 32 bits of its count: the high half of a 64-bit slot is
  // not part of it.  Zero and negative counts fill nothing.
  reset();
  int64_t wide = (int64_t{1} << 32) | 2;
  void* fw[] = {buf + 4, &wide, &b};
  _ZaroFillByte(fw);
  expect(4, 2, 7);
  reset();
  n32 = -1;
  _ZaroFillMem2(fc);
  n64 = 0;
  _ZaroFillMem(fm);
  expect(0, 0, 0);
}

TEST(MemoryNatives, MoveHandlesOverlap) {
  uint8_t a[32], b[32];
  for (int i = 0; i < 32; ++i) a[i] = b[i] = static_cast<uint8_t>(i);
  int64_t n = 10;
  void* forward[] = {a + 2, a + 5, &n};
  _ZaroMove(forward);
  std::memmove(b + 5, b + 2, 10);
  EXPECT_EQ(std::memcmp(a, b, 32), 0);
  void* back[] = {a + 5, a + 2, &n};
  _ZaroMove(back);
  std::memmove(b + 2, b + 5, 10);
  EXPECT_EQ(std::memcmp(a, b, 32), 0);
  n = -3;
  _ZaroMove(back);
  EXPECT_EQ(std::memcmp(a, b, 32), 0);
}

TEST(MemoryNatives, CompareMem) {
  struct Rec {
    int64_t a;
    int32_t b;
    char c[4];
  };
  Rec x{1, 2, {'a', 'b', 'c', 'd'}}, y = x;
  int64_t len = sizeof(Rec);
  EvalBool r = 5;
  void* params[] = {&x, &y, &len};
  _ZaroCompareMem(params, &r);
  EXPECT_EQ(r, -1);
  y.c[3] = 'e';
  _ZaroCompareMem(params, &r);
  EXPECT_EQ(r, 0);
  len = 0;
  _ZaroCompareMem(params, &r);
  EXPECT_EQ(r, -1);
}

// ---- Lengths ---------------------------------------------------------------------

int64_t Call(void (*f)(PParamArray, void*), void* slot) {
  int64_t r = 12345;
  void* params[] = {slot};
  f(params, &r);
  return r;
}

TEST(LengthNatives, ArraysAndStrings) {
  DynArrayOf<int32_t> a(3), nil;
  EXPECT_EQ(Call(_ZaroHigh, a.Slot()), 2);
  EXPECT_EQ(Call(_ZaroLength, a.Slot()), 3);
  EXPECT_EQ(Call(_ZaroHigh, nil.Slot()), -1);
  EXPECT_EQ(Call(_ZaroLength, nil.Slot()), 0);
  AnsiString empty, abc("abc");
  UnicodeString ab(u"ab"), wnil;
  EXPECT_EQ(Call(_ZaroAStr_GetLen, empty.Slot()), 0);
  EXPECT_EQ(Call(_ZaroAStr_GetLen, abc.Slot()), 3);
  EXPECT_EQ(Call(_ZaroWStr_GetLen, ab.Slot()), 2);
  EXPECT_EQ(Call(_ZaroUStr_GetLen, ab.Slot()), 2);
  EXPECT_EQ(Call(_ZaroUStr_GetLen, wnil.Slot()), 0);
  // Slots inside script memory need not be aligned.
  alignas(8) unsigned char frame[16] = {};
  StrSlotAssign(frame + 3, abc.Slot());
  EXPECT_EQ(Call(_ZaroAStr_GetLen, frame + 3), 3);
  StrSlotRelease(frame + 3);
}

// ---- Registration rows -------------------------------------------------------------

TEST(IntrinsicNativeRows, EveryRowNamesOneRoutineOfItsShape) {
  const auto rows = IntrinsicNativeRows();
  EXPECT_EQ(rows.size(), 37u);
  std::set<std::string> decls;
  for (const TNativeRow& row : rows) {
    const std::string decl = row.Decl;
    EXPECT_TRUE(decls.insert(decl).second) << decl;
    EXPECT_NE(row.Proc == nullptr, row.Func == nullptr) << decl;
    // Functions are the rows with a result type after the parameter list.
    const bool has_result = decl.find("):") != std::string::npos;
    EXPECT_EQ(row.Func != nullptr, has_result) << decl;
  }
  EXPECT_STREQ(rows.front().Decl, "_Write(s: string);");
  EXPECT_STREQ(rows.back().Decl, "FillChar(var p;S:Int32;C:Char=#0)");
  EXPECT_EQ(rows.back().Proc, &_ZaroFillMem2);
}

}  // namespace
}  // namespace vantrel
