// The short date layout of the process locale and the date parser that
// reads texts in it.
//
// LocaleDateSettings() is the run-time's default settings with the short
// date format and date separator taken once from the locale the environment
// names for dates (LC_ALL / LC_TIME / LANG, through newlocale and
// nl_langinfo_l; setlocale is never called).  The C locale gives "mm/dd/yy"
// and "/".
#pragma once

#include <string_view>

#include "rtl/datetime.h"

namespace vantrel {

const TFormatSettings& LocaleDateSettings();
// The locale's D_FMT ("%m/%d/%y") turned into the run-time's layout
// ("mm/dd/yy") and separator; exposed for tests.
void DateLayoutFromPosix(std::string_view posix, std::string& layout, char& separator);

// Reads a date of up to three numbers separated by the settings' date
// separator, in the order of the settings' short date format (day, month,
// year letters).  Two numbers are month and day (in layout order) of the
// current year.  A year below 100 gets the century: 00-49 are 2000-2049,
// 50-99 are 1950-1999.  Surrounding blanks are ignored.  False (result
// untouched) when the text is no such date.
bool TryStrToDate(std::string_view text, TDateTime& result,
                  const TFormatSettings& settings = LocaleDateSettings());
// As above; raises EConvertError "\"<text>\" is not a valid date".
TDateTime StrToDate(std::string_view text, const TFormatSettings& settings = LocaleDateSettings());

}  // namespace vantrel
