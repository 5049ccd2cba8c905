// The data statements: CREATE, DROP and ALTER TABLE, INSERT, UPDATE,
// DELETE, COMMIT, ROLLBACK, ASSIGN TO, SAVE TABLE and RELEASE TABLE.
//
// Every statement decides all its rows and values before it changes a
// table, so a failure or an exception leaves the tables as they were.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "rtl/atomic_file.h"
#include "rtl/exceptions.h"
#include "rtl/paths.h"
#include "sql/sql_engine.h"
#include "sql/sql_strings.h"

namespace vantrel::sql {

namespace {

// An empty path or an unusable name is refused before stat sees it, and a folder does not count as
// a file. A stat that fails for whatever reason reads as "no file".
bool FileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && UsableFileName(path) && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// A column name the header line can carry.
bool IsValidColumnName(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    // The cast matters where char is signed: without it, bytes of 128 and above, as in UTF-8
    // names, would be negative and be refused as control characters.
    if (static_cast<unsigned char>(c) < 32) return false;
    switch (c) {
      case ';':
      case '\'':
      case '"':
      case '`':
      case '/': return false;
      default: break;
    }
  }
  return true;
}

// Spaced form: each text followed by a blank, literals in single quotes.
void AppendSpaced(const TToken& t, std::string& out) {
  // The tokenizer strips the quotes from a literal, so they are put back here. Without them the
  // expression parser would read the literal as a column name when the text is parsed again.
  if (t.Operator == toAString) {
    out += '\'';
    out += t.Name;
    out += "' ";
  } else {
    out += t.Name;
    out += ' ';
  }
}

// WORK is an optional filler word after COMMIT and ROLLBACK, matched in either letter case.
bool IsWork(const TToken& t) { return SameTextAscii(t.Name, "work"); }

}  // namespace

// ---- CREATE, DROP, ALTER ----------------------------------------------------------

int32_t TruqSQL::SQLCreate(TruqSQLQuery& q) {
  const TTokenList& T = q.FTokens;
  const int32_t L = static_cast<int32_t>(T.size());
  // The shortest accepted form is CREATE TABLE name ( column ), which is six tokens. As in the
  // other statements here, 0 reports failure and -1 success.
  if (L < 6 || T[1].Operator != tosqlTABLE || T[3].TokenKind != tkOpen || T[L - 1].TokenKind != tkClose) return 0;
  const std::string& name = T[2].Name;
  // The list starts with one empty name and each comma opens the next one. Tokens between commas
  // are joined without blanks, so ( first name , age ) gives the two columns firstname and age.
  std::vector<std::string> columns(1);
  for (int32_t i = 4; i < L - 1; ++i) {
    if (T[i].TokenKind == tkComma)
      columns.emplace_back();
    else
      columns.back() += T[i].Name;
  }
  const std::string text = JoinNames(columns);
  if (name.empty() || text.empty()) return 0;
  const std::string path = CheckedTablePath(name);
  if (path.empty()) return 0;
  // An empty element, as in ( a , , b ), fails here too, because IsValidColumnName refuses the
  // empty name.
  for (const std::string& c : columns)
    if (!IsValidColumnName(c)) {
      Err("Invalid column name " + c);
      return 0;
    }
  if (FileExists(path)) {
    Err("Table already exist");
    return 0;
  }
  // The new file holds just the header text. No record set is opened here, so the table exists on
  // disk alone after this statement.
  SaveFileAtomic(path, text);
  return -1;
}

// The order of the steps counts: the file is deleted first and the loaded set is released after
// that. When unlink fails, the exception leaves both the file and the set in memory in place.
int32_t TruqSQL::SQLDrop(TruqSQLQuery& q) {
  const TTokenList& T = q.FTokens;
  if (T.size() < 3 || T[1].Operator != tosqlTABLE) return 0;
  const std::string& name = T[2].Name;
  if (name.empty()) {
    Err("DROP TABLE: table name missing");
    return 0;
  }
  const std::string path = CheckedTablePath(name);
  if (path.empty()) return 0;
  if (!FileExists(path)) {
    Err("DROP TABLE: can not find file " + path);
    return 0;
  }
  if (::unlink(path.c_str()) != 0) throw EInOutError("Unable to delete file " + path + ": " + std::strerror(errno));
  // A table need not be loaded to be dropped. Record sets are numbered from 1, so a result above 0
  // means that one is loaded.
  if (const int32_t n = IndexOfRecordSet(name); n > 0) ReleaseRecordSet(n);
  return -1;
}

// Handles ALTER TABLE name ADD COLUMN column with an optional value, and the same form with DROP.
// The change is made to the set in memory and marked with Modified, and for a persistent table it
// is COMMIT that writes it to the file.
int32_t TruqSQL::SQLAlter(TruqSQLQuery& q) {
  const TTokenList& T = q.FTokens;
  if (T.size() < 6 || T[1].Operator != tosqlTABLE || T[4].Operator != tosqlCOLUMN) return 0;
  const TTokenOperator action = T[3].Operator;
  if (action != tosqlADD && action != tosqlDROP) return 0;
  const int32_t n = IndexOfTable(T[2].Name);
  if (n < 0) return 0;
  TruqRecordSet* set = GetRecordSet(n);
  const std::string& column = T[5].Name;
  if (action == tosqlADD) {
    if (!IsValidColumnName(column)) {
      Err("Invalid column name " + column);
      return 0;
    }
    // The seventh token, when present, is handed to AddField as the value of the new column. ALTER
    // TABLE t ADD COLUMN city 'Rome' has T[6].Name equal to Rome, and without that token the value
    // is empty.
    const std::string value = T.size() > 6 ? T[6].Name : std::string();
    if (set->AddField(column, value) == 0) return 0;
  } else {
    if (set->DeleteField(std::string_view(column)) == 0) return 0;
  }
  set->Modified = true;
  return -1;
}

// ---- INSERT -----------------------------------------------------------------------------

int32_t TruqSQL::SQLInsert(TruqSQLQuery& q) {
  const TTokenList& T = q.FTokens;
  const int32_t L = static_cast<int32_t>(T.size());
  if (L < 5) return 0;
  if (T[3].Operator == tosqlSELECT) return SQLInsertSelect(q);
  if (T[1].Operator != tosqlINTO) return 0;
  const std::string& table = T[2].Name;
  int32_t pos = 3;
  std::vector<std::string> columns;
  // The column list is optional. When it is present, pos moves past its closing parenthesis so
  // that both forms go on at VALUES, and an empty or unclosed list is refused.
  if (T[pos].TokenKind == tkOpen) {
    ++pos;
    int32_t close = pos;
    while (close < L && T[close].TokenKind != tkClose) ++close;
    if (close >= L || close == pos) return 0;
    columns.emplace_back();
    for (int32_t i = pos; i < close; ++i) {
      if (T[i].TokenKind == tkComma)
        columns.emplace_back();
      else
        columns.back() += T[i].Name;
    }
    pos = close + 1;
  }
  // This guarantees that T[pos], T[pos + 1] and T[pos + 2] exist, so the reads below stay inside
  // the list. For INSERT INTO t VALUES ( 1 ) pos is 3 and L is 7.
  if (pos + 2 >= L) {
    Err("SQLInsert: missing VALUES");
    return 0;
  }
  if (T[pos].Operator != tosqlVALUES) return 0;
  ++pos;
  if (T[pos].TokenKind != tkOpen) {
    Err("SQLInsert: missing ( after VALUES");
    return 0;
  }
  ++pos;
  int32_t close = pos;
  while (close < L && T[close].TokenKind != tkClose) ++close;
  if (close >= L) {
    Err("SQLInsert: missing ) after VALUES");
    return 0;
  }
  if (close == pos) {
    Err("SQLInsert: no values after VALUES");
    return 0;
  }
  // Nothing may follow the closing parenthesis, so a statement inserts one row, and a second group
  // of values is reported as unexpected.
  if (close + 1 < L) {
    Err("SQLInsert: unexpected " + T[close + 1].Name);
    return 0;
  }
  // The values are turned back into one text for InsertInto, with the quotes put back around
  // literals. That is how it can tell a comma inside 'a,b' from one between two values.
  std::string values;
  for (int32_t i = pos; i < close; ++i) {
    if (T[i].Operator == toAString) {
      values += '\'';
      values += T[i].Name;
      values += '\'';
    } else {
      values += T[i].Name;
    }
  }
  return InsertInto(table, columns, values);
}

// Works in three stages: cut the text into values, find a target field for each, then add the row.
// The first two stages can return 0 freely because the table has not been touched yet.
int32_t TruqSQL::InsertInto(const std::string& table, const std::vector<std::string>& columns,
                            const std::string& values) {
  if (table.empty()) {
    Err("Missing table name in INSERT INTO component");
    return 0;
  }
  if (values.empty()) {
    Err("Missing values in VALUES component");
    return 0;
  }
  const int32_t n = IndexOfTable(table);
  if (n < 0) {
    Err("Table " + table + " not open");
    return 0;
  }
  TruqRecordSet* set = GetRecordSet(n);
  // The values.
  std::vector<std::string> parsed;
  std::string_view s = TrimControl(values);
  if (s.empty()) {
    Err("INSERT INTO parsing values:empty");
    return 0;
  }
  // Each round takes one value off the front of s. With 'a,b',3 the first round finds the closing
  // quote at offset 4, stores a,b and drops the comma behind it, and the second round finds no
  // further comma and stores 3.
  for (;;) {
    if (s.empty()) {
      // A list ending in a comma.
      Err("INSERT INTO parsing values:empty");
      return 0;
    }
    if (s.front() == '\'') {
      // A literal ends at the next quote, and a doubled quote is no escape. 'it''s' is cut after
      // it and then fails for want of a comma.
      const std::size_t p = s.find('\'', 1);
      if (p == std::string_view::npos) {
        Err("INSERT INTO parsing values: missing ' delimiter");
        return 0;
      }
      parsed.emplace_back(s.substr(1, p - 1));
      s = TrimControl(s.substr(p + 1));
      if (s.empty()) break;
      if (s.front() != ',') {
        Err("INSERT INTO parsing values:missing ,");
        return 0;
      }
      s = TrimControl(s.substr(1));
    } else {
      // An unquoted value is stored as its text and is not calculated, so 1+2 goes into the cell
      // as 1+2. Two commas in a row store an empty value, while a comma at the very end is refused
      // at the top of the loop.
      const std::size_t p = s.find(',');
      if (p == std::string_view::npos) {
        parsed.emplace_back(TrimControl(s));
        break;
      }
      parsed.emplace_back(TrimControl(s.substr(0, p)));
      s = TrimControl(s.substr(p + 1));
    }
  }
  // The target fields.
  std::vector<int32_t> targets;
  // With a column list the counts must agree exactly. Without one, fewer values than fields are
  // allowed and they fill the fields from the left, so two values for a table of three fields go
  // to fields 0 and 1.
  if (!columns.empty()) {
    if (columns.size() != parsed.size()) {
      Err("INSERT INTO: number of columns and values is different");
      return 0;
    }
    for (const std::string& c : columns) {
      const int32_t index = set->IndexOfField(c);
      if (index < 0) return 0;
      targets.push_back(index);
    }
  } else {
    if (static_cast<int32_t>(parsed.size()) > set->GetFieldCount()) {
      Err("INSERT INTO: number of columns and values is different");
      return 0;
    }
    for (std::size_t i = 0; i < parsed.size(); ++i) targets.push_back(static_cast<int32_t>(i));
  }
  // The row is added only now, when each value has its target, because a return after this point
  // would leave a half-filled row behind.
  TruqRecord* row = set->GetRecord(set->AddRecord());
  for (std::size_t i = 0; i < parsed.size(); ++i) row->SetField(targets[i], parsed[i]);
  set->Modified = true;
  return -1;
}

// Cuts INSERT INTO table off the token list, runs the rest as an unnamed SELECT, and copies the
// result rows into the target field by field. The query's token list is changed for good by this.
int32_t TruqSQL::SQLInsertSelect(TruqSQLQuery& q) {
  if (q.FTokens.size() < 4) return 0;
  const std::string table = q.FTokens[2].Name;
  const int32_t n = IndexOfTable(table);
  if (n < 0) {
    Err("INSERT INTO: can not find table " + table);
    return 0;
  }
  TruqRecordSet* target = GetRecordSet(n);
  q.FTokens.erase(q.FTokens.begin(), q.FTokens.begin() + 3);
  const int32_t r = SQLSelect(q, std::string());
  if (r == 0) return 0;
  TruqRecordSet* result = GetRecordSet(r);
  // Frees the intermediate result on each way out, exceptions included. The number is looked up
  // again at that moment instead of being kept from the SELECT.
  struct Release {
    TruqSQL* engine;
    TruqRecordSet* set;
    ~Release() {
      const int32_t number = engine->NumberOf(set);
      if (number > 0) engine->ReleaseRecordSet(number);
    }
  } release{this, result};
  // A SELECT without rows is a failure here, unlike UPDATE and DELETE, which report success on an
  // empty table.
  if (result->GetRecordCount() == 0) {
    Err("No result records");
    return 0;
  }
  if (result->GetFieldCount() == 0) {
    Err("No result fields");
    return 0;
  }
  // Fields are matched by name and not by position. A result of id, total going into a target of
  // name, id gives the single pair 0, 1: total is left out, and name keeps what AddRecord gave it.
  std::vector<std::pair<int32_t, int32_t>> pairs;  // result field, target field
  for (int32_t f = 0; f < result->GetFieldCount(); ++f) {
    const int32_t t = target->IndexOfField(result->FieldNames[static_cast<std::size_t>(f)]);
    if (t >= 0) pairs.emplace_back(f, t);
  }
  if (pairs.empty()) {
    Err("INSERT INTO..SELECT: no mathing fields");
    return 0;
  }
  for (int32_t i = 0; i < result->GetRecordCount(); ++i) {
    TruqRecord* from = result->GetRecord(i);
    TruqRecord* row = target->GetRecord(target->AddRecord());
    for (const auto& [f, t] : pairs) row->SetField(t, from->GetField(f).Value);
  }
  target->Modified = true;
  return -1;
}

// ---- UPDATE and DELETE ---------------------------------------------------------------

int32_t TruqSQL::SQLUpdate(TruqSQLQuery& q) {
  const TTokenList& T = q.FTokens;
  const int32_t L = static_cast<int32_t>(T.size());
  // The shortest form, UPDATE t SET a = 1, has six tokens.
  if (L < 6 || T[2].Operator != tosqlSET) return 0;
  // The SET part is turned back into text so that it can be cut into assignments. A comma outside
  // parentheses becomes a semicolon and one inside stays, so a = left(b, 2), c = 3 is parted just
  // before c and the call keeps both arguments.
  std::string set_text;
  int depth = 0;
  int32_t pos = 3;
  for (; pos < L && T[pos].Operator != tosqlWHERE; ++pos) {
    const TToken& t = T[pos];
    if (t.TokenKind == tkOpen) {
      set_text += '(';
      ++depth;
    } else if (t.TokenKind == tkClose) {
      set_text += ')';
      --depth;
    } else if (t.TokenKind == tkComma) {
      set_text += depth == 0 ? ';' : ',';
    } else {
      AppendSpaced(t, set_text);
    }
  }
  const int32_t where_from = pos + 1;  // WHERE token range, when there is one
  const bool has_where = pos < L;
  if (has_where && where_from >= L) {
    // A WHERE without a condition would otherwise change every row.
    Err("UPDATE: missing expression after WHERE");
    return 0;
  }
  const std::string& table = T[1].Name;
  if (table.empty()) {
    Err("UPDATE: missing tablename");
    return 0;
  }
  if (set_text.empty()) {
    Err("UPDATE: missing update fields");
    return 0;
  }
  const int32_t n = IndexOfTable(table);
  if (n < 0) {
    Err("UPDATE: cannot find table " + table);
    return 0;
  }
  TruqRecordSet* set = GetRecordSet(n);
  std::vector<std::string> pieces;
  Split(set_text, pieces);
  TruqSQLOutput assignments;
  for (const std::string& piece : pieces) {
    TruqSQLCalcField* a = assignments.AddField();
    a->Calculator.MaxTextBytes = Limits.MaxBytes;
    // Names inside an expression are looked up through this engine while the expression is
    // evaluated. FMatchRecordSet and MatchRecord must therefore point at the current row before
    // GetValue is called.
    a->Calculator.OnGetVariable = [this](TruqSQLExpression2& sender, const std::string& name, SqlValue& value,
                                         bool& handled) { GetVariable(sender, name, value, handled); };
    // The first equals sign parts the column from the expression, and later ones belong to the
    // expression. In a = b = c, column a receives the result of comparing b with c.
    const std::size_t eq = piece.find('=');
    if (eq == std::string::npos) {
      Err("SELECT dev: can not set output fields");
      return 0;
    }
    a->Name = std::string(TrimControl(std::string_view(piece).substr(0, eq)));
    a->FieldIndex = set->IndexOfField(a->Name);
    a->SetExpression(TrimControl(std::string_view(piece).substr(eq + 1)));
    // An unknown column or an expression that does not parse ends the statement here, before a row
    // has been changed.
    if (a->FieldIndex < 0 || !a->Calculator.Parsed()) {
      Err("SELECT dev: can not set output fields");
      return 0;
    }
  }
  // With no rows there is nothing to change: the statement succeeds without parsing the WHERE part
  // and without setting Modified.
  if (set->GetRecordCount() == 0) return -1;
  FMatchRecordSet = n;
  TruqSQLExpression2& where = q.GetParser();
  if (has_where) {
    where.GetTokenList(T, where_from, L - 1);
    if (!where.Parsed()) {
      Err("Expression error: Unbalanced parentheses");
      return 0;
    }
  }
  // Each assignment is stored at once, so that later ones of the same row
  // see it; the undo list puts every old value back when the statement
  // fails or raises.
  struct Undo {
    // The row pointers stay good because this statement neither adds nor deletes rows while the
    // list is alive.
    TruqRecord* row;
    int32_t field;
    std::string old;
  };
  struct UndoList {
    std::vector<Undo> entries;
    bool done = false;
    ~UndoList() {
      if (done) return;
      // Going backwards matters when one cell is assigned twice. With SET a = 1, a = 2 on a cell
      // holding 5, the list holds 5 and then 1. Restored from the back, the cell ends at 5, while
      // the other direction would leave 1.
      for (auto it = entries.rbegin(); it != entries.rend(); ++it) it->row->GetField(it->field).Value = std::move(it->old);
    }
  } undo;
  for (int32_t r = 0; r < set->GetRecordCount(); ++r) {
    set->MatchRecord = r;
    if (has_where) {
      SqlValue v = where.Evaluate();
      if (ExpressionFailed(where)) return 0;
      // The condition is evaluated before the row's own assignments, so it sees the row as it was.
      // A failed evaluation ends the whole statement instead of skipping the row.
      if (!SqlToBool(v)) continue;
    }
    TruqRecord* row = set->GetRecord(r);
    // Assignments run in the order written. With a at 1, SET a = a + 1, b = a stores 2 in both
    // columns.
    for (int32_t i = 0; i < assignments.GetFieldCount(); ++i) {
      TruqSQLCalcField* a = assignments.GetField(i);
      SqlValue v = a->GetValue();
      if (ExpressionFailed(a->Calculator)) return 0;
      std::string& cell = row->GetField(a->FieldIndex).Value;
      // The old text is copied into the list before the cell is overwritten. If push_back raises,
      // this cell is still unchanged and the earlier entries are put back.
      undo.entries.push_back({row, a->FieldIndex, cell});
      cell = SqlToText(v);
    }
  }
  // Reached only after the last row. Until then UndoList's destructor restores the cells on a
  // return or an exception.
  undo.done = true;
  set->Modified = true;
  return -1;
}

// Collects the numbers of the rows to delete first and deletes them afterwards, so a WHERE that
// fails on a later row leaves the table whole.
int32_t TruqSQL::SQLDelete(TruqSQLQuery& q) {
  const TTokenList& T = q.FTokens;
  const int32_t L = static_cast<int32_t>(T.size());
  if (L < 2) {
    Err("DELETE: FROM expected");
    return 0;
  }
  if (T[1].Operator != tosqlFROM) return 0;
  if (L < 3) {
    Err("DELETE: table name missing");
    return 0;
  }
  const std::string& table = T[2].Name;
  // A WHERE counts only with at least two tokens behind it, hence six in all. Anything else after
  // the table name is refused, because going on without the condition would delete every row.
  const bool has_where = L >= 6 && T[3].Operator == tosqlWHERE;
  if (L > 3 && !has_where) {
    Err("`WHERE` expected but `" + T[3].Name + "` found.");
    return 0;
  }
  const int32_t n = IndexOfTable(table);
  if (n < 0) return 0;
  TruqRecordSet* set = GetRecordSet(n);
  if (set->GetRecordCount() == 0) return -1;
  std::vector<int32_t> doomed;
  if (has_where) {
    TruqSQLExpression2& where = q.GetParser();
    where.GetTokenList(T, 4, L - 1);
    if (!where.Parsed()) {
      Err("Expression error: Unbalanced parentheses");
      return 0;
    }
    // Running downwards puts the numbers in doomed in falling order. Deleting row 3 before row 1
    // leaves row 1 where it was, while the other order would shift row 3 to place 2.
    for (int32_t r = set->GetRecordCount() - 1; r >= 0; --r) {
      FMatchRecordSet = n;
      set->MatchRecord = r;
      SqlValue v = where.Evaluate();
      if (ExpressionFailed(where)) return 0;
      if (SqlToBool(v)) doomed.push_back(r);
    }
  } else {
    for (int32_t r = set->GetRecordCount() - 1; r >= 0; --r) doomed.push_back(r);
  }
  for (int32_t r : doomed) set->DeleteRecord(r);  // from the last row to the first
  set->Modified = true;
  return -1;
}

// ---- COMMIT, ROLLBACK ------------------------------------------------------------------

int32_t TruqSQL::SQLCommit(TruqSQLQuery& q) {
  const TTokenList& T = q.FTokens;
  if (T.size() > 2 || (T.size() == 2 && !IsWork(T[1]))) {
    // Picks the token to name in the message: in a two-token statement it is the second, in a
    // longer one the first after an optional WORK. COMMIT WORK NOW names NOW.
    Err("COMMIT: unexpected " + T[T.size() == 2 ? 1 : (IsWork(T[1]) ? 2 : 1)].Name);
    return 0;
  }
  for (int32_t i = 1; i <= GetRecordSetCount(); ++i) {
    TruqRecordSet* set = GetRecordSet(i);
    // Only sets that belong to a file and have changed are written. Intermediate results lack the
    // Persistent flag until SAVE TABLE sets it.
    if (!set->Persistent || !set->Modified) continue;
    const std::string path = TablePath(set->Name);
    // COMMIT rewrites files that exist and does not create one. Writing a table to a new file is
    // the task of SAVE TABLE.
    if (!HasFolderCatalog() || !FileExists(path)) {
      Err("COMMIT: can not find file " + path);
      return 0;
    }
    set->SaveToFile(path);
    // Cleared straight after each save, so a COMMIT repeated after a failure writes just the sets
    // that are still unsaved.
    set->Modified = false;
  }
  return -1;
}

// Undoes changes by reading the table's file again, so it goes back to the last saved state. Sets
// that are not persistent have no such state and keep their changes.
int32_t TruqSQL::SQLRollback(TruqSQLQuery& q) {
  const TTokenList& T = q.FTokens;
  if (T.size() > 2 || (T.size() == 2 && !IsWork(T[1]))) {
    Err("ROLLBACK: unexpected " + T[T.size() == 2 ? 1 : (IsWork(T[1]) ? 2 : 1)].Name);
    return 0;
  }
  for (int32_t i = 1; i <= GetRecordSetCount(); ++i) {
    TruqRecordSet* set = GetRecordSet(i);
    if (!set->Persistent || !set->Modified) continue;
    const std::string path = TablePath(set->Name);
    // Without a file there is nothing to go back to, so the set keeps its rows and its Modified
    // flag, and the loop goes on with the next one.
    if (!HasFolderCatalog() || !FileExists(path)) continue;
    // Read first, so that a failing read leaves the set as it was.
    TruqRecordSet fresh;
    fresh.LoadFromFile(path);
    // Only the contents are replaced. The set object stays the same, so its number, its name and
    // pointers to it remain valid.
    set->FieldNames = std::move(fresh.FieldNames);
    set->FRecords = std::move(fresh.FRecords);
    set->FFieldFuncs.clear();
    set->Modified = false;
  }
  return -1;
}

// ---- ASSIGN, SAVE, RELEASE -------------------------------------------------------------

int32_t TruqSQL::SQLAssign(TruqSQLQuery& q) {
  // ASSIGN TO is a single token, so the name is token 1 and SELECT is token 2, with at least one
  // more token needed after it.
  if (q.FTokens.size() < 4) {
    Err("SELECT: Need at least 4 token");
    return 0;
  }
  if (q.FTokens[2].Operator != tosqlSELECT) {
    Err("SELECT: missing SELECT");
    return 0;
  }
  // A copy is needed, as the erase below moves other tokens into this place and a reference would
  // then read the wrong name.
  const std::string name = q.FTokens[1].Name;
  q.FTokens.erase(q.FTokens.begin(), q.FTokens.begin() + 2);
  // SQLSelect answers with the number of the new set, which is turned into the -1 that means
  // success for a statement.
  return SQLSelect(q, name) > 0 ? -1 : 0;
}

// Writes a loaded set to its table file and makes it a persistent table. SAVE TABLE is one token,
// so the name is token 1.
int32_t TruqSQL::SQLSaveTable(TruqSQLQuery& q) {
  if (q.FTokens.size() < 2 || q.FTokens[1].Name.empty()) {
    Err("SAVE TABLE: missing tablename");
    return 0;
  }
  const std::string& name = q.FTokens[1].Name;
  if (CheckedTablePath(name).empty()) return 0;
  const int32_t n = IndexOfRecordSet(name);
  if (n < 0) {
    Err("SAVE TABLE: unknown table name " + name);
    return 0;
  }
  TruqRecordSet* set = GetRecordSet(n);
  // The file is named after the set's own Name and not after the spelling in the statement, so
  // this second path is checked as well.
  const std::string path = CheckedTablePath(set->Name);
  if (path.empty()) return 0;
  set->SaveToFile(path);
  // The flags change only after the save has returned, so a save that raises leaves them as they
  // were. From here on COMMIT and ROLLBACK take this set into account.
  set->Intermediate = false;
  set->Persistent = true;
  set->Modified = false;
  return -1;
}

int32_t TruqSQL::SQLReleaseTable(TruqSQLQuery& q) {
  if (q.FTokens.size() < 2 || q.FTokens[1].Name.empty()) {
    Err("RELEASE TABLE: table name missing");
    return 0;
  }
  const std::string& name = q.FTokens[1].Name;
  // RELEASE TABLE is one token too. The name must belong to a loaded set, otherwise the statement
  // fails with a message.
  const int32_t n = IndexOfRecordSet(name);
  if (n < 0) {
    Err("RELEASE TABLE: unknown table name " + name);
    return 0;
  }
  ReleaseRecordSet(n);
  return -1;
}

}  // namespace vantrel::sql
