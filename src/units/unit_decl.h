// A unit's registration as one table of rows, in the order the unit
// declares them: every declaration a unit makes (routine, method, property
// accessor, class, type text, constant of each kind, variable over host
// storage) is a TUnitRow.  Each unit exposes its table so that tests compare
// it with the expected lists; RegisterUnitRows declares the rows on a
// compiler.  The natives the rows point at are made with the converters of
// engine/base/native_args.h.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "engine/base/native_args.h"
#include "engine/base/types.h"
#include "units/shared_names.h"

namespace vantrel {

class TZaroCompiler;

enum class EUnitRowKind : uint8_t {
  Class,          // Name: a class over the parent class Text ("type " + Text)
  Type,           // Name = the type text Text
  BaseTypeCopy,   // Name: a type of its own with the layout of the base type IntValue
  Procedure,      // Text: the header without "procedure"; Address: the native
  Function,       // Text: the header without "function"; Address: the native
  Heading,        // Text: a whole heading ("procedure X.Free();"); Address: the native
  ConstLongInt,   // Name = IntValue (LongInt), constant
  ConstLongWord,  // Name = IntValue (Cardinal), constant
  ConstInt64,     // Name = IntValue (Int64), constant
  ConstExtended,  // Name = FloatValue (Extended), constant
  ConstChar,      // Name = IntValue (Char), constant
  ConstString,    // Name = Text (AnsiString), constant
  ConstVariantInt64,  // Name = a Variant holding IntValue as an Int64, constant
  ConstVariantEmpty,  // Name = an empty Variant, constant
  SharedLongInt,  // ConstLongInt, declared only when no global of that name exists
  SharedString,   // ConstString, declared only when no global of that name exists
  HostVariable,   // Name: a variable of the type text Text over the host storage at Address
  HostBaseVariable,  // Name: a variable of the base type IntValue over the host storage at Address
};

struct TUnitRow {
  EUnitRowKind Kind;
  std::string Text;
  std::string Name;
  void* Address = nullptr;
  int64_t IntValue = 0;
  long double FloatValue = 0;

  bool IsRoutine() const {
    return Kind == EUnitRowKind::Procedure || Kind == EUnitRowKind::Function || Kind == EUnitRowKind::Heading;
  }
};
using TUnitRows = std::vector<TUnitRow>;

void RegisterUnitRows(TZaroCompiler& C, std::span<const TUnitRow> Rows);

// The rows of several tables, one after another.
TUnitRows JoinRows(std::initializer_list<std::span<const TUnitRow>> Parts);

// Rows, so that a table reads like the unit it declares.
inline TUnitRow ProcRow(std::string Header, TZaroImportedProc Native) {
  return {EUnitRowKind::Procedure, std::move(Header), {}, reinterpret_cast<void*>(Native)};
}
inline TUnitRow FuncRow(std::string Header, TZaroImportedFunc Native) {
  return {EUnitRowKind::Function, std::move(Header), {}, reinterpret_cast<void*>(Native)};
}
inline TUnitRow TypeRow(std::string Name, std::string Text) {
  return {EUnitRowKind::Type, std::move(Text), std::move(Name)};
}
inline TUnitRow ConstRow(EUnitRowKind Kind, std::string Name, int64_t Value) {
  return {Kind, {}, std::move(Name), nullptr, Value};
}
inline TUnitRow ExtendedRow(std::string Name, long double Value) {
  return {EUnitRowKind::ConstExtended, {}, std::move(Name), nullptr, 0, Value};
}
inline TUnitRow StringConstRow(EUnitRowKind Kind, std::string Name, std::string Value) {
  return {Kind, std::move(Value), std::move(Name)};
}
inline TUnitRow HostVariableRow(std::string Name, std::string TypeText, void* Storage) {
  return {EUnitRowKind::HostVariable, std::move(TypeText), std::move(Name), Storage};
}
inline TUnitRow HostBaseVariableRow(std::string Name, EZaroBaseType Base, void* Storage) {
  return {EUnitRowKind::HostBaseVariable, {}, std::move(Name), Storage, static_cast<int64_t>(Base)};
}
inline TUnitRow BaseTypeCopyRow(std::string Name, EZaroBaseType Base) {
  return {EUnitRowKind::BaseTypeCopy, {}, std::move(Name), nullptr, static_cast<int64_t>(Base)};
}

}  // namespace vantrel

// Table rows: X_FUNC("Decl", CppFunction) / X_PROC("Decl", CppFunction).
#define VANTREL_UNIT_FUNC(TEXT, FN) ::vantrel::FuncRow(TEXT, &::vantrel::NativeFunc<&FN>)
#define VANTREL_UNIT_PROC(TEXT, FN) ::vantrel::ProcRow(TEXT, &::vantrel::NativeProc<&FN>)
// A hand-written native of the usual shape.
#define VANTREL_UNIT_FUNC_RAW(TEXT, FN) ::vantrel::FuncRow(TEXT, &FN)
#define VANTREL_UNIT_PROC_RAW(TEXT, FN) ::vantrel::ProcRow(TEXT, &FN)
