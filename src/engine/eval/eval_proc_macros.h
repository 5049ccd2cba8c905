// The generating macros of the operator procedures.
//
// A family is one operator (or a few) over the product of two lists of type
// codes.  Each family is described once (eval_families.h) as a macro that
// takes two callbacks, one for binary and one for unary names; the same
// description then declares the procedures (eval_procs.h), defines them over
// a class template of the family (one .cpp per few families), and builds the
// rows of the name table that LOADEVALARR walks.
//
//   binary callback  B(L, TPL, OPC, R):  ZRE<L>_<OPC>_<R>, cell [OPC, L, R]
//   unary callback   U(T, TPL, OPC):     ZRE<T>_<OPC>,     cell [OPC, T, kUnaryRight_<OPC>]
//
// TPL is the family's class template: TPL<Op, Left, Right> (binary) or
// TPL<Op, T> (unary) with a static Run(Dest, Left, Right), the result cell
// kResult and the number of bytes written at Dest, kDestSize.
#pragma once

#include "engine/eval/eval_types.h"

// ---- Type code lists: X(CODE, ...) for left lists, X(..., CODE) for right
// lists, so that one list can nest in another.

#define ZR_INT8_L(X, ...) \
  X(UINT8, __VA_ARGS__) X(INT8, __VA_ARGS__) X(UINT16, __VA_ARGS__) X(INT16, __VA_ARGS__) \
  X(UINT32, __VA_ARGS__) X(INT32, __VA_ARGS__) X(UINT64, __VA_ARGS__) X(INT64, __VA_ARGS__)
#define ZR_INT8_R(X, ...) \
  X(__VA_ARGS__, UINT8) X(__VA_ARGS__, INT8) X(__VA_ARGS__, UINT16) X(__VA_ARGS__, INT16) \
  X(__VA_ARGS__, UINT32) X(__VA_ARGS__, INT32) X(__VA_ARGS__, UINT64) X(__VA_ARGS__, INT64)
#define ZR_REAL4_L(X, ...) X(CURRENCY, __VA_ARGS__) X(SINGLE, __VA_ARGS__) X(DOUBLE, __VA_ARGS__) X(EXTENDED, __VA_ARGS__)
#define ZR_REAL4_R(X, ...) X(__VA_ARGS__, CURRENCY) X(__VA_ARGS__, SINGLE) X(__VA_ARGS__, DOUBLE) X(__VA_ARGS__, EXTENDED)
// The twelve numeric types without Variant.
#define ZR_NUM12_L(X, ...) ZR_INT8_L(X, __VA_ARGS__) ZR_REAL4_L(X, __VA_ARGS__)
#define ZR_NUM12_R(X, ...) ZR_INT8_R(X, __VA_ARGS__) ZR_REAL4_R(X, __VA_ARGS__)
#define ZR_VARIANT_L(X, ...) X(VARIANT, __VA_ARGS__)
#define ZR_VARIANT_R(X, ...) X(__VA_ARGS__, VARIANT)
// The thirteen numeric types of the grid (Variant counts as numeric), and
// the integers with Variant.
#define ZR_NUM13_L(X, ...) ZR_NUM12_L(X, __VA_ARGS__) X(VARIANT, __VA_ARGS__)
#define ZR_NUM13_R(X, ...) ZR_NUM12_R(X, __VA_ARGS__) X(__VA_ARGS__, VARIANT)
#define ZR_INT9_L(X, ...) ZR_INT8_L(X, __VA_ARGS__) X(VARIANT, __VA_ARGS__)
#define ZR_INT9_R(X, ...) ZR_INT8_R(X, __VA_ARGS__) X(__VA_ARGS__, VARIANT)
// Text: the four string kinds, the two chars, and the operands a string
// meets on its right (strings, Variant, chars).
#define ZR_STR4_L(X, ...) X(SSTRING, __VA_ARGS__) X(ASTRING, __VA_ARGS__) X(WSTRING, __VA_ARGS__) X(USTRING, __VA_ARGS__)
#define ZR_STR4_R(X, ...) X(__VA_ARGS__, SSTRING) X(__VA_ARGS__, ASTRING) X(__VA_ARGS__, WSTRING) X(__VA_ARGS__, USTRING)
#define ZR_STR4V_R(X, ...) ZR_STR4_R(X, __VA_ARGS__) X(__VA_ARGS__, VARIANT)
#define ZR_CHAR2_L(X, ...) X(ACHAR, __VA_ARGS__) X(WCHAR, __VA_ARGS__)
#define ZR_CHAR2_R(X, ...) X(__VA_ARGS__, ACHAR) X(__VA_ARGS__, WCHAR)
#define ZR_TEXT6_L(X, ...) ZR_STR4_L(X, __VA_ARGS__) ZR_CHAR2_L(X, __VA_ARGS__)
#define ZR_TEXT7_R(X, ...) ZR_STR4V_R(X, __VA_ARGS__) ZR_CHAR2_R(X, __VA_ARGS__)
#define ZR_SSTRING_L(X, ...) X(SSTRING, __VA_ARGS__)
// The maximum-length form of ShortString assignment: ZRESSTRING_ASGN_SSTRING_UINT8,
// whose right code SSTRING_UINT8 stands for its UInt8 operand.
#define ZR_SSTRING_UINT8_R(X, ...) X(__VA_ARGS__, SSTRING_UINT8)
// The non-numeric sources of Variant assignment.
#define ZR_VSOURCE9_R(X, ...) \
  ZR_BOOL3_R(X, __VA_ARGS__) ZR_CHAR2_R(X, __VA_ARGS__) ZR_STR4_R(X, __VA_ARGS__)
// Booleans: the three sized kinds, and all four with Boolean (EBOOL).
#define ZR_BOOL3_L(X, ...) X(BBOOL, __VA_ARGS__) X(WBOOL, __VA_ARGS__) X(LBOOL, __VA_ARGS__)
#define ZR_BOOL3_R(X, ...) X(__VA_ARGS__, BBOOL) X(__VA_ARGS__, WBOOL) X(__VA_ARGS__, LBOOL)
#define ZR_BOOL4_L(X, ...) X(EBOOL, __VA_ARGS__) ZR_BOOL3_L(X, __VA_ARGS__)
#define ZR_POINTER_L(X, ...) X(POINTER, __VA_ARGS__)
#define ZR_POINTER_R(X, ...) X(__VA_ARGS__, POINTER)
#define ZR_SMETHOD_L(X, ...) X(SMETHOD, __VA_ARGS__)
#define ZR_SMETHOD_R(X, ...) X(__VA_ARGS__, SMETHOD)
#define ZR_DYNARRAY_L(X, ...) X(DYNARRAY, __VA_ARGS__)
#define ZR_DYNARRAY_R(X, ...) X(__VA_ARGS__, DYNARRAY)
#define ZR_TMETHOD_L(X, ...) X(TMETHOD, __VA_ARGS__)
#define ZR_SSET_L(X, ...) X(SSET, __VA_ARGS__)
#define ZR_SSET_R(X, ...) X(__VA_ARGS__, SSET)
#define ZR_LSET_L(X, ...) X(LSET, __VA_ARGS__)
#define ZR_LSET_R(X, ...) X(__VA_ARGS__, LSET)
// Set elements: the eight integers and the enumeration kind of the set.
#define ZR_SELEM_L(X, ...) ZR_INT8_L(X, __VA_ARGS__) X(SENUM, __VA_ARGS__)
#define ZR_SELEM_R(X, ...) ZR_INT8_R(X, __VA_ARGS__) X(__VA_ARGS__, SENUM)
#define ZR_LELEM_L(X, ...) ZR_INT8_L(X, __VA_ARGS__) X(LENUM, __VA_ARGS__)
#define ZR_LELEM_R(X, ...) ZR_INT8_R(X, __VA_ARGS__) X(__VA_ARGS__, LENUM)

// ---- Products.  ZR_PAIRS(LEFTLIST, RIGHTLIST, B, TPL, OPC) calls
// B(L, TPL, OPC, R) for every L of LEFTLIST and R of RIGHTLIST.
#define ZR_PAIRS(LL, RL, B, TPL, OPC) ZR_##LL##_L(ZR_PAIR_ROW_##RL, B, TPL, OPC)
#define ZR_PAIR_ROW_INT8(L, B, TPL, OPC) ZR_INT8_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_REAL4(L, B, TPL, OPC) ZR_REAL4_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_NUM12(L, B, TPL, OPC) ZR_NUM12_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_VARIANT(L, B, TPL, OPC) ZR_VARIANT_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_NUM13(L, B, TPL, OPC) ZR_NUM13_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_INT9(L, B, TPL, OPC) ZR_INT9_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_STR4V(L, B, TPL, OPC) ZR_STR4V_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_TEXT7(L, B, TPL, OPC) ZR_TEXT7_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_SSTRING_UINT8(L, B, TPL, OPC) ZR_SSTRING_UINT8_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_VSOURCE9(L, B, TPL, OPC) ZR_VSOURCE9_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_BOOL3(L, B, TPL, OPC) ZR_BOOL3_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_POINTER(L, B, TPL, OPC) ZR_POINTER_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_SMETHOD(L, B, TPL, OPC) ZR_SMETHOD_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_DYNARRAY(L, B, TPL, OPC) ZR_DYNARRAY_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_SSET(L, B, TPL, OPC) ZR_SSET_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_LSET(L, B, TPL, OPC) ZR_LSET_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_SELEM(L, B, TPL, OPC) ZR_SELEM_R(B, L, TPL, OPC)
#define ZR_PAIR_ROW_LELEM(L, B, TPL, OPC) ZR_LELEM_R(B, L, TPL, OPC)
// ZR_SINGLES(LIST, U, TPL, OPC) calls U(T, TPL, OPC) for every T of LIST.
#define ZR_SINGLES(LL, U, TPL, OPC) ZR_##LL##_L(ZR_SINGLE_ITEM, U, TPL, OPC)
#define ZR_SINGLE_ITEM(T, U, TPL, OPC) U(T, TPL, OPC)

// ---- Callbacks.

// Keeps procedures with identical bodies at distinct addresses, so that a
// cell's procedure can be named from its address.
#if defined(__GNUC__) && !defined(__clang__)
#define ZR_EVAL_PROC_ATTR __attribute__((no_icf))
#else
#define ZR_EVAL_PROC_ATTR
#endif

#define ZR_DECLARE_BIN(L, TPL, OPC, R) void ZRE##L##_##OPC##_##R(void* Dest, const void* Left, const void* Right);
#define ZR_DECLARE_UN(T, TPL, OPC) void ZRE##T##_##OPC(void* Dest, const void* Left, const void* Right);

#define ZR_DEFINE_BIN(L, TPL, OPC, R)                                                       \
  ZR_EVAL_PROC_ATTR void ZRE##L##_##OPC##_##R(void* Dest, const void* Left, const void* Right) { \
    ::vantrel::eval::TPL<::vantrel::eval::kOp_##OPC, ::vantrel::eval::kLt_##L,               \
                         ::vantrel::eval::kLt_##R>::Run(Dest, Left, Right);                  \
  }
#define ZR_DEFINE_UN(T, TPL, OPC)                                                           \
  ZR_EVAL_PROC_ATTR void ZRE##T##_##OPC(void* Dest, const void* Left, const void* Right) {  \
    ::vantrel::eval::TPL<::vantrel::eval::kOp_##OPC, ::vantrel::eval::kLt_##T>::Run(Dest, Left, Right); \
  }

// A row holds no address: the table is constant data that the program's
// start does not relocate.  The procedure and the name of row K come from
// the family's ProcAt and NameAt, whose switches compile to code and
// position-relative jump tables.
#define ZR_ROW_BIN(L, TPL, OPC, R)                                                          \
  {::vantrel::eval::kOp_##OPC, ::vantrel::eval::kLt_##L, ::vantrel::eval::kLt_##R,          \
   ::vantrel::eval::TPL<::vantrel::eval::kOp_##OPC, ::vantrel::eval::kLt_##L,               \
                        ::vantrel::eval::kLt_##R>::kResult,                                 \
   ::vantrel::eval::TPL<::vantrel::eval::kOp_##OPC, ::vantrel::eval::kLt_##L,               \
                        ::vantrel::eval::kLt_##R>::kDestSize},
#define ZR_ROW_UN(T, TPL, OPC)                                                              \
  {::vantrel::eval::kOp_##OPC, ::vantrel::eval::kLt_##T, ::vantrel::eval::kUnaryRight_##OPC, \
   ::vantrel::eval::TPL<::vantrel::eval::kOp_##OPC, ::vantrel::eval::kLt_##T>::kResult,     \
   ::vantrel::eval::TPL<::vantrel::eval::kOp_##OPC, ::vantrel::eval::kLt_##T>::kDestSize},

// Cases of ProcAt and NameAt: row K is the K-th name of the family's list
// (kBase is the counter's value before the first case).
#define ZR_PROC_CASE_BIN(L, TPL, OPC, R) \
  case __COUNTER__ - kBase:              \
    return &ZRE##L##_##OPC##_##R;
#define ZR_PROC_CASE_UN(T, TPL, OPC) \
  case __COUNTER__ - kBase:          \
    return &ZRE##T##_##OPC;
#define ZR_NAME_CASE_BIN(L, TPL, OPC, R) \
  case __COUNTER__ - kBase:              \
    return "ZRE" #L "_" #OPC "_" #R;
#define ZR_NAME_CASE_UN(T, TPL, OPC) \
  case __COUNTER__ - kBase:          \
    return "ZRE" #T "_" #OPC;

// Defines the procedures of family NAME, its name-table rows
// kEvalFamily_NAME / kEvalFamilySize_NAME, the operators they place
// (kEvalFamilyOps_NAME) and EvalFamilyProc_NAME / EvalFamilyName_NAME
// (declared in eval_procs.h).  Use inside namespace vantrel.
#define ZR_EVAL_DEFINE_FAMILY(NAME)                                                         \
  ZR_FAM_##NAME(ZR_DEFINE_BIN, ZR_DEFINE_UN)                                                \
  constexpr TEvalProcInfo kEvalFamily_##NAME[] = {ZR_FAM_##NAME(ZR_ROW_BIN, ZR_ROW_UN)}; \
  const std::size_t kEvalFamilySize_##NAME = std::size(kEvalFamily_##NAME);                \
  const uint64_t kEvalFamilyOps_##NAME = EvalRowOperators(kEvalFamily_##NAME);         \
  TZaroEvalProc EvalFamilyProc_##NAME(uint32_t K) {                                     \
    constexpr uint32_t kBase = __COUNTER__ + 1;                                             \
    switch (K) {                                                                            \
      ZR_FAM_##NAME(ZR_PROC_CASE_BIN, ZR_PROC_CASE_UN) default : return nullptr;            \
    }                                                                                       \
  }                                                                                         \
  const char* EvalFamilyName_##NAME(uint32_t K) {                                       \
    constexpr uint32_t kBase = __COUNTER__ + 1;                                             \
    switch (K) {                                                                            \
      ZR_FAM_##NAME(ZR_NAME_CASE_BIN, ZR_NAME_CASE_UN) default : return nullptr;            \
    }                                                                                       \
  }
