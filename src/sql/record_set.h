// In-memory tables of the text-file SQL engine: cells, rows and record sets
// (a catalog table or a query result), and the small objects a statement
// carries (its query object, computed output columns and their list).
// Everything stored in a cell is text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sql/sql_expression.h"
#include "sql/sql_tokenizer.h"

namespace vantrel::sql {

// One cell; Sum and Sum2 are the running sums of the deviation aggregate.
struct TruqSQLRecordField {
  std::string Value;
  int32_t Count = 0;
  double Sum = 0;
  double Sum2 = 0;
};

class TruqRecord {
 public:
  void AddField(std::string_view text) { FFields.push_back(TruqSQLRecordField{std::string(text)}); }
  // A cell holding TEXT at INDEX: a shorter row first gets empty cells up
  // to it; the cells from INDEX on move one place on.
  void InsertField(int32_t index, std::string_view text);
  bool DeleteField(int32_t index);
  // Raises Exception "fieldcount:N" for an index outside the cells.
  TruqSQLRecordField& GetField(int32_t index);
  const TruqSQLRecordField& GetField(int32_t index) const;
  void SetField(int32_t index, std::string_view text);
  void ClearFields() { FFields.clear(); }
  void Reserve(std::size_t cells) { FFields.reserve(cells); }
  int32_t GetFieldCount() const { return static_cast<int32_t>(FFields.size()); }
  // The row in its file form, and the row read from one.
  std::string GetRow() const;
  void SetRow(std::string_view line);

  bool Mark = false;
  int32_t Counter = 0;

 private:
  std::vector<TruqSQLRecordField> FFields;
};

class TruqRecordSet {
 public:
  TruqRecordSet() = default;
  TruqRecordSet(const TruqRecordSet&) = delete;
  TruqRecordSet& operator=(const TruqRecordSet&) = delete;

  // -1 when the column was added (every row gets VALUE in the new
  // column's cell, also a row read from a file with fewer or more items
  // than columns), 0 when a column of that name exists (case-insensitive).
  int32_t AddField(std::string_view name, std::string_view value);
  // -1 when removed, 0 for an unknown name or an index outside the columns.
  int32_t DeleteField(std::string_view name);
  int32_t DeleteField(int32_t index);
  // The new row's index.
  int32_t AddRecord();
  void DeleteRecord(int32_t index);
  void Clear();
  // nullptr when the set has no rows; EListError outside the rows.
  TruqRecord* GetRecord(int32_t index);
  int32_t GetRecordCount() const { return static_cast<int32_t>(FRecords.size()); }
  int32_t GetFieldCount() const { return static_cast<int32_t>(FieldNames.size()); }
  int32_t IndexOfField(std::string_view name) const;
  int32_t FindFieldValue(int32_t column, std::string_view text) const;
  std::string GetFieldValue(std::string_view name);
  std::string GetFieldValue(int32_t index);
  void SetFieldValue(std::string_view name, std::string_view text);
  void SetFieldValue(int32_t index, std::string_view text);
  std::string GetLongFieldList() const;
  std::string GetShortFieldList() const;
  // False when the file does not exist or holds no line.
  bool LoadFromFile(const std::string& path);
  // Replaces the file all or nothing (EInOutError on failure).
  bool SaveToFile(const std::string& path) const;
  // The file's whole text.
  std::string SaveToText() const;
  void LoadFromText(std::string_view text);

  int32_t Cursor = 0;
  std::string Name;
  std::vector<std::string> FieldNames;
  std::vector<TTokenOperator> FFieldFuncs;
  std::vector<std::unique_ptr<TruqRecord>> FRecords;
  bool Persistent = false;
  bool Modified = false;
  int32_t MatchRecord = 0;
  std::string Alias;
  bool Intermediate = false;
};

// One computed output column of a SELECT or UPDATE.
class TruqSQLCalcField {
 public:
  TruqSQLExpression2 Calculator;
  void SetExpression(std::string_view text) {
    FExpression.assign(text);
    Calculator.SetExpression(FExpression);
  }
  const std::string& Expression() const { return FExpression; }
  SqlValue GetValue() { return Calculator.Evaluate(); }
  std::string Name;
  int32_t FieldIndex = 0;

 private:
  std::string FExpression;
};

class TruqSQLOutput {
 public:
  TruqSQLCalcField* AddField();
  void ClearFields() { FFields.clear(); }
  TruqSQLCalcField* GetField(int32_t index);
  int32_t GetFieldCount() const { return static_cast<int32_t>(FFields.size()); }
  std::string GetFieldNames() const;

 private:
  std::vector<std::unique_ptr<TruqSQLCalcField>> FFields;
};

class TruqSQL;

// One statement while it runs.
class TruqSQLQuery {
 public:
  TTokenList FTokens;
  void ClearTokenList() { FTokens.clear(); }
  TToken* GetToken(int32_t index) {
    return index >= 0 && index < static_cast<int32_t>(FTokens.size()) ? &FTokens[static_cast<std::size_t>(index)]
                                                                      : nullptr;
  }
  TruqSQLExpression2& GetParser() { return FParser; }
  TruqSQL* Engine = nullptr;

 private:
  TruqSQLExpression2 FParser;
};

// Case-insensitive (ASCII) search of NAME in NAMES; -1 when absent.
int32_t IndexOfNameNoCase(const std::vector<std::string>& names, std::string_view name);
std::string JoinNames(const std::vector<std::string>& names, char sep = ';');

}  // namespace vantrel::sql
