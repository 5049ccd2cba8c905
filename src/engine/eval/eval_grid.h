// The operator evaluation grid: for every operator and pair of operand base
// types, the base type of the result (ZAROEVALRES) and the procedure that
// computes it (ZAROEVALARR), plus the native to-string routine of each base
// type (ZAROTOSTRARR).
//
// The tables are process-wide.  InitEvalUnit fills them once at program
// start, before any compiler exists and before any thread starts; afterwards
// they are only read, without locks.  The rest of the engine reads them only
// through the hooks GETEVALRES and GETEVALPROC.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/types.h"

namespace vantrel {

inline constexpr std::size_t kEvalOperatorStride = kZaroBaseTypeCount * kZaroBaseTypeCount;  // 1225
inline constexpr std::size_t kEvalCellCount = kOperatorCount * kEvalOperatorStride;           // 41,650

// The cell number of (Op, Left, Right): Op * 1225 + Left * 35 + Right.
constexpr std::size_t EvalCellIndex(EOperator Op, EZaroBaseType Left, EZaroBaseType Right) {
  return static_cast<std::size_t>(Op) * kEvalOperatorStride +
         static_cast<std::size_t>(Left) * kZaroBaseTypeCount + static_cast<std::size_t>(Right);
}

// The three table types, indexed [operator][left][right] (to-string: [type]).
template <typename T>
struct TEvalTable {
  T Cells[kEvalCellCount];
  constexpr T& operator()(EOperator Op, EZaroBaseType Left, EZaroBaseType Right) {
    return Cells[EvalCellIndex(Op, Left, Right)];
  }
  constexpr const T& operator()(EOperator Op, EZaroBaseType Left, EZaroBaseType Right) const {
    return Cells[EvalCellIndex(Op, Left, Right)];
  }
};
using TZaroEvalRes = TEvalTable<EZaroBaseType>;
using TZaroEvalArr = TEvalTable<TZaroEvalProc>;
struct TZaroToStrArr {
  TZaroImportedFunc Entries[kZaroBaseTypeCount];
  TZaroImportedFunc& operator[](EZaroBaseType t) { return Entries[static_cast<std::size_t>(t)]; }
  const TZaroImportedFunc& operator[](EZaroBaseType t) const { return Entries[static_cast<std::size_t>(t)]; }
};
static_assert(sizeof(TZaroEvalRes) == 41650 * 4);
static_assert(sizeof(TZaroEvalArr) == 333200);

extern TZaroEvalRes ZAROEVALRES;
extern TZaroEvalArr ZAROEVALARR;
extern TZaroToStrArr ZAROTOSTRARR;

// The marker of a cell without an operation; nothing assigns it.
void ZAROEVAL_ERROR(void* Dest, const void* Left, const void* Right);
extern TZaroEvalProc ZAROEVALERRORPROC;

// True when P is neither nil nor the value ZAROEVALERRORPROC holds now.
bool VALIDEVALFUNCTION(const void* P);
bool VALIDEVALFUNCTION(TZaroEvalProc P);

void CLEARTOSTRARR(TZaroToStrArr& Arr);
void LOADTOSTRARR(TZaroToStrArr& Arr);
void CLEAREVALRES(TZaroEvalRes& Arr);
void LOADEVALRES(TZaroEvalRes& Arr);
// Every cell becomes ZAROEVAL_ERROR itself (not what ZAROEVALERRORPROC holds).
void CLEAREVALARR(TZaroEvalArr& Arr);
// Places every generated procedure in the cell its name gives, then copies
// the alias cells whose source holds a procedure.  Expects a cleared table.
void LOADEVALARR(TZaroEvalArr& Arr);
// The filler's one store: refuses (returns false, the cell unchanged) when
// the cell already holds something other than ZAROEVAL_ERROR.  LOADEVALARR
// asserts that it never refuses.
bool EvalPlace(TZaroEvalArr& Arr, EOperator Op, EZaroBaseType Left, EZaroBaseType Right, TZaroEvalProc Proc);

// The lookup hooks and their defaults.  Writable globals, statically
// initialised; assign them only before threads start.
using TGetEvalRes = EZaroBaseType (*)(EOperator Op, EZaroBaseType Left, EZaroBaseType Right);
using TGetEvalProc = TZaroEvalProc (*)(EOperator Op, EZaroBaseType Left, EZaroBaseType Right);
EZaroBaseType ZAROEVAL_GETRES(EOperator Op, EZaroBaseType Left, EZaroBaseType Right);
TZaroEvalProc ZAROEVAL_GETPROC(EOperator Op, EZaroBaseType Left, EZaroBaseType Right);
extern TGetEvalRes GETEVALRES;
extern TGetEvalProc GETEVALPROC;

// The two procedures outside the table: Dest receives the address Left
// itself / the 8-byte pointer stored at Left.
void ZREADDR(void* Dest, const void* Left, const void* Right);
void ZREDEREF(void* Dest, const void* Left, const void* Right);

// The result type LOADEVALRES gives the cell (ltUnknown for cells it leaves
// alone), read from the table built with the program.
EZaroBaseType BuiltEvalRes(EOperator Op, EZaroBaseType Left, EZaroBaseType Right);
// The procedure cells of one operator as LOADEVALARR gives them, the row
// cleared first.
void LoadEvalArrRow(TZaroEvalArr& Arr, EOperator Op);

// Start and end of the evaluation unit.  InitEvalUnit runs CLEARTOSTRARR,
// LOADTOSTRARR, CLEAREVALRES, CLEAREVALARR, LOADEVALRES and LOADEVALARR on
// the three tables, once (later calls do nothing until FinalizeEvalUnit).
// FinalizeEvalUnit runs CLEARTOSTRARR, CLEAREVALRES and CLEAREVALARR.  The
// hooks keep their values through both.
void InitEvalUnit();
// The engine's start: the to-string table now; the procedure and result
// tables stay clear.  The default procedure hook answers from a compact row
// of procedure numbers per operator, made when it first reads that operator
// (under a lock; a row is only read once it is complete), and the default
// result hook from the table built with the program.  A process writes only
// the compact rows its scripts use.  InitEvalUnit afterwards fills both
// tables.
void InitEvalUnitOnDemand();
void FinalizeEvalUnit();
bool EvalUnitInitialized();

}  // namespace vantrel
