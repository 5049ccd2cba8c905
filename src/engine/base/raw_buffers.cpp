#include "engine/base/raw_buffers.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace vantrel {

namespace {

// Made on first use: the files that note routines are initialized in no
// set order with this one.
struct TRawBufferRoutines {
  std::mutex Lock;
  std::vector<const void*> Natives;
};

TRawBufferRoutines& Routines() {
  static TRawBufferRoutines* const r = new TRawBufferRoutines;  // never freed: compiles may run at exit
  return *r;
}

}  // namespace

void NoteRawBufferRoutine(const void* Native) {
  TRawBufferRoutines& r = Routines();
  const std::lock_guard<std::mutex> hold(r.Lock);
  if (std::find(r.Natives.begin(), r.Natives.end(), Native) == r.Natives.end()) r.Natives.push_back(Native);
}

bool IsRawBufferRoutine(const void* Native) {
  if (Native == nullptr) return false;
  TRawBufferRoutines& r = Routines();
  const std::lock_guard<std::mutex> hold(r.Lock);
  return std::find(r.Natives.begin(), r.Natives.end(), Native) != r.Natives.end();
}

}  // namespace vantrel
