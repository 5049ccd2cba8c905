/*
 * Resolves a dot on a unit constant against the compiler's global declarations. EvalRes gives the
 * type of such an expression and EvalConst folds it to a value; both read the field name from an
 * AnsiString constant on the right. The declaration list stays shared with the compiler until the
 * destructor lets go of it.
 */
#include "engine/compiler/system_unit.h"

#include "engine/base/exceptions.h"
#include "engine/compiler/compiler.h"
#include "engine/tree/tree_leaves.h"
#include "engine/types/variables.h"

namespace vantrel {

TZaroType_SystemUnit::TZaroType_SystemUnit(TZaroCompilerBase* ACompiler)
    : TZaroType(ltUnknown, ACompiler, std::string_view(), nullptr) {
  if (ACompiler != nullptr) {
    SetManagedDecls(ACompiler->GlobalDeclarations, false);
    FMethods = std::make_unique<TZaroStringList>(std::string(), dupAccept, false, true);
  }
}

TZaroType_SystemUnit::~TZaroType_SystemUnit() {
  FMethods.reset();
  // The shared list is the compiler's: forget it before the base cleans up.
  SetManagedDecls(nullptr, false);
}

bool TZaroType_SystemUnit::CanHaveChild() const { return Compiler() != nullptr; }

// A name must pass two tests: its ZaroCase form is in the unit's own list, and the compiler
// declares it. The overload below asks the compiler alone.
bool TZaroType_SystemUnit::HasChild(std::string_view AName) {
  if (!CanHaveChild() || !FMethods) return false;
  if (FMethods->IndexOf(ZaroCase(AName)) < 0) return false;
  return Compiler()->HasDeclaration(AName, nullptr, false, true);
}

bool TZaroType_SystemUnit::HasChild(const TZaroDeclaration* ADecl) {
  return CanHaveChild() && Compiler()->HasDeclaration(ADecl, nullptr, false, true);
}

bool TZaroType_SystemUnit::HasConstantChild(const TZaroGlobalVar*, std::string_view) { return CanHaveChild(); }

namespace {

bool IsNameConstant(const TZaroGlobalVar* V) {
  return V != nullptr && V->VarType != nullptr && V->VarType->BaseType() == ltAnsiString;
}

}  // namespace

TZaroType* TZaroType_SystemUnit::EvalRes(EOperator Op, TZaroGlobalVar* ARight, EZaroEvalFlags) {
  if (Op != op_Dot || !CanHaveChild() || !IsNameConstant(ARight)) return nullptr;
  TZaroDeclaration* d = Compiler()->GetDeclaration(FieldNameText(ARight), nullptr, false, true);
  // A variable yields its declared type and a type yields itself; any other declaration ends in
  // nullptr.
  if (auto* v = DeclAs<TZaroVar>(d)) return v->VarType;
  if (auto* t = DeclAs<TZaroType>(d)) return t;
  return nullptr;
}

TZaroGlobalVar* TZaroType_SystemUnit::EvalConst(EOperator Op, TZaroGlobalVar* ALeft, TZaroGlobalVar* ARight,
                                                EZaroEvalFlags AFlags) {
  if (Op != op_Dot || !IsNameConstant(ARight)) return TZaroType::EvalConst(Op, ALeft, ARight, AFlags);
  std::string field = FieldNameText(ARight);
  TZaroGlobalVar* result = Compiler() ? Compiler()->GetGlobalVar(field) : nullptr;
  if (result == nullptr) {
    // Reached when no global variable has the name. The cast gives nullptr for a null or other
    // kind of compiler, which leads to the exception below.
    if (auto* c = dynamic_cast<TZaroCompiler*>(Compiler())) {
      if (TZaroTree_ExprBase* expr = c->GetExpression(field, nullptr, nullptr, false)) {
        auto* t = new TZaroTreeType(expr, nullptr);
        // The compiler takes the new type before a variable is made from it; nothing here deletes
        // it.
        c->AddManagedType(t);
        result = t->NewGlobalVarP(nullptr, std::string_view(), nullptr);
        result->SetConstant(true);
      }
    }
  }
  if (result == nullptr) ZaroExceptionFmt("Unknown declaration \"%s\"", {field});
  return result;
}

}  // namespace vantrel
