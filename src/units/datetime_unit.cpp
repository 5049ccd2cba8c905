// The script unit "datetime": routines over TDateTime (days since
// 1899-12-30) and time stamps (seconds since 1970-01-01 of the local wall
// clock, read as if it were UTC).  A stamp becomes a TDateTime through
// UNIXTODATETIME (taken as a signed 64-bit value) and back through
// DATETIMETOUNIX (to the nearest second).
#include "units/datetime_unit.h"

#include <time.h>

#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>

#include "rtl/datetime.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/fpcheck.h"
#include "units/unit_decl.h"
#include "util/environment.h"

namespace vantrel {
namespace {

using Stamp = uint64_t;

// The cast keeps the bits, so a stamp with its top bit set is a moment before 1970: 2^64 - 1 is
// read as -1, which is 1969-12-31 23:59:59.
TDateTime Dt(Stamp t) { return UNIXTODATETIME(static_cast<int64_t>(t)); }
// The way back from Dt. A negative count wraps into the upper half of the unsigned range, where Dt
// and Signed find it again.
Stamp St(TDateTime d) { return static_cast<Stamp>(DATETIMETOUNIX(d)); }
// Stamps must be ordered through this. Compared as unsigned numbers, a moment before 1970 would
// rank after all later ones.
int64_t Signed(Stamp t) { return static_cast<int64_t>(t); }
// The calendar routines on stamps split them here, by way of a TDateTime.
DateFields Fields(Stamp t) { return DecodeDateTime(Dt(t)); }

// Pads to at least two digits and never cuts: 5 gives "05", 12 gives "12". Expects a value of 0 or
// more.
std::string Two(int v) {
  std::string s = std::to_string(v);
  return v < 10 ? "0" + s : s;
}

// ---- Building and splitting stamps -----------------------------------------
// The day and the time of day as one date-time: for a day before
// 1899-12-30 the time lies on the other side of the whole part.
void SetDate(Stamp& t, uint16_t y, uint16_t m, uint16_t d) {
  // The old time of day is read before t is replaced. Since t is assigned only after all encoding
  // is done, an exception on the way leaves the stamp as it was.
  const DateFields f = Fields(t);
  t = St(ComposeDateTime(ENCODEDATE(y, m, d),
                         ENCODETIME(static_cast<uint16_t>(f.hour), static_cast<uint16_t>(f.minute),
                                    static_cast<uint16_t>(f.second), static_cast<uint16_t>(f.msec))));
}
// The counterpart of SetDate: the day is kept and the time replaced. A stamp has no room for
// milliseconds, so they only take part in the rounding: 10:00:00 with 600 ms is stored as
// 10:00:01.
void SetTime(Stamp& t, uint16_t h, uint16_t n, uint16_t s, uint64_t ms) {
  const DateFields f = Fields(t);
  t = St(ComposeDateTime(
      ENCODEDATE(static_cast<uint16_t>(f.year), static_cast<uint16_t>(f.month), static_cast<uint16_t>(f.day)),
      ENCODETIME(h, n, s, static_cast<uint16_t>(ms))));
}
void GetDateOf(Stamp t, uint16_t& y, uint16_t& m, uint16_t& d) {
  const DateFields f = Fields(t);
  y = static_cast<uint16_t>(f.year);
  m = static_cast<uint16_t>(f.month);
  d = static_cast<uint16_t>(f.day);
}
void GetTimeOf(Stamp t, uint16_t& h, uint16_t& n, uint16_t& s, uint16_t& ms) {
  const DateFields f = Fields(t);
  h = static_cast<uint16_t>(f.hour);
  n = static_cast<uint16_t>(f.minute);
  s = static_cast<uint16_t>(f.second);
  // A stamp counts whole seconds, so there are no milliseconds to report.
  ms = 0;
}
void GetDateTime(Stamp t, uint16_t& y, uint16_t& m, uint16_t& d, uint16_t& h, uint16_t& n, uint16_t& s,
                 uint16_t& ms) {
  const DateFields f = Fields(t);
  y = static_cast<uint16_t>(f.year);
  m = static_cast<uint16_t>(f.month);
  d = static_cast<uint16_t>(f.day);
  h = static_cast<uint16_t>(f.hour);
  n = static_cast<uint16_t>(f.minute);
  s = static_cast<uint16_t>(f.second);
  ms = static_cast<uint16_t>(f.msec);
}

// Unit is a fixed number of seconds, not a calendar step: the rows use 365 days for a year and 30
// days for a month. One month after 31 January is therefore 2 March, or 1 March in a leap year.
template <int64_t Unit>
Stamp Adjust(Stamp t, int32_t count) {
  // The product is formed in 64 bits, where a 32-bit count of years still fits. A negative count
  // becomes a large unsigned number, and the wrapping addition then subtracts: a count of -1 with
  // Unit 86400 goes back one day.
  return t + static_cast<uint64_t>(int64_t{count} * Unit);
}

uint16_t GetYears(Stamp t) { return static_cast<uint16_t>(Fields(t).year); }
uint16_t GetMonths(Stamp t) { return static_cast<uint16_t>(Fields(t).month); }
uint16_t GetDays(Stamp t) { return static_cast<uint16_t>(Fields(t).day); }
// English ordinal of the day. 11, 12 and 13 match none of the tests and keep the default "th",
// while 21, 22, 23 and 31 are named explicitly.
std::string GetDaysString(Stamp t) {
  const int d = Fields(t).day;
  const char* suffix = "th";
  if (d == 1 || d == 21 || d == 31) suffix = "st";
  else if (d == 2 || d == 22) suffix = "nd";
  else if (d == 3 || d == 23) suffix = "rd";
  return std::to_string(d) + suffix;
}
uint16_t GetHours(Stamp t) { return static_cast<uint16_t>(Fields(t).hour); }
uint16_t GetMinutes(Stamp t) { return static_cast<uint16_t>(Fields(t).minute); }
uint16_t GetSeconds(Stamp t) { return static_cast<uint16_t>(Fields(t).second); }
// Whole years from DOB to now: one less while this year's birthday is still
// ahead; 0 for a birth date in the future.
uint16_t GetAge(Stamp dob) {
  // Born 2000-06-15, the age is 23 on 2024-06-14 and 24 a day later. Somebody born on 29 February
  // turns a year older on 1 March in a common year, because on 28 February the day 29 still counts
  // as ahead.
  const DateFields now = DecodeDateTime(NOW());
  const DateFields b = Fields(dob);
  int age = now.year - b.year;
  if (b.month > now.month || (b.month == now.month && b.day > now.day)) --age;
  return static_cast<uint16_t>(age < 0 ? 0 : age);
}

// ---- The current moment ---------------------------------------------------------
TDateTime Date() { return std::trunc(NOW()); }
TDateTime Time() {
  // The clock is read once, so that the whole part taken away belongs to the same moment. With two
  // readings, midnight could fall between them.
  const TDateTime n = NOW();
  return n - std::trunc(n);
}
TDateTime Now() { return NOW(); }
// Uses the monotonic clock, so setting the system time does not disturb measured intervals. Its
// starting point is not a calendar date; only differences between two readings mean something.
uint64_t TickCount64() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}
// Keeps the low 32 bits, so the count starts again at 0 after 2^32 ms, about 49.7 days. Scripts
// that time longer spans need TickCount64.
uint32_t TickCount() { return static_cast<uint32_t>(TickCount64()); }
void Sleep(uint32_t ms) {
  // nanosleep requires the nanoseconds to stay below one second, hence the split: 1500 ms becomes
  // 1 s and 500000000 ns.
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // A signal ends nanosleep early and leaves the remaining time in ts, so the loop goes on with
  // the rest and does not start over.
  while (nanosleep(&ts, &ts) != 0) {
  }
}
void GetDateNow(uint16_t& y, uint16_t& m, uint16_t& d, uint16_t& wd) {
  const DateFields f = DecodeDateTime(NOW());
  y = static_cast<uint16_t>(f.year);
  m = static_cast<uint16_t>(f.month);
  d = static_cast<uint16_t>(f.day);
  // Moved down by one, the same shift GetDOW makes, so the result can be used with GetDOWString.
  // DecodeDateFully gives the number unshifted.
  wd = static_cast<uint16_t>(f.dayOfWeek - 1);
}
void GetTimeNow(uint16_t& h, uint16_t& n, uint16_t& s, uint16_t& s100) {
  const DateFields f = DecodeDateTime(NOW());
  h = static_cast<uint16_t>(f.hour);
  n = static_cast<uint16_t>(f.minute);
  s = static_cast<uint16_t>(f.second);
  // Hundredths, cut and not rounded: 987 ms gives 98.
  s100 = static_cast<uint16_t>(f.msec / 10);
}

// ---- TDateTime values ------------------------------------------------------------
TDateTime EncodeDateU(uint16_t y, uint16_t m, uint16_t d) { return ENCODEDATE(y, m, d); }
TDateTime EncodeTimeU(uint16_t h, uint16_t n, uint16_t s, uint16_t ms) { return ENCODETIME(h, n, s, ms); }
void DecodeDateU(TDateTime dt, uint16_t& y, uint16_t& m, uint16_t& d) {
  // DecodeDate fills plain ints, so they are caught in locals and then narrowed to the script's
  // 16-bit variables.
  int a, b, c;
  DecodeDate(dt, a, b, c);
  y = static_cast<uint16_t>(a);
  m = static_cast<uint16_t>(b);
  d = static_cast<uint16_t>(c);
}
// The parts go out through the parameters, and the result tells whether the year is a leap year.
bool DecodeDateFully(TDateTime dt, uint16_t& y, uint16_t& m, uint16_t& d, uint16_t& dow) {
  const DateFields f = DecodeDateTime(dt);
  y = static_cast<uint16_t>(f.year);
  m = static_cast<uint16_t>(f.month);
  d = static_cast<uint16_t>(f.day);
  dow = static_cast<uint16_t>(f.dayOfWeek);
  // A date before 0001-01-01 decodes to all zeros: no year, so no leap year.
  return f.year >= 1 && IsLeapYear(f.year);
}
void DecodeTimeU(TDateTime dt, uint16_t& h, uint16_t& n, uint16_t& s, uint16_t& ms) { DECODETIME(dt, h, n, s, ms); }
// ComposeDateTime takes the day from its first argument and the time from its second; ReplaceDate
// only swaps the roles. Adding the time would fail for early dates: -1.25 is 1899-12-29 06:00, and
// the same day at 18:00 is -1.75, not -0.5.
void ReplaceTime(TDateTime& dt, TDateTime t) { dt = ComposeDateTime(dt, t); }
void ReplaceDate(TDateTime& dt, TDateTime d) { dt = ComposeDateTime(d, dt); }

// ---- Formatting and parsing ------------------------------------------------------------
std::string FormatTimestamp(std::string_view f, Stamp t) { return FormatDateTime(f, Dt(t)); }
std::string FormatDT(std::string_view f, TDateTime dt) { return FormatDateTime(f, dt); }
TDateTime StrToDate(std::string_view s) { return TextToDate(s); }
TDateTime StrToTime(std::string_view s) { return TextToTime(s); }
TDateTime StrToDateTime(std::string_view s) { return TextToDateTime(s); }
// The result starts out as the default and the outcome of the attempt is not looked at, so text
// that yields no date returns DEF. This relies on TryTextToDate leaving r alone when it fails, and
// the two routines below follow the same pattern.
TDateTime StrToDateDef(std::string_view s, TDateTime def) {
  TDateTime r = def;
  TryTextToDate(s, r);
  return r;
}
TDateTime StrToTimeDef(std::string_view s, TDateTime def) {
  TDateTime r = def;
  TryTextToTime(s, r);
  return r;
}
TDateTime StrToDateTimeDef(std::string_view s, TDateTime def) {
  TDateTime r = def;
  TryTextToDateTime(s, r);
  return r;
}
// The year is a separate argument because TimestampAsString may print another one than was
// decoded. The other parts come from f and are padded.
std::string FixedText(const DateFields& f, int year) {
  return std::to_string(year) + "-" + Two(f.month) + "-" + Two(f.day) + " " + Two(f.hour) + ":" + Two(f.minute) +
         ":" + Two(f.second);
}
std::string NowAsString(bool includeMS) {
  const DateFields f = DecodeDateTime(NOW());
  std::string s = FixedText(f, f.year);
  if (includeMS) {
    s += '.';
    // These two lines pad the milliseconds to three digits: 7 becomes ".007" and 45 becomes
    // ".045". Without them 7 ms would read as seven tenths.
    if (f.msec < 100) s += '0';
    if (f.msec < 10) s += '0';
    s += std::to_string(f.msec);
  }
  return s;
}
std::string TimestampAsString(Stamp t) {
  const DateFields f = Fields(t);
  // A year below 1900 is taken as counted from 1900, so 124 is printed as 2024; from 1900 on it is
  // printed as it is.
  return FixedText(f, f.year < 1900 ? f.year + 1900 : f.year);
}
// NN stands for the minutes, since MM is the month in these format strings. Unlike
// TimestampAsString, this leaves the year unchanged.
std::string TimestampToStr(Stamp t) { return FormatDateTime("YYYY-MM-DD HH:NN:SS", Dt(t)); }
std::string TimestampAsBuild(Stamp t) {
  const DateFields f = Fields(t);
  // The year is counted from 1900 and filled up to three digits, so that later builds sort after
  // earlier ones as text: 2024-03-05 gives "1240305" and 1999-03-05 gives "0990305".
  std::string y = std::to_string(f.year - 1900);
  if (y.size() < 3) y.insert(0, 3 - y.size(), '0');
  return y + Two(f.month) + Two(f.day);
}

// Counts from 1 for Sunday to 7 for Saturday, whereas GetDOW counts from 0.
uint16_t DayOfWeekOf(Stamp t) { return static_cast<uint16_t>(DayOfWeek(Dt(t))); }
uint16_t WeekOfYear(Stamp t) { return static_cast<uint16_t>(WeekOfTheYear(Dt(t))); }
uint16_t DayOfYear(Stamp t) { return static_cast<uint16_t>(DayOfTheYear(Dt(t))); }

// ---- File times and zones -------------------------------------------------------------
// Seconds east of UTC at the moment T (UTC seconds).
int64_t OffsetAt(int64_t t) {
  const time_t tt = static_cast<time_t>(t);
  tm lt{};
  // A moment that cannot be broken down into a local date counts as having no offset, so the
  // callers then treat it as UTC.
  if (!localtime_r(&tt, &lt)) return 0;
  // The offset in force at that moment, daylight saving included, and not the one that applies
  // now.
  return lt.tm_gmtoff;
}
// The file time is UTC and a stamp is local wall clock, so the offset is added: one hour east of
// UTC, 0 becomes 3600.
Stamp FromFileTime(int32_t ft) { return static_cast<Stamp>(int64_t{ft} + OffsetAt(ft)); }
int32_t ToFileTime(Stamp t) {
  // The offset depends on the UTC moment, which is what is being sought, so it is found in two
  // steps. The first looks the offset up as if the local time were UTC and gives an estimate.
  const int64_t local = Signed(t);
  int64_t utc = local - OffsetAt(local);
  // The second step uses the offset at the estimate. Take a zone that goes from UTC-5 to UTC-4 at
  // 07:00 UTC: for 03:30 local on that day the first step finds -5 and gives 08:30, the second
  // finds -4 and gives the right 07:30.
  utc = local - OffsetAt(utc);
  return static_cast<int32_t>(utc);
}
// Minutes to add to local time to reach UTC, so the value is positive west of Greenwich and
// negative east of it.
int32_t GetLocalTimeOffset() { return LOCALTIMEZONEBIAS(); }
// A date-time is shifted as a moment: on the line of days, so that a value
// before 1899-12-30 (or a time of day that crosses it) keeps its reading.
TDateTime ShiftMinutes(TDateTime d, int32_t minutes) {
  // A day has 1440 minutes. -1.25 (1899-12-29 06:00) lies at -0.75 on the line of days; an hour
  // later is about -0.708 there, which turns back into about -1.292, that is 07:00. Adding
  // directly to -1.25 would move the clock backwards.
  return DayLineToDateTime(DateTimeToDayLine(d) + minutes / 1440.0);
}
// The bias is asked for without naming a moment, so the same shift applies whatever date d holds.
// OffsetAt, in contrast, looks up the offset for the moment itself.
TDateTime DateTimeToUTC(TDateTime d) { return ShiftMinutes(d, LOCALTIMEZONEBIAS()); }
// The bias is in minutes and the stamp in seconds. A negative bias wraps when cast and so is
// subtracted by the addition.
Stamp TimestampToUTC(Stamp t) { return t + static_cast<uint64_t>(int64_t{LOCALTIMEZONEBIAS()} * 60); }
TDateTime UTCToDateTime(TDateTime d) { return ShiftMinutes(d, -LOCALTIMEZONEBIAS()); }
// Undoes TimestampToUTC as long as the bias is the same in both calls.
Stamp UTCToTimestamp(Stamp t) { return t - static_cast<uint64_t>(int64_t{LOCALTIMEZONEBIAS()} * 60); }

// ---- Phrases -------------------------------------------------------------------------------
struct Phrase {
  // Largest distance in seconds the phrase still covers, the limit itself included.
  uint64_t upTo;
  const char* text;
};
// ElapsedToStr takes the first entry that fits, so the limits must rise from row to row, and the
// last must be UINT64_MAX so that every distance finds a phrase.
constexpr Phrase kAhead[] = {
    {60, "in a few seconds"},        {120, "in a minute"},
    {300, "in the next 5 minutes"},  {600, "in the next 10 minutes"},
    {900, "in the next 15 minutes"}, {1200, "in the next 20 minutes"},
    {1500, "in the next 25 minutes"}, {1800, "in the next 30 minutes"},
    {2700, "in the next 45 minutes"}, {3600, "in the next hour"},
    {5400, "in the next hour and a half"}, {7200, "in the next 2 hours"},
    {10800, "in the next 3 hours"},  {14400, "in the next 4 hours"},
    {18000, "in the next 5 hours"},  {21600, "in the next 6 hours"},
    {25200, "in the next 7 hours"},  {28800, "in the next 8 hours"},
    {43200, "in the next half a day"}, {86400, "in the next day (<24hrs)"},
    {129600, "in the next day and a half"}, {172800, "in under 2 days"},
    {259200, "in under 3 days"},     {345600, "in under 4 days"},
    {432000, "in under 5 days"},     {604800, "in less than a week"},
    {1209600, "in just over a week"}, {UINT64_MAX, "in over 2 weeks"},
};
// The same rules as for kAhead, but with fewer and different limits, so the two tables cannot be
// walked side by side.
constexpr Phrase kBehind[] = {
    {60, "A minute ago"},          {120, "2 minutes ago"},       {300, "5 minutes ago"},
    {600, "10 minutes ago"},       {900, "15 minutes ago"},      {1800, "30 minutes ago"},
    {3600, "an hour ago"},         {10800, "a couple of hours ago"}, {86400, "in the past 24hrs"},
    {172800, "yesterday"},         {604800, "a couple days ago"}, {1209600, "last week"},
    {UINT64_MAX, "over a week ago"},
};
// The whole 64-bit distance counts.
uint64_t Distance(Stamp a, Stamp b) {
  // The order is decided on the signed values, the subtraction done on the unsigned ones. From
  // -2^63 to 2^63 - 1 the distance is 2^64 - 1, which only the unsigned type can hold.
  return Signed(a) < Signed(b) ? b - a : a - b;
}
std::string ElapsedToStr(Stamp s, Stamp e) {
  // Handled first because a distance of 0 would otherwise match the first row and read "A minute
  // ago".
  if (s == e) return "Just now";
  const uint64_t d = Distance(s, e);
  const bool ahead = Signed(e) > Signed(s);
  // The tables differ in length and so in type; as spans they fit one loop. An end 90 seconds
  // after the start gives "in a minute", 90 seconds before it "2 minutes ago".
  for (const Phrase& p : ahead ? std::span<const Phrase>(kAhead) : std::span<const Phrase>(kBehind))
    if (d <= p.upTo) return p.text;
  // Not reached while both tables end with UINT64_MAX; it gives the function a result on every
  // path.
  return std::string();
}
std::string ElapsedTime(Stamp s, Stamp e) {
  // An end at or before the start gives an empty text, so below this line the unsigned difference
  // is the true distance.
  if (Signed(e) <= Signed(s)) return std::string();
  uint64_t d = e - s;
  std::string r;
  // Set once days or hours have been written, so that minutes are then named even when there are
  // none.
  bool larger = false;
  // Each part is taken out and the remainder carried on: 90061 seconds become "1 days, 1 hours, 1
  // minutes, 1 seconds." A part of zero hours is left out.
  if (d >= 86400) {
    r += std::to_string(d / 86400) + " days, ";
    d %= 86400;
    larger = true;
  }
  if (d >= 3600) {
    r += std::to_string(d / 3600) + " hours, ";
    d %= 3600;
    larger = true;
  }
  if (d >= 60) {
    r += std::to_string(d / 60) + " minutes, ";
    d %= 60;
  } else if (larger) {
    r += " 0 minutes, ";
  }
  return r + std::to_string(d) + " seconds.";
}

// ---- Spans -------------------------------------------------------------------------------------
// Whole days between the two moments, counted in 64 bits (up to 2^64 - 1
// seconds apart); a count beyond the Longint result gives High(Longint).
int32_t ToLongint(int64_t days) { return days > INT32_MAX ? INT32_MAX : static_cast<int32_t>(days); }
// The largest distance divided by 86400 is far below 2^63, so the cast cannot turn negative.
int64_t WholeDays(Stamp s, Stamp e) { return static_cast<int64_t>(Distance(s, e) / 86400); }
int32_t DaySpan(Stamp s, Stamp e) { return ToLongint(WholeDays(s, e)); }
// One less than DaySpan: moments two days apart have one day between them, and moments less than a
// day apart give -1.
int32_t DaysBetween(Stamp s, Stamp e) { return ToLongint(WholeDays(s, e) - 1); }
// (Y2 - Y1) * 12 + M2 - M1 whichever stamp is later; the days do not count.
int32_t MonthsBetween(Stamp s, Stamp e) {
  // From 2023-12-31 to 2024-01-01 this is 12 + 1 - 12 = 1 although only a day has passed. With the
  // stamps exchanged it is -1.
  const DateFields a = Fields(s), b = Fields(e);
  return (b.year - a.year) * 12 + b.month - a.month;
}
// Signed 64-bit sums that wrap, as the stamps' own arithmetic does.
int64_t WrapAdd(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
// True once at least DAYS full days have passed from s to e, the limit included: with 1 day, a gap
// of 86400 seconds gives true and 86399 gives false.
bool WithinPastDays(Stamp s, Stamp e, uint16_t days) { return Signed(e) >= WrapAdd(Signed(s), int64_t{days} * 86400); }
bool WithinPastMonths(Stamp s, Stamp e, uint16_t months) {
  // The same test as WithinPastDays with a month counted as 30 days, 2592000 seconds, as
  // AdjustMonths does.
  return Signed(e) >= WrapAdd(Signed(s), int64_t{months} * 2592000);
}
// The script gives the month first and DaysInAMonth takes the year first, so the arguments change
// places.
uint16_t DaysInThisMonth(uint16_t month, uint16_t year) { return static_cast<uint16_t>(DaysInAMonth(year, month)); }
uint16_t WeeksInThisYear(uint16_t year) { return static_cast<uint16_t>(WeeksInAYear(year)); }
uint16_t DaysInThisYear(uint16_t year) { return static_cast<uint16_t>(DaysInAYear(year)); }

// ---- Holidays ----------------------------------------------------------------------------------
template <uint16_t M, uint16_t D>
Stamp Holiday(uint16_t year) {
  // The stamp is midnight at the start of the day, since ENCODEDATE yields no time.
  return St(ENCODEDATE(year, M, D));
}
// Easter Sunday by the Gregorian rule; every quantity is kept in 16 bits
// and computed in signed 64-bit arithmetic (remainders take the dividend's
// sign).
Stamp WhenIsEaster(uint16_t year) {
  auto u = [](int64_t v) { return static_cast<uint16_t>(v); };
  // c is the century part and g the year's place in the 19-year moon cycle. For 2024 they are 20
  // and 10.
  const uint16_t c = u(year / 100), g = u(year % 19);
  // For 2024: 2 + 202 - 110 = 94. From century 15 on the sum stays positive even with g at 18, so
  // the narrowing to 16 bits loses nothing.
  uint16_t e = u((int64_t{c} - 15) / 2 + 202 - 11 * int64_t{g});
  // Centuries whose moon correction departs from the plain formula are lowered by one or two; all
  // others keep e as computed.
  switch (c) {
    case 21: case 24: case 25: case 27: case 28: case 29: case 30: case 31: case 32: case 34: case 35: case 38:
      e = u(int64_t{e} - 1);
      break;
    case 33: case 36: case 37: case 39: case 40:
      e = u(int64_t{e} - 2);
      break;
    default: break;
  }
  e = u(int64_t{e} % 30);
  // d is the day of the full moon counted in March and running on past 31 into April. For 2024 e
  // is 94 % 30 = 4 and d is 25.
  uint16_t d = u(int64_t{e} + 21);
  // The two exceptions that bring the latest full moons forward by a day. They test e, which stays
  // unchanged, so at most one of them applies.
  if (e == 29) d = u(int64_t{d} - 1);
  if (e == 28 && g > 10) d = u(int64_t{d} - 1);
  const uint16_t f = u((int64_t{d} - 19) % 7);
  uint16_t k = u((40 - int64_t{c}) % 4);
  // Together with the next line this maps the remainders 0, 1, 2, 3 to 0, 1, 3, 5; the 3 passes
  // through both steps. The order of the lines is therefore essential.
  if (k == 3) k = u(int64_t{k} + 1);
  if (k > 1) k = u(int64_t{k} + 1);
  const uint16_t y2 = u(year % 100);
  const uint16_t l = u((int64_t{y2} + y2 / 4) % 7);
  // Days from the full moon to the next Sunday, 1 to 7, so Easter never falls on the full moon
  // itself. With f and l at most 6 and k at most 5 the difference stays positive. For 2024: (20 -
  // 6 - 0 - 2) % 7 + 1 = 6.
  const uint16_t m = u((20 - int64_t{f} - k - l) % 7 + 1);
  const uint16_t s = u(int64_t{d} + m);
  // Day numbers past 31 belong to April. For 2024, s = 25 + 6 = 31, which is still 31 March; 32
  // would be 1 April.
  return s > 31 ? St(ENCODEDATE(year, 4, static_cast<uint16_t>(s - 31))) : St(ENCODEDATE(year, 3, s));
}

// ---- Tests --------------------------------------------------------------------------------------
bool IsLeapYearDT(TDateTime dt) { return ISLEAPYEAR(static_cast<uint16_t>(Fields(St(dt)).year)); }
bool IsLeapYearT(Stamp t) { return ISLEAPYEAR(static_cast<uint16_t>(Fields(t).year)); }
// Midnight counts as AM and noon as PM, so exactly one of IsAM and IsPM holds for a given time.
bool IsAMDT(TDateTime dt) { return DecodeDateTime(dt).hour < 12; }
bool IsAMT(Stamp t) { return Fields(t).hour < 12; }
bool IsPMDT(TDateTime dt) { return DecodeDateTime(dt).hour >= 12; }
bool IsPMT(Stamp t) { return Fields(t).hour >= 12; }
// Only the hour is looked at, so this holds from 12:00:00 to 12:59:59; IsMidnight likewise covers
// the whole first hour.
bool IsNoon(Stamp t) { return Fields(t).hour == 12; }
bool IsMidnight(Stamp t) { return Fields(t).hour == 0; }
bool IsWeekday(Stamp t) {
  const int d = DayOfWeek(Dt(t));
  // 1 is Sunday and 7 is Saturday, so 2 to 6 are Monday to Friday.
  return d >= 2 && d <= 6;
}
bool IsWeekend(Stamp t) { return !IsWeekday(t); }

// ---- Epochs -----------------------------------------------------------------------------------------
constexpr int64_t kAppleToUnix = 2082844800;
double ToJulianDT(TDateTime d) { return DateTimeToJulianDate(d); }
double ToJulianT(Stamp t) { return DateTimeToJulianDate(Dt(t)); }
Stamp JulianToTimeStamp(double j) {
  TDateTime d = 0;
  // A number outside the range of dates raises EConvertError with the value in its text, so no
  // stamp is returned for it.
  if (!TryJulianDateToDateTime(j, d)) throw EConvertError(FormatMsg("%f Julian cannot be represented as a DateTime", j));
  return St(d);
}
int64_t ToAppleDT(TDateTime d) {
  // The epoch lies after 1899-12-30 and is a whole day, so it has the same value on the line of
  // days and needs no conversion.
  const TDateTime epoch = ENCODEDATE(1904, 1, 1);
  // Both moments on the line of days: before 1899-12-30 the time of day is
  // the size of the fraction, after the day.
  const long double ms = std::fabs(static_cast<long double>(DateTimeToDayLine(d)) - epoch) * 86400000.0L;
  // Written as a negated comparison because a NaN compares false with everything and would slip
  // through a plain ">=" test.
  if (!(ms < 0x1p63L)) RaiseInvalidOp();  // beyond the 64-bit count, or a NaN
  // Rounded to whole milliseconds first, then cut to seconds, so that a tiny floating-point error
  // just below a full second does not lose it. The distance has no sign: a date before 1904 also
  // gives a positive count.
  return static_cast<int64_t>(std::nearbyint(ms)) / 1000;
}
// Moves the zero point from 1970 back to 1904, so stamp 0 gives 2082844800. Unlike ToAppleDT, this
// keeps the sign for moments before 1904.
int64_t ToAppleT(Stamp t) { return WrapAdd(Signed(t), kAppleToUnix); }
Stamp AppleToTimestamp(int64_t a) { return static_cast<Stamp>(WrapAdd(a, -kAppleToUnix)); }

// Compares instead of subtracting, since a difference of two 64-bit values may overflow or not fit
// the Int32 result.
int32_t CompareDays(int64_t a, int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }
// The day of a stamp by floor division; no step leaves the 64-bit range,
// down to the stamp -2^63.
int64_t DayOf(Stamp t) {
  const int64_t s = Signed(t);
  // Division cuts towards zero, so a negative remainder needs one day less: -1 gives 0 - 1 = -1,
  // the day before 1970, while -86400 divides evenly and stays at -1.
  return s / 86400 - (s % 86400 < 0 ? 1 : 0);
}
// The whole days compared as they are (a date beyond the 64-bit range
// included); a NaN has no date.
int32_t CompareDatetime(TDateTime a, TDateTime b) {
  // Tested first, because a NaN is neither smaller nor larger and would come out as equal below.
  if (std::isnan(a) || std::isnan(b)) RaiseInvalidOp();
  // Cutting towards zero is right on both sides of 1899-12-30, as the fraction holds the time of
  // day: -1.25 and -1.75 are both the day -1.
  const TDateTime x = std::trunc(a), y = std::trunc(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}
// Two stamps within the same day compare as equal, whatever their times.
int32_t CompareTimestamp(Stamp a, Stamp b) { return CompareDays(DayOf(a), DayOf(b)); }

int32_t GetDOW(int32_t y, int32_t m, int32_t d) {
  // Years outside 1600 to 4000 give -1, the same answer as a day that does not exist, such as 30
  // February.
  if (y < 1600 || y > 4000) return -1;
  TDateTime dt = 0;
  if (!TryEncodeDate(y, m, d, dt)) return -1;
  return DayOfWeek(dt) - 1;
}
std::string GetDOWString(int32_t dow) {
  static const char* const kNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  // Anything but 0 to 6, the -1 of GetDOW included, gives the question marks, and the table is not
  // read.
  return dow >= 0 && dow <= 6 ? kNames[dow] : "?????";
}

// Short names for the table below only; they are undefined again after it.
#define FUNC VANTREL_UNIT_FUNC
#define PROC VANTREL_UNIT_PROC

}  // namespace

// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> DatetimeUnitRows() {
  // A function-local static is built once, on the first call, and lives until the program ends, so
  // the returned span stays valid for its users.
  static const TUnitRow rows[] = {
      PROC("SetDate(Var T:TTimestamp;Year,Month,Day:UInt16)", SetDate),
      PROC("SetTime(Var T:TTimestamp;Hour,Min,Sec:UInt16;MSec:UInt64=0)", SetTime),
      PROC("GetDate(T:TTimestamp;var Year,Month,Day:UInt16);overload", GetDateOf),
      PROC("GetTime(T:TTimestamp;var Hour,Min,Sec,MSec:UInt16);overload", GetTimeOf),
      PROC("GetDateTime(T:TTimestamp;var Year,Month,Day,Hour,Min,Sec,MSec:UInt16)", GetDateTime),
      FUNC("AdjustYears(T:TTimestamp;Years:Int32):TTimeStamp", Adjust<31536000>),
      FUNC("AdjustMonths(T:TTimestamp;Months:Int32):TTimeStamp", Adjust<2592000>),
      FUNC("AdjustDays(T:TTimestamp;Days:Int32):TTimeStamp", Adjust<86400>),
      FUNC("AdjustHours(T:TTimestamp;Hours:Int32):TTimeStamp", Adjust<3600>),
      FUNC("AdjustMinutes(T:TTimestamp;Minutes:Int32):TTimeStamp", Adjust<60>),
      FUNC("AdjustSeconds(T:TTimestamp;Seconds:Int32):TTimeStamp", Adjust<1>),
      FUNC("GetYears(T:TTimestamp):Word", GetYears),
      FUNC("GetMonths(T:TTimestamp):Word", GetMonths),
      FUNC("GetDays(T:TTimestamp):Word", GetDays),
      FUNC("GetDaysString(T:TTimestamp):String", GetDaysString),
      FUNC("GetHours(T:TTimestamp):Word", GetHours),
      FUNC("GetMinutes(T:TTimestamp):Word", GetMinutes),
      FUNC("GetSeconds(T:TTimestamp):Word", GetSeconds),
      FUNC("GetAge(DOB:TTimestamp):Word", GetAge),
      FUNC("Date:TDateTime", Date),
      FUNC("Time:TDateTime", Time),
      FUNC("Now:TDateTime", Now),
      FUNC("GetTickCount:UInt32", TickCount),
      FUNC("GetTickCount64:UInt64", TickCount64),
      PROC("Sleep(MilliSeconds:UInt32)", Sleep),
      FUNC("EncodeDate(Year,Month,Day:UInt16):TDateTime", EncodeDateU),
      FUNC("EncodeTime(Hour,Min,Sec,MSec:UInt16):TDateTime", EncodeTimeU),
      PROC("DecodeDate(DateTime:TDateTime;var Year,Month,Day:UInt16)", DecodeDateU),
      FUNC("DecodeDateFully(DateTime:TDateTime;var Year,Month,Day,DOW:UInt16):Boolean", DecodeDateFully),
      PROC("DecodeTime(DateTime:TDateTime;var Hour,Min,Sec,MSec:UInt16)", DecodeTimeU),
      PROC("ReplaceTime(var DateTime:TDateTime;NewTime:TDateTime)", ReplaceTime),
      PROC("ReplaceDate(var DateTime:TDateTime;NewDate:TDateTime)", ReplaceDate),
      FUNC("FormatTimestamp(Format:string;T:TTimestamp):string", FormatTimestamp),
      FUNC("FormatDateTime(Format:string;DateTime:TDateTime):string", FormatDT),
      FUNC("StrToDate(s:string):TDateTime", StrToDate),
      FUNC("StrToDateDef(s:string;Default:TDateTime):TDateTime", StrToDateDef),
      FUNC("StrToTime(s:string):TDateTime", StrToTime),
      FUNC("StrToTimeDef(s:string;Default:TDateTime):TDateTime", StrToTimeDef),
      FUNC("StrToDateTime(s:string):TDateTime", StrToDateTime),
      FUNC("StrToDateTimeDef(s:string;Default:TDateTime):TDateTime", StrToDateTimeDef),
      FUNC("NowAsString(IncludeMS:Boolean=False):String", NowAsString),
      FUNC("TimestampAsString(T:TTimestamp):String", TimestampAsString),
      FUNC("DayOfWeek(T:TTimestamp):Word", DayOfWeekOf),
      FUNC("WeekOfYear(T:TTimestamp):Word", WeekOfYear),
      FUNC("DayOfYear(T:TTimestamp):Word", DayOfYear),
      FUNC("FromFileTime(FT:Longint):TTimestamp", FromFileTime),
      FUNC("ToFileTime(T:TTimestamp):Longint", ToFileTime),
      FUNC("TimestampToStr(T:TTimestamp):String", TimestampToStr),
      FUNC("TimestampAsBuild(T:TTimestamp):String", TimestampAsBuild),
      FUNC("ElapsedToStr(StartT,EndT:TTimestamp):String", ElapsedToStr),
      FUNC("ElapsedTime(StartT,EndT:TTimestamp):String", ElapsedTime),
      FUNC("DaySpan(StartT,EndT:TTimestamp):Longint", DaySpan),
      FUNC("DaysBetween(StartT,EndT:TTimestamp):Longint", DaysBetween),
      FUNC("MonthsBetween(StartT,EndT:TTimestamp):Longint", MonthsBetween),
      FUNC("WithinPastDays(StartT,EndT:TTimestamp;Days:Word):Boolean", WithinPastDays),
      FUNC("WithinPastMonths(StartT,EndT:TTimestamp;Months:Word):Boolean", WithinPastMonths),
      FUNC("DaysInThisMonth(Month,Year:Word):Word", DaysInThisMonth),
      FUNC("WeeksInThisYear(Year:Word):Word", WeeksInThisYear),
      FUNC("DaysInThisYear(Year:Word):Word", DaysInThisYear),
      FUNC("WhenIsNewYearsDay(Year:Word):TTimestamp", (Holiday<1, 1>)),
      FUNC("WhenIsEaster(Year:Word):TTimestamp", WhenIsEaster),
      FUNC("WhenIsValentinesDay(Year:Word):TTimestamp", (Holiday<2, 14>)),
      FUNC("WhenIsIndependenceDay(Year:Word):TTimestamp", (Holiday<7, 4>)),
      FUNC("WhenIsChristmasEveDay(Year:Word):TTimestamp", (Holiday<12, 24>)),
      FUNC("WhenIsChristmasDay(Year:Word):TTimestamp", (Holiday<12, 25>)),
      FUNC("WhenIsNewYearsEveDay(Year:Word):TTimestamp", (Holiday<12, 31>)),
      FUNC("IsLeapYear(DT:TDateTime):Boolean;Overload", IsLeapYearDT),
      FUNC("IsLeapYear(T:TTimestamp):Boolean;Overload", IsLeapYearT),
      FUNC("IsAM(DT:TDateTime):Boolean;Overload", IsAMDT),
      FUNC("IsAM(T:TTimestamp):Boolean;Overload", IsAMT),
      FUNC("IsPM(DT:TDateTime):Boolean;Overload", IsPMDT),
      FUNC("IsPM(T:TTimestamp):Boolean;Overload", IsPMT),
      FUNC("IsNoon(T:TTimestamp):Boolean;Overload", IsNoon),
      FUNC("IsMidnight(T:TTimestamp):Boolean;Overload", IsMidnight),
      FUNC("IsWeekday(T:TTimestamp):Boolean;Overload", IsWeekday),
      FUNC("IsWeekend(T:TTimestamp):Boolean;Overload", IsWeekend),
      FUNC("ToJulian(D:TDateTime):Double;Overload", ToJulianDT),
      FUNC("ToJulian(T:TTimestamp):Double;Overload", ToJulianT),
      FUNC("JulianToTimeStamp(J:Double):TTimestamp;Overload", JulianToTimeStamp),
      FUNC("ToApple(D:TDateTime):Int64;Overload", ToAppleDT),
      FUNC("ToApple(T:TTimestamp):Int64;Overload", ToAppleT),
      FUNC("AppleToTimestamp(A:Int64):TTimestamp;Overload", AppleToTimestamp),
      FUNC("GetLocalTimeOffset:Longint", GetLocalTimeOffset),
      FUNC("DateTimeToUTC(Dt:TDateTime):TDateTime", DateTimeToUTC),
      FUNC("TimestampToUTC(T:TTimestamp):TTimestamp", TimestampToUTC),
      FUNC("UTCToDateTime(Dt:TDateTime):TDateTime", UTCToDateTime),
      FUNC("UTCToTimestamp(T:TTimestamp):TTimestamp", UTCToTimestamp),
      FUNC("CompareDatetime(D1,D2:TDatetime):Int32", CompareDatetime),
      FUNC("CompareTimestamp(T1,T2:TTimestamp):Int32", CompareTimestamp),
      PROC("GetDate(out year:Word;out month:Word;out mday:Word;out wday:Word);overload", GetDateNow),
      PROC("GetTime(out hour:Word;out minute:Word;out second:Word;out sec100:Word);overload", GetTimeNow),
      FUNC("GetDOW(Const Y,M,D:Longint):Longint", GetDOW),
      FUNC("GetDOWString(Const DOW:Longint):String", GetDOWString),
  };
  // Stops the build when a row is added or lost without changing the number here.
  static_assert(std::size(rows) == 93);
  return rows;
}

#undef FUNC
#undef PROC

// Calling this counts as first use, so the table is built at the latest here.
void REGISTER_DATETIME(TZaroCompiler& C) { RegisterUnitRows(C, DatetimeUnitRows()); }

}  // namespace vantrel
