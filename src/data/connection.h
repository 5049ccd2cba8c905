// Connections, databases and transactions, and query parameters.
//
// TCustomConnection keeps a connected flag: Connected := True runs
// BeforeConnect, DoConnect, sets the flag and runs AfterConnect (and the
// reverse for False); nothing runs when the flag would not change.  Each
// event is the native one, then the script value (a TMethodRef pair kept as
// given) through the runner the binding that stored it installed.  An
// exception from a Before event stops the change; an event that frees the
// connection ends it there.  LoginPrompt exists, is off, and nothing ever
// prompts.  TDatabase lists the data sets and transactions attached to it;
// StartTransaction and EndTransaction are left to descendants (the base
// raises EAbstractError).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/db_types.h"
#include "rtl/collection.h"
#include "rtl/component.h"
#include "rtl/string_list.h"
#include "rtl/variant.h"

namespace vantrel {

class TDataSet;
class TDBTransaction;

class TCustomConnection : public TComponent {
  VANTREL_RTL_CLASS(TCustomConnection, TComponent)
 public:
  explicit TCustomConnection(TComponent* AOwner);
  ~TCustomConnection() override;

  bool Connected() { return GetConnected(); }
  void SetConnected(bool Value);
  void Open() { SetConnected(true); }
  void Close() { SetConnected(false); }
  bool LoginPrompt() const { return FLoginPrompt; }
  void SetLoginPrompt(bool Value) { FLoginPrompt = Value; }
  // The data sets attached; EListError "List index %d out of range".
  virtual int32_t DataSetCount() const { return 0; }
  virtual TDataSet* GetDataSet(int64_t Index) const;

  TNotifyEventFn BeforeConnect, AfterConnect, BeforeDisconnect, AfterDisconnect;
  // Script event values, run after the native event of the same name.
  TMethodRef ScriptBeforeConnect, ScriptAfterConnect, ScriptBeforeDisconnect, ScriptAfterDisconnect;
  // Runs a script event value with Sender; nil leaves script values unrun.
  using TScriptEventRunner = void (*)(const TMethodRef& Event, TObject* Sender);
  TScriptEventRunner ScriptEventRunner = nullptr;

 protected:
  virtual bool GetConnected() { return FConnected; }
  virtual void DoConnect() {}
  virtual void DoDisconnect() {}
  bool FConnected = false;

 private:
  // Runs Native, then Script; False when the connection was freed by one.
  bool Notify(const TNotifyEventFn& Native, const TMethodRef& Script);
  bool FLoginPrompt = false;
};

class TDatabase : public TCustomConnection {
  VANTREL_RTL_CLASS(TDatabase, TCustomConnection)
 public:
  explicit TDatabase(TComponent* AOwner);
  ~TDatabase() override;

  const std::string& DatabaseName() const { return FDatabaseName; }
  // EDatabaseError on a connected database.
  void SetDatabaseName(const std::string& Value);
  TStringList* Params() const { return FParams.get(); }

  int32_t DataSetCount() const override { return static_cast<int32_t>(FDataSets.size()); }
  TDataSet* GetDataSet(int64_t Index) const override;
  int32_t TransactionCount() const { return static_cast<int32_t>(FTransactions.size()); }
  // EListError "List index %d out of range".
  TDBTransaction* GetTransaction(int64_t Index) const;
  void CloseDataSets();
  void CloseTransactions();
  virtual void StartTransaction();
  virtual void EndTransaction();

  // Attachment, called by the data sets and transactions that name this
  // database (each once; a second attach is ignored).
  void AttachDataSet(TDataSet* DataSet);
  void DetachDataSet(TDataSet* DataSet);
  void AttachTransaction(TDBTransaction* Transaction);
  void DetachTransaction(TDBTransaction* Transaction);

 protected:
  void DoDisconnect() override;

 private:
  std::string FDatabaseName;
  std::unique_ptr<TStringList> FParams;
  std::vector<TDataSet*> FDataSets;
  std::vector<TDBTransaction*> FTransactions;
};

// A transaction on a database; descendants supply the work.
class TDBTransaction : public TComponent {
  VANTREL_RTL_CLASS(TDBTransaction, TComponent)
 public:
  explicit TDBTransaction(TComponent* AOwner);
  ~TDBTransaction() override;
  TDatabase* Database() const { return FDatabase; }
  // Attaches to Value (detaching from the old database).
  virtual void SetDatabase(TDatabase* Value);
  bool Active() { return GetActive(); }
  void SetActive(bool Value);
  virtual void StartTransaction();
  virtual void EndTransaction();
  // Closes the data sets that use this transaction (descendants).
  virtual void CloseDataSets() {}

 protected:
  friend class TDatabase;
  virtual bool GetActive() { return false; }
  TDatabase* FDatabase = nullptr;
};

class TParam : public TCollectionItem {
  VANTREL_RTL_CLASS(TParam, TCollectionItem)
 public:
  explicit TParam(TCollection* ACollection) : TCollectionItem(ACollection) {}
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }
  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  TParamType ParamType() const { return FParamType; }
  void SetParamType(TParamType Value) { FParamType = Value; }
  const Variant* Value() const { return FValue.get(); }
  void SetValue(const void* V) { VarCopy(FValue.get(), V); }
  bool IsNull() const { return FValue.Type() == VarNull || FValue.Type() == VarEmpty; }
  void Clear() { VarClear(FValue.get()); }
  void Assign(TPersistent* Source) override;

 private:
  std::string FName;
  TFieldType FDataType = ftUnknown;
  TParamType FParamType = TParamType::ptUnknown;
  ScopedVariant FValue;
};

class TParams : public TCollection {
  VANTREL_RTL_CLASS(TParams, TCollection)
 public:
  explicit TParams(TPersistent* AOwner = nullptr);
  TParam* AddParam(const std::string& AName);
  TParam* Items(int64_t Index) const { return CollectionItemAs<TParam>(GetItem(Index)); }
  // Case ignored; nil for none.
  TParam* FindParam(std::string_view AName) const;
  // EDatabaseError "Parameter \"%s\" not found".
  TParam* ParamByName(std::string_view AName) const;
};

}  // namespace vantrel
