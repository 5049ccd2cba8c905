#include "units/unit_decl.h"

#include <string>

#include "engine/compiler/compiler.h"
#include "rtl/variant.h"

namespace vantrel {

void RegisterUnitRows(TZaroCompiler& C, std::span<const TUnitRow> Rows) {
  for (const TUnitRow& r : Rows) {
    TZaroGlobalVar* v = nullptr;
    switch (r.Kind) {
      case EUnitRowKind::Type: C.AddGlobalType(std::string(r.Text), std::string(r.Name)); break;
      case EUnitRowKind::ConstLongInt: v = C.AddGlobalVar(static_cast<int32_t>(r.IntValue), r.Name); break;
      case EUnitRowKind::ConstInt64: v = C.AddGlobalVar(static_cast<int64_t>(r.IntValue), r.Name); break;
      case EUnitRowKind::ConstExtended: v = C.AddGlobalVar(r.FloatValue, r.Name); break;
      case EUnitRowKind::ConstVariantInt64: {
        Variant value{};
        value.VType = VarInt64;
        value.VInt64 = r.IntValue;
        v = C.AddGlobalVar(value, r.Name);
        break;
      }
      case EUnitRowKind::HostInt32: C.AddGlobalVar(ltInt32, r.Address, r.Name); break;
      case EUnitRowKind::Procedure: C.AddGlobalProcedure(r.Text, r.Address); break;
      case EUnitRowKind::Function: C.AddGlobalFunction(r.Text, r.Address); break;
    }
    if (v != nullptr) v->SetConstant(true);
  }
}

}  // namespace vantrel
