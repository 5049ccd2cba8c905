// xBase dates: Julian day numbers (0 the empty date, -1 an invalid one)
// and their texts.  Every date conversion of the engine goes through
// DBFDATE, made once and only read afterwards.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

class TxbDBFDate {
 public:
  // Added to a run-time day serial (days from 1899-12-30) gives the Julian day.
  int32_t JulianOffset = 2415019;
  bool ForceCentury = true;

  // Today's day number.
  int32_t Date() const;
  // 0 for Jul < 1; else 1 = Sunday ... 7 = Saturday.
  int32_t DOW(int32_t Jul) const;
  void Jul2MDY(int32_t Jul, uint16_t& Month, uint16_t& Day, uint16_t& Year) const;
  // XBDATEJULINV for fields that form no calendar date.
  int32_t MDY2Jul(uint16_t Month, uint16_t Day, uint16_t Year) const;
  // "yyyymmdd"; eight blanks for a day number below 1 or outside the years 1-9999.
  std::string DTOS(int32_t Jul) const;
  // The locale's short date with a four-digit year; blanks as wide as the
  // layout for an empty (or unrepresentable) date.
  std::string DTOC(int32_t Jul) const;
  // Blank text and "00000000" give 0; eight digits are yyyymmdd
  // (XBDATEJULINV when they form no date); other text is read in the
  // locale's short date layout (EConvertError when it is none).
  int32_t CTOD(const std::string& S) const;
  // "yyyymmdd" to the run-time day serial (no offset); 0 when invalid.
  int32_t DBLoad(const std::string& S) const;
  // The locale's short date layout widened to a four-digit year, upper-cased.
  std::string DateLayout() const;
};

extern const TxbDBFDate& DBFDATE;

// Plain forms over DBFDATE; CTOD gives 0 for any result below 1 except the
// invalid-date value, which it keeps.
int32_t CTOD(const std::string& S);
int32_t CURDATE();
std::string DTOC(int32_t Jul);
std::string DTOS(int32_t Jul);

}  // namespace vantrel
