// Reading INI files: "[Section]" lines and "Key=Value" lines under them.
// Section and key names match whatever their case; blanks around names and
// values are dropped; lines starting with ';' or '#' are comments.  A
// missing key gives the default, and so does an integer that does not
// parse.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vantrel {

class TIniFile {
 public:
  // Reads FileName now; a file that cannot be read holds no sections.
  explicit TIniFile(const std::string& FileName);
  // Over the text of a file.
  static TIniFile FromText(std::string_view Text);

  const std::string& FileName() const { return FFileName; }
  bool SectionExists(std::string_view Section) const;
  bool ValueExists(std::string_view Section, std::string_view Ident) const;
  std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const;
  // A decimal integer (an optional sign, or "$" and hexadecimal digits) in
  // the 32-bit range, else Default.
  int32_t ReadInteger(std::string_view Section, std::string_view Ident, int32_t Default) const;
  // The section's lines as written (blanks around them dropped), lines
  // without "=" included, comments and blank lines left out; empty for a
  // missing section.
  std::vector<std::string> ReadSectionLines(std::string_view Section) const;

 private:
  TIniFile() = default;
  void Parse(std::string_view Text);
  const std::string* Find(std::string_view Section, std::string_view Ident) const;

  struct TSection {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Values;
    std::vector<std::string> Lines;
  };
  std::string FFileName;
  std::vector<TSection> FSections;
};

}  // namespace vantrel
