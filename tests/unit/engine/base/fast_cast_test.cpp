#include "engine/base/fast_cast.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

namespace vantrel {
namespace {

// A small hierarchy with a second base, so that the cast to it moves the
// pointer, and a type that fails every cast but the root.
struct TRoot {
  virtual ~TRoot() = default;
};
struct TLeft : TRoot {};
struct TOther {
  virtual ~TOther() = default;
  int Pad = 0;
};
struct TBoth : TLeft, TOther {};
struct TDeep : TBoth {};
struct TStranger : TRoot {};

// Answers the same as dynamic_cast, every time, whatever order the types
// come in (each call may meet a remembered answer or fill one).
TEST(FastCast, AgreesWithDynamicCastForEveryTypeAndDirection) {
  TLeft left;
  TBoth both;
  TDeep deep;
  TStranger stranger;
  TRoot root;
  const std::vector<TRoot*> objects = {&left, &both, &deep, &stranger, &root, nullptr};
  for (int round = 0; round < 3; ++round)
    for (TRoot* o : objects) {
      EXPECT_EQ(FastCast<TLeft>(o), dynamic_cast<TLeft*>(o));
      EXPECT_EQ(FastCast<TBoth>(o), dynamic_cast<TBoth*>(o));
      EXPECT_EQ(FastCast<TOther>(o), dynamic_cast<TOther*>(o));
      EXPECT_EQ(FastCast<TDeep>(o), dynamic_cast<TDeep*>(o));
      EXPECT_EQ(FastCast<const TOther>(static_cast<const TRoot*>(o)), dynamic_cast<const TOther*>(o));
    }
  // From the second base back to the whole object and across.
  TOther* other = &deep;
  EXPECT_EQ(FastCast<TDeep>(other), &deep);
  EXPECT_EQ(FastCast<TLeft>(other), static_cast<TLeft*>(&deep));
  EXPECT_NE(static_cast<void*>(FastCast<TOther>(static_cast<TRoot*>(&deep))), static_cast<void*>(&deep));
}

// Each thread remembers its own answers: casts on several threads at once
// stay right (and clean under the thread sanitizer).
TEST(FastCast, ThreadsCastAtOnce) {
  TBoth both;
  TStranger stranger;
  std::vector<std::thread> threads;
  std::vector<int> wrong(4, 0);
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        TRoot* o = i % 2 ? static_cast<TRoot*>(&both) : &stranger;
        if (FastCast<TOther>(o) != dynamic_cast<TOther*>(o)) ++wrong[t];
      }
    });
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// A hierarchy that marks two of its classes with cast bits; a third class
// beside them has none, and a second base reaches them only across.
struct TKRoot {
  virtual ~TKRoot() = default;
  virtual uint32_t CastKinds() const { return 0; }
};
struct TKMid;
const TKMid* gSeenInTearDown = nullptr;
struct TKMid : TKRoot {
  ~TKMid() override;
  uint32_t CastKinds() const override { return TKRoot::CastKinds() | 1u; }
};
struct TKLeaf : TKMid, TOther {
  uint32_t CastKinds() const override { return TKMid::CastKinds() | 2u; }
};
struct TKPlain : TKRoot {};
}  // namespace

template <>
struct TCastKind<TKMid> {
  static constexpr uint32_t Value = 1u;
};
template <>
struct TCastKind<TKLeaf> {
  static constexpr uint32_t Value = 2u;
};

namespace {
struct TKLeafProbe : TKLeaf {};

// While a leaf's TKMid part is torn down the object is a TKMid only, as
// dynamic_cast sees it.
TKMid::~TKMid() {
  const TKLeaf* leaf = FastCast<const TKLeaf>(static_cast<const TKRoot*>(this));
  if (leaf == nullptr && FastCast<TKMid>(static_cast<TKRoot*>(this)) == this) gSeenInTearDown = this;
}

TEST(FastCast, MarkedClassesAgreeWithDynamicCast) {
  TKMid mid;
  TKLeaf leaf;
  TKLeafProbe probe;
  TKPlain plain;
  TKRoot root;
  const std::vector<TKRoot*> objects = {&mid, &leaf, &probe, &plain, &root, nullptr};
  for (TKRoot* o : objects) {
    EXPECT_EQ(FastCast<TKMid>(o), dynamic_cast<TKMid*>(o));
    EXPECT_EQ(FastCast<TKLeaf>(o), dynamic_cast<TKLeaf*>(o));
    EXPECT_EQ(FastCast<const TKLeaf>(static_cast<const TKRoot*>(o)), dynamic_cast<const TKLeaf*>(o));
    EXPECT_EQ(FastCast<TKPlain>(o), dynamic_cast<TKPlain*>(o));
    EXPECT_EQ(FastCast<TOther>(o), dynamic_cast<TOther*>(o));
  }
  // Across from the unmarked second base: the general path.
  TOther* other = &probe;
  EXPECT_EQ(FastCast<TKLeaf>(other), static_cast<TKLeaf*>(&probe));
  EXPECT_EQ(FastCast<TKMid>(other), static_cast<TKMid*>(&probe));
  gSeenInTearDown = nullptr;
  auto* gone = new TKLeaf;
  const auto expected = reinterpret_cast<std::uintptr_t>(static_cast<TKMid*>(gone));
  delete gone;
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(gSeenInTearDown), expected);
}

}  // namespace
}  // namespace vantrel
