#include "rtl/ini_document.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "rtl/atomic_file.h"
#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/line_break_style.h"
#include "rtl/object.h"
#include "rtl/paths.h"

namespace vantrel {

namespace {

constexpr std::size_t npos = std::string::npos;

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool HasAny(std::string_view s, std::string_view chars) { return s.find_first_of(chars) != std::string_view::npos; }

}  // namespace

EIniLine ClassifyIniLine(std::string_view Line, std::string_view* Name, std::string_view* Value) {
  const std::string_view t = Trim(Line);
  if (t.empty()) return EIniLine::Blank;
  if (t.front() == ';' || t.front() == '#') return EIniLine::Comment;
  if (t.front() == '[') {
    const std::size_t close = t.find(']');
    if (close == npos) return EIniLine::Other;
    if (Name) *Name = Trim(t.substr(1, close - 1));
    return EIniLine::Section;
  }
  const std::size_t eq = t.find('=');
  if (eq == npos) return EIniLine::Other;
  if (Name) *Name = Trim(t.substr(0, eq));
  if (Value) *Value = Trim(t.substr(eq + 1));
  return EIniLine::Key;
}

TIniDocument::TIniDocument(std::string FileName) : FFileName(std::move(FileName)) {
  if (!UsableFileName(FFileName)) return;  // names no file: starts empty, as a missing one does
  // A file that is there but cannot be read is no empty file: its lines
  // are unknown, and writing the document out would replace them.
  if (const int fd = ::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
    ::close(fd);
  } else {
    if (errno != ENOENT && errno != ENOTDIR) FReadError = "Unable to read file " + FFileName + ": " + std::strerror(errno);
    return;
  }
  std::ifstream in(FFileName, std::ios::binary);
  if (!in) return;
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) {
    FReadError = "Unable to read file " + FFileName;
    return;
  }
  const std::string text = all.str();
  // A UTF-8 byte order mark (as some editors save) is kept apart, and
  // written back with the lines.
  std::size_t pos = 0;
  if (std::string_view(text).starts_with(kUtf8Bom)) {
    FBom = true;
    pos = kUtf8Bom.size();
  }
  // Lines end in LF, CR LF or CR, as a string list reads them.
  const std::size_t lf = text.find('\n', pos);
  FCrLf = lf != std::string::npos && lf > pos && text[lf - 1] == '\r';
  for (std::string_view line : SplitLines(std::string_view(text).substr(pos))) FLines.emplace_back(line);
}

bool TIniDocument::Same(std::string_view A, std::string_view B) const {
  return FCaseSensitive ? A == B : SameTextAscii(A, B);
}

std::vector<TIniDocument::TSpan> TIniDocument::FindSections(std::string_view Section) const {
  std::vector<TSpan> spans;
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    std::string_view name;
    if (ClassifyIniLine(FLines[i], &name, nullptr) == EIniLine::Section && Same(name, Section)) {
      std::size_t end = i + 1;
      while (end < FLines.size() && ClassifyIniLine(FLines[end], nullptr, nullptr) != EIniLine::Section) ++end;
      spans.push_back(TSpan{i, end});
      i = end - 1;
    }
  }
  return spans;
}

std::size_t TIniDocument::FindKey(const std::vector<TSpan>& Spans, std::string_view Ident) const {
  for (const TSpan& s : Spans)
    for (std::size_t i = s.Header + 1; i < s.End; ++i) {
      std::string_view name;
      if (ClassifyIniLine(FLines[i], &name, nullptr) == EIniLine::Key && Same(name, Ident)) return i;
    }
  return npos;
}

std::string TIniDocument::ReadString(std::string_view Section, std::string_view Ident,
                                     std::string_view Default) const {
  const std::size_t k = FindKey(FindSections(Section), Ident);
  if (k == npos) return std::string(Default);
  std::string_view name, value;
  ClassifyIniLine(FLines[k], &name, &value);
  return std::string(value);
}

int32_t TIniDocument::ReadInteger(std::string_view Section, std::string_view Ident, int32_t Default) const {
  int32_t v;
  return TryStrToInt(ReadString(Section, Ident, ""), v) ? v : Default;
}

int64_t TIniDocument::ReadInt64(std::string_view Section, std::string_view Ident, int64_t Default) const {
  int64_t v;
  return TryStrToInt64(ReadString(Section, Ident, ""), v) ? v : Default;
}

bool TIniDocument::ReadBoolean(std::string_view Section, std::string_view Ident, bool Default) const {
  const std::string v = ReadString(Section, Ident, "");
  for (const char* t : {"1", "true", "yes", "on"})
    if (SameTextAscii(v, t)) return true;
  for (const char* f : {"0", "false", "no", "off"})
    if (SameTextAscii(v, f)) return false;
  return Default;
}

void TIniDocument::WriteString(std::string_view Section, std::string_view Ident, std::string_view Value) {
  // Only names that read back as written: a section is found by its
  // trimmed name, and a key line starting with ';', '#' or '[' would read
  // as a comment or a section header.
  if (HasAny(Section, "]\r\n") || Trim(Section) != Section) throw EArgumentException("Invalid INI section name");
  if (Ident.empty() || HasAny(Ident, "=\r\n") || Trim(Ident) != Ident || HasAny(Ident.substr(0, 1), ";#["))
    throw EArgumentException("Invalid INI key name");
  if (HasAny(Value, "\r\n")) throw EArgumentException("Invalid INI value");
  const std::string line = std::string(Ident) + "=" + std::string(Value);
  const std::vector<TSpan> spans = FindSections(Section);
  if (spans.empty()) {
    if (!FLines.empty() && !Trim(FLines.back()).empty()) FLines.emplace_back();
    FLines.push_back("[" + std::string(Section) + "]");
    FLines.push_back(line);
  } else {
    // The line a read finds; a new key goes into the first part of the
    // section, where every read looks.
    const std::size_t k = FindKey(spans, Ident);
    if (k != npos) {
      if (FLines[k] == line) return;
      FLines[k] = line;
    } else {
      const TSpan& s = spans.front();
      std::size_t after = s.Header;
      for (std::size_t i = s.Header + 1; i < s.End; ++i)
        if (ClassifyIniLine(FLines[i], nullptr, nullptr) == EIniLine::Key) after = i;
      FLines.insert(FLines.begin() + static_cast<std::ptrdiff_t>(after + 1), line);
    }
  }
  Changed();
}

void TIniDocument::WriteInteger(std::string_view Section, std::string_view Ident, int32_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}
void TIniDocument::WriteInt64(std::string_view Section, std::string_view Ident, int64_t Value) {
  WriteString(Section, Ident, IntToStr(Value));
}
void TIniDocument::WriteBoolean(std::string_view Section, std::string_view Ident, bool Value) {
  WriteString(Section, Ident, Value ? "1" : "0");
}

std::vector<std::string> TIniDocument::ReadSection(std::string_view Section) const {
  std::vector<std::string> r;
  for (const TSpan& s : FindSections(Section))
    for (std::size_t i = s.Header + 1; i < s.End; ++i) {
      std::string_view name;
      if (ClassifyIniLine(FLines[i], &name, nullptr) == EIniLine::Key) r.emplace_back(name);
    }
  return r;
}

// Each name once, as first written: the parts of a repeated section are
// one section.
std::vector<std::string> TIniDocument::ReadSections() const {
  std::vector<std::string> r;
  for (const std::string& l : FLines) {
    std::string_view name;
    if (ClassifyIniLine(l, &name, nullptr) != EIniLine::Section) continue;
    bool seen = false;
    for (const std::string& n : r) seen = seen || Same(n, name);
    if (!seen) r.emplace_back(name);
  }
  return r;
}

std::vector<std::string> TIniDocument::ReadSectionValues(std::string_view Section) const {
  std::vector<std::string> r;
  for (const TSpan& s : FindSections(Section))
    for (std::size_t i = s.Header + 1; i < s.End; ++i) {
      std::string_view name, value;
      if (ClassifyIniLine(FLines[i], &name, &value) == EIniLine::Key)
        r.push_back(std::string(name) + "=" + std::string(value));
    }
  return r;
}

std::vector<std::string> TIniDocument::ReadSectionRaw(std::string_view Section) const {
  std::vector<std::string> r;
  for (const TSpan& s : FindSections(Section))
    for (std::size_t i = s.Header + 1; i < s.End; ++i)
      if (!Trim(FLines[i]).empty()) r.push_back(FLines[i]);
  return r;
}

// Every part of the section goes, last first so that the earlier spans
// keep their places.
void TIniDocument::EraseSection(std::string_view Section) {
  const std::vector<TSpan> spans = FindSections(Section);
  if (spans.empty()) return;
  for (auto s = spans.rbegin(); s != spans.rend(); ++s)
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(s->Header), FLines.begin() + static_cast<std::ptrdiff_t>(s->End));
  Changed();
}

// Every line of the key goes: a later one would otherwise be read in place
// of the deleted value.
void TIniDocument::DeleteKey(std::string_view Section, std::string_view Ident) {
  bool deleted = false;
  for (std::size_t k; (k = FindKey(FindSections(Section), Ident)) != npos; deleted = true)
    FLines.erase(FLines.begin() + static_cast<std::ptrdiff_t>(k));
  if (deleted) Changed();
}

void TIniDocument::Changed() {
  FDirty = true;
  if (!FCacheUpdates) UpdateFile();
}

void TIniDocument::UpdateFile() {
  if (!FDirty) return;
  if (!FReadError.empty()) throw EInOutError(FReadError);
  std::string text(FBom ? kUtf8Bom : std::string_view{});
  for (const std::string& l : FLines) {
    text += l;
    text += FCrLf ? "\r\n" : "\n";
  }
  SaveFileAtomic(FFileName, text);
  FDirty = false;
}

}  // namespace vantrel
