#include "rtl/run_resources.h"

#include "rtl/file_io.h"
#include "rtl/file_search.h"

namespace vantrel {

namespace {
thread_local RunResources* current_run = nullptr;
}

RunResources::RunResources() = default;

RunResources::~RunResources() { ReleaseAll(); }

RunResources& RunResources::Current() {
  if (current_run) return *current_run;
  thread_local RunResources own;
  return own;
}

RunResources::Scope::Scope(RunResources& run) : previous_(current_run), run_(run) {
  current_run = &run;
  ++run.depth_;
}
RunResources::Scope::~Scope() {
  current_run = previous_;
  if (--run_.depth_ == 0) GlobalLockRelease(run_.lock_);
}

UntypedFile* RunResources::NewUntypedFile(std::string name) {
  untyped_.push_back(std::make_unique<UntypedFile>(std::move(name)));
  untyped_ids_.insert(untyped_.back().get());
  return untyped_.back().get();
}

TextFile* RunResources::NewTextFile(std::string name) {
  text_.push_back(std::make_unique<TextFile>(std::move(name)));
  text_ids_.insert(text_.back().get());
  return text_.back().get();
}

void RunResources::AssignUntyped(void* slot, std::string_view name) {
  FileSlotPut(slot, NewUntypedFile(std::string(name)));
}

void RunResources::AssignText(void* slot, std::string_view name) {
  FileSlotPut(slot, NewTextFile(std::string(name)));
}

SearchRecord* RunResources::NewSearch() {
  searches_.push_back(std::make_unique<SearchRecord>());
  return searches_.back().get();
}

bool RunResources::OwnsSearch(const void* p) const {
  if (p == nullptr) return false;
  for (const auto& s : searches_)
    if (s.get() == p) return true;
  return false;
}

void RunResources::FreeSearch(const void* p) {
  for (auto it = searches_.begin(); it != searches_.end(); ++it)
    if (it->get() == p) {
      searches_.erase(it);
      return;
    }
}

void RunResources::ReleaseAll() noexcept {
  searches_.clear();
  // Destructors flush written text and close descriptors.
  text_ids_.clear();
  untyped_ids_.clear();
  text_.clear();
  untyped_.clear();
  GlobalLockRelease(lock_);
}

}  // namespace vantrel
