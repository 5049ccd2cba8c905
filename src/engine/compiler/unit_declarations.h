// What a script unit declares on a compiler.  The units are built once and
// linked into both programs, whose compilers differ in layout: they reach
// the compiler only through these routines, over a compiler they never see
// the inside of.  Nothing here reads the engine layout; the compiler of each
// layout defines the routines (unit_declarations.cpp).
//
//   DeclareType(C, "(soBeginning, soCurrent, soEnd)", "TSeekOrigin");
//   DeclareFunction(C, "Sqr2(X:Extended):Extended", reinterpret_cast<void*>(&Sqr2));
//   DeclareConstant(C, "MaxItems", int32_t{64});
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/base/types.h"

namespace vantrel {

class TZaroCompiler;
struct Variant;

// The global type Name from a type text ("type TObject" for a class over
// TObject, "(a, b)", "^TNotifyEvent").
void DeclareType(TZaroCompiler& C, const std::string& TypeText, const std::string& Name);
// The global type Name: a type of its own with the layout of Base.
void DeclareBaseTypeCopy(TZaroCompiler& C, EZaroBaseType Base, std::string_view Name);

// A routine with its native code.  Header is the header without the word
// "procedure" or "function" ("TList.Add(Item:Pointer):Integer").
void DeclareProcedure(TZaroCompiler& C, const std::string& Header, void* Native);
void DeclareFunction(TZaroCompiler& C, const std::string& Header, void* Native);
// A routine from its whole heading, the word "procedure" or "function"
// included.
void DeclareRoutine(TZaroCompiler& C, const std::string& Heading, void* Native);

// A global constant of the value's type (LongInt, Cardinal, Int64,
// Extended, Char, Variant, string).
void DeclareConstant(TZaroCompiler& C, const std::string& Name, int32_t Value);
void DeclareConstant(TZaroCompiler& C, const std::string& Name, uint32_t Value);
void DeclareConstant(TZaroCompiler& C, const std::string& Name, int64_t Value);
void DeclareConstant(TZaroCompiler& C, const std::string& Name, long double Value);
void DeclareConstant(TZaroCompiler& C, const std::string& Name, char Value);
void DeclareConstant(TZaroCompiler& C, const std::string& Name, const Variant& Value);
void DeclareStringConstant(TZaroCompiler& C, const std::string& Name, std::string_view Value);

// A global variable over the host's own storage at Storage, of the type
// TypeText or Base.
void DeclareHostVariable(TZaroCompiler& C, const std::string& TypeText, void* Storage, const std::string& Name);
void DeclareHostVariable(TZaroCompiler& C, EZaroBaseType Base, void* Storage, const std::string& Name);

// True when a global declaration of that name exists already.
bool IsDeclared(TZaroCompiler& C, std::string_view Name);

// The header texts of a property's accessors Obj.get<Item> and
// Obj.set<Item> (with Indexed, both take a first parameter Index of type
// IndexType).
std::string PropertyGetterHeader(const std::string& Obj, const std::string& Item, const std::string& Typ,
                                 bool Indexed, const std::string& IndexType);
std::string PropertySetterHeader(const std::string& Obj, const std::string& Item, const std::string& Typ,
                                 bool Indexed, const std::string& IndexType);

}  // namespace vantrel
