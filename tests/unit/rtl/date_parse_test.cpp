// Date parsing, ISO weeks, Julian dates and the locale's format settings.
#include <gtest/gtest.h>

#include <string>

#include "rtl/datetime.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

TEST(DateSettings, TheCLocaleGivesUsShortDatesAndEnglishNames) {
  const TFormatSettings s = FormatSettingsFromLocale("C");
  EXPECT_EQ(s.ShortDateFormat, "mm/dd/yy");
  EXPECT_EQ(s.DateSeparator, '/');
  EXPECT_EQ(s.LongTimeFormat, "hh:nn:ss");
  EXPECT_EQ(s.TimeSeparator, ':');
  EXPECT_EQ(s.TimeAMString, "AM");
  // Name arrays start at zero, with Sunday and January first: index 2 is Tuesday among the days
  // and March among the months.
  EXPECT_EQ(s.LongDayNames[2], "Tuesday");
  EXPECT_EQ(s.ShortMonthNames[2], "Mar");
  // The test binaries run under LC_ALL=C.
  EXPECT_EQ(DefaultFormatSettings().ShortDateFormat, "mm/dd/yy");
}

TEST(DateSettings, AGermanLocaleGivesItsOwnLayoutAndNames) {
  const TFormatSettings s = FormatSettingsFromLocale("de_DE.UTF-8");
  // An uninstalled locale is recognised by the layout of the C locale coming back, so the test
  // skips instead of failing on such a machine.
  if (s.ShortDateFormat == "mm/dd/yy") GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  EXPECT_EQ(s.ShortDateFormat, "dd/mm/yyyy");
  EXPECT_EQ(s.DateSeparator, '.');
  EXPECT_EQ(s.LongDayNames[2], "Dienstag");
  const TDateTime d = EncodeDate(2024, 3, 5);
  EXPECT_EQ(FormatDateTime("ddddd", d, s), "05.03.2024");
  TDateTime r = 0;
  // Parsing takes the field order from the settings, so 5 is the day here. Single digits are
  // accepted although the layout has dd and mm.
  ASSERT_TRUE(TryTextToDate("5.3.2024", r, s));
  EXPECT_EQ(r, d);
}

TEST(DateSettings, ProtocolTextsStayEnglish) {
  EXPECT_EQ(FormatDateTime("ddd mmm", EncodeDate(2024, 3, 5), EnglishFormatSettings()), "Tue Mar");
}

TEST(DateParse, ReadsTheShortDateLayout) {
  const TFormatSettings s = FormatSettingsFromLocale("C");
  // The order is month, day, year. Two-digit 24 means 2024 and outer blanks are ignored, but a
  // three-digit year, a day the month lacks or a trailing character makes the whole text invalid.
  struct Row {
    const char* text;
    bool ok;
    TDateTime expected;
  } rows[] = {
      {"03/05/24", true, EncodeDate(2024, 3, 5)},
      {"3/5/2024", true, EncodeDate(2024, 3, 5)},
      {" 12/31/1999 ", true, EncodeDate(1999, 12, 31)},
      {"2024-03-05", false, 0},
      {"13/01/2024", false, 0},
      {"02/30/2024", false, 0},
      {"1/2/345", false, 0},
      {"", false, 0},
      {"03/05/24x", false, 0},
  };
  for (const Row& r : rows) {
    // No row expects -1, so it proves that a refused text leaves the output unchanged.
    TDateTime got = -1;
    EXPECT_EQ(TryTextToDate(r.text, got, s), r.ok) << r.text;
    if (r.ok) { EXPECT_EQ(got, r.expected) << r.text; }
    else EXPECT_EQ(got, -1) << r.text;
  }
}

TEST(DateParse, TimesAndDateTimes) {
  const TFormatSettings s = FormatSettingsFromLocale("C");
  TDateTime t = 0;
  ASSERT_TRUE(TryTextToTime("07:04:09", t, s));
  EXPECT_EQ(t, EncodeTime(7, 4, 9, 0));
  ASSERT_TRUE(TryTextToTime("7:04 pm", t, s));
  EXPECT_EQ(t, EncodeTime(19, 4, 0, 0));
  // 12 AM is hour 0, and the fraction .5 is read as 500 milliseconds.
  ASSERT_TRUE(TryTextToTime("12:00:01.5 AM", t, s));
  EXPECT_EQ(t, EncodeTime(0, 0, 1, 500));
  EXPECT_FALSE(TryTextToTime("25:00", t, s));
  // With an am/pm mark the hour must fit the 12-hour clock, so 13 is refused although it is valid
  // without one.
  EXPECT_FALSE(TryTextToTime("13:00 pm", t, s));
  ASSERT_TRUE(TryTextToDateTime("03/05/2024 07:04", t, s));
  EXPECT_EQ(t, EncodeDate(2024, 3, 5) + EncodeTime(7, 4, 0, 0));
  EXPECT_FALSE(TryTextToDateTime("x", t, s));
}

TEST(DateParse, ErrorsNameTheText) {
  // Returns the message of the conversion error that f raises, or "no error" if it returns
  // normally, so a missing exception appears as a plain text mismatch.
  auto message = [](auto f) {
    try {
      f();
    } catch (const EConvertError& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  const TFormatSettings s = FormatSettingsFromLocale("C");
  EXPECT_EQ(message([&] { TextToDate("2024-03-05", s); }), "\"2024-03-05\" is not a valid date");
  EXPECT_EQ(message([&] { TextToTime("25:00", s); }), "\"25:00\" is not a valid time");
  EXPECT_EQ(message([&] { TextToDateTime("x", s); }), "\"x\" is not a valid date and time");
}

TEST(Calendar, IsoWeeksDaysOfTheYearAndJulianDates) {
  // An ISO week belongs to the year that holds its Thursday, so days near New Year can carry a
  // neighbouring year's number. 2021-01-03 is a Sunday and still in week 53 of 2020; 2024-12-31 is
  // a Tuesday and already in week 1 of 2025.
  struct Row {
    int y, m, d, week, doy;
  } rows[] = {
      {2021, 1, 3, 53, 3}, {2021, 1, 4, 1, 4},     {2024, 12, 31, 1, 366}, {2020, 12, 31, 53, 366},
      {2026, 1, 1, 1, 1},  {2027, 1, 1, 53, 1},    {1900, 1, 1, 1, 1},     {2100, 12, 31, 52, 365},
  };
  for (const Row& r : rows) {
    // The added 0.75 is 18:00, which must not move the week or the day number.
    const TDateTime dt = EncodeDate(r.y, r.m, r.d) + 0.75;
    EXPECT_EQ(WeekOfTheYear(dt), r.week) << r.y << "-" << r.m << "-" << r.d;
    EXPECT_EQ(DayOfTheYear(dt), r.doy) << r.y << "-" << r.m << "-" << r.d;
  }
  EXPECT_EQ(WeeksInAYear(2020), 53);
  EXPECT_EQ(WeeksInAYear(2021), 52);
  EXPECT_EQ(DaysInAYear(2024), 366);
  // The time of day is dropped: 18:00 still gives 2451544.5, the Julian date of that day's
  // midnight. In the other direction, 2451545.0 gives the bare date.
  EXPECT_EQ(DateTimeToJulianDate(EncodeDate(2000, 1, 1) + 0.75), 2451544.5);
  TDateTime d = 0;
  ASSERT_TRUE(TryJulianDateToDateTime(2451545.0, d));
  EXPECT_EQ(d, EncodeDate(2000, 1, 1));
  EXPECT_FALSE(TryJulianDateToDateTime(1E20, d));
}

}  // namespace
}  // namespace vantrel
