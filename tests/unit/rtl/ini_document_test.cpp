// INI documents over files that cannot be read: nothing of theirs is lost.
#include "rtl/ini_document.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "rtl/exceptions.h"
#include "temp_folder.h"

namespace vantrel {
namespace {

using testing::TempFolder;

// A file its reader may write but not read (mode 0200; owned by nobody,
// who reads it, when the test runs as root): a write is refused with
// EInOutError, whether written at once or at UpdateFile, and the file keeps
// its lines.  A missing file is made as ever.
TEST(IniDocument, AFileThatCannotBeReadIsNeverReplaced) {
  TempFolder dir;
  const std::string held = "[S]\nkeep=1\n";
  dir.Write("w.ini", held);
  ASSERT_EQ(::chmod(dir.Path().c_str(), 0777), 0);
  ASSERT_EQ(::chmod((dir / "w.ini").c_str(), 0200), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown((dir / "w.ini").c_str(), 65534, 65534), 0);
  }
  const std::string path = dir / "w.ini";
  const std::string fresh = dir / "new.ini";
  const int status = testing::ExitStatusAsNobody([&]() -> int {
    TIniDocument now(path);
    if (now.ReadString("S", "keep", "-") != "-") return 10;
    try {
      now.WriteString("S", "new", "2");
      return 11;
    } catch (const EInOutError& e) {
      if (std::string(e.what()).find("Unable to read file") == std::string::npos) return 12;
    }
    TIniDocument cached(path);
    cached.SetCacheUpdates(true);
    cached.WriteString("S", "new", "2");
    try {
      cached.UpdateFile();
      return 13;
    } catch (const EInOutError&) {
    }
    TIniDocument made(fresh);
    made.WriteString("S", "k", "v");
    return 0;
  });
  ASSERT_EQ(status, 0);
  ASSERT_EQ(::chmod((dir / "w.ini").c_str(), 0600), 0);
  EXPECT_EQ(dir.Read("w.ini"), held);
  EXPECT_EQ(dir.Read("new.ini"), "[S]\nk=v\n");
}

}  // namespace
}  // namespace vantrel
