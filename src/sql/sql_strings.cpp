/*
 * Supplies the text, file and date helpers that the statements and the tokenizer build on. The
 * searches return positions from 1 with 0 for "not found", while the string views inside count
 * from 0, which explains the steps of one in either direction. The file routines raise EInOutError
 * with the system's message. The week number is put together from the smaller date routines: year,
 * first day, start of week and days apart. No state is kept between calls.
 */
#include "sql/sql_strings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/paths.h"

namespace vantrel::sql {

int32_t PosStr(std::string_view find, std::string_view source, int32_t start) {
  if (find.empty() || start < 1 || static_cast<std::size_t>(start) > source.size()) return 0;
  // Searching for b in abcb from position 3 starts at offset 2, finds offset 3 and returns 4.
  std::size_t at = source.find(find, static_cast<std::size_t>(start) - 1);
  return at == std::string_view::npos ? 0 : static_cast<int32_t>(at + 1);
}

int32_t PosText(std::string_view find, std::string_view source, int32_t start) {
  return PosStr(find, source, start);
}

bool Contains(std::string_view value, std::string_view list) {
  int32_t p = PosText(value, list, 1);
  if (p == 0) return false;
  const int32_t len = static_cast<int32_t>(list.size());
  // e is the position just after the value. For b in the list "a, b ,c" p is 4 and e is 5:
  // skipping blanks to the left reaches the comma at 2, to the right the comma at 6, so b is a
  // whole element.
  const int32_t e = p + static_cast<int32_t>(value.size());
  // A quote directly before the value also counts as a border, so elements may be written in
  // quotes. The same holds for a quote directly after it, below.
  if (p > 1 && list[p - 2] != '\'') {
    int32_t i = p - 1;
    while (i >= 1 && list[i - 1] == ' ') --i;
    if (i >= 1 && list[i - 1] != ',') return false;
  }
  if (e > len) return true;
  if (list[e - 1] == '\'') return true;
  int32_t i = e;
  while (i <= len && list[i - 1] == ' ') ++i;
  if (i > len) return true;
  return list[i - 1] == ',';
}

namespace {

// The error code is passed in because errno can change before the message is built. The callers
// that close the file first save errno before doing so.
[[noreturn]] void RaiseFileError(const std::string& what, const std::string& name, int err) {
  throw EInOutError(what + " " + name + ": " + std::strerror(err));
}

}  // namespace

void SaveString(const std::string& file_name, std::string_view text) {
  if (!UsableFileName(file_name)) RaiseFileError("Unable to create file", file_name, ENOENT);
  int fd = ::open(file_name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) RaiseFileError("Unable to create file", file_name, errno);
  const char* p = text.data();
  std::size_t left = text.size();
  // write may take fewer bytes than asked for, so the loop goes on with the rest. A call
  // interrupted by a signal is simply repeated.
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      RaiseFileError("Unable to write file", file_name, err);
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  // Some file systems report a failed write only at close, so its result is checked as well.
  if (::close(fd) != 0) RaiseFileError("Unable to write file", file_name, errno);
}

std::string LoadString(const std::string& file_name) {
  if (!UsableFileName(file_name)) RaiseFileError("Unable to open file", file_name, ENOENT);
  int fd = ::open(file_name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) RaiseFileError("Unable to open file", file_name, errno);
  std::string out;
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      RaiseFileError("Unable to read file", file_name, err);
    }
    // A read of 0 bytes is the end of the file; a short read is not, and the loop goes on.
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return out;
}

namespace {

// Codes of 'A' (65) .. 'z' (122).
constexpr uint8_t kSoundexCodes[58] = {
    // A  B  C  D  E  F  G  H  I  J  K  L  M  N  O  P  Q  R  S  T  U  V  W  X  Y  Z
    0, 1, 2, 3, 0, 1, 2, 0, 0, 2, 2, 4, 5, 5, 0, 1, 2, 6, 2, 3, 0, 1, 0, 2, 0, 2,
    // [ \ ] ^ _ `
    0, 0, 0, 0, 0, 0,
    // a  b  c  d  e  f  g  h  i  j  k  l  m  n  o  p  q  r  s  t  u  v  w  x  y  z
    0, 1, 2, 3, 0, 1, 2, 0, 0, 2, 2, 4, 5, 5, 0, 1, 2, 6, 2, 3, 0, 1, 0, 2, 0, 2};

}  // namespace

int32_t Soundex(std::string_view text) {
  std::size_t n = text.find('\0');
  if (n == std::string_view::npos) n = text.size();
  if (n == 0) return 0;
  unsigned char first = static_cast<unsigned char>(text[0]);
  if (first >= 'a' && first <= 'z') first = static_cast<unsigned char>(first - 32);
  // The result starts with the character's own byte code. Robert gives 82 for R, then 26 for b,
  // 156 * 6 for r and 936 * 3 for t, which makes 3852.
  int32_t result = first;
  int32_t mult = 26;
  int last = 0;
  // The scan counter is 8 bits wide.
  const std::size_t scanned = (n - 1) % 256;
  for (std::size_t i = 1; i <= scanned; ++i) {
    unsigned char ch = static_cast<unsigned char>(text[i]);
    if (ch < 'A' || ch > 'z') continue;
    int c = kSoundexCodes[ch - 'A'];
    // Letters with code 0 are skipped without resetting last, so two letters of equal code with a
    // vowel between them count once.
    if (c == 0 || c == last) continue;
    result += mult * c;
    if (mult == 936) break;
    mult *= 6;
    last = c;
  }
  return result;
}

void ListSections(std::string_view source, std::vector<std::string>& list) {
  list.clear();
  std::size_t p = 0;
  for (;;) {
    // The name runs to the first closing bracket, even over another opening one. A bracket that is
    // not closed ends the list.
    std::size_t open = source.find('[', p);
    if (open == std::string_view::npos) return;
    std::size_t close = source.find(']', open);
    if (close == std::string_view::npos) return;
    list.emplace_back(source.substr(open + 1, close - open - 1));
    p = close;
  }
}

// The result is a view into the same bytes, so the text behind it must outlive it. A text of
// blanks alone gives an empty view.
std::string_view TrimControl(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 32) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32) --e;
  return s.substr(b, e - b);
}

std::string GetSection(std::string_view source, std::string_view name) {
  std::string head;
  head.reserve(name.size() + 2);
  head += '[';
  head += name;
  head += ']';
  std::size_t at = source.find(head);
  if (at == std::string_view::npos) return {};
  std::size_t body = at + head.size();
  // The body ends at the next opening bracket wherever it stands, so a value cannot contain one.
  // For section a, the text "[a] x=1 [b] y" gives x=1.
  std::size_t end = source.find('[', body);
  if (end == std::string_view::npos) end = source.size();
  return std::string(TrimControl(source.substr(body, end - body)));
}

// For 2024 g is 11, c 21, x 3, z 1, d 2517 and e 19. That makes n 25, which moves to 31 and gives
// 31 March. For 2025 e is 0 and n goes from 44 to 51, which is 20 April.
TDateTime Easter(int32_t year) {
  const int64_t y = year;
  const int64_t g = y % 19 + 1;
  const int64_t c = y / 100 + 1;
  const int64_t x = (3 * c) / 4 - 12;
  const int64_t z = (8 * c + 5) / 25 - 5;
  const int64_t d = (5 * y) / 4 - x - 10;
  int64_t e = (11 * g + 20 + z - x) % 30;
  // The remainder of a negative number is negative in C++, so it is brought back into 0 to 29.
  if (e < 0) e += 30;
  if ((e == 25 && g > 11) || e == 24) ++e;
  int64_t n = 44 - e;
  if (n < 21) n += 30;
  // Moves n on to the next Sunday by 1 to 7 days, so a full moon on a Sunday gives the Sunday
  // after. n counts days from the start of March, so values above 31 fall in April.
  n = n + 7 - ((d + n) % 7);
  const int y16 = static_cast<uint16_t>(year);
  if (n > 31) return EncodeDate(y16, 4, static_cast<int>(n - 31));
  return EncodeDate(y16, 3, static_cast<int>(n));
}

std::string DateToSQLString(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  // Keeps the year to four digits, so the text is ten characters long and SQLStringToDate finds
  // each part at its fixed place.
  if (y < 1 || y > 9999) throw EConvertError("Invalid argument to date encode");
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.4d-%.2d-%.2d", y, m, d);
  return buf;
}

namespace {

bool ReadPart(std::string_view text, std::size_t from, std::size_t count, int32_t& out) {
  // substr raises when its start lies beyond the text, so a text that is too short is refused
  // first.
  if (from >= text.size()) return false;
  return TryStrToInt(text.substr(from, count), out);
}

}  // namespace

TDateTime SQLStringToDate(std::string_view text) {
  int32_t y, m, d;
  // Only the three parts are read and the characters between them are not checked, so 2024/03/31
  // is accepted like 2024-03-31.
  if (!ReadPart(text, 0, 4, y) || !ReadPart(text, 5, 2, m) || !ReadPart(text, 8, 2, d)) return 0;
  TDateTime r;
  if (!TryEncodeDate(static_cast<uint16_t>(y), static_cast<uint16_t>(m), static_cast<uint16_t>(d), r)) return 0;
  return r;
}

int32_t Date2Year(TDateTime date) {
  int y, m, d;
  DecodeDate(date, y, m, d);
  return y;
}

TDateTime GetFirstDayOfYear(uint16_t year) { return EncodeDate(year, 1, 1); }

// DayOfWeek is 1 for Sunday and 7 for Saturday, so a Sunday stays as it is and a Saturday goes
// back six days.
TDateTime StartOfWeek(TDateTime date) { return date - DayOfWeek(date) + 1; }

int32_t DaysApart(TDateTime a, TDateTime b) {
  // Each date loses its time of day before the subtraction, so 23:00 to 01:00 of the next day
  // counts as one day.
  return static_cast<int32_t>(std::trunc(b)) - static_cast<int32_t>(std::trunc(a));
}

// Week 2 begins on the first Sunday after the week of 1 January. In 2024 that is 7 January: 10
// January gives 0 / 7 + 2 = 2, and 14 January gives 7 / 7 + 2 = 3.
int32_t Date2WeekNo(TDateTime date) {
  TDateTime first = GetFirstDayOfYear(static_cast<uint16_t>(Date2Year(date)));
  TDateTime second_sunday = StartOfWeek(first) + 7;
  if (date < second_sunday) return 1;
  return DaysApart(second_sunday, StartOfWeek(date)) / 7 + 2;
}

std::string AsciiLower(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

std::string AsciiUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

}  // namespace vantrel::sql
