// Helpers of the evaluation-grid tests: operand bytes, running a cell's
// procedure on exact-size heap buffers with a canary behind Dest, and the
// environment every test binary of the grid runs in (tables filled, SIGFPE
// fails the run).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/types.h"
#include "engine/eval/eval_grid.h"
#include "engine/eval/eval_procs.h"
#include "rtl/exceptions.h"
#include "rtl/extended.h"
#include "rtl/variant.h"

namespace vantrel::evaltest {

// The messages of the real-domain faults.
inline constexpr const char* kInvalid = "Invalid floating point operation";
inline constexpr const char* kOverflow = "Floating point overflow";

using Bytes = std::vector<uint8_t>;

template <typename T>
Bytes B(T v) {
  Bytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}
inline Bytes X(long double v) {
  Bytes b(10);
  StoreExtended(b.data(), v);
  return b;
}
inline Bytes Hex(std::initializer_list<int> v) { return Bytes(v.begin(), v.end()); }

template <typename T>
T As(const Bytes& b) {
  T v{};
  std::memcpy(&v, b.data(), std::min(sizeof v, b.size()));
  return v;
}
inline long double AsX(const Bytes& b) { return LoadExtended(b.data()); }

std::string HexText(const Bytes& b);

// The bytes of a value of an integer base type (value taken modulo its width).
Bytes IntBytes(EZaroBaseType t, uint64_t v);

inline constexpr uint8_t kPrefill = 0x5A;
inline constexpr uint8_t kCanary = 0xA5;

// Strings (but ShortString) and Variants own what they refer to: a slot of
// theirs must hold a valid value before a procedure writes it.
bool IsManagedType(EZaroBaseType t);
// The type a procedure writes at Dest (the cell's result type; ShortString
// for the maximum-length assignment, which has none).
EZaroBaseType DestTypeOf(const TEvalProcInfo& p);
// A value of a managed type as comparable text: "A<code page>:<hex bytes>",
// "U:<hex code units>", "V<type code>:<text or value bytes>".
std::string DescribeManaged(EZaroBaseType t, const void* p);
// Releases what a managed value holds and leaves it empty.
void ReleaseManaged(EZaroBaseType t, void* p);

struct Outcome {
  Bytes dest;               // the DestSize bytes at Dest afterwards (for a managed
                            // Dest type: the bytes of DescribeManaged)
  bool threw = false;
  std::string message;      // Message() of the exception
  std::string class_name;   // ClassName() of the exception
  bool canary_intact = true;
  bool dest_unchanged = true;  // every Dest byte still holds the prefill
};

// Runs PROC with Left and Right in heap blocks of exactly their size (an
// empty operand passes nil) and Dest in a block of DEST_SIZE bytes followed
// by 16 canary bytes, prefilled with kPrefill.  With a managed DEST_TYPE the
// Dest is prefilled with zeros (nil, Empty) instead, described and released
// afterwards.
Outcome RunProc(TZaroEvalProc proc, const Bytes& left, const Bytes& right, std::size_t dest_size,
                EZaroBaseType dest_type = ltUnknown);

// The procedure and result type of the cell through the hooks, and the
// outcome of running it; DEST_SIZE defaults to the result type's size.
struct CellOutcome : Outcome {
  EZaroBaseType result = ltUnknown;
  TZaroEvalProc proc = nullptr;
};
CellOutcome RunCell(EOperator op, EZaroBaseType left_type, EZaroBaseType right_type, const Bytes& left,
                    const Bytes& right, std::size_t dest_size = 0);

// The name of the procedure in a cell ("ZAROEVAL_ERROR" ...).
std::string CellProcName(EOperator op, EZaroBaseType l, EZaroBaseType r);
// The same with the cell in words: "NAME (LEFT OP RIGHT)".
std::string CellLabel(EOperator op, EZaroBaseType l, EZaroBaseType r);

// The six comparisons, and the twelve numeric base types.
inline constexpr EOperator kComparisons[] = {op_cmp_Equal,       op_cmp_NotEqual,        op_cmp_LessThan,
                                             op_cmp_GreaterThan, op_cmp_LessThanOrEqual, op_cmp_GreaterThanOrEqual};
inline constexpr EZaroBaseType kNumeric12[] = {ltUInt8,  ltInt8,  ltUInt16, ltInt16,  ltUInt32,   ltInt32,
                                               ltUInt64, ltInt64, ltSingle, ltDouble, ltCurrency, ltExtended};

// Sample operands of a base type: raw values, and for strings and Variants
// values whose blocks are static literals (sharing and releasing them does
// nothing, so the bytes can be copied freely).
std::vector<Bytes> Samples(EZaroBaseType t);
// The bytes of an operand: a literal AnsiString (code page 0 = default), a
// literal UTF-16 string, a ShortString, a Variant of a literal string.
Bytes ALit(std::string_view text, uint16_t code_page = 0);
Bytes ULit(std::u16string_view text);
Bytes SStr(std::string_view text);
Bytes VarRaw(const Variant& v);       // the 24 bytes of a Variant without blocks
Bytes VarStr(std::string_view utf8);  // a Variant holding a literal 8-bit string
Bytes VarUStr(std::u16string_view text);  // a Variant holding a literal UTF-16 string

// Fixture files in tests/fixtures/engine/eval.
std::string DataDir();
std::vector<std::vector<std::string>> ReadCsv(const std::string& name);
Bytes FromHex(const std::string& h);
EZaroBaseType TypeByName(const std::string& n);

// Every base type, in order.
std::vector<EZaroBaseType> AllBaseTypes();
std::vector<EOperator> AllOperators();

// x87 control word and the control bits of MXCSR of the calling thread
// (the sticky status flags, bits 0-5, change with any inexact result).
struct FpEnv {
  uint16_t x87;
  uint32_t mxcsr;
  bool operator==(const FpEnv&) const = default;
};
FpEnv ReadFpEnv();

}  // namespace vantrel::evaltest
