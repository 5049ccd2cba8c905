#include "rtl/datetime.h"

#include <cmath>
#include <cstdio>

#include "rtl/exceptions.h"

namespace vantrel {

namespace {

constexpr int kMonthDays[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                   {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};

// Days since 1970-01-01 to a proleptic Gregorian date.
void CivilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool StartsWithNoCase(std::string_view s, size_t at, std::string_view what) {
  if (s.size() - at < what.size()) return false;
  for (size_t i = 0; i < what.size(); ++i)
    if (Lower(s[at + i]) != what[i]) return false;
  return true;
}

void AppendNumber(std::string& out, int value, int width) {
  char buf[16];
  int n = std::snprintf(buf, sizeof buf, "%0*d", width, value);
  out.append(buf, n > 0 ? static_cast<size_t>(n) : 0);
}

// True when the pattern (outside quotes) holds a twelve-hour marker.
bool UsesTwelveHour(std::string_view f) {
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

struct Formatter {
  const DateFields& f;
  const TFormatSettings& fs;
  bool timeIsZero;
  std::string out;

  void Run(std::string_view fmt, int depth) {
    if (depth > 3) throw EConvertError("Date/time format nested too deeply");
    const bool twelve = UsesTwelveHour(fmt);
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
          if (!timeIsZero) {
            out += ' ';
            Run(fs.LongTimeFormat, depth + 1);
          }
          afterHour = false;
          i += 1;
          continue;
        case 'd':
          if (count > 6) count = 6;
          switch (count) {
            case 1: AppendNumber(out, f.day, 1); break;
            case 2: AppendNumber(out, f.day, 2); break;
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
          } else {
            if (count > 4) count = 4;
            if (f.month >= 1) out += count == 3 ? fs.ShortMonthNames[f.month - 1] : fs.LongMonthNames[f.month - 1];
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
          if (count > 2) count = 2;
          int h = f.hour;
          if (twelve) {
            h %= 12;
            if (h == 0) h = 12;
          }
          AppendNumber(out, h, static_cast<int>(count));
          afterHour = true;
          i += count;
          continue;
        }
        case 'n':
          if (count > 2) count = 2;
          AppendNumber(out, f.minute, static_cast<int>(count));
          afterHour = false;
          i += count;
          continue;
        case 's':
          if (count > 2) count = 2;
          AppendNumber(out, f.second, static_cast<int>(count));
          afterHour = false;
          i += count;
          continue;
        case 'z':
          if (count > 3) count = 3;
          AppendNumber(out, f.msec, count >= 3 ? 3 : 1);
          afterHour = false;
          i += count;
          continue;
        case 't':
          Run(count == 1 ? fs.ShortTimeFormat : fs.LongTimeFormat, depth + 1);
          afterHour = false;
          i += count >= 2 ? 2 : 1;
          continue;
        case 'a': {
          const bool pm = f.hour >= 12;
          if (StartsWithNoCase(fmt, i, "am/pm")) {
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

int DaysInAMonth(int year, int month) {
  if (month < 1 || month > 12) return 0;
  return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& result) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  const int* table = kMonthDays[IsLeapYear(year) ? 1 : 0];
  if (day < 1 || day > table[month - 1]) return false;
  int d = day;
  for (int m = 0; m < month - 1; ++m) d += table[m];
  const int64_t i = year - 1;
  result = static_cast<double>(i * 365 + i / 4 - i / 100 + i / 400 + d - DateDelta);
  return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& result) {
  if (hour < 0 || hour >= 24 || min < 0 || min >= 60 || sec < 0 || sec >= 60 || msec < 0 || msec >= 1000)
    return false;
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

TTimeStamp DateTimeToTimeStamp(TDateTime dt) {
  if (!std::isfinite(dt)) throw EInvalidOp();
  const double whole = std::trunc(dt);
  const double date = whole + DateDelta;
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
  return day < 0 ? day - frac : day + frac;
}

DateFields DecodeDateTime(TDateTime dt) {
  TTimeStamp ts = DateTimeToTimeStamp(dt);
  int64_t date = ts.Date;
  int64_t time = ts.Time;
  if (time >= MSecsPerDay) {
    time -= MSecsPerDay;
    ++date;
  }
  DateFields f;
  if (date > 0) {
    CivilFromDays(date - DateDelta - UnixDateDelta, f.year, f.month, f.day);
    f.dayOfWeek = static_cast<int>(date % 7) + 1;
  }
  f.hour = static_cast<int>(time / 3600000);
  f.minute = static_cast<int>(time / 60000 % 60);
  f.second = static_cast<int>(time / 1000 % 60);
  f.msec = static_cast<int>(time % 1000);
  return f;
}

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

const TFormatSettings& DefaultFormatSettings() {
  static const TFormatSettings settings;
  return settings;
}

std::string FormatDateTime(std::string_view format, TDateTime dt, const TFormatSettings& settings) {
  const DateFields f = DecodeDateTime(dt);
  Formatter fm{f, settings, f.hour == 0 && f.minute == 0 && f.second == 0 && f.msec == 0, {}};
  fm.Run(format, 0);
  return std::move(fm.out);
}

}  // namespace vantrel
