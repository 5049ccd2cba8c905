// The text-file SQL engine TruqSQL: a catalog folder of ";"-separated
// ".csv" tables, loaded into record sets on first use, and the result sets
// of queries, all in one list numbered from 1 by position.  The engine
// reports its own failures through its error text (one per engine object)
// and a result of 0; it never throws for them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sql/record_set.h"
#include "sql/sql_expression.h"
#include "sql/sql_limits.h"
#include "sql/string_hash_list.h"

namespace vantrel::sql {

// A table name the engine may turn into a file name: not empty, no "/",
// no character below 32.
bool IsValidTableName(std::string_view name);

class TruqSQL {
 public:
  TruqSQL();
  ~TruqSQL();
  TruqSQL(const TruqSQL&) = delete;
  TruqSQL& operator=(const TruqSQL&) = delete;

  // ---- Record sets (numbered from 1 by position) --------------------------------
  int32_t AddRecordSet(std::string_view name);
  TruqRecordSet* GetRecordSet(int32_t number);
  int32_t GetRecordSetCount() const { return static_cast<int32_t>(FRecordSets.size()); }
  bool ReleaseRecordSet(int32_t number);
  // Number of the open set of that name (case-insensitive), or -1.
  int32_t IndexOfRecordSet(std::string_view name) const;

  // ---- Catalog and tables -----------------------------------------------------------
  // -1 when FOLDER is ":memory:" (any case, blanks around) or an existing
  // folder; otherwise 0 with the error text "Catalog FOLDER does not exist".
  int32_t OpenCatalog(const std::string& folder);
  bool OpenTable(std::string_view name, bool persistent);
  // The file of table NAME in the catalog ('' for a name that names no table).
  std::string TablePath(std::string_view name) const;
  const std::string& Catalog() const { return FCatalog; }
  bool InMemory() const { return FInMemoryDatabase; }

  std::string UniqueName();
  const std::string& Error() const { return FError; }
  void Err(std::string text) { FError = std::move(text); }

  // ---- Statement objects ------------------------------------------------------------
  TruqSQLQuery* AddQuery();
  bool DeleteQuery(TruqSQLQuery* query);
  void ClearQueries() { FQueries.clear(); }
  int32_t QueryCount() const { return static_cast<int32_t>(FQueries.size()); }

  TqpStringHashList& NameSpace() { return FNameSpace; }

  // The most rows and bytes one SELECT may put into its result set (the
  // process's settings unless changed for this engine).
  SqlLimits Limits = SqlLimits::Process();

  // ---- Statements -------------------------------------------------------------------
  // Runs every ";"-separated statement of TEXT in order and stops at the
  // first failure (0, with its error text).  Success sets the error text
  // "OK"; the result is the last statement's: a result-set number for a
  // SELECT, -1 otherwise.  Exceptions of lower layers (a value that reads
  // as no truth value, a short row, file errors) pass through; the
  // statement that raised them has changed nothing.
  int32_t SQLDirect(std::string_view text);
  // Runs one statement in its own query object.
  int32_t ISQL(std::string_view statement);
  // Number of the open set NAME, opening the catalog table on first use;
  // -1 when there is none.
  int32_t IndexOfTable(std::string_view name);
  // Whether the catalog folder holds the file of table NAME.
  bool InCatalog(std::string_view name) const;
  // A folder catalog is open (not the in-memory one).
  bool HasFolderCatalog() const;
  // Splits at ";" outside quotes ("/" protects the next character).
  static void Split(std::string_view text, std::vector<std::string>& list);
  static std::string Join(const std::vector<std::string>& list);

 private:
  struct SelectParts;
  int32_t SQLDirectStatement(TruqSQLQuery& query, std::string_view statement);
  void GetVariable(TruqSQLExpression2& sender, const std::string& name, SqlValue& value, bool& handled);
  void ProcSubExpression(const std::string& sub, SqlValue& value, bool& handled);

  // SELECT, grouping and ordering.
  int32_t SQLSelect(TruqSQLQuery& query, const std::string& result_name);
  int32_t SelectRun(TruqSQLQuery& query, const SelectParts& parts);
  bool SetOutputColumns(const std::string& fields, TruqSQLOutput& output, std::vector<TTokenOperator>& funcs);
  TruqRecordSet* CreateResultSet(const std::string& result_name, const TruqSQLOutput& output,
                                 const std::vector<TTokenOperator>& funcs, TruqRecordSet*& replaced);
  // Adds and fills one result row; false (with the error text) when a
  // column fails or the result would pass Limits.  BYTES counts what the
  // result holds so far.
  bool FillResultRow(TruqSQLOutput& output, const std::vector<TTokenOperator>& funcs, TruqRecordSet& result,
                     int64_t& bytes);
  bool ExpressionFailed(const TruqSQLExpression2& e);
  void GroupBy(TruqRecordSet& set, const std::string& group_list);
  void SortRecordSet(TruqRecordSet& set, const std::string& order_list);
  int32_t NumberOf(const TruqRecordSet* set) const;

  // Data statements.
  int32_t SQLCreate(TruqSQLQuery& q);
  int32_t SQLDrop(TruqSQLQuery& q);
  int32_t SQLAlter(TruqSQLQuery& q);
  int32_t SQLInsert(TruqSQLQuery& q);
  int32_t SQLInsertSelect(TruqSQLQuery& q);
  int32_t SQLUpdate(TruqSQLQuery& q);
  int32_t SQLDelete(TruqSQLQuery& q);
  int32_t SQLCommit(TruqSQLQuery& q);
  int32_t SQLRollback(TruqSQLQuery& q);
  int32_t SQLAssign(TruqSQLQuery& q);
  int32_t SQLSaveTable(TruqSQLQuery& q);
  int32_t SQLReleaseTable(TruqSQLQuery& q);
  int32_t SQLConnect(TruqSQLQuery& q);
  int32_t InsertInto(const std::string& table, const std::vector<std::string>& columns, const std::string& values);
  // The checks every path to a table file passes: '' with the error text
  // set when the name or the catalog does not allow a file.
  std::string CheckedTablePath(std::string_view name);

  std::vector<std::unique_ptr<TruqSQLQuery>> FQueries;
  TqpStringHashList FNameSpace{&TinyHash, &HashSecondaryOne, &HashCompare};
  int32_t FNameCounter = 0;
  std::string FCatalog;
  bool FInMemoryDatabase = false;
  std::vector<std::unique_ptr<TruqRecordSet>> FRecordSets;
  int32_t FMatchRecordSet = 0;
  bool FMatchingHaving = false;
  std::string FError;
  // The current row of each table of the running join, by join position,
  // so that a table named twice reads its own row for each name.
  std::vector<int32_t> FJoinRows;
};

}  // namespace vantrel::sql
