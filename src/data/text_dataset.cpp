/*
 * Keeps a text file as an in-memory data set: the file is read whole on opening and written back
 * whole on closing. InternalOpen turns the text into rows of strings through the virtual
 * ParseRecords, builds the field definitions, and hands the rows over in FLoading while the base
 * class opens. Posts, deletes and added records only set FChanged; DoBeforeClose then lets
 * WriteBack collect the stored records and pass them through the virtual FormatRecords. FLineEnd
 * and the header members are filled while parsing and used again while formatting, so reading has
 * to come first. TSDFDataset swaps in the delimited parser and formatter and leaves this sequence
 * as it is.
 */
#include "data/text_dataset.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "data/db_messages.h"
#include "data/fields.h"
#include "rtl/atomic_file.h"
#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/line_break_style.h"
#include "rtl/paths.h"

namespace vantrel {

namespace {

// Line breaks do not count as blanks, so a value holding only a line break is not empty to
// TrimBlanks.
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result points into the caller's text, which must outlive it; SchemaFields copies names into
// a string for that reason.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}


// Whole file; false when it does not exist.
bool ReadWholeFile(const std::string& Name, std::string& Out) {
  // A name that UsableFileName turns down is reported like a missing file, which leaves the
  // decision to FFileMustExist.
  if (!UsableFileName(Name)) return false;
  std::ifstream in(Name, std::ios::binary);
  if (!in) {
    // errno has to be read before another call can change it. Only a missing file gives false: any
    // other failure raises, because an existing file taken for missing would open as empty and be
    // written over on closing.
    if (errno == ENOENT) return false;
    throw EInOutError("Cannot open file " + Name + ": " + std::strerror(errno));
  }
  // A folder opens, then fails its first read (the stream buffer throws).
  struct stat st {};
  if (::stat(Name.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
    throw EInOutError("Cannot open file " + Name + ": " + std::strerror(EISDIR));
  try {
    Out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } catch (const std::exception&) {
    // Turns an exception from the copy, a memory shortage included, into the bad state, so that
    // both kinds of failure reach the one check below.
    in.setstate(std::ios::badbit);
  }
  if (in.bad()) throw EInOutError("Cannot read file " + Name);
  return true;
}

// Name, or Name_1, Name_2 ... when the definitions hold it already.
std::string UniqueName(TFieldDefs* Defs, const std::string& Name) {
  std::string n = Name;
  // Each candidate starts from Name itself, so suffixes do not pile up: a third "A" becomes "A_2",
  // not "A_1_1".
  for (int k = 1; Defs->Find(n) != nullptr; ++k) n = Name + "_" + std::to_string(k);
  return n;
}

}  // namespace

// ---------------------------------------------------------------- delimited text

std::vector<std::vector<std::string>> ParseDelimitedText(const std::string& Text, char Delimiter,
                                                         std::string_view Source, std::string* LineEnd) {
  // One forward pass: i never moves back, and line follows it for the messages.
  std::vector<std::vector<std::string>> records;
  const std::size_t n = Text.size();
  std::size_t i = 0;
  int64_t line = 1;  // of position i, for the messages
  // The code after each call counts on this raising. After the unterminated-quote check, for
  // instance, Text[i] is read at once and would lie past the end.
  auto refuse = [&](const char* Message, int64_t AtLine) {
    DatabaseErrorFmtRaise(Message, {std::to_string(AtLine), Source});
  };
  // Steps past the line end at i (CR LF, LF or CR), counting it once.
  auto passLineEnd = [&] {
    if (Text[i] == '\r' && i + 1 < n && Text[i + 1] == '\n') ++i;
    ++i;
    ++line;
  };
  bool endSeen = false;
  // One turn makes one record, and a turn starts only while text is left. Empty text therefore
  // gives no records and a final line end adds none, while an empty line gives a record of one
  // empty value.
  while (i < n) {
    std::vector<std::string> rec;
    for (;;) {
      std::string val;
      if (i < n && Text[i] == '"') {
        // A quoted value runs to its closing quote, over delimiters and line
        // ends; "" inside it stands for one quote.
        const int64_t opened = line;
        ++i;
        for (;;) {
          // The line of the opening quote is reported, since line may have moved on to the end of
          // the text by now.
          if (i >= n) refuse(SUnterminatedQuote, opened);
          const char c = Text[i];
          if (c == '"') {
            if (i + 1 < n && Text[i + 1] == '"') {
              val += '"';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          if (c == '\0') refuse(SNulInText, line);
          if (c == '\r' || c == '\n') {
            // The line end is copied from the text as it stands, so CR LF inside a value stays two
            // characters although it counts as one line.
            const std::size_t from = i;
            passLineEnd();
            val.append(Text, from, i - from);
            continue;
          }
          val += c;
          ++i;
        }
        // Here i is just past the closing quote. With a comma as delimiter, "a",b goes on and "a"b
        // is refused; the end of the text is accepted too.
        if (i < n && Text[i] != Delimiter && Text[i] != '\r' && Text[i] != '\n') refuse(STextAfterQuote, line);
      } else {
        // Unquoted: up to the delimiter or the line end; a quote inside it is
        // an ordinary character.
        const std::size_t from = i;
        while (i < n && Text[i] != Delimiter && Text[i] != '\r' && Text[i] != '\n') {
          if (Text[i] == '\0') refuse(SNulInText, line);
          ++i;
        }
        val.assign(Text, from, i - from);
      }
      rec.push_back(std::move(val));
      // A delimiter is always followed by another value, even at the end of the text: a record
      // ending in "a," yields "a" and an empty value.
      if (i < n && Text[i] == Delimiter) {
        ++i;
        continue;
      }
      if (i < n) {
        const std::size_t from = i;
        passLineEnd();
        // Only the first record's line end is kept. A file that mixes LF and CR LF is thus written
        // back with one kind throughout, the one seen first.
        if (LineEnd && !endSeen) LineEnd->assign(Text, from, i - from);
        endSeen = true;
      }
      break;
    }
    records.push_back(std::move(rec));
  }
  return records;
}

std::string FormatDelimitedLine(const std::vector<std::string>& Values, char Delimiter) {
  // A record of one empty value is written as "" rather than as an empty
  // line, which other readers take for no record at all.
  if (Values.size() == 1 && Values[0].empty()) return "\"\"";
  std::string line;
  // This array has no closing zero, so its size must be passed to find_first_of.
  const char special[] = {Delimiter, '"', '\r', '\n'};
  for (std::size_t k = 0; k < Values.size(); ++k) {
    if (k) line += Delimiter;
    const std::string& v = Values[k];
    // Blanks alone do not call for quotes, because ParseDelimitedText does not trim and reads them
    // back unchanged. A value a"b comes out as "a""b".
    const bool quote = v.find_first_of(special, 0, sizeof special) != std::string::npos;
    if (!quote) {
      line += v;
      continue;
    }
    line += '"';
    for (char c : v) {
      if (c == '"') line += '"';
      line += c;
    }
    line += '"';
  }
  return line;
}

// ---------------------------------------------------------------- fixed format

TFixedFormatDataset::TFixedFormatDataset(TComponent* AOwner)
    : TCustomBufDataset(AOwner), FSchema(std::make_unique<TStringList>()) {}

// An exception must not leave a destructor, so an error while writing the file is dropped here. A
// caller who has to know of it calls Close first.
TFixedFormatDataset::~TFixedFormatDataset() {
  try {
    Close();
  } catch (...) {
  }
}

// Guards the settings that decide how the file is read and written: changed on an open data set,
// they would make the write-back follow other rules than the reading did.
void TFixedFormatDataset::CheckInactiveSetting() { CheckInactive(); }

void TFixedFormatDataset::SetFileName(const std::string& Value) {
  CheckInactiveSetting();
  FFileName = Value;
}

void TFixedFormatDataset::SetTrimSpace(bool Value) {
  CheckInactiveSetting();
  FTrimSpace = Value;
}

// Allowed on an open data set, because opening copies the widths into the field definitions and
// FormatRecords takes them from the fields. Lengths above INT32_MAX are refused too, so the cast
// loses nothing.
void TFixedFormatDataset::SetDefaultRecordLength(int64_t Value) {
  if (Value < 0 || Value > INT32_MAX) throw ERangeError();
  FDefaultRecordLength = static_cast<int32_t>(Value);
}

void TFixedFormatDataset::SetSchema(TStrings* Value) {
  CheckInactiveSetting();
  // Schema() hands out this very list, so Value may be FSchema itself; it is then left alone.
  if (Value != FSchema.get()) FSchema->Assign(Value);
}

// With a default length of 250, "NAME=20" gives (NAME, 20), while "CITY" and "ZIP=" both give 250.
// Blank lines are skipped. Opening a fixed-width file calls this twice, once for cutting the lines
// and once for the fields, and both calls must give the same widths.
std::vector<std::pair<std::string, int32_t>> TFixedFormatDataset::SchemaFields() const {
  std::vector<std::pair<std::string, int32_t>> out;
  for (int32_t i = 0; i < FSchema->Count(); ++i) {
    const std::string line = FSchema->Get(i);
    if (TrimBlanks(line).empty()) continue;
    const std::size_t eq = line.find('=');
    // Without "=" eq is npos, and substr then takes the whole line as the name.
    std::string name(TrimBlanks(std::string_view(line).substr(0, eq)));
    int32_t width = FDefaultRecordLength;
    if (eq != std::string::npos) {
      const std::string_view w = TrimBlanks(std::string_view(line).substr(eq + 1));
      int64_t v = 0;
      // A width must be positive here because ParseRecords casts it to an unsigned size, where a
      // negative one would turn huge.
      if (!w.empty() && (!TryStrToInt64(w, v) || v <= 0 || v > INT32_MAX))
        DatabaseErrorFmtRaise(SInvalidFieldSize, {w, name});
      if (!w.empty()) width = static_cast<int32_t>(v);
    }
    out.emplace_back(std::move(name), width);
  }
  return out;
}

// Widths count bytes. With widths 5 and 3 and TrimSpace on, "AB   123xy" gives "AB", "123" and the
// rest "xy"; the short line "AB" gives "AB" and an empty value.
std::vector<std::vector<std::string>> TFixedFormatDataset::ParseRecords(const std::string& Text) {
  std::vector<int32_t> widths;
  for (const auto& f : SchemaFields()) widths.push_back(f.second);
  // One width, to match the single name "Line" that DefaultFieldNames supplies when there is no
  // schema.
  if (widths.empty()) widths.push_back(FDefaultRecordLength);
  std::vector<std::vector<std::string>> records;
  const std::size_t br = Text.find_first_of("\r\n");
  // Without a line break in the text FLineEnd keeps the LF that InternalOpen has set.
  if (br != std::string::npos) FLineEnd = Text.compare(br, 2, "\r\n") == 0 ? "\r\n" : Text.substr(br, 1);
  for (std::string_view line : SplitLines(Text)) {
    std::vector<std::string> rec;
    std::size_t pos = 0;
    for (int32_t w : widths) {
      // The test comes first because substr raises when its start lies beyond the end of the line.
      std::string_view v = pos < line.size() ? line.substr(pos, static_cast<std::size_t>(w)) : std::string_view();
      pos += static_cast<std::size_t>(w);
      if (FTrimSpace) v = TrimBlanks(v);
      rec.emplace_back(v);
    }
    // What lies beyond the last field is kept as one more value.
    if (pos < line.size()) rec.emplace_back(line.substr(pos));
    records.push_back(std::move(rec));
  }
  return records;
}

std::string TFixedFormatDataset::FormatRecords(const std::vector<std::vector<std::string>>& Records) {
  std::string text;
  for (const auto& rec : Records) {
    for (std::size_t k = 0; k < rec.size(); ++k) {
      if (static_cast<int32_t>(k) >= FSchemaFieldCount) {  // the rest of the line, as it was
        text += rec[k];
        continue;
      }
      // The substr cuts a value that is too long and the resize pads a short one, so the next
      // field starts at its fixed column: with sizes 5 and 3, "AB" and "123" become "AB   123".
      const std::size_t w = static_cast<std::size_t>(Fields()->Fields(static_cast<int64_t>(k))->Size());
      std::string v = rec[k].substr(0, w);
      v.resize(w, ' ');
      text += v;
    }
    text += FLineEnd;
  }
  return text;
}

std::vector<std::string> TFixedFormatDataset::DefaultFieldNames(const std::vector<std::vector<std::string>>&) {
  return {"Line"};
}

void TFixedFormatDataset::InternalOpen() {
  std::string text;
  // Clears what an earlier file left behind before ParseRecords fills it again. FRemoveExtra is
  // not cleared, since RemoveExtraColumns may have been called on the closed data set for this
  // very opening.
  FChanged = false;
  FFileExisted = false;
  FHeaderNames.clear();
  FHeaderText.clear();
  FLineEnd = "\n";
  if (!FFileName.empty()) {
    // A missing file leaves text empty, which gives no records; FFileExisted then makes WriteBack
    // create the file even without a change.
    FFileExisted = ReadWholeFile(FFileName, text);
    if (!FFileExisted && FFileMustExist) DatabaseErrorFmtRaise(SFileNotFound, {FFileName});
  } else if (FFileMustExist) {
    DatabaseErrorFmtRaise(SFileNotFound, {FFileName});
  }
  // Parsing comes before the field definitions because the header names come out of it. Text that
  // is refused raises here, with the old definitions still untouched.
  std::vector<std::vector<std::string>> records = ParseRecords(text);
  // The longest value of every column: fields that no schema sizes take at
  // least that width, so that writing the file back loses nothing.
  std::vector<std::size_t> longest;
  for (const auto& rec : records) {
    if (rec.size() > longest.size()) longest.resize(rec.size(), 0);
    for (std::size_t k = 0; k < rec.size(); ++k) longest[k] = std::max(longest[k], rec[k].size());
  }
  // With a default length of 250, a longest value of 300 gives 300 and one of 12 gives 250. The
  // column k must exist in longest.
  auto fitted = [&](std::size_t k) {
    const std::size_t w = std::max<std::size_t>(static_cast<std::size_t>(FDefaultRecordLength), longest[k]);
    return static_cast<int32_t>(std::min<std::size_t>(w, INT32_MAX));
  };
  auto fields = SchemaFields();
  // A delimited value longer than its schema width widens the field: the
  // width only sizes the field, and writing the file back must not cut a
  // value the file holds.
  if (FitNamedFields())
    for (std::size_t k = 0; k < fields.size() && k < longest.size(); ++k)
      fields[k].second = std::max(fields[k].second, static_cast<int32_t>(std::min<std::size_t>(longest[k], INT32_MAX)));
  if (fields.empty()) {
    const std::vector<std::string> names = FHeaderNames.empty() ? DefaultFieldNames(records) : FHeaderNames;
    for (std::size_t k = 0; k < names.size(); ++k)
      fields.emplace_back(names[k], FitNamedFields() && k < longest.size() ? fitted(k) : FDefaultRecordLength);
  }
  FieldDefs()->Clear();
  // Names are checked against the definitions added so far, so they have to be added one by one: a
  // header "a,a" gives the fields a and a_1.
  for (const auto& [name, width] : fields) FieldDefs()->Add(UniqueName(FieldDefs(), name), ftString, width);
  // Marks where the named fields end and the extra ones begin. FormatRecords, WriteBack and
  // RemoveExtraColumns all rely on this border, so it is taken before the extra fields are added.
  FSchemaFieldCount = static_cast<int32_t>(fields.size());
  // With two named fields and a longest record of four values, this adds Field3 and Field4.
  if (!FRemoveExtra)
    for (std::size_t k = fields.size(); k < longest.size(); ++k)
      FieldDefs()->Add(UniqueName(FieldDefs(), "Field" + std::to_string(k + 1)), ftString, fitted(k));
  FLoading = std::move(records);
  try {
    TCustomBufDataset::InternalOpen();
  } catch (...) {
    // The rows are needed only during the base class's open; a failed opening must not leave them
    // in memory.
    FLoading.clear();
    throw;
  }
  FLoading.clear();
}

void TFixedFormatDataset::InternalLoadRecords() {
  const int64_t count = FieldCount();
  for (const auto& rec : FLoading)
    AppendLoadedRecord([&] {
      // A row can be shorter than the field list, and its remaining fields are then not set. It
      // can also be longer, when FRemoveExtra kept the extra fields from being defined.
      const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(rec.size()));
      for (int64_t k = 0; k < n; ++k) Fields()->Fields(k)->SetAsString(rec[static_cast<std::size_t>(k)]);
    });
}

// The flag is set after the base call, here and in the two methods below, so an operation that
// raises does not mark the file for writing.
void TFixedFormatDataset::InternalPost() {
  TCustomBufDataset::InternalPost();
  FChanged = true;
}

void TFixedFormatDataset::InternalDelete() {
  TCustomBufDataset::InternalDelete();
  FChanged = true;
}

void TFixedFormatDataset::InternalAddRecord(TRecordBuffer Buffer, bool DoAppend) {
  TCustomBufDataset::InternalAddRecord(Buffer, DoAppend);
  FChanged = true;
}

// WriteBack reads the stored records and the fields, so it runs before the close rather than in
// InternalClose.
void TFixedFormatDataset::DoBeforeClose() {
  TCustomBufDataset::DoBeforeClose();
  WriteBack();
}

void TFixedFormatDataset::InternalClose() {
  TCustomBufDataset::InternalClose();
  // Dropping extra columns lasts for one opening; the next one reads them again unless
  // RemoveExtraColumns is called anew.
  FRemoveExtra = false;
  FChanged = false;
}

void TFixedFormatDataset::WriteBack() {
  if (ReadOnly() || FFileName.empty() || (!FChanged && FFileExisted)) return;
  // An edit that was not posted is given up, so only posted values reach the file.
  if (State() == dsEdit || State() == dsInsert) Cancel();
  // After RemoveExtraColumns on an open data set the extra fields still exist, and their values
  // are left out here.
  const int32_t n = FRemoveExtra ? std::min(FSchemaFieldCount, FieldCount()) : FieldCount();
  std::vector<std::vector<std::string>> records;
  const int32_t count = StoredRecordCount();
  records.reserve(static_cast<std::size_t>(count));
  for (int32_t i = 0; i < count; ++i) {
    SelectStoredRecord(i);
    std::vector<std::string> rec;
    rec.reserve(static_cast<std::size_t>(n));
    for (int32_t k = 0; k < n; ++k) rec.push_back(Fields()->Fields(k)->AsString());
    records.push_back(std::move(rec));
  }
  CursorPosChanged();
  SaveFileAtomic(FFileName, FormatRecords(records));
  // Reached only when the save succeeded. If it raises, FChanged stays as it was and a later close
  // still sees unsaved changes.
  FChanged = false;
  FFileExisted = true;
}

void TFixedFormatDataset::RemoveBlankRecords() {
  CheckActive();
  if (!CanModify()) DatabaseError(SDatasetReadOnly);
  CheckBrowseMode();
  DisableControls();
  try {
    First();
    while (!Eof()) {
      bool blank = true;
      for (TField* f : *Fields())
        if (!TrimBlanks(f->AsString()).empty()) {
          blank = false;
          break;
        }
      // Next is called only when the record stays: a delete already brings another record under
      // the cursor, and moving on would skip it unchecked.
      if (blank) {
        Delete();
        if (IsEmpty()) break;
      } else {
        Next();
      }
    }
    First();
  } catch (...) {
    // DisableControls must be matched by one EnableControls on either way out.
    EnableControls();
    throw;
  }
  EnableControls();
}

void TFixedFormatDataset::RemoveExtraColumns() {
  FRemoveExtra = true;
  // An open data set is marked as changed only if it has extra fields; otherwise the file need not
  // be rewritten.
  if (Active() && FieldCount() > FSchemaFieldCount) FChanged = true;
}

// ---------------------------------------------------------------- delimited

TSDFDataset::TSDFDataset(TComponent* AOwner) : TFixedFormatDataset(AOwner) {}

TSDFDataset::~TSDFDataset() {
  try {
    Close();
  } catch (...) {
  }
}

void TSDFDataset::SetDelimiter(char Value) {
  CheckInactiveSetting();
  // The reader gives each of these characters a meaning of its own, so none of them can also
  // separate values.
  if (Value == '"' || Value == '\r' || Value == '\n' || Value == '\0') DatabaseError(SInvalidDelimiter);
  FDelimiter = Value;
}

void TSDFDataset::SetAllowMultiline(bool Value) {
  CheckInactiveSetting();
  FAllowMultiline = Value;
}

void TSDFDataset::SetFirstLineAsSchema(bool Value) {
  CheckInactiveSetting();
  FFirstLineAsSchema = Value;
}

std::vector<std::vector<std::string>> TSDFDataset::ParseRecords(const std::string& Text) {
  std::vector<std::vector<std::string>> records = ParseDelimitedText(Text, FDelimiter, FileName(), &FLineEnd);
  if (FFirstLineAsSchema && !records.empty()) {
    FHeaderNames = std::move(records.front());
    // Copied before blank names are replaced, so the file's own header survives: "id,,name" gives
    // the fields id, Field2 and name, while FHeaderText keeps the empty second value.
    FHeaderText = FHeaderNames;
    // The header is taken out before InternalOpen measures the columns, so a long name does not
    // widen its field.
    records.erase(records.begin());
    for (std::size_t k = 0; k < FHeaderNames.size(); ++k)
      if (TrimBlanks(FHeaderNames[k]).empty()) FHeaderNames[k] = "Field" + std::to_string(k + 1);
  }
  return records;
}

std::string TSDFDataset::FormatRecords(const std::vector<std::vector<std::string>>& Records) {
  std::string text;
  if (FFirstLineAsSchema) {
    // The file's own header text where it had one (a blank name or one
    // that another repeats is renamed only in the data set), the field
    // names where it had none.
    std::vector<std::string> names;
    // Extra fields get no header value, though their values are still written in the records.
    for (int32_t k = 0; k < FSchemaFieldCount && k < FieldCount(); ++k)
      names.push_back(static_cast<std::size_t>(k) < FHeaderText.size() ? FHeaderText[static_cast<std::size_t>(k)]
                                                                      : Fields()->Fields(k)->FieldName());
    text += FormatDelimitedLine(names, FDelimiter);
    text += FLineEnd;
  }
  for (const auto& rec : Records) {
    text += FormatDelimitedLine(rec, FDelimiter);
    text += FLineEnd;
  }
  return text;
}

// Only the first record counts. If it has two values and a later one three, this names Field1 and
// Field2, and InternalOpen adds Field3 as an extra field.
std::vector<std::string> TSDFDataset::DefaultFieldNames(const std::vector<std::vector<std::string>>& Records) {
  std::vector<std::string> names;
  const std::size_t n = Records.empty() ? 0 : Records.front().size();
  for (std::size_t k = 0; k < n; ++k) names.push_back("Field" + std::to_string(k + 1));
  return names;
}

}  // namespace vantrel
