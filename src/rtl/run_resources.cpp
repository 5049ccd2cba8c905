/*
 * Maps handles to file objects and search records, and copies those handles in and out of script
 * variables. Assigning passes through AssignHome, which may free the variable's former object
 * before the new handle is stored; later access goes from the variable's bytes through the tables
 * to the object. Scope switches a thread-local pointer that Current reads, and counts nesting so
 * that only the outermost end releases the lock.
 */
#include "rtl/run_resources.h"

#include <atomic>
#include <cstring>

#include "rtl/file_io.h"
#include "rtl/file_search.h"

namespace vantrel {

namespace {
thread_local RunResources* current_run = nullptr;

// Handles: a process-wide serial in the middle bits under a fixed tag in the
// top ones, so no handle repeats, none is a small number or a usable
// address, and reading through one faults.
constexpr uint64_t kHandleTag = uint64_t{0xF11E} << 48;
std::atomic<uint64_t> handle_serial{0};

// The added 1 makes the first serial 1, so the first handle is 0xF11E000000000008. Relaxed order
// is enough because only uniqueness matters, not the order between threads.
uint64_t NewHandle() { return kHandleTag | ((handle_serial.fetch_add(1, std::memory_order_relaxed) + 1) << 3); }

uint64_t HandleIn(const void* slot) {
  uint64_t h;
  std::memcpy(&h, slot, sizeof h);
  return h;
}
void PutHandle(void* slot, uint64_t h) { std::memcpy(slot, &h, sizeof h); }
static_assert(sizeof(void*) == sizeof(uint64_t), "a file variable is pointer-sized");
}  // namespace

RunResources::RunResources() = default;

RunResources::~RunResources() { ReleaseAll(); }

RunResources& RunResources::Current() {
  if (current_run) return *current_run;
  thread_local RunResources own;
  return own;
}

// previous_ must take the old pointer before the body overwrites it.
RunResources::Scope::Scope(RunResources& run) : previous_(current_run), run_(run) {
  current_run = &run;
  ++run.depth_;
}
// With scopes A, B, A nested, the innermost end takes A's depth from 2 to 1 and keeps its lock;
// the outer one reaches 0 and releases it.
RunResources::Scope::~Scope() {
  current_run = previous_;
  if (--run_.depth_ == 0) GlobalLockRelease(run_.lock_);
}

uint64_t RunResources::AddFile(FileObject object) {
  const uint64_t h = NewHandle();
  files_.emplace(h, std::move(object));
  return h;
}

// The raw pointer stays valid after the move and any rehash, since only the owning unique_ptr
// moves.
UntypedFile* RunResources::NewUntypedFile(std::string name) {
  FileObject o;
  o.untyped = std::make_unique<UntypedFile>(std::move(name));
  UntypedFile* f = o.untyped.get();
  AddFile(std::move(o));
  return f;
}

TextFile* RunResources::NewTextFile(std::string name) {
  FileObject o;
  o.text = std::make_unique<TextFile>(std::move(name));
  TextFile* f = o.text.get();
  AddFile(std::move(o));
  return f;
}

void RunResources::ReclaimHome(const void* slot) {
  const auto home = homes_.find(slot);
  if (home == homes_.end()) return;
  const uint64_t h = home->second;
  homes_.erase(home);  // the variable gets a new object in any case
  const auto it = files_.find(h);
  if (it == files_.end()) return;
  const FileObject& o = it->second;
  const uint32_t mode = o.text ? o.text->Mode() : o.untyped->Mode();
  // The slot is read last, and only for a closed, unshared object. A different value there means
  // the handle may live on in a moved copy.
  if (mode == fmClosed && !o.shared && HandleIn(slot) == h) files_.erase(it);
}

void RunResources::AssignHome(void* slot, FileObject object) {
  // Must come before PutHandle, because it compares the slot's present content with the old
  // handle.
  ReclaimHome(slot);
  object.home = slot;
  const uint64_t h = AddFile(std::move(object));
  homes_[slot] = h;
  PutHandle(slot, h);
}

void RunResources::AssignUntyped(void* slot, std::string_view name) {
  FileObject o;
  o.untyped = std::make_unique<UntypedFile>(std::string(name));
  AssignHome(slot, std::move(o));
}

void RunResources::AssignText(void* slot, std::string_view name) {
  FileObject o;
  o.text = std::make_unique<TextFile>(std::string(name));
  AssignHome(slot, std::move(o));
}

RunResources::FileObject* RunResources::FileAt(const void* slot) {
  const auto it = files_.find(HandleIn(slot));
  if (it == files_.end()) return nullptr;
  FileObject& o = it->second;
  // The mark is never taken back: one lookup through a copy keeps the object until ReleaseAll.
  if (o.home != slot) o.shared = true;
  return &o;
}

UntypedFile* RunResources::UntypedAt(const void* slot) {
  FileObject* o = FileAt(slot);
  return o ? o->untyped.get() : nullptr;
}

TextFile* RunResources::TextAt(const void* slot) {
  FileObject* o = FileAt(slot);
  return o ? o->text.get() : nullptr;
}

// A record whose handle is overwritten here stays in the table, so a copy of that handle still
// finds it.
SearchRecord* RunResources::NewSearch(void* slot) {
  const uint64_t h = NewHandle();
  SearchRecord* rec = searches_.emplace(h, std::make_unique<SearchRecord>()).first->second.get();
  PutHandle(slot, h);
  return rec;
}

SearchRecord* RunResources::SearchAt(const void* slot) const {
  const auto it = searches_.find(HandleIn(slot));
  return it == searches_.end() ? nullptr : it->second.get();
}

// The variable keeps its handle, which from now on finds nothing.
void RunResources::FreeSearch(const void* slot) { searches_.erase(HandleIn(slot)); }

void RunResources::ReleaseAll() noexcept {
  searches_.clear();
  homes_.clear();
  // Destructors flush written text and close descriptors.
  files_.clear();
  GlobalLockRelease(lock_);
}

}  // namespace vantrel
