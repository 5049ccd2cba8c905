/*
 * Narrows a pointer type to comparisons: one shared operator test stands before its three
 * evaluation methods, and what passes goes with its arguments unchanged to the pointer type's
 * code.
 */
#include "engine/types/label_type.h"

#include <string>

#include "engine/base/exceptions.h"

namespace vantrel {

namespace {

// An operator added here is accepted by EvalRes, EvalConst and Eval at once, so the pointer code
// must handle it.
bool IsComparison(EOperator Op) {
  return Op == op_cmp_Equal || Op == op_cmp_GreaterThan || Op == op_cmp_GreaterThanOrEqual ||
         Op == op_cmp_LessThan || Op == op_cmp_LessThanOrEqual || Op == op_cmp_NotEqual;
}

[[noreturn]] void NotForLabels(EOperator Op) {
  // The operator's enumerator name without its first three characters.
  ZaroExceptionFmt("Operator \"%s\" not compatible with \"%s\"", {OperatorNameOf(Op), std::string("label")});
}

}  // namespace

TZaroType_Label::TZaroType_Label(TZaroCompilerBase* ACompiler, std::string_view AName, const TDocPos* ADocPos)
    : TZaroType_Pointer(ACompiler, nullptr, true, AName, ADocPos) {
  FStatic = true;
}

TZaroType* TZaroType_Label::CreateSame() const {
  auto* t = new TZaroType_Label(Compiler(), Name(), &_DocPos);
  // The constructor has just set this flag, so without clearing it the copy would be static too.
  t->FStatic = false;
  return t;
}

TZaroType* TZaroType_Label::EvalRes(EOperator Op, TZaroType* ARight, EZaroEvalFlags AFlags) {
  // Asking about another operator raises nothing here, unlike EvalConst and Eval.
  return IsComparison(Op) ? TZaroType_Pointer::EvalRes(Op, ARight, AFlags) : nullptr;
}

TZaroGlobalVar* TZaroType_Label::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                           EZaroEvalFlags AFlags) {
  if (!IsComparison(Op)) NotForLabels(Op);
  return TZaroType_Pointer::EvalConst(Op, ALeft, ARight, AFlags);
}

TResVar TZaroType_Label::Eval(EOperator Op, TResVar& ADest, TResVar ALeft, TResVar ARight, EZaroEvalFlags AFlags,
                              int32_t& AOffset, const TDocPos* APos) {
  // Tested before the pointer code runs, so a refused operator leaves ADest and AOffset untouched.
  if (!IsComparison(Op)) NotForLabels(Op);
  return TZaroType_Pointer::Eval(Op, ADest, ALeft, ARight, AFlags, AOffset, APos);
}

}  // namespace vantrel
