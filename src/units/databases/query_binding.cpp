// The unit databases: TODBCQuery and TSQL3Query (REGISTER_TODBCQUERY,
// REGISTER_TSQL3QUERY), over the query classes of src/sql.
#include "sql/query_classes.h"
#include "units/databases/db_binding.h"

namespace vantrel {

namespace {

using sql::TDriverQueryBase;

// The classes are built without an owner, so unlike the Init routines for components nothing but
// the handle is taken from P.
template <class Q>
void QueryInit(PParamArray P) {
  InitHandle(P, new Q);
}

// The settings are plain fields of the query object.
template <std::string TDriverQueryBase::*Setting>
const std::string& SettingGet(TDriverQueryBase& Q) {
  // The template argument picks the field, so each text setting gets its own accessor from this
  // one body. It returns a reference and makes no copy here.
  return Q.*Setting;
}
// Copies by pointer and length, so an empty text clears the setting and zero bytes inside the text
// are kept.
template <std::string TDriverQueryBase::*Setting>
void SettingSet(TDriverQueryBase& Q, std::string_view V) {
  (Q.*Setting).assign(V.data(), V.size());
}
// The password is not reached through SettingGet and SettingSet like the other texts; both
// directions go through the query's own methods.
void SetPassword(TDriverQueryBase& Q, const std::string& V) { Q.SetPassword(V); }
// The script receives the query's own list, handed out with the query as its holder, so lines
// added to it reach the query without an assignment to SQL.
TStringList* QuerySQL(TDriverQueryBase& Q) { return HandOut(Q.SQL(), &Q); }
void QuerySetSQL(TDriverQueryBase& Q, TStrings* V) { Q.SetSQL(V); }
// The cast brings the result to the TDataSet type that the property row declares before HandOut
// takes it.
TDataSet* QueryDataSet(TDriverQueryBase& Q) { return HandOut(static_cast<TDataSet*>(Q.GetDataSet()), &Q); }
// Needs a TSQL3Query, so its row is added in TSQL3QueryDeclarations and not in the shared list.
int64_t LastAutoincID(sql::TSQL3Query& Q) { return Q.GetInsertID(); }

void QueryFree(PParamArray P) { FreeHandle(P); }

// The entries both classes share, up to Dataset.
template <class Q>
TDeclarationList QueryDeclarations(const std::string& C) {
  using B = TDriverQueryBase;
  // C is both the class name of the list and the prefix of each routine name, as in
  // "TSQL3Query.Init". The list is returned still open, so the caller can append its own rows
  // before Take.
  TDeclarationList d(C);
  d.Class("TObject")
      .Proc(C + ".Init", &QueryInit<Q>)
      .Proc(C + ".Commit", &Proc<&B::Commit>)
      .Proc(C + ".Rollback", &Proc<&B::Rollback>)
      .Proc(C + ".StartTransaction", &Proc<&B::StartTransaction>)
      .Proc(C + ".EndTransaction", &Proc<&B::EndTransaction>)
      .Proc(C + ".ExecSQL", &Proc<&B::ExecSQL>)
      .Proc(C + ".Close", &Proc<&B::Close>)
      .Property("DatabaseName", "string", &Func<&SettingGet<&B::FDatabaseName>>,
                &Proc<&SettingSet<&B::FDatabaseName>>)
      .Property("UserName", "string", &Func<&SettingGet<&B::FUserName>>, &Proc<&SettingSet<&B::FUserName>>)
      .Property("Password", "string", &Func<&B::Password>, &Proc<&SetPassword>)
      .Property("Server", "string", &Func<&SettingGet<&B::FServer>>, &Proc<&SettingSet<&B::FServer>>)
      .Property("Port", "string", &Func<&SettingGet<&B::FPort>>, &Proc<&SettingSet<&B::FPort>>)
      .Property("Driver", "string", &Func<&SettingGet<&B::FDriver>>, &Proc<&SettingSet<&B::FDriver>>)
      .Property("Database", "string", &Func<&SettingGet<&B::FDatabase>>, &Proc<&SettingSet<&B::FDatabase>>)
      .Property("Connected", "boolean", &Func<&B::GetConnected>, &Proc<&B::SetConnected>)
      .Property("SQL", "tstringlist", &Func<&QuerySQL>, &Proc<&QuerySetSQL>)
      .Property("Dataset", "TDataset", &Func<&QueryDataSet>, nullptr);
  return d;
}

}  // namespace

// Adds to the shared rows what follows Dataset, and Free last.
TUnitRows TODBCQueryDeclarations() {
  TDeclarationList d = QueryDeclarations<sql::TODBCQuery>("TODBCQuery");
  d.Property("LastError", "string", &Func<&TDriverQueryBase::LastError>, nullptr)
      .Proc("TODBCQuery.Free()", &QueryFree);
  return d.Take();
}

// LastAutoincID has to come between the shared rows and LastError, so LastError is added by each
// class and not by QueryDeclarations.
TUnitRows TSQL3QueryDeclarations() {
  TDeclarationList d = QueryDeclarations<sql::TSQL3Query>("TSQL3Query");
  d.Property("LastAutoincID", "Int64", &Func<&LastAutoincID>, nullptr)
      .Property("LastError", "string", &Func<&TDriverQueryBase::LastError>, nullptr)
      .Proc("TSQL3Query.Free()", &QueryFree);
  return d.Take();
}

// The rows are built anew on each call and passed straight to the compiler.
void REGISTER_TODBCQUERY(TZaroCompiler& C) { RegisterUnitRows(C, TODBCQueryDeclarations()); }
void REGISTER_TSQL3QUERY(TZaroCompiler& C) { RegisterUnitRows(C, TSQL3QueryDeclarations()); }

}  // namespace vantrel
