// TWKQJLogging: a buffered log-file writer.  Lines are cached in memory and
// written out in batches (each line followed by CR LF) when the cached text
// exceeds CacheMaxSize, when the day changes, when the file name changes,
// on FLUSHNOW and when the logger is freed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/memory_stream.h"
#include "util/classes.h"

namespace vantrel {

class TWKQJLogging : public TWKQJComponentCritical {
 public:
  // Notify event: called with the logger as sender.
  using TNotifyEvent = std::function<void(TWKQJLogging* Sender)>;
  // Receives the batch instead of the file: a stream at position 0.
  using TQJ_WRITEREDIRECT = std::function<void(TMemoryStream& WRITEDATA)>;

  static constexpr int32_t kDefaultCacheMaxSize = 20480;

  TWKQJLogging();
  ~TWKQJLogging() override;

  // Appends one line.  Holds the logger's lock for the whole call, the
  // day-rollover handler and any flush included.
  virtual void WRITELN(const std::string& Value);
  void FLUSHLOG(void* Sender);
  void FLUSHNOW() { FLUSHLOG(nullptr); }

  // Read without the lock.
  uint32_t GETMEMINUSE() const { return FMEMINUSE.load(std::memory_order_relaxed); }
  int32_t GETENTRIES() const { return FENTRIES.load(std::memory_order_relaxed); }

  // Property FileName.  Changing it while a file is open writes the cache to
  // the old file and closes it.
  std::string FileName();
  void SETFFILENAME(const std::string& Value);
  // Property CacheMaxSize: -1 never flushes by size; below -1 reads as the
  // default again after the next line.
  int32_t CacheMaxSize();
  void SetCacheMaxSize(int32_t Value);
  void SetOnDayRollover(TNotifyEvent Handler);
  void SetOnWriteRedirect(TQJ_WRITEREDIRECT Handler);

 private:
  int TFH = -1;
  std::vector<std::string> FCACHEARRAY;
  std::string FFILENAME;
  int32_t FMAXSIZE = kDefaultCacheMaxSize;
  TDateTime FLASTRUN = 0;
  TNotifyEvent FEONDAYROLLOVER;
  TQJ_WRITEREDIRECT FEWRITEREDIRECT;
  bool FISFLUSHING = false;
  std::atomic<uint32_t> FMEMINUSE{0};
  std::atomic<int32_t> FENTRIES{0};
  std::unique_ptr<TMemoryStream> MEMORYSTREAM;
};

}  // namespace vantrel
