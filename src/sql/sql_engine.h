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

 private:
  std::vector<std::unique_ptr<TruqSQLQuery>> FQueries;
  std::vector<std::string> Gen;
  std::vector<std::string> FSQL;
  TruqSQLExpression2 FEParser;
  TqpStringHashList FNameSpace{&TinyHash, &HashSecondaryOne, &HashCompare};
  int32_t FNameCounter = 0;
  std::string FCatalog;
  bool FInMemoryDatabase = false;
  std::vector<std::unique_ptr<TruqRecordSet>> FRecordSets;
  int32_t FMatchRecordSet = 0;
  bool FMatchingHaving = false;
  std::string FError;
};

}  // namespace vantrel::sql
