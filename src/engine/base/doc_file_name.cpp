#include "engine/base/doc_file_name.h"

#include <mutex>
#include <unordered_set>

namespace vantrel {

namespace {

// Every name interned so far.  The table and its blocks live until the
// process ends (never destroyed, so no position read during exit finds its
// name gone); the set's keys view the blocks' own characters.
struct TNameTable {
  std::mutex Lock;
  std::unordered_set<std::string_view> Names;
};

TNameTable& NameTable() {
  static TNameTable* table = new TNameTable;
  return *table;
}

}  // namespace

const char* TDocFileName::Intern(std::string_view text) {
  if (text.empty()) return nullptr;
  // A thread names the same file over and over (every tokenizer of one
  // compile): the last answer skips the lock.
  thread_local const char* last = nullptr;
  if (last != nullptr && std::string_view(last, static_cast<std::size_t>(StrBlockLength(last))) == text) return last;
  TNameTable& t = NameTable();
  std::lock_guard<std::mutex> guard(t.Lock);
  auto it = t.Names.find(text);
  if (it == t.Names.end()) {
    // A literal block: its count is never touched and it is never freed.
    const char* block = static_cast<const char*>(AStrBlockNewLiteral(text, kCodePageDefault));
    it = t.Names.emplace(block, text.size()).first;
  }
  last = it->data();
  return last;
}

}  // namespace vantrel
