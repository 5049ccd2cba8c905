// Date and time values of the run-time layer: TDateTime (days since
// 1899-12-30 with the time of day as fraction), the millisecond stamp
// record, encoding and decoding of calendar fields, and FormatDateTime with
// fixed English day and month names (the process locale is never read).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel {

using TDateTime = double;

// Day number of 1899-12-30 counted from 0001-01-01 = day 1.
inline constexpr int32_t DateDelta = 693594;
// TDateTime of 1970-01-01.
inline constexpr int32_t UnixDateDelta = 25569;
inline constexpr int32_t MSecsPerDay = 86400000;
inline constexpr int32_t SecsPerDay = 86400;

// The run-time's date-time stamp: milliseconds since midnight and the day
// number in which 0001-01-01 is day 1.
struct TTimeStamp {
  int32_t Time;
  int32_t Date;
};
static_assert(sizeof(TTimeStamp) == 8);

bool IsLeapYear(int year);
// Days of the month (1..12) of the year; 0 for a month outside 1..12.
int DaysInAMonth(int year, int month);

// Calendar fields to TDateTime; False (Result untouched) when a field is out
// of range (year 1..9999, hour < 24, min/sec < 60, msec < 1000).
bool TryEncodeDate(int year, int month, int day, TDateTime& result);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result);
// As above but raise EConvertError on a bad field.
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec);

// Time = round(|frac(dt)| * 86400000) (ties to even), Date = trunc(dt) + DateDelta.
// A value that is not finite or whose day number leaves the 32-bit range
// raises EInvalidOp.
TTimeStamp DateTimeToTimeStamp(TDateTime dt);
TDateTime TimeStampToDateTime(const TTimeStamp& ts);

// Seconds counted from 1970-01-01 00:00 and TDateTime, both ways.  A moment
// before 1899-12-30 is a negative day with its time of day as the size of
// the fraction (-1.25 is 1899-12-29 06:00), as every reader of a TDateTime
// takes it; from 1899-12-30 on the value is Seconds / 86400 + 25569.
TDateTime UnixSecondsToDateTime(int64_t Seconds);
// The seconds of Dt from 1970-01-01 00:00, not rounded.
double DateTimeToUnixSecondsExact(TDateTime Dt);
// Dt as a point on the line of days from 1899-12-30 00:00, read as above
// (-1.25 is -0.75), and a point of that line back as a TDateTime.  Moments
// are shifted and subtracted on the line; a value from 0 on is its own point.
double DateTimeToDayLine(TDateTime Dt);
TDateTime DayLineToDateTime(double Line);

struct DateFields {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0, msec = 0;
  int dayOfWeek = 0;  // 1 = Sunday .. 7 = Saturday; 0 for a date before 0001-01-01
};
// Breaks a value into its fields.  Dates before 0001-01-01 give year, month
// and day 0.  The time of day is that of the stamp (a fraction that rounds
// to a whole day moves to the next day).
DateFields DecodeDateTime(TDateTime dt);
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
// 1 = Sunday .. 7 = Saturday.
int DayOfWeek(TDateTime dt);

// ISO 8601 week of the year (weeks start on Monday; week 1 holds the
// year's first Thursday), 1..53.
int WeekOfTheYear(TDateTime dt);
// 1 for the first day of the year.
int DayOfTheYear(TDateTime dt);
// 52 or 53 ISO weeks; 365 or 366 days.
int WeeksInAYear(int year);
int DaysInAYear(int year);
// The Julian date of 00:00 on the calendar date of dt (the time of day is
// dropped, so the result ends in .5).
double DateTimeToJulianDate(TDateTime dt);
// The calendar date of the Julian day that holds j, at 00:00; False when it
// lies outside 0001-01-01..9999-12-31 or j is not finite.
bool TryJulianDateToDateTime(double j, TDateTime& result);
// The date of DATE with the time of day of TIME.
TDateTime ComposeDateTime(TDateTime date, TDateTime time);

// Names and layouts used by FormatDateTime and the parsers.
struct TFormatSettings {
  char DateSeparator = '-';
  char TimeSeparator = ':';
  std::string ShortDateFormat = "yyyy-mm-dd";
  std::string LongDateFormat = "dd mmmm yyyy";
  std::string ShortTimeFormat = "hh:nn";
  std::string LongTimeFormat = "hh:nn:ss";
  std::string TimeAMString = "AM";
  std::string TimePMString = "PM";
  std::string ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string LongMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
  std::string ShortDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  std::string LongDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
};
// The process's settings, filled once from the locale the environment names
// (LC_ALL, LC_TIME, LANG; through newlocale and nl_langinfo_l, never
// setlocale) and read-only afterwards.  The C and POSIX locales give the
// short date format "mm/dd/yy", "/", the long time format "hh:nn:ss", ":",
// "AM"/"PM" and the English names.
const TFormatSettings& DefaultFormatSettings();
// Fixed English settings for protocol texts (mail dates, log lines).
const TFormatSettings& EnglishFormatSettings();
// The settings of the named locale ("" = the environment's); the English
// settings when the locale does not exist.
TFormatSettings FormatSettingsFromLocale(const char* name);

// Parsing by the settings' short date format and separators.  A date is one
// to two digits for day and month and one, two or four digits for the year,
// in the order of the short date format, separated by the date separator; a
// year of two digits or fewer is taken from 50 years before the current year
// to 49 after it; only month and day (two numbers) mean the current year.
// A time is hours, minutes, optional seconds and optional milliseconds
// (after "."), separated by the time separator, with an optional AM/PM
// marker.  A date and time is a date, blanks, and a time; or a date alone.
// Blanks around the text are ignored.  The Try forms return False and leave RESULT alone;
// the others raise EConvertError `"<text>" is not a valid date` (time;
// date and time).
bool TryTextToDate(std::string_view text, TDateTime& result,
                   const TFormatSettings& settings = DefaultFormatSettings());
bool TryTextToTime(std::string_view text, TDateTime& result,
                   const TFormatSettings& settings = DefaultFormatSettings());
bool TryTextToDateTime(std::string_view text, TDateTime& result,
                       const TFormatSettings& settings = DefaultFormatSettings());
TDateTime TextToDate(std::string_view text, const TFormatSettings& settings = DefaultFormatSettings());
TDateTime TextToTime(std::string_view text, const TFormatSettings& settings = DefaultFormatSettings());
TDateTime TextToDateTime(std::string_view text, const TFormatSettings& settings = DefaultFormatSettings());

// Formats dt by the pattern.  Specifiers are case-insensitive:
//   c            short date, then (when the time is not midnight) a blank and the long time
//   d dd         day of month without / with leading zero
//   ddd dddd     short / long day name
//   ddddd dddddd short / long date format
//   m mm         month without / with leading zero (minutes right after h or hh)
//   mmm mmmm     short / long month name
//   y yy         two-digit year; yyy and longer: four-digit year
//   h hh         hour; n nn minute; s ss second; z zzz milliseconds
//   t tt         short / long time format
//   am/pm a/p ampm   twelve-hour clock marker (sets h to 12-hour form)
//   /  :         date and time separator
//   "..." '...'  literal text
// Any other character is copied; an empty format is "c".  Nested formats
// deeper than a few levels raise EConvertError.
std::string FormatDateTime(std::string_view format, TDateTime dt,
                           const TFormatSettings& settings = DefaultFormatSettings());

}  // namespace vantrel
