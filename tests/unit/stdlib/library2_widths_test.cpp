// Wrappers of the hashes, bits, stdlib and variants units write exactly
// their declared result bytes: result buffers are filled with $AA and only
// the declared width may change.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/base/types.h"
#include "rtl/variant.h"
#include "units/bits_unit.h"
#include "units/hashes_unit.h"
#include "units/stdlib_unit.h"
#include "units/variants_unit.h"

namespace vantrel {
namespace {

const TUnitRow& Row(std::span<const TUnitRow> rows, const char* text) {
  for (const TUnitRow& r : rows)
    if (std::string(r.Text) == text) return r;
  throw std::runtime_error(std::string("no row ") + text);
}

// Calls the function row with ARGS and returns how many leading bytes of
// the $AA-filled result changed at most (the last changed byte + 1).
std::size_t ChangedBytes(const TUnitRow& row, std::vector<void*> args, std::array<uint8_t, 32>& out) {
  out.fill(0xAA);
  reinterpret_cast<TZaroImportedFunc>(row.Address)(args.data(), out.data());
  std::size_t last = 0;
  for (std::size_t i = 0; i < out.size(); ++i)
    if (out[i] != 0xAA) last = i + 1;
  return last;
}

TEST(Library2Widths, OnlyTheDeclaredBytesChange) {
  void* emptyStr = nullptr;  // '' as a string slot
  char ch = '1';
  int16_t small = 0;
  uint16_t word = 0;
  uint64_t q = 0;
  uint8_t byte = 255;
  int64_t i64 = 0x10;
  uint32_t lw = 5, lw2 = 6;
  uint8_t len = 0;
  std::array<uint8_t, 32> out;

  const auto hashes = HashesUnitRows();
  EXPECT_LE(ChangedBytes(Row(hashes, "SEDOL(S:AnsiString):Char"), {&emptyStr}, out), 1u);
  EXPECT_EQ(out[0], '4');
  EXPECT_LE(ChangedBytes(Row(hashes, "ChecksumByChar(Ch:Char;starting_crc:Smallint):Smallint"), {&ch, &small}, out), 2u);
  EXPECT_LE(ChangedBytes(Row(hashes, "CRC16ByChar(Ch:Char;starting_crc:word):word"), {&ch, &word}, out), 2u);
  EXPECT_LE(ChangedBytes(Row(hashes, "CRC64ByChar(Ch:Char;starting_crc:QWord):QWord"), {&ch, &q}, out), 8u);
  EXPECT_LE(ChangedBytes(Row(hashes, "LUNHTEST(creditcardnumber:string):boolean"), {&emptyStr}, out), 1u);
  EXPECT_EQ(out[0], 1);

  const auto bits = BitsUnitRows();
  EXPECT_LE(ChangedBytes(Row(bits, "BitCount(B:Byte):Byte;overload"), {&byte}, out), 1u);
  EXPECT_EQ(out[0], 8);
  EXPECT_LE(ChangedBytes(Row(bits, "bitsEqual(const bitSeq1,bitSeq2:Longword;Const bitLength:Byte):boolean"),
                         {&lw, &lw2, &len}, out),
            1u);
  EXPECT_EQ(out[0], 1);
  EXPECT_LE(ChangedBytes(Row(bits, "BitScanForward(BB:Int64):Integer"), {&i64}, out), 4u);
  int32_t scan;
  std::memcpy(&scan, out.data(), 4);
  EXPECT_EQ(scan, 4);

  const auto vars = VariantsRoutineRows();
  Variant empty{};
  EXPECT_EQ(ChangedBytes(Row(vars, "function VarIsEmpty(const V: Variant): EvalBool;"), {&empty}, out), 4u);
  int32_t yes;
  std::memcpy(&yes, out.data(), 4);
  EXPECT_EQ(yes, -1);
  EXPECT_LE(ChangedBytes(Row(vars, "function VarType(const V: Variant): TVarType;"), {&empty}, out), 2u);
  // A Variant result is written whole into a slot that holds a Variant.
  std::array<uint8_t, 32> vout{};
  int32_t err = 5;
  reinterpret_cast<TZaroImportedFunc>(Row(vars, "function VarAsError(AResult: HRESULT): Variant;").Address)(
      std::vector<void*>{&err}.data(), vout.data());
  EXPECT_EQ(VarType(vout.data()), VarError);
  for (std::size_t i = 24; i < vout.size(); ++i) EXPECT_EQ(vout[i], 0) << i;
  VarClear(vout.data());
}

}  // namespace
}  // namespace vantrel
