/*
 * Converts between TDateTime values, calendar fields, texts, Unix seconds, week numbers and Julian
 * dates. A TDateTime holds the day in its whole part and the time of day in the size of its
 * fraction, so below zero the fraction still counts forward in time, and the conversions here
 * treat negative values apart. Decoding goes through DateTimeToTimeStamp, which rounds to whole
 * milliseconds, and DecodeDateTime, which carries a full day over; formatting and the week
 * functions build on those fields. The text parsers work the other way, through TryEncodeDate and
 * TryEncodeTime, and take field order, separators and day-half markers from the settings passed
 * in.
 */
#include "rtl/datetime.h"

#include <langinfo.h>
#include <locale.h>

#include <cmath>
#include <cstdio>
#include <ctime>

#include "rtl/exceptions.h"

namespace vantrel {

namespace {

// Row 0 is a common year, row 1 a leap year; months are indexed from 0.
constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Days since 1970-01-01 to a proleptic Gregorian date.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  // Moves day 0 to 0000-03-01. With years starting in March the leap day comes last, so month
  // lengths follow one formula. For z = 0: era 4, day of era 135080, year of era 369, day of year
  // 306, month index 10, which gives 1970-01-01.
  z += 719468;
  // An era is 400 years, or 146097 days. The adjustment for negative z makes the division round
  // down, so the day of the era stays within 0..146096.
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  // January and February close the March-based year, so they belong to the next calendar year.
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

// Only the text is lowered, so the word to match must be given in lower case. The start must not
// lie past the end of the text, or the unsigned subtraction wraps.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view what) {
  if (s.size() - at < what.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (Lower(s[at + i]) != what[i]) return false;
  return true;
}

// The width is a minimum: 7 at width 2 gives "07", and longer numbers are not cut. The buffer has
// room for any int at the widths used here, at most 4.
void AppendNumber(std::string& out, int value, int width) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out.append(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// True when the pattern (outside quotes) holds a twelve-hour marker.
bool UsesTwelveHour(std::string_view f) {
  // Quoted text is skipped, so an "a/p" inside quotes does not switch the hours. A quote left open
  // hides the rest of the pattern.
  for (size_t i = 0; i < f.size(); ++i) {
    char c = f[i];
    if (c == '"' || c == '\'') {
      size_t j = f.find(c, i + 1);
      if (j == std::string_view::npos) return false;
      i = j;
      continue;
    }
    if (Lower(c) == 'a' &&
        (StartsWithNoCase(f, i, "am/pm") || StartsWithNoCase(f, i, "a/p") || StartsWithNoCase(f, i, "ampm")))
      return true;
  }
  return false;
}

// Expands one pattern into out. The fields and settings are held by reference and must outlive the
// formatter; nested patterns append to the same string.
struct Formatter {
  const DateFields& f;
  const TFormatSettings& fs;
  bool timeIsZero;
  std::string out;

  // A run of one letter is one field, however long it is ("hhh" is the
  // hour of "hh", "mmmmm" the month's name of "mmmm").
  void Run(std::string_view fmt, int depth) {
    // The settings' own formats may hold letters that expand to other formats. A ShortDateFormat
    // containing 'c' would otherwise recurse without end.
    if (depth > 3) throw EConvertError("Date/time format nested too deeply");
    // Decided for each pattern on its own: a marker in an outer pattern does not change the hours
    // of a nested one, nor the reverse.
    const bool twelve = UsesTwelveHour(fmt);
    // Set by an hour field and cleared by the next field, while separators, blanks and quoted text
    // leave it alone. In "hh:mm mm" the first "mm" is therefore the minute and the second the
    // month.
    bool afterHour = false;
    size_t i = 0;
    while (i < fmt.size()) {
      const char c = fmt[i];
      const char lc = Lower(c);
      size_t count = 1;
      while (i + count < fmt.size() && Lower(fmt[i + count]) == lc) ++count;
      switch (lc) {
        case '"':
        case '\'': {
          size_t j = fmt.find(c, i + 1);
          // A quote left open runs to the end of the pattern.
          if (j == std::string_view::npos) j = fmt.size();
          out.append(fmt.substr(i + 1, j - i - 1));
          i = j < fmt.size() ? j + 1 : j;
          continue;
        }
        case '/':
          out += fs.DateSeparator;
          i += 1;
          continue;
        case ':':
          out += fs.TimeSeparator;
          i += 1;
          continue;
        case 'c':
          Run(fs.ShortDateFormat, depth + 1);
          // At exactly midnight 'c' prints the date alone.
          if (!timeIsZero) {
            out += ' ';
            Run(fs.LongTimeFormat, depth + 1);
          }
          afterHour = false;
          i += count;
          continue;
        case 'd':
          // One or two letters give the number, three or four the day name, five the short date
          // format, and six or more the long one.
          switch (count > 6 ? 6 : count) {
            case 1: AppendNumber(out, f.day, 1); break;
            case 2: AppendNumber(out, f.day, 2); break;
            // A zero weekday means there is no date to name; the check also keeps the index from
            // going below 0.
            case 3: if (f.dayOfWeek) out += fs.ShortDayNames[f.dayOfWeek - 1]; break;
            case 4: if (f.dayOfWeek) out += fs.LongDayNames[f.dayOfWeek - 1]; break;
            case 5: Run(fs.ShortDateFormat, depth + 1); break;
            default: Run(fs.LongDateFormat, depth + 1); break;
          }
          afterHour = false;
          i += count;
          continue;
        case 'm':
          if (afterHour && count <= 2) {
            AppendNumber(out, f.minute, static_cast<int>(count));
          } else if (count <= 2) {
            AppendNumber(out, f.month, static_cast<int>(count));
          } else if (f.month >= 1) {
            out += count == 3 ? fs.ShortMonthNames[f.month - 1] : fs.LongMonthNames[f.month - 1];
          }
          afterHour = false;
          i += count;
          continue;
        case 'y':
          if (count <= 2)
            AppendNumber(out, ((f.year % 100) + 100) % 100, 2);
          else
            AppendNumber(out, f.year, 4);
          afterHour = false;
          i += count;
          continue;
        case 'h': {
          int h = f.hour;
          if (twelve) {
            // Hours 0 and 12 both print as 12, and 13 prints as 1.
            h %= 12;
            if (h == 0) h = 12;
          }
          AppendNumber(out, h, count >= 2 ? 2 : 1);
          afterHour = true;
          i += count;
          continue;
        }
        case 'n':
          AppendNumber(out, f.minute, count >= 2 ? 2 : 1);
          afterHour = false;
          i += count;
          continue;
        case 's':
          AppendNumber(out, f.second, count >= 2 ? 2 : 1);
          afterHour = false;
          i += count;
          continue;
        case 'z':
          // Three or more letters pad to three digits; fewer print the plain number, so 5 ms is
          // "005" or "5". It is a count of milliseconds, not a decimal fraction.
          AppendNumber(out, f.msec, count >= 3 ? 3 : 1);
          afterHour = false;
          i += count;
          continue;
        case 't':
          Run(count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, depth + 1);
          afterHour = false;
          i += count;
          continue;
        case 'a': {
          const bool pm = f.hour >= 12;
          if (StartsWithNoCase(fmt, i, "am/pm")) {
            // The marker is copied from the pattern, which keeps its case: "AM/PM" prints "PM" and
            // "am/pm" prints "pm". Only "ampm" takes its text from the settings.
            std::string_view part = pm ? fmt.substr(i + 3, 2) : fmt.substr(i, 2);
            out.append(part);
            i += 5;
          } else if (StartsWithNoCase(fmt, i, "a/p")) {
            out += pm ? fmt[i + 2] : fmt[i];
            i += 3;
          } else if (StartsWithNoCase(fmt, i, "ampm")) {
            out += pm ? fs.TimePMString : fs.TimeAMString;
            i += 4;
          } else {
            out += c;
            i += 1;
            continue;
          }
          afterHour = false;
          continue;
        }
        default:
          out += c;
          i += 1;
          continue;
      }
    }
  }
};

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// Returns 0 for a month outside 1..12 instead of raising.
int DaysInAMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

// Accepts years 1 to 9999 and leaves the result untouched on failure.
bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  const int* table = kMonthDays[IsLeapYear(year) ? 1 : 0];
  if (day < 1 || day > table[month - 1]) return false;
  int d = day;
  for (int m = 0; m < month - 1; ++m) d += table[m];
  const int64_t i = year - 1;
  // Counts the days of the full years before this one, with their leap days, then adds the day of
  // the year. Before DateDelta is taken off, 0001-01-01 is 1, and 2000-03-01 is 729635 + 499 - 19
  // + 4 + 61 = 730180.
  result = static_cast<double>(i * 365 + i / 4 - i / 100 + i / 400 + d - DateDelta);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 || msec >= 1000)
    return false;
  // The largest sum, 86399999, fits an int, and the result stays below 1. Leap seconds (second 60)
  // are refused above.
  result = static_cast<double>(hour * 3600000 + min * 60000 + sec * 1000 + msec) / MSecsPerDay;
  return true;
}

TDateTime EncodeDate(int year, int month, int day) {
  TDateTime r;
  if (!TryEncodeDate(year, month, day, r)) throw EConvertError("Invalid argument to date encode");
  return r;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec) {
  TDateTime r;
  if (!TryEncodeTime(hour, min, sec, msec, r)) throw EConvertError("Invalid argument to time encode");
  return r;
}

// Splits toward zero, so -1.25 is day -1 at 06:00. Rounding may lift Time to a full day, which
// DecodeDateTime carries into the date.
TTimeStamp DateTimeToTimeStamp(TDateTime dt) {
  if (!std::isfinite(dt)) throw EInvalidOp();
  const double whole = std::trunc(dt);
  const double date = whole + DateDelta;
  // Checked before the cast, because converting a double outside the int32_t range is undefined.
  if (date < INT32_MIN || date > INT32_MAX) throw EInvalidOp();
  TTimeStamp ts;
  // nearbyint follows the default rounding mode: to nearest, ties to even.
  ts.Time = static_cast<int32_t>(std::nearbyint(std::fabs(dt - whole) * MSecsPerDay));
  ts.Date = static_cast<int32_t>(date);
  return ts;
}

TDateTime TimeStampToDateTime(const TTimeStamp& ts) {
  const double day = static_cast<double>(ts.Date) - DateDelta;
  const double frac = static_cast<double>(ts.Time) / MSecsPerDay;
  // Below day zero the time is subtracted, to keep its size in the fraction: day -1 at 06:00 is
  // -1.25.
  return day < 0 ? day - frac : day + frac;
}

TDateTime UnixSecondsToDateTime(int64_t Seconds) {
  const TDateTime linear = static_cast<double>(Seconds) / SecsPerDay + UnixDateDelta;
  if (linear >= 0) return linear;
  // The day by floor division, and the seconds of the day after it.
  int64_t days = Seconds / SecsPerDay;
  int64_t rest = Seconds % SecsPerDay;
  // Integer division truncates toward zero, so a negative remainder is moved into the day before.
  // The day is negative whenever this branch is reached, which is why the time is subtracted
  // below.
  if (rest < 0) {
    rest += SecsPerDay;
    --days;
  }
  return static_cast<double>(days + UnixDateDelta) - static_cast<double>(rest) / SecsPerDay;
}

// Goes through the day line first, since plain subtraction would run the time of day backwards for
// negative values. Fractions of a second are kept.
double DateTimeToUnixSecondsExact(TDateTime Dt) { return (DateTimeToDayLine(Dt) - UnixDateDelta) * SecsPerDay; }

// Maps -1.25 (day -1, 06:00) to -0.75, so that differences on the line are true elapsed days. NaN
// and infinities come back unchanged.
double DateTimeToDayLine(TDateTime Dt) {
  // A negative value's day is its whole part and its time of day the size of
  // its fraction: on the line of days that is the day plus the time.
  if (!(Dt < 0) || std::isinf(Dt)) return Dt;
  const double day = std::trunc(Dt);
  return day + (day - Dt);
}

// The inverse of DateTimeToDayLine: -0.75 has floor -1 and time 0.25, which gives -1.25.
TDateTime DayLineToDateTime(double Line) {
  if (!(Line < 0) || std::isinf(Line)) return Line;
  double day = std::floor(Line);
  double time = Line - day;
  // A point within half a millisecond below a day's start (what a sum on
  // the line leaves of an exact midnight) is that start, not the end of the
  // day before, which day - time would round to the start of that day.
  constexpr double kHalfMs = 0.5 / MSecsPerDay;
  if (time > 1 - kHalfMs) {
    day += 1;
    time = 0;
  }
  // The day can be 0 here only after the step above, and then the time is 0 too.
  return day < 0 ? day - time : time;
}

DateFields DecodeDateTime(TDateTime dt) {
  TTimeStamp ts = DateTimeToTimeStamp(dt);
  int64_t date = ts.Date;
  int64_t time = ts.Time;
  // A time within half a millisecond of midnight rounds up to a full day and becomes 00:00 of the
  // next date.
  if (time >= MSecsPerDay) {
    time -= MSecsPerDay;
    ++date;
  }
  DateFields f;
  // Dates before 0001-01-01 get no calendar fields, only the time.
  if (date > 0) {
    CivilFromDays(date - DateDelta - UnixDateDelta, f.year, f.month, f.day);
    // Day 1, 0001-01-01, was a Monday and gives 2, so Sunday is 1 and Saturday 7.
    f.dayOfWeek = static_cast<int>(date % 7) + 1;
  }
  f.hour = static_cast<int>(time / 3600000);
  f.minute = static_cast<int>(time / 60000 % 60);
  f.second = static_cast<int>(time / 1000 % 60);
  f.msec = static_cast<int>(time % 1000);
  return f;
}

// Uses the rounded fields, so a value a fraction of a millisecond before midnight already reports
// the next day.
void DecodeDate(TDateTime dt, int& year, int& month, int& day) {
  DateFields f = DecodeDateTime(dt);
  year = f.year;
  month = f.month;
  day = f.day;
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec) {
  DateFields f = DecodeDateTime(dt);
  hour = f.hour;
  min = f.minute;
  sec = f.second;
  msec = f.msec;
}

int DayOfWeek(TDateTime dt) {
  DateFields f = DecodeDateTime(dt);
  return f.dayOfWeek;
}

namespace {

// A POSIX date or time layout ("%m/%d/%y", "%H:%M:%S") in pattern letters;
// the first character between fields becomes the separator.
std::string PatternFromPosix(std::string_view posix, char& separator, bool& any) {
  // The caller sets any to false first. Once it is true the separator is fixed, and other
  // punctuation is copied as it stands.
  std::string out;
  for (size_t i = 0; i < posix.size(); ++i) {
    const char c = posix[i];
    if (c == '%' && i + 1 < posix.size()) {
      char f = posix[++i];
      if ((f == 'E' || f == 'O') && i + 1 < posix.size()) f = posix[++i];
      switch (f) {
        case 'd': out += "dd"; break;
        case 'e': out += "d"; break;
        case 'm': out += "mm"; break;
        case 'y': out += "yy"; break;
        case 'Y': out += "yyyy"; break;
        case 'H': out += "hh"; break;
        case 'I': out += "hh"; break;
        // Minutes become "nn", because "mm" would mean the month unless an hour came just before.
        case 'M': out += "nn"; break;
        case 'S': out += "ss"; break;
        case 'p': out += "ampm"; break;
        case 'b': case 'h': out += "mmm"; break;
        case 'B': out += "mmmm"; break;
        case 'a': out += "ddd"; break;
        case 'A': out += "dddd"; break;
        case 'D': out += "mm/dd/yy"; if (!any) { separator = '/'; any = true; } break;
        case 'F': out += "yyyy-mm-dd"; if (!any) { separator = '-'; any = true; } break;
        case 'T': out += "hh:nn:ss"; if (!any) { separator = ':'; any = true; } break;
        default: break;
      }
      continue;
    }
    if (!any && c != ' ' && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z')) {
      separator = c;
      any = true;
    }
    if (any && c == separator) {
      out += (separator == ':' ? ':' : '/');
    } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      // Literal letters are quoted so that Run does not read them as fields: "%Hh%M" becomes
      // hh"h"nn.
      out += '"';
      out += c;
      out += '"';
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

TFormatSettings FormatSettingsFromLocale(const char* name) {
  TFormatSettings s;
  s.ShortDateFormat = "mm/dd/yy";
  s.DateSeparator = '/';
  locale_t loc = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr));
  // An unknown locale still gives usable settings, with "mm/dd/yy" and the defaults of
  // TFormatSettings.
  if (loc == static_cast<locale_t>(nullptr)) return s;
  // Copies each text, because the strings belong to the locale object, which is freed at the end.
  auto info = [&](nl_item item) -> std::string {
    const char* v = nl_langinfo_l(item, loc);
    return v ? std::string(v) : std::string();
  };
  bool any = false;
  char sep = '/';
  std::string d = PatternFromPosix(info(D_FMT), sep, any);
  if (!d.empty()) {
    s.ShortDateFormat = d;
    s.DateSeparator = any ? sep : '/';
  }
  any = false;
  sep = ':';
  std::string t = PatternFromPosix(info(T_FMT), sep, any);
  // A format made up only of conversions that PatternFromPosix does not map, such as "%r", comes
  // back empty and leaves the default in place.
  if (!t.empty()) {
    s.LongTimeFormat = t;
    s.TimeSeparator = any ? sep : ':';
  }
  const std::string am = info(AM_STR), pm = info(PM_STR);
  // Locales with a 24-hour clock may have empty markers; the defaults then stay.
  if (!am.empty()) s.TimeAMString = am;
  if (!pm.empty()) s.TimePMString = pm;
  static const nl_item kMon[12] = {MON_1, MON_2, MON_3, MON_4, MON_5, MON_6, MON_7, MON_8, MON_9, MON_10, MON_11, MON_12};
  static const nl_item kAbMon[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                     ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  // DAY_1 is Sunday, which matches the dayOfWeek - 1 index used by the formatter.
  static const nl_item kDay[7] = {DAY_1, DAY_2, DAY_3, DAY_4, DAY_5, DAY_6, DAY_7};
  static const nl_item kAbDay[7] = {ABDAY_1, ABDAY_2, ABDAY_3, ABDAY_4, ABDAY_5, ABDAY_6, ABDAY_7};
  for (int i = 0; i < 12; ++i) {
    std::string l = info(kMon[i]), a = info(kAbMon[i]);
    if (!l.empty()) s.LongMonthNames[i] = l;
    if (!a.empty()) s.ShortMonthNames[i] = a;
  }
  for (int i = 0; i < 7; ++i) {
    std::string l = info(kDay[i]), a = info(kAbDay[i]);
    if (!l.empty()) s.LongDayNames[i] = l;
    if (!a.empty()) s.ShortDayNames[i] = a;
  }
  freelocale(loc);
  return s;
}

// Read from the environment on first use and kept; later changes to the environment have no
// effect.
const TFormatSettings& DefaultFormatSettings() {
  static const TFormatSettings settings = FormatSettingsFromLocale("");
  return settings;
}

// Never consults the locale, so its output is the same on every machine.
const TFormatSettings& EnglishFormatSettings() {
  static const TFormatSettings settings = [] {
    TFormatSettings s;
    s.ShortDateFormat = "mm/dd/yy";
    s.DateSeparator = '/';
    return s;
  }();
  return settings;
}

// ---- Weeks, days of the year, Julian dates ----------------------------------

int DayOfTheYear(TDateTime dt) {
  const DateFields f = DecodeDateTime(dt);
  TDateTime jan1 = 0, day = 0;
  // Returns 0 for a value outside years 1 to 9999. Both dates are encoded without a time, so their
  // difference is a whole number.
  if (!TryEncodeDate(f.year, 1, 1, jan1) || !TryEncodeDate(f.year, f.month, f.day, day)) return 0;
  return static_cast<int>(day - jan1) + 1;
}

namespace {

// 1 = Monday .. 7 = Sunday.
int IsoDayOfWeek(TDateTime dt) {
  const int d = DayOfWeek(dt);  // 1 = Sunday
  return d == 1 ? 7 : d - 1;
}

}  // namespace

int WeeksInAYear(int year) {
  TDateTime jan1 = 0;
  if (!TryEncodeDate(year, 1, 1, jan1)) return 0;
  const int dow = IsoDayOfWeek(jan1);
  // An ISO year has 53 weeks when it starts on a Thursday, or on a Wednesday in a leap year, as
  // 2020 did.
  return (dow == 4 || (dow == 3 && IsLeapYear(year))) ? 53 : 52;
}

int DaysInAYear(int year) { return IsLeapYear(year) ? 366 : 365; }

int WeekOfTheYear(TDateTime dt) {
  const DateFields f = DecodeDateTime(dt);
  const int doy = DayOfTheYear(dt);
  const int dow = IsoDayOfWeek(dt);
  // ISO weeks start on Monday and belong to the year of their Thursday. Friday 2021-01-01 gives (1
  // - 5 + 10) / 7 = 0, the last week of 2020, which is 53. Monday 2018-12-31 gives 374 / 7 = 53,
  // beyond the 52 weeks of 2018, so it is week 1.
  int week = (doy - dow + 10) / 7;
  if (week < 1) return WeeksInAYear(f.year - 1);
  if (week > WeeksInAYear(f.year)) return 1;
  return week;
}

// Julian days begin at noon, so midnight falls on a half. The time of day is dropped.
double DateTimeToJulianDate(TDateTime dt) { return std::trunc(dt) + 2415018.5; }

bool TryJulianDateToDateTime(double j, TDateTime& result) {
  // NaN must be refused here, since it would pass both range comparisons below.
  if (!std::isfinite(j)) return false;
  const double d = std::floor(j - 2415018.5);
  // 0001-01-01 .. 9999-12-31 as day numbers from 1899-12-30.
  if (d < -693593.0 || d > 2958465.0) return false;
  result = d;
  return true;
}

// Takes the day from one value and the time from the other. Day -1 with 0.25 gives -1.25,
// following the sign rule for negative days.
TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
  const double t = std::fabs(time - std::trunc(time));
  return date < 0 ? std::trunc(date) - t : std::trunc(date) + t;
}

// ---- Parsing ---------------------------------------------------------------------

namespace {

void SkipBlanks(std::string_view s, size_t& i) {
  while (i < s.size() && s[i] == ' ') ++i;
}

// Up to MAXDIGITS decimal digits at I; False when there is none.
bool ReadNumber(std::string_view s, size_t& i, int maxDigits, int& value, int& digits) {
  value = 0;
  digits = 0;
  // Digits beyond the limit stay unread, so the caller meets them as unexpected text: the last
  // digit of "12/31/20245" makes the parse fail.
  while (i < s.size() && s[i] >= '0' && s[i] <= '9' && digits < maxDigits) {
    value = value * 10 + (s[i] - '0');
    ++i;
    ++digits;
  }
  return digits > 0;
}

std::string_view Stripped(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && s[b] == ' ') ++b;
  while (e > b && s[e - 1] == ' ') --e;
  return s.substr(b, e - b);
}

int CurrentYear() {
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  return t.tm_year + 1900;
}

// Parses a date at I (stops after it); False on anything else.
bool ParseDateAt(std::string_view s, size_t& i, TDateTime& result, const TFormatSettings& st) {
  std::string order;
  for (char c : st.ShortDateFormat) {
    const char l = Lower(c);
    if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
  }
  if (order.size() != 3) order = "mdy";
  int v[3] = {0, 0, 0}, nd[3] = {0, 0, 0};
  int count = 0;
  for (; count < 3; ++count) {
    if (count > 0) {
      // A missing separator ends the date; one with no number after it is an error.
      if (i >= s.size() || s[i] != st.DateSeparator) break;
      ++i;
    }
    if (!ReadNumber(s, i, 4, v[count], nd[count])) return false;
  }
  int year = 0, month = 0, day = 0;
  int yearDigits = 0;
  if (count == 3) {
    for (int k = 0; k < 3; ++k) {
      if (order[k] == 'y') {
        year = v[k];
        yearDigits = nd[k];
      } else if (order[k] == 'm') {
        month = v[k];
      } else {
        day = v[k];
      }
      if (order[k] != 'y' && nd[k] > 2) return false;
    }
    if (yearDigits == 3) return false;
  } else if (count == 2) {
    // Counts the numbers read while the loop skips the year letter, so month and day keep their
    // layout order.
    int k = 0;
    for (char c : order) {
      if (c == 'y') continue;
      if (nd[k] > 2) return false;
      (c == 'm' ? month : day) = v[k++];
    }
    year = CurrentYear();
    yearDigits = 4;
  } else {
    return false;
  }
  if (yearDigits <= 2) {
    const int now = CurrentYear();
    // From 50 years back to 49 ahead: a date written 50 years ago reads
    // back as itself.
    int y = now - now % 100 + year;
    // With the current year 2024, "74" starts as 2074 and becomes 1974, while "73" stays 2073.
    // This window moves with the clock, unlike the fixed one in TryStrToDate.
    if (y >= now + 50) y -= 100;
    else if (y < now - 50) y += 100;
    year = y;
  }
  return TryEncodeDate(year, month, day, result);
}

// Hours and minutes are required; seconds, a fraction and a day-half marker are optional. Ranges
// are left to TryEncodeTime, which refuses 25:00.
bool ParseTimeAt(std::string_view s, size_t& i, TDateTime& result, const TFormatSettings& st) {
  int h = 0, n = 0, sec = 0, ms = 0, d = 0;
  if (!ReadNumber(s, i, 2, h, d)) return false;
  if (i >= s.size() || s[i] != st.TimeSeparator) return false;
  ++i;
  if (!ReadNumber(s, i, 2, n, d)) return false;
  if (i < s.size() && s[i] == st.TimeSeparator) {
    ++i;
    if (!ReadNumber(s, i, 2, sec, d)) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      if (!ReadNumber(s, i, 3, ms, d)) return false;
      // Reads the digits as a decimal fraction: ".5" is 500 ms and ".05" is 50 ms.
      for (; d < 3; ++d) ms *= 10;
    }
  }
  // Looks past blanks with a separate position, so they are consumed only if a marker follows.
  size_t j = i;
  SkipBlanks(s, j);
  auto marker = [&](std::string_view m) {
    // An empty marker must not match, or every time would be taken as morning.
    if (m.empty() || s.size() - j < m.size()) return false;
    for (size_t k = 0; k < m.size(); ++k)
      if (Lower(s[j + k]) != Lower(m[k])) return false;
    return true;
  };
  if (marker(st.TimeAMString) || marker("am")) {
    if (h < 1 || h > 12) return false;
    // 12 am is hour 0, and 12 pm stays 12. With a marker, hours outside 1..12 are refused.
    if (h == 12) h = 0;
    i = j + (marker(st.TimeAMString) ? st.TimeAMString.size() : 2);
  } else if (marker(st.TimePMString) || marker("pm")) {
    if (h < 1 || h > 12) return false;
    if (h != 12) h += 12;
    i = j + (marker(st.TimePMString) ? st.TimePMString.size() : 2);
  }
  return TryEncodeTime(h, n, sec, ms, result);
}

[[noreturn]] void NotValid(std::string_view text, const char* what) {
  throw EConvertError("\"" + std::string(text) + "\" is not a valid " + what);
}

}  // namespace

bool TryTextToDate(std::string_view text, TDateTime& result, const TFormatSettings& settings) {
  const std::string_view s = Stripped(text);
  size_t i = 0;
  TDateTime d = 0;
  if (!ParseDateAt(s, i, d, settings) || i != s.size()) return false;
  result = d;
  return true;
}

bool TryTextToTime(std::string_view text, TDateTime& result, const TFormatSettings& settings) {
  const std::string_view s = Stripped(text);
  size_t i = 0;
  TDateTime t = 0;
  if (!ParseTimeAt(s, i, t, settings) || i != s.size()) return false;
  result = t;
  return true;
}

bool TryTextToDateTime(std::string_view text, TDateTime& result, const TFormatSettings& settings) {
  const std::string_view s = Stripped(text);
  size_t i = 0;
  TDateTime d = 0, t = 0;
  // Text that does not start with a date is tried from its beginning as a bare time, which yields
  // a value on day zero.
  if (!ParseDateAt(s, i, d, settings)) return TryTextToTime(s, result, settings);
  if (i != s.size()) {
    // At least one blank must part the date from the time.
    if (s[i] != ' ') return false;
    SkipBlanks(s, i);
    if (!ParseTimeAt(s, i, t, settings) || i != s.size()) return false;
  }
  result = ComposeDateTime(d, t);
  return true;
}

TDateTime TextToDate(std::string_view text, const TFormatSettings& settings) {
  TDateTime r = 0;
  if (!TryTextToDate(text, r, settings)) NotValid(text, "date");
  return r;
}

TDateTime TextToTime(std::string_view text, const TFormatSettings& settings) {
  TDateTime r = 0;
  if (!TryTextToTime(text, r, settings)) NotValid(text, "time");
  return r;
}

TDateTime TextToDateTime(std::string_view text, const TFormatSettings& settings) {
  TDateTime r = 0;
  if (!TryTextToDateTime(text, r, settings)) NotValid(text, "date and time");
  return r;
}

std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& settings) {
  const DateFields f = DecodeDateTime(dt);
  // The midnight test uses the rounded fields, so it agrees with the digits that would be printed.
  // The initializers follow the member order of Formatter.
  Formatter fm{f, settings, f.hour == 0 && f.minute == 0 && f.second == 0 && f.msec == 0, {}};
  fm.Run(format.empty() ? std::string_view("c") : format, 0);
  return std::move(fm.out);
}

}  // namespace vantrel
