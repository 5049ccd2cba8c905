// Shared libraries loaded on first use.  The system libraries behind a few
// features (TLS, regular expressions, the speller, PDF compression, GUIDs)
// are not linked into the programs: each routine the code calls is a small
// routine of the same name, defined here in the program, that loads the
// library with dlopen the first time any of its routines is called and then
// jumps to the real one.  A run that never uses the feature neither maps nor
// relocates the library, which is most of a short script's process start.
//
// A library is declared once, in the one file that defines its routines
// (one file per library):
//
//   #pragma GCC visibility push(hidden)   // the routines stay the program's own
//   #include <zlib.h>
//   #pragma GCC visibility pop
//   #define ZLIB_ROUTINES(X) X(compressBound, (uLong n), (n)) ...
//   VANTREL_LAZY_LIBRARY(ZlibLibrary, "libz.so.1", ZLIB_ROUTINES)
//
// The header's own declarations give the return types and check every
// parameter list.  Names are the exported ones (pcre2_compile_8, not the
// header's macro pcre2_compile).  Hidden visibility
// keeps the definitions out of the program's dynamic symbol table, so the
// loaded library (and any other in the process) still binds to its own
// routines.  Loading happens once per process under a once flag; the address
// table is read-only afterwards and shared by every thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>

namespace vantrel {

class TLazyLibrary {
 public:
  // Name is the library's file name for dlopen; Symbols names Count routines
  // whose addresses go to Slots, in the same order.  Constant-initialised: a
  // library costs nothing at process start.
  constexpr TLazyLibrary(const char* Name, const char* const* Symbols, void** Slots, std::size_t Count)
      : FName(Name), FSymbols(Symbols), FSlots(Slots), FCount(Count) {}
  TLazyLibrary(const TLazyLibrary&) = delete;
  TLazyLibrary& operator=(const TLazyLibrary&) = delete;

  // The address of routine Index, the library loaded first when it is not
  // yet.  A library or routine that cannot be loaded raises EOSError
  // "Cannot load NAME: " and the loader's reason; the next call tries again.
  void* Symbol(std::size_t Index) {
    if (!FLoaded.load(std::memory_order_acquire)) Load();
    return FSlots[Index];
  }
  bool Loaded() const { return FLoaded.load(std::memory_order_acquire); }
  const char* Name() const { return FName; }

 private:
  void Load();

  const char* FName;
  const char* const* FSymbols;
  void** FSlots;
  std::size_t FCount;
  std::mutex FMutex;
  std::atomic<bool> FLoaded{false};
};

// The return type of a routine's pointer type.
template <typename F>
struct TLazyResult;
template <typename R, typename... A>
struct TLazyResult<R (*)(A...)> {
  using type = R;
};

}  // namespace vantrel

#define VANTREL_LAZY_INDEX_(N, P, A) N,
#define VANTREL_LAZY_NAME_(N, P, A) #N,
#define VANTREL_LAZY_STUB_(N, P, A)                                                           \
  extern "C" vantrel::TLazyResult<decltype(&N)>::type N P {                                   \
    return reinterpret_cast<decltype(&N)>(VantrelLazyLibrary_().Symbol(VantrelLazyIndex_::N)) A; \
  }

// Defines the routines of ROUTINES (an X-macro of (name, (parameters),
// (arguments))) over the library FILE, and `TLazyLibrary&
// ID()` in namespace vantrel for tests and diagnostics.  Once per library,
// in a file of its own.
#define VANTREL_LAZY_LIBRARY(ID, FILE, ROUTINES)                                           \
  namespace {                                                                              \
  struct VantrelLazyIndex_ {                                                               \
    enum : std::size_t { ROUTINES(VANTREL_LAZY_INDEX_) Count_ };                           \
  };                                                                                       \
  constexpr const char* kVantrelLazyNames_[] = {ROUTINES(VANTREL_LAZY_NAME_)};             \
  void* g_vantrelLazySlots_[VantrelLazyIndex_::Count_];                                    \
  constinit vantrel::TLazyLibrary g_vantrelLazyLibrary_(FILE, kVantrelLazyNames_,          \
                                                        g_vantrelLazySlots_,               \
                                                        VantrelLazyIndex_::Count_);        \
  vantrel::TLazyLibrary& VantrelLazyLibrary_() { return g_vantrelLazyLibrary_; }           \
  }                                                                                        \
  namespace vantrel {                                                                      \
  TLazyLibrary& ID() { return g_vantrelLazyLibrary_; }                                     \
  }                                                                                        \
  ROUTINES(VANTREL_LAZY_STUB_)
