// Locale-aware text routines over the locale the environment names (LC_ALL,
// LC_COLLATE / LC_CTYPE, LANG), opened once with newlocale (setlocale is
// never called).  Under the C and POSIX locales they equal the byte-wise
// routines.
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// Each byte through toupper_l / tolower_l.
std::string AnsiUpperCase(std::string_view s);
std::string AnsiLowerCase(std::string_view s);
// strcoll_l: negative, 0 or positive; the Text forms compare upper-cased
// copies.
int AnsiCompareStr(std::string_view a, std::string_view b);
int AnsiCompareText(std::string_view a, std::string_view b);
// The same on the named locale ("" = the environment's), for tests.
int AnsiCompareStrIn(const char* locale, std::string_view a, std::string_view b);

}  // namespace vantrel
