// Declaration lookup of the script compiler: the program's outermost frame
// and the global scope form one level, internal-method names count as
// declared, and names found in with scopes become field accesses.
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/compiler/compiler.h"
#include "engine/compiler/system_unit.h"
#include "engine/tree/tree_leaves.h"
#include "engine/tree/tree_operator.h"
#include "engine/types/stack_info.h"

namespace vantrel {

namespace {

// The program's outermost frame (the empty shared frame included).
bool IsOutermost(const TZaroStackInfo* S) { return S != nullptr && S->Owner == nullptr; }

}  // namespace

// A local lookup from the outermost frame that finds nothing is repeated with a null frame, so a
// name declared globally is found as if it were local to the program. Inside a routine the frame
// has an owner, so the retry is skipped and a local search stays local.
TZaroDeclaration* TZaroCompiler::GetDeclaration(std::string_view AName, TZaroStackInfo* AStackInfo, bool LocalOnly,
                                                bool CheckWith) {
  TZaroDeclaration* result = TZaroCompilerBase::GetDeclaration(AName, AStackInfo, LocalOnly, CheckWith);
  if (result == nullptr && LocalOnly && IsOutermost(AStackInfo))
    result = TZaroCompilerBase::GetDeclaration(AName, nullptr, LocalOnly, CheckWith);
  return result;
}

bool TZaroCompiler::HasDeclaration(std::string_view AName, TZaroStackInfo* AStackInfo, bool LocalOnly,
                                   bool CheckWith) {
  bool result = TZaroCompilerBase::HasDeclaration(AName, AStackInfo, LocalOnly, CheckWith);
  if (!result && LocalOnly && IsOutermost(AStackInfo))
    result = TZaroCompilerBase::HasDeclaration(AName, nullptr, LocalOnly, CheckWith);
  // Internal-method names count only when no frame is given or the search is not local. A
  // frame-local duplicate check therefore still lets a script declare a variable with such a name.
  if (!result && (AStackInfo == nullptr || !LocalOnly)) result = IsInternalMethod(AName);
  return result;
}

bool TZaroCompiler::HasDeclaration(const TZaroDeclaration* ADecl, TZaroStackInfo* AStackInfo, bool LocalOnly,
                                   bool CheckWith) {
  bool result = TZaroCompilerBase::HasDeclaration(ADecl, AStackInfo, LocalOnly, CheckWith);
  if (!result && LocalOnly && IsOutermost(AStackInfo))
    result = TZaroCompilerBase::HasDeclaration(ADecl, nullptr, LocalOnly, CheckWith);
  return result;
}

// Resolves a name to a plain declaration, so callers never receive the temporary with-declaration
// that the lookup can hand back.
TZaroDeclaration* TZaroCompiler::GetDeclarationNoWith(std::string_view AName, TZaroStackInfo* AStackInfo,
                                                      bool LocalOnly) {
  TZaroDeclaration* result = GetDeclaration(AName, AStackInfo, LocalOnly, true);
  auto* w = DeclAs<TZaroWithDeclaration>(result);
  if (w == nullptr) return result;
  // The lookup gives ownership of the with-declaration to its caller, so it is freed here on every
  // path.
  std::unique_ptr<TZaroWithDeclaration> with(w);
  result = nullptr;
  std::unique_ptr<TZaroTree_Operator> dot(new TZaroTree_Operator(op_Dot, this, nullptr));
  dot->SetLeft(new TZaroTree_VarType(with->WithDeclRec.WithType, this, nullptr));
  dot->SetRight(new TZaroTree_Field(AName, this, nullptr));
  // Only the with type is known here, not an instance, so a field yields a declaration only if the
  // access is constant; otherwise the result is null.
  if (dot->IsConstant()) result = dot->Evaluate();
  return result;
}

TZaroDeclaration* TZaroCompiler::GetDeclarationNoWith(std::string_view AName, bool LocalOnly) {
  return GetDeclarationNoWith(AName, StackInfo, LocalOnly);
}

// Builds the tree node for a name, which the caller then owns. Null means that the name is unknown
// or that its declaration is of a kind with no expression form.
TZaroTree_ExprBase* TZaroCompiler::GetExpression(std::string_view AName, TZaroStackInfo* AStackInfo,
                                                 const TDocPos* Pos, bool LocalOnly) {
  TZaroDeclaration* decl;
  try {
    decl = GetDeclaration(AName, AStackInfo, LocalOnly, true);
  } catch (const zrException& E) {
    // Without a position the exception passes on unchanged.
    if (Pos != nullptr) ReRaiseAt(E, *Pos);
    throw;
  }
  // Internal methods are tried only after the declarations, so a script's own declaration of the
  // same name wins.
  if (decl == nullptr) {
    TInternalMethodMaker make = InternalMethodMaker(AName);
    return make != nullptr ? make(this, Pos) : nullptr;
  }
  if (auto* w = DeclAs<TZaroWithDeclaration>(decl)) {
    std::unique_ptr<TZaroWithDeclaration> with(w);
    std::unique_ptr<TZaroTree_Operator> dot(new TZaroTree_Operator(op_Dot, this, Pos));
    dot->SetLeft(new TZaroTree_WithVar(with->WithDeclRec, this, Pos));
    dot->SetRight(new TZaroTree_Field(AName, this, Pos));
    // Folding frees the node it replaces; either way the result is ours.
    TZaroTree_Base* folded = dot.release()->FoldConstants(true);
    return static_cast<TZaroTree_ExprBase*>(folded);
  }
  // A global variable is also a TZaroVar, so it has to be tested first or it would be treated as
  // an ordinary variable.
  if (auto* g = DeclAs<TZaroGlobalVar>(decl)) return new TZaroTree_GlobalVar(g, this, Pos);
  if (auto* v = DeclAs<TZaroVar>(decl)) return new TZaroTree_ResVar(TResVar::New(v), this, Pos);
  if (auto* t = DeclAs<TZaroType>(decl)) return new TZaroTree_VarType(t, this, Pos);
  return nullptr;
}

TZaroTree_ExprBase* TZaroCompiler::GetExpression(std::string_view AName, const TDocPos* Pos, bool LocalOnly) {
  return GetExpression(AName, StackInfo, Pos, LocalOnly);
}

TNamespaceRec* TZaroCompiler::AddNamespace(std::string_view AUnitName) {
  auto rec = std::make_unique<TNamespaceRec>();
  rec->UnitName.assign(AUnitName);
  rec->Instance = new TZaroType_SystemUnit(this);
  // The unique_ptr keeps the record until the list has taken it, so a failing push_back does not
  // leak it.
  Namespaces.push_back(rec.get());
  TNamespaceRec* r = rec.release();
  TZaroGlobalVar* v = r->Instance->NewGlobalVarP(nullptr, AUnitName, nullptr);
  try {
    AddGlobalVar(v, AUnitName);
  } catch (...) {
    // A variable that could not be added has no other owner yet.
    delete v;
    throw;
  }
  v->SetConstant(true);
  return r;
}

}  // namespace vantrel
