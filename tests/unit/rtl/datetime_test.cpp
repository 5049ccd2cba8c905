/*
 * Checks date values stored as a double, counting days from 1899-12-30 with the time of day as the
 * fraction. The tests format such values by pattern, encode and decode calendar fields, and
 * convert to a stamp of day number and milliseconds, with Python's calendar as an independent
 * reference. Before day 0 the fraction still counts forward in time although the number is
 * negative, so -1.25 is day -1 at 06:00; several tests depend on that.
 */
#include "rtl/datetime.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <sstream>
#include <string>

#include "rtl/exceptions.h"

namespace vantrel {
namespace {

// Month 3, day 5, hour 7, minute 4 and 45 ms all differ and are short, so a swapped field or
// missing zero padding changes the text.
TDateTime Sample() { return EncodeDate(2024, 3, 5) + EncodeTime(7, 4, 9, 45); }

TEST(FormatDateTime, PatternsOfTheLibraries) {
  // Pattern letters work in either case, and a single letter drops the padding: z gives 45 where
  // zzz gives 045. An m after an hour means minutes even with quoted text in between, which is why
  // "at" is followed by 04 and not 03. The am/pm marker takes its case from the pattern and
  // switches h to the 12-hour clock.
  struct Row {
    const char* pattern;
    const char* expected;
  } rows[] = {
      {"ddd, dd mmm yyyy hh:nn:ss", "Tue, 05 Mar 2024 07:04:09"},
      {"yyyymmdd_hhnnsszzz", "20240305_070409045"},
      {"mmm dd hh:nn:ss", "Mar 05 07:04:09"},
      {"YYYY-MM-DD HH:NN:SS", "2024-03-05 07:04:09"},
      {"d/m/yy", "5/3/24"},
      {"dddd mmmm", "Tuesday March"},
      {"h:m:s.z", "7:4:9.45"},
      {"hh:mm", "07:04"},  // m right after h is the minute
      {"hh \"o'clock\" 'at' mm", "07 o'clock at 04"},
      {"h:nn am/pm", "7:04 am"},
      {"h:nn A/P", "7:04 A"},
      {"hh ampm", "07 AM"},
      {"ddddd", "03/05/24"},
      {"dddddd", "05 March 2024"},
      {"c", "03/05/24 07:04:09"},
      {"t|tt", "07:04|07:04:09"},
      {"", "03/05/24 07:04:09"},  // an empty format is "c"
  };
  for (const Row& r : rows) EXPECT_EQ(FormatDateTime(r.pattern, Sample()), r.expected) << r.pattern;
}

TEST(FormatDateTime, EnglishNamesWhateverTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // The string from setlocale may be overwritten by the next call, so it is copied before the
  // locale changes and used to restore it at the end.
  std::string saved = old ? old : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // may be missing; the result must not depend on it
  EXPECT_EQ(FormatDateTime("ddd mmm", Sample()), "Tue Mar");
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(FormatDateTime, AfternoonMidnightAndDateOnly) {
  TDateTime pm = EncodeDate(2000, 1, 1) + EncodeTime(23, 5, 0, 0);
  EXPECT_EQ(FormatDateTime("h:nn am/pm", pm), "11:05 pm");
  EXPECT_EQ(FormatDateTime("h AM/PM", EncodeDate(2000, 1, 1)), "12 AM");
  // Format c leaves out the time when it is exactly midnight.
  EXPECT_EQ(FormatDateTime("c", EncodeDate(2000, 1, 1)), "01/01/00");
  EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss", 0.0), "1899-12-30 00:00:00");
}

TEST(FormatDateTime, SelfNestingFormatIsRefused) {
  TFormatSettings fs;
  // Format c expands to the short date format, which is c again here; without a guard the
  // expansion would never end.
  fs.ShortDateFormat = "c";
  EXPECT_THROW(FormatDateTime("c", Sample(), fs), EConvertError);
}

TEST(DateTime, BadValuesRaise) {
  EXPECT_THROW(DateTimeToTimeStamp(1.0 / 0.0), EInvalidOp);
  EXPECT_THROW(FormatDateTime("yyyy", 1e300), EInvalidOp);
  EXPECT_THROW(EncodeDate(1900, 2, 29), EConvertError);
  EXPECT_THROW(EncodeTime(24, 0, 0, 0), EConvertError);
}

TEST(DateTime, EncodeKnownValues) {
  EXPECT_EQ(EncodeDate(2000, 2, 29), 36585);
  EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
  EXPECT_EQ(EncodeDate(1970, 1, 1), UnixDateDelta);
  EXPECT_EQ(EncodeDate(1, 1, 1), 1 - DateDelta);
  EXPECT_EQ(EncodeTime(12, 0, 0, 0), 0.5);
  // The stamp's day number is shifted by DateDelta, so day 1 becomes 693595. For -1.25 the day
  // goes down to DateDelta - 1, but the time is the positive quarter day, 21600000 ms.
  TTimeStamp ts = DateTimeToTimeStamp(1.5);
  EXPECT_EQ(ts.Time, 43200000);
  EXPECT_EQ(ts.Date, 693595);
  ts = DateTimeToTimeStamp(-1.25);
  EXPECT_EQ(ts.Time, 21600000);
  EXPECT_EQ(ts.Date, DateDelta - 1);
}

// Python's proleptic Gregorian ordinal uses the same day numbering as the
// stamp (0001-01-01 is day 1): compare calendar fields and weekdays with it.
TEST(DateTime, DecodeAgreesWithPython) {
  // Every 997th day from year 1 to 9999 is printed, with the weekday turned from ISO numbering
  // into Sunday = 1 to Saturday = 7.
  std::string cmd =
      "python3 -c 'import datetime\n"
      "for n in range(1, 3652060, 997):\n"
      "  d = datetime.date.fromordinal(n)\n"
      "  print(n, d.year, d.month, d.day, (d.isoweekday() % 7) + 1)\n'";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char line[128];
  int checked = 0;
  while (std::fgets(line, sizeof line, p)) {
    std::istringstream in(line);
    long n;
    int y, m, d, w;
    in >> n >> y >> m >> d >> w;
    // 64800000 ms is 18:00. A time other than midnight shows that days before 1899-12-30 decode to
    // the right date with a fraction present.
    TDateTime dt = TimeStampToDateTime(TTimeStamp{64800000, static_cast<int32_t>(n)});
    DateFields f = DecodeDateTime(dt);
    ASSERT_EQ(f.year, y) << n;
    ASSERT_EQ(f.month, m) << n;
    ASSERT_EQ(f.day, d) << n;
    ASSERT_EQ(f.dayOfWeek, w) << n;
    ASSERT_EQ(f.hour, 18);
    ASSERT_EQ(EncodeDate(y, m, d), static_cast<double>(n - DateDelta)) << n;
    ++checked;
  }
  EXPECT_EQ(pclose(p), 0);
  // The loop should see 3664 lines; the lower bound stops empty or truncated output from passing.
  EXPECT_GT(checked, 3000);
}

TEST(DateTime, MillisecondsRoundTrip) {
  // The step of 259204 ms doesn't divide the day evenly, so about 330 varied times are tried.
  for (int ms = 0; ms < MSecsPerDay; ms += 86399 * 3 + 7) {
    TDateTime dt = 45000 + static_cast<double>(ms) / MSecsPerDay;
    TTimeStamp ts = DateTimeToTimeStamp(dt);
    ASSERT_EQ(ts.Time, ms);
    ASSERT_EQ(TimeStampToDateTime(ts), dt);
  }
}

// The line of days puts the time of day after the day on both sides of
// 1899-12-30; a point a hair below a day's start reads as that start.
TEST(DateTime, DayLineBothWays) {
  const struct {
    TDateTime dt;
    double line;
  } cases[] = {{-1.25, -0.75}, {-1.0, -1.0}, {-2.75, -1.25}, {0.5, 0.5}, {-693593.5, -693592.5}, {45356.25, 45356.25}};
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeToDayLine(c.dt), c.line) << c.dt;
    EXPECT_EQ(DayLineToDateTime(c.line), c.dt) << c.line;
  }
  // -0.25 and 0.25 both mean day 0 at 06:00. Only one of them can come back from the line, so this
  // case is checked in one direction only.
  EXPECT_EQ(DateTimeToDayLine(-0.25), 0.25);  // day 0, 06:00
  EXPECT_EQ(DayLineToDateTime(-1e-20), 0.0);
}

}  // namespace
}  // namespace vantrel
