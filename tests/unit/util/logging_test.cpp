/*
 * Checks a logger that caches lines in memory and appends them to a file, each ended by CR LF. The
 * fixture gives each test its own scratch folder, the UTC zone and a clock that the test can move,
 * so a day change happens on demand. A test writes lines and then looks at the file's bytes, often
 * together with the count of cached entries, to tell what has been flushed. The cases cover what
 * causes a flush (size limit, day change, rename, explicit call, destruction) and what leaves
 * lines in the cache.
 */
#include "util/logging.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "util/environment.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;

// Global because the clock source is a plain function and has no object to keep state in. SetUp
// sets it again for each test, so moving it in one test does not reach the next.
TimeOfDay g_logNow{0, 0};
TimeOfDay FixedLogClock() { return g_logNow; }

class LoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vantrel_log_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    // Copied before the setenv below, which may invalidate the pointer that getenv returned.
    if (hadTz_) oldTz_ = tz;
    setenv("TZ", "UTC", 1);
    // setenv changes only the environment; tzset makes the C library take over the new zone.
    tzset();
    g_logNow = {1709622249, 0};  // 2024-03-05 07:04:09 UTC
    SetClockSource(&FixedLogClock);
  }
  void TearDown() override {
    SetClockSource(nullptr);
    // An unset TZ differs from an empty one, so the flag decides between restoring and removing
    // it.
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    fs::remove_all(dir_);
  }
  std::string File(const char* name) const { return (fs::path(dir_) / name).string(); }
  // Returns "" for a missing file as well as for an empty one, so a test that needs the difference
  // must ask fs::exists. Binary mode keeps the CR LF pairs as they are.
  static std::string Read(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }

  std::string dir_;
  bool hadTz_ = false;
  std::string oldTz_;
};

TEST_F(LoggerTest, FlushesWhenTheCacheExceedsTheLimit) {
  const std::string path = File("a.log");
  {
    TWKQJLogging log;
    log.SETFFILENAME(path);
    EXPECT_EQ(log.CacheMaxSize(), 20480);
    const std::string line(1000, 'x');
    for (int i = 0; i < 20; ++i) log.WRITELN(line);
    EXPECT_EQ(Read(path), "");
    EXPECT_EQ(log.GETENTRIES(), 20);
    // Memory in use counts the text without line ends: 20 lines of 1000 give 20000, still within
    // the limit of 20480.
    EXPECT_EQ(log.GETMEMINUSE(), 20000u);
    // The limit is checked with the new line included: 21000 exceeds 20480, so the 21st line goes
    // out together with the other 20.
    log.WRITELN(line);
    std::string expect;
    for (int i = 0; i < 21; ++i) expect += line + "\r\n";
    EXPECT_EQ(Read(path), expect);
    EXPECT_EQ(log.GETENTRIES(), 0);
    EXPECT_EQ(log.GETMEMINUSE(), 0u);
    log.WRITELN("second batch");
    log.FLUSHNOW();
    EXPECT_EQ(Read(path), expect + "second batch\r\n");
    log.WRITELN("cached at free");
  }
  EXPECT_NE(Read(path).find("second batch\r\ncached at free\r\n"), std::string::npos);
}

TEST_F(LoggerTest, AppendsToAnExistingFile) {
  const std::string path = File("b.log");
  std::ofstream(path) << "old\r\n";
  {
    TWKQJLogging log;
    log.SETFFILENAME(path);
    log.WRITELN("new");
  }
  EXPECT_EQ(Read(path), "old\r\nnew\r\n");
}

// Two loggers of one file each flush at the file's end as it is then: no
// line of one overwrites a line of the other.
TEST_F(LoggerTest, TwoLoggersOfOneFileKeepEveryLine) {
  const std::string path = File("two.log");
  {
    TWKQJLogging a, b;
    a.SETFFILENAME(path);
    b.SETFFILENAME(path);
    // Each line takes 4 bytes. After a0 and b0 the file has 8, so a1 must land at offset 8 and not
    // at 4, where the first logger's own output ended.
    for (int i = 0; i < 3; ++i) {
      a.WRITELN("a" + std::to_string(i));
      a.FLUSHNOW();
      b.WRITELN("b" + std::to_string(i));
      b.FLUSHNOW();
    }
  }
  EXPECT_EQ(Read(path), "a0\r\nb0\r\na1\r\nb1\r\na2\r\nb2\r\n");
}

TEST_F(LoggerTest, DayRolloverWritesTheOldDayFirst) {
  const std::string path = File("day.log");
  TWKQJLogging log;
  log.SETFFILENAME(path);
  std::string seenInHandler;
  int entriesInHandler = -1;
  // The handler must run between two steps: the old day's lines are already in the file and the
  // cache is empty, but the line that revealed the new day is not yet cached.
  log.SetOnDayRollover([&](TWKQJLogging* sender) {
    seenInHandler = Read(path);
    entriesInHandler = sender->GETENTRIES();
  });
  log.WRITELN("day one a");
  log.WRITELN("day one b");
  g_logNow.tv_sec += 86400;
  log.WRITELN("day two");
  EXPECT_EQ(seenInHandler, "day one a\r\nday one b\r\n");
  EXPECT_EQ(entriesInHandler, 0);
  EXPECT_EQ(log.GETENTRIES(), 1);  // the first line of the new day is still cached
  EXPECT_EQ(Read(path), "day one a\r\nday one b\r\n");
}

TEST_F(LoggerTest, CacheLimitSettings) {
  const std::string path = File("c.log");
  TWKQJLogging log;
  log.SETFFILENAME(path);
  log.SetCacheMaxSize(-5);
  log.WRITELN("abc");
  EXPECT_EQ(Read(path).size(), 0u);
  EXPECT_EQ(log.CacheMaxSize(), 20480);

  // -1 lifts the limit: 30003 bytes of text in 31 lines stay cached, while -5 above left the
  // default of 20480 in force.
  log.SetCacheMaxSize(-1);
  for (int i = 0; i < 30; ++i) log.WRITELN(std::string(1000, 'y'));
  EXPECT_EQ(Read(path).size(), 0u);
  EXPECT_EQ(log.GETENTRIES(), 31);
  log.FLUSHNOW();
  const size_t written = 5u + 30 * 1002;
  EXPECT_EQ(Read(path).size(), written);

  log.SetCacheMaxSize(0);
  log.WRITELN("");  // nothing cached since the last flush: 0 does not exceed 0
  EXPECT_EQ(Read(path).size(), written);
  EXPECT_EQ(log.GETENTRIES(), 1);
  // One byte exceeds 0, so both cached lines go out: 2 bytes for the empty line and 3 for "z".
  log.WRITELN("z");
  EXPECT_EQ(log.GETENTRIES(), 0);
  EXPECT_EQ(Read(path).size(), written + 2 + 3);
}

TEST_F(LoggerTest, RenameWritesTheCacheToTheOldFile) {
  const std::string a = File("first.log"), b = File("second.log");
  TWKQJLogging log;
  log.SETFFILENAME(a);
  log.WRITELN("one");
  log.FLUSHNOW();  // opens the file
  log.WRITELN("two");
  log.SETFFILENAME(b);
  EXPECT_EQ(Read(a), "one\r\ntwo\r\n");
  log.WRITELN("three");
  log.FLUSHNOW();
  EXPECT_EQ(Read(b), "three\r\n");
  EXPECT_EQ(Read(a), "one\r\ntwo\r\n");
}

TEST_F(LoggerTest, RedirectGetsTheBatchAndTheFileStaysUntouched) {
  const std::string path = File("r.log");
  TWKQJLogging log;
  std::string got;
  // Starts at a value that the handler cannot be expected to report, so the 0 checked below proves
  // that the stream was rewound before the call.
  int64_t position = -1;
  int calls = 0;
  log.SetOnWriteRedirect([&](TMemoryStream& s) {
    position = s.Position();
    got = s.DataString();
    ++calls;
    log.WRITELN("from inside");  // re-entry on the same thread does not flush again
  });
  log.WRITELN("l0");
  log.FLUSHNOW();  // no file name: the line stays cached, the handler is not called
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(log.GETENTRIES(), 1);
  log.SETFFILENAME(path);
  log.WRITELN("l1");
  log.FLUSHNOW();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(got, "l0\r\nl1\r\n");
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(LoggerTest, UnwritableFileKeepsTheLines) {
  TWKQJLogging log;
  // The folder does not exist, so opening fails whatever rights the user running the test has.
  log.SETFFILENAME(File("missing/dir/x.log"));
  log.WRITELN("kept 1");
  log.FLUSHNOW();
  log.WRITELN("kept 2");
  log.FLUSHNOW();
  EXPECT_EQ(log.GETENTRIES(), 2);
  const std::string good = File("fixed.log");
  log.SETFFILENAME(good);
  log.FLUSHNOW();
  EXPECT_EQ(Read(good), "kept 1\r\nkept 2\r\n");
}

TEST_F(LoggerTest, ConcurrentWritersLoseNothing) {
  const std::string path = File("many.log");
  {
    TWKQJLogging log;
    log.SETFFILENAME(path);
    log.SetCacheMaxSize(500);
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
      writers.emplace_back([&log, t] {
        for (int i = 0; i < 1000; ++i) log.WRITELN("thread " + std::to_string(t) + " line " + std::to_string(i));
      });
    for (auto& w : writers) w.join();
  }
  const std::string text = Read(path);
  size_t lines = 0;
  for (size_t p = text.find("\r\n"); p != std::string::npos; p = text.find("\r\n", p + 2)) ++lines;
  EXPECT_EQ(lines, 4000u);
  EXPECT_NE(text.find("thread 3 line 999\r\n"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
