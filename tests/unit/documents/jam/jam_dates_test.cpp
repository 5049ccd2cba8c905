/*
 * Checks a handle-based file wrapper that reports failure through its return values, and date
 * routines that work on 16-bit day numbers, Unix seconds and text. The file test is one sequence
 * on a single path, so each expected position depends on the seeks, reads and writes before it.
 * The date tests compare against fixed values, partly in tables. The last one changes the process
 * time zone and the clock source, and has to put both back for tests that run after it.
 */
#include "documents/jam/jam_dates.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "documents/jam/jam_files.h"
#include "jam_test_util.h"

namespace vantrel {
namespace {

using jamtest::JamFolder;

class QjFile : public JamFolder {};

TEST_F(QjFile, HandlesPositionsAndCounts) {
  QJFILEIO io;
  const std::string path = Base("f.bin");
  Write(path, "old contents");
  int32_t h = io.CreateFile(path);
  ASSERT_GE(h, 0);
  EXPECT_EQ(io.SeekFile(h, 2, 0), 0);  // emptied
  EXPECT_EQ(io.WriteFile(h, "0123456789", 10), 10);
  EXPECT_EQ(io.Errno, 0);
  // The second argument is the origin, 0 for the start and 2 for the end; the result is the new
  // position, or -1 when it would fall before the start.
  EXPECT_EQ(io.SeekFile(h, 0, 4), 4);
  EXPECT_EQ(io.PosFile(h), 4);
  EXPECT_FALSE(io.EndOfFile(h));
  // Asking for the end must not move the position, since the read below has to start at offset 4.
  EXPECT_EQ(io.PosFile(h), 4);
  char buf[16] = {};
  EXPECT_EQ(io.ReadFile(h, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "456");
  // The read left the position at 7; Append moves it to 10, where nothing is left to read.
  io.Append(h);
  EXPECT_TRUE(io.EndOfFile(h));
  EXPECT_EQ(io.ReadFile(h, buf, 5), 0);
  EXPECT_EQ(io.SeekFile(h, 2, 0), 10);
  EXPECT_EQ(io.SeekFile(h, 0, 6), 6);
  // The cut falls at the current position, so the seek to 6 just before decides the new length.
  io.Truncate(h);
  EXPECT_EQ(io.SeekFile(h, 2, 0), 6);
  EXPECT_EQ(io.SeekFile(h, 0, -5), -1);
  EXPECT_TRUE(io.GetVerify());
  EXPECT_EQ(io.CloseFile(h), 0);
  // A failed read or write is 0, never a full count.
  EXPECT_EQ(io.ReadFile(h, buf, 65535), 0);
  EXPECT_EQ(io.WriteFile(h, buf, 4), 0);
  EXPECT_EQ(io.CloseFile(-1), 0);
  EXPECT_EQ(io.OpenFile(Base("missing")), -1);
  EXPECT_EQ(io.UnlinkFile(Base("missing")), 0);
  h = io.OpenFile(path);
  ASSERT_GE(h, 0);
  EXPECT_EQ(io.LockFile(h, true), 0);
  EXPECT_EQ(io.LockFile(h, false), 0);
  io.CloseFile(h);
  EXPECT_EQ(io.Errno, 0);
}

TEST(QjDate, DayNumbersAndUnixTime) {
  // Day 0 is 1 January 1900, and 1900 counts as a leap year, so 1 January 1970 is 25568 and not
  // the true 25567 days. The number has 16 bits: 5 June 2079 is 65535, 6 June wraps to 0 and 7
  // June gives 1.
  EXPECT_EQ(PackedDate(1970, 1, 1), 25568);
  EXPECT_EQ(PackedDate(2000, 3, 1), 36585);
  EXPECT_EQ(PackedDate(1900, 1, 1), 0);
  EXPECT_EQ(PackedDate(2079, 6, 7), 1);
  EXPECT_EQ(UnixTime(1970, 1, 1, 0, 0, 0), 0);
  EXPECT_EQ(UnixTime(2000, 3, 1, 0, 0, 0), 951868800);
  EXPECT_EQ(UnixTime(2024, 12, 31, 23, 59, 59), 1735689599);
  const struct {
    uint16_t PD, Y, M, D;
  } unpack[] = {{0, 1900, 1, 1}, {59, 1900, 2, 29}, {25568, 1970, 1, 1}, {36585, 2000, 3, 1}, {65535, 2079, 6, 5}};
  for (const auto& u : unpack) {
    uint16_t y, m, d;
    UnpackDate(y, m, d, u.PD);
    EXPECT_EQ(y, u.Y) << u.PD;
    EXPECT_EQ(m, u.M) << u.PD;
    EXPECT_EQ(d, u.D) << u.PD;
    // Day 59 is a 29 February 1900 that the real calendar lacks, so the round trip is required
    // only above it.
    if (u.PD > 59) { EXPECT_EQ(PackedDate(y, m, d), u.PD); }  // the inverse of PackedDate
  }
  EXPECT_EQ(DayOfTheWeek(25568), 4);
  // Two-digit year, then day of the year: 31 + 28 + 1 = 60. DateOrd reverses this and shows a
  // leading zero of the year as a blank.
  EXPECT_EQ(OrdDate(1995, 3, 1), 95060);
  EXPECT_EQ(DateOrd("95060"), "950301");
  EXPECT_EQ(DateOrd("05060"), " 50301");
  // 31 March plus one month is held to the last day of April; the next case carries month 14 over
  // into February 2020.
  EXPECT_EQ(IncrMonth(PackedDate(2019, 3, 31), 1), PackedDate(2019, 4, 30));
  EXPECT_EQ(IncrMonth(PackedDate(2019, 11, 15), 3), PackedDate(2020, 2, 15));
  uint16_t y = 0, m = 0, d = 0;
  std::string s = "05/10/2019";
  ParseDateString(s, y, m, d, 0);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(m, 10);
  EXPECT_EQ(y, 2019);
  // The last argument picks the order of the same text: 0 reads the day first, 1 the month first.
  ParseDateString(s, y, m, d, 1);
  EXPECT_EQ(m, 5);
  EXPECT_EQ(d, 10);
  std::string bad = "xx/10/2019";
  ParseDateString(bad, y, m, d, 0);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(NumbOfDaysInMth(2020, 2), 29);
  EXPECT_EQ(NumbOfDaysInMth(2019, 2), 28);
}

TEST(QjDate, ValidDateRingsTheBell) {
  const struct {
    uint16_t Y, M, D;
    uint8_t Code;
  } cases[] = {{2019, 2, 29, 2}, {2020, 2, 29, 0}, {1900, 1, 1, 1}, {2019, 13, 1, 4}, {2079, 4, 31, 3}, {2019, 1, 31, 0}};
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    // Starts at a value outside the table, so a call that left the code unset would fail even for
    // a valid date.
    uint8_t code = 99;
    const bool ok = ValidDate(c.Y, c.M, c.D, code);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(code, c.Code) << c.Y << "-" << c.M << "-" << c.D;
    EXPECT_EQ(ok, c.Code == 0);
    EXPECT_EQ(out, c.Code ? "\a" : "");
  }
}

TEST(QjDate, Texts) {
  const int32_t t = 1570283107;  // Saturday 2019-10-05 13:45:07
  const char* const first[] = {"05/10/19",      "10/05/19",     "05/10/2019",    "10/05/2019",     "5 Oct 2019",
                               "Sat Oct 5 2019", "5 October 2019", "October 5 2019", "5-Oct-19", "Sat Oct 5, '19"};
  for (int f = 0; f < 10; ++f) EXPECT_EQ(DateStr(t, static_cast<uint8_t>(f)), first[f]) << f;
  const struct {
    int32_t T;
    uint8_t F;
    const char* Text;
  } cases[] = {{t, 10, "05/10/19 13:45:07"},     {t, 18, "05 Oct 19  13:45:07"}, {t, 25, "Sat  5 Oct 19 13:45"},
               {t, 28, "5-Oct-19 13:45"},        {t, 30, "05/10/19 01:45 PM"},   {t, 45, "Sat Oct 5 2019"},
               {t - 6000, 30, "05/10/19 12:05 AM"}, {t - 49200, 30, "05/10/19 00:05 AM"}, {0, 0, ""}, {-5, 2, ""}};
  // Form 45 gives the same text as form 5, and a time of zero or below gives an empty text. The
  // cast prints the form as a number, not as a character.
  for (const auto& c : cases) EXPECT_EQ(DateStr(c.T, c.F), c.Text) << int(c.F);
}

TEST(QjDate, UnixTimeOfTheLocalWallClock) {
  SetClockSource(&jamtest::PinnedClock);
  const char* old = std::getenv("TZ");
  // Copied before setenv, which may invalidate the pointer from getenv; afterwards old only tells
  // whether TZ was set at all.
  const std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(GetUnixTime(), 1709622249);
  // POSIX zone signs are reversed: XST-2 is two hours ahead of UTC, so the result grows by 7200
  // seconds.
  setenv("TZ", "XST-2", 1);
  tzset();
  EXPECT_EQ(GetUnixTime(), 1709629449);
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
  SetClockSource(nullptr);
}

}  // namespace
}  // namespace vantrel
