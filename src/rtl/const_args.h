// VariantArrToConstArr: the run-time const-array records (TVarRec of
// rtl/format.h) for an array of Variants, owning copies of the values.
//   small integers, bytes, words, longwords -> integer (32 bits)
//   single, double -> extended;  currency -> currency;  OLE string -> wide string
//   boolean -> boolean;  Int64 -> Int64;  UInt64 -> QWord
//   string -> a short string: its first 255 bytes
//   any other type -> the variant itself
// A value that cannot be read as its kind raises EVariantError "Invalid
// variant cast".
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "rtl/format.h"

namespace vantrel {

class TVarRecList {
 public:
  const TVarRec* data() const { return recs_.data(); }
  std::size_t size() const { return recs_.size(); }
  void Add(const void* variant);

 private:
  friend TVarRecList VariantArrToConstArr(const void* variants, std::size_t count);
  std::vector<TVarRec> recs_;
  std::deque<Extended> extended_;
  std::deque<int64_t> ints_;
  std::deque<std::string> texts_;
  std::deque<std::string_view> views_;
};

// COUNT variants of 24 bytes each from VARIANTS.
TVarRecList VariantArrToConstArr(const void* variants, std::size_t count);

}  // namespace vantrel
