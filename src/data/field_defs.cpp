/*
 * Keeps the field and index definitions of a data set and makes field objects from them.
 * Definitions enter through the Add methods, which append an empty item and then fill it in;
 * lookups by name scan the items in order. CreateField later reads a definition and its
 * collection's data set to build, configure and bind one field. The data set pointer may be null,
 * in which case the open check and the binding are skipped.
 */
#include "data/field_defs.h"

#include "data/dataset.h"
#include "data/db_messages.h"
#include "data/fields.h"
#include "rtl/object.h"

namespace vantrel {

TNamedItem* TDefCollection::Find(std::string_view AName) const {
  const int32_t i = IndexOf(AName);
  return i < 0 ? nullptr : CollectionItemAs<TNamedItem>(GetItem(i));
}

// The lowest position wins if several items share a name.
int32_t TDefCollection::IndexOf(std::string_view AName) const {
  for (int32_t i = 0; i < Count(); ++i) {
    auto* item = CollectionItemAs<TNamedItem>(GetItem(i));
    if (SameTextAscii(item->Name(), AName)) return i;
  }
  return -1;
}

TFieldDef::TFieldDef(TCollection* ACollection) : TNamedItem(ACollection) {}

// The flag has no field of its own: it is the faRequired bit of FAttributes, so a later
// SetAttributes replaces it too.
void TFieldDef::SetRequired(bool Value) {
  if (Value)
    FAttributes.Include(faRequired);
  else
    FAttributes.Exclude(faRequired);
}

const char* TFieldDef::FieldClassName() const {
  switch (FDataType) {
    case ftString: case ftFixedChar: return "TStringField";
    case ftWideString: return "TWideStringField";
    case ftSmallint: return "TSmallintField";
    case ftWord: return "TWordField";
    case ftInteger: return "TIntegerField";
    case ftAutoInc: return "TAutoIncField";
    case ftLargeint: return "TLargeintField";
    case ftBoolean: return "TBooleanField";
    case ftFloat: return "TFloatField";
    case ftCurrency: return "TCurrencyField";
    case ftBCD: return "TBCDField";
    case ftDate: return "TDateField";
    case ftTime: return "TTimeField";
    case ftDateTime: return "TDateTimeField";
    case ftBlob: case ftFmtMemo: case ftTypedBinary: return "TBlobField";
    case ftMemo: return "TMemoField";
    case ftWideMemo: return "TWideMemoField";
    case ftGraphic: return "TGraphicField";
    default: return "";
  }
}

// The collection supplies the data set, so a definition outside a collection yields an unbound
// field.
TField* TFieldDef::CreateField(TComponent* AOwner) {
  auto* defs = static_cast<TFieldDefs*>(Collection());
  TDataSet* ds = defs ? defs->DataSet() : nullptr;
  TField* f = CreateFieldOfType(FDataType, AOwner);
  // Raised ahead of the try block, as there is no field to free yet.
  if (f == nullptr) DatabaseErrorFmtRaise(SUnsupportedFieldType, {FieldTypeName(FDataType), FName});
  try {
    f->SetFieldName(FName);
    // The test uses the new field's own type, not FDataType. A string size of 0 or less becomes
    // 20, while 35 stays 35; other types get FSize unchanged.
    if (f->DataType() == ftString || f->DataType() == ftFixedChar || f->DataType() == ftWideString)
      f->SetSize(FSize > 0 ? FSize : 20);
    else
      f->SetSize(FSize);
    f->SetRequired(Required());
    f->SetReadOnly(FAttributes.Contains(faIsReadOnly));
    f->SetFieldNo(FieldNo());
    // Binding comes last, once the name, size, flags and number are set.
    if (ds != nullptr) f->SetDataSet(ds);
  } catch (...) {
    // The caller never receives the pointer when a setter throws, so the half-configured field is
    // destroyed here.
    delete f;
    throw;
  }
  return f;
}

// The name is copied without a duplicate check; a source of another class is left to the base
// class.
void TFieldDef::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TFieldDef*>(Source)) {
    FName = src->FName;
    FDataType = src->FDataType;
    FSize = src->FSize;
    FPrecision = src->FPrecision;
    FAttributes = src->FAttributes;
    return;
  }
  TNamedItem::Assign(Source);
}

TFieldDefs::TFieldDefs(TDataSet* ADataSet)
    : TDefCollection([](TCollection* C) { return new TFieldDef(C); }, ADataSet), FDataSet(ADataSet) {}

// The cast holds because the factory given to the constructor makes TFieldDef items. Nothing is
// checked here, unlike in Add.
TFieldDef* TFieldDefs::AddFieldDef() { return static_cast<TFieldDef*>(TCollection::Add()); }

// Both checks run before the item is appended, so a refused call leaves the collection as it was.
TFieldDef* TFieldDefs::Add(const std::string& AName, TFieldType ADataType, int32_t ASize, bool ARequired) {
  if (FDataSet != nullptr && FDataSet->Active()) DatabaseError(SActiveDataset);
  if (IndexOf(AName) >= 0) DatabaseErrorFmtRaise(SDuplicateFieldName, {AName});
  TFieldDef* def = AddFieldDef();
  def->SetName(AName);
  def->SetDataType(ADataType);
  def->SetSize(ASize);
  def->SetRequired(ARequired);
  SetUpdated(true);
  return def;
}

void TIndexDef::Assign(TPersistent* Source) {
  if (auto* src = dynamic_cast<TIndexDef*>(Source)) {
    FName = src->FName;
    FFields = src->FFields;
    FExpression = src->FExpression;
    FCaseInsFields = src->FCaseInsFields;
    FDescFields = src->FDescFields;
    FOptions = src->FOptions;
    return;
  }
  TNamedItem::Assign(Source);
}

TIndexDefs::TIndexDefs(TDataSet* ADataSet)
    : TDefCollection([](TCollection* C) { return new TIndexDef(C); }, ADataSet), FDataSet(ADataSet) {}

TIndexDef* TIndexDefs::AddIndexDef() { return static_cast<TIndexDef*>(TCollection::Add()); }

// Names are not compared with existing ones, so of two equal names Find returns the earlier.
TIndexDef* TIndexDefs::Add(const std::string& AName, const std::string& AFields, TIndexOptions AOptions) {
  TIndexDef* def = AddIndexDef();
  def->SetName(AName);
  def->SetFields(AFields);
  def->SetOptions(AOptions);
  return def;
}

}  // namespace vantrel
