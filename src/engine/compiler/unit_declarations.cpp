/*
 * Forwards each declaration a script unit makes to the matching method of the compiler passed in,
 * and keeps no state of its own. Constants are added as global variables and then marked constant,
 * while host variables are bound to storage the caller supplies. The accessor header functions
 * only build text and need no compiler.
 */
#include "engine/compiler/unit_declarations.h"

#include "engine/compiler/compiler.h"
#include "rtl/variant.h"

namespace vantrel {

void DeclareType(TZaroCompiler& C, const std::string& TypeText, const std::string& Name) {
  C.AddGlobalType(TypeText, Name);
}

// Registers a copy, so the compiler's own base type object is not the one added under Name.
void DeclareBaseTypeCopy(TZaroCompiler& C, EZaroBaseType Base, std::string_view Name) {
  C.AddGlobalType(C.GetBaseType(Base)->CreateCopy(false), Name, true);
}

void DeclareProcedure(TZaroCompiler& C, const std::string& Header, void* Native) {
  C.AddGlobalProcedure(Header, Native);
}

// The header does not say which kind of routine it is, so the choice between this and
// DeclareProcedure does. The native pointer is untyped, and nothing here checks it against the
// header.
void DeclareFunction(TZaroCompiler& C, const std::string& Header, void* Native) {
  C.AddGlobalFunction(Header, Native);
}

void DeclareRoutine(TZaroCompiler& C, const std::string& Heading, void* Native) { C.AddGlobalFunc(Heading, Native); }

void DeclareConstant(TZaroCompiler& C, const std::string& Name, int32_t Value) {
  C.AddGlobalVar(Value, Name)->SetConstant(true);
}

void DeclareConstant(TZaroCompiler& C, const std::string& Name, uint32_t Value) {
  C.AddGlobalVar(Value, Name)->SetConstant(true);
}

void DeclareConstant(TZaroCompiler& C, const std::string& Name, int64_t Value) {
  C.AddGlobalVar(Value, Name)->SetConstant(true);
}

// Overloads are picked by the C++ type of the value: 1.5L lands here, but a plain 1.5 is a double
// and is ambiguous among the numeric overloads.
void DeclareConstant(TZaroCompiler& C, const std::string& Name, long double Value) {
  C.AddGlobalVar(Value, Name)->SetConstant(true);
}

void DeclareConstant(TZaroCompiler& C, const std::string& Name, char Value) {
  C.AddGlobalVar(Value, Name)->SetConstant(true);
}

void DeclareConstant(TZaroCompiler& C, const std::string& Name, const Variant& Value) {
  C.AddGlobalVar(Value, Name)->SetConstant(true);
}

void DeclareStringConstant(TZaroCompiler& C, const std::string& Name, std::string_view Value) {
  C.AddGlobalVarAnsiString(Value, Name)->SetConstant(true);
}

// Storage must hold a value laid out as TypeText says and outlive every use of the variable, since
// only its address is passed on.
void DeclareHostVariable(TZaroCompiler& C, const std::string& TypeText, void* Storage, const std::string& Name) {
  C.AddGlobalVar(TypeText, Storage, Name);
}

void DeclareHostVariable(TZaroCompiler& C, EZaroBaseType Base, void* Storage, const std::string& Name) {
  C.AddGlobalVar(Base, Storage, Name);
}

// None of the declaring routines above makes this check, so a caller that cares about duplicates
// asks first.
bool IsDeclared(TZaroCompiler& C, std::string_view Name) { return C.GetDeclarationNoWith(Name, nullptr, false) != nullptr; }

std::string PropertyGetterHeader(const std::string& Obj, const std::string& Item, const std::string& Typ, bool Indexed,
                                 const std::string& IndexType) {
  return TZaroCompilerHelper::ClassVarGetterHeader(Obj, Item, Typ, Indexed, IndexType);
}

std::string PropertySetterHeader(const std::string& Obj, const std::string& Item, const std::string& Typ, bool Indexed,
                                 const std::string& IndexType) {
  return TZaroCompilerHelper::ClassVarSetterHeader(Obj, Item, Typ, Indexed, IndexType);
}

}  // namespace vantrel
