// TZaroType_Pointer: the script type of pointers (base type ltPointer, 8
// bytes), typed (PType names the target) or untyped, optionally a pointer to
// constant.  This file holds its data and constructor; its share of the
// operator protocol (dereference, indexing, assignment rules) comes with the
// pointer behaviour.
#pragma once

#include <string_view>

#include "engine/types/type_base.h"

namespace vantrel {

class TZaroType_Pointer : public TZaroType {
  VANTREL_ZARO_DECL_CLASS(TZaroType_Pointer, TZaroType)

 public:
  TZaroType_Pointer(TZaroCompilerBase* ACompiler, TZaroType* PointerType, bool ConstPointer, std::string_view AName,
                    const TDocPos* ADocPos);

  // The target type (nil: untyped); not owned.
  TZaroType* PType;
  // What it points to may not be written through it.
  bool PConst;

  bool HasType() const { return PType != nullptr; }

 protected:
  TZaroType* CreateSame() const override;
};

}  // namespace vantrel
