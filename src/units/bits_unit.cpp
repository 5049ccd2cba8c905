// The script unit "bits" (REGISTER_BITSEQUENCE): bit sequences of the utility
// library, single bits of a QWord, bit scans and counts.
#include "units/bits_unit.h"

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "rtl/console.h"
#include "rtl/exceptions.h"
#include "units/unit_decl.h"
#include "util/bitsequence.h"

namespace vantrel {
namespace {

void CheckLength(uint8_t len) {
  if (len > 32) throw ERangeError();
}
void bitsReverse(uint32_t& bits, uint8_t len) {
  CheckLength(len);
  BITSEQ b{bits, len};
  BITSEQREVERSE(b);
  bits = b.BITS;
}
std::string bitsAsString(uint32_t bits, uint8_t len) {
  CheckLength(len);
  return BITSEQASSTRING(BITSEQ{bits, len});
}
// The shifted part is formed in 64 bits, then cut to 32: a shift of 32 drops it.
uint32_t bitsPlus(uint32_t a, uint32_t b, uint8_t len) {
  CheckLength(len);
  if (2u * len > 32) {
    WriteProgramOutput("bit sequence concatenation overflow\n");
  }
  return static_cast<uint32_t>(a + static_cast<uint32_t>(static_cast<uint64_t>(b) << len));
}
bool bitsEqual(uint32_t a, uint32_t b, uint8_t len) {
  CheckLength(len);
  return BITSEQEQUAL(BITSEQ{a, len}, BITSEQ{b, len});
}
void ClearBit(uint64_t& v, uint8_t i) { v &= ~(uint64_t{1} << (i & 63)); }
void SetBit(uint64_t& v, uint8_t i, bool s) {
  const uint64_t m = uint64_t{1} << (i & 63);
  v = s ? (v | m) : (v & ~m);
}
bool GetBit(uint64_t v, uint8_t i) { return (v >> (i & 63)) & 1; }
// No bit set: -1.
int32_t BitScanForward(int64_t bb) {
  const auto u = static_cast<uint64_t>(bb);
  return u == 0 ? -1 : std::countr_zero(u);
}
int32_t BitScanBackward(int64_t bb) {
  const auto u = static_cast<uint64_t>(bb);
  return u == 0 ? -1 : 63 - std::countl_zero(u);
}
template <class T>
uint8_t BitCount(T v) {
  return static_cast<uint8_t>(std::popcount(v));
}

#define FUNC VANTREL_UNIT_FUNC
#define PROC VANTREL_UNIT_PROC

}  // namespace

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> BitsUnitRows() {
  static const TUnitRow rows[] = {
      PROC("bitsReverse(var bits_:Longword;Const bitLength:Byte)", bitsReverse),
      FUNC("bitsAsString(const bits_:Longword;Const bitLength:Byte):String", bitsAsString),
      FUNC("bitsPlus(const bitSeq1,bitSeq2:Longword;Const bitLength:Byte):Longword", bitsPlus),
      FUNC("bitsEqual(const bitSeq1,bitSeq2:Longword;Const bitLength:Byte):boolean", bitsEqual),
      PROC("ClearBit(var Value:QWord;Index:Byte)", ClearBit),
      PROC("SetBit(var Value:QWord;Index:Byte;State:Boolean)", SetBit),
      FUNC("GetBit(Value:QWord;Index:Byte):Boolean", GetBit),
      FUNC("BitScanForward(BB:Int64):Integer", BitScanForward),
      FUNC("BitScanBackward(BB:Int64):Integer", BitScanBackward),
      FUNC("BitCount(B:Byte):Byte;overload", BitCount<uint8_t>),
      FUNC("BitCount(W:Word):Byte;overload", BitCount<uint16_t>),
      FUNC("BitCount(W:LongWord):Byte;overload", BitCount<uint32_t>),
      FUNC("BitCount(W:LargeWord):Byte;overload", BitCount<uint64_t>),
  };
  static_assert(std::size(rows) == 13);
  return rows;
}

#undef FUNC
#undef PROC

void REGISTER_BITSEQUENCE(TZaroCompiler& C) { RegisterUnitRows(C, BitsUnitRows()); }

}  // namespace vantrel
