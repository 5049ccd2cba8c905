/*
 * Turns Variants into the argument records that formatting takes. VarTypeToVType picks the kind
 * from the type code, and both VariantToVarRec overloads switch on it. The container overload
 * handles kinds that need converted storage and passes the rest to the plain one.
 * VariantArrToConstArr pairs each element with its own container, which must outlive the record
 * pointing into it.
 */
#include "engine/base/var_rec.h"

#include <cstring>

#include "rtl/exceptions.h"

namespace vantrel {

void TVarRecContainer::Reset() {
  VarClear(&CVar);
  // The slot is a union, so this wipes whichever member was written last, across the length of a
  // ShortString.
  std::memset(static_cast<void*>(&CShortString), 0, sizeof CShortString);
}

int64_t VarTypeToVType(uint16_t V) {
  switch (V & VarTypeMask) {
    case VarSmallInt:
    case VarInteger:
    case 14:  // decimal
    case VarShortInt:
    case VarByte:
    case VarWord:
      return vtInteger;
    case VarLongWord:
    case VarInt64:
      return vtInt64;
    case VarSingle:
    case VarDouble:
      return vtExtended;
    case VarCurrency:
      return vtCurrency;
    case VarOleStr:
      return vtWideString;
    case VarDispatch:
      return vtInterface;
    case VarBoolean:
      return vtBoolean;
    case VarUInt64:
      return vtQWord;
    case VarString:
      return vtString;
    default:
      return vtVariant;
  }
}

TVarRec VariantToVarRec(const Variant& V) {
  TVarRec r{};
  int64_t kind = VarTypeToVType(V.VType);
  r.VType = static_cast<uint8_t>(kind);
  switch (kind) {
    case vtInteger: r.VInteger = VarToInt32(&V); break;
    case vtBoolean: r.VBoolean = VarToBool(&V) ? 1 : 0; break;
    case vtChar: r.VChar = VarToAnsiChar(&V); break;
    case vtWideChar: r.VWideChar = VarToWideChar(&V); break;
    case vtAnsiString: r.VAnsiString = V.VString; break;
    case vtInterface: r.VInterface = V.VPointer; break;
    case vtWideString: r.VWideString = V.VString; break;
    case vtCurrency: r.VCurrency = &V.VInt64; break;
    case vtInt64: r.VInt64 = &V.VInt64; break;
    case vtQWord: r.VQWord = &V.VUInt64; break;
    case vtVariant: r.VVariant = &V; break;
    default: throw EVariantError("Invalid variant cast");
  }
  return r;
}

TVarRec VariantToVarRec(const Variant& V, TVarRecContainer& Container) {
  Container.Reset();
  VarCopy(&Container.CVar, &V);
  // Work on from the copy, not V: the addresses taken below, including those from the plain
  // overload, then stay valid after the caller's V changes or goes away.
  const Variant& c = Container.CVar;
  TVarRec r{};
  int64_t kind = VarTypeToVType(c.VType);
  switch (kind) {
    case vtExtended:
      // A Double (code 5) maps to vtExtended, so it is widened into the slot and the record holds
      // the slot's address; the plain overload would throw.
      Container.CExtended = VarToExtended(&c);
      r.VExtended = &Container.CExtended;
      break;
    case vtString:
      VarToShortString(&Container.CShortString, &c);
      r.VString = &Container.CShortString;
      break;
    case vtCurrency:
      Container.CCurrency = VarToCurrency(&c);
      r.VCurrency = &Container.CCurrency;
      break;
    case vtInt64:
      Container.CInt64 = VarToInt64(&c);
      r.VInt64 = &Container.CInt64;
      break;
    case vtQWord:
      Container.CQWord = VarToUInt64(&c);
      r.VQWord = &Container.CQWord;
      break;
    default:
      // This record already carries its VType, so it skips the assignment after the switch.
      return VariantToVarRec(c);
  }
  r.VType = static_cast<uint8_t>(kind);
  return r;
}

TVarRecList VariantArrToConstArr(std::span<const Variant> V) {
  TVarRecList r;
  // Built at full size before any record is made, since growing later would move the containers
  // and leave earlier records dangling. An empty span gives two empty lists.
  r.Containers = std::vector<TVarRecContainer>(V.size());
  r.VarRecs.resize(V.size());
  for (std::size_t i = 0; i < V.size(); ++i) r.VarRecs[i] = VariantToVarRec(V[i], r.Containers[i]);
  return r;
}

}  // namespace vantrel
