#include "rtl/lazy_library.h"

#include <dlfcn.h>

#include <string>

#include "rtl/exceptions.h"

namespace vantrel {

namespace {
std::string LoaderReason() {
  const char* reason = ::dlerror();
  return reason ? reason : "unknown error";
}

[[noreturn]] void RaiseLoadError(const char* Name, const std::string& Reason) {
  throw EOSError(std::string("Cannot load ") + Name + ": " + Reason);
}
}  // namespace

void TLazyLibrary::Load() {
  std::lock_guard<std::mutex> lock(FMutex);
  if (FLoaded.load(std::memory_order_relaxed)) return;
  // Never closed: the routines' addresses stay valid for the whole process.
  // RTLD_LOCAL keeps the library's symbols out of the global scope, where
  // they could bind a later library's references in its place.
  void* handle = ::dlopen(FName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) RaiseLoadError(FName, LoaderReason());
  for (std::size_t i = 0; i < FCount; ++i) {
    ::dlerror();
    void* p = ::dlsym(handle, FSymbols[i]);
    if (p == nullptr) {
      const std::string reason = LoaderReason();
      ::dlclose(handle);
      RaiseLoadError(FName, reason);
    }
    FSlots[i] = p;
  }
  FLoaded.store(true, std::memory_order_release);
}

}  // namespace vantrel
