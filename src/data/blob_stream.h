// A stream over the contents of one blob field of one record.  The contents
// are held in memory while the stream lives; a descendant loads them when
// it is created and writes them back when it is freed.
//
// Bounds: Read copies nothing when the position is outside [0, size);
// Write at a negative position raises EWriteError; Write past the end fills
// the gap with zero bytes.  In the truncating style (the memo streams of
// tables) a Write keeps only the bytes before the position and appends the
// written ones; otherwise it overwrites and extends.
#pragma once

#include <cstdint>
#include <string>

#include "data/db_types.h"
#include "rtl/streams.h"

namespace vantrel {

class TBlobContentStream : public TStream {
  VANTREL_RTL_CLASS(TBlobContentStream, TStream)
 public:
  explicit TBlobContentStream(bool TruncateOnWrite = false) : FTruncateOnWrite(TruncateOnWrite) {}
  int64_t Size() override { return static_cast<int64_t>(FData.size()); }
  int64_t Position() override { return FPosition; }
  bool Modified() const { return FModified; }
  const std::string& Contents() const { return FData; }
  // Replaces the contents (position 0, not marked modified).
  void SetContents(std::string Value);
  // Drops all contents and marks the stream modified.
  void Truncate();

 protected:
  int64_t DoRead(void* Buffer, int64_t Count) override;
  int64_t DoWrite(const void* Buffer, int64_t Count) override;
  // No bounds: any position may be set; Read and Write apply them.
  int64_t DoSeek(int64_t Offset, int Origin) override;
  void DoSetSize(int64_t NewSize) override;

  std::string FData;
  int64_t FPosition = 0;
  bool FModified = false;
  bool FTruncateOnWrite;
};

}  // namespace vantrel
