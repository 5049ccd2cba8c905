// The generated operator procedures by name (ZREINT32_ADD_INT32 ...) and the
// name table that says, for each, its cell and what it writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "engine/base/types.h"
#include "engine/eval/eval_families.h"

namespace vantrel {

// One row of the name table: constant data without addresses.
struct TZaroEvalProcInfo {
  EOperator Op;            // the cell the name gives
  EZaroBaseType Left;
  EZaroBaseType Right;
  EZaroBaseType Result;    // the result type the procedure writes, as the result table
                           // holds it (ltUnknown for cells reached by fixed lookups only)
  int32_t DestSize;        // bytes written at Dest
  // "ZREINT32_ADD_INT32" and the procedure, through the row's family.
  const char* Name() const;
  TZaroEvalProc Proc() const;
};

// The bit of every operator that Rows place.
template <std::size_t N>
constexpr uint64_t ZaroEvalRowOperators(const TZaroEvalProcInfo (&Rows)[N]) {
  uint64_t bits = 0;
  for (const TZaroEvalProcInfo& r : Rows) bits |= uint64_t{1} << static_cast<unsigned>(r.Op);
  return bits;
}

// The rows of one family, in declaration order.
struct TZaroEvalFamily {
  const char* Name;
  const TZaroEvalProcInfo* Procs;
  std::size_t Count;
  TZaroEvalProc (*ProcAt)(uint32_t K);  // of row K
  const char* (*NameAt)(uint32_t K);
  uint64_t Operators;                   // ZaroEvalRowOperators of the rows
  std::span<const TZaroEvalProcInfo> Rows() const { return {Procs, Count}; }
  bool Holds(const TZaroEvalProcInfo* P) const { return P >= Procs && P < Procs + Count; }
};

// All families, in the order LOADEVALARR places them.
std::span<const TZaroEvalFamily> ZaroEvalFamilies();
// Number of generated procedures over all families.
std::size_t ZaroEvalProcCount();

// The row of a generated procedure, by address or by name; nullptr when
// unknown.
const TZaroEvalProcInfo* ZaroEvalProcInfo(TZaroEvalProc P);
const TZaroEvalProcInfo* ZaroEvalProcByName(std::string_view Name);
// The name of any procedure a cell or hook can hold ("ZAROEVAL_ERROR",
// "ZREADDR", "ZREDEREF" or a generated name); nullptr when unknown.
const char* ZaroEvalProcName(TZaroEvalProc P);

// The procedures.
#define ZR_DECLARE_FAMILY(NAME)                        \
  ZR_FAM_##NAME(ZR_DECLARE_BIN, ZR_DECLARE_UN)         \
  extern const TZaroEvalProcInfo kEvalFamily_##NAME[]; \
  extern const std::size_t kEvalFamilySize_##NAME;     \
  extern const uint64_t kEvalFamilyOps_##NAME;         \
  TZaroEvalProc ZaroEvalFamilyProc_##NAME(uint32_t K); \
  const char* ZaroEvalFamilyName_##NAME(uint32_t K);
ZR_EVAL_FAMILIES(ZR_DECLARE_FAMILY)
#undef ZR_DECLARE_FAMILY

}  // namespace vantrel
