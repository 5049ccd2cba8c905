// The tables of the evaluation grid, their clear and load routines, the
// lookup hooks, the name table and the unit's start and end.
#include "engine/eval/eval_grid.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cassert>
#include <cstring>
#include <limits>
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
  LoadEvalArrRow(ZAROEVALARR, Op);
  g_row_ready[static_cast<std::size_t>(Op)].store(true, std::memory_order_release);
}

void ClearTables() {
  CLEARTOSTRARR(ZAROTOSTRARR);
  CLEAREVALRES(ZAROEVALRES);
  CLEAREVALARR(ZAROEVALARR);
}

// While the grid fills on demand, the procedure table is not written at all:
// each operator's cells are kept as 2-byte procedure numbers (0: no
// procedure) in a row of the pool below, rows handed out in the order
// operators are first read.  A short compile reads a dozen operators, so it
// writes a few contiguous pages instead of 9.8 KB of pointers per operator
// spread over the 333 KB table.
using TProcNumber = uint16_t;
using TNumberRow = std::array<TProcNumber, kEvalOperatorStride>;
TNumberRow g_number_pool[kOperatorCount];
std::size_t g_number_rows_used = 0;  // under g_fill_lock
std::atomic<const TNumberRow*> g_number_row[kOperatorCount];
// The place of (Left, Right) in an operator's row.
constexpr std::size_t RowCell(EZaroBaseType Left, EZaroBaseType Right) {
  return EvalCellIndex(static_cast<EOperator>(0), Left, Right);
}

// Fills Row with the numbers of Op's procedures (defined below, with the
// family list).
void LoadNumberRow(TNumberRow& Row, EOperator Op);
TZaroEvalProc ProcByNumber(TProcNumber N);
bool ProcNumbersFit();

// The number row of Op, made under the lock on its first read; nullptr when
// the grid is not filling on demand (Op's procedure row is then complete, or
// the tables are clear).
const TNumberRow* NumberRow(EOperator Op) {
  const auto i = static_cast<std::size_t>(Op);
  if (const TNumberRow* row = g_number_row[i].load(std::memory_order_acquire)) return row;
  std::lock_guard<std::mutex> lock(g_fill_lock);
  if (g_fill != EGridFill::OnDemand) return nullptr;
  if (const TNumberRow* row = g_number_row[i].load(std::memory_order_relaxed)) return row;
  if (!ProcNumbersFit()) {
    // More procedures than numbers: the operator's pointer row instead.
    LoadRowLocked(Op);
    return nullptr;
  }
  TNumberRow& row = g_number_pool[g_number_rows_used++];
  LoadNumberRow(row, Op);
  g_number_row[i].store(&row, std::memory_order_release);
  return &row;
}

void ForgetNumberRows() {
  for (std::atomic<const TNumberRow*>& r : g_number_row) r.store(nullptr, std::memory_order_relaxed);
  g_number_rows_used = 0;
}

}  // namespace

EZaroBaseType ZAROEVAL_GETRES(EOperator Op, EZaroBaseType Left, EZaroBaseType Right) {
  if (Op == op_Addr) return ltPointer;
  if (g_res_by_rules.load(std::memory_order_acquire)) return BuiltEvalRes(Op, Left, Right);
  return ZAROEVALRES(Op, Left, Right);
}

TZaroEvalProc ZAROEVAL_GETPROC(EOperator Op, EZaroBaseType Left, EZaroBaseType Right) {
  if (Op == op_Addr) return &ZREADDR;
  if (Op == op_Deref) return &ZREDEREF;
  const auto i = static_cast<std::size_t>(Op);
  if (i < kOperatorCount && !g_row_ready[i].load(std::memory_order_acquire))
    if (const TNumberRow* row = NumberRow(Op))
      return ProcByNumber((*row)[RowCell(Left, Right)]);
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
  for (const TToStringEntry& e : ToStringRoutines()) Arr[e.Type] = e.Routine;
}

void CLEAREVALRES(TZaroEvalRes& Arr) { std::fill(std::begin(Arr.Cells), std::end(Arr.Cells), ltUnknown); }

void CLEAREVALARR(TZaroEvalArr& Arr) { std::fill(std::begin(Arr.Cells), std::end(Arr.Cells), &ZAROEVAL_ERROR); }

bool EvalPlace(TZaroEvalArr& Arr, EOperator Op, EZaroBaseType Left, EZaroBaseType Right, TZaroEvalProc Proc) {
  TZaroEvalProc& cell = Arr(Op, Left, Right);
  if (cell != &ZAROEVAL_ERROR) return false;
  cell = Proc;
  return true;
}

void LOADEVALARR(TZaroEvalArr& Arr) {
  [[maybe_unused]] bool placed = true;
  for (const TEvalFamily& family : EvalFamilies())
    for (std::size_t k = 0; k < family.Count; ++k) {
      const TEvalProcInfo& p = family.Procs[k];
      placed &= EvalPlace(Arr, p.Op, p.Left, p.Right, family.ProcAt(static_cast<uint32_t>(k)));
    }
  // The alias copies, after every store by name: each source holds a
  // procedure placed by name (never another copy, eval_aliases.h checks
  // that at compile time).
  for (const TEvalAlias& a : EvalAliases()) {
    const TZaroEvalProc src = Arr(a.Op, a.SrcLeft, a.SrcRight);
    assert(src != &ZAROEVAL_ERROR && "an alias copies an empty cell");
    placed &= EvalPlace(Arr, a.Op, a.DestLeft, a.DestRight, src);
  }
  assert(placed && "an evaluation cell was written twice");
}

static_assert(kOperatorCount <= 64, "a family's operators are one 64-bit mask");

void LoadEvalArrRow(TZaroEvalArr& Arr, EOperator Op) {
  const std::size_t first = static_cast<std::size_t>(Op) * kEvalOperatorStride;
  std::fill_n(Arr.Cells + first, kEvalOperatorStride, &ZAROEVAL_ERROR);
  // The same stores as LOADEVALARR's, those of this operator only.
  [[maybe_unused]] bool placed = true;
  const uint64_t bit = uint64_t{1} << static_cast<unsigned>(Op);
  for (const TEvalFamily& family : EvalFamilies()) {
    if ((family.Operators & bit) == 0) continue;
    for (std::size_t k = 0; k < family.Count; ++k) {
      const TEvalProcInfo& p = family.Procs[k];
      if (p.Op == Op) placed &= EvalPlace(Arr, p.Op, p.Left, p.Right, family.ProcAt(static_cast<uint32_t>(k)));
    }
  }
  for (const TEvalAlias& a : EvalAliases())
    if (a.Op == Op) placed &= EvalPlace(Arr, a.Op, a.DestLeft, a.DestRight, Arr(a.Op, a.SrcLeft, a.SrcRight));
  assert(placed && "an evaluation cell was written twice");
}

// ---- Families and names --------------------------------------------------------

namespace {

constexpr TEvalFamily kFamilies[] = {
#define ZR_FAMILY_ROW(NAME) \
  {#NAME, kEvalFamily_##NAME, 0, &EvalFamilyProc_##NAME, &EvalFamilyName_##NAME, 0},
    ZR_EVAL_FAMILIES(ZR_FAMILY_ROW)
#undef ZR_FAMILY_ROW
};

// The counts live in other translation units, so they are filled in once.
struct FamilyList {
  std::array<TEvalFamily, std::size(kFamilies)> items;
  // first[f]: the number of procedures in the families before f, so that
  // procedure k of family f is number first[f] + k + 1 over all families.
  std::array<std::size_t, std::size(kFamilies)> first;
  std::size_t total = 0;
  FamilyList() {
    std::size_t i = 0;
#define ZR_FAMILY_COUNT(NAME)                                                                            \
  items[i] = kFamilies[i], items[i].Count = kEvalFamilySize_##NAME, items[i].Operators = kEvalFamilyOps_##NAME, \
  first[i] = total, total += items[i].Count, ++i;
    ZR_EVAL_FAMILIES(ZR_FAMILY_COUNT)
#undef ZR_FAMILY_COUNT
  }
};

const FamilyList& Families() {
  static const FamilyList list;
  return list;
}

TZaroEvalProc ProcByNumber(TProcNumber N) {
  if (N == 0) return &ZAROEVAL_ERROR;
  const FamilyList& list = Families();
  const std::size_t k = N - 1u;
  const auto after = std::upper_bound(list.first.begin(), list.first.end(), k);
  const auto f = static_cast<std::size_t>(after - list.first.begin()) - 1;
  return list.items[f].ProcAt(static_cast<uint32_t>(k - list.first[f]));
}

bool ProcNumbersFit() { return Families().total < std::numeric_limits<TProcNumber>::max(); }

// The same cells as LoadEvalArrRow places, as procedure numbers.
void LoadNumberRow(TNumberRow& Row, EOperator Op) {
  const FamilyList& list = Families();
  Row.fill(0);
  const uint64_t bit = uint64_t{1} << static_cast<unsigned>(Op);
  auto cell = [&Row](EZaroBaseType Left, EZaroBaseType Right) -> TProcNumber& { return Row[RowCell(Left, Right)]; };
  for (std::size_t f = 0; f < list.items.size(); ++f) {
    if ((list.items[f].Operators & bit) == 0) continue;
    const std::span<const TEvalProcInfo> rows = list.items[f].Rows();
    for (std::size_t k = 0; k < rows.size(); ++k)
      if (rows[k].Op == Op) {
        assert(cell(rows[k].Left, rows[k].Right) == 0 && "an evaluation cell was written twice");
        cell(rows[k].Left, rows[k].Right) = static_cast<TProcNumber>(list.first[f] + k + 1);
      }
  }
  for (const TEvalAlias& a : EvalAliases())
    if (a.Op == Op) {
      assert(cell(a.DestLeft, a.DestRight) == 0 && "an evaluation cell was written twice");
      cell(a.DestLeft, a.DestRight) = cell(a.SrcLeft, a.SrcRight);
    }
}

// Every generated procedure with its row, by address and by name; built on
// the first question, read-only after.
struct NameIndex {
  struct TEntry {
    TZaroEvalProc Proc;
    const char* Name;
    const TEvalProcInfo* Info;
  };
  std::vector<TEntry> by_address;
  std::vector<TEntry> by_name;
  NameIndex() {
    for (const TEvalFamily& f : Families().items)
      for (std::size_t k = 0; k < f.Count; ++k)
        by_address.push_back({f.ProcAt(static_cast<uint32_t>(k)), f.NameAt(static_cast<uint32_t>(k)), &f.Procs[k]});
    by_name = by_address;
    std::sort(by_address.begin(), by_address.end(), [](const TEntry& a, const TEntry& b) {
      return reinterpret_cast<uintptr_t>(a.Proc) < reinterpret_cast<uintptr_t>(b.Proc);
    });
    std::sort(by_name.begin(), by_name.end(),
              [](const TEntry& a, const TEntry& b) { return std::strcmp(a.Name, b.Name) < 0; });
  }
};

const NameIndex& Names() {
  static const NameIndex index;
  return index;
}

}  // namespace

std::span<const TEvalFamily> EvalFamilies() { return Families().items; }
std::size_t EvalProcCount() { return Families().total; }

namespace {

const NameIndex::TEntry* EntryOf(TZaroEvalProc P) {
  const auto& v = Names().by_address;
  const uintptr_t key = reinterpret_cast<uintptr_t>(P);
  auto it = std::lower_bound(v.begin(), v.end(), key, [](const NameIndex::TEntry& a, uintptr_t k) {
    return reinterpret_cast<uintptr_t>(a.Proc) < k;
  });
  return it != v.end() && it->Proc == P ? &*it : nullptr;
}

// The family that holds row P.
const TEvalFamily& FamilyOf(const TEvalProcInfo* P) {
  for (const TEvalFamily& f : Families().items)
    if (f.Holds(P)) return f;
  ZaroException("It's impossible!");
}

}  // namespace

const char* TEvalProcInfo::Name() const {
  const TEvalFamily& f = FamilyOf(this);
  return f.NameAt(static_cast<uint32_t>(this - f.Procs));
}

TZaroEvalProc TEvalProcInfo::Proc() const {
  const TEvalFamily& f = FamilyOf(this);
  return f.ProcAt(static_cast<uint32_t>(this - f.Procs));
}

const TEvalProcInfo* EvalProcInfo(TZaroEvalProc P) {
  const NameIndex::TEntry* e = EntryOf(P);
  return e != nullptr ? e->Info : nullptr;
}

const TEvalProcInfo* EvalProcByName(std::string_view Name) {
  const auto& v = Names().by_name;
  auto it = std::lower_bound(v.begin(), v.end(), Name,
                             [](const NameIndex::TEntry& a, std::string_view n) { return a.Name < n; });
  return it != v.end() && it->Name == Name ? it->Info : nullptr;
}

const char* EvalProcName(TZaroEvalProc P) {
  if (P == &ZAROEVAL_ERROR) return "ZAROEVAL_ERROR";
  if (P == &ZREADDR) return "ZREADDR";
  if (P == &ZREDEREF) return "ZREDEREF";
  const NameIndex::TEntry* e = EntryOf(P);
  return e != nullptr ? e->Name : nullptr;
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
  ForgetNumberRows();
  for (std::atomic<bool>& r : g_row_ready) r.store(false, std::memory_order_relaxed);
  g_res_by_rules.store(false, std::memory_order_release);
  g_fill = EGridFill::Empty;
}

bool EvalUnitInitialized() {
  std::lock_guard<std::mutex> lock(g_fill_lock);
  return g_fill != EGridFill::Empty;
}

}  // namespace vantrel
