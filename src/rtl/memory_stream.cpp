/*
 * Keeps a stream's bytes in one growing buffer, with a single position that reads, writes and
 * seeks share; a short read or a refused argument shows only in the returned count.
 */
#include "rtl/memory_stream.h"

#include <algorithm>
#include <cstring>

namespace vantrel {

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0 || !buffer) return 0;
  const size_t end = static_cast<size_t>(position_) + static_cast<size_t>(count);
  // A position past the end leaves a gap, filled with zeros: size 4, position 10 and count 3 give
  // size 13, bytes 4 to 9 zero.
  if (end > data_.size()) data_.resize(end, '\0');
  std::memcpy(&data_[static_cast<size_t>(position_)], buffer, static_cast<size_t>(count));
  position_ = static_cast<int64_t>(end);
  return count;
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || !buffer || position_ >= Size()) return 0;
  const int64_t n = std::min(count, Size() - position_);
  std::memcpy(buffer, data_.data() + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Seek(int64_t offset, int origin) {
  // Any other origin counts from the start.
  int64_t base = origin == soFromCurrent ? position_ : origin == soFromEnd ? Size() : 0;
  position_ = std::max<int64_t>(0, base + offset);
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  data_.resize(static_cast<size_t>(std::max<int64_t>(0, size)), '\0');
  if (position_ > Size()) position_ = Size();
}

void TMemoryStream::Clear() {
  data_.clear();
  data_.shrink_to_fit();
  position_ = 0;
}

}  // namespace vantrel
