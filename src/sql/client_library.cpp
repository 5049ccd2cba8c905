/*
 * Wraps dlopen, dlsym and dlclose for the template Load, turning a failed open or lookup into an
 * EDatabaseError with the library's name and the loader's text.
 */
#include "sql/client_library.h"

#include <dlfcn.h>

#include "rtl/exceptions.h"

namespace vantrel::sql {

namespace {
std::string LoaderMessage() {
  const char* e = ::dlerror();
  return e ? std::string(e) : std::string("unknown error");
}
}  // namespace

void* TClientLibrary::Open() const {
  void* handle = ::dlopen(FName.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw EDatabaseError("Cannot load " + FName + ": " + LoaderMessage());
  return handle;
}

void TClientLibrary::Close(void* Handle) {
  if (Handle != nullptr) ::dlclose(Handle);
}

void* TClientLibrary::Symbol(void* Handle, const char* Symbol) const {
  ::dlerror();
  // The dlerror call above drops any older message, so LoaderMessage reports this lookup.
  void* p = ::dlsym(Handle, Symbol);
  if (p == nullptr) throw EDatabaseError("Cannot load " + FName + ": " + LoaderMessage());
  return p;
}

}  // namespace vantrel::sql
