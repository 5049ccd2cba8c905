// The host registration interface: constants, variables, types, native
// routines, methods of objects, delayed code and local declarations, and the
// class helpers.  Text registrations are parsed from a string tokenizer
// under a pseudo file name, in a temporary tokenizer state that leaves the
// script's own parsing state as it was, also on error.
#include <cstring>
#include <memory>

#include "engine/base/exceptions.h"
#include "engine/base/raw_buffers.h"
#include "engine/compiler/compiler.h"
#include "engine/tree/tree_statements.h"
#include "engine/types/method_types.h"
#include "engine/types/scalar_types.h"
#include "engine/types/stack_info.h"
#include "engine/types/string_types.h"

namespace vantrel {

namespace {

// Frees V unless it reached a declaration list.
struct TPendingVar {
  TZaroGlobalVar* v;
  // Runs on an early exit by exception, such as a duplicate name. A variable already in a
  // declaration list is left alone, since freeing it here would leave the list with a dangling
  // pointer.
  ~TPendingVar() {
    if (v != nullptr && v->DeclarationList() == nullptr) delete v;
  }
  // Gives up ownership, so the destructor that follows finds null and does nothing.
  TZaroGlobalVar* Release() {
    TZaroGlobalVar* r = v;
    v = nullptr;
    return r;
  }
};

// Gives source text that the parser can read back: the type's name, or its written form when it
// has none.
std::string TypeText(const TZaroType* Typ) { return Typ->Name().empty() ? Typ->GetAsString() : Typ->Name(); }

}  // namespace

// ---------------------------------------------------------------------------
// Local declarations

TZaroDeclaration* TZaroCompiler::AddLocalDecl(TZaroDeclaration* Decl, TZaroStackInfo* AStackInfo) {
  if (Decl == nullptr) return nullptr;
  // Unnamed declarations skip this test, so several of them can live in one scope. When it raises,
  // Decl has not been added and still belongs to the caller.
  if (!Decl->Name().empty() && HasDeclaration(Decl->Name(), AStackInfo, true, true))
    ZaroExceptionFmt("Duplicate declaration \"%s\"", {Decl->Name()});
  // A frame without an owner counts as the global level, the same rule AddLocalVar follows.
  if (AStackInfo == nullptr || AStackInfo->Owner == nullptr)
    AddGlobalDecl(Decl);
  else
    // The frame owns what it declares and frees it with itself.
    AStackInfo->addDeclaration(Decl);
  return Decl;
}

TZaroVar* TZaroCompiler::AddLocalVar(TZaroType* AVar, std::string_view Name) {
  if (AVar == nullptr) return nullptr;
  if (HasDeclaration(Name, StackInfo, true, true)) ZaroExceptionFmt("Duplicate declaration \"%s\"", {Name});
  // Inside a routine the variable belongs to the frame. The code below is reached at the global
  // level, where the new variable needs a guard until it is listed.
  if (StackInfo != nullptr && StackInfo->Owner != nullptr) return AddStackVar(AVar, Name);
  TPendingVar v{AVar->NewGlobalVarP(nullptr, Name, nullptr)};
  AddGlobalVar(v.v, Name);
  return v.Release();
}

// ---------------------------------------------------------------------------
// Variables and constants

TZaroGlobalVar* TZaroCompiler::AddGlobalVar(TZaroGlobalVar* AVar, std::string_view AName) {
  // The other overloads end here, directly or through parsed text or a sibling. On a duplicate
  // name it raises before adding, so the caller still owns AVar and must free it, which
  // TPendingVar does for the callers in this document.
  if (AVar == nullptr) return nullptr;
  // An empty AName keeps the name the variable already has; AddGlobalMethod relies on this.
  if (!AName.empty()) AVar->SetName(AName);
  if (!GlobalDeclarations->GetByName(AVar->Name(), bTrue).empty())
    ZaroExceptionFmt("Duplicate declaration \"%s\"", {AVar->Name()});
  AVar->SetConstant(false);
  AddGlobalDecl(AVar);
  return AVar;
}

TZaroGlobalVar* TZaroCompiler::AddGlobalVar(const std::string& Typ, const std::string& Value,
                                            const std::string& AName) {
  // Builds a var declaration: AName "X", Typ "Integer" and Value "5" give "X: Integer = 5;", and
  // an empty Value gives "X: Integer;".
  std::string text = AName + ": " + Typ;
  if (!Value.empty()) text += " = " + Value;
  text += ";";
  TZaroGlobalVar* result = nullptr;
  WithTempText(text, "!addGlobalVar::" + AName, [&] {
    // The list holds the syntax nodes and is freed at the end of the callback. The variable is
    // fetched by name from the global declarations, not taken from the list.
    std::unique_ptr<TZaroTree_VarList> list(ParseVarBlock(false, EParserTokenSet{tk_sym_SemiColon}));
    result = GetGlobalVar(AName);
    CheckAfterCompile();
  });
  return result;
}

TZaroGlobalVar* TZaroCompiler::AddGlobalVar(TZaroType* Typ, const std::string& AName, const std::string& Value) {
  if (Typ == nullptr) return nullptr;
  if (Value.empty()) {
    // No initial value: the type's default, without parsing anything.
    TPendingVar v{Typ->NewGlobalVarP(nullptr, AName, nullptr)};
    AddGlobalVar(v.v, AName);
    return v.Release();
  }
  // An initial value is source text, so this goes through the parser, with the type spelled out by
  // TypeText.
  return AddGlobalVar(TypeText(Typ), Value, AName);
}

TZaroGlobalVar* TZaroCompiler::AddGlobalVar(EZaroBaseType Typ, const std::string& AName, const std::string& Value) {
  // An unavailable base type arrives as null, and the overload called here returns null for it.
  return AddGlobalVar(GetBaseType(Typ), AName, Value);
}

TZaroGlobalVar* TZaroCompiler::AddGlobalVar(const std::string& Typ, void* Value, const std::string& AName) {
  // Declares a throwaway variable under AName just to have the parser resolve the type text. Its
  // type then makes the real variable, the one bound to Value.
  TZaroGlobalVar* temp = AddGlobalVar(Typ, std::string(), AName);
  if (temp == nullptr || temp->VarType == nullptr) {
    delete temp;
    ZaroExceptionFmt("Unknown declaration \"%s\"", {Typ});
  }
  std::unique_ptr<TZaroGlobalVar> owned(temp);
  // The throwaway variable still occupies AName in the global declarations. Without clearing its
  // name, the AddGlobalVar below would raise a duplicate error.
  temp->SetName("");
  TPendingVar v{temp->VarType->NewGlobalVarP(Value, AName, nullptr)};
  AddGlobalVar(v.v, AName);
  return v.Release();
}

TZaroGlobalVar* TZaroCompiler::AddGlobalVar(TZaroType* Typ, void* Value, const std::string& AName) {
  if (Typ == nullptr) return nullptr;
  TPendingVar v{Typ->NewGlobalVarP(Value, AName, nullptr)};
  AddGlobalVar(v.v, AName);
  return v.Release();
}

TZaroGlobalVar* TZaroCompiler::AddGlobalVar(EZaroBaseType Typ, void* Value, const std::string& AName) {
  return AddGlobalVar(GetBaseType(Typ), Value, AName);
}

namespace {

// A new global of the base type holding the bytes of Value.
template <typename T>
TZaroGlobalVar* NewRawGlobal(TZaroCompilerBase* C, EZaroBaseType B, const T& Value, const std::string& AName) {
  TZaroType* t = C->GetBaseType(B);
  if (t == nullptr) ZaroException("It's impossible!");
  TZaroGlobalVar* v = t->NewGlobalVarP(nullptr, AName, nullptr);
  // Copies the smaller of the two sizes, so neither side is overrun. If long double takes 16 bytes
  // and the script type 10, 10 bytes are copied; if the type is the larger, its remaining bytes
  // keep their default.
  std::size_t n = static_cast<std::size_t>(t->GetSize());
  std::memcpy(v->Ptr(), &Value, n < sizeof(T) ? n : sizeof(T));
  return v;
}

}  // namespace

// Defines one overload per C++ type, so the argument's static type picks the script type: a char
// makes an AnsiChar and a char16_t a WideChar. The new variable is guarded until AddGlobalVar has
// accepted its name.
#define VANTREL_VALUE_FORM(CppType, Base)                                                        \
  TZaroGlobalVar* TZaroCompiler::AddGlobalVar(CppType Value, const std::string& AName) {        \
    TPendingVar v{NewRawGlobal(this, Base, Value, AName)};                                      \
    AddGlobalVar(v.v, AName);                                                                   \
    return v.Release();                                                                         \
  }
VANTREL_VALUE_FORM(int32_t, ltInt32)
VANTREL_VALUE_FORM(uint32_t, ltUInt32)
VANTREL_VALUE_FORM(int64_t, ltInt64)
VANTREL_VALUE_FORM(uint64_t, ltUInt64)
VANTREL_VALUE_FORM(long double, ltExtended)
VANTREL_VALUE_FORM(char, ltAnsiChar)
VANTREL_VALUE_FORM(char16_t, ltWideChar)
#undef VANTREL_VALUE_FORM

TZaroGlobalVar* TZaroCompiler::AddGlobalVarLongBool(bool Value, const std::string& AName) {
  // Widened to four bytes before the raw copy; passing the bool itself would hand over just
  // sizeof(bool) bytes of the LongBool.
  int32_t b = Value ? 1 : 0;
  TPendingVar v{NewRawGlobal(this, ltLongBool, b, AName)};
  AddGlobalVar(v.v, AName);
  return v.Release();
}

TZaroGlobalVar* TZaroCompiler::AddGlobalVarPointer(void* Value, const std::string& AName) {
  // Stores the address itself as the variable's value. In the overloads that take a type and a
  // void*, Value instead goes to NewGlobalVarP as the variable's data pointer.
  TPendingVar v{NewRawGlobal(this, ltPointer, Value, AName)};
  AddGlobalVar(v.v, AName);
  return v.Release();
}

TZaroGlobalVar* TZaroCompiler::AddGlobalVarShortString(std::string_view Value, const std::string& AName) {
  // Strings are made by the type's own string constructor, not by NewRawGlobal, because a raw copy
  // would take the bytes of the string_view object instead of the text.
  TPendingVar v{GetBaseType(ltShortString)->NewGlobalVarStr(Value, AName, nullptr)};
  AddGlobalVar(v.v, AName);
  return v.Release();
}

TZaroGlobalVar* TZaroCompiler::AddGlobalVarAnsiString(std::string_view Value, const std::string& AName) {
  TPendingVar v{GetBaseType(ltAnsiString)->NewGlobalVarStr(Value, AName, nullptr)};
  AddGlobalVar(v.v, AName);
  return v.Release();
}

TZaroGlobalVar* TZaroCompiler::AddGlobalVar(std::u16string_view Value, const std::string& AName) {
  TPendingVar v{GetBaseType(ltUnicodeString)->NewGlobalVarStr(Value, AName, nullptr)};
  AddGlobalVar(v.v, AName);
  return v.Release();
}

TZaroGlobalVar* TZaroCompiler::AddGlobalVar(const Variant& Value, const std::string& AName) {
  // The overload of NewGlobalVar that takes a Variant is called on the variant type class, hence
  // the cast.
  auto* t = DeclAs<TZaroType_Variant>(GetBaseType(ltVariant));
  if (t == nullptr) ZaroException("It's impossible!");
  TPendingVar v{t->NewGlobalVar(Value, AName, nullptr)};
  AddGlobalVar(v.v, AName);
  return v.Release();
}

// ---------------------------------------------------------------------------
// Types

TZaroType* TZaroCompiler::AddGlobalType(TZaroType* Typ, std::string_view AName, bool ACopy) {
  if (Typ == nullptr) return nullptr;
  // A copy keeps the type ID it came with. The ID and the name are set before the duplicate test,
  // so a type refused there returns to the caller with both already changed.
  if (!ACopy) SetUniqueTypeID(Typ);
  if (!AName.empty()) Typ->SetName(AName);
  if (!GlobalDeclarations->GetByName(Typ->Name(), bTrue).empty())
    ZaroExceptionFmt("Duplicate declaration \"%s\"", {Typ->Name()});
  AddGlobalDecl(Typ);
  return Typ;
}

TZaroType* TZaroCompiler::AddGlobalType(const std::string& Str, const std::string& AName) {
  TZaroType* result = nullptr;
  // AName "TVec" and Str "array[0..3] of Integer" give "TVec = array[0..3] of Integer;", the form
  // an entry has inside a type section. The result is then looked up by that name.
  WithTempText(AName + " = " + Str + ";", "!addGlobalType::" + AName, [&] {
    ParseTypeBlock();
    result = GetGlobalType(AName);
    CheckAfterCompile();
  });
  return result;
}

// ---------------------------------------------------------------------------
// Routines

TZaroGlobalVar* TZaroCompiler::AddGlobalFunction(const std::string& AHeader, void* Value) {
  // The keyword is added here, so AHeader starts at the name, as in "Max(A, B: Integer): Integer".
  // The final semicolon comes from AddGlobalFunc.
  return AddGlobalFunc("function " + AHeader, Value);
}

TZaroGlobalVar* TZaroCompiler::AddGlobalProcedure(const std::string& AHeader, void* Value) {
  return AddGlobalFunc("procedure " + AHeader, Value);
}

// AHeader must bring its own function, procedure or operator keyword, and no closing semicolon.
// The text declares the routine, and the native address is then written into the resulting
// variable.
TZaroGlobalVar* TZaroCompiler::AddGlobalFunc(const std::string& AHeader, void* Value) {
  TZaroGlobalVar* result = nullptr;
  WithTempText(AHeader + ";", "!addGlobalFuncHdr (" + AHeader + ")", [&] {
    // Advances to the first token and leaves the keyword current, where ParseMethod picks it up.
    Expect(EParserTokenSet{tk_kw_Function, tk_kw_Procedure, tk_kw_Operator}, true, false);
    // The node is freed when the callback ends, while the method variable it points to is returned
    // to the caller.
    std::unique_ptr<TZaroTree_Method> node(ParseMethod(nullptr, true));
    CheckAfterCompile();
    TZaroGlobalVar* m = node ? node->Method : nullptr;
    // The copy below writes a pointer into the variable's own storage, so a declaration of any
    // other kind is refused first.
    if (m == nullptr || m->VarType == nullptr || m->VarType->BaseType() != ltImportedMethod)
      ZaroException("Invalid evaluation");
    std::memcpy(m->Ptr(), &Value, sizeof(Value));
    // The mark goes on the routine's type, so calls through that type can tell that this address
    // belongs to a raw buffer routine.
    if (auto* mt = DeclAs<TZaroType_Method>(m->VarType); mt != nullptr && IsRawBufferRoutine(Value))
      mt->RawBuffer = true;
    result = m;
  });
  return result;
}

TZaroTree_Method* TZaroCompiler::AddGlobalFunc(TZaroType_Method* AHeader, const std::string& AName,
                                               const std::string& Body) {
  TZaroTree_Method* result = nullptr;
  WithTempText(Body, "!addGlobalFuncBdy::" + AName, [&] {
    // The signature comes from AHeader, so the text holds the body alone.
    result = ParseMethod(nullptr, AHeader, AName);
    CheckAfterCompile();
    // Queued after CheckAfterCompile has returned, so an exception there leaves nothing of this
    // routine in the delayed tree.
    AddDelayedExpression(result, true, true);
  });
  return result;
}

TZaroGlobalVar* TZaroCompiler::AddGlobalFunc(std::span<TZaroType* const> AParams,
                                             std::span<const EZaroParameterType> AParTypes,
                                             std::span<TZaroGlobalVar* const> AParDefaults, TZaroType* ARes,
                                             void* Value, const std::string& AName) {
  auto* t = new TZaroType_Method(this, AParams, AParTypes, AParDefaults, ARes, std::string_view(), nullptr);
  // The type is handed to the compiler before the variable exists. If the name turns out to be a
  // duplicate, TPendingVar frees the variable and the type stays with the compiler.
  AddManagedType(t);
  // The type keeps ltPointer: a call decides at run time that the address
  // is native.
  TPendingVar v{t->NewGlobalVarP(nullptr, AName, nullptr)};
  std::memcpy(v.v->Ptr(), &Value, sizeof(Value));
  AddGlobalVar(v.v, AName);
  // Blocks script reads and writes of the stored address. It follows AddGlobalVar because that
  // call changes the variable's constant state.
  v.v->SetReadWrite(false, false);
  return v.Release();
}

TZaroGlobalVar* TZaroCompiler::AddGlobalFunc(std::span<TZaroType* const> AParams,
                                             std::span<const EZaroParameterType> AParTypes,
                                             std::span<TZaroGlobalVar* const> AParDefaults, void* Value,
                                             const std::string& AName) {
  // A null result type describes a procedure.
  return AddGlobalFunc(AParams, AParTypes, AParDefaults, nullptr, Value, AName);
}

// ---------------------------------------------------------------------------
// Methods of objects

TZaroGlobalVar* TZaroCompiler::AddGlobalMethod(TZaroGlobalVar* AFunc, const TMethod& Value, bool FreeFunc) {
  // Replaces a plain routine variable with a method-of-object variable that carries both code and
  // object address. The new one takes the routine's name and parameters, and its place in the
  // declarations. With FreeFunc the old variable is deleted; otherwise it remains the caller's
  // concern.
  if (AFunc == nullptr) return nullptr;
  auto* mt = DeclAs<TZaroType_Method>(AFunc->VarType);
  if (mt == nullptr) ZaroException("Invalid evaluation");
  auto* t = new TZaroType_MethodOfObject(mt);
  AddManagedType(t);
  // The name is read here, before the branch below may clear it on AFunc.
  TPendingVar r{t->NewGlobalVar(Value, AFunc->Name(), nullptr)};
  r.v->SetReadWrite(false, false);
  if (TZaroDeclarationList* list = AFunc->DeclarationList()) {
    // Joins the list the routine is in without a duplicate test, which would find AFunc itself
    // under the same name.
    r.v->SetList(list);
  } else {
    AFunc->SetName("");
    // The empty argument keeps the name copied from AFunc, and AddGlobalVar performs the duplicate
    // test that the other branch skips.
    AddGlobalVar(r.v, std::string_view());
    // Set again because AddGlobalVar has changed the variable's constant state since the first
    // call.
    r.v->SetReadWrite(false, false);
  }
  TZaroGlobalVar* result = r.Release();
  // Deleted last, after its type, name and list have been used.
  if (FreeFunc) delete AFunc;
  return result;
}

TZaroGlobalVar* TZaroCompiler::AddGlobalMethod(const std::string& AHeader, const TMethod& Value) {
  // The header goes through unchanged, so it must start with its keyword, unlike the one for
  // AddGlobalFunction. The plain routine registered here is a stepping stone: the next call builds
  // the method from it and frees it.
  TZaroGlobalVar* f = AddGlobalFunc(AHeader, Value.Code);
  return AddGlobalMethod(f, Value, true);
}

TZaroGlobalVar* TZaroCompiler::AddGlobalMethod(const std::string& AHeader, void* AMethod, void* ASelf) {
  return AddGlobalMethod(AHeader, TMethod{AMethod, ASelf});
}

TZaroGlobalVar* TZaroCompiler::AddGlobalMethod(std::span<TZaroType* const> AParams,
                                               std::span<const EZaroParameterType> AParTypes,
                                               std::span<TZaroGlobalVar* const> AParDefaults, TZaroType* ARes,
                                               const TMethod& Value, const std::string& AName) {
  // Registers the code address as a plain routine first, so parameters and defaults are handled in
  // one place, then converts it and drops the intermediate variable.
  TZaroGlobalVar* f = AddGlobalFunc(AParams, AParTypes, AParDefaults, ARes, Value.Code, AName);
  return AddGlobalMethod(f, Value, true);
}

TZaroGlobalVar* TZaroCompiler::AddGlobalMethod(std::span<TZaroType* const> AParams,
                                               std::span<const EZaroParameterType> AParTypes,
                                               std::span<TZaroGlobalVar* const> AParDefaults, const TMethod& Value,
                                               const std::string& AName) {
  return AddGlobalMethod(AParams, AParTypes, AParDefaults, nullptr, Value, AName);
}

// ---------------------------------------------------------------------------
// Delayed code

TZaroTree_Base* TZaroCompiler::AddDelayedCode(const std::string& ACode, const std::string& AFileName,
                                              bool AfterCompilation, bool IsGlobal) {
  std::string name = AFileName;
  // With no name given, code added while "main.pas" is being read is called
  // "!addDelayedCode::main.pas". During an import, or without a tokenizer, the suffix is left out.
  if (name.empty()) {
    name = "!addDelayedCode";
    if (!GetImporting())
      if (TZaroTokenizerBase* t = GetTokenizer()) name += "::" + t->FileName().str();
  }
  // Taken before parsing, because the parse may itself queue entries. Everything from this index
  // on came from ACode.
  int32_t start = DelayedTree()->Count();
  TZaroTree_Base* result = nullptr;
  WithTempText(ACode, name, [&] {
    result = ParseFile();
    CheckAfterCompile();
    AddDelayedExpression(result, true, false);
    // With 3 entries before and 5 after, the override starts at index 3 and the first three keep
    // their settings. If nothing was queued, there is nothing to override.
    if (DelayedTree()->Count() > start) DelayedTree()->OverrideDelayGlobal(AfterCompilation, IsGlobal, start, -1);
  });
  return result;
}

// ---------------------------------------------------------------------------
// Class helpers

void TZaroCompilerHelper::AddClass(const std::string& Name, const std::string& Parent) {
  // Name "TChild" and Parent "TBase" give "TChild = type TBase;", which in Pascal declares a
  // distinct type and not an alias.
  AddGlobalType("type " + Parent, Name);
}

// Gives "TList.getCount():Integer" for a plain property and "TList.getItem(const
// Index:Integer):String" for an indexed one. ArrType, the type of the index, is ignored unless Arr
// is set.
std::string TZaroCompilerHelper::ClassVarGetterHeader(const std::string& Obj, const std::string& Item,
                                                      const std::string& Typ, bool Arr, const std::string& ArrType) {
  std::string param = Arr ? "const Index:" + ArrType : std::string();
  return Obj + ".get" + Item + "(" + param + "):" + Typ;
}

std::string TZaroCompilerHelper::ClassVarSetterHeader(const std::string& Obj, const std::string& Item,
                                                      const std::string& Typ, bool Arr, const std::string& ArrType) {
  // The separator belongs to the index part, so a plain setter reads "TList.setCount(const
  // Value:Integer)" with no stray semicolon, and an indexed one "TList.setItem(const
  // Index:Integer; const Value:String)".
  std::string param = Arr ? "const Index:" + ArrType + "; " : std::string();
  return Obj + ".set" + Item + "(" + param + "const Value:" + Typ + ")";
}

void TZaroCompilerHelper::AddClassVar(const std::string& Obj, const std::string& Item, const std::string& Typ,
                                      void* Read, void* Write, bool Arr, const std::string& ArrType) {
  // A null address leaves that accessor undeclared, so a null Write gives a read-only property.
  // The getter is registered first and stays registered if the setter's registration raises.
  if (Read != nullptr) AddGlobalFunction(ClassVarGetterHeader(Obj, Item, Typ, Arr, ArrType), Read);
  if (Write != nullptr) AddGlobalProcedure(ClassVarSetterHeader(Obj, Item, Typ, Arr, ArrType), Write);
}

}  // namespace vantrel
