// The alias cells of the procedure table: cells that take the procedure of
// another cell (a Boolean operand served by the ByteBool procedures, chars by
// the unsigned integers of their width, dynamic arrays and imported methods
// by the pointer procedures).  Data, expanded at compile time into one entry
// per copied cell.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/base/types.h"

namespace vantrel {

struct TEvalAlias {
  EOperator Op;
  EZaroBaseType DestLeft, DestRight;
  EZaroBaseType SrcLeft, SrcRight;
};

namespace eval {

constexpr uint64_t OpBit(EOperator op) { return uint64_t(1) << static_cast<unsigned>(op); }
inline constexpr uint64_t kSixComparisons =
    OpBit(op_cmp_Equal) | OpBit(op_cmp_NotEqual) | OpBit(op_cmp_LessThan) | OpBit(op_cmp_GreaterThan) |
    OpBit(op_cmp_LessThanOrEqual) | OpBit(op_cmp_GreaterThanOrEqual);
inline constexpr uint64_t kBooleanNine = kSixComparisons | OpBit(op_AND) | OpBit(op_OR) | OpBit(op_XOR);

// One destination cell per row, for every operator of the row's mask.
struct AliasRow {
  uint64_t ops;
  EZaroBaseType dl, dr, sl, sr;
};

inline constexpr AliasRow kAliasRows[] = {
    // Boolean in the comparisons and the logical operators: the ByteBool cells.
    {kBooleanNine, ltBoolean, ltBoolean, ltByteBool, ltByteBool},
    {kBooleanNine, ltBoolean, ltByteBool, ltByteBool, ltByteBool},
    {kBooleanNine, ltBoolean, ltWordBool, ltByteBool, ltWordBool},
    {kBooleanNine, ltBoolean, ltLongBool, ltByteBool, ltLongBool},
    {kBooleanNine, ltByteBool, ltBoolean, ltByteBool, ltByteBool},
    {kBooleanNine, ltWordBool, ltBoolean, ltWordBool, ltByteBool},
    {kBooleanNine, ltLongBool, ltBoolean, ltLongBool, ltByteBool},
    // Assignment from a Boolean: the cell of assignment from a ByteBool.
    {OpBit(op_Assign), ltBoolean, ltBoolean, ltBoolean, ltByteBool},
    {OpBit(op_Assign), ltByteBool, ltBoolean, ltByteBool, ltByteBool},
    {OpBit(op_Assign), ltWordBool, ltBoolean, ltWordBool, ltByteBool},
    {OpBit(op_Assign), ltLongBool, ltBoolean, ltLongBool, ltByteBool},
    {OpBit(op_Assign), ltVariant, ltBoolean, ltVariant, ltByteBool},
    // Chars with chars: the unsigned integers of their widths.
    {kSixComparisons | OpBit(op_Assign), ltAnsiChar, ltAnsiChar, ltUInt8, ltUInt8},
    {kSixComparisons | OpBit(op_Assign), ltAnsiChar, ltWideChar, ltUInt8, ltUInt16},
    {kSixComparisons | OpBit(op_Assign), ltWideChar, ltAnsiChar, ltUInt16, ltUInt8},
    {kSixComparisons | OpBit(op_Assign), ltWideChar, ltWideChar, ltUInt16, ltUInt16},
    // Dynamic arrays and imported methods: the pointer cells.
    {OpBit(op_cmp_Equal) | OpBit(op_cmp_NotEqual), ltPointer, ltDynArray, ltPointer, ltPointer},
    {OpBit(op_cmp_Equal) | OpBit(op_cmp_NotEqual), ltDynArray, ltPointer, ltPointer, ltPointer},
    {OpBit(op_cmp_Equal) | OpBit(op_cmp_NotEqual), ltDynArray, ltDynArray, ltPointer, ltPointer},
    {OpBit(op_cmp_Equal) | OpBit(op_cmp_NotEqual) | OpBit(op_Assign), ltPointer, ltImportedMethod, ltPointer, ltPointer},
    {OpBit(op_cmp_Equal) | OpBit(op_cmp_NotEqual) | OpBit(op_Assign), ltImportedMethod, ltPointer, ltPointer, ltPointer},
    {OpBit(op_cmp_Equal) | OpBit(op_cmp_NotEqual) | OpBit(op_Assign), ltImportedMethod, ltImportedMethod, ltPointer,
     ltPointer},
    // Set elements: Boolean and AnsiChar as UInt8, WideChar as UInt16.
    {OpBit(op_IN), ltBoolean, ltSmallSet, ltUInt8, ltSmallSet},
    {OpBit(op_IN), ltAnsiChar, ltSmallSet, ltUInt8, ltSmallSet},
    {OpBit(op_IN), ltBoolean, ltLargeSet, ltUInt8, ltLargeSet},
    {OpBit(op_IN), ltAnsiChar, ltLargeSet, ltUInt8, ltLargeSet},
    {OpBit(op_IN), ltWideChar, ltSmallSet, ltUInt16, ltSmallSet},
    {OpBit(op_IN), ltWideChar, ltLargeSet, ltUInt16, ltLargeSet},
    {OpBit(op_Plus), ltSmallSet, ltBoolean, ltSmallSet, ltUInt8},
    {OpBit(op_Plus), ltSmallSet, ltAnsiChar, ltSmallSet, ltUInt8},
    {OpBit(op_Plus), ltLargeSet, ltBoolean, ltLargeSet, ltUInt8},
    {OpBit(op_Plus), ltLargeSet, ltAnsiChar, ltLargeSet, ltUInt8},
    {OpBit(op_Plus), ltSmallSet, ltWideChar, ltSmallSet, ltUInt16},
    {OpBit(op_Plus), ltLargeSet, ltWideChar, ltLargeSet, ltUInt16},
};

constexpr std::size_t CountAliases() {
  std::size_t n = 0;
  for (const AliasRow& row : kAliasRows) n += static_cast<std::size_t>(std::popcount(row.ops));
  return n;
}

inline constexpr std::size_t kAliasCount = CountAliases();
static_assert(kAliasCount == 123);

constexpr std::array<TEvalAlias, kAliasCount> ExpandAliases() {
  std::array<TEvalAlias, kAliasCount> out{};
  std::size_t n = 0;
  for (const AliasRow& row : kAliasRows)
    for (unsigned op = 0; op < kOperatorCount; ++op)
      if (row.ops & (uint64_t(1) << op)) out[n++] = {static_cast<EOperator>(op), row.dl, row.dr, row.sl, row.sr};
  return out;
}

inline constexpr std::array<TEvalAlias, kAliasCount> kAliases = ExpandAliases();

// No copy takes its procedure from another copy's cell, and no cell is
// copied into twice.
constexpr bool AliasesAreFlat() {
  for (const TEvalAlias& a : kAliases)
    for (const TEvalAlias& b : kAliases) {
      if (a.Op == b.Op && a.SrcLeft == b.DestLeft && a.SrcRight == b.DestRight) return false;
      if (&a != &b && a.Op == b.Op && a.DestLeft == b.DestLeft && a.DestRight == b.DestRight) return false;
    }
  return true;
}
static_assert(AliasesAreFlat());

}  // namespace eval

// Every alias copy, in the order LOADEVALARR makes them.
inline std::span<const TEvalAlias> EvalAliases() { return eval::kAliases; }

}  // namespace vantrel
