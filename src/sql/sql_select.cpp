// SELECT: cutting the statement into its parts, the single-table and the
// join run, output columns and the result set.
#include <algorithm>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "sql/sql_engine.h"
#include "sql/sql_strings.h"

namespace vantrel::sql {

// The clauses of one SELECT as SQLSelect hands them to SelectRun. In the lists ";" separates items
// and "|" stands before an alias: "a AS x, sum(b) FROM t u, v" gives fields "a|x;sum(b)" and
// tables "t|u;v". WHERE and HAVING stay token ranges, both ends included, because the evaluator
// takes tokens.
struct TruqSQL::SelectParts {
  std::string tables;
  std::string fields;
  std::string order;
  std::string group;
  int32_t wfrom = 0, wtill = 0;    // WHERE token range (wfrom 0: none)
  int32_t hfrom = -1, htill = -1;  // HAVING token range (hfrom -1: none)
  std::string result_name;
};

namespace {

// The aggregate of a column text: "count(x)" and the like; ARG gets the
// text between the first "(" and the first ")" after it.
TTokenOperator AggregateOf(std::string_view text, std::string& arg) {
  const std::size_t open = text.find('(');
  if (open == std::string_view::npos) return toNone;
  const std::size_t close = text.find(')', open);
  if (close == std::string_view::npos) return toNone;
  const std::string word = AsciiLower(TrimControl(text.substr(0, open)));
  TTokenOperator op = toNone;
  if (word == "count")
    op = tosqlCount;
  else if (word == "sum")
    op = tosqlSum;
  else if (word == "avg")
    op = tosqlAvg;
  else if (word == "max")
    op = tosqlMAX;
  else if (word == "min")
    op = tosqlMIN;
  else if (word == "stddev")
    op = tosqlStdDev;
  // ARG is written only for a known aggregate, so callers must look at the returned operator
  // before using it.
  if (op != toNone) arg.assign(text.substr(open + 1, close - open - 1));
  return op;
}

}  // namespace

// Evaluate answers an error with the empty text, which looks like a normal value, so this has to
// be asked after each run and before the next one replaces LastError.
bool TruqSQL::ExpressionFailed(const TruqSQLExpression2& e) {
  if (e.LastError().empty()) return false;
  Err("Expression error: " + e.LastError());
  return true;
}

// Builds one calculated column per item of FIELDS, with funcs[i] holding the aggregate of column i
// or toNone. Returns false at the first expression that does not convert; OUTPUT and FUNCS are
// then incomplete and the caller must give up.
bool TruqSQL::SetOutputColumns(const std::string& fields, TruqSQLOutput& output,
                               std::vector<TTokenOperator>& funcs) {
  std::vector<std::string> items;
  Split(fields, items);
  funcs.clear();
  for (const std::string& item : items) {
    TruqSQLCalcField* column = output.AddField();
    column->Calculator.MaxTextBytes = Limits.MaxBytes;
    // The callback holds a bare pointer to this engine, so the columns must not outlive it.
    column->Calculator.OnGetVariable = [this](TruqSQLExpression2& sender, const std::string& name, SqlValue& value,
                                              bool& handled) { GetVariable(sender, name, value, handled); };
    std::string arg;
    std::string expression;
    TTokenOperator op;
    const std::size_t bar = item.find('|');
    // "sum(b)|total" becomes a column named "total" that evaluates "b" with tosqlSum. Without the
    // alias, "sum(b)" is named after its argument, "b".
    if (bar != std::string::npos) {
      const std::string part = item.substr(0, bar);
      column->Name = item.substr(bar + 1);
      op = AggregateOf(part, arg);
      expression = op == toNone ? part : arg;
    } else {
      op = AggregateOf(item, arg);
      column->Name = op == toNone ? item : arg;
      expression = op == toNone ? item : arg;
    }
    // An aggregate evaluates only its argument; count never reads it.
    if (op == tosqlCount) expression.clear();
    column->SetExpression(expression);
    if (!column->Calculator.Parsed()) return false;
    funcs.push_back(op);
  }
  return true;
}

// Opens the set that receives the rows. Without a name it gets a unique one; with a name it
// becomes an intermediate set, and a catalog table or an open set that is not intermediate is
// refused with nullptr. An intermediate set of that name comes back in REPLACED for the caller to
// release.
TruqRecordSet* TruqSQL::CreateResultSet(const std::string& result_name, const TruqSQLOutput& output,
                                        const std::vector<TTokenOperator>& funcs, TruqRecordSet*& replaced) {
  replaced = nullptr;
  TruqRecordSet* result;
  if (result_name.empty()) {
    result = GetRecordSet(AddRecordSet(UniqueName()));
  } else {
    if (InCatalog(result_name)) {
      Err("SELECT INTO: table " + result_name + " allready exists.");
      return nullptr;
    }
    if (int32_t open = IndexOfRecordSet(result_name); open > 0) {
      TruqRecordSet* old = GetRecordSet(open);
      if (!old->Intermediate) {
        Err("ASSIGN: table " + result_name + " is not a variable");
        return nullptr;
      }
      // Released once the new result is complete, so that a failed SELECT
      // leaves the old one in place.
      replaced = old;
    }
    result = GetRecordSet(AddRecordSet(result_name));
    result->Intermediate = true;
  }
  for (int32_t i = 0; i < output.GetFieldCount(); ++i)
    result->FieldNames.push_back(const_cast<TruqSQLOutput&>(output).GetField(i)->Name);
  result->FFieldFuncs = funcs;
  return result;
}

// Appends one output row computed from the current source rows. BYTES is the caller's running
// total over the whole result. A false return can leave a half-filled row behind, which is why
// SelectRun then releases the whole set.
bool TruqSQL::FillResultRow(TruqSQLOutput& output, const std::vector<TTokenOperator>& funcs, TruqRecordSet& result,
                            int64_t& bytes) {
  // Tested before the row is added, so the set holds at most MaxRows rows. Matching rows count
  // here, not groups, since grouping runs later.
  if (result.GetRecordCount() >= Limits.MaxRows) {
    Err("SELECT: result larger than " + std::string(kMaxRowsSetting) + " (" + std::to_string(Limits.MaxRows) +
        " rows)");
    return false;
  }
  TruqRecord* row = result.GetRecord(result.AddRecord());
  bytes += static_cast<int64_t>(sizeof(TruqRecord) + sizeof(std::unique_ptr<TruqRecord>) +
                                static_cast<std::size_t>(row->GetFieldCount()) * sizeof(TruqSQLRecordField));
  for (int32_t i = 0; i < output.GetFieldCount(); ++i) {
    // A count cell needs no value: ResetGroup writes "1" into it when the row starts a group.
    if (funcs[static_cast<std::size_t>(i)] == tosqlCount) continue;
    TruqSQLCalcField* column = output.GetField(i);
    SqlValue v = column->GetValue();
    if (ExpressionFailed(column->Calculator)) return false;
    std::string text = SqlToText(v);
    bytes += static_cast<int64_t>(text.size());
    row->SetField(i, text);
  }
  // The total is an estimate of record, pointer and cell sizes plus text lengths, tested after the
  // row is filled, so it can overshoot by one row.
  if (bytes > Limits.MaxBytes) {
    Err("SELECT: result larger than " + std::string(kMaxBytesSetting) + " (" + std::to_string(Limits.MaxBytes) +
        " bytes)");
    return false;
  }
  return true;
}

// Cuts the token list into SelectParts and passes them to SelectRun. pos only moves forward
// through tables, WHERE, GROUP, HAVING and ORDER, so clauses in another order end at the
// "unexpected" error. Returns the number of the result set, or 0.
int32_t TruqSQL::SQLSelect(TruqSQLQuery& query, const std::string& result_name) {
  const TTokenList& T = query.FTokens;
  const int32_t L = static_cast<int32_t>(T.size());
  if (L < 4) {
    Err("SELECT: Need at least 4 token");
    return 0;
  }
  if (T[0].Operator != tosqlSELECT) {
    Err("SELECT: missing SELECT");
    return 0;
  }
  int32_t from = -1;
  for (int32_t i = 1; i < L; ++i)
    if (T[i].Operator == tosqlFROM) {
      from = i;
      break;
    }
  if (from < 0) {
    Err("SELECT: missing FROM");
    return 0;
  }
  if (from == 1) {
    Err("SELECT: missing selected field list");
    return 0;
  }
  SelectParts parts;
  parts.result_name = result_name;
  // Only a comma outside brackets separates columns: "f(a,b), c" becomes "f(a,b);c".
  int depth = 0;
  for (int32_t i = 1; i < from; ++i) {
    const TToken& t = T[i];
    if (t.TokenKind == tkComma) {
      parts.fields += depth == 0 ? ';' : ',';
    } else if (t.TokenKind == tkOpen) {
      parts.fields += '(';
      ++depth;
    } else if (t.TokenKind == tkClose) {
      parts.fields += ')';
      --depth;
    } else if (t.Operator == tosqlAS) {
      parts.fields += '|';
    } else {
      parts.fields += t.Name;
    }
  }
  if (from == L - 1) return 0;
  int32_t pos = from + 1;
  // Counts the names since the last comma; the second one is the alias, so "orders o, items i"
  // becomes "orders|o;items|i".
  int alias = 0;
  while (pos < L && (T[pos].TokenKind == tkOperand || T[pos].TokenKind == tkComma)) {
    if (T[pos].TokenKind == tkComma) {
      parts.tables += ';';
      alias = 0;
    } else {
      if (++alias >= 2) parts.tables += '|';
      parts.tables += T[pos].Name;
    }
    ++pos;
  }
  if (pos < L && T[pos].Operator == tosqlWHERE) {
    if (L - pos - 1 < 2) {
      Err("SELECT: missing expression after WHERE");
      return 0;
    }
    // With WHERE at token 4 and ORDER at token 8 the range is 5 to 7. Token 0 is SELECT, so 0 is
    // free to mean that there is no WHERE.
    parts.wfrom = pos + 1;
    int32_t j = parts.wfrom;
    while (j < L && T[j].Operator != tosqlORDER && T[j].Operator != tosqlGROUP) ++j;
    parts.wtill = j - 1;
    pos = j;
  }
  // At least one token must follow the keyword; a bare one at the end is left for the "unexpected"
  // check below. The length test also comes first so that T[pos] is not read when pos equals L.
  if (L - pos >= 2 && T[pos].Operator == tosqlGROUP) {
    int32_t j = pos + 1;
    for (; j < L && T[j].Operator != tosqlORDER && T[j].Operator != tosqlHAVING; ++j)
      parts.group += T[j].TokenKind == tkComma ? std::string(";") : T[j].Name;
    pos = j;
  }
  if (L - pos >= 2 && T[pos].Operator == tosqlHAVING) {
    parts.hfrom = pos + 1;
    int32_t j = parts.hfrom;
    while (j < L && T[j].Operator != tosqlORDER) ++j;
    parts.htill = j - 1;
    pos = j;
  }
  // "name DESC, id" becomes "name-;id", the form SortRecordSet takes apart.
  if (L - pos >= 2 && T[pos].Operator == tosqlORDER) {
    for (int32_t j = pos + 1; j < L; ++j) {
      if (T[j].Operator == tosqlASC)
        parts.order += '+';
      else if (T[j].Operator == tosqlDESC)
        parts.order += '-';
      else if (T[j].TokenKind == tkComma)
        parts.order += ';';
      else
        parts.order += T[j].Name;
    }
    pos = L;
  }
  if (pos < L) {
    Err("SELECT: unexpected " + T[pos].Name);
    return 0;
  }
  return SelectRun(query, parts);
}

// Runs the prepared SELECT: find the tables, set up columns and result set, walk the source rows
// through WHERE, then group, apply HAVING and sort. Each failure returns 0; otherwise the result
// is the set's number.
int32_t TruqSQL::SelectRun(TruqSQLQuery& query, const SelectParts& parts) {
  FMatchingHaving = false;
  const bool join = parts.tables.find(';') != std::string::npos;

  struct Source {
    int32_t number;
    TruqRecordSet* set;
    int32_t rows;
  };
  std::vector<Source> sources;
  std::string fields = parts.fields;
  if (!join) {
    const int32_t n = IndexOfTable(parts.tables);
    if (n < 0) {
      Err("SELECT: can not find table " + parts.tables);
      return 0;
    }
    TruqRecordSet* set = GetRecordSet(n);
    sources.push_back({n, set, set->GetRecordCount()});
    if (fields.empty()) {
      Err("SELECT: no selected fields");
      return 0;
    }
    if (fields == "*") fields = set->GetShortFieldList();
  } else {
    std::vector<std::string> items;
    Split(parts.tables, items);
    if (items.size() < 2) {
      Err("SELECT: join table missing");
      return 0;
    }
    for (const std::string& item : items) {
      const std::size_t bar = item.find('|');
      const std::string name = item.substr(0, bar);
      const std::string alias = bar == std::string::npos ? name : item.substr(bar + 1);
      const int32_t n = IndexOfTable(name);
      TruqRecordSet* set = n > 0 ? GetRecordSet(n) : nullptr;
      // Empty tables are refused here, and the join loop depends on it: it visits the first
      // combination before it tests any row count.
      if (!set || set->GetRecordCount() == 0) {
        Err("SELECT: join table missing");
        return 0;
      }
      set->Alias = alias;
      // The place is the table's index in sources, which is also its index in FJoinRows.
      const int32_t place = static_cast<int32_t>(sources.size());
      FNameSpace.AddString(name, n, place);
      FNameSpace.AddString(alias, n, place);
      sources.push_back({n, set, set->GetRecordCount()});
    }
    // The combinations the join loop will visit, refused before the walk.
    int64_t combinations = 1;
    // Checked after every factor, with overflow caught by the builtin, so a wrapped product cannot
    // slip under the limit. Three tables of 1,000 rows make 1,000,000,000 combinations, over the
    // default of 100,000,000.
    for (const Source& s : sources) {
      if (__builtin_mul_overflow(combinations, static_cast<int64_t>(s.rows), &combinations) ||
          combinations > Limits.MaxJoinRows) {
        Err("SELECT: join of more than " + std::string(kMaxJoinRowsSetting) + " (" +
            std::to_string(Limits.MaxJoinRows) + ") row combinations");
        return 0;
      }
    }
    if (fields.empty()) {
      Err("SELECT: missing field list");
      return 0;
    }
    if (fields == "*") fields = sources[0].set->GetLongFieldList() + ";" + sources[1].set->GetLongFieldList();
  }

  TruqSQLOutput output;
  std::vector<TTokenOperator> funcs;
  if (!SetOutputColumns(fields, output, funcs)) {
    Err("SELECT dev: can not set output fields");
    return 0;
  }
  bool aggregate = false;
  bool counts_only = !funcs.empty();
  for (TTokenOperator f : funcs) {
    aggregate = aggregate || f != toNone;
    counts_only = counts_only && f == tosqlCount;
  }
  // Only counts over one group: the matching rows are counted, not stored,
  // and the one group row is made at the end as grouping would leave it.
  counts_only = counts_only && parts.group.empty();

  TruqRecordSet* replaced = nullptr;
  TruqRecordSet* result = CreateResultSet(parts.result_name, output, funcs, replaced);
  // Nothing was added in this case, so returning before the guard exists leaves nothing to
  // release.
  if (!result) return 0;
  // A SELECT that fails or raises releases its result set.
  struct ResultGuard {
    TruqSQL* engine;
    TruqRecordSet* set;
    bool keep = false;
    ~ResultGuard() {
      // Runs on every way out, exceptions included, so no join position stays behind in the
      // engine.
      engine->FJoinRows.clear();
      if (!keep) {
        const int32_t n = engine->NumberOf(set);
        if (n > 0) engine->ReleaseRecordSet(n);
      }
    }
  } guard{this, result};

  int64_t matched = 0;
  int64_t bytes = 0;
  auto add_row = [&]() {
    // Nothing is stored or evaluated for these rows, so a plain count is not held to the row and
    // byte limits of a result set.
    if (counts_only) {
      ++matched;
      return true;
    }
    return FillResultRow(output, funcs, *result, bytes);
  };

  TruqSQLExpression2& where = query.GetParser();
  const bool has_where = parts.wfrom > 0;
  if (has_where) {
    where.GetTokenList(query.FTokens, parts.wfrom, parts.wtill);
    // The tokens are converted once here; the row loops below only evaluate.
    if (!where.Parsed()) {
      Err("Expression error: Unbalanced parentheses");
      return 0;
    }
  }
  // Two answers: OK is false when the expression failed, and the return value tells whether the
  // row matches. Callers must test OK first, since a failure also returns false.
  auto matches = [&](bool& ok) {
    ok = true;
    if (!has_where) return true;
    SqlValue v = where.Evaluate();
    if (ExpressionFailed(where)) {
      ok = false;
      return false;
    }
    return SqlToBool(v);
  };

  FMatchRecordSet = sources[0].number;
  if (!join) {
    TruqRecordSet* src = sources[0].set;
    for (int32_t r = 0; r < sources[0].rows; ++r) {
      // The row is made current before WHERE and the output columns are evaluated, so both work on
      // the same one.
      src->MatchRecord = r;
      bool ok;
      const bool hit = matches(ok);
      if (!ok) return 0;
      if (!hit) continue;
      if (!add_row()) return 0;
    }
  } else {
    const std::size_t k = sources.size();
    std::vector<int32_t> cur(k, 0);
    FJoinRows.assign(k, 0);
    for (;;) {
      for (std::size_t i = 0; i < k; ++i) {
        FJoinRows[i] = cur[i];
        sources[i].set->MatchRecord = cur[i];
      }
      sources[0].set->MatchRecord = cur[0];
      bool ok;
      const bool hit = matches(ok);
      if (!ok) return 0;
      if (hit && !add_row()) return 0;
      // Next combination: the last table moves fastest.
      bool done = true;
      // Counts like an odometer: with 2 and 3 rows the order is (0,0), (0,1), (0,2), (1,0), (1,1),
      // (1,2). A table that runs out goes back to 0 and the one before it advances; when all of
      // them wrap, done stays true and the walk ends.
      for (std::size_t i = k; i-- > 0;) {
        if (++cur[i] < sources[i].rows) {
          done = false;
          break;
        }
        cur[i] = 0;
      }
      if (done) break;
    }
    FJoinRows.clear();
  }

  // From here on the result set takes the place of the source tables as the match set.
  FMatchRecordSet = NumberOf(result);
  if (counts_only) {
    // Without a match no row is added, which is also how GroupBy leaves an empty set.
    if (matched > 0) {
      TruqRecord* row = result->GetRecord(result->AddRecord());
      for (int32_t i = 0; i < row->GetFieldCount(); ++i) row->SetField(i, std::to_string(matched));
      // Counter is narrower than matched, so it is capped; the cells carry the full count as text.
      row->Counter = static_cast<int32_t>(std::min<int64_t>(matched, INT32_MAX));
    }
  } else if (aggregate && result->GetRecordCount() >= 1) {
    GroupBy(*result, parts.group);
  }
  FMatchingHaving = true;
  if (parts.hfrom >= 0 && result->GetRecordCount() >= 1) {
    TruqSQLExpression2& having = query.GetParser();
    // Loaded only after the last WHERE evaluation, because both clauses get their evaluator from
    // GetParser.
    having.GetTokenList(query.FTokens, parts.hfrom, parts.htill);
    if (!having.Parsed()) {
      Err("Expression error: Unbalanced parentheses");
      return 0;
    }
    // The verdicts are collected first and the rows moved afterwards, so that MatchRecord = r
    // still means row r during every evaluation.
    std::vector<bool> keep(static_cast<std::size_t>(result->GetRecordCount()));
    for (int32_t r = 0; r < result->GetRecordCount(); ++r) {
      result->MatchRecord = r;
      SqlValue v = having.Evaluate();
      if (ExpressionFailed(having)) return 0;
      keep[static_cast<std::size_t>(r)] = SqlToBool(v);
    }
    // Moves the kept rows forward in their order; w never passes r, so no unread row is
    // overwritten.
    std::size_t w = 0;
    for (std::size_t r = 0; r < result->FRecords.size(); ++r)
      if (keep[r]) result->FRecords[w++] = std::move(result->FRecords[r]);
    result->FRecords.resize(w);
  }
  // Sorting comes last, so it handles only rows that survived HAVING, and its keys must be columns
  // of the result.
  if (!parts.order.empty() && result->GetRecordCount() > 1) SortRecordSet(*result, parts.order);

  // Every step that can return 0 lies above this point. The old set is looked up by pointer
  // because the new one was added under the same name.
  if (replaced) {
    const int32_t n = NumberOf(replaced);
    if (n > 0) ReleaseRecordSet(n);
  }
  // Set only now, so that any earlier exit makes the guard release the result.
  guard.keep = true;
  // Read after the old set is gone, so the returned number is the current one.
  const int32_t number = NumberOf(result);
  FMatchRecordSet = number;
  return number;
}

}  // namespace vantrel::sql
