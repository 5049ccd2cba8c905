// The unit databases: TruqSQL, the text-file SQL engine, and its numbered
// result sets.
#include "data/db_messages.h"
#include "sql/record_set.h"
#include "sql/sql_engine.h"
#include "units/databases/db_binding.h"

namespace vantrel {

namespace {

// The script's engine object: a run-time object, so that its handle is
// checked like every other.
class TruqSQLObject : public TObject {
  VANTREL_RTL_CLASS(TruqSQLObject, TObject)
 public:
  sql::TruqSQL Engine;
};

void EngineInit(PParamArray P) { InitHandle(P, new TruqSQLObject); }  // the owner is not used

// Opens the catalog folder as given (never through statement text, so a
// quotation mark in the folder is just a character of its name).
void SetDatabaseFolder(TruqSQLObject& Q, const std::string& Folder) {
  Q.Engine.Err("");
  if (Q.Engine.OpenCatalog(Folder) != 0) Q.Engine.Err("OK");
}
int32_t ExecSQL(TruqSQLObject& Q, std::string_view Text) { return Q.Engine.SQLDirect(Text); }

sql::TruqRecordSet& ResultSet(TruqSQLObject& Q, int32_t RS) {
  sql::TruqRecordSet* set = Q.Engine.GetRecordSet(RS);
  if (set == nullptr) DatabaseError("Result set " + std::to_string(RS) + " does not exist");
  return *set;
}
int32_t RecordCount(TruqSQLObject& Q, int32_t RS) { return ResultSet(Q, RS).GetRecordCount(); }
int32_t FieldCount(TruqSQLObject& Q, int32_t RS) { return ResultSet(Q, RS).GetFieldCount(); }
std::string FieldName(TruqSQLObject& Q, int32_t RS, int32_t FN) {
  sql::TruqRecordSet& set = ResultSet(Q, RS);
  if (FN < 0 || FN >= set.GetFieldCount()) throw EListError("List index " + std::to_string(FN) + " out of range");
  return set.FieldNames[static_cast<std::size_t>(FN)];
}
std::string FieldValue(TruqSQLObject& Q, int32_t RS, int32_t Row, int32_t FN) {
  sql::TruqRecordSet& set = ResultSet(Q, RS);
  sql::TruqRecord* rec = set.GetRecord(Row);
  if (rec == nullptr) throw EListError("List index " + std::to_string(Row) + " out of range");
  if (FN < -1) throw EListError("List index " + std::to_string(FN) + " out of range");
  return rec->GetField(FN).Value;
}
std::string EngineError(TruqSQLObject& Q) { return Q.Engine.Error(); }
void ReleaseResultSet(TruqSQLObject& Q, int32_t RS) { (void)Q.Engine.ReleaseRecordSet(RS); }

}  // namespace

TUnitRows TruqSQLDeclarations() {
  TDeclarationList d("TruqSQL");
  d.Class("TComponent")
      .Proc("TruqSQL.Init(AOwner:TComponent)", &EngineInit)
      .Proc("TruqSQL.setDatabaseFolder(S:String)", &Proc<&SetDatabaseFolder>)
      .Func("TruqSQL.ExecSQL(S:String):Longint", &Func<&ExecSQL>)
      .Func("TruqSQL.getRecordCount(RS:Longint):Longint", &Func<&RecordCount>)
      .Func("TruqSQL.getFieldCount(RS:Longint):Longint", &Func<&FieldCount>)
      .Func("TruqSQL.getFieldName(RS,FN:Longint):String", &Func<&FieldName>)
      .Func("TruqSQL.getFieldValue(RS,Row,FN:Longint):String", &Func<&FieldValue>)
      .Func("TruqSQL.getError:String", &Func<&EngineError>)
      .Proc("TruqSQL.ReleaseResultSet(RS:Longint)", &Proc<&ReleaseResultSet>)
      .Proc("TruqSQL.Free();", &FreeHandle);
  return d.Take();
}

}  // namespace vantrel
