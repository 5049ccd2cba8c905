// The system library every script sees without a uses clause: 78 types,
// 55 constants and 321 native routines (309 in the server build, which
// leaves out the twelve run-time error and Halt rows), as one list of rows
// in registration order.  Registering the library walks the list and makes
// each row's declaration through the host registration operations: a type
// from its form, a constant of its kind made constant at once, a routine
// from its header (stored unchanged; "function " or "procedure " goes in
// front when it is compiled) and its native.
#pragma once

#include <cstdint>
#include <span>

#include "engine/base/types.h"

namespace vantrel {

enum class EZaroSysRowKind : uint8_t { Type, Constant, Routine };

// How a type row makes its type.
enum class EZaroSysTypeForm : uint8_t {
  Label,         // a new label type ("!label")
  ConstPointer,  // a new untyped pointer type whose target is constant
  BaseCopy,      // a copy of the base type Base (copy flag on: no identity of its own)
  IntBySize,     // the integer type of IntSize bytes and IntSigned (copy flag on)
  PointerTo,     // the compiler's pointer type to the base type Base (target not constant)
  Text,          // Decl compiled as a type under the row's name
  Distinct,      // a deep copy of Base with a type identity of its own (copy flag off)
};

// The value kind of a constant row (the AddGlobalVar overload it takes).
enum class EZaroSysConstKind : uint8_t { LongInt, LongWord, Int64, Extended, LongBool, Char, Pointer };

struct TZaroSysRow {
  EZaroSysRowKind Kind;
  const char* Name;  // type or constant name; null for a routine
  const char* Decl;  // the type's declaration text (Text form) or the routine header
  EZaroSysTypeForm Form = EZaroSysTypeForm::Text;
  EZaroBaseType Base = ltUnknown;
  uint8_t IntSize = 0;
  bool IntSigned = false;
  EZaroSysConstKind ConstKind = EZaroSysConstKind::LongInt;
  int64_t IntValue = 0;         // LongInt, LongWord, Int64, LongBool (-1/0), Char (its code), Pointer (0)
  long double FloatValue = 0;   // Extended
  TZaroImportedProc Proc = nullptr;  // a procedure's native
  TZaroImportedFunc Func = nullptr;  // a function's native
  bool InterpreterOnly = false;      // left out of the server build
  uint8_t Family = 0;                // a routine's family, 1 to 22 in table order
};

// Every row, in registration order, for both builds.
std::span<const TZaroSysRow> ZaroSystemLibraryRows();
// Whether a row is registered in a build (the server build leaves out the
// interpreter-only rows).
inline bool ZaroSysRowInBuild(const TZaroSysRow& Row, bool ServerBuild) {
  return !(ServerBuild && Row.InterpreterOnly);
}
// The number of routine families and each one's name.
inline constexpr int kZaroSysFamilyCount = 22;
const char* ZaroSysFamilyName(int Family);

}  // namespace vantrel
