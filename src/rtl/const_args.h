// VariantArrToConstArr: the run-time const-array records (TVarRec of
// rtl/format.h) for an array of Variants.
//   small integers, bytes, words, longwords -> integer (32 bits)
//   single, double -> extended;  currency -> currency;  OLE string -> wide string
//   boolean -> boolean;  Int64 -> Int64;  UInt64 -> QWord
//   string -> its text, whole (UTF-8)
//   any other type -> the variant itself
// A value that cannot be read as its kind raises EVariantError "Invalid
// variant cast".
//
// The records point into the list (numbers, converted text) and into the
// Variants themselves (a UTF-8 string's bytes, a Variant passed as it is):
// the Variants must stay unchanged while the list is used.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "rtl/extended.h"
#include "rtl/format.h"

namespace vantrel {

class TConstArgList {
 public:
  // COUNT variants of 24 bytes each from VARIANTS.
  TConstArgList(const void* variants, std::size_t count);
  // The records point into the list itself: it stays where it was made.
  TConstArgList(const TConstArgList&) = delete;
  TConstArgList& operator=(const TConstArgList&) = delete;

  const TVarRec* data() const { return recs_; }
  std::size_t size() const { return count_; }

 private:
  // What a record points to when the value is not in the Variant as such.
  // A record uses one member of its slot; the others, and the slots of
  // unused inline places, are never set (no zeroing per call).
  struct Slot {
    Slot() noexcept {}
    union {
      Extended extended;
      int64_t int64;
      std::string_view view;
    };
  };
  // Format calls pass a handful of arguments: those need no allocation.
  static constexpr std::size_t kInline = 8;

  TVarRec Convert(const void* variant, std::size_t index);

  std::size_t count_;
  TVarRec* recs_;
  Slot* slots_;
  TVarRec inline_recs_[kInline];
  Slot inline_slots_[kInline];
  std::unique_ptr<TVarRec[]> heap_recs_;
  std::unique_ptr<Slot[]> heap_slots_;
  std::unique_ptr<std::string[]> texts_;  // converted texts, made on first need
};

// COUNT variants of 24 bytes each from VARIANTS.
inline TConstArgList VariantArrToConstArr(const void* variants, std::size_t count) {
  return TConstArgList(variants, count);
}

}  // namespace vantrel
