/*
 * Runs SQL through the ODBC driver manager, whose functions are resolved at run time into one
 * table shared by the whole process. Connect builds a connection string, opens the handles and
 * turns autocommit off; Execute then sends a statement, describes its columns and copies every row
 * into memory through CellValue. Failures become EDatabaseError with the text of the handle's
 * diagnostic record, which has to be read before that handle is freed. Work on a connection stays
 * in an open transaction until Commit or Rollback, and Disconnect rolls back what is left.
 */
#include "sql/odbc_driver.h"

#include <sql.h>
#include <sqlext.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "rtl/charset.h"
#include "rtl/exceptions.h"
#include "sql/client_library.h"

namespace vantrel::sql {

static_assert(sizeof(SQLLEN) == 8, "64-bit ODBC lengths");
// CellValue copies SQL_C_WCHAR bytes straight into char16_t units, which works only while both are
// two bytes wide.
static_assert(sizeof(SQLWCHAR) == 2, "unixODBC's wide characters are UTF-16");

namespace {

// The library's entry points (SQL<name>); the headers give only their types.
#define VANTREL_ODBC_API(X)                                                                            \
  X(AllocHandle) X(FreeHandle) X(SetEnvAttr) X(SetConnectAttr) X(DriverConnect) X(Disconnect) X(EndTran) \
  X(ExecDirect) X(NumResultCols) X(DescribeCol) X(Fetch) X(GetData) X(GetDiagRec)

// One function pointer per name in the list. decltype only reads the header's declaration, so the
// table creates no link-time need for the library.
struct TODBCApi {
#define VANTREL_ODBC_FIELD(name) decltype(&SQL##name) name;
  VANTREL_ODBC_API(VANTREL_ODBC_FIELD)
#undef VANTREL_ODBC_FIELD
};

TClientLibrary gLibrary("libodbc.so.2");
TODBCApi gApi;

// The first call loads the library and fills the table; later calls just return it. Raises
// EDatabaseError when the library or one of its symbols cannot be found.
const TODBCApi& Api() {
  gLibrary.Load([](TClientLibrary& lib, void* h) {
    // Filled locally and copied to gApi only after every symbol is found, so a failed bind leaves
    // no half-filled table behind.
    TODBCApi a;
#define VANTREL_ODBC_BIND(name) a.name = reinterpret_cast<decltype(a.name)>(lib.Symbol(h, "SQL" #name));
    VANTREL_ODBC_API(VANTREL_ODBC_BIND)
#undef VANTREL_ODBC_BIND
    gApi = a;
  });
  return gApi;
}

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// "ODBC error STATE: text" of the handle's first diagnostic record.
std::string Diagnostic(SQLSMALLINT Type, SQLHANDLE Handle) {
  // An SQLSTATE is five characters, plus the terminating NUL.
  SQLCHAR state[6] = {0};
  SQLINTEGER native = 0;
  SQLCHAR text[1024] = {0};
  SQLSMALLINT len = 0;
  if (Handle == nullptr || !Ok(Api().GetDiagRec(Type, Handle, 1, state, &native, text, sizeof text, &len)))
    return "ODBC error: unknown error";
  // The text is taken up to its NUL, so a message longer than the buffer arrives cut to 1023
  // bytes.
  std::string msg(reinterpret_cast<char*>(text), strnlen(reinterpret_cast<char*>(text), sizeof text));
  for (char& c : msg)
    if (c == '\r' || c == '\n') c = ' ';
  return "ODBC error " + std::string(reinterpret_cast<char*>(state)) + ": " + msg;
}

// The message is built before the throw unwinds the stack, so a TStatement still holds its handle
// while the record is read.
[[noreturn]] void Fail(SQLSMALLINT Type, SQLHANDLE Handle) { throw EDatabaseError(Diagnostic(Type, Handle)); }

// Frees a statement handle on every way out.
class TStatement {
 public:
  explicit TStatement(SQLHANDLE Dbc) {
    // No statement handle exists when this fails, so the connection holds the diagnostic. The
    // destructor does not run after a throwing constructor, and there is nothing to free.
    if (!Ok(Api().AllocHandle(SQL_HANDLE_STMT, Dbc, &FStmt))) Fail(SQL_HANDLE_DBC, Dbc);
  }
  ~TStatement() { Api().FreeHandle(SQL_HANDLE_STMT, FStmt); }
  TStatement(const TStatement&) = delete;
  TStatement& operator=(const TStatement&) = delete;
  SQLHANDLE get() const { return FStmt; }

 private:
  SQLHANDLE FStmt = nullptr;
};

// The field type announced for an SQL type code. NUMERIC and DECIMAL start as ftFloat, and Execute
// may turn them into ftMemo once the values are known. Unlisted codes become ftString, matching
// CellValue, which reads them as characters.
TFieldType ColumnType(SQLSMALLINT t) {
  switch (t) {
    case SQL_CHAR: case SQL_VARCHAR: return ftString;
    case SQL_LONGVARCHAR: return ftMemo;
    case SQL_WCHAR: case SQL_WVARCHAR: return ftWideString;
    case SQL_WLONGVARCHAR: return ftWideMemo;
    case SQL_BIT: return ftBoolean;
    case SQL_TINYINT: case SQL_SMALLINT: return ftSmallint;
    case SQL_INTEGER: return ftInteger;
    case SQL_BIGINT: return ftLargeint;
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: case SQL_NUMERIC: case SQL_DECIMAL: return ftFloat;
    case SQL_TYPE_DATE: case SQL_DATE: return ftDate;
    case SQL_TYPE_TIME: case SQL_TIME: return ftTime;
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: return ftDateTime;
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: return ftBlob;
    default: return ftString;
  }
}

bool StringSized(TFieldType t) { return t == ftString || t == ftWideString; }

// Reads a long value in pieces as C type CType; Unit is the size of the
// terminator the driver writes after character data (0 for binary).
// False when the value is null.
bool ReadPieces(SQLHSTMT s, SQLUSMALLINT col, SQLSMALLINT CType, std::size_t Unit, std::string& out) {
  char buf[4096];
  for (;;) {
    SQLLEN ind = 0;
    const SQLRETURN rc = Api().GetData(s, col, CType, buf, sizeof buf, &ind);
    if (rc == SQL_NO_DATA) return true;
    if (!Ok(rc)) Fail(SQL_HANDLE_STMT, s);
    if (ind == SQL_NULL_DATA) return false;
    // The driver spends the last Unit bytes of a full buffer on its terminator, which must not end
    // up in the value.
    const std::size_t room = sizeof buf - Unit;
    // The indicator gives the length still to come before this call, not the bytes delivered, so a
    // larger or unknown length means a full buffer. 10000 characters arrive as 4095, 4095 and
    // 1810, with indicators 10000, 5905 and 1810.
    std::size_t got = (ind == SQL_NO_TOTAL || ind < 0 || static_cast<std::size_t>(ind) > room)
                          ? room - room % (Unit ? Unit : 1)
                          : static_cast<std::size_t>(ind);
    out.append(buf, got);
    // SQL_SUCCESS means that nothing was cut off; SQL_SUCCESS_WITH_INFO goes round again for the
    // next piece, or for SQL_NO_DATA.
    if (rc == SQL_SUCCESS) return true;
  }
}

std::string TwoDigits(unsigned v) {
  char b[8];
  std::snprintf(b, sizeof b, "%02u", v % 100);
  return b;
}

// Reads one cell of the current row, choosing the C type by the column's SQL type. A null cell
// gives a default TDriverValue; dates and times become text in year-first, 24-hour form.
TDriverValue CellValue(SQLHSTMT s, SQLUSMALLINT col, SQLSMALLINT SqlType) {
  SQLLEN ind = 0;
  switch (SqlType) {
    case SQL_BIT: case SQL_TINYINT: case SQL_SMALLINT: case SQL_INTEGER: case SQL_BIGINT: {
      // Every integer width, and BIT, is fetched as 64 bits, so one read serves them all.
      SQLBIGINT v = 0;
      if (!Ok(Api().GetData(s, col, SQL_C_SBIGINT, &v, sizeof v, &ind))) Fail(SQL_HANDLE_STMT, s);
      return ind == SQL_NULL_DATA ? TDriverValue{} : TDriverValue::MakeInteger(v);
    }
    case SQL_NUMERIC: case SQL_DECIMAL: {
      // Fetched as characters because a binary double could already have lost decimal digits;
      // ExactNumberValue then picks the form.
      std::string text;
      if (!ReadPieces(s, col, SQL_C_CHAR, 1, text)) return {};
      return ExactNumberValue(text);
    }
    case SQL_REAL: case SQL_FLOAT: case SQL_DOUBLE: {
      SQLDOUBLE v = 0;
      if (!Ok(Api().GetData(s, col, SQL_C_DOUBLE, &v, sizeof v, &ind))) Fail(SQL_HANDLE_STMT, s);
      return ind == SQL_NULL_DATA ? TDriverValue{} : TDriverValue::MakeFloat(v);
    }
    case SQL_TYPE_DATE: case SQL_DATE: {
      SQL_DATE_STRUCT d{};
      if (!Ok(Api().GetData(s, col, SQL_C_TYPE_DATE, &d, sizeof d, &ind))) Fail(SQL_HANDLE_STMT, s);
      if (ind == SQL_NULL_DATA) return {};
      char b[32];
      // The remainders keep each field at two digits, so the text fits the buffer whatever the
      // driver returns.
      std::snprintf(b, sizeof b, "%04d-%02u-%02u", d.year, d.month % 100u, d.day % 100u);
      return TDriverValue::MakeText(b);
    }
    case SQL_TYPE_TIME: case SQL_TIME: {
      SQL_TIME_STRUCT t{};
      if (!Ok(Api().GetData(s, col, SQL_C_TYPE_TIME, &t, sizeof t, &ind))) Fail(SQL_HANDLE_STMT, s);
      if (ind == SQL_NULL_DATA) return {};
      return TDriverValue::MakeText(TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second));
    }
    case SQL_TYPE_TIMESTAMP: case SQL_TIMESTAMP: {
      SQL_TIMESTAMP_STRUCT t{};
      if (!Ok(Api().GetData(s, col, SQL_C_TYPE_TIMESTAMP, &t, sizeof t, &ind))) Fail(SQL_HANDLE_STMT, s);
      if (ind == SQL_NULL_DATA) return {};
      char b[64];
      // The fraction counts billionths of a second and is cut, not rounded, to milliseconds:
      // 123987654 gives .123.
      std::snprintf(b, sizeof b, "%04d-%02u-%02u %02u:%02u:%02u.%03u", t.year, t.month % 100u, t.day % 100u,
                    t.hour % 100u, t.minute % 100u, t.second % 100u, (t.fraction / 1000000u) % 1000u);
      return TDriverValue::MakeText(b);
    }
    case SQL_BINARY: case SQL_VARBINARY: case SQL_LONGVARBINARY: {
      std::string bytes;
      if (!ReadPieces(s, col, SQL_C_BINARY, 0, bytes)) return {};
      return TDriverValue::MakeBlob(std::move(bytes));
    }
    case SQL_WCHAR: case SQL_WVARCHAR: case SQL_WLONGVARCHAR: {
      std::string raw;
      if (!ReadPieces(s, col, SQL_C_WCHAR, sizeof(SQLWCHAR), raw)) return {};
      std::u16string w(raw.size() / 2, u'\0');
      std::memcpy(w.data(), raw.data(), w.size() * 2);
      return TDriverValue::MakeText(Utf16ToUtf8String(w));
    }
    default: {
      std::string text;
      if (!ReadPieces(s, col, SQL_C_CHAR, 1, text)) return {};
      return TDriverValue::MakeText(std::move(text));
    }
  }
}

// The value part of a setting may not add attributes of its own.
void CheckSetting(std::string_view Name, std::string_view Value) {
  // One enclosing pair of braces is accepted, so {a b} passes, while a brace inside it is refused.
  // A semicolon is refused even within braces, because that search covers the whole value.
  std::string_view inner = Value;
  if (inner.size() >= 2 && inner.front() == '{' && inner.back() == '}') inner = inner.substr(1, inner.size() - 2);
  if (Value.find(';') != std::string_view::npos || Value.find('\0') != std::string_view::npos ||
      inner.find_first_of("{}") != std::string_view::npos)
    throw EDatabaseError("Connection setting " + std::string(Name) + " holds a character that is not allowed");
}

}  // namespace

bool ODBCLibraryLoaded() { return gLibrary.Loaded(); }

// Picks Integer, then Float, then Text, the first that keeps the number's digits. "42" is an
// Integer, "12.50" the Float 12.5, and "1234567890.123456", with 16 digits, stays Text.
TDriverValue ExactNumberValue(std::string_view Text) {
  std::string_view t = Text;
  while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  std::string_view n = t;
  // from_chars accepts a minus sign but no plus.
  if (!n.empty() && n.front() == '+') n.remove_prefix(1);
  const char* const end = n.data() + n.size();
  int64_t i = 0;
  // The whole text must be consumed: "12.50" stops at the point and goes on to the digit count.
  if (const auto [p, ec] = std::from_chars(n.data(), end, i); ec == std::errc() && p == end)
    return TDriverValue::MakeInteger(i);
  // The mantissa's digits from its first to its last that is not 0: a
  // Double keeps 15 of them.
  std::size_t first = std::string_view::npos, last = 0, k = !n.empty() && n.front() == '-' ? 1 : 0;
  for (; k < n.size() && (std::isdigit(static_cast<unsigned char>(n[k])) || n[k] == '.'); ++k)
    if (n[k] != '0' && n[k] != '.') {
      if (first == std::string_view::npos) first = k;
      last = k;
    }
  std::size_t significant = 0;
  // Zeros at either end do not count, but inner ones do: "0.00120" has 2 digits, "1002.0" has 4.
  if (first != std::string_view::npos)
    for (k = first; k <= last; ++k) significant += n[k] != '.';
  double d = 0;
  if (significant <= 15)
    if (const auto [p, ec] = std::from_chars(n.data(), end, d); ec == std::errc() && p == end && std::isfinite(d))
      return TDriverValue::MakeFloat(d);
  // Returns the text without its outer spaces but with any plus sign.
  return TDriverValue::MakeText(std::string(t));
}

// Checks the values first, then joins the non-empty parts with semicolons. DatabaseName Sales,
// UserName ann and the line APP=x give DSN=Sales;UID=ann;APP=x.
std::string BuildODBCConnectionString(const TDriverConnectParams& Params) {
  std::string out;
  auto add = [&out](std::string_view Key, std::string_view Value) {
    if (!out.empty()) out += ';';
    out.append(Key).append("=").append(Value);
  };
  CheckSetting("DatabaseName", Params.DatabaseName);
  CheckSetting("UserName", Params.UserName);
  CheckSetting("Password", Params.Password);
  for (const std::string& line : Params.Params) {
    // The split is at the first equals sign, so later ones belong to the value: Extra=a=b checks
    // a=b under the name Extra.
    const std::size_t eq = line.find('=');
    const std::string_view name = std::string_view(line).substr(0, eq);
    const std::string_view value = eq == std::string::npos ? std::string_view() : std::string_view(line).substr(eq + 1);
    CheckSetting(name, value);
  }
  if (!Params.DatabaseName.empty()) add("DSN", Params.DatabaseName);
  if (!Params.UserName.empty()) add("UID", Params.UserName);
  if (!Params.Password.empty()) add("PWD", Params.Password);
  for (const std::string& line : Params.Params)
    if (!line.empty()) {
      if (!out.empty()) out += ';';
      out += line;
    }
  return out;
}

TODBCDriver::~TODBCDriver() {
  // An exception leaving a destructor would end the process, so a failure while closing is
  // dropped.
  try {
    Disconnect();
  } catch (...) {
  }
}

// Does nothing when already connected, even if Params differ. Each step runs only if the one
// before succeeded, and the first error is kept as text so that the handles can be freed before
// the throw.
void TODBCDriver::Connect(const TDriverConnectParams& Params) {
  if (FDbc) return;
  std::string cs = BuildODBCConnectionString(Params);
  const TODBCApi& api = Api();
  SQLHANDLE env = nullptr;
  SQLHANDLE dbc = nullptr;
  auto cleanup = [&] {
    WipeString(cs);
    // The connection handle goes first, since ODBC will not free an environment that still has
    // one.
    if (dbc) api.FreeHandle(SQL_HANDLE_DBC, dbc);
    if (env) api.FreeHandle(SQL_HANDLE_ENV, env);
  };
  std::string error;
  if (!Ok(api.AllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
    // Cleared so that cleanup skips it; with no handle there is no record to read, hence the fixed
    // text.
    env = nullptr;
    error = "ODBC error: cannot allocate an environment";
  } else if (!Ok(api.SetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0))) {
    error = Diagnostic(SQL_HANDLE_ENV, env);
  } else if (!Ok(api.AllocHandle(SQL_HANDLE_DBC, env, &dbc))) {
    dbc = nullptr;
    error = Diagnostic(SQL_HANDLE_ENV, env);
  } else {
    const SQLRETURN rc = api.DriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(cs.data()),
                                           static_cast<SQLSMALLINT>(cs.size()), nullptr, 0, nullptr,
                                           SQL_DRIVER_NOPROMPT);
    // The string may hold the password, so it is wiped as soon as the driver has used it. Failures
    // before this point leave that to cleanup.
    WipeString(cs);
    if (!Ok(rc)) {
      error = Diagnostic(SQL_HANDLE_DBC, dbc);
    } else if (!Ok(api.SetConnectAttr(dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                                      SQL_IS_UINTEGER))) {
      error = Diagnostic(SQL_HANDLE_DBC, dbc);
      // The connection is already open here, and ODBC refuses to free a connected handle.
      api.Disconnect(dbc);
    }
  }
  if (!error.empty()) {
    cleanup();
    throw EDatabaseError(error);
  }
  RegisterOpenConnection(this);
  FEnv = env;
  // A non-null FDbc is what marks the driver as connected for the other methods.
  FDbc = dbc;
}

void TODBCDriver::Disconnect() {
  if (!FDbc) return;
  UnregisterConnection(this);
  const TODBCApi& api = Api();
  // With autocommit off a transaction may be open, and ODBC refuses to disconnect in the middle of
  // one. The result is ignored so that closing goes on.
  api.EndTran(SQL_HANDLE_DBC, FDbc, SQL_ROLLBACK);
  api.Disconnect(FDbc);
  api.FreeHandle(SQL_HANDLE_DBC, FDbc);
  api.FreeHandle(SQL_HANDLE_ENV, FEnv);
  FDbc = nullptr;
  FEnv = nullptr;
}

void TODBCDriver::EndTran(bool Commit) {
  if (!FDbc) throw EDatabaseError("Database not connected");
  if (!Ok(Api().EndTran(SQL_HANDLE_DBC, FDbc, Commit ? SQL_COMMIT : SQL_ROLLBACK))) Fail(SQL_HANDLE_DBC, FDbc);
}

// Only checks the connection: with autocommit off, the next statement opens a transaction by
// itself.
void TODBCDriver::StartTransaction() {
  if (!FDbc) throw EDatabaseError("Database not connected");
}
void TODBCDriver::Commit() { EndTran(true); }
void TODBCDriver::Rollback() { EndTran(false); }

// Runs one statement and returns its whole result, or null when it has no columns, touched no row
// or WantResult is false. The rows are copied out, so the result outlives the statement handle
// freed on return.
std::unique_ptr<TDriverResult> TODBCDriver::Execute(std::string_view Text, bool WantResult) {
  if (!FDbc) throw EDatabaseError("Database not connected");
  const TODBCApi& api = Api();
  TStatement stmt(FDbc);
  SQLHSTMT s = stmt.get();
  // ExecDirect takes a non-const pointer, so it gets a copy; the length is passed along and no
  // terminator is relied on.
  std::string text(Text);
  const SQLRETURN rc = api.ExecDirect(s, reinterpret_cast<SQLCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
  if (rc == SQL_NO_DATA) return nullptr;  // a searched change that touched no row
  if (!Ok(rc)) Fail(SQL_HANDLE_STMT, s);
  std::unique_ptr<TDriverResult> result;
  SQLSMALLINT cols = 0;
  if (!Ok(api.NumResultCols(s, &cols))) Fail(SQL_HANDLE_STMT, s);
  if (cols <= 0 || !WantResult) return nullptr;
  result = std::make_unique<TDriverResult>();
  std::vector<SQLSMALLINT> types(static_cast<std::size_t>(cols));
  for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(cols); ++c) {
    SQLCHAR name[512] = {0};
    SQLSMALLINT nameLen = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    if (!Ok(api.DescribeCol(s, c, name, sizeof name, &nameLen, &type, &size, &digits, &nullable)))
      Fail(SQL_HANDLE_STMT, s);
    // ODBC numbers columns from 1, the vectors from 0.
    types[c - 1] = type;
    TDriverColumn col;
    col.Name.assign(reinterpret_cast<char*>(name), strnlen(reinterpret_cast<char*>(name), sizeof name));
    col.DataType = ColumnType(type);
    // Drivers may report huge sizes for unbounded columns; 4294967295 is held at 2147483647, where
    // a bare cast would give -1.
    if (StringSized(col.DataType)) col.Size = size > INT32_MAX ? INT32_MAX : static_cast<int32_t>(size);
    result->Columns.push_back(std::move(col));
  }
  for (;;) {
    const SQLRETURN f = api.Fetch(s);
    if (f == SQL_NO_DATA) break;
    if (!Ok(f)) Fail(SQL_HANDLE_STMT, s);
    std::vector<TDriverValue> row;
    row.reserve(types.size());
    // Cells are read left to right because many drivers allow GetData only in rising column order.
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(cols); ++c) row.push_back(CellValue(s, c, types[c - 1]));
    result->Rows.push_back(std::move(row));
  }
  // An exact number that no Double holds whole came as its text: its
  // column is read as text, every value as the driver wrote it.
  for (std::size_t c = 0; c < types.size(); ++c) {
    // Only these two types pass through ExactNumberValue, so Text in other columns says nothing
    // about precision.
    if (types[c] != SQL_NUMERIC && types[c] != SQL_DECIMAL) continue;
    for (const std::vector<TDriverValue>& row : result->Rows)
      if (row[c].kind == TDriverValue::Text) {
        result->Columns[c].DataType = ftMemo;
        result->Columns[c].Size = 0;
        // One such cell decides for the column; the remaining rows need no look.
        break;
      }
  }
  return result;
}

}  // namespace vantrel::sql
