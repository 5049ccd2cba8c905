#include "rtl/atomic_file.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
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
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((dir / "t.ini").c_str(), 65534, 65534), 0);
  }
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

namespace vantrel {
namespace {

// A device is written to and stays a device; a pipe without a reader is
// refused at once (never waited for, never replaced by a file).
TEST(SaveFileAtomic, WritesToDevicesAndPipes) {
  TempFolder dir;
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
    SaveFileAtomic(dir / "null", "data\n");
    EXPECT_TRUE(S_ISCHR(StatOf(dir / "null").st_mode));
  }
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0666), 0);
  EXPECT_THROW(SaveFileAtomic(dir / "pipe", "data\n"), EInOutError);
  EXPECT_TRUE(S_ISFIFO(StatOf(dir / "pipe").st_mode));
}

// A file its user may not write is refused and keeps its text (run as the
// user nobody when the test runs as root).
TEST(SaveFileAtomic, RefusesAReadOnlyFile) {
  TempFolder dir;
  dir.Write("ro.ini", "old\n");
  ASSERT_EQ(::chmod((dir / "ro.ini").c_str(), 0444), 0);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((dir / "ro.ini").c_str(), 65534, 65534), 0);
  }
  const int status = testing::ExitStatusAsNobody([&] {
    try {
      SaveFileAtomic(dir / "ro.ini", "new\n");
    } catch (const EInOutError&) {
      return 0;
    }
    return 1;
  });
  ::chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(status, 0) << "1: a read-only file was replaced; 3: could not become nobody";
  EXPECT_EQ(dir.Read("ro.ini"), "old\n");
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

struct stat g_mode_at_write {};
int g_writes = 0;
ssize_t RecordModeAndWrite(int Fd, const void* Buf, std::size_t Count) {
  if (g_writes++ == 0) ::fstat(Fd, &g_mode_at_write);
  return ::write(Fd, Buf, Count);
}

// The new text goes to a file that already has the target's mode: a file of
// mode 0600 is never readable by others while it is saved (the temporary
// file had 0666 less the umask until after its bytes were written).
TEST(SaveFileAtomic, NewTextIsNeverWiderThanTheTarget) {
  const mode_t saved_umask = ::umask(022);
  for (const mode_t mode : {0600u, 0640u, 0644u}) {
    TempFolder dir;
    dir.Write("secret.ini", "[db]\npassword=old\n");
    ASSERT_EQ(::chmod((dir / "secret.ini").c_str(), mode), 0);
    g_writes = 0;
    g_mode_at_write = {};
    SetAtomicWriteHook(&RecordModeAndWrite);
    SaveFileAtomic(dir / "secret.ini", "[db]\npassword=new\n");
    SetAtomicWriteHook(nullptr);
    EXPECT_GT(g_writes, 0);
    EXPECT_EQ(g_mode_at_write.st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(StatOf(dir / "secret.ini").st_mode & 07777, mode) << std::oct << mode;
    EXPECT_EQ(dir.Read("secret.ini"), "[db]\npassword=new\n");
  }
  ::umask(saved_umask);
}

// A file its user may write, in a folder the user may not, is rewritten in
// place (it was refused with "Permission denied"); a new file there is still
// refused. Run as the user nobody when the test runs as root.
TEST(SaveFileAtomic, RewritesAWritableFileInAReadOnlyFolder) {
  TempFolder dir;
  dir.Write("app.ini", "[a]\nx=1\n");
  ASSERT_EQ(::chmod((dir / "app.ini").c_str(), 0644), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((dir / "app.ini").c_str(), 65534, 65534), 0);
  }
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
  const ino_t inode = StatOf(dir / "app.ini").st_ino;
  const int status = testing::ExitStatusAsNobody([&] {
    try {
      SaveFileAtomic(dir / "app.ini", "[a]\nx=2\n");
    } catch (const EInOutError&) {
      return 1;
    }
    try {
      SaveFileAtomic(dir / "new.ini", "[a]\nx=2\n");
    } catch (const EInOutError&) {
      return 0;
    }
    return 2;
  });
  ::chmod(dir.Path().c_str(), 0755);
  EXPECT_EQ(status, 0) << "1: the writable file was refused; 2: a new file was made; 3: could not become nobody";
  EXPECT_EQ(dir.Read("app.ini"), "[a]\nx=2\n");
  EXPECT_EQ(StatOf(dir / "app.ini").st_ino, inode);
  EXPECT_FALSE(dir.Exists("new.ini"));
}

}  // namespace
}  // namespace vantrel
