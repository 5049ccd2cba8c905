// An INI file kept as its list of lines, read once at creation and written
// back whole.  "[Name]" lines open sections; "Key=Value" lines are split at
// their first "=" and lose the blanks around key and value; lines starting
// with ';' or '#' are comments.  A UTF-8 byte order mark at the start is
// kept and written back, and so are CR LF line ends (when the first line
// has one).  Names compare ignoring ASCII case unless
// CaseSensitive is set.  A section whose header appears more than once is
// one section: reads take the first line of a key in any of its parts,
// a write changes that line (a new key goes into the first part), and
// EraseSection and DeleteKey remove every part and every line of the key.
// A write changes only the line it concerns: new keys
// go after the last key line of their section, new sections at the end
// after a blank line.  Writing out replaces the file atomically (a failure
// leaves the old file whole); with CacheUpdates False every change is
// written at once, otherwise at UpdateFile (and by the owner when it ends).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/object.h"

namespace vantrel {

class TIniDocument {
 public:
  // Reads FileName; a missing file starts empty.  So does one that is there
  // but cannot be read, and writing it out then raises EInOutError instead
  // of replacing what it holds.
  explicit TIniDocument(std::string FileName);

  const std::string& FileName() const { return FFileName; }
  bool CacheUpdates() const { return FCacheUpdates; }
  void SetCacheUpdates(bool V) { FCacheUpdates = V; }
  bool CaseSensitive() const { return FCaseSensitive; }
  void SetCaseSensitive(bool V) { FCaseSensitive = V; }
  bool Dirty() const { return FDirty; }

  std::string ReadString(std::string_view Section, std::string_view Ident, std::string_view Default) const;
  // A value that is no number (decimal, "$" or "0x" hexadecimal) gives Default.
  int32_t ReadInteger(std::string_view Section, std::string_view Ident, int32_t Default) const;
  int64_t ReadInt64(std::string_view Section, std::string_view Ident, int64_t Default) const;
  // 1/true/yes/on and 0/false/no/off in any case; anything else is Default.
  bool ReadBoolean(std::string_view Section, std::string_view Ident, bool Default) const;

  // A value holding CR or LF, a key holding "=", CR or LF (or empty, with
  // blanks around it, or starting with ';', '#' or '[') and a section name
  // holding "]", CR or LF (or with blanks around it) raise
  // EArgumentException before anything changes.
  void WriteString(std::string_view Section, std::string_view Ident, std::string_view Value);
  void WriteInteger(std::string_view Section, std::string_view Ident, int32_t Value);
  void WriteInt64(std::string_view Section, std::string_view Ident, int64_t Value);
  void WriteBoolean(std::string_view Section, std::string_view Ident, bool Value);

  std::vector<std::string> ReadSection(std::string_view Section) const;        // keys in file order
  std::vector<std::string> ReadSections() const;                               // section names
  std::vector<std::string> ReadSectionValues(std::string_view Section) const;  // "key=value"
  std::vector<std::string> ReadSectionRaw(std::string_view Section) const;     // non-blank lines as written
  void EraseSection(std::string_view Section);
  void DeleteKey(std::string_view Section, std::string_view Ident);
  // Writes the lines out when anything changed since the last write.
  void UpdateFile();

 private:
  struct TSpan {
    std::size_t Header;  // index of the "[...]" line
    std::size_t End;     // one past the section's last line
  };
  bool Same(std::string_view A, std::string_view B) const;
  // Every part of the section, in file order: a section whose header is
  // repeated further down is one section, read and written as one.
  std::vector<TSpan> FindSections(std::string_view Section) const;
  // Index of the first line of the key in Spans, or npos.
  std::size_t FindKey(const std::vector<TSpan>& Spans, std::string_view Ident) const;
  void Changed();

  std::string FFileName;
  std::vector<std::string> FLines;
  bool FCacheUpdates = false;
  bool FCaseSensitive = false;
  bool FDirty = false;
  bool FBom = false;  // the file began with a UTF-8 byte order mark
  bool FCrLf = false;  // its first line ended in CR LF: written back so
  std::string FReadError;  // the file is there but could not be read
};

// The parse of one line, shared with tests.
enum class EIniLine { Blank, Comment, Section, Key, Other };
EIniLine ClassifyIniLine(std::string_view Line, std::string_view* Name, std::string_view* Value);

}  // namespace vantrel
