// Every family of generated operator procedures, each described once.
//
// ZR_FAM_<Name>(B, U) expands the family's names through the binary callback
// B(L, TPL, OPC, R) and the unary callback U(T, TPL, OPC) (eval_proc_macros.h).
// ZR_EVAL_FAMILIES(F) lists the families in the order LOADEVALARR places them.
//
// Adding a family: describe it here with the type lists of
// eval_proc_macros.h (add a list and its ZR_PAIR_ROW_ macro when needed, as
// VARIANT for the Variant cells), write its class template, define it with
// ZR_EVAL_DEFINE_FAMILY(Name) in a .cpp of moderate size, and append it to
// ZR_EVAL_FAMILIES.  The name table, the declarations and the placement
// follow; alias cells whose source the new family fills are copied by
// LOADEVALARR without further change.
#pragma once

#include "engine/eval/eval_proc_macros.h"

// ---- Pointers, dynamic arrays, method values and sets ---------------------

#define ZR_FAM_PointerCompare(B, U)                       \
  ZR_PAIRS(POINTER, POINTER, B, OrdinalCompare, EQ)       \
  ZR_PAIRS(POINTER, POINTER, B, OrdinalCompare, NEQ)      \
  ZR_PAIRS(POINTER, POINTER, B, OrdinalCompare, LT)       \
  ZR_PAIRS(POINTER, POINTER, B, OrdinalCompare, GT)       \
  ZR_PAIRS(POINTER, POINTER, B, OrdinalCompare, LTEQ)     \
  ZR_PAIRS(POINTER, POINTER, B, OrdinalCompare, GTEQ)     \
  ZR_PAIRS(POINTER, POINTER, B, RawAssign, ASGN)

#define ZR_FAM_PointerArith(B, U)                \
  ZR_PAIRS(POINTER, INT8, B, PointerArith, ADD)  \
  ZR_PAIRS(POINTER, INT8, B, PointerArith, SUB)

#define ZR_FAM_MethodValue(B, U)                         \
  ZR_PAIRS(DYNARRAY, DYNARRAY, B, DynArrayAssign, ASGN)  \
  ZR_SINGLES(TMETHOD, U, MethodOfObject, DOT)            \
  ZR_SINGLES(TMETHOD, U, MethodOfObject, IDX)            \
  ZR_PAIRS(POINTER, SMETHOD, B, RawAssign, ASGN)         \
  ZR_PAIRS(SMETHOD, POINTER, B, RawAssign, ASGN)         \
  ZR_PAIRS(SMETHOD, SMETHOD, B, RawAssign, ASGN)         \
  ZR_PAIRS(POINTER, SMETHOD, B, OrdinalCompare, EQ)      \
  ZR_PAIRS(SMETHOD, POINTER, B, OrdinalCompare, EQ)      \
  ZR_PAIRS(SMETHOD, SMETHOD, B, OrdinalCompare, EQ)      \
  ZR_PAIRS(POINTER, SMETHOD, B, OrdinalCompare, NEQ)     \
  ZR_PAIRS(SMETHOD, POINTER, B, OrdinalCompare, NEQ)     \
  ZR_PAIRS(SMETHOD, SMETHOD, B, OrdinalCompare, NEQ)

#define ZR_FAM_SmallSet(B, U)                   \
  ZR_PAIRS(SSET, SSET, B, SetOperation, EQ)     \
  ZR_PAIRS(SSET, SSET, B, SetOperation, NE)     \
  ZR_PAIRS(SSET, SSET, B, SetOperation, GTE)    \
  ZR_PAIRS(SSET, SSET, B, SetOperation, LTE)    \
  ZR_PAIRS(SELEM, SSET, B, SetMembership, IN)   \
  ZR_PAIRS(SSET, SELEM, B, SetInclusion, ADD)   \
  ZR_PAIRS(SSET, SSET, B, SetOperation, ASGN)   \
  ZR_PAIRS(SSET, SSET, B, SetOperation, ADD)    \
  ZR_PAIRS(SSET, SSET, B, SetOperation, SUB)    \
  ZR_PAIRS(SSET, SSET, B, SetOperation, MUL)

#define ZR_FAM_LargeSet(B, U)                   \
  ZR_PAIRS(LSET, LSET, B, SetOperation, EQ)     \
  ZR_PAIRS(LSET, LSET, B, SetOperation, NE)     \
  ZR_PAIRS(LSET, LSET, B, SetOperation, GTE)    \
  ZR_PAIRS(LSET, LSET, B, SetOperation, LTE)    \
  ZR_PAIRS(LELEM, LSET, B, SetMembership, IN)   \
  ZR_PAIRS(LSET, LELEM, B, SetInclusion, ADD)   \
  ZR_PAIRS(LSET, LSET, B, SetOperation, ASGN)   \
  ZR_PAIRS(LSET, LSET, B, SetOperation, ADD)    \
  ZR_PAIRS(LSET, LSET, B, SetOperation, SUB)    \
  ZR_PAIRS(LSET, LSET, B, SetOperation, MUL)

// ---- Numeric arithmetic (without Variant operands; those are ArithVariant) ----

#define ZR_FAM_ArithAdd(B, U) ZR_PAIRS(NUM12, NUM12, B, Arith, ADD)
#define ZR_FAM_ArithSub(B, U) ZR_PAIRS(NUM12, NUM12, B, Arith, SUB)
#define ZR_FAM_ArithMul(B, U) ZR_PAIRS(NUM12, NUM12, B, Arith, MUL)
#define ZR_FAM_ArithDiv(B, U) ZR_PAIRS(NUM12, NUM12, B, Arith, DIV)
#define ZR_FAM_ArithPow(B, U) ZR_PAIRS(NUM12, NUM12, B, Power, POW)
#define ZR_FAM_UnaryMinus(B, U) ZR_SINGLES(NUM12, U, UnaryMinus, UMIN)

// ---- Integer and bitwise (without Variant operands) ------------------------

#define ZR_FAM_IntBitwise(B, U)             \
  ZR_PAIRS(INT8, INT8, B, Bitwise, AND)     \
  ZR_PAIRS(INT8, INT8, B, Bitwise, OR)      \
  ZR_PAIRS(INT8, INT8, B, Bitwise, XOR)     \
  ZR_SINGLES(INT8, U, BitwiseNot, NOT)
#define ZR_FAM_IntShift(B, U)               \
  ZR_PAIRS(INT8, INT8, B, Shift, SHL)       \
  ZR_PAIRS(INT8, INT8, B, Shift, SHR)
#define ZR_FAM_IntDivision(B, U)            \
  ZR_PAIRS(INT8, INT8, B, IntDivision, IDIV) \
  ZR_PAIRS(INT8, INT8, B, IntDivision, MOD)

// ---- Numeric assignment (without Variant operands) -------------------------

#define ZR_FAM_AssignInteger(B, U) ZR_PAIRS(INT8, INT8, B, IntegerAssign, ASGN)
#define ZR_FAM_AssignReal(B, U) ZR_PAIRS(REAL4, NUM12, B, RealAssign, ASGN)

// ---- Booleans (without Variant operands) -----------------------------------

#define ZR_FAM_Boolean(B, U)                    \
  ZR_SINGLES(BOOL4, U, BooleanNot, NOT)         \
  ZR_PAIRS(BOOL4, BOOL3, B, BooleanAssign, ASGN) \
  ZR_PAIRS(BOOL3, BOOL3, B, BooleanCompare, EQ)  \
  ZR_PAIRS(BOOL3, BOOL3, B, BooleanCompare, NEQ) \
  ZR_PAIRS(BOOL3, BOOL3, B, BooleanCompare, LT)  \
  ZR_PAIRS(BOOL3, BOOL3, B, BooleanCompare, GT)  \
  ZR_PAIRS(BOOL3, BOOL3, B, BooleanCompare, LTE) \
  ZR_PAIRS(BOOL3, BOOL3, B, BooleanCompare, GTE) \
  ZR_PAIRS(BOOL3, BOOL3, B, BooleanLogic, AND)   \
  ZR_PAIRS(BOOL3, BOOL3, B, BooleanLogic, OR)    \
  ZR_PAIRS(BOOL3, BOOL3, B, BooleanLogic, XOR)

// ---- Comparisons between the numeric types and Variant ------------------------

#define ZR_FAM_CompareEQ(B, U) ZR_PAIRS(NUM13, NUM13, B, NumericCompare, EQ)
#define ZR_FAM_CompareNEQ(B, U) ZR_PAIRS(NUM13, NUM13, B, NumericCompare, NEQ)
#define ZR_FAM_CompareLT(B, U) ZR_PAIRS(NUM13, NUM13, B, NumericCompare, LT)
#define ZR_FAM_CompareLTEQ(B, U) ZR_PAIRS(NUM13, NUM13, B, NumericCompare, LTEQ)
#define ZR_FAM_CompareGT(B, U) ZR_PAIRS(NUM13, NUM13, B, NumericCompare, GT)
#define ZR_FAM_CompareGTEQ(B, U) ZR_PAIRS(NUM13, NUM13, B, NumericCompare, GTEQ)

// ---- Variant cells of arithmetic, the integer operators and assignment ----------
// Every pair with a Variant on either side: Variant with all thirteen, then
// the twelve (or eight) other types with Variant.

#define ZR_VARIANT_PAIRS(OTHERS, ALL, B, TPL, OPC) \
  ZR_PAIRS(VARIANT, ALL, B, TPL, OPC) ZR_PAIRS(OTHERS, VARIANT, B, TPL, OPC)

#define ZR_FAM_ArithVariant(B, U)                          \
  ZR_VARIANT_PAIRS(NUM12, NUM13, B, VariantBinary, ADD)    \
  ZR_VARIANT_PAIRS(NUM12, NUM13, B, VariantBinary, SUB)    \
  ZR_VARIANT_PAIRS(NUM12, NUM13, B, VariantBinary, MUL)    \
  ZR_VARIANT_PAIRS(NUM12, NUM13, B, VariantBinary, DIV)    \
  ZR_VARIANT_PAIRS(NUM12, NUM13, B, VariantPower, POW)     \
  ZR_SINGLES(VARIANT, U, VariantUnary, UMIN)

#define ZR_FAM_IntegerVariant(B, U)                        \
  ZR_VARIANT_PAIRS(INT8, INT9, B, VariantBinary, AND)      \
  ZR_VARIANT_PAIRS(INT8, INT9, B, VariantBinary, OR)       \
  ZR_VARIANT_PAIRS(INT8, INT9, B, VariantBinary, XOR)      \
  ZR_SINGLES(VARIANT, U, VariantUnary, NOT)                \
  ZR_VARIANT_PAIRS(INT8, INT9, B, VariantBinary, SHL)      \
  ZR_VARIANT_PAIRS(INT8, INT9, B, VariantBinary, SHR)      \
  ZR_VARIANT_PAIRS(INT8, INT9, B, VariantBinary, IDIV)     \
  ZR_VARIANT_PAIRS(INT8, INT9, B, VariantBinary, MOD)

#define ZR_FAM_AssignVariant(B, U)                         \
  ZR_PAIRS(INT8, VARIANT, B, AssignFromVariant, ASGN)      \
  ZR_PAIRS(REAL4, VARIANT, B, AssignFromVariant, ASGN)     \
  ZR_PAIRS(VARIANT, NUM13, B, AssignToVariant, ASGN)       \
  ZR_PAIRS(VARIANT, VSOURCE9, B, AssignToVariant, ASGN)    \
  ZR_PAIRS(BOOL4, VARIANT, B, AssignFromVariant, ASGN)

// ---- Strings and chars --------------------------------------------------------------
// A string with every string, Variant and char on its right; a char with
// every string and Variant (char with char is the unsigned integers').

#define ZR_TEXT_COMPARE(B, OPC)                      \
  ZR_PAIRS(STR4, TEXT7, B, TextCompare, OPC)         \
  ZR_PAIRS(CHAR2, STR4V, B, TextCompare, OPC)

#define ZR_FAM_TextCompareEqual(B, U) ZR_TEXT_COMPARE(B, EQ) ZR_TEXT_COMPARE(B, NEQ)
#define ZR_FAM_TextCompareLess(B, U) ZR_TEXT_COMPARE(B, LT) ZR_TEXT_COMPARE(B, LTE)
#define ZR_FAM_TextCompareGreater(B, U) ZR_TEXT_COMPARE(B, GT) ZR_TEXT_COMPARE(B, GTE)

#define ZR_FAM_TextConcatAssign(B, U)                      \
  ZR_PAIRS(TEXT6, TEXT7, B, TextConcat, ADD)               \
  ZR_PAIRS(STR4, TEXT7, B, TextAssign, ASGN)               \
  ZR_PAIRS(SSTRING, SSTRING_UINT8, B, TextAssign, ASGN)    \
  ZR_PAIRS(CHAR2, VARIANT, B, AssignFromVariant, ASGN)

// ---- All families, in placement order --------------------------------------

#define ZR_EVAL_FAMILIES(F) \
  F(PointerCompare)         \
  F(PointerArith)           \
  F(MethodValue)            \
  F(SmallSet)               \
  F(LargeSet)               \
  F(ArithAdd)               \
  F(ArithSub)               \
  F(ArithMul)               \
  F(ArithDiv)               \
  F(ArithPow)               \
  F(UnaryMinus)             \
  F(IntBitwise)             \
  F(IntShift)               \
  F(IntDivision)            \
  F(AssignInteger)          \
  F(AssignReal)             \
  F(Boolean)                \
  F(CompareEQ)              \
  F(CompareNEQ)             \
  F(CompareLT)              \
  F(CompareLTEQ)            \
  F(CompareGT)              \
  F(CompareGTEQ)            \
  F(ArithVariant)           \
  F(IntegerVariant)         \
  F(AssignVariant)          \
  F(TextCompareEqual)       \
  F(TextCompareLess)        \
  F(TextCompareGreater)     \
  F(TextConcatAssign)
