// The file-name part of a source position: an 8-byte reference to a name
// held for the rest of the process.  Every distinct name is stored once (in a
// run-time string block, so instruction headers and readers of the block see
// an ordinary string); a position copies the reference only, without any
// count, on any thread.  Positions outlive the compile that made them (in
// exceptions, messages, the debugger and run-time error positions), so the
// names are never freed: a process holds one block per distinct file name it
// has compiled, however many compiles name it.  The empty name is the null
// reference.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

#include "rtl/strings.h"

namespace vantrel {

class TDocFileName {
 public:
  constexpr TDocFileName() noexcept = default;
  TDocFileName(std::string_view text) : p_(Intern(text)) {}                            // NOLINT: implicit on purpose
  TDocFileName(const char* text) : p_(Intern(std::string_view(text ? text : ""))) {}   // NOLINT
  TDocFileName(const std::string& text) : p_(Intern(std::string_view(text))) {}        // NOLINT
  TDocFileName(const AnsiString& text) : p_(Intern(text.View())) {}                    // NOLINT

  bool empty() const noexcept { return p_ == nullptr; }
  std::size_t size() const noexcept { return static_cast<std::size_t>(StrBlockLength(p_)); }
  const char* c_str() const noexcept { return p_ != nullptr ? p_ : ""; }
  std::string_view view() const noexcept { return std::string_view(c_str(), size()); }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const noexcept { return view(); }  // NOLINT

  // The shared block (null when empty): the first character of a run-time
  // string block that is never freed.
  const void* Block() const noexcept { return p_; }
  // True when both name the same file (one block per distinct name).
  bool SameBlock(const TDocFileName& other) const noexcept { return p_ == other.p_; }

  friend bool operator==(const TDocFileName& a, const TDocFileName& b) noexcept { return a.p_ == b.p_; }

 private:
  // The one block holding text (null for the empty text); thread-safe.
  static const char* Intern(std::string_view text);

  const char* p_ = nullptr;
};
static_assert(sizeof(TDocFileName) == 8);
static_assert(std::is_trivially_copyable_v<TDocFileName>);

}  // namespace vantrel
