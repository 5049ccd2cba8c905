/*
 * Converts calendar dates to 16-bit day numbers and 32-bit second counts and back, and formats,
 * parses and checks them. PackedDate and UnpackDate are the inverse pair at the centre; UnixTime
 * and UnpackUnix add the time of day, and DateStr, IncrMonth and Today build on these. Nothing is
 * kept between calls. Unreadable numbers become 0 and a month out of range is replaced by January
 * or passed through, so callers check dates with ValidDate first.
 */
#include "documents/jam/jam_dates.h"

#include <cstdio>
#include <ctime>

#include "util/environment.h"

namespace vantrel {

// Entry m - 1 holds the days before month m and entry 12 the length of the year; row 1 is for leap
// years. The first entry not below a day of the year therefore has the index of its month.
const uint16_t TDAYS[2][13] = {{0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
                               {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366}};
const char* const WEEKDAYS[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const MONTHS[13] = {"",     "January", "February",  "March",   "April",    "May",     "June",
                                "July", "August",  "September", "October", "November", "December"};

namespace {

std::string Num(uint32_t V) { return std::to_string(V); }
std::string Two(uint32_t V) { return V < 10 ? "0" + Num(V) : Num(V); }
// A month outside 1 to 12 falls back to January, as in PackedDate.
std::string Short(uint16_t M) { return std::string(MONTHS[M >= 1 && M <= 12 ? M : 1]).substr(0, 3); }

// Reads a part of a text as an unsigned decimal number; 0 when it is none.
uint16_t PartNumber(const std::string& S, std::size_t From, std::size_t Len) {
  // substr throws when the start lies past the end, so short texts are answered here; a tail
  // shorter than Len is still read.
  if (From >= S.size()) return 0;
  const std::string p = S.substr(From, Len);
  if (p.empty()) return 0;
  uint32_t v = 0;
  for (char c : p) {
    if (c < '0' || c > '9') return 0;
    v = v * 10 + static_cast<uint32_t>(c - '0');
    // Checked after each digit, so v cannot overflow 32 bits however long the part is.
    if (v > 65535) return 0;
  }
  return static_cast<uint16_t>(v);
}

}  // namespace

uint16_t PackedDate(uint16_t Yr, uint16_t Mth, uint16_t D) {
  const bool leap = Yr % 4 == 0;
  uint32_t y = Yr;
  // A year below 1900 is taken as already counted from 1900, so 72 and 1972 give the same day.
  if (y >= 1900) y -= 1900;
  const uint16_t m = Mth >= 1 && Mth <= 12 ? Mth : 1;
  // y / 4 counts the leap day of the year itself from January on, so a leap year takes 1 off and
  // the leap row adds it from March. 1 March 1972 is 72 * 365 + 18 - 1 + 60 + 1 = 26358.
  const uint32_t r = y * 365 + y / 4 - (leap ? 1 : 0) + TDAYS[leap][m - 1] + D;
  return static_cast<uint16_t>(r);
}

int32_t UnixTime(uint16_t Yr, uint16_t Mth, uint16_t D, uint16_t Hr, uint16_t Min, uint16_t Sec) {
  // The day difference is negative before 1970; unsigned arithmetic lets it and sums past 32 bits
  // wrap without undefined behaviour.
  const uint32_t r = static_cast<uint32_t>((static_cast<int32_t>(PackedDate(Yr, Mth, D)) - UNIXDATUM)) *
                         static_cast<uint32_t>(SECSPERDAY) +
                     static_cast<uint32_t>(Hr) * SECSPERHOUR + static_cast<uint32_t>(Min) * SECSPERMIN + Sec;
  return static_cast<int32_t>(r);
}

int32_t GetUnixTime() {
  const TimeOfDay now = CurrentTimeOfDay();
  const time_t t = static_cast<time_t>(now.tv_sec);
  struct tm lt {};
  localtime_r(&t, &lt);
  return UnixTime(static_cast<uint16_t>(lt.tm_year + 1900), static_cast<uint16_t>(lt.tm_mon + 1),
                  static_cast<uint16_t>(lt.tm_mday), static_cast<uint16_t>(lt.tm_hour),
                  static_cast<uint16_t>(lt.tm_min), static_cast<uint16_t>(lt.tm_sec));
}

// Day 25568, 1 January 1970, leaves 4, which is Thursday in WEEKDAYS.
uint8_t DayOfTheWeek(uint16_t PD) { return static_cast<uint8_t>(PD % 7); }

void UnpackDate(uint16_t& Yr, uint16_t& Mth, uint16_t& D, uint16_t PD) {
  // Four years have 1461 days. For 26358 this gives 105432 / 1461 = 72, and 26358 - 26298 leaves
  // 60 as the day of the year.
  uint32_t y = (4u * PD) / 1461u;
  int32_t julian = static_cast<int32_t>(PD) - static_cast<int32_t>(y * 365 + y / 4);
  y += 1900;
  const bool leap = y % 4 == 0;
  // Gives back the 1 that PackedDate takes off: 60 becomes 61, whose first entry not below it is
  // 91 at index 3, so the date is 1 March.
  if (leap) julian += 1;
  int m = 0;
  while (m < 12 && TDAYS[leap][m] < julian) ++m;
  Yr = static_cast<uint16_t>(y);
  Mth = static_cast<uint16_t>(m);
  D = static_cast<uint16_t>(julian - (m > 0 ? TDAYS[leap][m - 1] : 0));
}

void UnpackUnix(uint16_t& Yr, uint16_t& Mth, uint16_t& D, uint16_t& Hr, uint16_t& Min, uint16_t& Sec, int32_t UTS) {
  // Division and remainder truncate towards zero, so the split needs UTS to be zero or more.
  UnpackDate(Yr, Mth, D, static_cast<uint16_t>(UTS / SECSPERDAY + UNIXDATUM));
  const int32_t t = UTS % SECSPERDAY;
  Hr = static_cast<uint16_t>(t / SECSPERHOUR);
  Min = static_cast<uint16_t>((t % SECSPERHOUR) / SECSPERMIN);
  Sec = static_cast<uint16_t>(t % SECSPERMIN);
}

// The last digit of Format picks the date layout and the tens digit the time: none, with seconds,
// without seconds, or with AM and PM. Formats 18 and 25 have layouts of their own, and from 40 on
// only the date is returned. Times below 1 give an empty text.
std::string DateStr(int32_t UTS, uint8_t Format) {
  if (UTS < 1) return std::string();
  uint16_t y, m, d, h, mi, s;
  UnpackUnix(y, m, d, h, mi, s, UTS);
  const int kind = Format % 10;
  const bool pad = kind < 4 || Format == 18;
  const std::string dd = pad ? Two(d) : Num(d);
  const std::string mm = pad ? Two(m) : Num(m);
  const std::string yy = Two(y % 100);
  const std::string yyyy = Num(y);
  const std::string weekday = std::string(WEEKDAYS[DayOfTheWeek(PackedDate(y, m, d))]).substr(0, 3) + " ";
  std::string date;
  switch (kind) {
    case 0: date = dd + "/" + mm + "/" + yy; break;
    case 1: date = mm + "/" + dd + "/" + yy; break;
    case 2: date = dd + "/" + mm + "/" + yyyy; break;
    case 3: date = mm + "/" + dd + "/" + yyyy; break;
    case 4: date = dd + " " + Short(m) + " " + yyyy; break;
    case 5: date = weekday + Short(m) + " " + dd + " " + yyyy; break;
    case 6: date = dd + " " + MONTHS[m] + " " + yyyy; break;
    case 7: date = std::string(MONTHS[m]) + " " + dd + " " + yyyy; break;
    case 8: date = dd + "-" + Short(m) + "-" + yy; break;
    default: date = weekday + Short(m) + " " + dd + ", '" + yy; break;
  }
  if (Format == 18) return Two(d) + " " + Short(m) + " " + yy + "  " + Two(h) + ":" + Two(mi) + ":" + Two(s);
  // The day is padded with a blank instead of a zero, which keeps the columns aligned.
  if (Format == 25) return weekday + (d < 10 ? " " + Num(d) : Num(d)) + " " + Short(m) + " " + yy + " " + Two(h) + ":" + Two(mi);
  if (Format >= 10 && Format <= 19) return date + " " + Two(h) + ":" + Two(mi) + ":" + Two(s);
  if (Format >= 20 && Format <= 29) return date + " " + Two(h) + ":" + Two(mi);
  if (Format >= 30 && Format <= 39) {
    if (h <= 12) return date + " " + Two(h) + ":" + Two(mi) + " AM";
    return date + " " + Two(h - 12) + ":" + Two(mi) + " PM";
  }
  return date;
}

bool ValidDate(uint16_t Yr, uint16_t Mth, uint16_t D, uint8_t& ErrorCode) {
  ErrorCode = 0;
  // The bits add up: 31 April 1900 sets 1 for the year and 2 for the day, giving 3.
  if (Yr < 1901 || Yr > 2078) ErrorCode |= 1;
  if (Mth < 1 || Mth > 12) ErrorCode |= 4;
  if (D < 1 || D > 31 || (Mth >= 1 && Mth <= 12 && D > NumbOfDaysInMth(Yr, Mth))) ErrorCode |= 2;
  if (ErrorCode != 0) {
    std::fputc(7, stdout);
    std::fflush(stdout);
  }
  return ErrorCode == 0;
}

void ParseDateString(std::string& DStr, uint16_t& Y, uint16_t& M, uint16_t& D, uint8_t Format) {
  // The parts sit at fixed places and the separators are not checked, so "5/11/1998" yields day
  // part "5/", which reads as 0. Formats other than 0 and 1 set only Y.
  const uint16_t a = PartNumber(DStr, 0, 2), b = PartNumber(DStr, 3, 2), c = PartNumber(DStr, 6, 4);
  Y = c;
  if (Format == 0) {
    D = a;
    M = b;
  } else if (Format == 1) {
    M = a;
    D = b;
  }
}

uint8_t NumbOfDaysInMth(uint16_t Y, uint16_t M) {
  switch (M) {
    case 4: case 6: case 9: case 11: return 30;
    case 2: return Y % 4 == 0 ? 29 : 28;
    default: return 31;
  }
}

uint16_t IncrMonth(uint16_t PD, uint16_t N) {
  uint16_t y, m, d;
  UnpackDate(y, m, d, PD);
  // Months are counted from 0 here so that division carries into the year: October plus 4 is 13,
  // February of the next year.
  uint32_t mm = static_cast<uint32_t>(m) - 1 + N;
  uint32_t yy = y + mm / 12;
  mm = mm % 12 + 1;
  const uint8_t days = NumbOfDaysInMth(static_cast<uint16_t>(yy), static_cast<uint16_t>(mm));
  // 31 October 1970 plus 4 months becomes 28 February 1971 instead of running into March.
  if (d > days) d = days;
  return PackedDate(static_cast<uint16_t>(yy), static_cast<uint16_t>(mm), d);
}

uint16_t Today() {
  const TimeOfDay now = CurrentTimeOfDay();
  const time_t t = static_cast<time_t>(now.tv_sec);
  struct tm lt {};
  localtime_r(&t, &lt);
  return PackedDate(static_cast<uint16_t>(lt.tm_year + 1900), static_cast<uint16_t>(lt.tm_mon + 1),
                    static_cast<uint16_t>(lt.tm_mday));
}

int32_t OrdDate(uint16_t Y, uint16_t M, uint16_t D) {
  // Unlike PackedDate, this and DateOrd treat 1900 as a common year.
  const bool leap = Y % 4 == 0 && Y != 1900;
  const uint16_t m = M >= 1 && M <= 12 ? M : 1;
  // 1 March 1972 gives 72 * 1000 + 60 + 1 = 72061, which DateOrd turns into "720301".
  return (static_cast<int32_t>(Y) - 1900) * 1000 + TDAYS[leap][m - 1] + D;
}

std::string DateOrd(const std::string& S) {
  const uint16_t yy = PartNumber(S, 0, 2);
  const uint16_t doy = PartNumber(S, 2, 3);
  const uint32_t year = 1900u + yy;
  const bool leap = year % 4 == 0 && year != 1900;
  int m = 0;
  while (m < 12 && TDAYS[leap][m] < doy) ++m;
  const int day = doy - (m > 0 ? TDAYS[leap][m - 1] : 0);
  std::string y = Num(yy);
  if (y.size() < 2) y = " " + y;
  return y + Two(static_cast<uint32_t>(m)) + Two(static_cast<uint32_t>(day));
}

}  // namespace vantrel
