// The script unit "expressions" (REGISTER_TREGEXPR): TRegExpr, a script class
// over TObject whose handle is a native regular-expression object (PCRE2,
// byte mode), then the three Calculator functions over the formula
// calculator.
#include "units/expressions_unit.h"

#include "engine/compiler/unit_declarations.h"
#include "rtl/dynarray.h"
#include "rtl/extended.h"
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

// The values of a TExtendedArray, read at the engine's 10-byte stride.
std::vector<long double> Values(void* slot) {
  const void* block = DynArraySlotGet(slot);
  const int64_t n = DynArrayLength(block);
  std::vector<long double> r(static_cast<std::size_t>(n));
  for (int64_t i = 0; i < n; ++i) r[static_cast<std::size_t>(i)] = LoadExtended(static_cast<const char*>(block) + i * 10);
  return r;
}

// A nil list means no variables; a freed one is refused (and gives 0).
const TStrings* ListArg(PParamArray P, int i) {
  try {
    return OptionalArg<TStrings>(P, i);
  } catch (...) {
    return nullptr;
  }
}

void Calc3(PParamArray P, void* R) {
  long double r = 0;
  try {
    TObject* o = HandleAt(P[2]);
    if (o == nullptr || TObject::IsLive(o)) r = Calculate(AStrView(P[0]), Values(P[1]), ListArg(P, 2));
  } catch (...) {
    r = 0;
  }
  StoreExtended(R, r);
}
void Calc2(PParamArray P, void* R) {
  long double r = 0;
  try {
    TObject* o = HandleAt(P[1]);
    if (o == nullptr || TObject::IsLive(o)) r = Calculate(AStrView(P[0]), {}, ListArg(P, 1));
  } catch (...) {
    r = 0;
  }
  StoreExtended(R, r);
}
void Calc1(PParamArray P, void* R) { StoreExtended(R, Calculate(AStrView(P[0]), {}, nullptr)); }

// The three Calculator overloads.
void RegisterCalculator(TZaroCompiler& C) {
  DeclareFunction(C, "Calculator(Expression:String;args:TExtendedArray;variables:TStringList):Extended;Overload",
                      reinterpret_cast<void*>(&Calc3));
  DeclareFunction(C, "Calculator(Expression:String;variables:TStringList):Extended;Overload",
                      reinterpret_cast<void*>(&Calc2));
  DeclareFunction(C, "Calculator(Expression:String):Extended;Overload", reinterpret_cast<void*>(&Calc1));
}

}  // namespace

TClassDeclarations TRegExprDeclarations() {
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

void REGISTER_TREGEXPR(TZaroCompiler& C) {
  RegisterDeclarations(C, TRegExprDeclarations());
  RegisterCalculator(C);
}

}  // namespace vantrel
