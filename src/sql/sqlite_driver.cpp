#include "sql/sqlite_driver.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>

#include "rtl/exceptions.h"
#include "rtl/paths.h"
#include "sql/client_library.h"

namespace vantrel::sql {

namespace {

// The library's entry points (sqlite3_<name>); the header gives only their
// types.
#define VANTREL_SQLITE_API(X)                                                                      \
  X(open_v2) X(busy_timeout) X(prepare_v2) X(step) X(column_count) X(column_name) X(column_decltype) \
  X(column_type) X(column_int64) X(column_double) X(column_text) X(column_blob) X(column_bytes)       \
  X(finalize) X(errmsg) X(last_insert_rowid) X(close_v2)

struct TSQLiteApi {
#define VANTREL_SQLITE_FIELD(name) decltype(&sqlite3_##name) name;
  VANTREL_SQLITE_API(VANTREL_SQLITE_FIELD)
#undef VANTREL_SQLITE_FIELD
};

TClientLibrary gLibrary("libsqlite3.so.0");
TSQLiteApi gApi;

const TSQLiteApi& Api() {
  gLibrary.Load([](TClientLibrary& lib, void* h) {
    TSQLiteApi a;
#define VANTREL_SQLITE_BIND(name) a.name = reinterpret_cast<decltype(a.name)>(lib.Symbol(h, "sqlite3_" #name));
    VANTREL_SQLITE_API(VANTREL_SQLITE_BIND)
#undef VANTREL_SQLITE_BIND
    gApi = a;
  });
  return gApi;
}

// Finalizes its statement on every way out.
class TStatement {
 public:
  explicit TStatement(sqlite3_stmt* s) : FStmt(s) {}
  ~TStatement() {
    if (FStmt) Api().finalize(FStmt);
  }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  sqlite3_stmt* get() const { return FStmt; }

 private:
  sqlite3_stmt* FStmt;
};

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// n of the first "(n" in a declared type; 0 when there is none.
int32_t DeclaredLength(std::string_view t) {
  const std::size_t open = t.find('(');
  if (open == std::string_view::npos) return 0;
  std::size_t i = open + 1;
  while (i < t.size() && t[i] == ' ') ++i;
  int64_t n = 0;
  bool any = false;
  for (; i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])); ++i) {
    any = true;
    n = n * 10 + (t[i] - '0');
    if (n > INT32_MAX) return 0;
  }
  return any ? static_cast<int32_t>(n) : 0;
}

TDriverValue CellValue(const TSQLiteApi& api, sqlite3_stmt* s, int col) {
  switch (api.column_type(s, col)) {
    case SQLITE_INTEGER:
      return TDriverValue::MakeInteger(api.column_int64(s, col));
    case SQLITE_FLOAT:
      return TDriverValue::MakeFloat(api.column_double(s, col));
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(api.column_text(s, col));
      const int n = api.column_bytes(s, col);
      return TDriverValue::MakeText(p ? std::string(p, static_cast<std::size_t>(n)) : std::string());
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(api.column_blob(s, col));
      const int n = api.column_bytes(s, col);
      return TDriverValue::MakeBlob(p ? std::string(p, static_cast<std::size_t>(n)) : std::string());
    }
    default:
      return TDriverValue{};
  }
}

TFieldType StorageClassType(TDriverValue::Kind k) {
  switch (k) {
    case TDriverValue::Integer: return ftLargeint;
    case TDriverValue::Float: return ftFloat;
    case TDriverValue::Blob: return ftBlob;
    default: return ftMemo;
  }
}

}  // namespace

bool SQLiteLibraryLoaded() { return gLibrary.Loaded(); }

TDriverColumn SQLiteColumn(std::string Name, std::string_view DeclaredType) {
  TDriverColumn c{std::move(Name), ftFloat, 0};
  const std::string t = Upper(DeclaredType);
  auto has = [&t](const char* w) { return t.find(w) != std::string::npos; };
  if (has("INT")) {
    c.DataType = ftLargeint;
  } else if (has("CHAR") || has("CLOB") || has("TEXT")) {
    c.Size = DeclaredLength(t);
    c.DataType = c.Size > 0 ? ftString : ftMemo;
  } else if (has("BLOB")) {
    c.DataType = ftBlob;
  } else if (has("REAL") || has("FLOA") || has("DOUB")) {
    c.DataType = ftFloat;
  } else if (has("BOOL")) {
    c.DataType = ftBoolean;
  } else if (has("DATETIME") || has("TIMESTAMP")) {
    c.DataType = ftDateTime;
  } else if (has("DATE")) {
    c.DataType = ftDate;
  } else if (has("TIME")) {
    c.DataType = ftTime;
  }
  return c;
}

TSQLiteDriver::~TSQLiteDriver() { Disconnect(); }

void TSQLiteDriver::Fail() const { throw EDatabaseError(Api().errmsg(FDb)); }

void TSQLiteDriver::Connect(const TDriverConnectParams& Params) {
  if (FDb) return;
  if (Params.DatabaseName.empty()) throw EDatabaseError("Database name is empty");
  // The library reads the name up to its first NUL: a name holding one
  // would open another file than the one named.
  if (!UsableFileName(Params.DatabaseName))
    throw EDatabaseError("Connection setting DatabaseName holds a character that is not allowed");
  const TSQLiteApi& api = Api();
  sqlite3* db = nullptr;
  const int rc = api.open_v2(Params.DatabaseName.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    std::string msg = db ? api.errmsg(db) : "out of memory";
    if (db) api.close_v2(db);
    throw EDatabaseError(msg);
  }
  api.busy_timeout(db, 5000);
  RegisterOpenConnection(this);
  FDb = db;
}

void TSQLiteDriver::Disconnect() {
  if (!FDb) return;
  UnregisterConnection(this);
  Api().close_v2(FDb);  // an open transaction is rolled back
  FDb = nullptr;
}

void TSQLiteDriver::Run(const char* Statement) {
  if (!FDb) throw EDatabaseError("Database not connected");
  Execute(Statement, false);
}

void TSQLiteDriver::StartTransaction() { Run("BEGIN"); }
void TSQLiteDriver::Commit() { Run("COMMIT"); }
void TSQLiteDriver::Rollback() { Run("ROLLBACK"); }

int64_t TSQLiteDriver::LastInsertId() { return FDb ? Api().last_insert_rowid(FDb) : 0; }

std::unique_ptr<TDriverResult> TSQLiteDriver::Execute(std::string_view Text, bool WantResult) {
  if (!FDb) throw EDatabaseError("Database not connected");
  const TSQLiteApi& api = Api();
  // prepare_v2 reads up to the first NUL; a text holding one is refused
  // rather than cut silently.
  if (Text.find('\0') != std::string_view::npos) throw EDatabaseError("SQL text holds a NUL character");
  const std::string text(Text);
  const char* tail = text.c_str();
  const char* const end = text.c_str() + text.size();
  // The next statement of the text (nullptr at its end), past blanks and
  // comments; a statement that does not compile fails here, before it runs.
  auto next = [&]() -> std::unique_ptr<TStatement> {
    while (tail < end) {
      sqlite3_stmt* raw = nullptr;
      const char* after = nullptr;
      if (api.prepare_v2(FDb, tail, static_cast<int>(end - tail), &raw, &after) != SQLITE_OK) Fail();
      auto stmt = std::make_unique<TStatement>(raw);
      tail = after ? after : end;
      if (raw != nullptr) return stmt;
    }
    return nullptr;
  };
  // Runs STMT to its end, its rows into a new result when KEEP.
  std::unique_ptr<TDriverResult> result;
  auto run = [&](sqlite3_stmt* raw, bool keep) {
    const int cols = api.column_count(raw);
    if (keep) {
      result = std::make_unique<TDriverResult>();
      result->Columns.reserve(static_cast<std::size_t>(cols));
    }
    int rc;
    while ((rc = api.step(raw)) == SQLITE_ROW) {
      if (!keep) continue;
      std::vector<TDriverValue> row;
      row.reserve(static_cast<std::size_t>(cols));
      for (int c = 0; c < cols; ++c) row.push_back(CellValue(api, raw, c));
      result->Rows.push_back(std::move(row));
    }
    if (rc != SQLITE_DONE) Fail();
    if (keep) {
      for (int c = 0; c < cols; ++c) {
        const char* name = api.column_name(raw, c);
        const char* decl = api.column_decltype(raw, c);
        TDriverColumn col = SQLiteColumn(name ? name : "", decl ? decl : "");
        if (decl == nullptr || *decl == '\0') {
          col.Size = 0;
          col.DataType = result->Rows.empty() ? ftMemo : StorageClassType(result->Rows[0][c].kind);
        }
        result->Columns.push_back(std::move(col));
      }
    }
  };
  if (!WantResult) {
    while (std::unique_ptr<TStatement> stmt = next()) run(stmt->get(), false);
    return result;
  }
  // A text that starts with the statement returning its rows (a SELECT
  // text, what a script builds) is that statement alone: whatever would
  // follow it (a second query, or a DELETE that a value pasted into the
  // text brought along) is refused before the query runs, and nothing of
  // the text runs.  A text with statements before its query runs them all,
  // as it always did; only one of them may return rows.
  bool first = true;
  while (std::unique_ptr<TStatement> stmt = next()) {
    const bool rows = api.column_count(stmt->get()) > 0;
    if (rows && result) throw EDatabaseError("Only one statement can return rows");
    if (rows && first) {
      if (std::unique_ptr<TStatement> more = next()) {
        if (api.column_count(more->get()) > 0) throw EDatabaseError("Only one statement can return rows");
        throw EDatabaseError("A query that returns rows must be the last statement of its text");
      }
    }
    run(stmt->get(), rows);
    first = false;
  }
  return result;
}

}  // namespace vantrel::sql
