// Path names, folder searches, command-line splitting and process starts.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "rtl/file_search.h"
#include "rtl/paths.h"
#include "rtl/process.h"
#include "rtl/streams.h"
#include "temp_folder.h"

namespace vantrel {
namespace {

// Path keeps its trailing slash and Dir drops it, except at the root, where "/x" gives "/" for
// both. In each row Path plus Name rebuilds the input. The extension runs from the last dot of the
// name part alone, so "a.b/c" has none and "a.tar.gz" has ".gz".
TEST(Paths, NameParts) {
  struct Case {
    const char* In;
    const char* Path;
    const char* Dir;
    const char* Name;
    const char* Ext;
  };
  const Case cases[] = {
      {"/a/b.txt", "/a/", "/a", "b.txt", ".txt"}, {"/x", "/", "/", "x", ""},
      {"b.txt", "", "", "b.txt", ".txt"},        {"/a/", "/a/", "/a", "", ""},
      {"a.b/c", "a.b/", "a.b", "c", ""},         {"a.tar.gz", "", "", "a.tar.gz", ".gz"},
      {"", "", "", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ExtractFilePath(c.In), c.Path) << c.In;
    EXPECT_EQ(ExtractFileDir(c.In), c.Dir) << c.In;
    EXPECT_EQ(ExtractFileName(c.In), c.Name) << c.In;
    EXPECT_EQ(ExtractFileExt(c.In), c.Ext) << c.In;
  }
}

TEST(Paths, ChangeExtensionAndRelativePaths) {
  EXPECT_EQ(ChangeFileExt("a.x", ".y"), "a.y");
  EXPECT_EQ(ChangeFileExt("a", ".y"), "a.y");
  // The dot belongs to the folder, so the new extension is added rather than put in place of
  // ".x/a".
  EXPECT_EQ(ChangeFileExt("d.x/a", ".y"), "d.x/a.y");
  EXPECT_EQ(ChangeFileExt("a.x", ""), "a");
  struct Case {
    const char* Base;
    const char* Dest;
    const char* Want;
  };
  // What follows the last slash of Base is a file name and does not count: "/a/b/x.txt" starts
  // from "/a/b/". From "/a/b/c/" to "/x" only the root is shared, hence three steps up.
  const Case cases[] = {{"/a/b/", "/a/c/d.txt", "../c/d.txt"},
                        {"/a/b/x.txt", "/a/b/y.txt", "y.txt"},
                        {"/a/", "/a/b/c", "b/c"},
                        {"/a/b/c/", "/x", "../../../x"}};
  for (const Case& c : cases) EXPECT_EQ(ExtractRelativePath(c.Base, c.Dest), c.Want) << c.Base << " " << c.Dest;
}

TEST(Paths, FoldersAndFileSearch) {
  testing::TempFolder tmp;
  EXPECT_TRUE(ForceDirectories(tmp / "n1/n2/n3"));
  // Folders that already exist count as success here, also with a trailing slash, while CreateDir
  // fails on an existing one.
  EXPECT_TRUE(ForceDirectories(tmp / "n1/n2/n3/"));
  EXPECT_FALSE(CreateDir(tmp / "n1"));
  EXPECT_TRUE(DirectoryExists(tmp / "n1/n2"));
  EXPECT_FALSE(FileExists(tmp / "n1"));
  tmp.Write("n1/f", "x");
  // n1/f is a plain file, so no folder can be made below it.
  EXPECT_FALSE(ForceDirectories(tmp / "n1/f/deeper"));
  ForceDirectories(tmp / "d1");
  ForceDirectories(tmp / "d2");
  tmp.Write("d2/f.txt", "1");
  // The / operator binds tighter than +, so this is two full folder paths joined by a colon.
  const std::string list = tmp / "d1" + ":" + tmp / "d2";
  // The folders are tried in list order; d1 has no f.txt, so the search goes on to d2.
  EXPECT_EQ(FileSearch("f.txt", list), tmp / "d2/f.txt");
  EXPECT_EQ(FileSearch("zz", list), "");
  EXPECT_EQ(FileSearch("f.txt", tmp / "d2/"), tmp / "d2/f.txt");
}

TEST(FileSearch, MasksAndAttributes) {
  struct Case {
    const char* Mask;
    const char* Name;
    bool Match;
  };
  // A "?" needs exactly one character, a "*" also takes none, and square brackets are plain
  // characters, not a set. A leading dot gets no special treatment.
  const Case cases[] = {{"*", ".hid", true},      {"*.txt", "a.txt", true}, {"*.txt", "a.txt.bak", false},
                        {"a?c", "abc", true},     {"a?c", "ac", false},     {"*a*b*", "xxaybz", true},
                        {"[ab]", "a", false},     {"[ab]", "[ab]", true},   {"", "", true},
                        {"**x", "abx", true},     {"a*", "", false}};
  for (const Case& c : cases) EXPECT_EQ(MatchesMask(c.Mask, c.Name), c.Match) << c.Mask << " " << c.Name;

  testing::TempFolder tmp;
  tmp.Write("b", "bb");
  tmp.Write("a", "a");
  tmp.Write(".h", "");
  ForceDirectories(tmp / "d");
  ASSERT_EQ(::symlink("a", (tmp / "l").c_str()), 0);
  ASSERT_EQ(::mkfifo((tmp / "p").c_str(), 0600), 0);
  SearchRecord rec;
  std::vector<std::string> seen;
  for (int32_t r = FindFirst(tmp.Path() + "/*", 511, rec); r == 0; r = FindNext(rec))
    seen.push_back(rec.Name + ":" + std::to_string(rec.Attr) + ":" + std::to_string(rec.Size));
  // The order is by name, not by creation, since b was written before a. A folder's size depends
  // on the file system, so that row takes the size from the result itself: substr(5) skips
  // "d:16:". The size check keeps a short result from being indexed past its end.
  EXPECT_EQ(seen, (std::vector<std::string>{".h:2:0", "a:0:1", "b:0:2", "d:16:" + std::to_string(seen.size() > 3 ? std::stoll(seen[3].substr(5)) : 0), "l:1024:1", "p:4:0"}));
  seen.clear();
  // With no attributes asked for, the dot file, the folder and the pipe drop out, but the symbolic
  // link stays.
  for (int32_t r = FindFirst(tmp.Path() + "/*", 0, rec); r == 0; r = FindNext(rec)) seen.push_back(rec.Name);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b", "l"}));
  // A missing folder gives 3, which differs from an existing folder where nothing matches.
  EXPECT_EQ(FindFirst(tmp.Path() + "/none/*", 511, rec), 3);
  EXPECT_EQ(FindFirst(tmp.Path() + "/*.none", 511, rec), kFindNoMoreFiles);
  EXPECT_EQ(rec.Name, "");
  EXPECT_EQ(rec.Size, -1);
}

TEST(Process, CommandLineSplitting) {
  struct Case {
    const char* Line;
    std::vector<std::string> Want;
  };
  // Either quote kind groups text and keeps the other kind as a plain character. Quotes inside a
  // word join it, empty quotes make an empty argument, and an unclosed quote runs to the end. No
  // shell is involved, so ";" and "$HOME" stay as written.
  const Case cases[] = {
      {"/bin/echo \"a b\" c;d $HOME", {"/bin/echo", "a b", "c;d", "$HOME"}},
      {"  a\tb  ", {"a", "b"}},
      {"'x \"y\"' \"it's\"", {"x \"y\"", "it's"}},
      {"'' \"\" a", {"", "", "a"}},
      {"a'b c'd", {"ab cd"}},
      {"", {}},
      {"'unclosed rest", {"unclosed rest"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitCommandLine(c.Line), c.Want) << c.Line;
}

TEST(Process, StartWaitAndCollect) {
  std::string out;
  // The result is the raw wait status, with the exit code in the second byte: 3 << 8 is 768.
  EXPECT_EQ(RunCommand("/bin/sh", {"-c", "printf 'a b'; exit 3"}, out), 3 << 8);
  EXPECT_EQ(out, "a b");
  out.clear();
  // This is more than a Linux pipe holds by default, so the output has to be read while the child
  // still runs, or both sides would wait forever.
  RunCommand("/usr/bin/head", {"-c", "300000", "/dev/zero"}, out);
  EXPECT_EQ(out.size(), 300000u);
  EXPECT_THROW(RunCommand("/nonexistent", {}, out), EProcess);
  EXPECT_EQ(ResolveExecutable("sh").empty(), false);
  EXPECT_EQ(ResolveExecutable("surely-no-such-program"), "");

  TProcess p;
  EXPECT_EQ(p.Suspend(), -1);
  EXPECT_EQ(p.Resume(), -1);
  EXPECT_FALSE(p.Terminate());
  EXPECT_FALSE(p.IsRunning());
  p.CommandLine = "/bin/sleep 100";
  p.Execute();
  const pid_t pid = p.ProcessID();
  EXPECT_GT(pid, 0);
  EXPECT_TRUE(p.IsRunning());
  EXPECT_EQ(p.ExitStatus(), -1);
  EXPECT_TRUE(p.Terminate());
  EXPECT_FALSE(p.IsRunning());
  EXPECT_TRUE(p.WaitOnExit());
  EXPECT_FALSE(p.Terminate());
  // An ended child keeps its /proc entry until it is waited for, so the missing entry shows that
  // it was reaped.
  EXPECT_EQ(::access(("/proc/" + std::to_string(pid)).c_str(), F_OK), -1);
}

// A pipe stream the script freed, whose address a new object has taken
// since (made here in the same memory): the process frees its pipes on the
// next start and when it is freed, and leaves that object alone.
TEST(Process, APipeFreedByTheScriptIsNotFreedAgain) {
  for (const bool restart : {false, true}) {
    SCOPED_TRACE(restart ? "next start" : "freed");
    auto* p = new TProcess;
    p->CommandLine = "/bin/true";
    p->Options = TProcess::poUsePipes;
    p->Execute();
    TInputPipeStream* out = p->Output();
    ASSERT_NE(out, nullptr);
    // The explicit destructor call ends the stream but keeps its memory, so the placement new
    // below puts the new object at the very same address.
    out->~TInputPipeStream();
    auto* other = new (out) TInputPipeStream(-1);
    if (restart) {
      p->Execute();
      EXPECT_NE(p->Output(), other);
    }
    EXPECT_TRUE(p->WaitOnExit());
    delete p;
    // This must stop the test on failure: if the process had freed the object, the delete below
    // would free it twice.
    ASSERT_TRUE(TObject::IsLive(other));
    delete other;
  }
}

}  // namespace
}  // namespace vantrel
