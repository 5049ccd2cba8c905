// Field objects: one per column of a data set, reading and writing the
// active record through the data set's GetFieldData / SetFieldData in a
// fixed native form, with typed accessors and text conversions.
//
// Native forms (DataSize bytes; a nil buffer stands for null):
//   ftString, ftFixedChar      Size + 1   bytes, zero-terminated, at most Size
//   ftWideString               2(Size+1)  UTF-16, zero-terminated
//   ftSmallint / ftWord        2          little-endian signed / unsigned
//   ftInteger, ftAutoInc       4          little-endian signed
//   ftLargeint                 8          little-endian signed
//   ftBoolean                  2          -1 true, 0 false
//   ftFloat, ftCurrency        8          64-bit float
//   ftBCD                      8          the value layer's Currency
//   ftDate                     4          day number, 0001-01-01 = day 1
//   ftTime                     4          milliseconds of the day
//   ftDateTime                 8          64-bit float: day number x 86400000 + ms
//   blob types                 0          contents through blob streams
//
// Text: integers in decimal; floats in the general format with 15
// significant digits and "."; booleans "True"/"False"; dates "yyyy-mm-dd",
// times "hh:nn:ss" (".zzz" when the milliseconds are not 0), date-times both
// with a blank between.  Parsing is locale-free: dates "yyyy-mm-dd" or
// "yyyymmdd", times "hh:nn[:ss[.zzz]]", date-times a date, a blank or "T",
// a time; booleans "True"/"False" in any case or one of T F Y N J.
//
// A null field reads '' (AsString, Text, DisplayText), 0, False and Null
// (AsVariant).  '' through AsString on a non-string field makes it null.
// Other conversions between kinds follow the value layer's Variant ones.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "data/db_types.h"
#include "rtl/component.h"
#include "rtl/currency.h"
#include "rtl/datetime.h"
#include "rtl/variant.h"

namespace vantrel {

class TStream;
class TFields;

// The largest Size of a string field (characters); larger sizes are refused
// with "Invalid field size %s for field '%s'".
inline constexpr int32_t kMaxFieldSize = 1 << 20;

class TField : public TComponent {
  VANTREL_RTL_CLASS(TField, TComponent)
 public:
  explicit TField(TComponent* AOwner);
  ~TField() override;

  // ---- Settings ----
  const std::string& FieldName() const { return FFieldName; }
  void SetFieldName(const std::string& Value) { FFieldName = Value; }
  // The field name.
  const std::string& DisplayName() const { return FDisplayLabel.empty() ? FFieldName : FDisplayLabel; }
  const std::string& DisplayLabel() const { return DisplayName(); }
  void SetDisplayLabel(const std::string& Value) { FDisplayLabel = Value; }
  TFieldType DataType() const { return FDataType; }
  TFieldType FieldType() const { return FDataType; }
  // A base field ignores this; blob fields take the blob types.
  virtual void SetFieldType(TFieldType AValue) { (void)AValue; }
  TFieldKind FieldKind() const { return FFieldKind; }
  void SetFieldKind(TFieldKind Value);
  bool Calculated() const { return FFieldKind == fkCalculated; }
  void SetCalculated(bool Value) { SetFieldKind(Value ? fkCalculated : fkData); }
  bool Lookup() const { return FFieldKind == fkLookup; }
  void SetLookup(bool Value) { SetFieldKind(Value ? fkLookup : fkData); }
  // Data fields count from 1 in field order; calculated fields have 0.
  int32_t FieldNo() const { return FFieldNo; }
  void SetFieldNo(int32_t Value) { FFieldNo = Value; }
  // Characters of a string field (0 .. kMaxFieldSize).  EDatabaseError on
  // an open data set.
  int32_t Size() const { return FSize; }
  virtual void SetSize(int32_t Value);
  // Bytes of the native form.
  virtual int32_t DataSize() const { return 0; }
  // The field's offset: in the calculated-field area for calculated and
  // lookup fields (set by the data set), otherwise set by the data set's
  // class as it likes.
  int32_t Offset() const { return FOffset; }
  void SetOffset(int32_t Value) { FOffset = Value; }
  bool Required() const { return FRequired; }
  void SetRequired(bool Value) { FRequired = Value; }
  bool ReadOnly() const { return FReadOnly; }
  void SetReadOnly(bool Value) { FReadOnly = Value; }
  bool Visible() const { return FVisible; }
  void SetVisible(bool Value) { FVisible = Value; }
  int32_t DisplayWidth() const { return FDisplayWidth > 0 ? FDisplayWidth : DefaultDisplayWidth(); }
  void SetDisplayWidth(int32_t Value) { FDisplayWidth = Value; }
  // Lookup settings of an fkLookup field (a lookup field without them reads null).
  TDataSet* LookupDataSet() const { return FLookupDataSet; }
  void SetLookupDataSet(TDataSet* Value) { FLookupDataSet = Value; }
  const std::string& KeyFields() const { return FKeyFields; }
  void SetKeyFields(const std::string& Value) { FKeyFields = Value; }
  const std::string& LookupKeyFields() const { return FLookupKeyFields; }
  void SetLookupKeyFields(const std::string& Value) { FLookupKeyFields = Value; }
  const std::string& LookupResultField() const { return FLookupResultField; }
  void SetLookupResultField(const std::string& Value) { FLookupResultField = Value; }

  // The data set (nil for a free-standing field).  Setting it adds the field
  // to the data set's field list (and takes it out of the old one);
  // EDatabaseError on an open data set.
  TDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(TDataSet* Value);

  // ---- Raw access ----
  // Copies the native form into Buffer (nil: only asks); False for null.
  bool GetData(void* Buffer) const;
  // Stores the native form from Buffer (nil: null) into the active record.
  void SetData(const void* Buffer);
  void Clear() { SetData(nullptr); }
  bool IsNull() const;
  // Runs OnValidate (the value may be read from Buffer through the data set).
  void Validate(const void* Buffer);
  void FocusControl();
  void RefreshLookupList() {}
  virtual bool IsBlob() const { return false; }
  virtual bool IsValidChar(char InputChar) const;
  bool CanModify() const;
  bool IsIndexField() const;
  void Assign(TPersistent* Source) override;

  // ---- Typed access ----
  bool AsBoolean() const { return GetAsBoolean(); }
  void SetAsBoolean(bool V) { SetAsBooleanImpl(V); }
  Currency AsCurrency() const { return GetAsCurrency(); }
  void SetAsCurrency(Currency V) { SetAsCurrencyImpl(V); }
  TDateTime AsDateTime() const { return GetAsDateTime(); }
  void SetAsDateTime(TDateTime V) { SetAsDateTimeImpl(V); }
  double AsFloat() const { return GetAsFloat(); }
  void SetAsFloat(double V) { SetAsFloatImpl(V); }
  // AsInteger and AsLongint are one accessor.
  int32_t AsInteger() const { return GetAsInteger(); }
  void SetAsInteger(int32_t V) { SetAsIntegerImpl(V); }
  int32_t AsLongint() const { return GetAsInteger(); }
  void SetAsLongint(int32_t V) { SetAsIntegerImpl(V); }
  int64_t AsLargeint() const { return GetAsLargeint(); }
  void SetAsLargeint(int64_t V) { SetAsLargeintImpl(V); }
  std::string AsString() const { return GetAsString(); }
  void SetAsString(std::string_view V) { SetAsStringImpl(V); }
  std::u16string AsWideString() const { return GetAsWideString(); }
  void SetAsWideString(std::u16string_view V) { SetAsWideStringImpl(V); }
  ScopedVariant AsVariant() const { return GetAsVariant(); }
  void SetAsVariant(const void* V) { SetAsVariantImpl(V); }
  // The edit and display texts equal AsString.
  std::string Text() const { return GetAsString(); }
  void SetText(std::string_view V) { SetAsStringImpl(V); }
  std::string DisplayText() const { return GetAsString(); }
  // The current value (as AsVariant).
  ScopedVariant CurValue() const { return GetAsVariant(); }

  // ---- Events ----
  TFieldNotifyEvent OnChange;
  TFieldNotifyEvent OnValidate;

  // Raises EDatabaseError "Value %s is out of range for field '%s'".
  [[noreturn]] void RangeError(std::string_view ValueText) const;

 protected:
  friend class TDataSet;
  friend class TFieldDef;
  friend class TFields;
  void SetDataType(TFieldType Value) { FDataType = Value; }
  virtual int32_t DefaultDisplayWidth() const { return 10; }
  // Null and Empty clear the field and text goes through SetAsStringImpl:
  // True when V was one of those.
  bool SetNullOrText(const void* V);
  // Null for a null field, else the value Make writes into the variant.
  template <typename Make>
  ScopedVariant VariantOrNull(Make make) const {
    ScopedVariant v;
    if (IsNull())
      VarSetNull(v.get());
    else
      make(v.get());
    return v;
  }
  // The native form is read into a scratch buffer of DataSize bytes.
  bool ReadNative(void* Buffer) const { return GetData(Buffer); }
  // Null: Null variant; otherwise the field's value.
  virtual ScopedVariant GetAsVariant() const;
  // A value of another kind converts through the Variant conversions; Null
  // and Empty clear the field.
  virtual void SetAsVariantImpl(const void* V);
  virtual bool GetAsBoolean() const;
  virtual Currency GetAsCurrency() const;
  virtual TDateTime GetAsDateTime() const;
  virtual double GetAsFloat() const;
  virtual int32_t GetAsInteger() const;
  virtual int64_t GetAsLargeint() const;
  virtual std::string GetAsString() const;
  virtual std::u16string GetAsWideString() const;
  virtual void SetAsBooleanImpl(bool V);
  virtual void SetAsCurrencyImpl(Currency V);
  virtual void SetAsDateTimeImpl(TDateTime V);
  virtual void SetAsFloatImpl(double V);
  virtual void SetAsIntegerImpl(int32_t V);
  virtual void SetAsLargeintImpl(int64_t V);
  virtual void SetAsStringImpl(std::string_view V);
  virtual void SetAsWideStringImpl(std::u16string_view V);

  std::string FFieldName;
  std::string FDisplayLabel;
  TFieldType FDataType = ftUnknown;
  TFieldKind FFieldKind = fkData;
  int32_t FFieldNo = 0;
  int32_t FSize = 0;
  int32_t FOffset = 0;
  int32_t FDisplayWidth = 0;
  bool FRequired = false;
  bool FReadOnly = false;
  bool FVisible = true;
  TDataSet* FDataSet = nullptr;
  TDataSet* FLookupDataSet = nullptr;
  std::string FKeyFields, FLookupKeyFields, FLookupResultField;
};

// ftString and ftFixedChar.
class TStringField : public TField {
  VANTREL_RTL_CLASS(TStringField, TField)
 public:
  explicit TStringField(TComponent* AOwner);
  int32_t DataSize() const override { return FSize + 1; }
  bool FixedChar() const { return FDataType == ftFixedChar; }
  void SetFixedChar(bool Value) { FDataType = Value ? ftFixedChar : ftString; }

 protected:
  int32_t DefaultDisplayWidth() const override { return FSize; }
  ScopedVariant GetAsVariant() const override;
  void SetAsVariantImpl(const void* V) override;
  std::string GetAsString() const override;
  // The text, cut to Size bytes; '' is null.
  void SetAsStringImpl(std::string_view V) override;
  bool GetAsBoolean() const override;
  void SetAsBooleanImpl(bool V) override;
};

// ftWideString: UTF-16, converted to and from UTF-8 as text.
class TWideStringField : public TStringField {
  VANTREL_RTL_CLASS(TWideStringField, TStringField)
 public:
  explicit TWideStringField(TComponent* AOwner);
  int32_t DataSize() const override { return 2 * (FSize + 1); }

 protected:
  ScopedVariant GetAsVariant() const override;
  std::string GetAsString() const override;
  void SetAsStringImpl(std::string_view V) override;
  std::u16string GetAsWideString() const override;
  void SetAsWideStringImpl(std::u16string_view V) override;
};

class TNumericField : public TField {
  VANTREL_RTL_CLASS(TNumericField, TField)
 public:
  using TField::TField;
  bool IsValidChar(char InputChar) const override;
};

// ftSmallint, ftWord, ftInteger, ftAutoInc, ftLargeint: one class per type,
// sharing the integer conversions; the range is checked on writes.
class TIntegerField : public TNumericField {
  VANTREL_RTL_CLASS(TIntegerField, TNumericField)
 public:
  explicit TIntegerField(TComponent* AOwner);
  int32_t DataSize() const override;
  int64_t MinValue() const;
  int64_t MaxValue() const;

 protected:
  TIntegerField(TComponent* AOwner, TFieldType AType);
  ScopedVariant GetAsVariant() const override;
  void SetAsVariantImpl(const void* V) override;
  int64_t GetAsLargeint() const override;
  int32_t GetAsInteger() const override;
  std::string GetAsString() const override;
  void SetAsLargeintImpl(int64_t V) override;
  void SetAsIntegerImpl(int32_t V) override { SetAsLargeintImpl(V); }
  void SetAsStringImpl(std::string_view V) override;
  void SetAsFloatImpl(double V) override;
};

class TSmallintField : public TIntegerField {
  VANTREL_RTL_CLASS(TSmallintField, TIntegerField)
 public:
  explicit TSmallintField(TComponent* AOwner) : TIntegerField(AOwner, ftSmallint) {}
};
class TWordField : public TIntegerField {
  VANTREL_RTL_CLASS(TWordField, TIntegerField)
 public:
  explicit TWordField(TComponent* AOwner) : TIntegerField(AOwner, ftWord) {}
};
class TAutoIncField : public TIntegerField {
  VANTREL_RTL_CLASS(TAutoIncField, TIntegerField)
 public:
  explicit TAutoIncField(TComponent* AOwner) : TIntegerField(AOwner, ftAutoInc) {}
};
class TLargeintField : public TIntegerField {
  VANTREL_RTL_CLASS(TLargeintField, TIntegerField)
 public:
  explicit TLargeintField(TComponent* AOwner) : TIntegerField(AOwner, ftLargeint) {}
};

// ftFloat and ftCurrency (64-bit float).
class TFloatField : public TNumericField {
  VANTREL_RTL_CLASS(TFloatField, TNumericField)
 public:
  explicit TFloatField(TComponent* AOwner);
  int32_t DataSize() const override { return 8; }

 protected:
  TFloatField(TComponent* AOwner, TFieldType AType);
  ScopedVariant GetAsVariant() const override;
  void SetAsVariantImpl(const void* V) override;
  double GetAsFloat() const override;
  std::string GetAsString() const override;
  void SetAsFloatImpl(double V) override;
  void SetAsStringImpl(std::string_view V) override;
};

class TCurrencyField : public TFloatField {
  VANTREL_RTL_CLASS(TCurrencyField, TFloatField)
 public:
  explicit TCurrencyField(TComponent* AOwner) : TFloatField(AOwner, ftCurrency) {}
};

// ftBCD: the value layer's Currency.
class TBCDField : public TNumericField {
  VANTREL_RTL_CLASS(TBCDField, TNumericField)
 public:
  explicit TBCDField(TComponent* AOwner);
  int32_t DataSize() const override { return 8; }

 protected:
  ScopedVariant GetAsVariant() const override;
  void SetAsVariantImpl(const void* V) override;
  Currency GetAsCurrency() const override;
  std::string GetAsString() const override;
  void SetAsCurrencyImpl(Currency V) override;
  void SetAsFloatImpl(double V) override;
  void SetAsStringImpl(std::string_view V) override;
};

class TBooleanField : public TField {
  VANTREL_RTL_CLASS(TBooleanField, TField)
 public:
  explicit TBooleanField(TComponent* AOwner);
  int32_t DataSize() const override { return 2; }

 protected:
  ScopedVariant GetAsVariant() const override;
  void SetAsVariantImpl(const void* V) override;
  bool GetAsBoolean() const override;
  std::string GetAsString() const override;
  void SetAsBooleanImpl(bool V) override;
  void SetAsStringImpl(std::string_view V) override;
};

// ftDateTime, and the base of ftDate and ftTime.
class TDateTimeField : public TField {
  VANTREL_RTL_CLASS(TDateTimeField, TField)
 public:
  explicit TDateTimeField(TComponent* AOwner);
  int32_t DataSize() const override;

 protected:
  TDateTimeField(TComponent* AOwner, TFieldType AType);
  ScopedVariant GetAsVariant() const override;
  void SetAsVariantImpl(const void* V) override;
  TDateTime GetAsDateTime() const override;
  double GetAsFloat() const override { return GetAsDateTime(); }
  std::string GetAsString() const override;
  void SetAsDateTimeImpl(TDateTime V) override;
  void SetAsFloatImpl(double V) override { SetAsDateTimeImpl(V); }
  void SetAsStringImpl(std::string_view V) override;
};

class TDateField : public TDateTimeField {
  VANTREL_RTL_CLASS(TDateField, TDateTimeField)
 public:
  explicit TDateField(TComponent* AOwner) : TDateTimeField(AOwner, ftDate) {}
};
class TTimeField : public TDateTimeField {
  VANTREL_RTL_CLASS(TTimeField, TDateTimeField)
 public:
  explicit TTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftTime) {}
};

// ftBlob, ftMemo, ftGraphic, ftFmtMemo, ftTypedBinary, ftWideMemo: the
// contents go through the data set's blob streams.  AsString is the bytes.
class TBlobField : public TField {
  VANTREL_RTL_CLASS(TBlobField, TField)
 public:
  explicit TBlobField(TComponent* AOwner);
  bool IsBlob() const override { return true; }
  // Takes the blob types (ftBlob .. ftWideMemo); others are ignored.
  void SetFieldType(TFieldType AValue) override;
  TFieldType BlobType() const { return FDataType; }
  // Length of the contents.
  int64_t BlobSize() const;
  // True from a write through the field until the record is posted or
  // cancelled (the data set clears it).
  bool IsModified() const { return FModified; }
  void SetModified(bool Value) { FModified = Value; }
  void LoadFromFile(const std::string& FileName);
  void LoadFromStream(TStream& Stream);
  void SaveToFile(const std::string& FileName) const;
  void SaveToStream(TStream& Stream) const;
  // The contents as bytes.
  std::string Value() const { return GetAsString(); }
  void SetValue(std::string_view V) { SetAsStringImpl(V); }

 protected:
  TBlobField(TComponent* AOwner, TFieldType AType);
  ScopedVariant GetAsVariant() const override;
  void SetAsVariantImpl(const void* V) override;
  std::string GetAsString() const override;
  // Replaces the contents ('' empties them).
  void SetAsStringImpl(std::string_view V) override;
  std::u16string GetAsWideString() const override;
  void SetAsWideStringImpl(std::u16string_view V) override;
  bool FModified = false;
};

class TMemoField : public TBlobField {
  VANTREL_RTL_CLASS(TMemoField, TBlobField)
 public:
  explicit TMemoField(TComponent* AOwner) : TBlobField(AOwner, ftMemo) {}
};
class TWideMemoField : public TBlobField {
  VANTREL_RTL_CLASS(TWideMemoField, TBlobField)
 public:
  explicit TWideMemoField(TComponent* AOwner) : TBlobField(AOwner, ftWideMemo) {}
};
class TGraphicField : public TBlobField {
  VANTREL_RTL_CLASS(TGraphicField, TBlobField)
 public:
  explicit TGraphicField(TComponent* AOwner) : TBlobField(AOwner, ftGraphic) {}
};

// A new field object of the class for AType (owned by AOwner), or nil when
// the layer has no field class for that type.
TField* CreateFieldOfType(TFieldType AType, TComponent* AOwner);

// Converts between a date-time value (days since 1899-12-30) and the
// native form of ftDate, ftTime and ftDateTime, and copies DataSize bytes
// for every other type.
void DataConvert(const TField* Field, const void* Source, void* Dest, bool ToNative);

// The locale-free text forms shared by the fields and the filters.
// Parse: False when Text is not of the form.
bool ParseDateText(std::string_view Text, TDateTime& Result);      // yyyy-mm-dd | yyyymmdd
bool ParseTimeText(std::string_view Text, TDateTime& Result);      // hh:nn[:ss[.zzz]]
bool ParseDateTimeText(std::string_view Text, TDateTime& Result);  // date [blank|T] time, or a date
// True/False in any case, or T F Y N J (any case).
bool ParseBooleanText(std::string_view Text, bool& Result);
std::string DateToText(TDateTime D);      // "2024-01-05"
std::string TimeToText(TDateTime D);      // "13:05:07" [".042"]
std::string DateTimeToText(TDateTime D);  // "2024-01-05 13:05:07" [".042"]

// The list of a data set's fields (not owning them: the data set, their
// owner component, frees them).
class TFields : public TObject {
  VANTREL_RTL_CLASS(TFields, TObject)
 public:
  explicit TFields(TDataSet* ADataSet);
  ~TFields() override;
  TDataSet* DataSet() const { return FDataSet; }
  int32_t Count() const { return static_cast<int32_t>(FList.size()); }
  // EListError "List index %d out of range".
  TField* Fields(int64_t Index) const;
  TField* operator[](int64_t Index) const { return Fields(Index); }
  // Case ignored; nil / EDatabaseError "Field '%s' not found".
  TField* FindField(std::string_view Name) const;
  TField* FieldByName(std::string_view Name) const;
  // Field that has FieldNo N; nil for none.
  TField* FieldByNumber(int32_t N) const;
  int32_t IndexOf(const TField* Field) const;
  void Add(TField* Field);
  void Remove(TField* Field);
  void Clear() { FList.clear(); }
  std::vector<TField*>::const_iterator begin() const { return FList.begin(); }
  std::vector<TField*>::const_iterator end() const { return FList.end(); }

 private:
  TDataSet* FDataSet;
  std::vector<TField*> FList;
};

}  // namespace vantrel
