/*
 * Keeps one bit per non-negative number in zero-filled pages that are added as higher bits are
 * touched. Reads stop at Highest, so bits beyond it are False even inside an allocated page. The
 * set operations first bring both sets to the same Highest, then work byte by byte on the left
 * set.
 */
#include "xbase/huge_set.h"

#include "xbase/xb_globals.h"

namespace vantrel {

void TxbHugeSet::EnsurePage(int32_t Page) {
  while (PageCount() <= Page) SetList.emplace_back(new uint8_t[HUGESETSIZEOFPAGE]());
}

void TxbHugeSet::SetHighestBit(int32_t N) {
  if (N < 0) return;
  EnsurePage(N / kBitsPerPage);
  if (N > Highest) Highest = N;
}

void TxbHugeSet::Clear() {
  SetList.clear();
  Highest = -1;
}

void TxbHugeSet::ChangeBit(int32_t Bit, uint8_t Value) {
  if (Bit < 0) return;
  EnsurePage(Bit / kBitsPerPage);
  // Bit 131085, for example, lands in page 1, byte 1, bit index 5.
  uint8_t& byte = SetList[static_cast<size_t>(Bit / kBitsPerPage)][(Bit >> 3) & HUGESETPAGEMASK];
  switch (Value) {
    case 0: byte &= CLEARBITARRAY[Bit & 7]; break;
    case 1: byte |= SETBITARRAY[Bit & 7]; break;
    case 2: byte ^= SETBITARRAY[Bit & 7]; break;
    default: break;
  }
  // Highest rises even when the bit is cleared, so it marks the furthest bit touched, not the
  // furthest one set.
  if (Bit > Highest) Highest = Bit;
}

bool TxbHugeSet::BitValue(int32_t Bit) const {
  if (Bit < 0 || Bit > Highest) return false;
  const int32_t page = Bit / kBitsPerPage;
  if (page >= PageCount()) return false;
  return (SetList[static_cast<size_t>(page)][(Bit >> 3) & HUGESETPAGEMASK] & SETBITARRAY[Bit & 7]) != 0;
}

void TxbHugeSet::NegateSet() {
  for (auto& page : SetList)
    for (int32_t i = 0; i < HUGESETSIZEOFPAGE; ++i) page[i] = static_cast<uint8_t>(~page[i]);
}

template <class Op>
void TxbHugeSet::Combine(TxbHugeSet& Other, Op op) {
  // The shorter set is extended with zero pages, Other included, which is why Other is not const.
  // Its absent bits then count as 0 in the operation.
  if (Highest < Other.Highest) SetHighestBit(Other.Highest);
  else if (Other.Highest < Highest) Other.SetHighestBit(Highest);
  const int32_t n = PageCount() < Other.PageCount() ? PageCount() : Other.PageCount();
  for (int32_t p = 0; p < n; ++p) {
    uint8_t* a = SetList[static_cast<size_t>(p)].get();
    const uint8_t* b = Other.SetList[static_cast<size_t>(p)].get();
    for (int32_t i = 0; i < HUGESETSIZEOFPAGE; ++i) a[i] = op(a[i], b[i]);
  }
}

void TxbHugeSet::AndSet(TxbHugeSet& Other) { Combine(Other, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a & b); }); }
void TxbHugeSet::OrSet(TxbHugeSet& Other) { Combine(Other, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a | b); }); }
void TxbHugeSet::XorSet(TxbHugeSet& Other) { Combine(Other, [](uint8_t a, uint8_t b) { return static_cast<uint8_t>(a ^ b); }); }

}  // namespace vantrel
