/*
 * Parses INI text once into a list of sections held in memory, then answers lookups by linear
 * search over that list. The constructor and FromText both feed Parse, which records a section
 * twice: as trimmed lines, and as key and value pairs. Find is the one search over the pairs, and
 * the value readers build on its result. Nothing is written back, and later changes on disk are
 * not seen.
 */
#include "rtl/ini_file.h"

#include <fstream>
#include <sstream>

#include "rtl/line_break_style.h"
#include "rtl/object.h"

namespace vantrel {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

TIniFile::TIniFile(const std::string& FileName) : FFileName(FileName) {
  std::ifstream f(FileName, std::ios::binary);
  if (!f) return;
  std::stringstream ss;
  ss << f.rdbuf();
  Parse(ss.str());
}

TIniFile TIniFile::FromText(std::string_view Text) {
  TIniFile ini;
  ini.Parse(Text);
  return ini;
}

void TIniFile::Parse(std::string_view Text) {
  TSection* current = nullptr;
  // A file saved with a UTF-8 byte order mark: the mark is not part of its
  // first line.
  if (Text.starts_with(kUtf8Bom)) Text.remove_prefix(kUtf8Bom.size());
  // Lines end in LF, CR LF or CR, as a string list reads them.
  for (std::string_view raw : SplitLines(Text)) {
    const std::string_view line = TrimBlanks(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // Without a closing bracket the rest of the line is the name: "[abc" and "[abc]" both give
      // abc.
      const std::string_view name = TrimBlanks(line.substr(1, close == std::string_view::npos ? line.size() - 1 : close - 1));
      current = nullptr;
      // A repeated header, even in another case, resumes the section already stored, so names in
      // FSections stay unique.
      for (TSection& s : FSections)
        if (SameTextAscii(s.Name, name)) current = &s;
      if (current == nullptr) {
        FSections.push_back({std::string(name), {}, {}});
        // Taken after the push_back, since growing the vector can move the sections and leave
        // older pointers dangling.
        current = &FSections.back();
      }
      continue;
    }
    // Stored before the key checks, so a repeated key stays in Lines even though Values drops it.
    if (current != nullptr) current->Lines.emplace_back(line);
    const size_t eq = line.find('=');
    if (current == nullptr || eq == std::string_view::npos) continue;
    const std::string_view key = TrimBlanks(line.substr(0, eq));
    if (key.empty()) continue;
    bool seen = false;
    for (const auto& kv : current->Values) seen = seen || SameTextAscii(kv.first, key);
    // The first "=" splits and the first key wins: "a=b=c" followed by "A=d" leaves one pair, a
    // with b=c.
    if (!seen) current->Values.emplace_back(std::string(key), std::string(TrimBlanks(line.substr(eq + 1))));
  }
}

// The pointer leads into FSections, so it must not outlive this object. A key with an empty value
// gives a non-null pointer: ReadString then returns the empty text, while ReadInteger returns
// Default.
const std::string* TIniFile::Find(std::string_view Section, std::string_view Ident) const {
  for (const TSection& s : FSections) {
    if (!SameTextAscii(s.Name, Section)) continue;
    for (const auto& kv : s.Values)
      if (SameTextAscii(kv.first, Ident)) return &kv.second;
  }
  return nullptr;
}

std::vector<std::string> TIniFile::ReadSectionLines(std::string_view Section) const {
  std::vector<std::string> out;
  for (const TSection& s : FSections)
    if (SameTextAscii(s.Name, Section)) out.insert(out.end(), s.Lines.begin(), s.Lines.end());
  return out;
}

bool TIniFile::SectionExists(std::string_view Section) const {
  for (const TSection& s : FSections)
    if (SameTextAscii(s.Name, Section)) return true;
  return false;
}

bool TIniFile::ValueExists(std::string_view Section, std::string_view Ident) const {
  return Find(Section, Ident) != nullptr;
}

std::string TIniFile::ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const {
  const std::string* v = Find(Section, Ident);
  return v != nullptr ? *v : std::string(Default);
}

int32_t TIniFile::ReadInteger(std::string_view Section, std::string_view Ident, int32_t Default) const {
  const std::string* v = Find(Section, Ident);
  if (v == nullptr || v->empty()) return Default;
  std::string_view s = *v;
  bool negative = false;
  if (s[0] == '-' || s[0] == '+') {
    negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s[0] == '$') {
    base = 16;
    s.remove_prefix(1);
  }
  if (s.empty()) return Default;
  int64_t value = 0;
  for (char c : s) {
    int d;
    if (c >= '0' && c <= '9')
      d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      d = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      d = c - 'A' + 10;
    else
      return Default;
    value = value * base + d;
    // Checked after each digit, so value is at most 2^32 before the next multiplication and cannot
    // overflow int64_t.
    if (value > (int64_t{1} << 32)) return Default;
  }
  if (negative) value = -value;
  if (base == 10 && (value < INT32_MIN || value > INT32_MAX)) return Default;
  if (base == 16) {
    if (value > UINT32_MAX) return Default;
    // Hexadecimal may use all 32 bits and wraps to signed: $FFFFFFFF is 4294967295 and returns -1.
    return static_cast<int32_t>(static_cast<uint32_t>(value));
  }
  return static_cast<int32_t>(value);
}

}  // namespace vantrel
