#include "rtl/touched_pages.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace vantrel {

namespace {

// Below this many pages the block is read whole: the page map costs more.
constexpr uintptr_t kMinPages = 64;
// Page-map entries read at once (8 bytes each).
constexpr uintptr_t kBatch = 1024;
// An entry's bit 63: the page is present; bit 62: it is swapped out.
constexpr uint64_t kTouchedBits = uint64_t{3} << 62;

thread_local TZeroedBlockScope* tZeroedBlock = nullptr;

}  // namespace

TZeroedBlockScope::TZeroedBlockScope(const void* P, std::size_t Size)
    : FBegin(static_cast<const char*>(P)), FEnd(FBegin + Size), FOuter(tZeroedBlock) {
  tZeroedBlock = this;
}

TZeroedBlockScope::~TZeroedBlockScope() { tZeroedBlock = FOuter; }

bool TZeroedBlockScope::Holds(const void* P, std::size_t Size) {
  const auto* p = static_cast<const char*>(P);
  const TZeroedBlockScope* b = tZeroedBlock;
  return b != nullptr && p != nullptr && p >= b->FBegin && p <= b->FEnd &&
         Size <= static_cast<std::size_t>(b->FEnd - p);
}

void ForEachTouchedRun(const void* P, std::size_t Size, const std::function<void(const char*, const char*)>& Fn) {
  if (P == nullptr || Size == 0) return;
  const char* begin = static_cast<const char*>(P);
  const char* end = begin + Size;
  const long pageSize = sysconf(_SC_PAGESIZE);
  const auto page = static_cast<uintptr_t>(pageSize > 0 ? pageSize : 1);
  const uintptr_t first = reinterpret_cast<uintptr_t>(begin) / page;
  const uintptr_t last = (reinterpret_cast<uintptr_t>(end) - 1) / page;
  const int fd = pageSize <= 0 || last - first + 1 < kMinPages ? -1 : open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fn(begin, end);
    return;
  }
  // Pages [from, to) clipped to the block.
  auto walk = [&](uintptr_t From, uintptr_t To) {
    Fn(std::max(begin, reinterpret_cast<const char*>(From * page)),
       std::min(end, reinterpret_cast<const char*>(To * page)));
  };
  uint64_t entries[kBatch];
  uintptr_t runFrom = 0, runTo = 0;  // the run being gathered; empty when equal
  uintptr_t at = first;
  while (at <= last) {
    const uintptr_t n = std::min(kBatch, last - at + 1);
    const auto want = static_cast<ssize_t>(n * sizeof(uint64_t));
    if (pread(fd, entries, static_cast<std::size_t>(want), static_cast<off_t>(at * sizeof(uint64_t))) != want) break;
    for (uintptr_t i = 0; i < n; ++i) {
      if ((entries[i] & kTouchedBits) == 0) continue;
      if (runTo != at + i) {
        if (runFrom != runTo) walk(runFrom, runTo);
        runFrom = at + i;
      }
      runTo = at + i + 1;
    }
    at += n;
  }
  close(fd);
  if (runFrom != runTo) walk(runFrom, runTo);
  // A map that could not be read to the end leaves the rest to be read whole.
  if (at <= last) walk(at, last + 1);
}

}  // namespace vantrel
