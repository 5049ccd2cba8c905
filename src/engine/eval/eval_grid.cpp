// The tables of the evaluation grid, their clear and load routines, the
// lookup hooks, the name table and the unit's start and end.
#include "engine/eval/eval_grid.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/eval/eval_aliases.h"
#include "engine/eval/eval_procs.h"
#include "engine/eval/to_string.h"

namespace vantrel {

TZaroEvalRes ZAROEVALRES;
TZaroEvalArr ZAROEVALARR;
TZaroToStrArr ZAROTOSTRARR;

void ZAROEVAL_ERROR(void*, const void*, const void*) { ZaroException("Invalid evaluation"); }
TZaroEvalProc ZAROEVALERRORPROC = &ZAROEVAL_ERROR;

bool VALIDEVALFUNCTION(const void* P) {
  return P != nullptr && P != reinterpret_cast<const void*>(ZAROEVALERRORPROC);
}
bool VALIDEVALFUNCTION(TZaroEvalProc P) { return P != nullptr && P != ZAROEVALERRORPROC; }

// ---- Hooks -----------------------------------------------------------------

namespace {

// How the grid tables are filled: not at all (before the start and after
// FinalizeEvalUnit), row by row on demand, or completely.
enum class EGridFill : uint8_t { Empty, OnDemand, Full };
EGridFill g_fill = EGridFill::Empty;  // written under g_fill_lock only
std::mutex g_fill_lock;
// Per operator: its procedure row is complete (set after it is written).
std::atomic<bool> g_row_ready[kOperatorCount];
// Set while the tables fill on demand: result types come straight from the
// table built with the program (what LOADEVALRES copies), so no result row
// is written at all.
std::atomic<bool> g_res_by_rules{false};

void LoadRowLocked(EOperator Op) {
  ZaroLoadEvalArrRow(ZAROEVALARR, Op);
  g_row_ready[static_cast<std::size_t>(Op)].store(true, std::memory_order_release);
}

void ClearTables() {
  CLEARTOSTRARR(ZAROTOSTRARR);
  CLEAREVALRES(ZAROEVALRES);
  CLEAREVALARR(ZAROEVALARR);
}

// Makes the rows of Op readable when they are filled on demand.
inline void EnsureRow(EOperator Op) {
  const auto i = static_cast<std::size_t>(Op);
  if (i >= kOperatorCount || g_row_ready[i].load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(g_fill_lock);
  if (g_fill == EGridFill::OnDemand && !g_row_ready[i].load(std::memory_order_relaxed)) LoadRowLocked(Op);
}

}  // namespace

EZaroBaseType ZAROEVAL_GETRES(EOperator Op, EZaroBaseType Left, EZaroBaseType Right) {
  if (Op == op_Addr) return ltPointer;
  if (g_res_by_rules.load(std::memory_order_acquire)) return ZaroBuiltEvalRes(Op, Left, Right);
  return ZAROEVALRES(Op, Left, Right);
}

TZaroEvalProc ZAROEVAL_GETPROC(EOperator Op, EZaroBaseType Left, EZaroBaseType Right) {
  if (Op == op_Addr) return &ZREADDR;
  if (Op == op_Deref) return &ZREDEREF;
  EnsureRow(Op);
  return ZAROEVALARR(Op, Left, Right);
}

TGetEvalRes GETEVALRES = &ZAROEVAL_GETRES;
TGetEvalProc GETEVALPROC = &ZAROEVAL_GETPROC;

void ZREADDR(void* Dest, const void* Left, const void*) { std::memcpy(Dest, &Left, 8); }
void ZREDEREF(void* Dest, const void* Left, const void*) {
  uint64_t p;
  std::memcpy(&p, Left, 8);
  std::memcpy(Dest, &p, 8);
}

// ---- Clear and load ----------------------------------------------------------

void CLEARTOSTRARR(TZaroToStrArr& Arr) {
  for (auto& e : Arr.Entries) e = nullptr;
}

void LOADTOSTRARR(TZaroToStrArr& Arr) {
  for (const TZaroToStringEntry& e : ZaroToStringRoutines()) Arr[e.Type] = e.Routine;
}

void CLEAREVALRES(TZaroEvalRes& Arr) { std::fill(std::begin(Arr.Cells), std::end(Arr.Cells), ltUnknown); }

void CLEAREVALARR(TZaroEvalArr& Arr) { std::fill(std::begin(Arr.Cells), std::end(Arr.Cells), &ZAROEVAL_ERROR); }

bool ZaroEvalPlace(TZaroEvalArr& Arr, EOperator Op, EZaroBaseType Left, EZaroBaseType Right, TZaroEvalProc Proc) {
  TZaroEvalProc& cell = Arr(Op, Left, Right);
  if (cell != &ZAROEVAL_ERROR) return false;
  cell = Proc;
  return true;
}

void LOADEVALARR(TZaroEvalArr& Arr) {
  [[maybe_unused]] bool placed = true;
  for (const TZaroEvalFamily& family : ZaroEvalFamilies())
    for (const TZaroEvalProcInfo& p : family.Rows()) placed &= ZaroEvalPlace(Arr, p.Op, p.Left, p.Right, p.Proc);
  // The alias copies, after every store by name: each source holds a
  // procedure placed by name (never another copy, eval_aliases.h checks
  // that at compile time).
  for (const TZaroEvalAlias& a : ZaroEvalAliases()) {
    const TZaroEvalProc src = Arr(a.Op, a.SrcLeft, a.SrcRight);
    assert(src != &ZAROEVAL_ERROR && "an alias copies an empty cell");
    placed &= ZaroEvalPlace(Arr, a.Op, a.DestLeft, a.DestRight, src);
  }
  assert(placed && "an evaluation cell was written twice");
}

namespace {

// Per family, the operators its rows place (bit Op), so that a row load
// walks only the families that have something for it.  Built once per
// process, read-only after.
const std::vector<uint64_t>& FamilyOperators() {
  static_assert(kOperatorCount <= 64);
  static const std::vector<uint64_t> masks = [] {
    std::vector<uint64_t> m;
    for (const TZaroEvalFamily& family : ZaroEvalFamilies()) {
      uint64_t bits = 0;
      for (const TZaroEvalProcInfo& p : family.Rows()) bits |= uint64_t{1} << static_cast<unsigned>(p.Op);
      m.push_back(bits);
    }
    return m;
  }();
  return masks;
}

}  // namespace

void ZaroLoadEvalArrRow(TZaroEvalArr& Arr, EOperator Op) {
  const std::size_t first = static_cast<std::size_t>(Op) * kEvalOperatorStride;
  std::fill_n(Arr.Cells + first, kEvalOperatorStride, &ZAROEVAL_ERROR);
  // The same stores as LOADEVALARR's, those of this operator only.
  [[maybe_unused]] bool placed = true;
  const std::span<const TZaroEvalFamily> families = ZaroEvalFamilies();
  const std::vector<uint64_t>& ops = FamilyOperators();
  const uint64_t bit = uint64_t{1} << static_cast<unsigned>(Op);
  for (std::size_t f = 0; f < families.size(); ++f) {
    if ((ops[f] & bit) == 0) continue;
    for (const TZaroEvalProcInfo& p : families[f].Rows())
      if (p.Op == Op) placed &= ZaroEvalPlace(Arr, p.Op, p.Left, p.Right, p.Proc);
  }
  for (const TZaroEvalAlias& a : ZaroEvalAliases())
    if (a.Op == Op) placed &= ZaroEvalPlace(Arr, a.Op, a.DestLeft, a.DestRight, Arr(a.Op, a.SrcLeft, a.SrcRight));
  assert(placed && "an evaluation cell was written twice");
}

// ---- Families and names --------------------------------------------------------

namespace {

constexpr TZaroEvalFamily kFamilies[] = {
#define ZR_FAMILY_ROW(NAME) {#NAME, kEvalFamily_##NAME, 0},
    ZR_EVAL_FAMILIES(ZR_FAMILY_ROW)
#undef ZR_FAMILY_ROW
};

// The counts live in other translation units, so they are filled in once.
struct FamilyList {
  std::array<TZaroEvalFamily, std::size(kFamilies)> items;
  std::size_t total = 0;
  FamilyList() {
    std::size_t i = 0;
#define ZR_FAMILY_COUNT(NAME) items[i] = kFamilies[i], items[i].Count = kEvalFamilySize_##NAME, total += items[i].Count, ++i;
    ZR_EVAL_FAMILIES(ZR_FAMILY_COUNT)
#undef ZR_FAMILY_COUNT
  }
};

const FamilyList& Families() {
  static const FamilyList list;
  return list;
}

struct NameIndex {
  std::vector<const TZaroEvalProcInfo*> by_address;
  std::vector<const TZaroEvalProcInfo*> by_name;
  NameIndex() {
    for (const TZaroEvalFamily& f : Families().items)
      for (const TZaroEvalProcInfo& p : f.Rows()) by_address.push_back(&p);
    by_name = by_address;
    std::sort(by_address.begin(), by_address.end(), [](auto* a, auto* b) {
      return reinterpret_cast<uintptr_t>(a->Proc) < reinterpret_cast<uintptr_t>(b->Proc);
    });
    std::sort(by_name.begin(), by_name.end(),
              [](auto* a, auto* b) { return std::strcmp(a->Name, b->Name) < 0; });
  }
};

const NameIndex& Names() {
  static const NameIndex index;
  return index;
}

}  // namespace

std::span<const TZaroEvalFamily> ZaroEvalFamilies() { return Families().items; }
std::size_t ZaroEvalProcCount() { return Families().total; }

const TZaroEvalProcInfo* ZaroEvalProcInfo(TZaroEvalProc P) {
  const auto& v = Names().by_address;
  const uintptr_t key = reinterpret_cast<uintptr_t>(P);
  auto it = std::lower_bound(v.begin(), v.end(), key, [](const TZaroEvalProcInfo* a, uintptr_t k) {
    return reinterpret_cast<uintptr_t>(a->Proc) < k;
  });
  return it != v.end() && (*it)->Proc == P ? *it : nullptr;
}

const TZaroEvalProcInfo* ZaroEvalProcByName(std::string_view Name) {
  const auto& v = Names().by_name;
  auto it = std::lower_bound(v.begin(), v.end(), Name,
                             [](const TZaroEvalProcInfo* a, std::string_view n) { return a->Name < n; });
  return it != v.end() && (*it)->Name == Name ? *it : nullptr;
}

const char* ZaroEvalProcName(TZaroEvalProc P) {
  if (P == &ZAROEVAL_ERROR) return "ZAROEVAL_ERROR";
  if (P == &ZREADDR) return "ZREADDR";
  if (P == &ZREDEREF) return "ZREDEREF";
  const TZaroEvalProcInfo* info = ZaroEvalProcInfo(P);
  return info ? info->Name : nullptr;
}

// ---- Unit start and end -------------------------------------------------------

void InitEvalUnit() {
  std::lock_guard<std::mutex> lock(g_fill_lock);
  if (g_fill == EGridFill::Full) return;
  if (g_fill == EGridFill::OnDemand) {
    // Completes the procedure rows no hook has read yet; the result table
    // is still clear.
    for (std::size_t i = 0; i < kOperatorCount; ++i)
      if (!g_row_ready[i].load(std::memory_order_relaxed)) LoadRowLocked(static_cast<EOperator>(i));
    LOADEVALRES(ZAROEVALRES);
    g_res_by_rules.store(false, std::memory_order_release);
  } else {
    ClearTables();
    LOADTOSTRARR(ZAROTOSTRARR);
    LOADEVALRES(ZAROEVALRES);
    LOADEVALARR(ZAROEVALARR);
    for (std::atomic<bool>& r : g_row_ready) r.store(true, std::memory_order_release);
  }
  // The name index (diagnostics and images only) is built on first use: a
  // function-local static, safe when threads race for it.
  g_fill = EGridFill::Full;
}

void InitEvalUnitOnDemand() {
  std::lock_guard<std::mutex> lock(g_fill_lock);
  if (g_fill != EGridFill::Empty) return;
  CLEARTOSTRARR(ZAROTOSTRARR);
  LOADTOSTRARR(ZAROTOSTRARR);
  g_res_by_rules.store(true, std::memory_order_release);
  g_fill = EGridFill::OnDemand;
}

void FinalizeEvalUnit() {
  std::lock_guard<std::mutex> lock(g_fill_lock);
  ClearTables();
  for (std::atomic<bool>& r : g_row_ready) r.store(false, std::memory_order_relaxed);
  g_res_by_rules.store(false, std::memory_order_release);
  g_fill = EGridFill::Empty;
}

bool EvalUnitInitialized() {
  std::lock_guard<std::mutex> lock(g_fill_lock);
  return g_fill != EGridFill::Empty;
}

}  // namespace vantrel
