#include "rtl/run_resources.h"

#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "rtl/file_io.h"
#include "rtl/file_search.h"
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

// A variable that reopens a file again and again keeps one object: the
// closed object it still holds goes when it is assigned again.  Storage
// cleared in between (a local on a routine's next call, or storage freed
// and given to another variable) keeps the old object: a moved copy of the
// first variable may still hold it.
TEST(RunResources, ReassignedStorageFreesItsClosedObject) {
  IoResultTake();
  TempFolder dir;
  dir.Write("r.txt", "line\n");
  enum Kinds { kText, kUntyped, kBoth };
  const struct {
    const char* what;
    Kinds kinds;
    bool zeroed;  // the storage is cleared between passes, as a local is
  } cases[] = {
      {"text variable", kText, false},
      {"untyped variable", kUntyped, false},
      {"variable of both kinds", kBoth, false},
      {"text local", kText, true},
      {"locals of both kinds", kBoth, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RunResources run;
    RunResources::Scope scope(run);
    void* slot = nullptr;
    for (int i = 0; i < 300; ++i) {
      if (c.zeroed) slot = nullptr;
      if (c.kinds == kText || (c.kinds == kBoth && i % 2 == 0)) {
        run.AssignText(&slot, dir / "r.txt");
        TextFile::Of(&slot).Reset();
        EXPECT_EQ(TextFile::Of(&slot).ReadLn(), "line");
        TextFile::Of(&slot).Close();
      } else {
        run.AssignUntyped(&slot, dir / "r.txt");
        UntypedFile::Of(&slot).Reset(1);
        EXPECT_EQ(UntypedFile::Of(&slot).FileSize(), 5);
        UntypedFile::Of(&slot).Close();
      }
      EXPECT_EQ(run.FileObjectCount(), c.zeroed ? static_cast<std::size_t>(i + 1) : 1u);
    }
    EXPECT_EQ(IoResultTake(), 0);
  }
}

// An object stays while another variable may still reach it: when it is
// open, when it was reached through another variable, or when its storage
// no longer holds it (cleared, or moved and given to another variable).  One that goes leaves its copies refused
// (code 102), never reaching the object made after it.
TEST(RunResources, ObjectsOtherVariablesMayUseStayAndStaleHandlesReachNothing) {
  IoResultTake();
  TempFolder dir;
  RunResources run;
  RunResources::Scope scope(run);
  void* f = nullptr;
  void* g = nullptr;

  run.AssignText(&f, dir / "open.txt");
  TextFile::Of(&f).Rewrite();
  g = f;
  run.AssignText(&f, dir / "b.txt");  // open: left behind
  TextFile::Of(&g).WriteLn("kept");
  TextFile::Of(&g).Close();
  EXPECT_EQ(dir.Read("open.txt"), "kept\n");
  EXPECT_EQ(run.FileObjectCount(), 2u);

  run.AssignText(&f, dir / "used.txt");
  TextFile::Of(&f).Rewrite();
  TextFile::Of(&f).Close();
  g = f;
  TextFile::Of(&g).Append();  // reached through a copy
  TextFile::Of(&g).Close();
  f = nullptr;
  run.AssignText(&f, dir / "b.txt");
  EXPECT_EQ(TextFile::Of(&g).Name(), dir / "used.txt");

  run.AssignUntyped(&f, dir / "unused.bin");
  g = f;
  f = nullptr;  // cleared before it served
  run.AssignUntyped(&f, dir / "b.bin");
  EXPECT_EQ(UntypedFile::Of(&g).Name(), dir / "unused.bin");

  // Used through its storage, then moved (a dynamic array grown: the copy
  // holds the handle, the old storage is given to another variable).
  run.AssignText(&f, dir / "moved.txt");
  TextFile::Of(&f).Rewrite();
  TextFile::Of(&f).WriteLn("moved");
  TextFile::Of(&f).Close();
  g = f;
  f = nullptr;
  run.AssignText(&f, dir / "other.txt");
  TextFile::Of(&g).Reset();
  EXPECT_EQ(TextFile::Of(&g).ReadLn(), "moved");
  TextFile::Of(&g).Close();

  run.AssignText(&f, dir / "gone.txt");
  TextFile::Of(&f).Rewrite();
  TextFile::Of(&f).Close();
  g = f;  // a copy never used: reassigning F frees the object
  const std::size_t before = run.FileObjectCount();
  for (int i = 0; i < 100; ++i) {
    run.AssignText(&f, dir / "new.txt");
    EXPECT_NE(f, g);
  }
  EXPECT_EQ(run.FileObjectCount(), before);
  EXPECT_EQ(IoResultTake(), 0);
  TextFile::Of(&g).Reset();
  EXPECT_EQ(IoResultTake(), 102);
  EXPECT_EQ(&TextFile::Of(&g), &TextFile::Unassigned());
}

// Search records are found by handle; a freed one is gone for good.
TEST(RunResources, FreedSearchesReachNothing) {
  RunResources run;
  void* h = nullptr;
  void* h2 = nullptr;
  SearchRecord* rec = run.NewSearch(&h);
  EXPECT_EQ(run.SearchAt(&h), rec);
  void* stale = h;
  run.FreeSearch(&h);
  run.FreeSearch(&h);  // nothing left to free
  for (int i = 0; i < 100; ++i) {
    run.NewSearch(&h2);
    EXPECT_EQ(run.SearchAt(&stale), nullptr);
    run.FreeSearch(&h2);
  }
  EXPECT_EQ(run.SearchCount(), 0u);
  void* wild = reinterpret_cast<void*>(uintptr_t{12345});
  EXPECT_EQ(run.SearchAt(&wild), nullptr);
}

}  // namespace
}  // namespace vantrel
