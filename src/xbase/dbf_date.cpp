/*
 * Converts between Julian day numbers and calendar fields or text, with the run-time day serial as
 * the middle step. Input is turned into a serial and JulianOffset is added; output subtracts the
 * offset and checks SerialInRange before a date is decoded. The free functions at the end forward
 * to the one constant object, and CTOD alone adjusts the result.
 */
#include "xbase/dbf_date.h"

#include <cmath>

#include "rtl/datetime.h"
#include "util/environment.h"
#include "xbase/xb_globals.h"

namespace vantrel {

namespace {

// Serials of 0001-01-01 and 9999-12-31.
constexpr int64_t kFirstSerial = -693593;
constexpr int64_t kLastSerial = 2958465;

const TxbDBFDate gDate;

bool SerialInRange(int64_t serial) { return serial >= kFirstSerial && serial <= kLastSerial; }

}  // namespace

const TxbDBFDate& DBFDATE = gDate;

int32_t TxbDBFDate::Date() const { return static_cast<int32_t>(std::floor(NOW())) + JulianOffset; }

// The second +7 and %7 keep the remainder positive for days before 1899-12-30: serial -1 gives -1,
// then 6, a Friday.
int32_t TxbDBFDate::DOW(int32_t Jul) const {
  if (Jul < 1) return 0;
  const int64_t serial = static_cast<int64_t>(Jul) - JulianOffset;
  const int64_t m = ((serial % 7) + 7) % 7;  // serial 0 was a Saturday
  return m == 0 ? 7 : static_cast<int32_t>(m);
}

void TxbDBFDate::Jul2MDY(int32_t Jul, uint16_t& Month, uint16_t& Day, uint16_t& Year) const {
  const int64_t serial = static_cast<int64_t>(Jul) - JulianOffset;
  // All three fields become 0 for a day outside years 1-9999, which includes the empty date 0 and
  // the invalid value -1.
  if (!SerialInRange(serial)) {
    Month = Day = Year = 0;
    return;
  }
  int y, m, d;
  DecodeDate(static_cast<TDateTime>(serial), y, m, d);
  Month = static_cast<uint16_t>(m);
  Day = static_cast<uint16_t>(d);
  Year = static_cast<uint16_t>(y);
}

int32_t TxbDBFDate::MDY2Jul(uint16_t Month, uint16_t Day, uint16_t Year) const {
  TDateTime dt;
  if (!TryEncodeDate(Year, Month, Day, dt)) return XBDATEJULINV;
  return static_cast<int32_t>(dt) + JulianOffset;
}

std::string TxbDBFDate::DTOS(int32_t Jul) const {
  const int64_t serial = static_cast<int64_t>(Jul) - JulianOffset;
  if (Jul < 1 || !SerialInRange(serial)) return std::string(8, ' ');
  int y, m, d;
  DecodeDate(static_cast<TDateTime>(serial), y, m, d);
  char buf[16];
  snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, d);
  return buf;
}

// The missing Ys are inserted at the first Y until "YYYY" appears, so "MM/DD/YY" becomes
// "MM/DD/YYYY". A layout with no Y gets all four in front.
std::string TxbDBFDate::DateLayout() const {
  std::string fmt = DefaultFormatSettings().ShortDateFormat;
  for (char& c : fmt)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (ForceCentury) {
    const size_t p = fmt.find('Y');
    const size_t at = p == std::string::npos ? 0 : p;
    while (fmt.find("YYYY") == std::string::npos) fmt.insert(at, 1, 'Y');
  }
  return fmt;
}

std::string TxbDBFDate::DTOC(int32_t Jul) const {
  const std::string fmt = DateLayout();
  const int64_t serial = static_cast<int64_t>(Jul) - JulianOffset;
  if (Jul <= 0 || !SerialInRange(serial)) return std::string(fmt.size(), ' ');
  return FormatDateTime(fmt, static_cast<TDateTime>(serial), DefaultFormatSettings());
}

int32_t TxbDBFDate::CTOD(const std::string& S) const {
  if (S == "00000000") return 0;
  size_t e = S.size();
  while (e > 0 && S[e - 1] == ' ') --e;
  if (e == 0) return 0;
  const std::string t = S.substr(0, e);
  // Eight digits are tried as yyyymmdd before the locale's layout: "20000101" is serial 36526, so
  // day 2451545, while "20240230" gives XBDATEJULINV and never reaches TextToDate.
  bool digits = t.size() == 8;
  for (size_t i = 0; digits && i < 8; ++i) digits = t[i] >= '0' && t[i] <= '9';
  if (digits) {
    const int y = std::stoi(t.substr(0, 4)), m = std::stoi(t.substr(4, 2)), d = std::stoi(t.substr(6, 2));
    TDateTime dt;
    if (!TryEncodeDate(y, m, d, dt)) return XBDATEJULINV;
    return static_cast<int32_t>(dt) + JulianOffset;
  }
  const TDateTime dt = TextToDate(t, DefaultFormatSettings());
  return static_cast<int32_t>(std::trunc(dt)) + JulianOffset;
}

// Reads just the first eight characters and ignores what follows them. The digit check comes
// first, so std::stoi cannot throw.
int32_t TxbDBFDate::DBLoad(const std::string& S) const {
  if (S.size() < 8) return 0;
  for (size_t i = 0; i < 8; ++i)
    if (S[i] < '0' || S[i] > '9') return 0;
  TDateTime dt;
  if (!TryEncodeDate(std::stoi(S.substr(0, 4)), std::stoi(S.substr(4, 2)), std::stoi(S.substr(6, 2)), dt)) return 0;
  return static_cast<int32_t>(dt);
}

int32_t CTOD(const std::string& S) {
  const int32_t j = DBFDATE.CTOD(S);
  return (j < 1 && j != XBDATEJULINV) ? 0 : j;
}
int32_t CURDATE() { return DBFDATE.Date(); }
std::string DTOC(int32_t Jul) { return DBFDATE.DTOC(Jul); }
std::string DTOS(int32_t Jul) { return DBFDATE.DTOS(Jul); }

}  // namespace vantrel
