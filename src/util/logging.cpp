#include "util/logging.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>

#include "rtl/paths.h"
#include "util/environment.h"

namespace vantrel {

namespace {

TDateTime Today() { return std::trunc(NOW()); }

void WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n <= 0) return;  // write errors are ignored
    done += static_cast<size_t>(n);
  }
}

}  // namespace

TWKQJLogging::TWKQJLogging() : FLASTRUN(Today()) {}

TWKQJLogging::~TWKQJLogging() {
  try {
    FLUSHLOG(this);
  } catch (...) {
    // a redirect handler's exception cannot leave a destructor
  }
  FCACHEARRAY.clear();
  if (TFH != -1) close(TFH);
  TFH = -1;
}

void TWKQJLogging::WRITELN(const std::string& Value) {
  std::lock_guard<std::recursive_mutex> guard(FCRITICALSECTION);
  const TDateTime today = Today();
  if (today != FLASTRUN) {
    FLUSHLOG(this);
    if (FEONDAYROLLOVER) FEONDAYROLLOVER(this);
    FLASTRUN = today;
  }
  FCACHEARRAY.push_back(Value);
  FENTRIES.store(static_cast<int32_t>(FCACHEARRAY.size()), std::memory_order_relaxed);
  FMEMINUSE.fetch_add(static_cast<uint32_t>(Value.size()), std::memory_order_relaxed);
  if (FMAXSIZE > -1 && FMEMINUSE.load(std::memory_order_relaxed) > static_cast<uint32_t>(FMAXSIZE)) FLUSHLOG(this);
  if (FMAXSIZE < -1) FMAXSIZE = kDefaultCacheMaxSize;
}

void TWKQJLogging::FLUSHLOG(void*) {
  std::lock_guard<std::recursive_mutex> guard(FCRITICALSECTION);
  FMEMINUSE.store(0, std::memory_order_relaxed);
  // Lines stay cached while there is no file name, also with a redirect
  // handler; a flush never starts inside a running one (a redirect handler
  // that writes to this logger).
  if (FFILENAME.empty() || FISFLUSHING) return;
  FISFLUSHING = true;
  std::string batch;
  for (const std::string& line : FCACHEARRAY) {
    batch += line;
    batch += "\r\n";
  }
  if (FEWRITEREDIRECT) {
    if (!MEMORYSTREAM) MEMORYSTREAM = std::make_unique<TMemoryStream>();
    MEMORYSTREAM->Write(batch);
    MEMORYSTREAM->SetPosition(0);
    try {
      FEWRITEREDIRECT(*MEMORYSTREAM);
    } catch (...) {
      MEMORYSTREAM->Clear();
      FISFLUSHING = false;
      throw;
    }
    MEMORYSTREAM->Clear();
  } else {
    if (TFH == -1) {
      // Appending: every flush goes to the file's end as it is then, so two
      // writers of one log (two loggers, two processes) lose no lines.
      // A name cut short by a NUL names no file: neither opened nor created.
      const bool usable = UsableFileName(FFILENAME);
      TFH = usable ? open(FFILENAME.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
      if (TFH == -1 && usable) {
        const int created = open(FFILENAME.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (created != -1) {
          close(created);
          TFH = open(FFILENAME.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        }
      }
      if (TFH == -1) {
        // Neither opened nor created: the lines stay cached for the next flush.
        FISFLUSHING = false;
        return;
      }
      lseek(TFH, 0, SEEK_END);
    }
    WriteAll(TFH, batch);
  }
  FISFLUSHING = false;
  FCACHEARRAY.clear();
  FENTRIES.store(0, std::memory_order_relaxed);
}

std::string TWKQJLogging::FileName() {
  std::lock_guard<std::recursive_mutex> guard(FCRITICALSECTION);
  return FFILENAME;
}

void TWKQJLogging::SETFFILENAME(const std::string& Value) {
  std::lock_guard<std::recursive_mutex> guard(FCRITICALSECTION);
  if (Value != FFILENAME && TFH != -1) {
    FLUSHNOW();
    close(TFH);
    TFH = -1;
  }
  FFILENAME = Value;
}

int32_t TWKQJLogging::CacheMaxSize() {
  std::lock_guard<std::recursive_mutex> guard(FCRITICALSECTION);
  return FMAXSIZE;
}

void TWKQJLogging::SetCacheMaxSize(int32_t Value) {
  std::lock_guard<std::recursive_mutex> guard(FCRITICALSECTION);
  FMAXSIZE = Value;
}

void TWKQJLogging::SetOnDayRollover(TNotifyEvent Handler) {
  std::lock_guard<std::recursive_mutex> guard(FCRITICALSECTION);
  FEONDAYROLLOVER = std::move(Handler);
}

void TWKQJLogging::SetOnWriteRedirect(TQJ_WRITEREDIRECT Handler) {
  std::lock_guard<std::recursive_mutex> guard(FCRITICALSECTION);
  FEWRITEREDIRECT = std::move(Handler);
}

}  // namespace vantrel
