// A unit's registration as a table of rows: declaration text plus native
// address (or a type, a constant, a variable over host storage), in the
// order the unit declares them.  Each unit exposes its table so that tests
// compare it with the expected lists; RegisterUnitRows declares the rows on
// a compiler.
#pragma once

#include <cstdint>
#include <span>

#include "engine/base/native_args.h"
#include "units/shared_names.h"

namespace vantrel {

class TZaroCompiler;

enum class EUnitRowKind : uint8_t {
  Type,           // Text is the type text, Name the type's name
  ConstLongInt,   // Name = IntValue (LongInt), constant
  ConstInt64,     // Name = IntValue (Int64), constant
  ConstExtended,  // Name = FloatValue (Extended), constant
  ConstVariantInt64,  // Name = a Variant holding IntValue as an Int64, constant
  HostInt32,      // Name: an Int32 variable over the host storage at Address
  Procedure,      // Text is the header without "procedure", Address the native
  Function,       // Text is the header without "function", Address the native
};

struct TUnitRow {
  EUnitRowKind Kind;
  const char* Text;
  const char* Name;
  void* Address;
  int64_t IntValue;
  long double FloatValue;
};

void RegisterUnitRows(TZaroCompiler& C, std::span<const TUnitRow> Rows);

}  // namespace vantrel

// Table rows: X_FUNC("Decl", CppFunction) / X_PROC("Decl", CppFunction).
#define VANTREL_UNIT_FUNC(TEXT, FN) \
  ::vantrel::TUnitRow{::vantrel::EUnitRowKind::Function, TEXT, nullptr, \
                      reinterpret_cast<void*>(&::vantrel::NativeFunc<&FN>), 0, 0.0L}
#define VANTREL_UNIT_PROC(TEXT, FN) \
  ::vantrel::TUnitRow{::vantrel::EUnitRowKind::Procedure, TEXT, nullptr, \
                      reinterpret_cast<void*>(&::vantrel::NativeProc<&FN>), 0, 0.0L}
// A hand-written native of the usual shape.
#define VANTREL_UNIT_FUNC_RAW(TEXT, FN) \
  ::vantrel::TUnitRow{::vantrel::EUnitRowKind::Function, TEXT, nullptr, reinterpret_cast<void*>(&FN), 0, 0.0L}
#define VANTREL_UNIT_PROC_RAW(TEXT, FN) \
  ::vantrel::TUnitRow{::vantrel::EUnitRowKind::Procedure, TEXT, nullptr, reinterpret_cast<void*>(&FN), 0, 0.0L}
