// The script unit "expressions" (REGISTER_TREGEXPR): TRegExpr, a script class
// over TObject whose handle is a native regular-expression object (PCRE2,
// byte mode), then the three Calculator functions over the formula
// calculator.
#include "units/expressions_unit.h"

#include "rtl/regex.h"
#include "rtl/string_list.h"
#include "util/calc_express.h"

namespace vantrel {

namespace {

void RegExprInit(PParamArray P) { InitHandle(P, new TRegExpr); }
void RegExprFree(PParamArray P) { FreeHandle(P); }

const std::string& GetExpression(TRegExpr& R) { return R.Expression(); }
void SetExpression(TRegExpr& R, std::string_view S) { R.SetExpression(S); }
const std::string& GetInputString(TRegExpr& R) { return R.InputString(); }
void SetInputString(TRegExpr& R, std::string_view S) { R.SetInputString(S); }
bool Exec(TRegExpr& R, std::string_view S) { return R.Exec(S); }
std::string Substitute(TRegExpr& R, std::string_view T) { return R.Substitute(T); }
void Split(TRegExpr& R, std::string_view S, TStrings& L) { R.Split(S, L); }
std::string Replace(TRegExpr& R, std::string_view S, std::string_view T, bool Sub) { return R.Replace(S, T, Sub); }

// ---- the Calculator functions

// A nil list means no variables; a freed one is refused (and gives 0), as
// is any error of the calculation.
long double CalcWith(std::string_view Expression, std::span<const long double> Values, TObjectAddress Variables) {
  try {
    if (Variables.Ptr != nullptr && !TObject::IsLive(Variables.Ptr)) return 0;
    return Calculate(Expression, Values, dynamic_cast<const TStrings*>(Variables.Ptr));
  } catch (...) {
    return 0;
  }
}
long double Calc3(std::string_view Expression, ExtendedArray Values, TObjectAddress Variables) {
  return CalcWith(Expression, Values.Items, Variables);
}
long double Calc2(std::string_view Expression, TObjectAddress Variables) { return CalcWith(Expression, {}, Variables); }
long double Calc1(std::string_view Expression) { return Calculate(Expression, {}, nullptr); }

// The three Calculator overloads.
TUnitRows CalculatorRows() {
  return {
      VANTREL_UNIT_FUNC("Calculator(Expression:String;args:TExtendedArray;variables:TStringList):Extended;Overload",
                        Calc3),
      VANTREL_UNIT_FUNC("Calculator(Expression:String;variables:TStringList):Extended;Overload", Calc2),
      VANTREL_UNIT_FUNC("Calculator(Expression:String):Extended;Overload", Calc1),
  };
}

}  // namespace

TUnitRows TRegExprDeclarations() {
  TDeclarationList d("TRegExpr");
  d.Class("TObject")
      .Proc("TRegExpr.Init()", &RegExprInit)
      .Property("Expression", "String", &Func<&GetExpression>, &Proc<&SetExpression>)
      .Func("TRegExpr.Exec(const AInputString:String):boolean", &Func<&Exec>)
      .Func("TRegExpr.ExecNext():boolean", &Func<&TRegExpr::ExecNext>)
      .Func("TRegExpr.ExecPos(AOffset:PtrInt):boolean", &Func<&TRegExpr::ExecPos>)
      .Property("InputString", "String", &Func<&GetInputString>, &Proc<&SetInputString>)
      .Func("TRegExpr.Substitute(const ATemplate:String):String", &Func<&Substitute>)
      .Proc("TRegExpr.Split(AInputStr:String;APieces:TStrings)", &Proc<&Split>)
      .Func("TRegExpr.Replace(AInputStr:String;const AReplaceStr:String;AUseSubstitution:Boolean):String",
            &Func<&Replace>)
      .Property("SubExprMatchCount", "integer", &Func<&TRegExpr::SubExprMatchCount>, nullptr)
      .Property("MatchPos", "PtrInt", &Func<&TRegExpr::MatchPos>, nullptr, "UInt32")
      .Property("MatchLen", "PtrInt", &Func<&TRegExpr::MatchLen>, nullptr, "UInt32")
      .Property("Match", "String", &Func<&TRegExpr::Match>, nullptr, "UInt32")
      .Proc("TRegExpr.Free()", &RegExprFree);
  // The formula calculator's three Calculator functions are declared here,
  // after Free, by the calculator's own binding.
  return d.Take();
}

TUnitRows ExpressionsUnitRows() { return JoinRows({TRegExprDeclarations(), CalculatorRows()}); }

void REGISTER_TREGEXPR(TZaroCompiler& C) { RegisterUnitRows(C, ExpressionsUnitRows()); }

}  // namespace vantrel
