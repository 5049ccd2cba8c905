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

// One row of the name table.
struct TZaroEvalProcInfo {
  const char* Name;        // "ZREINT32_ADD_INT32"
  EOperator Op;            // the cell the name gives
  EZaroBaseType Left;
  EZaroBaseType Right;
  TZaroEvalProc Proc;
  EZaroBaseType Result;    // the result type the procedure writes, as the result table
                           // holds it (ltUnknown for cells reached by fixed lookups only)
  int32_t DestSize;        // bytes written at Dest
};

// The rows of one family, in declaration order.
struct TZaroEvalFamily {
  const char* Name;
  const TZaroEvalProcInfo* Procs;
  std::size_t Count;
  std::span<const TZaroEvalProcInfo> Rows() const { return {Procs, Count}; }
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
  extern const std::size_t kEvalFamilySize_##NAME;
ZR_EVAL_FAMILIES(ZR_DECLARE_FAMILY)
#undef ZR_DECLARE_FAMILY

}  // namespace vantrel
