// TZaroType_Pointer: the script type of pointers (base type ltPointer, 8
// bytes), typed (PType names the target) or untyped, optionally a pointer to
// constant.  Its share of the operator protocol (dereference, scaled
// indexing, assignment rules, flags after a dereference) is in
// pointer_operations.cpp.
#pragma once

#include <cstddef>
#include <string>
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

  // "^Int32", "^const Int32", "ConstPointer", "Pointer".
  std::string GetAsString() const override;
  // Context-only: an untyped pointer equals every pointer of its class,
  // TypeId and base type.
  bool Equals(const TZaroType* AOther, bool AContextOnly) const override;
  std::string VarToStringBody(TZaroType_OverloadedMethod* AToStr) const override;
  // The address ("nil", "0x..."), then the target's text in brackets when
  // its bytes can be read (a guarded copy: an invalid address gives the
  // address alone).
  std::string VarToString(const void* AValue) const override;
  // AsValue: own 8 bytes holding APtr; else a view at APtr (over no memory
  // for nil).  The caller owns it.
  virtual TZaroGlobalVar* NewGlobalVar(void* APtr, std::string_view AName, const TDocPos* ADocPos, bool AsValue);
  // "nil" (any case) or a signed 64-bit address.
  TZaroGlobalVar* NewGlobalVarStr(std::string_view AStr, std::string_view AName, const TDocPos* ADocPos) override;
  TZaroGlobalVar* NewGlobalVarStr(std::u16string_view AStr, std::string_view AName,
                                  const TDocPos* ADocPos) override;

  using TZaroType::Eval;
  using TZaroType::EvalRes;
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

 protected:
  TZaroType* CreateSame() const override;
  // The pointers, the arrays and the strings keep their whole text.
  const std::string* KeptText() const override;
};

// Copies ASize bytes from ASrc (any address) into ADst without faulting;
// false when the source cannot be read.
bool GuardedRead(void* ADst, const void* ASrc, std::size_t ASize);
// The type's text is made from its own value bytes alone (no references to
// other memory): ordinals, floats, chars, booleans, enumerations, sets,
// short strings, and records and static arrays of these.
bool TextFromOwnBytes(const TZaroType* AType);

}  // namespace vantrel
