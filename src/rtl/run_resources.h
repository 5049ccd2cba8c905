// What one script run owns of the process: the file objects its assign
// routines made and its hold on the global script lock.
//
// The compiler keeps one RunResources and makes it current on its thread
// (RunResources::Scope) while it compiles and runs; natives reach it through
// Current().  Ending it (destruction or ReleaseAll) flushes, closes and frees
// every file object and releases the global lock if the run still holds it.
// Within a run every object stays valid, so a copied handle and a reassigned
// variable behave as the script expects.  A thread with no current run uses
// a run of its own that ends with the thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/global_lock.h"

namespace vantrel {

class UntypedFile;
class TextFile;

class RunResources {
 public:
  RunResources();
  ~RunResources();
  RunResources(const RunResources&) = delete;
  RunResources& operator=(const RunResources&) = delete;

  // The run made current on this thread, else this thread's own.
  static RunResources& Current();

  // Makes RUN current on this thread for the scope's life (nestable).
  class Scope {
   public:
    explicit Scope(RunResources& run);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    RunResources* previous_;
  };

  // New file objects bound to NAME, owned by this run.
  UntypedFile* NewUntypedFile(std::string name);
  TextFile* NewTextFile(std::string name);
  // AssignFile / AssignText: a new object stored in the script variable at SLOT.
  void AssignUntyped(void* slot, std::string_view name);
  void AssignText(void* slot, std::string_view name);

  GlobalLockHold& LockHold() { return lock_; }
  std::size_t FileObjectCount() const { return untyped_.size() + text_.size(); }

  // Ends the run's resources now (the object stays usable for a new run).
  void ReleaseAll() noexcept;

 private:
  std::vector<std::unique_ptr<UntypedFile>> untyped_;
  std::vector<std::unique_ptr<TextFile>> text_;
  GlobalLockHold lock_;
};

}  // namespace vantrel
