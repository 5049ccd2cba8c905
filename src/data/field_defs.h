// Field and index definitions: TFieldDefs and TIndexDefs are collections,
// TFieldDef and TIndexDef their items.  A data set describes its records
// with field definitions and makes its field objects from them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "data/db_types.h"
#include "rtl/collection.h"

namespace vantrel {

class TField;
class TComponent;

// A collection item with a name.
class TNamedItem : public TCollectionItem {
  VANTREL_RTL_CLASS(TNamedItem, TCollectionItem)
 public:
  using TCollectionItem::TCollectionItem;
  const std::string& Name() const { return FName; }
  void SetName(const std::string& Value) { FName = Value; }

 protected:
  std::string FName;
};

// A collection owned by a persistent object (a data set); its changes mark
// it out of date.
class TDefCollection : public TCollection {
  VANTREL_RTL_CLASS(TDefCollection, TCollection)
 public:
  TDefCollection(TItemFactory Factory, TPersistent* AOwner) : TCollection(std::move(Factory), AOwner) {}
  // The item named Name (case ignored); nil for none.
  TNamedItem* Find(std::string_view AName) const;
  // Position of the item named Name (case ignored); -1 for none.
  int32_t IndexOf(std::string_view AName) const;
  bool Updated() const { return FUpdated; }
  void SetUpdated(bool Value) { FUpdated = Value; }

 private:
  bool FUpdated = false;
};

class TFieldDefs;

class TFieldDef : public TNamedItem {
  VANTREL_RTL_CLASS(TFieldDef, TNamedItem)
 public:
  explicit TFieldDef(TCollection* ACollection);

  TFieldType DataType() const { return FDataType; }
  void SetDataType(TFieldType Value) { FDataType = Value; }
  // Characters of a string field (0 for fixed-size types).
  int32_t Size() const { return FSize; }
  void SetSize(int32_t Value) { FSize = Value; }
  bool Required() const { return FAttributes.Contains(faRequired); }
  void SetRequired(bool Value);
  int32_t Precision() const { return FPrecision; }
  void SetPrecision(int32_t Value) { FPrecision = Value; }
  TFieldAttributes Attributes() const { return FAttributes; }
  void SetAttributes(TFieldAttributes Value) { FAttributes = Value; }
  // 1-based position among the definitions.
  int32_t FieldNo() const { return Index() + 1; }
  // The field class's name for this type ("TStringField"); "" when the
  // layer has no field class for it.
  const char* FieldClassName() const;
  // A new field object for this definition, owned by AOwner and bound to
  // the collection's data set (a string field of size 0 gets 20);
  // EDatabaseError "Unsupported field type %s for field '%s'" for a type
  // without a field class, "Invalid field size %s for field '%s'" for a
  // size outside 0 .. kMaxFieldSize.
  TField* CreateField(TComponent* AOwner);
  void Assign(TPersistent* Source) override;

 private:
  TFieldType FDataType = ftUnknown;
  int32_t FSize = 0;
  int32_t FPrecision = 0;
  TFieldAttributes FAttributes;
};

class TFieldDefs : public TDefCollection {
  VANTREL_RTL_CLASS(TFieldDefs, TDefCollection)
 public:
  // ADataSet is the owner (may be nil).
  explicit TFieldDefs(TDataSet* ADataSet);
  TDataSet* DataSet() const { return FDataSet; }

  // Adds a definition.  EDatabaseError on an open data set ("Cannot
  // perform this operation on an open dataset") and for a name already
  // defined ("Duplicate field name '%s'").
  TFieldDef* Add(const std::string& AName, TFieldType ADataType, int32_t ASize = 0, bool ARequired = false);
  TFieldDef* AddFieldDef();
  TFieldDef* Items(int64_t Index) const { return CollectionItemAs<TFieldDef>(GetItem(Index)); }
  TFieldDef* Find(std::string_view AName) const { return CollectionItemAs<TFieldDef>(TDefCollection::Find(AName)); }
  void Update() {}

 private:
  TDataSet* FDataSet;
};

class TIndexDef : public TNamedItem {
  VANTREL_RTL_CLASS(TIndexDef, TNamedItem)
 public:
  using TNamedItem::TNamedItem;
  // Field names separated by ";".
  const std::string& Fields() const { return FFields; }
  void SetFields(const std::string& Value) { FFields = Value; }
  // The key expression of an ixExpression index.
  const std::string& Expression() const { return FExpression; }
  void SetExpression(const std::string& Value) { FExpression = Value; }
  TIndexOptions Options() const { return FOptions; }
  void SetOptions(TIndexOptions Value) { FOptions = Value; }
  const std::string& CaseInsFields() const { return FCaseInsFields; }
  void SetCaseInsFields(const std::string& Value) { FCaseInsFields = Value; }
  const std::string& DescFields() const { return FDescFields; }
  void SetDescFields(const std::string& Value) { FDescFields = Value; }
  void Assign(TPersistent* Source) override;

 private:
  std::string FFields, FExpression, FCaseInsFields, FDescFields;
  TIndexOptions FOptions;
};

class TIndexDefs : public TDefCollection {
  VANTREL_RTL_CLASS(TIndexDefs, TDefCollection)
 public:
  explicit TIndexDefs(TDataSet* ADataSet);
  TDataSet* DataSet() const { return FDataSet; }
  TIndexDef* Add(const std::string& AName, const std::string& AFields, TIndexOptions AOptions);
  TIndexDef* AddIndexDef();
  TIndexDef* Items(int64_t Index) const { return CollectionItemAs<TIndexDef>(GetItem(Index)); }
  TIndexDef* Find(std::string_view AName) const { return CollectionItemAs<TIndexDef>(TDefCollection::Find(AName)); }

 private:
  TDataSet* FDataSet;
};

}  // namespace vantrel
