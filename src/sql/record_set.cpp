/*
 * Holds a table in memory as column names plus rows of text cells, and reads and writes it as
 * lines with ";" between the items. LoadFromFile feeds LoadFromText, which takes the names from
 * the first line and lets SetRow split each later one; SaveToText goes the other way through
 * GetRow. Rows are not forced to the number of columns, so cell access checks the row's own count.
 * Cursor selects the row that GetFieldValue and SetFieldValue work on, and neither loading nor
 * saving here touches Modified.
 */
#include "sql/record_set.h"

#include <sys/stat.h>

#include "rtl/atomic_file.h"
#include "rtl/exceptions.h"
#include "rtl/paths.h"
#include "sql/csv_table.h"
#include "sql/sql_strings.h"

namespace vantrel::sql {

// Scans from the front, so of two names that differ only in case the first wins.
int32_t IndexOfNameNoCase(const std::vector<std::string>& names, std::string_view name) {
  for (std::size_t i = 0; i < names.size(); ++i)
    if (SameTextAscii(names[i], name)) return static_cast<int32_t>(i);
  return -1;
}

std::string JoinNames(const std::vector<std::string>& names, char sep) {
  std::string out;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += sep;
    out += names[i];
  }
  return out;
}

// ---- Rows -------------------------------------------------------------------------

bool TruqRecord::DeleteField(int32_t index) {
  // The bound is this row's own cell count, so a short row simply answers false for a column it
  // lacks.
  if (index < 0 || index >= GetFieldCount()) return false;
  FFields.erase(FFields.begin() + index);
  return true;
}

TruqSQLRecordField& TruqRecord::GetField(int32_t index) {
  // Unlike SetField, which ignores a bad index, this raises; a row of three cells asked for index
  // 3 gives "fieldcount:3".
  if (index < 0 || index >= GetFieldCount()) throw Exception("fieldcount:" + std::to_string(FFields.size()));
  return FFields[static_cast<std::size_t>(index)];
}

const TruqSQLRecordField& TruqRecord::GetField(int32_t index) const {
  // The other overload only looks the cell up, so casting const away modifies nothing.
  return const_cast<TruqRecord*>(this)->GetField(index);
}

void TruqRecord::InsertField(int32_t index, std::string_view text) {
  if (index < 0) return;
  const auto at = static_cast<std::size_t>(index);
  // Pads a short row with empty cells first: inserting at 4 into a row of 2 makes cells 2 and 3
  // empty and the new cell the fifth. An index inside the row shifts the later cells right.
  if (FFields.size() < at) FFields.resize(at);
  FFields.insert(FFields.begin() + index, TruqSQLRecordField{std::string(text)});
}

void TruqRecord::SetField(int32_t index, std::string_view text) {
  if (index < 0 || index >= GetFieldCount()) return;
  FFields[static_cast<std::size_t>(index)].Value.assign(text);
}

std::string TruqRecord::GetRow() const {
  // A single empty cell would otherwise come out as an empty line, just like a row without cells.
  if (FFields.size() == 1 && FFields[0].Value.empty()) return "\"\"";
  std::string out;
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    if (i) out += ';';
    AppendCsvCell(FFields[i].Value, out);
  }
  return out;
}

// Replaces the whole row; the number of cells afterwards comes from the line, not from the set's
// columns.
void TruqRecord::SetRow(std::string_view line) {
  std::vector<std::string> cells;
  SplitCsvRow(line, cells);
  FFields.clear();
  FFields.reserve(cells.size());
  for (std::string& c : cells) FFields.push_back(TruqSQLRecordField{std::move(c)});
}

// ---- Record sets -------------------------------------------------------------------

int32_t TruqRecordSet::AddField(std::string_view name, std::string_view value) {
  // Returns 0 when the name is taken, in any case of letters, and -1 when the column was added.
  // DeleteField uses the same two values for refused and done.
  if (IndexOfField(name) >= 0) return 0;
  // The value goes into the new column's cell: at the end of a row that
  // has a cell for every column, and there too in a row read with fewer
  // items (empty cells fill the gap) or more (the extra items stay after
  // it), so that no row's value lands in another column.
  const int32_t at = GetFieldCount();
  // The index was read before this append, so it is the new column's own: with 3 columns it is 3,
  // and a row of one cell grows to four.
  FieldNames.emplace_back(name);
  for (auto& r : FRecords) r->InsertField(at, value);
  Modified = true;
  return -1;
}

int32_t TruqRecordSet::DeleteField(std::string_view name) {
  int32_t i = IndexOfField(name);
  return i < 0 ? 0 : DeleteField(i);
}

int32_t TruqRecordSet::DeleteField(int32_t index) {
  if (index < 0 || index >= GetFieldCount()) return 0;
  FieldNames.erase(FieldNames.begin() + index);
  // FFieldFuncs may be shorter than FieldNames, hence its own bound; erasing at the same index
  // keeps the remaining entries in step with their columns.
  if (index < static_cast<int32_t>(FFieldFuncs.size())) FFieldFuncs.erase(FFieldFuncs.begin() + index);
  for (auto& r : FRecords) r->DeleteField(index);
  if (!FRecords.empty()) Modified = true;
  return -1;
}

// Appends a row with one empty cell per column and returns its index; Cursor does not move to it.
int32_t TruqRecordSet::AddRecord() {
  auto row = std::make_unique<TruqRecord>();
  row->Reserve(FieldNames.size());
  for (std::size_t i = 0; i < FieldNames.size(); ++i) row->AddField("");
  FRecords.push_back(std::move(row));
  if (!FieldNames.empty()) Modified = true;
  return static_cast<int32_t>(FRecords.size()) - 1;
}

// Cursor stays as it is: with Cursor at 2, deleting row 2 makes it name the row that was 3.
void TruqRecordSet::DeleteRecord(int32_t index) {
  if (index < 0 || index >= GetRecordCount()) return;
  FRecords.erase(FRecords.begin() + index);
  Modified = true;
}

void TruqRecordSet::Clear() {
  FieldNames.clear();
  FFieldFuncs.clear();
  FRecords.clear();
}

TruqRecord* TruqRecordSet::GetRecord(int32_t index) {
  // An empty set answers null for every index, while a set with rows raises on a bad one. The row
  // stays owned by the set, so the pointer ends with DeleteRecord or Clear.
  if (FRecords.empty()) return nullptr;
  if (index < 0 || index >= GetRecordCount()) throw EListError("List index " + std::to_string(index) + " out of range");
  return FRecords[static_cast<std::size_t>(index)].get();
}

int32_t TruqRecordSet::IndexOfField(std::string_view name) const { return IndexOfNameNoCase(FieldNames, name); }

// Compares exactly, including case, and returns the first matching row or -1. A row too short to
// hold the column raises from GetField if the scan reaches it.
int32_t TruqRecordSet::FindFieldValue(int32_t column, std::string_view text) const {
  for (std::size_t i = 0; i < FRecords.size(); ++i) {
    const TruqRecord& r = *FRecords[i];
    if (r.GetField(column).Value == text) return static_cast<int32_t>(i);
  }
  return -1;
}

std::string TruqRecordSet::GetFieldValue(std::string_view name) {
  int32_t i = IndexOfField(name);
  return i < 0 ? std::string() : GetFieldValue(i);
}

std::string TruqRecordSet::GetFieldValue(int32_t index) {
  // Cursor -1 means no current row and reads as empty text, as does a set without rows. A Cursor
  // or index past the end raises instead.
  if (Cursor == -1 || index < 0) return {};
  TruqRecord* r = GetRecord(Cursor);
  if (!r) return {};
  return r->GetField(index).Value;
}

void TruqRecordSet::SetFieldValue(std::string_view name, std::string_view text) {
  int32_t i = IndexOfField(name);
  if (i >= 0) SetFieldValue(i, text);
}

void TruqRecordSet::SetFieldValue(int32_t index, std::string_view text) {
  if (Cursor == -1 || index < 0) return;
  TruqRecord* r = GetRecord(Cursor);
  if (!r) return;
  r->GetField(index).Value.assign(text);
  // Set even when the new text equals the old, as no comparison is made.
  Modified = true;
}

// Prefixes each column with the set's name: Name "T" with columns a and b gives "T.a;T.b".
std::string TruqRecordSet::GetLongFieldList() const {
  std::string out;
  for (std::size_t i = 0; i < FieldNames.size(); ++i) {
    if (i) out += ';';
    out += Name;
    out += '.';
    out += FieldNames[i];
  }
  return out;
}

std::string TruqRecordSet::GetShortFieldList() const { return JoinNames(FieldNames); }

// The lines are views into text, which must stay alive until the loop ends; the rows keep their
// own copies.
void TruqRecordSet::LoadFromText(std::string_view text) {
  Clear();
  std::vector<std::string_view> lines;
  SplitCsvLines(text, lines);
  // Must precede the reserve below, where size() - 1 on an empty list would wrap to a huge number.
  // The set is already cleared by then.
  if (lines.empty()) return;
  SplitCsvItems(lines[0], FieldNames);
  FRecords.reserve(lines.size() - 1);
  for (std::size_t i = 1; i < lines.size(); ++i) {
    auto row = std::make_unique<TruqRecord>();
    row->SetRow(lines[i]);
    FRecords.push_back(std::move(row));
  }
}

bool TruqRecordSet::LoadFromFile(const std::string& path) {
  struct stat st {};
  // A refusal here leaves the current content untouched, whereas an empty file clears the set and
  // then also returns false.
  if (!UsableFileName(path) || ::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  std::string text = LoadString(path);
  LoadFromText(text);
  return !text.empty();  // an empty file holds no line
}

std::string TruqRecordSet::SaveToText() const {
  // The line of names is written even when there are none, so an empty set gives a single line
  // break.
  std::string out = JoinNames(FieldNames);
  out += '\n';
  for (const auto& r : FRecords) {
    out += r->GetRow();
    out += '\n';
  }
  return out;
}

bool TruqRecordSet::SaveToFile(const std::string& path) const {
  // The result is always true, so a failed write can reach the caller only as an exception from
  // this call.
  SaveFileAtomic(path, SaveToText());
  return true;
}

// ---- Output columns ------------------------------------------------------------------

TruqSQLCalcField* TruqSQLOutput::AddField() {
  // Each column is allocated on its own, so the returned pointer stays valid when the vector
  // grows; the output keeps ownership.
  FFields.push_back(std::make_unique<TruqSQLCalcField>());
  return FFields.back().get();
}

TruqSQLCalcField* TruqSQLOutput::GetField(int32_t index) {
  // A bad index gives null here, not an exception as for cells and records, so callers must test
  // the result.
  if (index < 0 || index >= GetFieldCount()) return nullptr;
  return FFields[static_cast<std::size_t>(index)].get();
}

std::string TruqSQLOutput::GetFieldNames() const {
  std::string out;
  for (std::size_t i = 0; i < FFields.size(); ++i) {
    if (i) out += ';';
    out += FFields[i]->Name;
  }
  return out;
}

}  // namespace vantrel::sql
