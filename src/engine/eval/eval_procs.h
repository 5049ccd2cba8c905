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
struct TEvalProcInfo {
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
constexpr uint64_t EvalRowOperators(const TEvalProcInfo (&Rows)[N]) {
  uint64_t bits = 0;
  for (const TEvalProcInfo& r : Rows) bits |= uint64_t{1} << static_cast<unsigned>(r.Op);
  return bits;
}

// The rows of one family, in declaration order.
struct TEvalFamily {
  const char* Name;
  const TEvalProcInfo* Procs;
  std::size_t Count;
  TZaroEvalProc (*ProcAt)(uint32_t K);  // of row K
  const char* (*NameAt)(uint32_t K);
  uint64_t Operators;                   // EvalRowOperators of the rows
  std::span<const TEvalProcInfo> Rows() const { return {Procs, Count}; }
  bool Holds(const TEvalProcInfo* P) const { return P >= Procs && P < Procs + Count; }
};

// All families, in the order LOADEVALARR places them.
std::span<const TEvalFamily> EvalFamilies();
// Number of generated procedures over all families.
std::size_t EvalProcCount();

// The row of a generated procedure, by address or by name; nullptr when
// unknown.
const TEvalProcInfo* EvalProcInfo(TZaroEvalProc P);
const TEvalProcInfo* EvalProcByName(std::string_view Name);
// The name of any procedure a cell or hook can hold ("ZAROEVAL_ERROR",
// "ZREADDR", "ZREDEREF" or a generated name); nullptr when unknown.
const char* EvalProcName(TZaroEvalProc P);

// The procedures.
#define ZR_DECLARE_FAMILY(NAME)                        \
  ZR_FAM_##NAME(ZR_DECLARE_BIN, ZR_DECLARE_UN)         \
  extern const TEvalProcInfo kEvalFamily_##NAME[]; \
  extern const std::size_t kEvalFamilySize_##NAME;     \
  extern const uint64_t kEvalFamilyOps_##NAME;         \
  TZaroEvalProc EvalFamilyProc_##NAME(uint32_t K); \
  const char* EvalFamilyName_##NAME(uint32_t K);
ZR_EVAL_FAMILIES(ZR_DECLARE_FAMILY)
#undef ZR_DECLARE_FAMILY

}  // namespace vantrel
