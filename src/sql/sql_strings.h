// Plain routines of the text-file SQL engine: substring search, comma-list
// membership, whole-file text save and load, the numeric Soundex code,
// INI-like sections, the date of Easter, the engine's year-month-day date
// text and Sunday-based week arithmetic.  Texts are byte strings; positions
// count from 1.  Dates are TDateTime values (days since 1899-12-30).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/object.h"

namespace vantrel::sql {

// Position of the first occurrence of FIND in SOURCE at or after START; 0
// when FIND is empty, START is below 1 or beyond SOURCE, or it does not occur.
int32_t PosStr(std::string_view find, std::string_view source, int32_t start = 1);
// The same search (case-sensitive as well).
int32_t PosText(std::string_view find, std::string_view source, int32_t start = 1);
// Whether VALUE stands as a whole element of the comma list LIST.  Only the
// first occurrence of VALUE in LIST is examined.
bool Contains(std::string_view value, std::string_view list);

// Writes TEXT's bytes exactly (an existing file is truncated); raises
// EInOutError when the file cannot be written.
void SaveString(const std::string& file_name, std::string_view text);
// The whole file's bytes; raises EInOutError when it cannot be read.
std::string LoadString(const std::string& file_name);

// The numeric Soundex code: the first character's code plus up to three
// letter codes weighted 26, 156 and 936.  0 for the empty text.
int32_t Soundex(std::string_view text);

// The names between "[" and "]" in order (LIST is cleared first).
void ListSections(std::string_view source, std::vector<std::string>& list);
// The trimmed body of the first section "[NAME]"; '' when there is none.
std::string GetSection(std::string_view source, std::string_view name);

// Easter Sunday of YEAR (Gregorian); EConvertError "Invalid argument to
// date encode" when the date cannot be built.
TDateTime Easter(int32_t year);
// "yyyy-mm-dd" of the date's calendar day.
std::string DateToSQLString(TDateTime date);
// The date of characters 1-4, 6-7 and 9-10 of TEXT; 0 when a part is not an
// integer or the date does not exist.
TDateTime SQLStringToDate(std::string_view text);
int32_t Date2Year(TDateTime date);
TDateTime GetFirstDayOfYear(uint16_t year);
// The Sunday on or before DATE, time of day kept.
TDateTime StartOfWeek(TDateTime date);
// trunc(b) - trunc(a).
int32_t DaysApart(TDateTime a, TDateTime b);
// Week number with Sunday-based weeks; week 1 holds 1 January.
int32_t Date2WeekNo(TDateTime date);

// Byte helpers shared by the engine (ASCII letters only; SameTextAscii is
// the run-time layer's).
std::string AsciiLower(std::string_view s);
std::string AsciiUpper(std::string_view s);
// TEXT without characters of code 32 and below at both ends.
std::string_view TrimControl(std::string_view s);

}  // namespace vantrel::sql
