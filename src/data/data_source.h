// Data sources and data links.  A TDataSource watches one data set and
// passes its notices to the links attached to it; a TDataLink reacts to
// them through its virtual handlers.  TMasterDataLink follows a master data
// set's key fields and calls a change handler when the master opens,
// scrolls or posts a change to a key field, and a disable handler when the
// master closes.
//
// Freeing a data source detaches it from its data set and its links;
// freeing a link detaches it from its source; freeing a data set detaches
// it from its sources.  Nothing is freed twice.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "data/db_types.h"
#include "rtl/component.h"

namespace vantrel {

class TDataSet;
class TDataSource;
class TField;

class TDataLink : public TPersistent {
  VANTREL_RTL_CLASS(TDataLink, TPersistent)
 public:
  TDataLink();
  ~TDataLink() override;

  TDataSource* DataSource() const { return FDataSource; }
  // Attaches the link to Value (nil: detaches).
  void SetDataSource(TDataSource* Value);
  TDataSet* DataSet() const;
  // The source is set, enabled and its data set open.
  bool Active() const { return FActive; }
  bool Editing() const { return FEditing; }
  TRecordBuffer ActiveRecordBuffer() const;
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  // Puts the linked data set into edit state through its source.
  bool Edit();
  void UpdateRecord();

 protected:
  friend class TDataSource;
  // The notices, by kind; Info is a field for field and record changes, a
  // distance for scrolls.
  virtual void DataEvent(TDataEvent Event, intptr_t Info);
  virtual void ActiveChanged() {}
  virtual void CheckBrowseMode() {}
  virtual void DataSetChanged() { RecordChanged(nullptr); }
  virtual void DataSetScrolled(int32_t Distance) {
    (void)Distance;
    DataSetChanged();
  }
  virtual void EditingChanged() {}
  virtual void LayoutChanged() { DataSetChanged(); }
  virtual void RecordChanged(TField* Field) { (void)Field; }
  virtual void UpdateData() {}
  virtual void FocusControl(TField* Field) { (void)Field; }
  void UpdateState();

 private:
  TDataSource* FDataSource = nullptr;
  bool FActive = false;
  bool FEditing = false;
  bool FReadOnly = false;
  bool FUpdating = false;
};

// A link whose data set is the detail of a master.
class TDetailDataLink : public TDataLink {
  VANTREL_RTL_CLASS(TDetailDataLink, TDataLink)
 public:
  virtual TDataSet* DetailDataSet() const { return nullptr; }
};

// Follows the master's fields named in FieldNames (separated by ";").
class TMasterDataLink : public TDetailDataLink {
  VANTREL_RTL_CLASS(TMasterDataLink, TDetailDataLink)
 public:
  using THandler = std::function<void()>;
  // ADataSet is the detail (may be nil).
  explicit TMasterDataLink(TDataSet* ADataSet);
  TDataSet* DetailDataSet() const override { return FDetail; }
  const std::string& FieldNames() const { return FFieldNames; }
  void SetFieldNames(const std::string& Value);
  // The master's fields named by FieldNames (filled while active).
  const std::vector<TField*>& Fields() const { return FFields; }
  THandler OnMasterChange;
  THandler OnMasterDisable;

 protected:
  void ActiveChanged() override;
  void CheckBrowseMode() override;
  void LayoutChanged() override;
  void RecordChanged(TField* Field) override;
  void DataSetScrolled(int32_t Distance) override;
  void DataSetChanged() override;
  virtual void DoMasterChange();
  virtual void DoMasterDisable();

 private:
  void UpdateFields();
  TDataSet* FDetail;
  std::string FFieldNames;
  std::vector<TField*> FFields;
};

// The master link of a parameterised query (a name only for scripts).
class TMasterParamsDataLink : public TMasterDataLink {
  VANTREL_RTL_CLASS(TMasterParamsDataLink, TMasterDataLink)
 public:
  using TMasterDataLink::TMasterDataLink;
};

class TDataSource : public TComponent {
  VANTREL_RTL_CLASS(TDataSource, TComponent)
 public:
  explicit TDataSource(TComponent* AOwner);
  ~TDataSource() override;

  TDataSet* DataSet() const { return FDataSet; }
  // Attaches to Value.  EDatabaseError "Circular datalinks are not allowed"
  // when Value is linked to this source already.
  void SetDataSet(TDataSet* Value);
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value);
  bool AutoEdit() const { return FAutoEdit; }
  void SetAutoEdit(bool Value) { FAutoEdit = Value; }
  // The data set's state (dsInactive without one or while disabled).
  TDataSetState State() const;
  // Puts a browsing data set into edit state when AutoEdit is set.
  void Edit();
  // True when ADataSet is this source's data set or is reached from it
  // through master sources.
  bool IsLinkedTo(TDataSet* ADataSet) const;
  const std::vector<TDataLink*>& DataLinks() const { return FDataLinks; }

  TNotifyEventFn OnStateChange;
  std::function<void(TObject* Sender, TField* Field)> OnDataChange;
  TNotifyEventFn OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void DataEvent(TDataEvent Event, intptr_t Info);
  void NotifyLinks(TDataEvent Event, intptr_t Info);
  void AddLink(TDataLink* Link);
  void RemoveLink(TDataLink* Link);
  void DataSetFreed();

  TDataSet* FDataSet = nullptr;
  bool FEnabled = true;
  bool FAutoEdit = true;
  TDataSetState FState = dsInactive;
  std::vector<TDataLink*> FDataLinks;
};

}  // namespace vantrel
