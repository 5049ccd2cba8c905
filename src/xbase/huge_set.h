// TxbHugeSet: a bit set over record numbers in lazily allocated pages of
// 16,384 zero-filled bytes (131,072 bits each).  Negative bit numbers are
// outside the set: they change nothing and read False.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace vantrel {

class TxbHugeSet {
 public:
  static constexpr int32_t kBitsPerPage = 131072;

  TxbHugeSet() = default;
  int32_t Highest = -1;

  void SetHighestBit(int32_t N);
  void Clear();
  // Value 0 clears, 1 sets, 2 inverts; any other value changes nothing.
  void ChangeBit(int32_t Bit, uint8_t Value);
  bool BitValue(int32_t Bit) const;
  void NegateSet();
  void AndSet(TxbHugeSet& Other);
  void OrSet(TxbHugeSet& Other);
  void XorSet(TxbHugeSet& Other);

  int32_t PageCount() const { return static_cast<int32_t>(SetList.size()); }
  // The page's bytes (nullptr beyond the allocated pages).
  const uint8_t* Page(int32_t i) const {
    return i >= 0 && i < PageCount() ? SetList[static_cast<size_t>(i)].get() : nullptr;
  }

 private:
  void EnsurePage(int32_t Page);
  template <class Op>
  void Combine(TxbHugeSet& Other, Op op);

  std::vector<std::unique_ptr<uint8_t[]>> SetList;
};

}  // namespace vantrel
