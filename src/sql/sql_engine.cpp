/*
 * Runs SQL text against one list of open record sets, into which catalog tables are loaded on
 * first use. SQLDirect splits the text, ISQL gives a statement its own query object, and
 * SQLDirectStatement tokenizes it and calls the routine chosen by the first token. A sub-select
 * re-enters SQLDirect during that tokenizing, before the outer routine starts, and hands its first
 * column back as bracketed text. GetVariable supplies column values to expressions from the rows
 * currently being matched. Set numbers are positions, so releasing a set renumbers those behind
 * it.
 */
#include "sql/sql_engine.h"

#include <sys/stat.h>

#include <algorithm>

#include "rtl/exceptions.h"
#include "rtl/paths.h"
#include "sql/sql_strings.h"

namespace vantrel::sql {

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return !path.empty() && UsableFileName(path) && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
  struct stat st {};
  return UsableFileName(path) && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

bool IsValidTableName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name)
    if (c == '/' || static_cast<unsigned char>(c) < 32) return false;
  return true;
}

TruqSQL::TruqSQL() = default;
// Queries go before record sets. Left to member order, FRecordSets, declared after FQueries, would
// be destroyed first.
TruqSQL::~TruqSQL() {
  FQueries.clear();
  FRecordSets.clear();
}

// The count after the append is the new set's number, as numbering starts at 1. Names are not
// compared here, so a caller that needs a unique one must check first.
int32_t TruqSQL::AddRecordSet(std::string_view name) {
  auto set = std::make_unique<TruqRecordSet>();
  set->Name.assign(name);
  FRecordSets.push_back(std::move(set));
  return static_cast<int32_t>(FRecordSets.size());
}

TruqRecordSet* TruqSQL::GetRecordSet(int32_t number) {
  if (number < 1 || number > GetRecordSetCount()) return nullptr;
  // The set keeps its address while the list grows or shrinks around it, so the pointer holds
  // until this set is released, even if its number changes.
  return FRecordSets[static_cast<std::size_t>(number) - 1].get();
}

bool TruqSQL::ReleaseRecordSet(int32_t number) {
  if (number < 1 || number > GetRecordSetCount()) return false;
  // Sets behind the erased one move down: after releasing 2 of 3, the former 3 answers to 2.
  // Numbers kept across a release must be looked up again.
  FRecordSets.erase(FRecordSets.begin() + (number - 1));
  return true;
}

int32_t TruqSQL::IndexOfRecordSet(std::string_view name) const {
  for (std::size_t i = 0; i < FRecordSets.size(); ++i)
    if (SameTextAscii(FRecordSets[i]->Name, name)) return static_cast<int32_t>(i) + 1;
  return -1;
}

int32_t TruqSQL::OpenCatalog(const std::string& folder) {
  FInMemoryDatabase = AsciiLower(TrimControl(folder)) == ":memory:";
  if (FInMemoryDatabase || IsDirectory(folder)) {
    FCatalog = folder;
    return -1;
  }
  Err("Catalog " + folder + " does not exist");
  return 0;
}

std::string TruqSQL::TablePath(std::string_view name) const {
  if (!IsValidTableName(name)) return {};
  std::string path = FCatalog;
  path += '/';
  path += name;
  path += ".csv";
  return path;
}

bool TruqSQL::OpenTable(std::string_view name, bool persistent) {
  if (!IsValidTableName(name)) return false;
  if (FInMemoryDatabase) persistent = false;
  if (persistent && !IsDirectory(FCatalog)) return false;
  // A second set of the same name would be hidden behind the first in IndexOfRecordSet. This test
  // and those above come before AddRecordSet, so a refused name leaves the list unchanged.
  if (IndexOfRecordSet(name) >= 0) return false;
  const std::string path = TablePath(name);
  if (persistent && !IsFile(path)) return false;
  AddRecordSet(name);
  TruqRecordSet* set = FRecordSets.back().get();
  set->Persistent = persistent;
  if (!persistent) return false;
  return set->LoadFromFile(path);
}

std::string TruqSQL::UniqueName() { return "$$$" + std::to_string(FNameCounter++); }

TruqSQLQuery* TruqSQL::AddQuery() {
  FQueries.push_back(std::make_unique<TruqSQLQuery>());
  FQueries.back()->Engine = this;
  return FQueries.back().get();
}

bool TruqSQL::DeleteQuery(TruqSQLQuery* query) {
  auto it = std::find_if(FQueries.begin(), FQueries.end(), [&](const auto& q) { return q.get() == query; });
  if (it == FQueries.end()) return false;
  FQueries.erase(it);
  return true;
}

// ---- Statement text ------------------------------------------------------------------

namespace {

// Position of C in TEXT from START outside quotes; npos when absent.
std::size_t PosSkipQuoted(char c, std::string_view text, std::size_t start) {
  // Holds the open quote character, or 0 outside quotes. Another kind of quote inside is plain
  // text, and an unclosed quote hides everything up to the end.
  char quote = 0;
  for (std::size_t i = start; i < text.size(); ++i) {
    const char ch = text[i];
    if (!quote && ch == c) return i;
    if (ch == '/') {
      // Steps over the protected character, inside quotes as well, so "a/;b" is not split and "/'"
      // neither opens nor closes a quote.
      ++i;
      continue;
    }
    if (quote) {
      if (ch == quote) quote = 0;
    } else if (ch == '"' || ch == '\'' || ch == '`') {
      quote = ch;
    }
  }
  return std::string_view::npos;
}

}  // namespace

void TruqSQL::Split(std::string_view text, std::vector<std::string>& list) {
  list.clear();
  if (text.empty()) return;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t p = PosSkipQuoted(';', text, start);
    if (p == std::string_view::npos) {
      list.emplace_back(text.substr(start));
      return;
    }
    list.emplace_back(text.substr(start, p - start));
    // The loop ends once start passes the last character, so the empty item after a final
    // separator is added here: "a;b;" gives "a", "b" and "".
    if (p == text.size() - 1) list.emplace_back();
    start = p + 1;
  }
}

std::string TruqSQL::Join(const std::vector<std::string>& list) { return JoinNames(list); }

bool TruqSQL::HasFolderCatalog() const { return !FInMemoryDatabase && IsDirectory(FCatalog); }

bool TruqSQL::InCatalog(std::string_view name) const {
  if (!HasFolderCatalog() || !IsValidTableName(name)) return false;
  return IsFile(TablePath(name));
}

int32_t TruqSQL::IndexOfTable(std::string_view name) {
  int32_t i = IndexOfRecordSet(name);
  if (i > 0) return i;
  // OpenTable appends the set, so the count is its number.
  if (OpenTable(name, true)) return GetRecordSetCount();
  return -1;
}

std::string TruqSQL::CheckedTablePath(std::string_view name) {
  if (!IsValidTableName(name)) {
    Err("Invalid table name " + std::string(name));
    return {};
  }
  if (!HasFolderCatalog()) {
    Err("No catalog folder");
    return {};
  }
  return TablePath(name);
}

int32_t TruqSQL::NumberOf(const TruqRecordSet* set) const {
  for (std::size_t i = 0; i < FRecordSets.size(); ++i)
    if (FRecordSets[i].get() == set) return static_cast<int32_t>(i) + 1;
  return -1;
}

// ---- Running statements ---------------------------------------------------------------

int32_t TruqSQL::SQLDirect(std::string_view text) {
  FError.clear();
  if (text.empty()) {
    Err("Empty SQL statement");
    return 0;
  }
  // A local list: sub-selects re-enter this routine while a statement is
  // being tokenized.
  std::vector<std::string> statements;
  Split(TrimControl(text), statements);
  // Blank pieces go, so a trailing ";" or a doubled one is no error.
  statements.erase(std::remove_if(statements.begin(), statements.end(),
                                  [](const std::string& s) { return TrimControl(s).empty(); }),
                   statements.end());
  if (statements.empty()) return 0;
  int32_t r = 0;
  for (const std::string& statement : statements) {
    // Table names hold for one statement only. A sub-select clears them too, which does no harm
    // because it runs before the outer statement's routine.
    FNameSpace.Clear();
    r = ISQL(statement);
    if (r == 0) return 0;
  }
  Err("OK");
  return r;
}

int32_t TruqSQL::ISQL(std::string_view statement) {
  TruqSQLQuery* query = AddQuery();
  query->GetParser().MaxTextBytes = Limits.MaxBytes;
  query->GetParser().OnGetVariable = [this](TruqSQLExpression2& sender, const std::string& name, SqlValue& value,
                                           bool& handled) { GetVariable(sender, name, value, handled); };
  // Removes the query on return and on an exception alike. Nested statements add and remove
  // queries of their own meanwhile, so it is found by address, not by position.
  struct Drop {
    TruqSQL* engine;
    TruqSQLQuery* query;
    ~Drop() { engine->DeleteQuery(query); }
  } drop{this, query};
  return SQLDirectStatement(*query, statement);
}

int32_t TruqSQL::SQLDirectStatement(TruqSQLQuery& query, std::string_view statement) {
  query.ClearTokenList();
  std::string text;
  text.reserve(statement.size());
  // A CR LF pair becomes one space, within quoted text too; a lone CR or LF is kept.
  for (std::size_t i = 0; i < statement.size(); ++i) {
    if (statement[i] == '\r' && i + 1 < statement.size() && statement[i + 1] == '\n') {
      text += ' ';
      ++i;
    } else {
      text += statement[i];
    }
  }
  text = std::string(TrimControl(text));
  if (text.empty()) {
    Err("Empty SQL statement");
    return 0;
  }
  bool sub_failed = false;
  std::string sub_error;
  TruqSQLTokenizer tokenizer;
  tokenizer.OnSubExpression = [&](TruqSQLTokenizer&, const std::string& sub, SqlValue& value, bool& handled) {
    ProcSubExpression(sub, value, handled);
    if (!handled) {
      sub_failed = true;
      // Kept so that the outer statement fails with the sub-select's own message.
      sub_error = FError;
    }
  };
  const bool whole = tokenizer.Tokenize(text, query.FTokens);
  // Tested first, since a failed sub-select also stops the tokenizer and would otherwise be
  // reported as a syntax error or as missing tokens.
  if (!whole && sub_failed) {
    Err(sub_error);
    return 0;
  }
  if (query.FTokens.empty()) {
    Err("No tokens");
    return 0;
  }
  if (!whole) {
    Err("Syntax error at position " + std::to_string(tokenizer.StopPosition()));
    return 0;
  }
  using Routine = int32_t (TruqSQL::*)(TruqSQLQuery&);
  static constexpr struct {
    TTokenOperator op;
    Routine routine;
  } kDispatch[] = {
      {tosqlALTER, &TruqSQL::SQLAlter},
      {tosqlDROP, &TruqSQL::SQLDrop},
      {tosqlCOMMIT, &TruqSQL::SQLCommit},
      {tosqlCREATE, &TruqSQL::SQLCreate},
      {tosqlDELETE, &TruqSQL::SQLDelete},
      {tosqlINSERT, &TruqSQL::SQLInsert},
      {tosqlUPDATE, &TruqSQL::SQLUpdate},
      {tosqlCONNECT, &TruqSQL::SQLConnect},
      {tosqlASSIGN, &TruqSQL::SQLAssign},
      {tosqlSAVETABLE, &TruqSQL::SQLSaveTable},
      {tosqlRELEASETABLE, &TruqSQL::SQLReleaseTable},
      {tosqlROLLBACK, &TruqSQL::SQLRollback},
  };
  const TTokenOperator first = query.FTokens[0].Operator;
  // SELECT stands outside the table because its routine also takes a result name, empty here.
  if (first == tosqlSELECT) return SQLSelect(query, std::string());
  for (const auto& d : kDispatch)
    if (d.op == first) return (this->*d.routine)(query);
  Err("Unknown SQL command");
  return 0;
}

int32_t TruqSQL::SQLConnect(TruqSQLQuery& q) {
  if (q.FTokens.size() < 2) {
    Err("Expected 2 statement parts");
    return 0;
  }
  if (q.FTokens[0].Operator != tosqlCONNECT) {
    Err("CONNECT TO expected");
    return 0;
  }
  return OpenCatalog(q.FTokens[1].Name);
}

// ---- Names in expressions ----------------------------------------------------------------

void TruqSQL::GetVariable(TruqSQLExpression2&, const std::string& name, SqlValue& value, bool& handled) {
  TruqRecordSet* set = nullptr;
  int32_t row = 0;
  std::string_view column = name;
  // While HAVING is matched, a name with a dot is taken whole as a column name instead of being
  // split into table and column.
  const std::size_t dot = FMatchingHaving ? std::string::npos : name.find('.');
  if (dot != std::string::npos) {
    int32_t number, place;
    if (!FNameSpace.Hash(std::string_view(name).substr(0, dot), number, place)) return;
    set = GetRecordSet(number);
    if (!set) return;
    // A place within the running join picks that table's own current row, so one set joined under
    // two names can stand on two rows. Otherwise the set's MatchRecord applies.
    row = place >= 0 && place < static_cast<int32_t>(FJoinRows.size()) ? FJoinRows[static_cast<std::size_t>(place)]
                                                                         : set->MatchRecord;
    column = std::string_view(name).substr(dot + 1);
  } else {
    set = GetRecordSet(FMatchRecordSet);
    if (!set) return;
    row = set->MatchRecord;
  }
  const int32_t index = set->IndexOfField(column);
  // Returning with handled still false makes the expression use the name itself as text.
  if (index < 0) return;
  TruqRecord* record = set->GetRecord(row);
  if (!record) return;
  // Raises an exception when the row has fewer cells than the set has columns; the expression
  // passes it on to its caller.
  value.SetText(record->GetField(index).Value);
  handled = true;
}

void TruqSQL::ProcSubExpression(const std::string& sub, SqlValue& value, bool& handled) {
  handled = false;
  const int32_t r = SQLDirect(sub);
  if (r <= 0) return;
  std::string list;
  // Rows with the values 3 and 7 give "[3][7]", the form in which the IN operator searches for
  // "[7]". A result without rows gives empty text.
  if (TruqRecordSet* set = GetRecordSet(r); set && set->GetRecordCount() > 0 && set->GetFieldCount() > 0) {
    list = "[";
    for (int32_t i = 0; i < set->GetRecordCount(); ++i) {
      if (i) list += "][";
      list += set->GetRecord(i)->GetField(0).Value;
    }
    list += ']';
  }
  // Only now, as the values were read through the set's pointer. The release also stops results of
  // sub-selects from piling up in the list.
  ReleaseRecordSet(r);
  value = SqlValue::Text(list);
  handled = true;
}

}  // namespace vantrel::sql
