// The client libraries of the SQL back ends, loaded with dlopen when the
// first connection of their kind opens, once per process, and never closed:
// every connection of the process (every session of the server) uses the
// same function table, which is read-only once loaded.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

namespace vantrel::sql {

class TClientLibrary {
 public:
  explicit TClientLibrary(const char* DefaultName) : FName(DefaultName) {}
  TClientLibrary(const TClientLibrary&) = delete;
  TClientLibrary& operator=(const TClientLibrary&) = delete;

  // Loads the library and runs Bind (which resolves the symbols through
  // Symbol) once; a failure raises EDatabaseError "Cannot load NAME: " and
  // the loader's message, and the next call tries again.
  template <typename F>
  void Load(F&& Bind) {
    std::call_once(FOnce, [&] {
      void* handle = Open();
      try {
        Bind(*this, handle);
      } catch (...) {
        Close(handle);
        throw;
      }
      FLoaded.store(true, std::memory_order_release);
    });
  }
  bool Loaded() const { return FLoaded.load(std::memory_order_acquire); }
  const std::string& Name() const { return FName; }

  // The address of Symbol in Handle; raises as Load does when it is missing.
  void* Symbol(void* Handle, const char* Symbol) const;

 private:
  void* Open() const;
  static void Close(void* Handle);

  std::string FName;
  std::once_flag FOnce;
  std::atomic<bool> FLoaded{false};
};

}  // namespace vantrel::sql
