// Bounded mutation test of the NDX and NTX readers: sound files with bytes
// changed from a fixed seed are opened over a fixed 20-record table, walked
// both ways under a step bound, searched, filtered, positioned by percent
// and updated after a record edit.  Only the engine's errors may leave:
// EZivazadError, and the expression error of a damaged key expression.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <dirent.h>

#include "../../fuzz/index_fuzz_harness.h"
#include "dbf_fixtures.h"
#include "xb_test_env.h"
#include "xbase/dbf_fields.h"
#include "xbase/ndx.h"
#include "xbase/ntx.h"
#include "xbase/xb_errors.h"

namespace vantrel::index_mutation_test {
namespace {

using xbtest::ScratchDir;

std::vector<std::string> Records() {
  std::vector<std::string> r;
  for (int i = 0; i < 20; ++i) {
    std::string name = "NAME" + std::to_string((i * 7) % 20);
    name.resize(100, ' ');
    r.push_back(" " + name);
  }
  return r;
}

std::unique_ptr<XBobjIndexFile> Open(bool ntx, XBO_dBaseFld* t, bool create) {
  if (ntx) return std::make_unique<XBobjNTXFile>(t, "m", true, false, create, create);
  return std::make_unique<XBobjNDXFile>(t, "m", true, false, create, create);
}

TEST(IndexMutation, DamagedFilesOnlyRaiseTheEngineError) {
  for (bool ntx : {false, true}) {
    ScratchDir dir;
    xbtest::WriteBytes(dir / "t.dbf", xbtest::MakeDbf(0x03, {{"NAME", 'C', 100, 0}}, Records()));
    const auto table = xbtest::ReadBytes(dir / "t.dbf");
    std::vector<uint8_t> good;
    {
      XBO_dBaseFld t(dir / "t.dbf", "", true, false);
      t.XbOpen();
      auto f = Open(ntx, &t, true);
      ASSERT_TRUE(f->AddTag("m", "NAME", "", true, false));
    }
    good = xbtest::ReadBytes(dir / (ntx ? "m.ntx" : "m.ndx"));
    std::mt19937 rng(ntx ? 77 : 55);
    int corrupt = 0;
    // XB_INDEX_MUTATIONS runs a longer search by hand.
    const char* env = std::getenv("XB_INDEX_MUTATIONS");
    const int iters = env ? std::atoi(env) : 300;
    for (int iter = 0; iter < iters; ++iter) {
      auto bad = good;
      const int flips = 1 + static_cast<int>(rng() % 6);
      for (int k = 0; k < flips; ++k) {
        const size_t at = rng() % bad.size();
        switch (rng() % 3) {
          case 0: bad[at] = static_cast<uint8_t>(rng()); break;
          case 1: bad[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
          default: bad[at] = static_cast<uint8_t>(rng() % 2 ? 0 : 0xFF); break;
        }
      }
      if (rng() % 16 == 0) bad.resize(rng() % bad.size());
      xbtest::WriteBytes(dir / "t.dbf", table);
      xbtest::WriteBytes(dir / (ntx ? "m.ntx" : "m.ndx"), bad);
      try {
        XBO_dBaseFld t(dir / "t.dbf", "", true, false);
        t.XbOpen();
        try {
          auto f = Open(ntx, &t, false);
          fuzz::ExerciseIndex(*f, t);  // everything a reader may do; corruption may be reported
        } catch (const EZivazadError&) {
          ++corrupt;
        } catch (const EZivazadExpression&) {
          ++corrupt;
        }
      } catch (const EZivazadError&) {
        ++corrupt;
      } catch (const std::exception& e) {
        ADD_FAILURE() << (ntx ? "ntx" : "ndx") << " iteration " << iter << ": " << e.what();
      }
    }
    EXPECT_GT(corrupt, 0);
  }
}

}  // namespace
}  // namespace vantrel::index_mutation_test


#define VANTREL_FUZZ_NO_ENTRY
#include "../../fuzz/index_mdx_cdx.cpp"

namespace vantrel::index_mutation_test {
namespace {

// Runs a fuzz target's input handler over its committed seeds (sound files
// and saved findings) in the folder, then over them mutated from a fixed
// seed; Cut also cuts one input in 16 short.
void HandlerOverSeeds(const std::string& folder, uint32_t seed, bool cut, size_t least,
                      void (*run)(const uint8_t*, size_t)) {
  std::vector<std::vector<uint8_t>> seeds;
  const std::string dir = std::string(VANTREL_TESTS_DIR "/fuzz/") + folder;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      seeds.push_back(xbtest::ReadBytes(dir + "/" + e->d_name));
    }
    closedir(d);
  }
  ASSERT_GE(seeds.size(), least);
  std::sort(seeds.begin(), seeds.end());
  for (const auto& s : seeds) ASSERT_NO_THROW(run(s.data(), s.size()));
  std::mt19937 rng(seed);
  const char* env = std::getenv("XB_INDEX_MUTATIONS");
  const int iters = env ? std::atoi(env) : 300;
  for (int i = 0; i < iters; ++i) {
    auto in = seeds[rng() % seeds.size()];
    const int flips = 1 + static_cast<int>(rng() % 4);
    for (int k = 0; k < flips && in.size() > 1; ++k) in[1 + rng() % (in.size() - 1)] = static_cast<uint8_t>(rng());
    if (cut && rng() % 16 == 0) in.resize(1 + rng() % in.size());
    ASSERT_NO_THROW(run(in.data(), in.size())) << "iteration " << i;
  }
}

TEST(IndexMutation, FuzzHandlerOverSeeds) { HandlerOverSeeds("index_seeds", 123, false, 2, fuzz::RunIndexInput); }

// The multi-tag target: our files and the independent writer's.
TEST(IndexMutation, MultiTagHandlerOverSeeds) {
  HandlerOverSeeds("index_mdx_cdx_seeds", 321, true, 1, fuzz::RunMultiTagInput);
}

}  // namespace
}  // namespace vantrel::index_mutation_test
