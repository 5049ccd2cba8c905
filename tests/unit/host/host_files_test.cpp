// The files the program writes: the pid file, the log and the -g image.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "host/log_line.h"
#include "host/pid_file.h"
#include "host/px_image.h"
#include "rtl/exceptions.h"
#include "util/environment.h"
#include "util/lz6.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps carriage returns and NUL bytes as they are on disk. A file that cannot be
// opened reads as "", the same as an empty one, so tests that care check existence separately.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Output of a shell command (independent tools judge our files: python3,
// stat).
std::string Shell(const std::string& cmd) {
  std::string out;
  // Only standard output is captured and the exit status is not looked at. A tool that fails shows
  // up as missing text in the comparison that follows.
  FILE* p = ::popen(cmd.c_str(), "r");
  if (p == nullptr) return out;
  char buf[512];
  while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  ::pclose(p);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

// Gives each test a new folder of its own, so the tests can use fixed file names without meeting
// each other's files.
class HostFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place.
    char tmpl[] = "/tmp/kq2_files_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    // Gives the owner full rights on the folder again before deleting, since remove_all cannot
    // empty a folder without write permission.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
    fs::remove_all(dir_);
  }
  std::string dir_;
};

// --- pid file --------------------------------------------------------------

TEST(PidFile, NameFromFolderAndProgram) {
  // The three cases show that a slash is added only when the folder lacks one, and that the
  // program's own folder is dropped.
  EXPECT_EQ(PidFileName("/var/run/", "/usr/local/bin/kq2"), "/var/run/kq2.pid");
  EXPECT_EQ(PidFileName("/tmp/pids", "/opt/x/kq2x"), "/tmp/pids/kq2x.pid");
  EXPECT_EQ(PidFileName("/tmp/", "kq2"), "/tmp/kq2.pid");
}

TEST_F(HostFiles, PidFileHoldsPidAndLineFeedAndGuardRemovesIt) {
  const std::string path = PidFileName(dir_, "/usr/bin/kq2");
  {
    // The guard is created before the file exists; it only needs the path, and it deletes the file
    // at the closing brace.
    TPidFileGuard guard(path);
    // An older, longer content is truncated.
    std::ofstream(path) << "999999999\nstale\n";
    WritePidFile(path, ::getpid());
    EXPECT_EQ(ReadAll(path), std::to_string(::getpid()) + "\n");
    EXPECT_EQ(guard.Path(), path);
  }
  EXPECT_FALSE(fs::exists(path));
  // A guard over a file that is gone does nothing harmful.
  TPidFileGuard gone(path);
  // An explicit removal, followed by the destructor's at the end of the test. Both meet a missing
  // file, and neither may throw.
  gone.Remove();
}

TEST_F(HostFiles, PidFileInMissingFolderRaisesInOutError) {
  const std::string path = PidFileName(dir_ + "/nosuch", "kq2");
  try {
    WritePidFile(path, 1234);
    // Reached only if no exception came; without it the test would pass when the error is not
    // raised at all.
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EInOutError");
    EXPECT_EQ(e.Message(), "File not found");
  }
}

// --- log line --------------------------------------------------------------

TEST(LogLine, Escaping) {
  // CR and LF get letter escapes, other control characters get two upper-case hex digits, and tab
  // passes unchanged. The backslash is not doubled and bytes from 0x80 up are kept, so UTF-8 text
  // survives. The NUL case gives its length, 5, because a plain literal would end at the NUL.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"plain text", "plain text"},
      {"a\r\nb", "a\\r\\nb"},
      {"tab\there", "tab\there"},
      {std::string_view("nul\0x", 5), "nul\\x00x"},
      {"\x1b[31m", "\\x1B[31m"},
      {"del\x7f", "del\\x7F"},
      {"back\\slash \xc3\xa9", "back\\slash \xc3\xa9"},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(EscapeLogMessage(in), out) << in;
}

TEST(LogLine, Format) {
  // 12 December 2023, 01:02:03.
  const TDateTime t = ENCODEDATE(2023, 12, 12) + ENCODETIME(1, 2, 3, 0);
  EXPECT_EQ(FormatLogLine(t, "alpha", 1234, 5678, "x"), "Dec 12 01:02:03 alpha brelvox[1234]: {5678} x");
  // The 999 milliseconds must be dropped and not rounded up: the line still says 58 seconds. The
  // day is padded to two digits.
  const TDateTime t2 = ENCODEDATE(2024, 3, 5) + ENCODETIME(23, 59, 58, 999);
  EXPECT_EQ(FormatLogLine(t2, "h", 1, 2, "a\nb"), "Mar 05 23:59:58 h brelvox[1]: {2} a\\nb");
}

TEST_F(HostFiles, AppendToLogKeepsLinesAndWritesLfOnly) {
  const std::string log = dir_ + "/kq2";
  std::ofstream(log) << "old line\n";
  AppendToLogFile(log, "x");
  AppendToLogFile(log, "y");
  AppendToLogFile(log, "a\r\nb");
  const std::string text = ReadAll(log);
  // Looks for the raw carriage return byte. The one in the third message is written as a backslash
  // and the letter r, so it does not count.
  EXPECT_EQ(text.find('\r'), std::string::npos);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) lines.push_back(l);
  // One old line and three appended ones. The line break inside the third message must not produce
  // a fifth.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "old line");
  std::string host = Shell("python3 -c 'import socket; print(socket.gethostname())'");
  // Keeps the part before the first dot. When there is no dot, find returns npos and substr keeps
  // the whole name.
  host = host.substr(0, host.find('.'));
  // The number in brackets is the process id and the one in braces is the id of the calling
  // thread, here the test's own. The time is matched only by shape, since it is taken while the
  // test runs.
  const std::string prefix = R"(^[A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} )" + host + R"( brelvox\[)" +
                             std::to_string(::getpid()) + R"(\]: \{)" + std::to_string(::gettid()) + R"(\} )";
  EXPECT_TRUE(std::regex_match(lines[1], std::regex(prefix + "x$"))) << lines[1];
  EXPECT_TRUE(std::regex_match(lines[2], std::regex(prefix + "y$"))) << lines[2];
  EXPECT_TRUE(std::regex_search(lines[3], std::regex(R"(\} a\\r\\nb$)"))) << lines[3];
}

TEST_F(HostFiles, AppendToFileCreatesAndReportsFailures) {
  const std::string log = dir_ + "/new.log";
  APPENDTOFILE(log, "one");
  EXPECT_EQ(ReadAll(log), "one\n");
  try {
    // The missing parent folder is reported and not created; creating folders is left to
    // EnsureLogFolder.
    APPENDTOFILE(dir_ + "/missing/kq2", "x");
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EInOutError");
  }
  try {
    APPENDTOFILE(dir_, "x");  // a folder
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EInOutError");
  }
}

TEST_F(HostFiles, ConcurrentAppendsNeverInterleave) {
  const std::string log = dir_ + "/shared.log";
  // Each thread writes long lines of a single letter, so a line mixed from two writes equals
  // neither string, and neither does one that was cut short.
  const std::string a(3000, 'a'), b(3000, 'b');
  constexpr int kPerThread = 200;
  std::thread ta([&] {
    for (int i = 0; i < kPerThread; ++i) APPENDTOFILE(log, a);
  });
  std::thread tb([&] {
    for (int i = 0; i < kPerThread; ++i) APPENDTOFILE(log, b);
  });
  // Both threads must be finished before the file is read, or the count would depend on timing.
  ta.join();
  tb.join();
  std::istringstream in(ReadAll(log));
  int count = 0;
  for (std::string l; std::getline(in, l); ++count) ASSERT_TRUE(l == a || l == b) << "line " << count;
  // Expects 2 * 200 = 400 lines: the loop above proves that each line is whole, and this proves
  // that none was lost.
  EXPECT_EQ(count, 2 * kPerThread);
}

TEST_F(HostFiles, EnsureLogFolderCreatesParents) {
  // The last part of the path is taken as the file name, so a, b and c are created but kq2 is not.
  EnsureLogFolder(dir_ + "/a/b/c/kq2");
  EXPECT_TRUE(fs::is_directory(dir_ + "/a/b/c"));
  EXPECT_FALSE(fs::exists(dir_ + "/a/b/c/kq2"));
  EnsureLogFolder(dir_ + "/a/b/c/kq2");  // existing: nothing happens
  EnsureLogFolder("kq2");                // no folder part: nothing happens
  // A file standing in the way is a failure that is ignored.
  std::ofstream(dir_ + "/file") << "";
  EnsureLogFolder(dir_ + "/file/sub/kq2");
  EXPECT_FALSE(fs::exists(dir_ + "/file/sub"));
}

// --- -g image ----------------------------------------------------------------

TEST(PxImage, FileName) {
  // The folder is dropped and only the last extension is replaced, so "a.b.pp" becomes "a.b.px". A
  // dot in a folder name is not an extension: "dir.d/demo" gives "demo.px".
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"demo.p", "demo.px"},   {"sub/demo.p", "demo.px"}, {"/abs/dir.d/demo.pas", "demo.px"},
      {"demo", "demo.px"},     {"a.b.pp", "a.b.px"},      {"dir.d/demo", "demo.px"},
  };
  for (auto [in, out] : cases) EXPECT_EQ(PxImageFileName(in), out) << in;
}

TEST_F(HostFiles, ImageBytesAndRoundTrip) {
  const std::string doc = "begin\n  WriteLn('hi');\nend.\n";
  const std::string image = MakePxImage(doc);
  const std::string path = dir_ + "/demo.px";
  const int64_t size = WritePxImage(path, image);
  EXPECT_EQ(size, static_cast<int64_t>(image.size()));
  // Independent checks: the header bytes and the file size.
  EXPECT_EQ(Shell("python3 -c 'import sys; print(open(sys.argv[1], \"rb\").read(22).hex())' " + path),
            "21232f7573722f6c6f63616c2f62696e2f6b71780d0a");
  EXPECT_EQ(Shell("stat -c %s " + path), std::to_string(size));
  // The rest is the LZ6 stream of the document text.
  std::string packed;
  LZ6ENCODE(doc, packed);
  // The header is 22 bytes long, so the packed text starts at offset 22.
  EXPECT_EQ(ReadAll(path).substr(22), packed);
  std::string back;
  ASSERT_TRUE(ReadPxImage(ReadAll(path), back));
  EXPECT_EQ(back, doc);
  // Rewriting truncates.
  const std::string small = MakePxImage("");
  // The second image is shorter than the first, so leftover bytes would show if the file were not
  // cut. It also shows that an empty document makes a readable image.
  EXPECT_EQ(WritePxImage(path, small), static_cast<int64_t>(small.size()));
  ASSERT_TRUE(ReadPxImage(ReadAll(path), back));
  EXPECT_EQ(back, "");
}

TEST(PxImage, RefusesForeignOrDamagedData) {
  const std::string image = MakePxImage(std::string(5000, 'z') + "end.\n");
  std::string doc = "untouched";
  // This header has the right length and the same characters, but begins with "#!", where the
  // image begins with the bytes 21 23, which is "!#". A difference in order alone is enough for
  // refusal.
  EXPECT_FALSE(ReadPxImage("#!/usr/local/bin/kqx\r\n" + image.substr(22), doc));
  // Ten bytes end inside the 22-byte header.
  EXPECT_FALSE(ReadPxImage(image.substr(0, 10), doc));
  // Here the header is complete and only the last four bytes of the packed text are gone.
  EXPECT_FALSE(ReadPxImage(image.substr(0, image.size() - 4), doc));
  // The output string must keep its old content after a refusal, so a caller never sees half a
  // document.
  EXPECT_EQ(doc, "untouched");
}

TEST_F(HostFiles, ImageInMissingFolderRaisesInOutError) {
  try {
    WritePxImage(dir_ + "/no/demo.px", MakePxImage("x"));
    FAIL() << "no error";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EInOutError");
  }
}

TEST(PxImage, ReportLines) {
  EXPECT_EQ(CompilingTimeLine(12), "Compiling Time: 12ms.");
  // The stack figure is printed with 22 added, 1212 + 22 = 1,234, and a count of 0 prints as 22.
  // The executable size is printed as given.
  EXPECT_EQ(CompiledReportLine("demo.px", 1212, 567), "Compiled successfully demo.px 1,234 stack bytes, 567 executable size.");
  EXPECT_EQ(CompiledReportLine("a.px", 0, 1234567), "Compiled successfully a.px 22 stack bytes, 1,234,567 executable size.");
  // Five thousand million does not fit in 32 bits, so this fails if the size is narrowed on its
  // way to the text.
  EXPECT_EQ(CompiledReportLine("a.px", 0, 5000000000LL), "Compiled successfully a.px 22 stack bytes, 5,000,000,000 executable size.");
}

}  // namespace
}  // namespace vantrel
