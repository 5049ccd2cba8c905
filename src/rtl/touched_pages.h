// Which pages of a zero-filled block the process has touched.  A block that
// came zeroed from the allocator and was never written holds zeros on every
// page the process has not touched, so a walk over it for what was stored
// (the strings of a static array of a few billion elements) need not read
// those pages: it costs what was written, not the size of the block.
#pragma once

#include <cstddef>
#include <functional>

namespace vantrel {

// Calls Fn(Begin, End) for each run of pages of the block [P, P + Size) that
// the process has touched (present or swapped out, as /proc/self/pagemap
// tells), clipped to the block, in address order.  The block must be
// anonymous memory that came zeroed from the allocator: every byte outside
// the runs is then zero.  A block of a few pages, or one whose page map
// cannot be read, is one run: the whole block.
void ForEachTouchedRun(const void* P, std::size_t Size, const std::function<void(const char*, const char*)>& Fn);

// Marks, while it lives, a block that came zeroed from the allocator and
// that this thread is releasing, so that a walk over a part of it may go by
// ForEachTouchedRun.  Marks nest; the innermost counts.
class TZeroedBlockScope {
 public:
  TZeroedBlockScope(const void* P, std::size_t Size);
  ~TZeroedBlockScope();
  TZeroedBlockScope(const TZeroedBlockScope&) = delete;
  TZeroedBlockScope& operator=(const TZeroedBlockScope&) = delete;

  // Whether [P, P + Size) lies inside the innermost marked block.
  static bool Holds(const void* P, std::size_t Size);

 private:
  const char* FBegin;
  const char* FEnd;
  TZeroedBlockScope* FOuter;
};

}  // namespace vantrel
