// The unit loader and the native plug-ins wired to a compiler: the
// TUnitLoaderTarget and TPluginSink adapters over TZaroCompiler, and
// AttachUnitLoader, which makes a compiler serve its uses clauses through
// the loader.
//
//   TZaroCompiler c(tokenizer, true);
//   AttachUnitLoader(c);            // kq2; {.ServerVariant = true} in the server
//   c.LoadedUnits = {"chains"};     // units loaded before the script's text
//   c.Compile(true);
//
// Everything the loader records lives on the compiler (LoadedUnits,
// Namespaces, DllHandles); the compiler unloads the plug-ins when it is
// destroyed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "host/plugin.h"
#include "host/unit_loader.h"

namespace vantrel {

class TZaroCompiler;

struct TUnitLoaderOptions {
  // The server's loader: no display unit and no alias crt.
  bool ServerVariant = false;
  // Where plug-ins and ".u" files are looked for; empty: the working folder
  // at the time of the uses clause.
  std::string Folder;
  // Where the loader's lines go (warnings, "VantrelLinkHook Hook not
  // found."); empty: standard output, the stream the script writes to.
  std::function<void(std::string_view Line)> WriteLine;
  // Asked first for every registration routine, with the routine's name:
  // true when it ran the routine itself (tests record with it; a host may
  // add its own).
  std::function<bool(TZaroCompiler& C, std::string_view Routine)> Registration;
  // The effective user id plug-ins are checked against; empty: geteuid().
  std::optional<unsigned> EffectiveUid;
};

// What the loader asks of the compiler, over one TZaroCompiler.
class TCompilerUnitTarget : public TUnitLoaderTarget {
 public:
  TCompilerUnitTarget(TZaroCompiler& C, const TUnitLoaderOptions& Options) : FC(C), FOptions(Options) {}
  std::vector<std::string>& LoadedUnits() override;
  void AddUnitNamespace(const std::string& UnitName) override;
  void RunRegistration(const TUnitRegistration& Routine) override;
  void AddGlobalType(std::string_view TypeText, std::string_view Name) override;
  void LoadPlugin(const std::string& Folder, const std::string& UnitName) override;
  void WriteLine(std::string_view Line) override;

 private:
  TZaroCompiler& FC;
  const TUnitLoaderOptions& FOptions;
};

// What a plug-in's callbacks declare, on one TZaroCompiler.  The sender
// handed to the hook is the compiler's address.
class TCompilerPluginSink : public TPluginSink {
 public:
  explicit TCompilerPluginSink(TZaroCompiler& C) : FC(C) {}
  void AddGlobalFunction(const std::string& Header, void* Address) override;
  void AddGlobalProcedure(const std::string& Header, void* Address) override;
  void AddGlobalType(const std::string& TypeText, const std::string& Name) override;
  void AddClass(const std::string& Name, const std::string& Parent) override;
  void AddClassVar(const std::string& Obj, const std::string& Item, const std::string& Typ, void* Read,
                   void* Write) override;
  uint64_t SenderAddress() const override;
  [[noreturn]] void RaiseError(const std::string& Message) override;

 private:
  TZaroCompiler& FC;
};

// Sets C's uses handler to the loader (HANDLEUSES for every name) and its
// library unloader to dlclose.  The handler keeps Options; it holds no
// reference to C, so it may be copied to another compiler.
void AttachUnitLoader(TZaroCompiler& C, TUnitLoaderOptions Options = {});

}  // namespace vantrel
