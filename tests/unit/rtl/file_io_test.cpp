/*
 * Exercises untyped and text files on real files in a temporary folder. Failed file operations do
 * not throw; they leave a numeric code pending, and later operations do nothing until it is taken.
 * IoResultTake returns the code and clears it, IoPending only looks at it, and IoCheck raises it
 * as an exception. The tests therefore take each expected code before going on, and the fixture
 * fails a test that leaves one behind. AppendLineToFile is the exception to this pattern: it
 * raises its errors directly.
 */
#include "rtl/file_io.h"

#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sstream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "rtl/exceptions.h"
#include "rtl/io_result.h"
#include "rtl/run_resources.h"
#include "rtl/strings.h"
#include "temp_folder.h"

namespace vantrel {
namespace {

using testing::ShellOutput;
using testing::TempFolder;

// Raising also clears the pending code, so the next operation after this call runs normally. The
// fixed text at the end shows up in a comparison when no code was pending.
std::string RaisedMessage() {
  try {
    IoCheck();
  } catch (const EInOutError& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

class FileIo : public ::testing::Test {
 protected:
  // Drops a code left by an earlier test, which would otherwise stop the first file operation of
  // this one.
  void SetUp() override { IoResultTake(); }
  void TearDown() override { EXPECT_EQ(IoResultTake(), 0) << "a code was left pending"; }

  RunResources run_;
  // Must stay below run_: members are built in order and destroyed in reverse, so the scope ends
  // before the run it refers to.
  RunResources::Scope scope_{run_};
  TempFolder dir_;
};

// ---- Untyped files -------------------------------------------------------

TEST_F(FileIo, RewriteWriteSeekTruncateClose) {
  UntypedFile f(dir_ / "b.bin");
  f.Rewrite(1);
  EXPECT_EQ(f.Mode(), fmInOut);
  const char buf[4] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(f.BlockWrite(buf, 4), 4);
  EXPECT_EQ(f.FileSize(), 4);
  EXPECT_EQ(f.FilePos(), 4);
  EXPECT_TRUE(f.Eof());
  f.Seek(2);
  EXPECT_FALSE(f.Eof());
  // Cuts the file at the current position, so "abcd" becomes "ab".
  f.Truncate();
  f.Close();
  EXPECT_EQ(f.Mode(), fmClosed);
  EXPECT_EQ(IoPending(), 0);
  dir_.Write("expect.bin", "ab");
  EXPECT_EQ(ShellOutput("cmp '" + dir_ / "b.bin" + "' '" + dir_ / "expect.bin" + "' && echo same"), "same\n");
}

TEST_F(FileIo, RecordSizeCountsInRecords) {
  UntypedFile f(dir_ / "r.bin");
  f.Rewrite(4);
  const char buf8[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(f.BlockWrite(buf8, 2), 2);
  EXPECT_EQ(f.FileSize(), 2);
  EXPECT_EQ(f.FilePos(), 2);
  f.Seek(1);
  char got[8] = {};
  // Seek(1) moved to byte 4 of 8. Five records are asked for, one is left, and the count returned
  // is in records, not bytes.
  EXPECT_EQ(f.BlockRead(got, 5), 1);  // one record left
  EXPECT_EQ(std::memcmp(got, buf8 + 4, 4), 0);
  f.Close();
  EXPECT_EQ(dir_.Read("r.bin").size(), 8u);
  // A trailing partial record is not counted.
  dir_.Write("p.bin", "123456");
  UntypedFile p(dir_ / "p.bin");
  p.Reset(4);
  EXPECT_EQ(p.FileSize(), 1);
  EXPECT_EQ(p.BlockRead(got, 2), 1);
  p.Close();
}

TEST_F(FileIo, BlockReadIntoStringGrowsIt) {
  dir_.Write("b.bin", "wxyz");
  UntypedFile f(dir_ / "b.bin");
  f.Reset(1);
  AnsiString s("ab");
  AnsiString shared = s;
  // The string grows to the ten characters asked for, though the file gives four; the return value
  // tells how many are real.
  EXPECT_EQ(f.BlockReadString(s.Slot(), 10), 4);
  EXPECT_EQ(s.Length(), 10);
  EXPECT_EQ(std::string(s.View().substr(0, 4)), "wxyz");
  EXPECT_EQ(shared.View(), "ab");  // made unique first
  EXPECT_TRUE(f.Eof());
  // Never shortened.
  f.Seek(0);
  EXPECT_EQ(f.BlockReadString(s.Slot(), 2), 2);
  EXPECT_EQ(s.Length(), 10);
  // Records larger than one character never run past the string.
  f.Close();
  f.Reset(4);
  AnsiString small;
  // The string grows to three characters, which cannot hold one record of four bytes, so nothing
  // is read and no code is set.
  EXPECT_EQ(f.BlockReadString(small.Slot(), 3), 0);
  EXPECT_EQ(small.Length(), 3);
  f.Close();
}

TEST_F(FileIo, CloseKeepsTheObjectForReopening) {
  dir_.Write("b.bin", "data");
  UntypedFile f(dir_ / "b.bin");
  f.Reset(1);
  f.Close();
  f.Reset(1);
  EXPECT_EQ(f.FileSize(), 4);
  f.Close();
  // Closing a closed file is an error, not a no-op.
  f.Close();
  EXPECT_EQ(RaisedMessage(), "File not open");
}

TEST_F(FileIo, RenameAndErase) {
  dir_.Write("b.bin", "x");
  UntypedFile f(dir_ / "b.bin");
  f.Rename(dir_ / "c.bin");
  EXPECT_EQ(IoPending(), 0);
  EXPECT_TRUE(dir_.Exists("c.bin"));
  EXPECT_FALSE(dir_.Exists("b.bin"));
  // The object takes over the new name, so the Erase below removes c.bin.
  EXPECT_EQ(f.Name(), dir_ / "c.bin");
  f.Erase();
  EXPECT_EQ(IoPending(), 0);
  EXPECT_FALSE(dir_.Exists("c.bin"));
  UntypedFile missing(dir_ / "none.bin");
  missing.Erase();
  EXPECT_EQ(RaisedMessage(), "File not found");
  missing.Rename(dir_ / "other.bin");
  EXPECT_EQ(IoResultTake(), 2);
}

TEST_F(FileIo, PendingCodeStopsLaterOperations) {
  UntypedFile f(dir_ / "missing.bin");
  f.Reset(1);
  EXPECT_EQ(IoResultTake(), 2);
  EXPECT_EQ(IoResultTake(), 0);

  f.Reset(1);
  char buf[4] = {'k', 'k', 'k', 'k'};
  EXPECT_EQ(f.BlockRead(buf, 4), 0);  // does nothing: 2 is still pending
  EXPECT_EQ(buf[0], 'k');
  EXPECT_EQ(IoPending(), 2);
  // A pending code stops even an open of an existing file.
  dir_.Write("there.bin", "1");
  UntypedFile g(dir_ / "there.bin");
  // The file exists, but the 2 left by f still stops this open, because the pending code is shared
  // by all file objects.
  g.Reset(1);
  EXPECT_EQ(g.Mode(), fmClosed);
  f.FileSize();
  EXPECT_EQ(RaisedMessage(), "File not found");  // the pending code, raised as its own
  // The state codes of the object itself.
  f.FileSize();
  EXPECT_EQ(IoResultTake(), 103);
  // A record size of zero is refused before the file is looked up; the missing file would have
  // given 2.
  f.Reset(0);
  EXPECT_EQ(IoResultTake(), 106);
}

TEST_F(FileIo, ErrorsOfOpening) {
  UntypedFile in_missing_folder(dir_ / "no/such/f.bin");
  in_missing_folder.Rewrite(1);
  // A missing folder gives 2 like a missing file, while a path that leads through a plain file
  // gives 3 further down.
  EXPECT_EQ(IoResultTake(), 2);
  UntypedFile folder(dir_.Path());
  folder.Reset(1);
  EXPECT_EQ(IoResultTake(), 5);
  // A folder is no text file either, for reading as for writing (Reset
  // once opened it, with nothing to read and no error).
  TextFile text_folder(dir_.Path());
  for (void (TextFile::*open)() : {&TextFile::Reset, &TextFile::Rewrite, &TextFile::Append}) {
    (text_folder.*open)();
    EXPECT_EQ(IoResultTake(), 5);
    EXPECT_EQ(text_folder.Mode(), fmClosed);
  }
  UntypedFile not_a_folder(dir_ / "plain/f.bin");
  dir_.Write("plain", "");
  not_a_folder.Reset(1);
  EXPECT_EQ(IoResultTake(), 3);
  // The explicit length keeps the zero byte in the name; without it the string would end after
  // "a".
  UntypedFile embedded_nul(std::string("a\0b", 3));
  embedded_nul.Rewrite(1);
  EXPECT_EQ(IoResultTake(), 3);
}

TEST_F(FileIo, ReadOnlyFileOpensForInput) {
  dir_.Write("ro.bin", "abc");
  ::chmod((dir_ / "ro.bin").c_str(), 0444);
  // 0 when the file opens for input only and refuses a write with 105.
  auto check = [&] {
    UntypedFile f(dir_ / "ro.bin");
    f.Reset(1);
    const bool input = f.Mode() == fmInput;
    // Taking the code here also matters for the Close below, which a pending 105 would stop.
    const bool refused = f.BlockWrite("x", 1) == 0 && IoResultTake() == 105;
    f.Close();
    return input && refused ? 0 : 1;
  };
  if (::geteuid() != 0) {
    EXPECT_EQ(check(), 0);
    return;
  }
  // Root may write any file: the check runs in a child as the user nobody.
  ::chmod(dir_.Path().c_str(), 0755);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group has to change first, since the right to change it is lost with the root user. The
    // child leaves through _exit so that neither the test framework nor the destructors, such as
    // that of the temporary folder, run a second time.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(2);
    ::_exit(check());
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the file was writeable; 2: could not become nobody";
}

TEST_F(FileIo, NilVariableIsNotAssigned) {
  void* slot = nullptr;
  // Of takes the address of the script variable. A nil variable still gives a usable reference, to
  // an object whose operations report 102.
  UntypedFile& f = UntypedFile::Of(&slot);
  f.Reset(1);
  EXPECT_EQ(IoResultTake(), 102);
  f.Close();
  EXPECT_EQ(RaisedMessage(), "File not assigned");
  TextFile::Of(&slot).Rewrite();
  EXPECT_EQ(IoResultTake(), 102);
  // An assigned variable reaches its object.
  run_.AssignUntyped(&slot, dir_ / "v.bin");
  EXPECT_EQ(UntypedFile::Of(&slot).Name(), dir_ / "v.bin");
}

// A handle that is not an object of the declared kind made by the current
// run reaches the unassigned object: never a wrong object, never a wild one.
TEST_F(FileIo, ForeignHandlesAreNotAssigned) {
  void* text = nullptr;
  run_.AssignText(&text, dir_ / "t.txt");
  UntypedFile::Of(&text).Rewrite(1);  // a text file where an untyped one is declared
  EXPECT_EQ(IoResultTake(), 102);
  void* untyped = nullptr;
  run_.AssignUntyped(&untyped, dir_ / "u.bin");
  TextFile::Of(&untyped).Rewrite();
  EXPECT_EQ(IoResultTake(), 102);
  // No object lives at this address and reading from it would crash the test, so the handle has to
  // be turned away without being followed.
  void* wild = reinterpret_cast<void*>(uintptr_t{12345});
  UntypedFile::Of(&wild).Close();
  EXPECT_EQ(IoResultTake(), 102);
  void* other = nullptr;
  {
    // This run ends with the block, while the variable outside keeps the handle it was given.
    RunResources another;
    another.AssignUntyped(&other, dir_ / "o.bin");
  }
  UntypedFile::Of(&other).Reset(1);  // kept from a run that ended
  EXPECT_EQ(IoResultTake(), 102);
  // The two Rewrite calls above would have created these files had they reached an object of the
  // other kind.
  EXPECT_FALSE(dir_.Exists("t.txt"));
  EXPECT_FALSE(dir_.Exists("u.bin"));
}

// ---- Text files ----------------------------------------------------------

TEST_F(FileIo, TextWriteReadAppend) {
  TextFile t(dir_ / "a.txt");
  t.Rewrite();
  EXPECT_EQ(t.Mode(), fmOutput);
  t.WriteLn("x");
  t.Write("y");
  t.Close();
  // The bytes show that WriteLn ends a line with a single line feed and Write adds nothing.
  EXPECT_EQ(ShellOutput("od -An -tx1 '" + dir_ / "a.txt" + "'"), " 78 0a 79\n");

  t.Reset();
  EXPECT_EQ(t.Mode(), fmInput);
  EXPECT_EQ(t.ReadLn(), "x");
  EXPECT_FALSE(t.Eof());
  EXPECT_EQ(t.ReadLn(), "y");
  EXPECT_TRUE(t.Eof());
  EXPECT_EQ(t.ReadLn(), "");  // at the end: empty, no error
  t.Close();

  t.Append();
  EXPECT_EQ(t.Mode(), fmAppend);
  t.WriteLn("z");
  t.Close();
  // The "y" had no line end, so the appended "z" continues the same line.
  EXPECT_EQ(dir_.Read("a.txt"), "x\nyz\n");
}

TEST_F(FileIo, TextLineEndsAndLongLines) {
  const std::string long_line(10000, 'q');
  // Covers both line ends, an empty line, a line of 10000 characters and a last line without an
  // end. The carriage return is not part of the line read.
  dir_.Write("l.txt", "a\r\nb\n\n" + long_line + "\nend");
  TextFile t(dir_ / "l.txt");
  t.Reset();
  EXPECT_EQ(t.ReadLn(), "a");
  EXPECT_EQ(t.ReadLn(), "b");
  EXPECT_EQ(t.ReadLn(), "");
  EXPECT_EQ(t.ReadLn(), long_line);
  EXPECT_EQ(t.ReadLn(), "end");
  EXPECT_TRUE(t.Eof());
  t.Close();
  t.Rewrite();
  t.Write("start");
  t.WriteLn(long_line);
  t.Close();
  EXPECT_EQ(dir_.Read("l.txt"), "start" + long_line + "\n");
}

TEST_F(FileIo, SeekEofSkipsBlanksAndLineEnds) {
  const struct {
    const char* bytes;
    bool at_end;
    const char* next_line;
  } cases[] = {{"x\n  \n", true, ""}, {"x\ny", false, "y"}, {"x\n \t\r\n  z\n", false, "z"}, {"x\n", true, ""}};
  for (const auto& c : cases) {
    dir_.Write("s.txt", c.bytes);
    TextFile t(dir_ / "s.txt");
    t.Reset();
    EXPECT_EQ(t.ReadLn(), "x");
    // SeekEof consumes the blanks and line ends it passes, even when it finds more text: in the
    // third case the next line is "z", without its two leading spaces.
    EXPECT_EQ(t.SeekEof(), c.at_end) << c.bytes;
    EXPECT_EQ(t.ReadLn(), c.next_line) << c.bytes;
    t.Close();
  }
}

TEST_F(FileIo, TextDirectionAndStateErrors) {
  TextFile t(dir_ / "d.txt");
  t.Eof();
  EXPECT_EQ(RaisedMessage(), "File not open");
  t.Rewrite();
  // Reading a file open for output gives 104, writing one open for input gives 105; neither closes
  // it, so the Close that follows succeeds.
  t.ReadLn();
  EXPECT_EQ(IoResultTake(), 104);
  t.Close();
  t.Reset();
  t.Write("w");
  EXPECT_EQ(IoResultTake(), 105);
  t.Close();
  t.Close();
  EXPECT_EQ(IoResultTake(), 103);
  TextFile missing(dir_ / "missing.txt");
  // Append does not create a missing file, unlike AppendLineToFile.
  missing.Append();
  EXPECT_EQ(IoResultTake(), 2);
  missing.Reset();
  EXPECT_EQ(IoResultTake(), 2);
}

TEST_F(FileIo, TextFlushRenameErase) {
  TextFile t(dir_ / "f.txt");
  t.Rewrite();
  t.Write("kept");
  // Written text stays in the object's buffer, so the file is still empty on disk until Flush.
  EXPECT_EQ(dir_.Read("f.txt"), "");
  t.Flush();
  EXPECT_EQ(dir_.Read("f.txt"), "kept");
  t.Close();
  t.Rename(dir_ / "g.txt");
  EXPECT_EQ(IoPending(), 0);
  EXPECT_FALSE(dir_.Exists("f.txt"));
  EXPECT_EQ(dir_.Read("g.txt"), "kept");
  t.Erase();
  EXPECT_EQ(IoPending(), 0);
  EXPECT_FALSE(dir_.Exists("g.txt"));
}

TEST_F(FileIo, AppendLineToFile) {
  AppendLineToFile(dir_ / "log.txt", "a");
  AppendLineToFile(dir_ / "log.txt", "b");
  EXPECT_EQ(dir_.Read("log.txt"), "a\nb\n");
  try {
    AppendLineToFile(dir_ / "nofolder/log.txt", "a");
    FAIL() << "no exception";
  } catch (const EInOutError& e) {
    EXPECT_EQ(e.Message(), "File not found");
  }
  EXPECT_FALSE(dir_.Exists("nofolder"));
  // A pending code is raised as its own and nothing is written.
  IoSetResult(103);
  // Raising clears the code, or TearDown would report it.
  EXPECT_THROW(AppendLineToFile(dir_ / "log.txt", "c"), EInOutError);
  EXPECT_EQ(dir_.Read("log.txt"), "a\nb\n");
}

// Several writers appending to a file that does not exist yet: the one that
// creates it truncates nothing, and every line arrives whole.
TEST_F(FileIo, AppendLineToFileFromSeveralThreadsLosesNothing) {
  const std::string name = dir_ / "shared.txt";
  constexpr int kThreads = 4, kLines = 200;
  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t)
    writers.emplace_back([&, t] {
      // Each thread writes its own letter, thread 0 "a" and thread 3 "d". A torn or mixed line
      // then shows as a wrong length or a second letter, and a lost one as a count below 200.
      const std::string line(100, static_cast<char>('a' + t));
      for (int i = 0; i < kLines; ++i) AppendLineToFile(name, line);
    });
  for (std::thread& w : writers) w.join();
  std::istringstream in(dir_.Read("shared.txt"));
  int counts[kThreads] = {};
  for (std::string line; std::getline(in, line);) {
    ASSERT_EQ(line.size(), 100u);
    ASSERT_EQ(line.find_first_not_of(line[0]), std::string::npos) << line;
    ++counts[line[0] - 'a'];
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(counts[t], kLines);
}

}  // namespace
}  // namespace vantrel
