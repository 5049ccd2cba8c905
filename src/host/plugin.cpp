#include "host/plugin.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <exception>

#include "engine/base/exceptions.h"
#include "host/vantrel_plugin.h"
#include "rtl/paths.h"

namespace vantrel {

namespace {

// The hook call in progress on this thread.  The callbacks find their
// sink here and accept only the handle and sender they were given.
struct THookCall {
  TPluginSink* Sink;
  uint64_t Handle;
  uint64_t Sender;
  std::string LibraryName;  // as shown in messages
  std::exception_ptr Error;
};
thread_local THookCall* tActiveCall = nullptr;

std::string CopyText(const char* s) { return s != nullptr ? std::string(s) : std::string(); }

// The call a callback belongs to, or null when it comes from outside a hook
// call, after an error, or with another handle or sender.
THookCall* CallFor(uint64_t Sender) {
  THookCall* call = tActiveCall;
  if (call == nullptr || call->Error || call->Sender != Sender) return nullptr;
  return call;
}

template <class F>
void Guarded(THookCall* Call, F&& Body) {
  try {
    Body();
  } catch (...) {
    if (!Call->Error) Call->Error = std::current_exception();
  }
}

void* RequiredExport(THookCall& Call, const std::string& Name) {
  void* addr = Name.empty() ? nullptr : ::dlsym(reinterpret_cast<void*>(Call.Handle), Name.c_str());
  if (addr == nullptr) Call.Sink->RaiseError("Export \"" + Name + "\" not found in \"" + Call.LibraryName + "\"");
  return addr;
}

void* OptionalExport(THookCall& Call, const std::string& Name) {
  return Name.empty() ? nullptr : ::dlsym(reinterpret_cast<void*>(Call.Handle), Name.c_str());
}

void CheckHandle(THookCall& Call, uint64_t Dll) {
  if (Dll != Call.Handle) Call.Sink->RaiseError("Invalid library handle passed by \"" + Call.LibraryName + "\"");
}

void AGP(uint64_t dll, uint64_t sender, const char* exportname, const char* header) {
  THookCall* call = CallFor(sender);
  if (call == nullptr) return;
  Guarded(call, [&] {
    CheckHandle(*call, dll);
    const std::string name = CopyText(exportname);
    const std::string text = CopyText(header);
    call->Sink->AddGlobalProcedure(text, RequiredExport(*call, name));
  });
}

void AGF(uint64_t dll, uint64_t sender, const char* exportname, const char* header) {
  THookCall* call = CallFor(sender);
  if (call == nullptr) return;
  Guarded(call, [&] {
    CheckHandle(*call, dll);
    const std::string name = CopyText(exportname);
    const std::string text = CopyText(header);
    call->Sink->AddGlobalFunction(text, RequiredExport(*call, name));
  });
}

void AGT(uint64_t sender, const char* typetext, const char* typename_) {
  THookCall* call = CallFor(sender);
  if (call == nullptr) return;
  Guarded(call, [&] { call->Sink->AddGlobalType(CopyText(typetext), CopyText(typename_)); });
}

void AGC(uint64_t sender, const char* typename_, const char* ancestor) {
  THookCall* call = CallFor(sender);
  if (call == nullptr) return;
  Guarded(call, [&] { call->Sink->AddClass(CopyText(typename_), CopyText(ancestor)); });
}

void AGCV(uint64_t dll, uint64_t sender, const char* typename_, const char* property, const char* proptype,
                     const char* reader, const char* writer) {
  THookCall* call = CallFor(sender);
  if (call == nullptr) return;
  Guarded(call, [&] {
    CheckHandle(*call, dll);
    void* read = OptionalExport(*call, CopyText(reader));
    void* write = OptionalExport(*call, CopyText(writer));
    call->Sink->AddClassVar(CopyText(typename_), CopyText(property), CopyText(proptype), read, write);
  });
}

// The callbacks must have exactly the shapes the plug-ins are built against.
static_assert(std::is_same_v<decltype(&AGP), AGP_t>);
static_assert(std::is_same_v<decltype(&AGF), AGF_t>);
static_assert(std::is_same_v<decltype(&AGT), AGT_t>);
static_assert(std::is_same_v<decltype(&AGC), AGC_t>);
static_assert(std::is_same_v<decltype(&AGCV), AGCV_t>);

bool WritableByOthers(const struct stat& st) { return (st.st_mode & (S_IWGRP | S_IWOTH)) != 0; }

// What root accepts: a regular file owned by root that only root may
// write, in a folder that neither group nor others may write.
bool SafeFile(const struct stat& st) { return S_ISREG(st.st_mode) && st.st_uid == 0 && !WritableByOthers(st); }

// The folder a name lies in ("." for a bare name).
std::string FolderOf(const std::string& Path) {
  std::string dir = ExtractFileDir(Path);
  return dir.empty() ? "." : dir;
}

bool SafeFolder(const std::string& Path) {
  struct stat st {};
  return ::stat(FolderOf(Path).c_str(), &st) == 0 && !WritableByOthers(st);
}

}  // namespace

void TPluginSink::RaiseError(const std::string& Message) { ZaroException(Message); }

std::string PluginDisplayName(std::string_view UnitName) { return "./" + std::string(UnitName) + ".so"; }

bool PluginFileIsSafe(const std::string& Path, unsigned EffectiveUid) {
  if (EffectiveUid != 0) return true;
  // Every folder on the way counts: that of the name, of each link it
  // leads through and of the file reached (anyone who may write one of
  // them may put another file or link in its place after the check).
  std::string at = Path;
  for (int hops = 0; hops < 40; ++hops) {
    if (!SafeFolder(at)) return false;
    struct stat st {};
    if (::lstat(at.c_str(), &st) != 0) return false;
    if (!S_ISLNK(st.st_mode)) return SafeFile(st);
    std::string target(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 4096) + 1, '\0');
    const ssize_t n = ::readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) return false;
    target.resize(static_cast<std::size_t>(n));
    at = target.front() == '/' ? target : FolderOf(at) + "/" + target;
  }
  return false;  // a loop of links
}

TPluginLoadResult DODLLLOAD(const std::string& Folder, const std::string& UnitName, TPluginSink& Sink,
                            std::vector<int64_t>& DllHandles,
                            const std::function<void(std::string_view)>& WriteLine, unsigned EffectiveUid) {
  const std::string path = Folder + UnitName + ".so";
  const std::string display = PluginDisplayName(UnitName);
  if (!PluginFileIsSafe(path, EffectiveUid)) {
    WriteLine("$Warning: unsafe plug-in not loaded: " + display);
    return TPluginLoadResult::Unsafe;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return TPluginLoadResult::NotLoadable;
  const auto handleValue = reinterpret_cast<uint64_t>(handle);
  DllHandles.push_back(static_cast<int64_t>(handleValue));

  void* sym = ::dlsym(handle, VANTREL_LINK_HOOK_NAME);
  if (sym == nullptr) {
    WriteLine("VantrelLinkHook Hook not found.");
    return TPluginLoadResult::NoHook;
  }
  auto hook = reinterpret_cast<VANTRELLINKHOOK_t>(sym);

  THookCall call{&Sink, handleValue, Sink.SenderAddress(), display, nullptr};
  THookCall* const outer = tActiveCall;  // a hook may be entered while another unit loads
  tActiveCall = &call;
  hook(handleValue, call.Sender, &AGP, &AGF, &AGT, &AGC, &AGCV);
  tActiveCall = outer;
  if (call.Error) std::rethrow_exception(call.Error);
  return TPluginLoadResult::Linked;
}

void UnloadPlugin(int64_t Handle) {
  if (Handle != 0) ::dlclose(reinterpret_cast<void*>(Handle));
}

void UnloadPlugins(std::vector<int64_t>& DllHandles) {
  for (int64_t h : DllHandles) UnloadPlugin(h);
  DllHandles.clear();
}

}  // namespace vantrel
