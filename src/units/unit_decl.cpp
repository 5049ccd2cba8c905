/*
 * Turns tables of unit rows into declarations on a script compiler. Each row's kind selects the
 * declare call and decides which of its text, name, address and number fields are read. Tables can
 * first be joined into one list, whose order becomes the order of declaration.
 */
#include "units/unit_decl.h"

#include <string>

#include "engine/compiler/unit_declarations.h"
#include "rtl/variant.h"

namespace vantrel {

void RegisterUnitRows(TZaroCompiler& C, std::span<const TUnitRow> Rows) {
  for (const TUnitRow& r : Rows) {
    switch (r.Kind) {
      // The row text omits the leading keyword, so text "A = class" is passed on as "type A =
      // class"; the Type case passes its text unchanged.
      case EUnitRowKind::Class: DeclareType(C, "type " + r.Text, r.Name); break;
      case EUnitRowKind::Type: DeclareType(C, r.Text, r.Name); break;
      case EUnitRowKind::BaseTypeCopy: DeclareBaseTypeCopy(C, static_cast<EZaroBaseType>(r.IntValue), r.Name); break;
      case EUnitRowKind::Procedure: DeclareProcedure(C, r.Text, r.Address); break;
      case EUnitRowKind::Function: DeclareFunction(C, r.Text, r.Address); break;
      case EUnitRowKind::Heading: DeclareRoutine(C, r.Text, r.Address); break;
      case EUnitRowKind::ConstLongInt: DeclareConstant(C, r.Name, static_cast<int32_t>(r.IntValue)); break;
      // The cast picks the constant's type and range: 4294967295 stays itself here but would
      // become -1 through the signed 32-bit cast above.
      case EUnitRowKind::ConstLongWord: DeclareConstant(C, r.Name, static_cast<uint32_t>(r.IntValue)); break;
      case EUnitRowKind::ConstInt64: DeclareConstant(C, r.Name, static_cast<int64_t>(r.IntValue)); break;
      case EUnitRowKind::ConstExtended: DeclareConstant(C, r.Name, r.FloatValue); break;
      case EUnitRowKind::ConstChar: DeclareConstant(C, r.Name, static_cast<char>(r.IntValue)); break;
      case EUnitRowKind::ConstString: DeclareStringConstant(C, r.Name, r.Text); break;
      // VType must match the member filled in, since it tells readers of the variant which one is
      // valid.
      case EUnitRowKind::ConstVariantInt64: {
        Variant value{};
        value.VType = VarInt64;
        value.VInt64 = r.IntValue;
        DeclareConstant(C, r.Name, value);
        break;
      }
      case EUnitRowKind::ConstVariantEmpty: DeclareConstant(C, r.Name, Variant{}); break;
      case EUnitRowKind::SharedLongInt: DeclareConstUnlessPresent(C, r.Name, static_cast<int32_t>(r.IntValue)); break;
      case EUnitRowKind::SharedString: DeclareConstUnlessPresent(C, r.Name, std::string_view(r.Text)); break;
      case EUnitRowKind::HostVariable: DeclareHostVariable(C, r.Text, r.Address, r.Name); break;
      // The type comes from IntValue as a base type number, not from Text as in the case above.
      case EUnitRowKind::HostBaseVariable:
        DeclareHostVariable(C, static_cast<EZaroBaseType>(r.IntValue), r.Address, r.Name);
        break;
    }
  }
}

TUnitRows JoinRows(std::initializer_list<std::span<const TUnitRow>> Parts) {
  TUnitRows rows;
  // Rows are appended by copy, part after part; duplicates are kept and an empty part adds
  // nothing.
  for (std::span<const TUnitRow> part : Parts) rows.insert(rows.end(), part.begin(), part.end());
  return rows;
}

}  // namespace vantrel
