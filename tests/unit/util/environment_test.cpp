/*
 * Tests the date, time zone, tick counter, host, user, UUID and path helpers with their outside
 * inputs under control. Clock, host name and user id are replaced through setter functions, and
 * the time zone through the TZ variable. The clock and zone scopes undo their change on
 * destruction, so one test does not disturb the next. The tests share the global g_now and the
 * process environment, and therefore must not run in parallel threads of one process.
 */
#include "util/environment.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <regex>
#include <string>

namespace vantrel {
namespace {

// The injected wall clock.
TimeOfDay g_now{0, 0};
// Reads g_now on every call, so a test moves time forward simply by assigning to it while the
// source stays installed.
TimeOfDay FixedClock() { return g_now; }

// Switches the process to another time zone for one scope. tzset must follow each change of TZ so
// that the C library takes up the new value, both on entry and on restore.
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // Copied into a string because the pointer from getenv may become invalid once setenv replaces
    // the value.
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~ScopedTZ() {
    if (had_)
      setenv("TZ", old_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

 private:
  // Tells an unset TZ from an empty one, since the two are restored differently.
  bool had_ = false;
  std::string old_;
};

// Installs the fixed clock for one scope. The destructor clears the source instead of putting back
// an earlier one, so these scopes must not be nested.
class ScopedClock {
 public:
  ScopedClock(int64_t sec, int64_t usec) {
    g_now = {sec, usec};
    SetClockSource(&FixedClock);
  }
  ~ScopedClock() { SetClockSource(nullptr); }
};

// 2024-03-05 07:04:09 UTC in Unix seconds.
int64_t SampleUnixSeconds() {
  // ENCODEDATE counts days, so subtracting the day number of 1970-01-01 leaves whole Unix days;
  // the time of day adds 25,449 seconds.
  return static_cast<int64_t>(ENCODEDATE(2024, 3, 5) - UnixDateDelta) * 86400 + 7 * 3600 + 4 * 60 + 9;
}

TEST(EnvironmentDates, EncodeDecodeAndUnix) {
  EXPECT_EQ(ENCODEDATE(2000, 2, 29), 36585);
  // This is day zero of the count, so its valid result equals the 0 that the impossible dates
  // below return.
  EXPECT_EQ(ENCODEDATE(1899, 12, 30), 0);
  EXPECT_EQ(ENCODEDATE(1900, 2, 29), 0);
  EXPECT_EQ(ENCODEDATE(2000, 13, 1), 0);
  EXPECT_EQ(ENCODEDATE(0, 1, 1), 0);
  EXPECT_EQ(ENCODETIME(24, 0, 0, 0), 0);
  EXPECT_EQ(ENCODETIME(0, 0, 60, 0), 0);
  EXPECT_EQ(ENCODETIME(12, 0, 0, 0), 0.5);
  // Starting from 9 proves that DECODETIME really writes the zeros expected for noon.
  uint16_t h = 9, m = 9, s = 9, ms = 9;
  DECODETIME(0.5, h, m, s, ms);
  EXPECT_EQ(h, 12);
  EXPECT_EQ(m, 0);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(ms, 0);
  DECODETIME(ENCODETIME(23, 59, 58, 999), h, m, s, ms);
  // Packs the four fields into one decimal number: 23, 59, 58 and 999 read as 235958999.
  EXPECT_EQ(h * 10000000 + m * 100000 + s * 1000 + ms, 235958999);
  EXPECT_EQ(DATETIMETOUNIX(25569.5), 43200);
  EXPECT_EQ(UNIXTODATETIME(86400), 25570);
  // 1.5 means noon of day 1: the time part is 43,200,000 ms, and the date part counts from a
  // different origin, 693,594 days earlier.
  TTimeStamp ts = CONVERTDATETIMETOTIMESTAMP(1.5);
  EXPECT_EQ(ts.Time, 43200000);
  EXPECT_EQ(ts.Date, 693595);
  EXPECT_EQ(CONVERTTIMESTAMPTOMSECS(ts), 693595LL * 86400000 + 43200000);
  EXPECT_FALSE(ISLEAPYEAR(1900));
  EXPECT_TRUE(ISLEAPYEAR(2000));
  EXPECT_TRUE(ISLEAPYEAR(2024));
  EXPECT_FALSE(ISLEAPYEAR(2023));
}

TEST(EnvironmentDates, NowAndTempNameFromTheClock) {
  ScopedTZ tz("UTC");
  ScopedClock clock(SampleUnixSeconds(), 45999);
  // 45,999 microseconds are cut to 45 ms, not rounded to 46.
  EXPECT_EQ(NOW(), ENCODEDATE(2024, 3, 5) + ENCODETIME(7, 4, 9, 45));
  EXPECT_EQ(GETTEMPFILENAME("abc"), "abc20240305_070409045.tmp");
}

TEST(EnvironmentZones, UtcZone) {
  ScopedTZ tz("UTC");
  EXPECT_EQ(LOCALTIMEZONEBIAS(), 0);
  EXPECT_EQ(TIMEZONEBIAS(), "-0000");
  EXPECT_EQ(SHORTTIMEZONE(), "UTC");
  TDateTime dt = ENCODEDATE(2024, 3, 5) + ENCODETIME(7, 4, 9, 0);
  EXPECT_EQ(DATETIMETOGMTRFC822(dt), "Tue, 05 Mar 2024 07:04:09 GMT");
  EXPECT_EQ(DATETIMETOGMT(dt), dt);
}

TEST(EnvironmentZones, ZoneWestOfGreenwich) {
  // In a POSIX TZ string a positive number means west of Greenwich, so XST5 is five hours behind
  // UTC and the bias is +300 minutes. Adding it to local time gives GMT: 07:04:09 becomes
  // 12:04:09.
  ScopedTZ tz("XST5");
  EXPECT_EQ(LOCALTIMEZONEBIAS(), 300);
  EXPECT_EQ(TIMEZONEBIAS(), "-0300");
  EXPECT_EQ(SHORTTIMEZONE(), "XST");
  TDateTime dt = ENCODEDATE(2024, 3, 5) + ENCODETIME(7, 4, 9, 0);
  EXPECT_EQ(DATETIMETOGMTRFC822(dt), "Tue, 05 Mar 2024 12:04:09 GMT");
  EXPECT_EQ(DATETIMETOGMT(dt), dt + 300 / 1440.0);
}

TEST(EnvironmentZones, ZoneEastOfGreenwich) {
  ScopedTZ tz("XST-2");
  EXPECT_EQ(LOCALTIMEZONEBIAS(), -120);
  EXPECT_EQ(TIMEZONEBIAS(), "+0120");
}

TEST(EnvironmentTicks, CounterRestartsEvery65536Seconds) {
  ScopedClock clock(65535, 999000);
  EXPECT_EQ(TIMECOUNTER(), 65535999);
  const int64_t before = TIMECOUNTER();
  g_now = {65536, 0};
  EXPECT_EQ(TIMECOUNTER(), 0);
  // The difference is the second reading minus the first, with no correction for the restart in
  // between.
  EXPECT_EQ(TIMECOUNTERDIFF(before, TIMECOUNTER()), -65535999);
  // Three full periods drop out, leaving 10 seconds and 123 ms, or 10,123.
  g_now = {65536 * 3 + 10, 123456};
  EXPECT_EQ(__TIMECOUNTER(), 10123);
}

TEST(EnvironmentTicks, TimedOutPlainAndAcrossTheRestart) {
  ScopedClock clock(1000, 0);
  // A deadline equal to the current counter already counts as reached; the checks below show the
  // same edge, with 999 ms still waiting and 1000 ms timed out.
  EXPECT_TRUE(TIMEDOUT(TIMECOUNTER()));
  const int64_t deadline = TIMECOUNTER() + 1000;
  EXPECT_FALSE(TIMEDOUT(deadline));
  g_now = {1000, 999000};
  EXPECT_FALSE(TIMEDOUT(deadline));
  g_now = {1001, 0};
  EXPECT_TRUE(TIMEDOUT(deadline));

  // A deadline taken at counter 65,535,500 plus 1000.
  g_now = {65535, 500000};
  // The sum is not wrapped, so it lies above the highest counter value, 65,535,999. It stands for
  // 500 ms after the restart (65,536,500 - 65,536,000), which is why counter 400 is too early and
  // 600 is late enough.
  const int64_t late = TIMECOUNTER() + 1000;
  EXPECT_EQ(late, 65536500);
  g_now = {65535, 900000};
  EXPECT_FALSE(TIMEDOUT(late));
  g_now = {65536, 400000};
  EXPECT_FALSE(TIMEDOUT(late));
  g_now = {65536, 600000};
  EXPECT_TRUE(TIMEDOUT(late));
  g_now = {65536 + 20000, 0};  // still within the first half after the restart
  EXPECT_TRUE(TIMEDOUT(late));
}

TEST(EnvironmentTicks, DurationText) {
  // 1 h 2 min 3.456 s: the milliseconds within the minute keep their leftmost three digits.
  EXPECT_EQ(TIMECOUNTERDURATION(0, 3723456), "00:01:02.345");
  // Fewer than three digits are padded on the left, so 5 becomes 005.
  EXPECT_EQ(TIMECOUNTERDURATION(0, 5), "00:00:00.005");
}

TEST(EnvironmentIdentity, HostNameUserAndProcess) {
  // The name is cut at the first dot, and further down a 40-character name is cut to 32.
  SetHostNameSource([] { return std::string("alpha.beta"); });
  EXPECT_EQ(GETCOMPUTERNAME(), "alpha");
  SetHostNameSource([] { return std::string(40, 'h'); });
  EXPECT_EQ(GETCOMPUTERNAME(), std::string(32, 'h'));
  SetHostNameSource(nullptr);
  EXPECT_FALSE(GETCOMPUTERNAME().empty());

  SetUserIdSource([] { return static_cast<uid_t>(0); });
  EXPECT_EQ(GETUSERNAME(), "root");
  // Relies on the machine having no account with this id; an unknown user gives an empty name.
  SetUserIdSource([] { return static_cast<uid_t>(987654321); });
  EXPECT_EQ(GETUSERNAME(), "");
  SetUserIdSource(nullptr);
  EXPECT_EQ(GETPROCESSID(), static_cast<uint32_t>(getpid()));
  EXPECT_FALSE(ISRUNNINGINSTANCE("x"));
  EXPECT_FALSE(REDUCEWORKINGSIZE());
}

// Run in a child under `unshare -u` after `hostname alpha.beta`.
TEST(EnvironmentIdentity, HostNameFromTheSystemChild) {
  // The variable is both the switch and the expected value; an ordinary run leaves it unset and
  // skips.
  const char* expect = std::getenv("VANTREL_EXPECT_HOST");
  if (!expect) GTEST_SKIP() << "runs only as the child of SystemHostNameInOwnNamespace";
  EXPECT_EQ(GETCOMPUTERNAME(), expect);
}

TEST(EnvironmentIdentity, SystemHostNameInOwnNamespace) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  char self[4096];
  // readlink adds no terminator, so one byte is held back and the zero is written by hand after
  // the length check.
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  ASSERT_GT(n, 0);
  self[n] = 0;
  // Tries the namespace with a harmless command first, so a machine that forbids it skips the test
  // instead of failing.
  if (system("command -v hostname >/dev/null && unshare -u true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "unshare -u or hostname not available here";
  // Starts this same binary again, limited to the test above, inside its own UTS namespace, so the
  // machine's real host name stays untouched. The filter spells out that test's name, and the two
  // must be renamed together.
  std::string cmd = std::string("unshare -u sh -c 'hostname alpha.beta && VANTREL_EXPECT_HOST=alpha ") + self +
                    " --gtest_filter=EnvironmentIdentity.HostNameFromTheSystemChild' >/dev/null 2>&1";
  EXPECT_EQ(system(cmd.c_str()), 0);
}

TEST(EnvironmentUuid, TextFormsAndVersion) {
  // The fixed 1 is the version digit of a time-based UUID, and [89AB] holds the variant bits.
  const std::regex shape("^[0-9A-F]{8}-[0-9A-F]{4}-1[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
  std::string a = MAKEUUID(), b = MAKEUUID();
  EXPECT_TRUE(std::regex_match(a, shape)) << a;
  EXPECT_NE(a, b);
  EXPECT_EQ(test::Capture("python3 -c 'import uuid,sys; print(uuid.UUID(sys.argv[1]).version)' " + a), "1\n");
  std::string raw = RAWUUID();
  EXPECT_TRUE(std::regex_match(raw, std::regex("^[0-9A-F]{32}$"))) << raw;
  EXPECT_EQ(MAKEUUIDPACKED().size(), 16u);

  TGUID g{0x12345678, 0x9ABC, 0x1DEF, {0x81, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}};
  EXPECT_EQ(GUIDTOUUIDSTRING(g), "12345678-9ABC-1DEF-8102-030405060708");
  EXPECT_EQ(GUIDTORAWSTRING(g), "123456789ABC1DEF8102030405060708");
  std::string packed = GUIDTOPACKED(g);
  ASSERT_EQ(packed.size(), 16u);
  // The first three fields are stored low byte first, so 0x12345678 becomes 78 56 34 12, while the
  // last eight bytes keep their order.
  EXPECT_EQ(packed.substr(0, 8), std::string("\x78\x56\x34\x12\xBC\x9A\xEF\x1D", 8));
  EXPECT_EQ(packed.substr(8), std::string("\x81\x02\x03\x04\x05\x06\x07\x08", 8));
  // The packed form of a generated UUID holds the same digits as its text.
  TGUID fresh;
  EXPECT_EQ(COCREATEGUID(fresh), 1);
  std::string p = GUIDTOPACKED(fresh);
  TGUID back;
  static_assert(sizeof back == 16);
  std::memcpy(&back, p.data(), 16);
  EXPECT_EQ(GUIDTOUUIDSTRING(back), GUIDTOUUIDSTRING(fresh));
}

TEST(EnvironmentPaths, Slashes) {
  EXPECT_EQ(ADDTRAILINGSLASH(""), "");
  EXPECT_EQ(ADDTRAILINGSLASH("a"), "a/");
  EXPECT_EQ(ADDTRAILINGSLASH("a/"), "a/");
  // Only one slash is removed per call.
  EXPECT_EQ(NOTRAILINGSLASH("a//"), "a/");
  EXPECT_EQ(NOTRAILINGSLASH(""), "");
  EXPECT_EQ(TOUNIXSLASHES("a\\b"), "a/b");
  EXPECT_EQ(TOOSSLASHES("a\\b"), "a/b");
  EXPECT_EQ(TODOSSLASHES("a/b"), "a\\b");
}

}  // namespace
}  // namespace vantrel
