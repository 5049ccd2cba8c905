/*
 * Serves a compiler's uses clauses by joining it to the unit loader and to native plug-ins.
 * AttachUnitLoader installs a handler that, for each uses clause, builds a short-lived target over
 * the compiler that sent it and runs HANDLEUSES. The loader calls back into that target, which
 * forwards namespaces, types and registrations to the compiler. For a plug-in, the target builds a
 * sink in turn, through which the plug-in's declarations reach the same compiler. Neither adapter
 * keeps results of its own, so both can be discarded after each use.
 */
#include "host/compiler_units.h"

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/compiler/compiler.h"
#include "rtl/console.h"

namespace vantrel {

namespace {

// The accessors of a plug-in property are not indexed.
constexpr const char* kPluginIndexType = "UInt32";

// A message the engine raised without a source position (FormatLocation
// adds " at line L, column C" and ' in file "F"').
bool HasNoLocation(const std::string& Message) {
  return Message.find(" at line ") == std::string::npos && Message.find(" in file \"") == std::string::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// TCompilerUnitTarget

std::vector<std::string>& TCompilerUnitTarget::LoadedUnits() { return FC.LoadedUnits; }

void TCompilerUnitTarget::AddUnitNamespace(const std::string& UnitName) { FC.AddNamespace(UnitName); }

void TCompilerUnitTarget::RunRegistration(const TUnitRegistration& Routine) {
  // A hook that returns false must not have declared the routine's items itself, because
  // Routine.Proc then runs as well.
  if (FOptions.Registration && FOptions.Registration(FC, Routine.Name)) return;
  Routine.Proc(FC);
}

void TCompilerUnitTarget::AddGlobalType(std::string_view TypeText, std::string_view Name) {
  FC.AddGlobalType(std::string(TypeText), std::string(Name));
}

void TCompilerUnitTarget::LoadPlugin(const std::string& Folder, const std::string& UnitName) {
  TCompilerPluginSink sink(FC);
  // The test is for presence, not value, so an explicit uid of 0 is used and does not fall back to
  // geteuid().
  const unsigned uid = FOptions.EffectiveUid ? *FOptions.EffectiveUid : static_cast<unsigned>(::geteuid());
  // The sink is a local and the lambda captures this, so both are valid only until this call
  // returns.
  DODLLLOAD(Folder, UnitName, sink, FC.DllHandles, [this](std::string_view Line) { WriteLine(Line); }, uid);
}

void TCompilerUnitTarget::WriteLine(std::string_view Line) {
  if (FOptions.WriteLine)
    FOptions.WriteLine(Line);
  else
    WriteProgramLine(Line);
}

// ---------------------------------------------------------------------------
// TCompilerPluginSink

void TCompilerPluginSink::AddGlobalFunction(const std::string& Header, void* Address) {
  FC.AddGlobalFunction(Header, Address);
}

void TCompilerPluginSink::AddGlobalProcedure(const std::string& Header, void* Address) {
  FC.AddGlobalProcedure(Header, Address);
}

void TCompilerPluginSink::AddGlobalType(const std::string& TypeText, const std::string& Name) {
  FC.AddGlobalType(TypeText, Name);
}

void TCompilerPluginSink::AddClass(const std::string& Name, const std::string& Parent) {
  // A class becomes a type declared from its parent: Parent "TBase" yields the text "type TBase"
  // under Name.
  FC.AddGlobalType("type " + Parent, Name);
}

void TCompilerPluginSink::AddClassVar(const std::string& Obj, const std::string& Item, const std::string& Typ,
                                      void* Read, void* Write) {
  // A null accessor declares nothing, so a null Write leaves just the getter.
  if (Read != nullptr)
    FC.AddGlobalFunction(TZaroCompilerHelper::ClassVarGetterHeader(Obj, Item, Typ, false, kPluginIndexType), Read);
  if (Write != nullptr)
    FC.AddGlobalProcedure(TZaroCompilerHelper::ClassVarSetterHeader(Obj, Item, Typ, false, kPluginIndexType),
                          Write);
}

uint64_t TCompilerPluginSink::SenderAddress() const { return reinterpret_cast<uint64_t>(&FC); }

// The function is [[noreturn]], so it relies on ZaroException throwing.
void TCompilerPluginSink::RaiseError(const std::string& Message) { ZaroException(Message, FC.GetDocPos()); }

// ---------------------------------------------------------------------------

void AttachUnitLoader(TZaroCompiler& C, TUnitLoaderOptions Options) {
  // Copies of the handler share this one options object, which must outlive every target because a
  // target holds it by reference.
  auto options = std::make_shared<const TUnitLoaderOptions>(std::move(Options));
  auto loader = std::make_shared<const TUnitLoader>(options->ServerVariant, options->Folder);
  C.OnHandleUses = [options, loader](TZaroCompiler* Sender, const std::string& FileName) {
    // Built on Sender, not C, so a copied handler declares on the compiler that called it.
    TCompilerUnitTarget target(*Sender, *options);
    try {
      return loader->HANDLEUSES(target, FileName);
    } catch (const zrException& e) {
      // Declarations made for a unit carry no source position of their
      // own; their errors are reported where the uses clause stands.
      if (HasNoLocation(e.Message())) ZaroException(e.Message(), Sender->GetDocPos());
      // Rethrows the same exception, so an error already located keeps its first position.
      throw;
    }
  };
  C.OnUnloadLibrary = &UnloadPlugin;
}

}  // namespace vantrel
