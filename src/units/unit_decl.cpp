#include "units/unit_decl.h"

#include <string>

#include "engine/compiler/unit_declarations.h"
#include "rtl/variant.h"

namespace vantrel {

void RegisterUnitRows(TZaroCompiler& C, std::span<const TUnitRow> Rows) {
  for (const TUnitRow& r : Rows) {
    switch (r.Kind) {
      case EUnitRowKind::Type: DeclareType(C, r.Text, r.Name); break;
      case EUnitRowKind::ConstLongInt: DeclareConstant(C, r.Name, static_cast<int32_t>(r.IntValue)); break;
      case EUnitRowKind::ConstInt64: DeclareConstant(C, r.Name, static_cast<int64_t>(r.IntValue)); break;
      case EUnitRowKind::ConstExtended: DeclareConstant(C, r.Name, r.FloatValue); break;
      case EUnitRowKind::ConstVariantInt64: {
        Variant value{};
        value.VType = VarInt64;
        value.VInt64 = r.IntValue;
        DeclareConstant(C, r.Name, value);
        break;
      }
      case EUnitRowKind::HostInt32: DeclareHostVariable(C, ltInt32, r.Address, r.Name); break;
      case EUnitRowKind::Procedure: DeclareProcedure(C, r.Text, r.Address); break;
      case EUnitRowKind::Function: DeclareFunction(C, r.Text, r.Address); break;
    }
  }
}

}  // namespace vantrel
