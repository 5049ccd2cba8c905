#include "rtl/run_resources.h"

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "rtl/file_io.h"
#include "rtl/io_result.h"
#include "temp_folder.h"

namespace vantrel {
namespace {

using testing::TempFolder;

std::size_t OpenDescriptors() {
  std::size_t n = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)e;
    ++n;
  }
  return n;
}

TEST(RunResources, EndedRunsLeaveNoDescriptorsOpen) {
  IoResultTake();
  TempFolder dir;
  dir.Write("x.bin", "payload");
  const std::size_t before = OpenDescriptors();
  for (int i = 0; i < 200; ++i) {
    RunResources run;
    RunResources::Scope scope(run);
    void* f = nullptr;
    RunResources::Current().AssignUntyped(&f, dir / "x.bin");
    UntypedFile::Of(&f).Reset(1);  // never closed
    void* f2 = f;                   // a copied handle reaches the same object
    RunResources::Current().AssignUntyped(&f, dir / "x.bin");  // reassigned: the old object stays valid
    EXPECT_EQ(UntypedFile::Of(&f2).FileSize(), 7);
    EXPECT_EQ(run.FileObjectCount(), 2u);
  }
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_EQ(IoResultTake(), 0);
}

TEST(RunResources, UnclosedTextReachesTheDiskWhenTheRunEnds) {
  IoResultTake();
  TempFolder dir;
  {
    RunResources run;
    RunResources::Scope scope(run);
    void* t = nullptr;
    RunResources::Current().AssignText(&t, dir / "t.txt");
    TextFile::Of(&t).Rewrite();
    TextFile::Of(&t).WriteLn("x");
    EXPECT_EQ(dir.Read("t.txt"), "");
  }
  EXPECT_EQ(dir.Read("t.txt"), "x\n");
}

TEST(RunResources, CurrentFollowsScopes) {
  RunResources& own = RunResources::Current();
  RunResources a, b;
  {
    RunResources::Scope sa(a);
    EXPECT_EQ(&RunResources::Current(), &a);
    {
      RunResources::Scope sb(b);
      EXPECT_EQ(&RunResources::Current(), &b);
    }
    EXPECT_EQ(&RunResources::Current(), &a);
    RunResources* other_thread = nullptr;
    std::thread([&] { other_thread = &RunResources::Current(); }).join();
    EXPECT_NE(other_thread, &a);
    EXPECT_NE(other_thread, &own);
  }
  EXPECT_EQ(&RunResources::Current(), &own);
}

TEST(RunResources, ReleaseAllEndsTheRunAndKeepsTheObjectUsable) {
  TempFolder dir;
  RunResources run;
  TextFile* t = run.NewTextFile(dir / "r.txt");
  t->Rewrite();
  t->Write("abc");
  run.ReleaseAll();
  EXPECT_EQ(run.FileObjectCount(), 0u);
  EXPECT_EQ(dir.Read("r.txt"), "abc");
  run.NewUntypedFile(dir / "s.bin");
  EXPECT_EQ(run.FileObjectCount(), 1u);
}

TEST(RunResources, OutermostScopeEndReleasesTheLockAndKeepsTheFiles) {
  TempFolder dir;
  RunResources run;
  {
    RunResources::Scope outer(run);
    TextFile* t = run.NewTextFile(dir / "k.txt");
    t->Rewrite();
    {
      RunResources::Scope inner(run);  // a script called again from a native
      GLock();
      EXPECT_TRUE(run.LockHold().held);
    }
    EXPECT_TRUE(run.LockHold().held);  // still inside the run
  }
  EXPECT_FALSE(run.LockHold().held);
  EXPECT_FALSE(std::filesystem::exists(GlobalLockFilePath()));
  EXPECT_EQ(run.FileObjectCount(), 1u);
  // Another run takes the lock at once.
  RunResources next;
  EXPECT_TRUE(GlobalLockTryAcquireFor(next.LockHold(), 5000));
  GlobalLockRelease(next.LockHold());
}

}  // namespace
}  // namespace vantrel
