// What one script run owns of the process: the file objects its assign
// routines made, the search records of its find-first calls and its hold on
// the global script lock.
//
// The compiler keeps one RunResources and makes it current on its thread
// (RunResources::Scope) while it runs; natives reach it through Current().
// A run ends with its outermost scope: the global lock is released then if
// the run still holds it, normally or by an exception.  Ending the object
// itself (destruction or ReleaseAll) also flushes, closes and frees every
// file object and search record; those stay valid from one run of the same
// compiler to the next, since a host may call into a script again.
//
// A script variable holds a handle, not an address: a number the process
// never hands out twice, looked up in this run's tables.  A handle whose
// object was freed, or that another run made, finds nothing, so a stale
// variable can never reach an object made later.
//
// A file object is freed before the run ends only when the variable it was
// assigned to (its home) is assigned again while it still holds the object
// and the object is closed and has been reached through no other variable
// (a plain reassignment, as in a loop).  Storage that no longer holds the
// handle may have been freed and given to another variable while a moved
// copy of the first still holds it (a dynamic array grown, a record
// disposed): its old object stays, as does any other, until the run ends.
// A thread with no current run uses a run of its own that ends with the
// thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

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

  // New file objects bound to NAME, owned by this run (held by no variable).
  UntypedFile* NewUntypedFile(std::string name);
  TextFile* NewTextFile(std::string name);
  // AssignFile / AssignText: a new object whose handle is stored in the
  // script variable at SLOT; the closed object last assigned to SLOT may be
  // freed first (see above).
  void AssignUntyped(void* slot, std::string_view name);
  void AssignText(void* slot, std::string_view name);

  // The untyped-file / text-file object whose handle the variable at SLOT
  // holds, when this run made it as that kind and has not freed it; else
  // nullptr.  Handles are checked before they are used.
  UntypedFile* UntypedAt(const void* slot);
  TextFile* TextAt(const void* slot);

  // Search records of the find-first family: NewSearch stores the new
  // record's handle in the variable at SLOT; SearchAt finds the record the
  // variable holds (nullptr once freed); FreeSearch frees it (nothing when
  // it is already gone).
  SearchRecord* NewSearch(void* slot);
  SearchRecord* SearchAt(const void* slot) const;
  void FreeSearch(const void* slot);

  GlobalLockHold& LockHold() { return lock_; }
  std::size_t FileObjectCount() const { return files_.size(); }
  std::size_t SearchCount() const { return searches_.size(); }

  // Ends the run's resources now (the object stays usable for a new run).
  void ReleaseAll() noexcept;

 private:
  struct FileObject {
    std::unique_ptr<UntypedFile> untyped;  // exactly one of the two
    std::unique_ptr<TextFile> text;
    const void* home = nullptr;  // the variable it was assigned to
    bool shared = false;         // reached through another variable
  };

  uint64_t AddFile(FileObject object);
  FileObject* FileAt(const void* slot);
  // Frees the object last assigned to SLOT when it may go (see above).
  void ReclaimHome(const void* slot);
  // Stores OBJECT's new handle in the variable at SLOT, its home.
  void AssignHome(void* slot, FileObject object);

  std::unordered_map<uint64_t, FileObject> files_;       // by handle
  std::unordered_map<const void*, uint64_t> homes_;      // variable -> handle
  std::unordered_map<uint64_t, std::unique_ptr<SearchRecord>> searches_;
  GlobalLockHold lock_;
  int depth_ = 0;  // open scopes
};

}  // namespace vantrel
