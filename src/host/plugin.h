// Native plug-ins: loading "./<unit>.so", calling its VANTRELLINKHOOK and
// turning the five callbacks into declarations on a TPluginSink.
//
// Errors raised while a callback declares something never unwind through
// the plug-in's C frames: every callback catches everything and keeps the
// first error; later callbacks of the same hook call do nothing; once the
// hook returns the error is raised again, so it ends the compile.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// What the callbacks declare on (the compiler's registration operations).
class TPluginSink {
 public:
  virtual ~TPluginSink() = default;
  // ADDGLOBALFUNCTION / ADDGLOBALPROCEDURE: Header without the keyword.
  virtual void AddGlobalFunction(const std::string& Header, void* Address) = 0;
  virtual void AddGlobalProcedure(const std::string& Header, void* Address) = 0;
  // ADDGLOBALTYPE from a type text.
  virtual void AddGlobalType(const std::string& TypeText, const std::string& Name) = 0;
  // ADDCLASS: the class Name as "type " + Parent.
  virtual void AddClass(const std::string& Name, const std::string& Parent) = 0;
  // ADDCLASSVAR, not indexed: a null Read or Write declares nothing for it.
  virtual void AddClassVar(const std::string& Obj, const std::string& Item, const std::string& Typ, void* Read,
                           void* Write) = 0;
  // The compiler reference handed to the hook as its second argument.
  virtual uint64_t SenderAddress() const { return reinterpret_cast<uint64_t>(this); }
  // Raises an error the loader finds itself (an export the library lacks):
  // the compiler adds where the uses clause stands.
  [[noreturn]] virtual void RaiseError(const std::string& Message);
};

// How DODLLLOAD ended.
enum class TPluginLoadResult {
  Linked,       // the hook ran
  NotLoadable,  // the dynamic loader refused the file: no message
  NoHook,       // "VantrelLinkHook Hook not found."
  Unsafe,       // refused as root: "$Warning: unsafe plug-in not loaded: ./<unit>.so"
};

// The file a plug-in unit lives in, as shown in messages: "./" + unit + ".so".
std::string PluginDisplayName(std::string_view UnitName);

// As root (EffectiveUid 0) a plug-in is loaded only when the file is a
// regular file owned by root and neither it nor its folder is group- or
// other-writable.  Any other uid accepts every file.
bool PluginFileIsSafe(const std::string& Path, unsigned EffectiveUid);

// DODLLLOAD: loads Folder + UnitName + ".so" (Folder absolute, ending in
// "/") with dlopen(RTLD_NOW | RTLD_LOCAL), appends the handle to DllHandles
// (the caller unloads them with UnloadPlugins), looks up VANTRELLINKHOOK
// and calls it with the handle, Sink.SenderAddress() and the callbacks.
// Messages go through WriteLine.  Raises the first error a callback met.
TPluginLoadResult DODLLLOAD(const std::string& Folder, const std::string& UnitName, TPluginSink& Sink,
                            std::vector<int64_t>& DllHandles,
                            const std::function<void(std::string_view)>& WriteLine, unsigned EffectiveUid);

// dlcloses one handle DODLLLOAD recorded (the compiler's OnUnloadLibrary).
void UnloadPlugin(int64_t Handle);
// dlcloses every handle and empties the list.
void UnloadPlugins(std::vector<int64_t>& DllHandles);

}  // namespace vantrel
