/*
 * Implements reading, writing, seeking and resizing over one in-memory string, with a single
 * position that reads and writes share. Seeking checks nothing, so each transfer deals with a
 * position outside the contents itself. Writes and size changes set the modified flag; reads and
 * seeks leave it alone.
 */
#include "data/blob_stream.h"

#include <cstring>

#include "rtl/exceptions.h"

namespace vantrel {

void TBlobContentStream::SetContents(std::string Value) {
  FData = std::move(Value);
  FPosition = 0;
}

void TBlobContentStream::Truncate() {
  FData.clear();
  FPosition = 0;
  FModified = true;
}

int64_t TBlobContentStream::DoRead(void* Buffer, int64_t Count) {
  const auto size = static_cast<int64_t>(FData.size());
  if (FPosition < 0 || FPosition >= size || Count <= 0) return 0;
  // The test above guarantees at least one byte here. With 10 bytes, position 8 and Count 5, n is
  // 2.
  const int64_t n = std::min(Count, size - FPosition);
  std::memcpy(Buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
  FPosition += n;
  return n;
}

int64_t TBlobContentStream::DoWrite(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  if (FPosition < 0) throw EWriteError("Could not write all bytes to stream");
  const auto pos = static_cast<std::size_t>(FPosition);
  if (FTruncateOnWrite) {
    // Keep the bytes before the position (a gap past the end becomes
    // zero bytes), then the written ones.
    FData.resize(pos, '\0');
    FData.append(static_cast<const char*>(Buffer), static_cast<std::size_t>(Count));
  } else {
    // Grows only, never shrinks: 4 bytes, position 6 and Count 3 give size 9, with bytes 4 and 5
    // zero.
    if (FData.size() < pos + static_cast<std::size_t>(Count)) FData.resize(pos + static_cast<std::size_t>(Count), '\0');
    std::memcpy(FData.data() + pos, Buffer, static_cast<std::size_t>(Count));
  }
  FPosition += Count;
  FModified = true;
  return Count;
}

int64_t TBlobContentStream::DoSeek(int64_t Offset, int Origin) {
  switch (Origin) {
    case soFromBeginning: FPosition = Offset; break;
    case soFromCurrent: FPosition += Offset; break;
    default: FPosition = static_cast<int64_t>(FData.size()) + Offset; break;
  }
  return FPosition;
}

void TBlobContentStream::DoSetSize(int64_t NewSize) {
  if (NewSize < 0) NewSize = 0;
  FData.resize(static_cast<std::size_t>(NewSize), '\0');
  if (FPosition > NewSize) FPosition = NewSize;
  FModified = true;
}

}  // namespace vantrel
