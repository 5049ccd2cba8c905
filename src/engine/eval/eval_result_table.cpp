// LOADEVALRES: the result type of every defined cell, written from the rules
// of the grid (type groups and promotion rules), independently of the
// procedure templates; a test compares the two cell by cell.
#include "engine/eval/eval_grid.h"
#include "engine/eval/eval_types.h"


namespace vantrel {
namespace {

using namespace eval;

constexpr EZaroBaseType kAll[] = {
#define VANTREL_X(name, size) name,
    VANTREL_ZARO_BASE_TYPES(VANTREL_X)
#undef VANTREL_X
};

constexpr bool IsNumOrVariant(EZaroBaseType t) { return IsNumericType(t) || t == ltVariant; }
constexpr bool IsIntOrVariant(EZaroBaseType t) { return IsIntegerType(t) || t == ltVariant; }
constexpr int Bits(EZaroBaseType t) { return IntegerBits(t); }

// Integer rules for two integer operands.
constexpr EZaroBaseType AdditionRule(EZaroBaseType a, EZaroBaseType b) {
  if (a == ltInt64 || b == ltInt64) return ltInt64;
  if (a == ltUInt64 || b == ltUInt64) return ltUInt64;
  if ((a == ltUInt32 && IsSignedInteger(b)) || (b == ltUInt32 && IsSignedInteger(a))) return ltInt64;
  if (IsSignedInteger(a) || IsSignedInteger(b)) return ltInt32;
  return ltUInt32;
}

constexpr EZaroBaseType SubtractionRule(EZaroBaseType a, EZaroBaseType b) {
  if (a == ltInt64 || b == ltInt64) return ltInt64;
  if (a == ltUInt64 || b == ltUInt64) return ltUInt64;
  if (a == ltUInt32 || b == ltUInt32) return ltInt64;
  return ltInt32;
}

constexpr EZaroBaseType DivisionRule(EZaroBaseType a, EZaroBaseType b) {
  if (a == ltInt64 || b == ltInt64) return ltInt64;
  if (a == ltUInt64 || b == ltUInt64) {
    EZaroBaseType other = a == ltUInt64 ? b : a;
    return IsUnsignedInteger(other) ? ltUInt64 : ltInt64;
  }
  if (a == ltUInt32 || b == ltUInt32) {
    EZaroBaseType other = a == ltUInt32 ? b : a;
    return IsUnsignedInteger(other) ? ltUInt32 : ltInt64;
  }
  return ltInt32;
}

constexpr EZaroBaseType ShiftRule(EZaroBaseType a) {
  switch (a) {
    case ltUInt64: return ltUInt64;
    case ltInt64: return ltInt64;
    default: return IsSignedInteger(a) ? ltInt32 : ltUInt32;
  }
}

constexpr EZaroBaseType AndRule(EZaroBaseType a, EZaroBaseType b) {
  if (Bits(a) != Bits(b)) return Bits(a) > Bits(b) ? a : b;
  if (a == b) return a;
  if (Bits(a) == 64) return ltInt64;
  return IsUnsignedInteger(a) ? a : b;
}

constexpr EZaroBaseType OrRule(EZaroBaseType a, EZaroBaseType b) {
  if (IsSignedInteger(a) == IsSignedInteger(b)) return Bits(a) >= Bits(b) ? a : b;
  return AdditionRule(a, b);
}

// Rule 3: arithmetic between numeric types and Variant.
constexpr EZaroBaseType ArithmeticRule(EOperator op, EZaroBaseType a, EZaroBaseType b) {
  if (a == ltVariant || b == ltVariant) return ltVariant;
  if (a == ltCurrency || b == ltCurrency) return ltCurrency;
  if (a == ltExtended || b == ltExtended) return ltExtended;
  if (a == ltDouble || b == ltDouble) return ltDouble;
  if (a == ltSingle || b == ltSingle) return ltSingle;
  switch (op) {
    case op_Plus:
    case op_Multiply: return AdditionRule(a, b);
    case op_Minus: return SubtractionRule(a, b);
    case op_Divide: return ltExtended;
    default:  // op_Power
      return IsSignedInteger(b) ? ltExtended : AdditionRule(a, b);
  }
}

// Rule 8: concatenation of two text types.
constexpr EZaroBaseType ConcatRule(EZaroBaseType a, EZaroBaseType b) {
  if (a == ltWideString || a == ltUnicodeString) return a;
  if (b == ltWideString || b == ltUnicodeString) return b;
  if (a == ltWideChar || b == ltWideChar) return ltUnicodeString;
  if (a == ltShortString && b == ltShortString) return ltShortString;
  return ltAnsiString;
}

constexpr bool IsSetElement(EZaroBaseType e, EZaroBaseType set) {
  return IsIntegerType(e) || e == ltBoolean || e == ltAnsiChar || e == ltWideChar ||
         (set == ltSmallSet ? e == ltSmallEnum : e == ltLargeEnum);
}

// Rule 7: may Left := Right?
constexpr bool AssignmentAllowed(EZaroBaseType l, EZaroBaseType r) {
  if (IsIntegerType(l)) return IsIntOrVariant(r);
  if (IsRealType(l)) return IsNumOrVariant(r);
  if (IsBooleanType(l)) return IsBooleanType(r) || r == ltVariant;
  if (IsCharType(l)) return IsCharType(r) || r == ltVariant;
  if (IsStringType(l)) return IsTextType(r) || r == ltVariant;
  switch (l) {
    case ltVariant: return IsNumOrVariant(r) || IsBooleanType(r) || IsTextType(r);
    case ltSmallSet:
    case ltLargeSet: return r == l;
    case ltPointer: return r == ltPointer || r == ltScriptMethod || r == ltImportedMethod;
    case ltScriptMethod:
    case ltImportedMethod: return r == ltPointer || r == l;
    default: return false;
  }
}

// Rule 2: which comparisons hold for the pair (bit per operator).
enum : unsigned { kEqNe = 1, kLeGe = 2, kLtGt = 4, kAllCmp = 7 };
constexpr unsigned ComparisonKinds(EZaroBaseType l, EZaroBaseType r) {
  if (IsNumOrVariant(l) && IsNumOrVariant(r)) return kAllCmp;
  if (IsBooleanType(l) && IsBooleanType(r)) return kAllCmp;
  if (IsTextType(l) && (IsTextType(r) || r == ltVariant)) return kAllCmp;
  if (l == ltPointer && r == ltPointer) return kAllCmp;
  if (l == ltPointer && (r == ltDynArray || r == ltScriptMethod || r == ltImportedMethod)) return kEqNe;
  if ((l == ltDynArray || l == ltScriptMethod || l == ltImportedMethod) && (r == ltPointer || r == l)) return kEqNe;
  if (IsSetType(l) && r == l) return kEqNe | kLeGe;
  return 0;
}

constexpr void FillEvalRes(TZaroEvalRes& Arr) {
  for (EZaroBaseType l : kAll) {
    // Unary operators: right index ltUnknown (rule 6).
    if (IsIntOrVariant(l) || IsBooleanType(l)) Arr(op_NOT, l, ltUnknown) = l;
    if (IsNumOrVariant(l)) {
      EZaroBaseType neg = l;
      if (IsIntegerType(l) && Bits(l) <= 32) neg = (l == ltUInt32) ? ltInt64 : ltInt32;
      Arr(op_UnaryMinus, l, ltUnknown) = neg;
    }

    for (EZaroBaseType r : kAll) {
      // Comparisons (rule 2).
      unsigned cmp = ComparisonKinds(l, r);
      if (cmp & kEqNe) Arr(op_cmp_Equal, l, r) = Arr(op_cmp_NotEqual, l, r) = ltLongBool;
      if (cmp & kLeGe) Arr(op_cmp_LessThanOrEqual, l, r) = Arr(op_cmp_GreaterThanOrEqual, l, r) = ltLongBool;
      if (cmp & kLtGt) Arr(op_cmp_LessThan, l, r) = Arr(op_cmp_GreaterThan, l, r) = ltLongBool;

      // Arithmetic (rule 3).
      if (IsNumOrVariant(l) && IsNumOrVariant(r))
        for (EOperator op : {op_Plus, op_Minus, op_Multiply, op_Divide, op_Power})
          Arr(op, l, r) = ArithmeticRule(op, l, r);

      // Integer-only operators (rules 4 and 5).
      if (IsIntOrVariant(l) && IsIntOrVariant(r)) {
        const bool v = l == ltVariant || r == ltVariant;
        Arr(op_DIV, l, r) = Arr(op_MOD, l, r) = v ? ltVariant : DivisionRule(l, r);
        Arr(op_SHL, l, r) = Arr(op_SHR, l, r) = v ? ltVariant : ShiftRule(l);
        Arr(op_AND, l, r) = v ? ltVariant : AndRule(l, r);
        Arr(op_OR, l, r) = Arr(op_XOR, l, r) = v ? ltVariant : OrRule(l, r);
      }
      if (IsBooleanType(l) && IsBooleanType(r))
        Arr(op_AND, l, r) = Arr(op_OR, l, r) = Arr(op_XOR, l, r) = ltLongBool;

      // Assignment (rule 7).
      if (AssignmentAllowed(l, r)) Arr(op_Assign, l, r) = l;

      // Concatenation (rule 8).
      if (IsTextType(l) && IsTextType(r)) Arr(op_Plus, l, r) = ConcatRule(l, r);
      if (IsTextType(l) && r == ltVariant) Arr(op_Plus, l, r) = ltVariant;

      // Sets (rule 9).
      if (IsSetType(l)) {
        if (IsSetElement(r, l) || r == l) Arr(op_Plus, l, r) = l;
        if (r == l) Arr(op_Minus, l, r) = Arr(op_Multiply, l, r) = l;
      }
      if (IsSetType(r) && IsSetElement(l, r)) Arr(op_IN, l, r) = ltLongBool;

      // Pointer arithmetic (rule 10).
      if (l == ltPointer && IsIntegerType(r)) Arr(op_Plus, l, r) = Arr(op_Minus, l, r) = ltPointer;
    }
  }
}

// The loaded table, computed when the program is built: read-only data, of
// which a process maps only the rows it reads.  A cell holds its type in one
// byte (every base type fits), a quarter of the table's own cell size: the
// table takes ten pages instead of forty-one, and the cells a short compile
// reads share few of them.
struct TBuiltEvalRes {
  uint8_t Cells[kEvalCellCount];
};
static_assert(kZaroBaseTypeCount <= 0xFF && static_cast<std::size_t>(ltUnknown) <= 0xFF);
constexpr TBuiltEvalRes kLoadedRes = [] {
  // The full table exists only while the program is compiled.
  TZaroEvalRes full{};
  for (EZaroBaseType& c : full.Cells) c = ltUnknown;
  FillEvalRes(full);
  TBuiltEvalRes t{};
  for (std::size_t i = 0; i < kEvalCellCount; ++i) t.Cells[i] = static_cast<uint8_t>(full.Cells[i]);
  return t;
}();

EZaroBaseType BuiltCell(std::size_t i) { return static_cast<EZaroBaseType>(kLoadedRes.Cells[i]); }

}  // namespace

void LOADEVALRES(TZaroEvalRes& Arr) {
  for (std::size_t i = 0; i < kEvalCellCount; ++i)
    if (BuiltCell(i) != ltUnknown) Arr.Cells[i] = BuiltCell(i);
}

EZaroBaseType BuiltEvalRes(EOperator Op, EZaroBaseType Left, EZaroBaseType Right) {
  return BuiltCell(EvalCellIndex(Op, Left, Right));
}

}  // namespace vantrel
