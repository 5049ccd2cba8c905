/*
 * Turns a data set into one XML packet: the field metadata first, then one ROW element per record,
 * built in a string and handed to the export file piece by piece. The names from XmlNames run
 * parallel to the field list, so metadata and row attributes use the same name for a field. Each
 * value passes from ValueText through AppendXmlAttributeText, which cuts and escapes it.
 * RecordGuard surrounds the walk over the records, and its Restore runs before the closing tags
 * are written.
 */
#include "documents/export/xml_export.h"

#include <unordered_set>

#include "data/dataset.h"
#include "data/fields.h"
#include "documents/export/export_file.h"
#include "rtl/charset.h"
#include "rtl/datetime.h"

namespace vantrel {

namespace {

// The length of VALUE's prefix up to its first zero byte and at most
// kXmlMaxValue bytes, without a UTF-8 character split at the end.  A byte
// that does not form UTF-8 counts as a character of its own.
std::size_t ValueLength(std::string_view Value) {
  // The zero byte is looked for first, so 300 bytes with a zero at index 10 count as 10 and skip
  // the walk below.
  const std::size_t zero = Value.find('\0');
  if (zero != std::string_view::npos) Value = Value.substr(0, zero);
  if (Value.size() <= kXmlMaxValue) return Value.size();
  std::size_t i = 0;
  while (i < kXmlMaxValue) {
    std::size_t size = 1;
    if (static_cast<unsigned char>(Value[i]) >= 0x80) {
      const Utf8Char c = DecodeUtf8Char(Value.substr(i));
      if (c.valid) size = c.size;
    }
    // A character that would cross the limit is left out whole: after 254 ASCII bytes a two-byte
    // character gives 254 + 2 > 255, and the result is 254.
    if (i + size > kXmlMaxValue) break;
    i += size;
  }
  return i;
}

// Writes the number in decimal: a TAB becomes reference 9, a stray byte 0xE9 reference 233.
void AppendCharRef(std::string& Out, unsigned V) {
  Out += "&#";
  Out += std::to_string(V);
  Out += ';';
}

// Bytes from 0x80 up are refused, so a two-byte UTF-8 letter turns into two underscores in
// XmlNames.
bool IsNameByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.';
}

// The fieldtype attribute's value and what follows it in a FIELD element.
void AppendFieldType(std::string& Out, const TField& Field) {
  // Each case brings its own quotes because the caller has written just the attribute name and the
  // equals sign; a type without a case still gets a quoted, empty value.
  switch (Field.DataType()) {
    case ftString:
      Out += "\"string\" WIDTH=\"" + std::to_string(Field.Size()) + "\"";
      break;
    case ftSmallint:
    case ftInteger:
    case ftWord: Out += "\"i4\""; break;
    case ftBoolean: Out += "\"boolean\""; break;
    case ftFloat:
    case ftBCD: Out += "\"r8\""; break;
    case ftCurrency: Out += "\"r8\" SUBTYPE=\"Money\""; break;
    case ftDate: Out += "\"date\""; break;
    case ftTime: Out += "\"time\""; break;
    case ftDateTime: Out += "\"datetime\""; break;
    case ftAutoInc: Out += "\"i4\" SUBTYPE=\"Autoinc\""; break;
    default: Out += "\"\""; break;
  }
  if (Field.Required()) Out += " required=\"true\"";
  if (Field.ReadOnly()) Out += " readonly=\"true\"";
}

// The value text of the field's current value ("" writes no attribute).
std::string ValueText(const TField& Field) {
  if (Field.IsNull()) return {};
  const TFormatSettings& fs = EnglishFormatSettings();
  switch (Field.DataType()) {
    case ftBoolean: {
      std::string t = Field.AsString();
      for (char& c : t)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      return t;
    }
    case ftDate: return FormatDateTime("yyyymmdd", Field.AsDateTime(), fs);
    case ftTime: return FormatDateTime("hhnnss", Field.AsDateTime(), fs);
    case ftDateTime: {
      const TDateTime dt = Field.AsDateTime();
      int h, n, s, ms;
      DecodeTime(dt, h, n, s, ms);
      // A time of exactly midnight is dropped: 5 March 2024 00:00 gives 20240305, while
      // 14:07:09.250 on that day gives 20240305T14:07:09250, the milliseconds directly behind the
      // seconds.
      if (h == 0 && n == 0 && s == 0 && ms == 0) return FormatDateTime("yyyymmdd", dt, fs);
      return FormatDateTime("yyyymmdd\"T\"hh\":\"nn\":\"sszzz", dt, fs);
    }
    default: return Field.AsString();
  }
}

// Disables the data set's controls and remembers its record; Restore (or,
// when an error leaves early, the destructor) goes back to that record
// while it still exists, frees the bookmark and enables the controls.
class RecordGuard {
 public:
  explicit RecordGuard(TDataSet& DataSet) : FDataSet(DataSet) {
    FDataSet.DisableControls();
    try {
      FBookmark = FDataSet.GetBookmark();
    } catch (...) {
      // No destructor runs for an object whose constructor threw, so the controls are enabled
      // again here.
      FDataSet.EnableControls();
      throw;
    }
  }
  ~RecordGuard() {
    if (FDone) return;
    // The error that ended the export is the one the caller sees.
    try {
      // Going back and releasing are tried separately, so a failed GotoBookmark still leads to
      // Release. Nothing may escape, as an exception leaving a destructor ends the program.
      GoBack();
    } catch (...) {
    }
    try {
      Release();
    } catch (...) {
    }
  }
  RecordGuard(const RecordGuard&) = delete;
  RecordGuard& operator=(const RecordGuard&) = delete;

  void Restore() {
    // Set before anything can throw, so the destructor does not free the bookmark and enable the
    // controls a second time.
    FDone = true;
    try {
      GoBack();
    } catch (...) {
      Release();
      throw;
    }
    Release();
  }

 private:
  void GoBack() {
    if (FBookmark.Block() && FDataSet.BookmarkValid(FBookmark)) FDataSet.GotoBookmark(FBookmark);
  }
  void Release() {
    FDataSet.FreeBookmark(FBookmark);
    FDataSet.EnableControls();
  }

  TDataSet& FDataSet;
  TBookmark FBookmark;
  bool FDone = false;
};

}  // namespace

void AppendXmlAttributeText(std::string& Out, std::string_view Value) {
  Value = Value.substr(0, ValueLength(Value));
  std::size_t i = 0;
  while (i < Value.size()) {
    const auto b = static_cast<unsigned char>(Value[i]);
    if (b >= 0x80) {
      const Utf8Char c = DecodeUtf8Char(Value.substr(i));
      if (c.valid) {
        // U+FFFE and U+FFFF are no XML characters: replaced as the control
        // characters are.
        if (c.code_point == 0xFFFE || c.code_point == 0xFFFF)
          Out.push_back('?');
        else
          Out.append(Value.data() + i, c.size);
        i += c.size;
      } else {
        AppendCharRef(Out, b);
        ++i;
      }
      continue;
    }
    switch (b) {
      case '&': Out += "&amp;"; break;
      case '<': Out += "&lt;"; break;
      case '>': Out += "&gt;"; break;
      case '"': Out += "&quot;"; break;
      case '\t':
      case '\n':
      case '\r': AppendCharRef(Out, b); break;
      default: Out.push_back(b < 0x20 ? '?' : static_cast<char>(b));
    }
    ++i;
  }
}

std::vector<std::string> XmlNames(const std::vector<std::string>& FieldNames) {
  std::vector<std::string> names;
  names.reserve(FieldNames.size());
  std::unordered_set<std::string> used;
  for (const std::string& field : FieldNames) {
    std::string name = field;
    for (char& c : name)
      if (!IsNameByte(static_cast<unsigned char>(c))) c = '_';
    if (name.empty() || (name[0] >= '0' && name[0] <= '9') || name[0] == '-' || name[0] == '.') name.insert(0, 1, '_');
    // The suffix is tested against the names already given, not the later ones: the fields A, A,
    // A_2 become A, A_2 and A_2_2.
    if (used.count(name)) {
      for (int n = 2;; ++n) {
        std::string candidate = name + "_" + std::to_string(n);
        if (!used.count(candidate)) {
          name = std::move(candidate);
          break;
        }
      }
    }
    used.insert(name);
    names.push_back(std::move(name));
  }
  return names;
}

void DataSetToXML(TDataSet& DataSet, const std::string& FileName) {
  // Declared before the guard, so on an error the guard is destroyed first and the data set is
  // back at its record before the file object goes.
  ExportFile file(FileName);
  const std::vector<TField*> fields(DataSet.Fields()->begin(), DataSet.Fields()->end());
  std::vector<std::string> fieldNames;
  fieldNames.reserve(fields.size());
  for (const TField* f : fields) fieldNames.push_back(f->FieldName());
  const std::vector<std::string> names = XmlNames(fieldNames);

  std::string out =
      "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out += "<FIELD attrname=\"" + names[i] + "\" fieldtype=";
    AppendFieldType(out, *fields[i]);
    out += "/>";
  }
  out += "</FIELDS><PARAMS DEFAULT_ORDER=\"1\" PRIMARY_KEY=\"1\" LCID=\"1033\"/></METADATA><ROWDATA>";
  file.Put(out);

  // Taken after the metadata is written: an error up to here has touched neither the record
  // position nor the controls.
  RecordGuard guard(DataSet);
  DataSet.First();
  while (!DataSet.Eof()) {
    out = "<ROW";
    for (std::size_t i = 0; i < fields.size(); ++i) {
      const std::string value = ValueText(*fields[i]);
      if (value.empty()) continue;
      // Remembers the length before the attribute, so that the name and the opening quote can be
      // taken back if the value turns out to have no text.
      const std::size_t mark = out.size();
      out += ' ';
      out += names[i];
      out += "=\"";
      const std::size_t start = out.size();
      AppendXmlAttributeText(out, value);
      if (out.size() == start) {
        out.resize(mark);  // nothing left once cut at a zero byte
        continue;
      }
      out += '"';
    }
    out += "/>";
    file.Put(out);
    DataSet.Next();
  }
  // Called here rather than left to the destructor, which would swallow an error in going back;
  // this way the caller gets it.
  guard.Restore();
  file.Put("</ROWDATA></DATAPACKET>");
  file.Close();
}

}  // namespace vantrel
