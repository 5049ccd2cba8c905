// What one script run owns of the process: the file objects its assign
// routines made and its hold on the global script lock.
//
// The compiler keeps one RunResources and makes it current on its thread
// (RunResources::Scope) while it runs; natives reach it through Current().
// A run ends with its outermost scope: the global lock is released then if
// the run still holds it, normally or by an exception.  Ending the object
// itself (destruction or ReleaseAll) also flushes, closes and frees every
// file object; those stay valid from one run of the same compiler to the
// next, since a host may call into a script again.
// Within a run every object stays valid, so a copied handle and a reassigned
// variable behave as the script expects.  A thread with no current run uses
// a run of its own that ends with the thread.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "rtl/global_lock.h"

namespace vantrel {

class UntypedFile;
class TextFile;
struct SearchRecord;

class RunResources {
 public:
  RunResources();
  ~RunResources();
  RunResources(const RunResources&) = delete;
  RunResources& operator=(const RunResources&) = delete;

  // The run made current on this thread, else this thread's own.
  static RunResources& Current();

  // Makes RUN current on this thread for the scope's life (nestable).  The
  // end of RUN's outermost scope releases its hold on the global lock.
  class Scope {
   public:
    explicit Scope(RunResources& run);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    RunResources* previous_;
    RunResources& run_;
  };

  // New file objects bound to NAME, owned by this run.
  UntypedFile* NewUntypedFile(std::string name);
  TextFile* NewTextFile(std::string name);
  // AssignFile / AssignText: a new object stored in the script variable at SLOT.
  void AssignUntyped(void* slot, std::string_view name);
  void AssignText(void* slot, std::string_view name);

  // Whether P is an untyped-file / text-file object this run made (and
  // has not freed): handles are checked before they are used.
  bool OwnsUntyped(const void* p) const { return untyped_ids_.count(p) != 0; }
  bool OwnsText(const void* p) const { return text_ids_.count(p) != 0; }

  // Search records of the find-first family: made here, released by
  // FreeSearch or with the run; a handle is checked with OwnsSearch.
  SearchRecord* NewSearch();
  bool OwnsSearch(const void* p) const;
  void FreeSearch(const void* p);

  GlobalLockHold& LockHold() { return lock_; }
  std::size_t FileObjectCount() const { return untyped_.size() + text_.size(); }

  // Ends the run's resources now (the object stays usable for a new run).
  void ReleaseAll() noexcept;

 private:
  std::vector<std::unique_ptr<UntypedFile>> untyped_;
  std::vector<std::unique_ptr<TextFile>> text_;
  std::unordered_set<const void*> untyped_ids_;
  std::unordered_set<const void*> text_ids_;
  std::vector<std::unique_ptr<SearchRecord>> searches_;
  GlobalLockHold lock_;
  int depth_ = 0;  // open scopes
};

}  // namespace vantrel
