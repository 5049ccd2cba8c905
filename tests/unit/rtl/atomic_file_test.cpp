#include "rtl/atomic_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "rtl/exceptions.h"
#include "temp_folder.h"

namespace vantrel {
namespace {

using testing::TempFolder;

struct stat StatOf(const std::string& Path) {
  struct stat st {};
  EXPECT_EQ(::lstat(Path.c_str(), &st), 0) << Path;
  return st;
}

// A symbolic link is followed: the file it names takes the new text and the
// link stays a link (replacing the link left the real file as it was).
TEST(SaveFileAtomic, FollowsASymbolicLink) {
  TempFolder dir;
  std::filesystem::create_directory(dir / "real");
  dir.Write("real/conf.ini", "[a]\nk=1\n");
  ASSERT_EQ(::symlink("real/conf.ini", (dir / "link.ini").c_str()), 0);
  SaveFileAtomic(dir / "link.ini", "[a]\nk=new\n");
  EXPECT_TRUE(S_ISLNK(StatOf(dir / "link.ini").st_mode));
  EXPECT_EQ(dir.Read("real/conf.ini"), "[a]\nk=new\n");

  // A link to no file yet makes the file it names.
  ASSERT_EQ(::symlink("real/later.ini", (dir / "later.ini").c_str()), 0);
  SaveFileAtomic(dir / "later.ini", "x\n");
  EXPECT_EQ(dir.Read("real/later.ini"), "x\n");
}

// The other names of a hard link see the new text.
TEST(SaveFileAtomic, KeepsHardLinks) {
  TempFolder dir;
  dir.Write("one.ini", "old\n");
  ASSERT_EQ(::link((dir / "one.ini").c_str(), (dir / "two.ini").c_str()), 0);
  SaveFileAtomic(dir / "one.ini", "new\n");
  EXPECT_EQ(dir.Read("two.ini"), "new\n");
  EXPECT_EQ(StatOf(dir / "one.ini").st_ino, StatOf(dir / "two.ini").st_ino);
}

// A file of another owner keeps its owner and permission bits (the owner can
// be given only by root: elsewhere the file is rewritten in place).
TEST(SaveFileAtomic, KeepsOwnerAndMode) {
  TempFolder dir;
  dir.Write("t.ini", "old\n");
  ASSERT_EQ(::chmod((dir / "t.ini").c_str(), 0640), 0);
  if (::geteuid() == 0) ASSERT_EQ(::chown((dir / "t.ini").c_str(), 65534, 65534), 0);
  const struct stat before = StatOf(dir / "t.ini");
  SaveFileAtomic(dir / "t.ini", "new\n");
  const struct stat after = StatOf(dir / "t.ini");
  EXPECT_EQ(dir.Read("t.ini"), "new\n");
  EXPECT_EQ(after.st_uid, before.st_uid);
  EXPECT_EQ(after.st_gid, before.st_gid);
  EXPECT_EQ(after.st_mode & 07777, 0640u);
}

}  // namespace
}  // namespace vantrel
