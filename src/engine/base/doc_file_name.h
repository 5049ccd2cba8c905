// The file-name part of a source position: the run-time layer's 8-byte
// reference-counted string.  Copying shares the block (the count is atomic,
// so positions may be copied on any thread); the empty name is the null
// reference and allocates nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "rtl/strings.h"

namespace vantrel {

class TDocFileName {
 public:
  TDocFileName() noexcept = default;
  TDocFileName(std::string_view text) : s_(text) {}                                // NOLINT: implicit on purpose
  TDocFileName(const char* text) : s_(std::string_view(text ? text : "")) {}       // NOLINT
  TDocFileName(const std::string& text) : s_(std::string_view(text)) {}            // NOLINT
  TDocFileName(const AnsiString& text) noexcept : s_(text) {}                      // NOLINT

  bool empty() const noexcept { return s_.IsEmpty(); }
  std::size_t size() const noexcept { return static_cast<std::size_t>(s_.Length()); }
  const char* c_str() const noexcept { return s_.c_str(); }
  std::string_view view() const noexcept { return s_.View(); }
  std::string str() const { return s_.ToStdString(); }
  operator std::string_view() const noexcept { return view(); }  // NOLINT

  // The run-time string itself (shares the block).
  const AnsiString& AnsiStr() const noexcept { return s_; }
  // The shared block (null when empty).
  const void* Block() const noexcept { return s_.Block(); }
  // True when both share one block (or both are empty).
  bool SameBlock(const TDocFileName& other) const noexcept { return s_.Block() == other.s_.Block(); }

  friend bool operator==(const TDocFileName& a, const TDocFileName& b) noexcept {
    return a.s_.Block() == b.s_.Block() || a.view() == b.view();
  }

 private:
  AnsiString s_;
};
static_assert(sizeof(TDocFileName) == 8);

}  // namespace vantrel
