// TZaroType_Label: the type of goto labels, an untyped const pointer whose
// values (code positions) only compare.
#pragma once

#include <string_view>

#include "engine/types/pointer_type.h"

namespace vantrel {

class TZaroType_Label : public TZaroType_Pointer {
  VANTREL_ZARO_DECL_CLASS(TZaroType_Label, TZaroType_Pointer)

 public:
  // No target, const, static.
  TZaroType_Label(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos);

  using TZaroType_Pointer::Eval;
  using TZaroType_Pointer::EvalRes;
  // The six comparisons as pointers; nil for any other operator.
  TZaroType* EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) override;
  // The six comparisons as pointers; "Operator "%s" not compatible with
  // "label"" for any other operator.
  TZaroGlobalVar* EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                            EZaroEvalFlags AFlags) override;
  TResVar Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
               int32_t& AOffset, const TDocPos* APos) override;

 protected:
  // A copy is a label again, but not static.
  TZaroType* CreateSame() const override;
};

}  // namespace vantrel
