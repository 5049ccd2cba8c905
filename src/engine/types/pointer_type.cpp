/*
 * Builds the pointer type and duplicates it with the same target, which stays shared and unowned.
 */
#include "engine/types/pointer_type.h"

namespace vantrel {

TZaroType_Pointer::TZaroType_Pointer(TZaroCompilerBase* ACompiler, TZaroType* PointerType, bool ConstPointer,
                                     std::string_view AName, const TDocPos* ADocPos)
    : TZaroType(ltPointer, ACompiler, AName, ADocPos), PType(PointerType), PConst(ConstPointer) {}

TZaroType* TZaroType_Pointer::CreateSame() const {
  auto* p = new TZaroType_Pointer(Compiler(), PType, PConst, Name(), &_DocPos);
  // The constructor sets ltPointer, so any other base type must be carried over.
  p->SetBaseType(BaseType());
  return p;
}

}  // namespace vantrel
