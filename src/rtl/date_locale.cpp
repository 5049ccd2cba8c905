/*
 * Takes the short date layout from the locale named by the environment and reads numeric dates in
 * it. The locale's POSIX date format is translated once into pattern letters plus a separator and
 * cached for the process. The parser uses just two things from its settings: the order of the day,
 * month and year letters, and the separator character.
 */
#include "rtl/date_locale.h"

#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <ctime>
#include <string>

#include "rtl/exceptions.h"

namespace vantrel {

// The first character that is no letter, digit or blank becomes the separator, and each repeat of
// it is written as '/'. "%d.%m.%Y" gives "dd/mm/yyyy" with '.'.
void DateLayoutFromPosix(std::string_view posix, std::string& layout, char& separator) {
  std::string out;
  char sep = 0;
  for (size_t i = 0; i < posix.size(); ++i) {
    const char c = posix[i];
    if (c == '%' && i + 1 < posix.size()) {
      char f = posix[++i];
      // E and O only ask for alternative forms of the same field, so the letter after them
      // decides.
      if ((f == 'E' || f == 'O') && i + 1 < posix.size()) f = posix[++i];
      switch (f) {
        case 'd': out += "dd"; break;
        case 'e': out += "d"; break;
        case 'm': out += "mm"; break;
        case 'y': out += "yy"; break;
        case 'Y': out += "yyyy"; break;
        case 'b':
        case 'h': out += "mmm"; break;
        case 'B': out += "mmmm"; break;
        case 'D': out += "mm/dd/yy"; if (!sep) sep = '/'; break;
        case 'F': out += "yyyy-mm-dd"; if (!sep) sep = '-'; break;
        default: break;
      }
      continue;
    }
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != ' ' && !sep) sep = c;
    out += (c == sep) ? '/' : c;
  }
  if (out.empty()) out = "mm/dd/yy";
  layout = out;
  separator = sep ? sep : '/';
}

const TFormatSettings& LocaleDateSettings() {
  static const TFormatSettings settings = [] {
    TFormatSettings s = DefaultFormatSettings();
    std::string posix = "%m/%d/%y";
    locale_t loc = newlocale(LC_TIME_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc) loc = newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(nullptr));
    if (loc) {
      const char* f = nl_langinfo_l(D_FMT, loc);
      // The text belongs to the locale object, so it is copied before freelocale.
      if (f && *f) posix = f;
      freelocale(loc);
    }
    DateLayoutFromPosix(posix, s.ShortDateFormat, s.DateSeparator);
    return s;
  }();
  return settings;
}

namespace {

// Order of day, month and year in a layout: 'd', 'm', 'y' as they appear.
std::string FieldOrder(std::string_view layout) {
  std::string order;
  for (char c : layout) {
    const char l = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if ((l == 'd' || l == 'm' || l == 'y') && order.find(l) == std::string::npos) order += l;
  }
  // A layout lacking one of the three letters can't place three numbers, so the order falls back
  // to "mdy".
  if (order.size() != 3) order = "mdy";
  return order;
}

}  // namespace

bool TryStrToDate(std::string_view text, TDateTime& result, const TFormatSettings& settings) {
  size_t b = 0, e = text.size();
  while (b < e && text[b] == ' ') ++b;
  while (e > b && text[e - 1] == ' ') --e;
  text = text.substr(b, e - b);
  if (text.empty()) return false;
  int values[3] = {0, 0, 0};
  int digits[3] = {0, 0, 0};
  int count = 0;
  size_t i = 0;
  while (true) {
    // Reached only when a separator followed the third number.
    if (count == 3) return false;
    int v = 0, n = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
      // Nine digits always fit an int; a tenth could overflow it.
      if (n >= 9) return false;
      v = v * 10 + (text[i] - '0');
      ++n;
      ++i;
    }
    if (n == 0) return false;
    values[count] = v;
    digits[count] = n;
    ++count;
    if (i == text.size()) break;
    if (text[i] != settings.DateSeparator) return false;
    ++i;
  }
  if (count < 2) return false;
  const std::string order = FieldOrder(settings.ShortDateFormat);
  int year = 0, month = 0, day = 0;
  // Stays 4 for two-number dates, so the current year skips the century step below.
  int yearDigits = 4;
  if (count == 3) {
    for (int k = 0; k < 3; ++k) {
      if (order[k] == 'd') day = values[k];
      if (order[k] == 'm') month = values[k];
      if (order[k] == 'y') { year = values[k]; yearDigits = digits[k]; }
    }
  } else {
    // Dropping the year letter leaves the order of the two numbers: "ymd" reads 3/4 as March 4.
    std::string md;
    for (char c : order) if (c != 'y') md += c;
    for (int k = 0; k < 2; ++k) {
      if (md[k] == 'd') day = values[k];
      else month = values[k];
    }
    const time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    year = t.tm_year + 1900;
  }
  // Goes by digits typed as well as value: "49" is 2049 and "50" is 1950, while "0049" stays year
  // 49.
  if (yearDigits <= 2 && year < 100) year += year < 50 ? 2000 : 1900;
  TDateTime dt;
  if (!TryEncodeDate(year, month, day, dt)) return false;
  result = dt;
  return true;
}

TDateTime StrToDate(std::string_view text, const TFormatSettings& settings) {
  TDateTime dt;
  if (!TryStrToDate(text, dt, settings)) throw EConvertError("\"" + std::string(text) + "\" is not a valid date");
  return dt;
}

}  // namespace vantrel
