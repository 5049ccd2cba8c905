// Libraries loaded on first use: the load happens at the first symbol
// look-up, once, from any number of threads; a missing library or routine
// raises EOSError naming the library, and a later call tries again.
#include "rtl/lazy_library.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "rtl/exceptions.h"

namespace vantrel {
namespace {

using TCosine = double (*)(double);

TEST(LazyLibrary, LoadsAtFirstLookupAndResolvesEveryRoutine) {
  const char* const names[] = {"cos", "sqrt"};
  void* slots[2] = {};
  TLazyLibrary lib("libm.so.6", names, slots, 2);
  EXPECT_FALSE(lib.Loaded());
  const auto sqrt_fn = reinterpret_cast<TCosine>(lib.Symbol(1));
  EXPECT_TRUE(lib.Loaded());
  EXPECT_EQ(sqrt_fn(81.0), 9.0);
  EXPECT_EQ(reinterpret_cast<TCosine>(lib.Symbol(0))(0.0), 1.0);
}

TEST(LazyLibrary, FailuresNameTheLibraryAndAreRetried) {
  struct Case {
    const char* what;
    const char* file;
    const char* routine;
    const char* reason;  // part of the loader's reason
  };
  const Case cases[] = {
      {"missing library", "libvantrel-no-such-library.so.0", "cos", "libvantrel-no-such-library.so.0"},
      {"missing routine", "libm.so.6", "vantrel_no_such_routine", "vantrel_no_such_routine"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const char* const names[] = {c.routine};
    void* slots[1] = {};
    TLazyLibrary lib(c.file, names, slots, 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        lib.Symbol(0);
        ADD_FAILURE() << "no error";
      } catch (const EOSError& e) {
        EXPECT_EQ(e.Message().rfind(std::string("Cannot load ") + c.file + ": ", 0), 0u) << e.Message();
        EXPECT_NE(e.Message().find(c.reason), std::string::npos) << e.Message();
      }
      EXPECT_FALSE(lib.Loaded());
    }
  }
}

TEST(LazyLibrary, ThreadsRacingTheFirstCallGetTheSameRoutine) {
  const char* const names[] = {"cos"};
  void* slots[1] = {};
  TLazyLibrary lib("libm.so.6", names, slots, 1);
  std::vector<void*> seen(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&, i] { seen[i] = lib.Symbol(0); });
  for (std::thread& t : threads) t.join();
  for (void* p : seen) EXPECT_EQ(p, seen[0]);
  EXPECT_NE(seen[0], nullptr);
}

}  // namespace
}  // namespace vantrel
