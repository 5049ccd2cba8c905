/*
 * Passes notices from a data set on to the links attached to its sources. TDataSource::DataEvent
 * runs the source's own event first and then NotifyLinks, and TDataLink::DataEvent either
 * refreshes the link's active and editing flags or picks a handler by notice kind. Source and link
 * hold plain pointers to each other, so the setters and destructors here undo both sides.
 * TMasterDataLink reduces the handlers to two callbacks, one for a changed master and one for a
 * closed one.
 */
#include "data/data_source.h"

#include <algorithm>

#include "data/dataset.h"
#include "data/db_messages.h"

namespace vantrel {

// ---- TDataLink ------------------------------------------------------------------

TDataLink::TDataLink() = default;

// UpdateState is not run here: the derived parts are already destroyed, so a virtual handler would
// reach only the base version.
TDataLink::~TDataLink() {
  if (FDataSource != nullptr) FDataSource->RemoveLink(this);
  FDataSource = nullptr;
}

void TDataLink::SetDataSource(TDataSource* Value) {
  if (Value == FDataSource) return;
  if (FDataSource != nullptr) FDataSource->RemoveLink(this);
  FDataSource = Value;
  if (Value != nullptr) Value->AddLink(this);
  // Runs last because it reads the data set through the new source. ActiveChanged follows only if
  // the active flag flips.
  UpdateState();
}

TDataSet* TDataLink::DataSet() const { return FDataSource != nullptr ? FDataSource->DataSet() : nullptr; }

TRecordBuffer TDataLink::ActiveRecordBuffer() const {
  TDataSet* ds = DataSet();
  return ds != nullptr ? ds->ActiveBuffer() : nullptr;
}

// The result comes back by a detour: the data set enters dsEdit, sends deUpdateState, and
// UpdateState sets FEditing before the source's Edit returns. It is therefore true only if the
// link is really editing, and also when it was already.
bool TDataLink::Edit() {
  if (FDataSource != nullptr && !FReadOnly) FDataSource->Edit();
  return FEditing;
}

void TDataLink::UpdateRecord() {
  // While UpdateData writes to a field, the field's change notice returns to this link. The flag
  // makes DataEvent drop it, so a control does not reload the value it is just storing.
  FUpdating = true;
  try {
    UpdateData();
  } catch (...) {
    FUpdating = false;
    throw;
  }
  FUpdating = false;
}

// Each flag is stored before its handler runs, so a handler that asks Active() or Editing() sees
// the new value. Going from dsBrowse to dsEdit leaves active true and flips editing, so only
// EditingChanged runs.
void TDataLink::UpdateState() {
  const bool active = FDataSource != nullptr && FDataSource->Enabled() && FDataSource->DataSet() != nullptr &&
                      FDataSource->DataSet()->Active();
  if (active != FActive) {
    FActive = active;
    ActiveChanged();
  }
  const TDataSetState st = active ? FDataSource->State() : dsInactive;
  const bool editing = !FReadOnly && (st == dsEdit || st == dsInsert);
  if (editing != FEditing) {
    FEditing = editing;
    EditingChanged();
  }
}

void TDataLink::DataEvent(TDataEvent Event, intptr_t Info) {
  // Handled before the FActive test, since this is the notice that turns FActive on.
  if (Event == deUpdateState) {
    UpdateState();
    return;
  }
  if (!FActive) return;
  switch (Event) {
    case deFieldChange: case deRecordChange:
      if (!FUpdating) RecordChanged(reinterpret_cast<TField*>(Info));
      break;
    case deDataSetChange:
      DataSetChanged();
      break;
    case deDataSetScroll:
      DataSetScrolled(static_cast<int32_t>(Info));
      break;
    case deLayoutChange:
      LayoutChanged();
      break;
    case deUpdateRecord:
      UpdateRecord();
      break;
    case deCheckBrowseMode:
      CheckBrowseMode();
      break;
    case deFocusControl:
      FocusControl(reinterpret_cast<TField*>(Info));
      break;
    default:
      break;
  }
}

// ---- TMasterDataLink ----------------------------------------------------------------

TMasterDataLink::TMasterDataLink(TDataSet* ADataSet) : FDetail(ADataSet) {}

void TMasterDataLink::SetFieldNames(const std::string& Value) {
  if (Value == FFieldNames) return;
  FFieldNames = Value;
  UpdateFields();
}

void TMasterDataLink::UpdateFields() {
  FFields.clear();
  TDataSet* ds = DataSet();
  if (ds == nullptr || !Active()) return;
  std::size_t start = 0;
  // For "a; b" the pieces are "a" and " b", trimmed to "b". Blank pieces are skipped. After the
  // last piece start is one past the size, which ends the loop; an empty text gives one blank
  // piece and no field.
  while (start <= FFieldNames.size()) {
    std::size_t end = FFieldNames.find(';', start);
    if (end == std::string::npos) end = FFieldNames.size();
    std::string name = FFieldNames.substr(start, end - start);
    const auto b = name.find_first_not_of(' ');
    if (b != std::string::npos) {
      name = name.substr(b, name.find_last_not_of(' ') - b + 1);
      FFields.push_back(ds->FieldByName(name));
    }
    start = end + 1;
  }
}

void TMasterDataLink::ActiveChanged() {
  // The pointers belong to the master, which may delete its fields when it closes, so they are
  // dropped before any callback runs. On opening, the names are resolved before DoMasterChange so
  // that its handler finds Fields() filled.
  FFields.clear();
  if (Active()) {
    UpdateFields();
    DoMasterChange();
  } else {
    DoMasterDisable();
  }
}

void TMasterDataLink::CheckBrowseMode() {}

void TMasterDataLink::LayoutChanged() { UpdateFields(); }

void TMasterDataLink::RecordChanged(TField* Field) {
  // A change of a master field counts once it is posted (the data-set
  // change notice that follows the post).
  (void)Field;
}

void TMasterDataLink::DataSetScrolled(int32_t Distance) {
  (void)Distance;
  DoMasterChange();
}

void TMasterDataLink::DataSetChanged() { DoMasterChange(); }

void TMasterDataLink::DoMasterChange() {
  if (OnMasterChange) OnMasterChange();
}

void TMasterDataLink::DoMasterDisable() {
  if (OnMasterDisable) OnMasterDisable();
}

// ---- TDataSource --------------------------------------------------------------------

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
  Unregister();
  for (TDataLink* link : std::vector<TDataLink*>(FDataLinks)) {
    // Cleared before UpdateState, so the link finds no source, turns inactive and runs its closing
    // handlers.
    link->FDataSource = nullptr;
    link->UpdateState();
  }
  FDataLinks.clear();
  if (FDataSet != nullptr) FDataSet->RemoveDataSource(this);
  FDataSet = nullptr;
}

void TDataSource::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  // Circular: the new data set reaches this source through its masters.
  int guard = 0;
  // Walks from the new data set up through its master sources. If Value takes its master from this
  // very source, the first step already finds it and raises, with nothing changed yet. The counter
  // ends the walk on a loop that does not contain this source.
  for (TDataSet* ds = Value; ds != nullptr && guard++ < 10000;) {
    TDataSource* src = ds->DataSource();
    if (src == nullptr) break;
    if (src == this) DatabaseError(SCircularDataLink);
    ds = src->DataSet();
  }
  if (FDataSet != nullptr) FDataSet->RemoveDataSource(this);
  FDataSet = Value;
  if (Value != nullptr) Value->AddDataSource(this);
  FState = FEnabled && Value != nullptr ? Value->State() : dsInactive;
  // Goes straight to the links, because DataEvent drops everything while the source is disabled.
  NotifyLinks(deUpdateState, 0);
}

// Called from the data set's destructor, which clears its own source list, so RemoveDataSource is
// not called back.
void TDataSource::DataSetFreed() {
  FDataSet = nullptr;
  FState = dsInactive;
  NotifyLinks(deUpdateState, 0);
}

void TDataSource::SetEnabled(bool Value) {
  if (Value == FEnabled) return;
  FEnabled = Value;
  FState = FEnabled && FDataSet != nullptr ? FDataSet->State() : dsInactive;
  NotifyLinks(deUpdateState, 0);
}

TDataSetState TDataSource::State() const {
  if (!FEnabled || FDataSet == nullptr) return dsInactive;
  return FDataSet->State();
}

void TDataSource::Edit() {
  // State() is dsInactive for a disabled source, so that case never reaches the data set's Edit.
  if (FAutoEdit && FDataSet != nullptr && State() == dsBrowse) FDataSet->Edit();
}

bool TDataSource::IsLinkedTo(TDataSet* ADataSet) const {
  int guard = 0;
  for (TDataSet* ds = FDataSet; ds != nullptr && guard++ < 10000;) {
    if (ds == ADataSet) return true;
    TDataSource* src = ds->DataSource();
    ds = src != nullptr ? src->DataSet() : nullptr;
  }
  return false;
}

void TDataSource::AddLink(TDataLink* Link) {
  if (std::find(FDataLinks.begin(), FDataLinks.end(), Link) == FDataLinks.end()) FDataLinks.push_back(Link);
}

void TDataSource::RemoveLink(TDataLink* Link) {
  FDataLinks.erase(std::remove(FDataLinks.begin(), FDataLinks.end(), Link), FDataLinks.end());
}

void TDataSource::NotifyLinks(TDataEvent Event, intptr_t Info) {
  // A link's handler may free other links or this source.
  for (TDataLink* link : std::vector<TDataLink*>(FDataLinks)) {
    if (!TObject::IsLive(this)) return;
    // Being in the list stands for being alive: a freed link has removed itself, so the stale
    // pointer in the copy is compared but not followed.
    if (std::find(FDataLinks.begin(), FDataLinks.end(), link) != FDataLinks.end()) link->DataEvent(Event, Info);
  }
}

void TDataSource::DataEvent(TDataEvent Event, intptr_t Info) {
  if (!FEnabled) return;
  if (Event == deUpdateState) {
    const TDataSetState st = State();
    // The data set may repeat deUpdateState without a change of state; the event runs only when
    // the state differs from the one last stored. The links are notified either way.
    if (st != FState) {
      FState = st;
      if (OnStateChange) OnStateChange(this);
    }
  } else if (Event == deFieldChange || Event == deRecordChange || Event == deDataSetChange ||
             Event == deDataSetScroll || Event == deLayoutChange) {
    if (OnDataChange) OnDataChange(this, Event == deFieldChange ? reinterpret_cast<TField*>(Info) : nullptr);
  } else if (Event == deUpdateRecord) {
    if (OnUpdateData) OnUpdateData(this);
  }
  NotifyLinks(Event, Info);
}

}  // namespace vantrel
