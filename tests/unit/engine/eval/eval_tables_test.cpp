// The tables of the grid: result types, the hooks, the placement of the
// procedures by name and the alias copies, start-up and end.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <vector>
#include <map>
#include <tuple>
#include <set>
#include <string>

#include "engine/base/exceptions.h"
#include "engine/eval/eval_aliases.h"
#include "engine/eval/eval_grid.h"
#include "engine/eval/eval_procs.h"
#include "engine/eval/to_string.h"
#include "eval_test_util.h"

namespace vantrel::evaltest {
namespace {

// A cell counts as filled when its result type is not ltUnknown; the comparison yields 0 or 1 and
// is added straight to the count. It reads the table itself and not the GETEVALRES hook, so
// op_Addr counts as 0 even though the hook answers ltPointer for it.
std::size_t CountResultCells(EOperator op) {
  std::size_t n = 0;
  for (EZaroBaseType l : AllBaseTypes())
    for (EZaroBaseType r : AllBaseTypes()) n += ZAROEVALRES(op, l, r) != ltUnknown;
  return n;
}

// Pins the number of result types per operator, so a promotion rule that gains or loses a pair
// shows up under the operator it touches. A deliberate change of the rules has to update this map,
// the total below and the matching totals in the procedure table tests.
TEST(ResultTable, CellsPerOperator) {
  const std::map<EOperator, std::size_t> expected = {
      {op_cmp_Equal, 239}, {op_cmp_NotEqual, 239}, {op_cmp_GreaterThan, 228}, {op_cmp_LessThan, 228},
      {op_cmp_GreaterThanOrEqual, 230}, {op_cmp_LessThanOrEqual, 230}, {op_Plus, 245}, {op_Minus, 179},
      {op_Multiply, 171}, {op_Divide, 169}, {op_Power, 169}, {op_Assign, 210}, {op_AND, 97}, {op_OR, 97},
      {op_XOR, 97}, {op_DIV, 81}, {op_MOD, 81}, {op_SHL, 81}, {op_SHR, 81}, {op_IN, 24}, {op_NOT, 13},
      {op_UnaryMinus, 13}};
  std::size_t total = 0;
  for (EOperator op : AllOperators()) {
    auto it = expected.find(op);
    // An operator missing from the map must have no cell at all, so a new operator with result
    // types fails here until it is given a count.
    const std::size_t want = it == expected.end() ? 0 : it->second;
    EXPECT_EQ(CountResultCells(op), want) << ZaroOperatorToString(op);
    total += CountResultCells(op);
  }
  // The sum of the map. The procedure table fills 3206 cells, four more, because four cells hold a
  // procedure but no result type.
  EXPECT_EQ(total, 3202u);
}

TEST(ResultTable, RecordUnionAndStaticArrayAppearNowhere) {
  for (EOperator op : AllOperators())
    for (EZaroBaseType l : AllBaseTypes())
      for (EZaroBaseType r : AllBaseTypes()) {
        // For op_Assign the left index is the destination type and the right index the source
        // type; for the other binary operators they are the operand types in written order.
        const EZaroBaseType res = ZAROEVALRES(op, l, r);
        if (res == ltUnknown) continue;
        for (EZaroBaseType t : {ltRecord, ltUnion, ltStaticArray}) {
          EXPECT_NE(l, t);
          EXPECT_NE(r, t);
          EXPECT_NE(res, t);
        }
        // ltUnknown only as the right index of the unary operators.
        EXPECT_NE(l, ltUnknown);
        // Checked in both directions: a filled cell under a right ltUnknown must belong to a unary
        // operator, and a filled cell of a unary operator must lie under a right ltUnknown.
        if (r == ltUnknown) {
          EXPECT_TRUE(op == op_NOT || op == op_UnaryMinus);
        }
        if (op == op_NOT || op == op_UnaryMinus) {
          EXPECT_EQ(r, ltUnknown);
        }
      }
}

// One expected cell of the result table. A result of ltUnknown states that the combination has no
// result type, and r is ltUnknown for the unary operators.
struct SpotCell {
  EOperator op;
  EZaroBaseType l, r, result;
};

// Samples the promotion rules where neighbouring cells differ. UInt8 + UInt8 gives UInt32 but
// UInt8 - UInt8 gives Int32, which can hold a negative difference. Several pairs appear in both
// orders because the table is not symmetric: Pointer + Int32 gives Pointer, Int32 + Pointer has no
// result type, and AnsiString = Variant is present while Variant = AnsiString is not.
TEST(ResultTable, SpotCells) {
  const SpotCell cells[] = {
      {op_Plus, ltUInt8, ltUInt8, ltUInt32},
      {op_Minus, ltUInt8, ltUInt8, ltInt32},
      {op_Multiply, ltUInt32, ltInt8, ltInt64},
      {op_Plus, ltInt8, ltUInt64, ltUInt64},
      {op_Plus, ltUInt64, ltInt64, ltInt64},
      {op_DIV, ltUInt8, ltUInt8, ltInt32},
      {op_DIV, ltUInt32, ltUInt8, ltUInt32},
      {op_DIV, ltInt32, ltUInt32, ltInt64},
      {op_MOD, ltUInt8, ltUInt8, ltInt32},
      {op_MOD, ltUInt32, ltUInt8, ltUInt32},
      {op_MOD, ltInt32, ltUInt32, ltInt64},
      {op_AND, ltUInt8, ltInt8, ltUInt8},
      {op_AND, ltUInt64, ltInt64, ltInt64},
      {op_OR, ltUInt8, ltInt8, ltInt32},
      {op_XOR, ltInt8, ltInt16, ltInt16},
      {op_SHL, ltUInt8, ltInt64, ltUInt32},
      {op_SHR, ltInt16, ltUInt8, ltInt32},
      {op_Power, ltInt8, ltUInt32, ltInt64},
      {op_Power, ltInt16, ltUInt32, ltInt64},
      {op_Power, ltInt32, ltUInt32, ltInt64},
      {op_Power, ltUInt8, ltInt8, ltExtended},
      {op_Power, ltUInt64, ltInt64, ltExtended},
      {op_Divide, ltInt32, ltInt32, ltExtended},
      {op_Divide, ltSingle, ltInt64, ltSingle},
      {op_Plus, ltDouble, ltCurrency, ltCurrency},
      {op_Plus, ltSingle, ltDouble, ltDouble},
      {op_UnaryMinus, ltUInt32, ltUnknown, ltInt64},
      {op_UnaryMinus, ltUInt64, ltUnknown, ltUInt64},
      {op_NOT, ltBoolean, ltUnknown, ltBoolean},
      {op_Assign, ltInt32, ltDouble, ltUnknown},
      {op_Assign, ltDouble, ltInt32, ltDouble},
      {op_Assign, ltAnsiChar, ltAnsiString, ltUnknown},
      {op_Assign, ltAnsiString, ltAnsiChar, ltAnsiString},
      {op_cmp_Equal, ltAnsiString, ltVariant, ltLongBool},
      {op_cmp_Equal, ltVariant, ltAnsiString, ltUnknown},
      {op_cmp_LessThan, ltShortString, ltVariant, ltLongBool},
      {op_cmp_LessThan, ltSmallSet, ltSmallSet, ltUnknown},
      {op_cmp_LessThanOrEqual, ltSmallSet, ltSmallSet, ltLongBool},
      {op_cmp_Equal, ltDynArray, ltScriptMethod, ltUnknown},
      {op_IN, ltAnsiChar, ltSmallSet, ltLongBool},
      {op_IN, ltAnsiChar, ltLargeSet, ltLongBool},
      {op_IN, ltSmallEnum, ltLargeSet, ltUnknown},
      {op_IN, ltByteBool, ltSmallSet, ltUnknown},
      {op_Plus, ltPointer, ltInt32, ltPointer},
      {op_Plus, ltInt32, ltPointer, ltUnknown},
      {op_Minus, ltPointer, ltPointer, ltUnknown},
      {op_Plus, ltWideChar, ltAnsiString, ltUnicodeString},
      {op_Plus, ltShortString, ltShortString, ltShortString},
      {op_Plus, ltShortString, ltAnsiChar, ltAnsiString},
      {op_Plus, ltWideString, ltUnicodeString, ltWideString},
      {op_Plus, ltUnicodeString, ltWideString, ltUnicodeString},
      {op_Plus, ltAnsiChar, ltAnsiChar, ltAnsiString},
  };
  for (const SpotCell& c : cells)
    EXPECT_EQ(ZAROEVALRES(c.op, c.l, c.r), c.result)
        << ZaroOperatorToString(c.op) << " " << ZaroTypeToString(c.l) << " " << ZaroTypeToString(c.r);
}

// Sweeps the empty side of the unary operators, so a rule that also filled a binary cell for them
// would be caught whatever its two types are.
TEST(ResultTable, UnaryOperatorsOnlyUnderUnknown) {
  for (EZaroBaseType l : AllBaseTypes())
    for (EZaroBaseType r : AllBaseTypes())
      if (r != ltUnknown) {
        EXPECT_EQ(ZAROEVALRES(op_NOT, l, r), ltUnknown);
        EXPECT_EQ(ZAROEVALRES(op_UnaryMinus, l, r), ltUnknown);
      }
}

// The hooks answer op_Addr and op_Deref before any table lookup: the table cell is ltUnknown while
// the hook gives ltPointer. For op_Deref the hook returns a procedure but no result type, since
// the type pair alone does not tell what the pointer refers to.
TEST(Hooks, AddrAndDerefForEveryPair) {
  for (EZaroBaseType l : AllBaseTypes())
    for (EZaroBaseType r : AllBaseTypes()) {
      EXPECT_EQ(ZAROEVALRES(op_Addr, l, r), ltUnknown);
      EXPECT_EQ(GETEVALRES(op_Addr, l, r), ltPointer);
      EXPECT_EQ(GETEVALRES(op_Deref, l, r), ltUnknown);
      EXPECT_EQ(GETEVALPROC(op_Addr, l, r), &ZREADDR);
      EXPECT_EQ(GETEVALPROC(op_Deref, l, r), &ZREDEREF);
    }
}

// Both procedures write one pointer to Dest and take their operand at Left, with null passed as
// Right. ZREADDR stores the Left argument itself; ZREDEREF stores the pointer found in the memory
// at Left and does not follow it, which is why the made-up address 0x1234 can be used here.
TEST(Hooks, AddrStoresTheAddressDerefThePointer) {
  int target = 0;
  void* dest = nullptr;
  ZREADDR(&dest, &target, nullptr);
  EXPECT_EQ(dest, &target);

  void* var = reinterpret_cast<void*>(uintptr_t{0x1234});
  void* out = nullptr;
  ZREDEREF(&out, &var, nullptr);
  EXPECT_EQ(out, var);
  var = nullptr;
  // A non-null start value makes the next check meaningful: out can become null only if ZREDEREF
  // really copies the null pointer.
  out = reinterpret_cast<void*>(uintptr_t{1});
  ZREDEREF(&out, &var, nullptr);
  EXPECT_EQ(out, nullptr);
}

EZaroBaseType AlwaysDouble(EOperator, EZaroBaseType, EZaroBaseType) { return ltDouble; }
TZaroEvalProc AlwaysAddr(EOperator, EZaroBaseType, EZaroBaseType) { return &ZREADDR; }

// The hooks are process-wide variables which other tests read too, so the saved values have to go
// back before the test ends. The checks in between are EXPECT and not ASSERT, because a fatal
// failure would return early and leave the replacements installed.
TEST(Hooks, StaticDefaultsReplaceableAndRestorable) {
  // The defaults are static initial values, not set by start-up code.
  EXPECT_EQ(GETEVALRES, &ZAROEVAL_GETRES);
  EXPECT_EQ(GETEVALPROC, &ZAROEVAL_GETPROC);
  const TGetEvalRes old_res = GETEVALRES;
  const TGetEvalProc old_proc = GETEVALPROC;
  GETEVALRES = &AlwaysDouble;
  GETEVALPROC = &AlwaysAddr;
  EXPECT_EQ(GETEVALRES(op_Plus, ltUInt8, ltUInt8), ltDouble);
  EXPECT_EQ(GETEVALPROC(op_Plus, ltUInt8, ltUInt8), &ZREADDR);
  GETEVALRES = old_res;
  GETEVALPROC = old_proc;
  // With the defaults back, the answers come from the tables again: UInt8 + UInt8 is UInt32 and no
  // longer the ltDouble of the replacement.
  EXPECT_EQ(GETEVALRES(op_Plus, ltUInt8, ltUInt8), ltUInt32);
  EXPECT_EQ(GETEVALPROC(op_Plus, ltUInt32, ltUInt32), ZAROEVALARR(op_Plus, ltUInt32, ltUInt32));
}

// A procedure is valid when it is neither null nor the ZAROEVAL_ERROR marker. The casts choose
// between the procedure pointer form and the untyped pointer form of the check, as a bare nullptr
// would fit both.
TEST(ErrorMarker, ValidityAndMessage) {
  EXPECT_FALSE(VALIDEVALFUNCTION(static_cast<TZaroEvalProc>(nullptr)));
  EXPECT_FALSE(VALIDEVALFUNCTION(static_cast<const void*>(nullptr)));
  EXPECT_FALSE(VALIDEVALFUNCTION(&ZAROEVAL_ERROR));
  EXPECT_FALSE(VALIDEVALFUNCTION(reinterpret_cast<const void*>(&ZAROEVAL_ERROR)));
  EXPECT_TRUE(VALIDEVALFUNCTION(&ZREINT32_ADD_INT32));
  EXPECT_TRUE(VALIDEVALFUNCTION(reinterpret_cast<const void*>(&ZREINT32_ADD_INT32)));
  EXPECT_EQ(ZAROEVALERRORPROC, &ZAROEVAL_ERROR);
  // Written as try and catch because the message is checked as well as the exception type. The
  // marker throws before it touches its operands, so three null pointers are enough.
  try {
    ZAROEVAL_ERROR(nullptr, nullptr, nullptr);
    FAIL() << "ZAROEVAL_ERROR returned";
  } catch (const zrException& e) {
    EXPECT_EQ(e.Message(), "Invalid evaluation");
  }
}

// Empty cells hold the address of ZAROEVAL_ERROR and not null. Calling an empty cell therefore
// raises an exception, and the tests here recognise emptiness by comparing with that address.
TEST(ProcedureTable, OperatorsWithoutProceduresAndNoNilCell) {
  for (EOperator op : {op_Unknown, op_cmp_EqualToo, op_Addr, op_AssignDiv, op_AssignMinus, op_AssignMul,
                       op_AssignPlus, op_Deref, op_IS, op_UnaryPlus})
    for (EZaroBaseType l : AllBaseTypes())
      for (EZaroBaseType r : AllBaseTypes()) EXPECT_EQ(ZAROEVALARR(op, l, r), &ZAROEVAL_ERROR);
  // ASSERT stops at the first null cell; a table that was never cleared could otherwise print one
  // failure per cell.
  for (TZaroEvalProc p : ZAROEVALARR.Cells) ASSERT_NE(p, nullptr);
}

// One expected cell of the procedure table, given by the procedure's name so that a mismatch
// prints readable text. The name ZAROEVAL_ERROR stands for an empty cell.
struct Placement {
  EOperator op;
  EZaroBaseType l, r;
  const char* name;
};

// Mixes cells whose procedure is named after their own types with cells that borrow one. Int16
// from Variant has its own ZREINT16_ASGN_VARIANT, whereas WideChar in LargeSet runs
// ZREUINT16_IN_LSET and Boolean and WordBool runs ZREBBOOL_AND_WBOOL. The ZAROEVAL_ERROR rows pin
// directions that must stay empty, such as Int32 from Double.
TEST(ProcedureTable, PlacementByNameAndAliases) {
  const Placement cells[] = {
      {op_Assign, ltDouble, ltInt32, "ZREDOUBLE_ASGN_INT32"},
      {op_Assign, ltInt32, ltDouble, "ZAROEVAL_ERROR"},
      {op_Plus, ltPointer, ltInt16, "ZREPOINTER_ADD_INT16"},
      {op_Plus, ltInt16, ltPointer, "ZAROEVAL_ERROR"},
      {op_cmp_LessThanOrEqual, ltSmallSet, ltSmallSet, "ZRESSET_LTE_SSET"},
      {op_cmp_LessThan, ltSmallSet, ltSmallSet, "ZAROEVAL_ERROR"},
      {op_IN, ltWideChar, ltLargeSet, "ZREUINT16_IN_LSET"},
      {op_IN, ltSmallEnum, ltLargeSet, "ZAROEVAL_ERROR"},
      {op_AND, ltBoolean, ltWordBool, "ZREBBOOL_AND_WBOOL"},
      {op_AND, ltByteBool, ltWordBool, "ZREBBOOL_AND_WBOOL"},
      {op_Assign, ltBoolean, ltBoolean, "ZREEBOOL_ASGN_BBOOL"},
      {op_Assign, ltLongBool, ltBoolean, "ZRELBOOL_ASGN_BBOOL"},
      {op_cmp_Equal, ltDynArray, ltPointer, "ZREPOINTER_EQ_POINTER"},
      {op_cmp_NotEqual, ltImportedMethod, ltImportedMethod, "ZREPOINTER_NEQ_POINTER"},
      {op_Assign, ltImportedMethod, ltPointer, "ZREPOINTER_ASGN_POINTER"},
      {op_Assign, ltDynArray, ltPointer, "ZAROEVAL_ERROR"},
      {op_Assign, ltAnsiChar, ltWideChar, "ZREUINT8_ASGN_UINT16"},
      {op_Assign, ltWideChar, ltAnsiChar, "ZREUINT16_ASGN_UINT8"},
      {op_Plus, ltSmallSet, ltAnsiChar, "ZRESSET_ADD_UINT8"},
      {op_IN, ltBoolean, ltSmallSet, "ZREUINT8_IN_SSET"},
      {op_Assign, ltDynArray, ltDynArray, "ZREDYNARRAY_ASGN_DYNARRAY"},
      {op_Dot, ltUnknown, ltPointer, "ZRETMETHOD_DOT"},
      {op_Index, ltUnknown, ltPointer, "ZRETMETHOD_IDX"},
      {op_NOT, ltInt64, ltUnknown, "ZREINT64_NOT"},
      {op_UnaryMinus, ltCurrency, ltUnknown, "ZRECURRENCY_UMIN"},
      {op_cmp_LessThan, ltAnsiChar, ltWideChar, "ZREUINT8_LT_UINT16"},
      {op_Plus, ltAnsiChar, ltAnsiChar, "ZREACHAR_ADD_ACHAR"},
      {op_Assign, ltVariant, ltBoolean, "ZREVARIANT_ASGN_BBOOL"},
      {op_Assign, ltVariant, ltByteBool, "ZREVARIANT_ASGN_BBOOL"},
      {op_cmp_Equal, ltAnsiString, ltVariant, "ZREASTRING_EQ_VARIANT"},
      {op_cmp_Equal, ltVariant, ltAnsiString, "ZAROEVAL_ERROR"},
      {op_Plus, ltVariant, ltAnsiString, "ZAROEVAL_ERROR"},
      {op_Assign, ltShortString, ltUInt8, "ZRESSTRING_ASGN_SSTRING_UINT8"},
      {op_cmp_GreaterThanOrEqual, ltCurrency, ltSingle, "ZRECURRENCY_GTEQ_SINGLE"},
      {op_cmp_LessThanOrEqual, ltVariant, ltExtended, "ZREVARIANT_LTEQ_EXTENDED"},
      {op_cmp_LessThanOrEqual, ltShortString, ltVariant, "ZRESSTRING_LTE_VARIANT"},
      {op_cmp_NotEqual, ltWideChar, ltAnsiString, "ZREWCHAR_NEQ_ASTRING"},
      {op_cmp_Equal, ltAnsiChar, ltAnsiChar, "ZREUINT8_EQ_UINT8"},
      {op_Assign, ltAnsiChar, ltVariant, "ZREACHAR_ASGN_VARIANT"},
      {op_Assign, ltAnsiChar, ltAnsiString, "ZAROEVAL_ERROR"},
      {op_Assign, ltBoolean, ltVariant, "ZREEBOOL_ASGN_VARIANT"},
      {op_Assign, ltInt16, ltVariant, "ZREINT16_ASGN_VARIANT"},
      {op_Power, ltVariant, ltUInt64, "ZREVARIANT_POW_UINT64"},
      {op_DIV, ltInt8, ltVariant, "ZREINT8_IDIV_VARIANT"},
      {op_DIV, ltDouble, ltVariant, "ZAROEVAL_ERROR"},
      {op_NOT, ltVariant, ltUnknown, "ZREVARIANT_NOT"},
      {op_UnaryMinus, ltVariant, ltUnknown, "ZREVARIANT_UMIN"},
      {op_Plus, ltWideString, ltUnicodeString, "ZREWSTRING_ADD_USTRING"},
  };
  for (const Placement& c : cells)
    EXPECT_EQ(CellProcName(c.op, c.l, c.r), c.name)
        << ZaroOperatorToString(c.op) << " " << ZaroTypeToString(c.l) << " " << ZaroTypeToString(c.r);
  // These cells have a procedure although the hook knows no result type for them, so a caller
  // cannot use ltUnknown alone as proof that a combination is unsupported. The fourth such cell,
  // ShortString assigned from UInt8, is covered by AgreesWithResultTable.
  for (const auto& [op, l, r] : {std::tuple{op_Assign, ltDynArray, ltDynArray}, std::tuple{op_Dot, ltUnknown, ltPointer},
                                 std::tuple{op_Index, ltUnknown, ltPointer}})
    EXPECT_EQ(GETEVALRES(op, l, r), ltUnknown);
}

TEST(ProcedureTable, CountsOfTheFullGrid) {
  // 3,083 procedures by name and 123 alias copies.
  std::size_t procs = 0;
  // The family counts must add up to what EvalProcCount reports, so neither figure can drift from
  // the other unnoticed.
  for (const TEvalFamily& f : EvalFamilies()) procs += f.Count;
  EXPECT_EQ(procs, EvalProcCount());
  EXPECT_EQ(procs, 3083u);

  std::size_t filled = 0, by_name = 0, copies = 0;
  std::map<TZaroEvalProc, int> uses;
  for (EOperator op : AllOperators())
    for (EZaroBaseType l : AllBaseTypes())
      for (EZaroBaseType r : AllBaseTypes()) {
        const TZaroEvalProc p = ZAROEVALARR(op, l, r);
        if (p == &ZAROEVAL_ERROR) continue;
        ++filled;
        ++uses[p];
        // The lookup goes by address and gives the row of the procedure's home cell. In an alias
        // cell that row names other types than the cell does, which is how the two kinds are told
        // apart below.
        const TEvalProcInfo* info = EvalProcInfo(p);
        ASSERT_NE(info, nullptr) << "a cell holds a procedure the name table does not know";
        // A cell is placed by name when operator, left and right type all match the row. WideChar
        // in LargeSet holds the procedure of UInt16 in LargeSet, so there it counts as a copy.
        if (info->Op == op && info->Left == l && info->Right == r) ++by_name;
        else ++copies;
      }
  // 3083 procedures in their own cells plus 123 copies make 3206 filled cells.
  EXPECT_EQ(filled, 3206u);
  EXPECT_EQ(by_name, 3083u);
  EXPECT_EQ(copies, 123u);
  // Every procedure of the name table stands in its own cell.
  for (const TEvalFamily& f : EvalFamilies())
    for (const TEvalProcInfo& p : f.Rows()) {
      EXPECT_EQ(ZAROEVALARR(p.Op, p.Left, p.Right), p.Proc()) << p.Name();
      // Indexing the map creates a zero entry for a procedure that was not met in the sweep, so a
      // missing one fails this check instead of throwing.
      EXPECT_GE(uses[p.Proc()], 1) << p.Name();
    }
}

// Compares the alias list with the finished table. It catches a source cell that was filled or
// changed after its copy was taken, because the two cells would then differ.
TEST(ProcedureTable, AliasCopiesTakeTheirSources) {
  EXPECT_EQ(EvalAliases().size(), 123u);
  std::size_t present = 0;
  for (const TEvalAlias& a : EvalAliases()) {
    const TZaroEvalProc src = ZAROEVALARR(a.Op, a.SrcLeft, a.SrcRight);
    const TZaroEvalProc dst = ZAROEVALARR(a.Op, a.DestLeft, a.DestRight);
    // This equality also holds when both cells are empty, so it proves little alone; the count of
    // present sources at the end rules that case out.
    EXPECT_EQ(dst, src);
    if (src != &ZAROEVAL_ERROR) {
      ++present;
      // A source is a procedure placed by name, never another copy.
      const TEvalProcInfo* info = EvalProcInfo(src);
      ASSERT_NE(info, nullptr);
      // Without this, chains of copies would be possible and the outcome would depend on the order
      // in which the aliases are applied.
      EXPECT_TRUE(info->Op == a.Op && info->Left == a.SrcLeft && info->Right == a.SrcRight);
    }
  }
  EXPECT_EQ(present, 123u);
}

// Names and addresses must both be unique, since the table is searched either way. If two
// procedures shared an address, EvalProcInfo could report the wrong operator and types, and the
// split into named cells and copies would no longer hold.
TEST(ProcedureTable, NameTableIsExact) {
  std::set<std::string> names;
  std::set<TZaroEvalProc> addresses;
  for (const TEvalFamily& f : EvalFamilies())
    for (const TEvalProcInfo& p : f.Rows()) {
      EXPECT_TRUE(names.insert(p.Name()).second) << "duplicate name " << p.Name();
      EXPECT_TRUE(addresses.insert(p.Proc()).second) << "two names share the address of " << p.Name();
      // Compares row addresses, not contents: the search by name has to return the very row it is
      // listed under.
      EXPECT_EQ(EvalProcByName(p.Name()), &p);
      EXPECT_STREQ(EvalProcName(p.Proc()), p.Name());
      // DestSize is the number of bytes the procedure writes. The tests below use it to check
      // widths and to size the destination where no result type exists, so zero would make them
      // meaningless.
      EXPECT_GT(p.DestSize, 0) << p.Name();
    }
  EXPECT_EQ(EvalProcByName("ZREINT32_ADD_INT32")->Proc(), &ZREINT32_ADD_INT32);
  EXPECT_EQ(EvalProcByName("ZRENOTHING"), nullptr);
  // The marker and the two hook procedures have names as well, although they fill no cell of the
  // grid; CellProcName results such as ZAROEVAL_ERROR can then be compared as text.
  EXPECT_STREQ(EvalProcName(&ZAROEVAL_ERROR), "ZAROEVAL_ERROR");
  EXPECT_STREQ(EvalProcName(&ZREADDR), "ZREADDR");
  EXPECT_STREQ(EvalProcName(&ZREDEREF), "ZREDEREF");
}

// Every filled cell has a result type (but the fixed-lookup cells), and it is
// the type the procedure says it writes: the result table (filled from the
// promotion rules) and the procedure templates (from the per-pair tables)
// agree.
TEST(ProcedureTable, AgreesWithResultTable) {
  // The four cells with a procedure but no result type. They are listed one by one so that a fifth
  // would fail as a disagreement instead of being accepted.
  const std::set<std::tuple<EOperator, EZaroBaseType, EZaroBaseType>> fixed = {
      {op_Assign, ltShortString, ltUInt8}, {op_Assign, ltDynArray, ltDynArray},
      {op_Dot, ltUnknown, ltPointer}, {op_Index, ltUnknown, ltPointer}};
  for (EOperator op : AllOperators())
    for (EZaroBaseType l : AllBaseTypes())
      for (EZaroBaseType r : AllBaseTypes()) {
        const TZaroEvalProc p = ZAROEVALARR(op, l, r);
        if (p == &ZAROEVAL_ERROR) continue;
        const TEvalProcInfo* info = EvalProcInfo(p);
        ASSERT_NE(info, nullptr);
        const EZaroBaseType res = ZAROEVALRES(op, l, r);
        if (fixed.count({op, l, r})) {
          EXPECT_EQ(res, ltUnknown);
          continue;
        }
        EXPECT_NE(res, ltUnknown) << info->Name();
        // An alias writes what its source writes: for assignments the
        // destination kind (same width), elsewhere the very same type.
        if (op == op_Assign) {
          // Only widths are compared for assignments. AnsiChar from WideChar runs
          // ZREUINT8_ASGN_UINT16: the cell's result type is AnsiChar, the procedure is written for
          // UInt8, and both are one byte wide.
          EXPECT_EQ(ZaroTypeSize[res], info->DestSize) << info->Name() << " in " << ZaroTypeToString(l);
        } else {
          // Outside assignments a copy has to give exactly the source's type. AnsiChar < WideChar
          // runs ZREUINT8_LT_UINT16, and both the cell and the procedure say LongBool.
          EXPECT_EQ(res, info->Result) << info->Name();
        }
      }
}

// The coverage of the procedures by name: every row its count, and every
// procedure in exactly one row.
TEST(ProcedureTable, CoverageRows) {
  using Pred = std::function<bool(EZaroBaseType)>;
  // The twelve numeric types and Variant, hence 13 x 13 pairs for each operator in the rows that
  // use it on both sides.
  const auto num13 = [](EZaroBaseType t) { return eval::IsNumericType(t) || t == ltVariant; };
  // The eight integer types and Variant. Seven operators over 9 x 9 pairs give the 567 procedures
  // of the integer row.
  const auto int9 = [](EZaroBaseType t) { return eval::IsIntegerType(t) || t == ltVariant; };
  // ltBoolean is left out because its comparisons and logic reuse the ByteBool procedures as alias
  // copies. Only NOT and assignment have procedures of their own for it, and those rows use
  // IsBooleanType.
  const auto bool3 = [](EZaroBaseType t) { return t == ltByteBool || t == ltWordBool || t == ltLongBool; };
  const auto text = [](EZaroBaseType t) { return eval::IsTextType(t); };
  const auto text_v = [](EZaroBaseType t) { return eval::IsTextType(t) || t == ltVariant; };
  const auto none = [](EZaroBaseType t) { return t == ltUnknown; };
  const std::set<EOperator> cmp = {op_cmp_Equal, op_cmp_NotEqual, op_cmp_LessThan, op_cmp_GreaterThan,
                                   op_cmp_LessThanOrEqual, op_cmp_GreaterThanOrEqual};
  // Two variants of the comparison set: one with the logical operators for pairs of booleans (9
  // operators x 9 pairs = 81), one with assignment for pointer pairs (7 x 1).
  std::set<EOperator> cmp_logic = cmp, cmp_asgn = cmp;
  cmp_logic.insert({op_AND, op_OR, op_XOR});
  cmp_asgn.insert(op_Assign);
  // One block of the grid: a set of operators, a test on the type pair and the number of
  // procedures expected there. The counts of the 24 rows add up to 3083.
  struct CoverageRow {
    std::set<EOperator> ops;
    std::function<bool(EZaroBaseType, EZaroBaseType)> pair;
    std::size_t count;
  };
  // Joins a left and a right test into one test on the pair. Both are captured by value, because
  // the returned function is kept in the rows long after the arguments are gone.
  const auto both = [](Pred l, Pred r) {
    return std::function<bool(EZaroBaseType, EZaroBaseType)>([l, r](EZaroBaseType a, EZaroBaseType b) {
      return l(a) && r(b);
    });
  };
  const auto is = [](EZaroBaseType want) {
    return [want](EZaroBaseType t) { return t == want; };
  };
  // The counts follow from operators times pairs. Six comparisons over 13 x 13 pairs give 1014.
  // Text comparisons take 6 left types by 7 right types less the 4 pairs of two characters, which
  // run integer procedures as copies: 38 x 6 = 228.
  const std::vector<CoverageRow> rows = {
      {cmp, both(num13, num13), 1014},
      {{op_Plus, op_Minus, op_Multiply, op_Divide, op_Power}, both(num13, num13), 845},
      {{op_UnaryMinus}, both(num13, none), 13},
      {{op_AND, op_OR, op_XOR, op_DIV, op_MOD, op_SHL, op_SHR}, both(int9, int9), 567},
      {{op_NOT}, both(int9, none), 9},
      {{op_Assign}, both(eval::IsIntegerType, int9), 72},
      {{op_Assign}, both(eval::IsRealType, num13), 52},
      {{op_Assign},
       both([](EZaroBaseType t) { return t == ltVariant; },
            [](EZaroBaseType t) {
              return eval::IsNumericType(t) || t == ltVariant || t == ltByteBool || t == ltWordBool ||
                     t == ltLongBool || eval::IsTextType(t);
            }),
       22},
      {cmp_logic, both(bool3, bool3), 81},
      {{op_NOT}, both(eval::IsBooleanType, none), 4},
      {{op_Assign}, both(eval::IsBooleanType, [](EZaroBaseType t) { return t == ltByteBool || t == ltWordBool ||
                                                                           t == ltLongBool || t == ltVariant; }),
       16},
      {cmp, [&](EZaroBaseType l, EZaroBaseType r) { return text(l) && text_v(r) && !(eval::IsCharType(l) && eval::IsCharType(r)); },
       228},
      {{op_Plus}, both(text, text_v), 42},
      {{op_Assign}, both(eval::IsStringType, text_v), 28},
      {{op_Assign}, both(is(ltShortString), is(ltUInt8)), 1},
      {{op_Assign}, both(eval::IsCharType, is(ltVariant)), 2},
      {cmp_asgn, both(is(ltPointer), is(ltPointer)), 7},
      {{op_Plus, op_Minus}, both(is(ltPointer), eval::IsIntegerType), 16},
      {{op_Assign}, both(is(ltDynArray), is(ltDynArray)), 1},
      {{op_Dot, op_Index}, both(is(ltUnknown), is(ltPointer)), 2},
      {{op_cmp_Equal, op_cmp_NotEqual, op_Assign},
       [](EZaroBaseType l, EZaroBaseType r) {
         return (l == ltPointer && r == ltScriptMethod) ||
                (l == ltScriptMethod && (r == ltPointer || r == ltScriptMethod));
       },
       9},
      {{op_cmp_Equal, op_cmp_NotEqual, op_cmp_GreaterThanOrEqual, op_cmp_LessThanOrEqual, op_Assign, op_Plus,
        op_Minus, op_Multiply},
       [](EZaroBaseType l, EZaroBaseType r) { return eval::IsSetType(l) && r == l; }, 16},
      {{op_IN},
       [](EZaroBaseType l, EZaroBaseType r) {
         // Eight integer types with two set types make 16 pairs, and each enum type with the set
         // of its own size adds one, giving 18. SmallEnum in LargeSet is therefore not covered.
         return (eval::IsIntegerType(l) && eval::IsSetType(r)) || (l == ltSmallEnum && r == ltSmallSet) ||
                (l == ltLargeEnum && r == ltLargeSet);
       },
       18},
      {{op_Plus},
       [](EZaroBaseType l, EZaroBaseType r) {
         return (eval::IsSetType(l) && eval::IsIntegerType(r)) || (l == ltSmallSet && r == ltSmallEnum) ||
                (l == ltLargeSet && r == ltLargeEnum);
       },
       18},
  };
  ASSERT_EQ(rows.size(), 24u);
  std::vector<std::size_t> counts(rows.size(), 0);
  for (const TEvalFamily& f : EvalFamilies())
    for (const TEvalProcInfo& p : f.Rows()) {
      int matches = 0;
      // Does not stop at the first hit, so overlapping rows show up as two matches. Exactly one
      // match per procedure means that the rows neither overlap nor leave a gap.
      for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].ops.count(p.Op) && rows[i].pair(p.Left, p.Right)) ++counts[i], ++matches;
      EXPECT_EQ(matches, 1) << p.Name();
    }
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(counts[i], rows[i].count) << "coverage row " << i + 1;
}

// A result type exactly where a procedure is (but the four cells of fixed
// lookups), and the result types of the operator kinds.
TEST(ProcedureTable, ResultTypeExactlyWhereAProcedureIs) {
  const std::set<std::tuple<EOperator, EZaroBaseType, EZaroBaseType>> fixed = {
      {op_Assign, ltShortString, ltUInt8}, {op_Assign, ltDynArray, ltDynArray},
      {op_Dot, ltUnknown, ltPointer}, {op_Index, ltUnknown, ltPointer}};
  std::size_t with_result = 0;
  for (EOperator op : AllOperators())
    for (EZaroBaseType l : AllBaseTypes())
      for (EZaroBaseType r : AllBaseTypes()) {
        // Presence is read from the procedure table and the type from the result table. The two
        // are filled separately, so outside the four fixed cells this comparison keeps them in
        // step.
        const bool proc = ZAROEVALARR(op, l, r) != &ZAROEVAL_ERROR;
        const EZaroBaseType res = ZAROEVALRES(op, l, r);
        if (fixed.count({op, l, r})) {
          EXPECT_TRUE(proc);
          EXPECT_EQ(res, ltUnknown);
          continue;
        }
        EXPECT_EQ(proc, res != ltUnknown) << CellProcName(op, l, r) << " " << ZaroOperatorToString(op) << " "
                                          << ZaroTypeToString(l) << " " << ZaroTypeToString(r);
        if (res == ltUnknown) continue;
        ++with_result;
        // The left type is enough to tell boolean logic from integer logic. Integers keep an
        // integer result, such as UInt8 AND Int8 giving UInt8, so the LongBool rule must not reach
        // them.
        const bool boolean_logic = (op == op_AND || op == op_OR || op == op_XOR) && eval::IsBooleanType(l);
        // Depends on the order of EOperator: an operator up to op_cmp_NotEqual that has a result
        // type is taken for a comparison. Moving an arithmetic operator in front of it would make
        // this check fail.
        if (op <= op_cmp_NotEqual || op == op_IN || boolean_logic) {
          EXPECT_EQ(res, ltLongBool);
        }
        if (op == op_Assign) {
          // The result of an assignment is the destination's type, which is the left index,
          // whatever the source was.
          EXPECT_EQ(res, l);
        }
        if (op == op_NOT) {
          // NOT does not promote, so Boolean stays Boolean. Unary minus is not held to this rule,
          // since it turns UInt32 into Int64.
          EXPECT_EQ(res, l);
        }
      }
  EXPECT_EQ(with_result, 3202u);
}

// Every cell's procedure, run over sample operands of its types (empty
// strings and Variants at a managed Dest), writes nothing beyond the size of
// the cell's result type.
TEST(ProcedureTable, EveryCellWritesWithinItsResultType) {
  std::size_t cells = 0, runs = 0;
  for (EOperator op : AllOperators())
    for (EZaroBaseType l : AllBaseTypes())
      for (EZaroBaseType r : AllBaseTypes()) {
        const TZaroEvalProc proc = ZAROEVALARR(op, l, r);
        if (proc == &ZAROEVAL_ERROR) continue;
        ++cells;
        const TEvalProcInfo* info = EvalProcInfo(proc);
        ASSERT_NE(info, nullptr);
        // Not const, because the ShortString cell below has no entry in the result table and needs
        // its type filled in by hand.
        EZaroBaseType res = ZAROEVALRES(op, l, r);
        // This op_Assign cell does not follow the usual layout: its procedure takes a ShortString
        // at Left and a UInt8 at Right, so it is run with two real operands and treated as writing
        // a ShortString.
        const bool max_length = op == op_Assign && l == ltShortString && r == ltUInt8;
        if (max_length) res = ltShortString;
        // Where the result table has no type, as for DynArray assignment, op_Dot and op_Index, the
        // size the procedure declares is the limit. Everywhere else the limit is the size of the
        // cell's result type.
        const std::size_t size =
            res == ltUnknown ? static_cast<std::size_t>(info->DestSize) : static_cast<std::size_t>(ZaroTypeSize[res]);
        // An assignment reads its source (of the right type) at Left.
        const bool assignment = op == op_Assign && !max_length;
        // The right index names the source type of an assignment, but the procedure reads the
        // source at Left, so samples of r go there. Using samples of l would hand a procedure
        // memory of the wrong type and perhaps of too few bytes.
        const std::vector<Bytes> lefts = Samples(assignment ? r : l);
        // Assignments and unary operators get a single dummy byte at Right, so the inner loop runs
        // once per left sample. An empty list would skip them entirely.
        std::vector<Bytes> rights = assignment || r == ltUnknown ? std::vector<Bytes>{Bytes(1, 0)} : Samples(r);
        if (op == op_Index) rights = {Bytes(16, 0x22)};  // a TMethod record
        ASSERT_FALSE(lefts.empty()) << info->Name();
        for (const Bytes& a : lefts)
          for (const Bytes& b : rights) {
            const Outcome o = RunProc(proc, a, b, size, res);
            EXPECT_TRUE(o.canary_intact) << info->Name() << " in " << ZaroOperatorToString(op) << " "
                                         << ZaroTypeToString(l) << " " << ZaroTypeToString(r);
            ++runs;
          }
      }
  EXPECT_EQ(cells, 3206u);
  // Guards against a sweep that passes by doing nothing. Only the left samples are asserted to be
  // non-empty; if right samples went missing, their runs would silently drop out and this floor
  // would notice.
  EXPECT_GT(runs, 50000u);
}

// Folding as the type system does it: each step asks the hooks for the result
// type and the procedure and runs it on the previous step's value memory, so
// a folded constant and the run-time result are the same bytes.
TEST(ProcedureTable, FoldingChainsThroughTheHooks) {
  // A constant during folding: its type and its raw value memory. Empty bytes stand for an absent
  // right operand.
  struct Value {
    EZaroBaseType type;
    Bytes bytes;
  };
  // Result type first, because it fixes how many bytes the procedure may write; then the
  // procedure, looked up with the same operator and types. The checks are EXPECT because a fatal
  // gtest assertion returns without a value, which a lambda returning Value does not allow.
  auto fold = [](EOperator op, const Value& l, const Value& r) {
    Value out{GETEVALRES(op, l.type, r.type), {}};
    EXPECT_NE(out.type, ltUnknown);
    out.bytes.assign(static_cast<std::size_t>(ZaroTypeSize[out.type]), 0);
    const TZaroEvalProc p = GETEVALPROC(op, l.type, r.type);
    EXPECT_TRUE(VALIDEVALFUNCTION(p));
    // The unary procedures receive null at Right, taken from an operand with empty bytes.
    p(out.bytes.data(), l.bytes.data(), r.bytes.empty() ? nullptr : r.bytes.data());
    return out;
  };
  // ((UInt8 200 + UInt8 100) * Int8 -1) div Int16 7, then / Single 2, then -.
  Value v = fold(op_Plus, {ltUInt8, B<uint8_t>(200)}, {ltUInt8, B<uint8_t>(100)});
  // 200 + 100 = 300 would not fit in UInt8; the promotion to UInt32 keeps it.
  EXPECT_EQ(v.type, ltUInt32);
  v = fold(op_Multiply, v, {ltInt8, B<int8_t>(-1)});
  // UInt32 times Int8 goes to Int64, so the 300 of the step before and the sign of -1 both survive
  // and the product is -300.
  EXPECT_EQ(v.type, ltInt64);
  EXPECT_EQ(As<int64_t>(v.bytes), -300);
  v = fold(op_DIV, v, {ltInt16, B<int16_t>(7)});
  EXPECT_EQ(v.type, ltInt64);
  // -300 / 7 is about -42.86, and div cuts towards zero: -42, where rounding down would give -43.
  EXPECT_EQ(As<int64_t>(v.bytes), -42);
  v = fold(op_Divide, v, {ltSingle, B(2.0f)});
  // Single wins over Int64 in a division, so -42 / 2 is the Single -21.0 and not an Extended.
  EXPECT_EQ(v.type, ltSingle);
  EXPECT_EQ(As<float>(v.bytes), -21.0f);
  v = fold(op_UnaryMinus, v, {ltUnknown, {}});
  EXPECT_EQ(v.type, ltSingle);
  EXPECT_EQ(As<float>(v.bytes), 21.0f);
  // Into a Currency variable, and compared with a Currency constant.
  Value cur{ltCurrency, B<int64_t>(0)};
  // Assignment cannot go through fold: its cell is looked up by destination and source, while the
  // source value is passed at Left and Right is null.
  GETEVALPROC(op_Assign, ltCurrency, ltSingle)(cur.bytes.data(), v.bytes.data(), nullptr);
  // Currency is held as an Int64 count of ten-thousandths, so 21.0 becomes 21 x 10000 = 210000.
  EXPECT_EQ(As<int64_t>(cur.bytes), 210000);
  v = fold(op_Plus, cur, {ltUInt8, B<uint8_t>(2)});
  EXPECT_EQ(v.type, ltCurrency);
  // The UInt8 operand is scaled before it is added: 210000 + 2 x 10000 = 230000. Adding the raw 2
  // would give 210002.
  EXPECT_EQ(As<int64_t>(v.bytes), 230000);
}

// A cell can be written once after clearing. The second EvalPlace returns false and leaves the
// first procedure standing, which brings to light two procedures claiming the same cell.
TEST(ProcedureTable, FillerRefusesASecondWrite) {
  auto arr = std::make_unique<TZaroEvalArr>();
  // The array has to be cleared first, since clearing puts the ZAROEVAL_ERROR marker in its cells
  // and the marker is what an empty cell looks like.
  CLEAREVALARR(*arr);
  EXPECT_TRUE(EvalPlace(*arr, op_Plus, ltInt32, ltInt32, &ZREINT32_ADD_INT32));
  EXPECT_FALSE(EvalPlace(*arr, op_Plus, ltInt32, ltInt32, &ZREINT32_SUB_INT32));
  EXPECT_EQ((*arr)(op_Plus, ltInt32, ltInt32), &ZREINT32_ADD_INT32);
}

TEST(ToStringTable, EntriesSetAndNil) {
  std::set<EZaroBaseType> with_routine;
  // The types are gathered in a set, so a type listed twice would leave fewer than 24 and fail the
  // count.
  for (const TToStringEntry& e : ToStringRoutines()) {
    with_routine.insert(e.Type);
    EXPECT_EQ(ZAROTOSTRARR[e.Type], e.Routine) << e.Name;
  }
  EXPECT_EQ(with_routine.size(), 24u);
  // Names the types that must have no routine; the loop after it covers whatever type the list of
  // routines does not mention. Callers have to test an entry for null, as this table has no error
  // marker like the procedure table's.
  for (EZaroBaseType t : {ltUnknown, ltSmallEnum, ltLargeEnum, ltSmallSet, ltLargeSet, ltRecord, ltUnion, ltDynArray,
                          ltStaticArray, ltScriptMethod, ltImportedMethod})
    EXPECT_EQ(ZAROTOSTRARR[t], nullptr) << ZaroTypeToString(t);
  for (EZaroBaseType t : AllBaseTypes())
    if (!with_routine.count(t)) {
      EXPECT_EQ(ZAROTOSTRARR[t], nullptr);
    }
  EXPECT_NE(ZAROTOSTRARR[ltVariant], nullptr);
  EXPECT_NE(ZAROTOSTRARR[ltPointer], nullptr);
}

// Finalization empties the tables; the hooks keep their values.  Runs on the
// process tables and starts them again afterwards.
TEST(UnitLifecycle, FinalizeClearsAndInitRefills) {
  // The rest of the test ends and restarts the unit, which only shows something when the tables
  // are filled at the start.
  ASSERT_TRUE(EvalUnitInitialized());
  FinalizeEvalUnit();
  for (EZaroBaseType r : ZAROEVALRES.Cells) ASSERT_EQ(r, ltUnknown);
  for (TZaroEvalProc p : ZAROEVALARR.Cells) ASSERT_EQ(p, &ZAROEVAL_ERROR);
  for (TZaroImportedFunc f : ZAROTOSTRARR.Entries) ASSERT_EQ(f, nullptr);
  EXPECT_EQ(GETEVALRES, &ZAROEVAL_GETRES);
  EXPECT_EQ(GETEVALPROC, &ZAROEVAL_GETPROC);
  // The hook answers op_Addr without the tables, so the answer outlives the end of the unit.
  EXPECT_EQ(GETEVALRES(op_Addr, ltUnknown, ltUnknown), ltPointer);
  // Needed by other tests as well as by the checks below, because they read the same process
  // tables.
  InitEvalUnit();
  EXPECT_EQ(ZAROEVALRES(op_Plus, ltUInt8, ltUInt8), ltUInt32);
  EXPECT_EQ(ZAROEVALARR(op_Plus, ltInt32, ltInt32), &ZREINT32_ADD_INT32);
  // A second start changes nothing.
  InitEvalUnit();
  EXPECT_EQ(ZAROEVALARR(op_Plus, ltInt32, ltInt32), &ZREINT32_ADD_INT32);
}

// A table pair of its own, cleared and loaded by the whole-table routines.
struct TLoadedTables {
  std::unique_ptr<TZaroEvalRes> Res = std::make_unique<TZaroEvalRes>();
  std::unique_ptr<TZaroEvalArr> Arr = std::make_unique<TZaroEvalArr>();
  // Clearing comes first because the loaders fill only the cells that have an entry; the rest must
  // already hold ltUnknown or the error marker to match the process tables byte for byte.
  TLoadedTables() {
    CLEAREVALRES(*Res);
    CLEAREVALARR(*Arr);
    LOADEVALRES(*Res);
    LOADEVALARR(*Arr);
  }
};

// A fresh table pair loaded by the routines alone matches the process tables.
TEST(UnitLifecycle, LoadersAreDeterministic) {
  const TLoadedTables fresh;
  // A byte comparison is enough because both tables live in one process, where a procedure has one
  // address. It needs the process tables to be full, so the tests that start the unit on demand
  // end with InitEvalUnit.
  EXPECT_EQ(std::memcmp(fresh.Res.get(), &ZAROEVALRES, sizeof ZAROEVALRES), 0);
  EXPECT_EQ(std::memcmp(fresh.Arr.get(), &ZAROEVALARR, sizeof ZAROEVALARR), 0);
}

// Each operator's procedure row loaded alone into a cleared table gives the
// cells the whole-table loader gives, and the result table built with the
// program answers every cell as the loaded result table.
TEST(UnitLifecycle, RowLoadersMatchTheWholeTables) {
  const TLoadedTables full;
  auto arr = std::make_unique<TZaroEvalArr>();
  CLEAREVALARR(*arr);
  // Goes through every operator index, including operators without procedures, whose rows must
  // simply stay clear.
  for (std::size_t i = 0; i < kOperatorCount; ++i) LoadEvalArrRow(*arr, static_cast<EOperator>(i));
  EXPECT_EQ(std::memcmp(arr.get(), full.Arr.get(), sizeof *arr), 0);
  for (std::size_t i = 0; i < kOperatorCount; ++i)
    for (EZaroBaseType l : AllBaseTypes())
      for (EZaroBaseType r : AllBaseTypes()) {
        const auto op = static_cast<EOperator>(i);
        // ASSERT ends the test at the first difference, as one wrong rule can affect a great many
        // cells. The operator is printed as its index.
        ASSERT_EQ(BuiltEvalRes(op, l, r), (*full.Res)(op, l, r)) << i << " " << ZaroTypeToString(l) << " " << ZaroTypeToString(r);
      }
}

// Started on demand, the procedure and result tables stay clear while the
// hooks answer as over the full tables, also
// on eight threads at once; InitEvalUnit then completes the tables.  Runs on
// the process tables and leaves them full.
TEST(UnitLifecycle, OnDemandRowsAnswerAsTheFullTables) {
  // The full tables are copied before FinalizeEvalUnit, which empties the originals; these copies
  // are what the hooks and the refilled tables are compared with.
  auto fullRes = std::make_unique<TZaroEvalRes>();
  auto fullArr = std::make_unique<TZaroEvalArr>();
  std::memcpy(fullRes.get(), &ZAROEVALRES, sizeof ZAROEVALRES);
  std::memcpy(fullArr.get(), &ZAROEVALARR, sizeof ZAROEVALARR);
  FinalizeEvalUnit();
  InitEvalUnitOnDemand();
  EXPECT_TRUE(EvalUnitInitialized());
  // The to-string table is filled at once even in an on-demand start; only the result and
  // procedure tables wait.
  EXPECT_NE(ZAROTOSTRARR[ltInt32], nullptr);
  // Reading the table directly and asking the hook give different answers in this state: ltUnknown
  // from the clear cell, ltInt32 from the hook. Code that may run after an on-demand start has to
  // go through the hooks.
  EXPECT_EQ(ZAROEVALRES(op_MOD, ltInt32, ltInt32), ltUnknown);
  EXPECT_EQ(GETEVALRES(op_MOD, ltInt32, ltInt32), ltInt32);
  EXPECT_EQ(ZAROEVALARR(op_Plus, ltInt32, ltInt32), &ZAROEVAL_ERROR);

  std::vector<std::thread> threads;
  // Mismatches are counted in an atomic, as eight threads may add to it at once, and are reported
  // by one check after the join.
  std::atomic<int> wrong{0};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      for (std::size_t k = 0; k < kOperatorCount; ++k) {
        // Thread t starts at operator 5 x t and wraps around, so the threads first ask for
        // different operators at the same moment and still visit all of them. Thread 0 begins at
        // index 0, thread 1 at 5, thread 2 at 10.
        const auto op = static_cast<EOperator>((k + static_cast<std::size_t>(t) * 5) % kOperatorCount);
        for (EZaroBaseType l : AllBaseTypes())
          for (EZaroBaseType r : AllBaseTypes()) {
            // The hooks answer these two operators themselves, while the tables hold ltUnknown and
            // the error marker for them; comparing them would report differences that are correct.
            const bool fixed = op == op_Addr || op == op_Deref;
            if (!fixed && GETEVALRES(op, l, r) != (*fullRes)(op, l, r)) ++wrong;
            if (!fixed && GETEVALPROC(op, l, r) != (*fullArr)(op, l, r)) ++wrong;
          }
      }
    });
  // Joining comes before the count is read and before the copies the threads refer to go out of
  // scope.
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong.load(), 0);

  InitEvalUnit();
  // InitEvalUnit has to fill the tables even though the unit already counts as started, and the
  // result must equal an ordinary start byte for byte.
  EXPECT_EQ(std::memcmp(fullRes.get(), &ZAROEVALRES, sizeof ZAROEVALRES), 0);
  EXPECT_EQ(std::memcmp(fullArr.get(), &ZAROEVALARR, sizeof ZAROEVALARR), 0);
  // Started on demand once more, a full table stays as it is.
  InitEvalUnitOnDemand();
  EXPECT_EQ(std::memcmp(fullArr.get(), &ZAROEVALARR, sizeof ZAROEVALARR), 0);
}

// On demand, the hooks answer every cell without writing the procedure
// table: after reads of every operator it is still clear, cell by cell.  An
// end of the unit forgets what was read (the hooks then answer from the
// cleared table), and a new on-demand start answers as the full tables
// again.  Leaves the process tables full.
TEST(UnitLifecycle, OnDemandReadsLeaveTheProcedureTableClear) {
  // A reference loaded apart from the process tables, so ending the unit does not disturb it.
  const TLoadedTables full;
  FinalizeEvalUnit();
  // The second round repeats everything after an end of the unit, which shows that a restart works
  // and does not rest on what the first round left behind.
  for (int round = 0; round < 2; ++round) {
    InitEvalUnitOnDemand();
    int wrong = 0;
    for (std::size_t i = 0; i < kOperatorCount; ++i) {
      const auto op = static_cast<EOperator>(i);
      if (op == op_Addr || op == op_Deref) continue;
      for (EZaroBaseType l : AllBaseTypes())
        for (EZaroBaseType r : AllBaseTypes()) wrong += GETEVALPROC(op, l, r) != (*full.Arr)(op, l, r);
    }
    EXPECT_EQ(wrong, 0) << "round " << round;
    int written = 0;
    // Counts the cells that no longer hold the marker. A hook that stored its answers in the
    // shared table would leave some behind after the full sweep above.
    for (TZaroEvalProc cell : ZAROEVALARR.Cells) written += cell != &ZAROEVAL_ERROR;
    EXPECT_EQ(written, 0) << "round " << round;
    FinalizeEvalUnit();
    // Both cells were read successfully in this round. Getting the marker now shows that the end
    // of the unit also dropped whatever the hooks had remembered.
    EXPECT_EQ(GETEVALPROC(op_Plus, ltInt32, ltInt32), &ZAROEVAL_ERROR);
    EXPECT_EQ(GETEVALPROC(op_Assign, ltAnsiString, ltAnsiString), &ZAROEVAL_ERROR);
  }
  // The last round ended with cleared tables, so a full start is needed before other tests use
  // them; the comparison confirms that it is complete.
  InitEvalUnit();
  EXPECT_EQ(std::memcmp(full.Arr.get(), &ZAROEVALARR, sizeof ZAROEVALARR), 0);
}

}  // namespace
}  // namespace vantrel::evaltest
