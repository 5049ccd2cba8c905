// The value layer of the PDF writer: null, booleans, integers, reals,
// strings, names, arrays, dictionaries and streams, how they are owned and
// numbered, and the exact bytes each writes.
//
// Ownership: a direct value belongs to the one container that holds it (or
// to whoever made it); a numbered (indirect) value belongs to the object
// manager (the document's cross-reference table).  A container never holds
// an indirect value itself: it holds a placeholder carrying the number and
// resolves it through its manager on look-up.  Adding functions take raw
// pointers and adopt direct values, as the containers of the document do.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/exceptions.h"
#include "rtl/streams.h"

namespace vantrel {

VANTREL_DEFINE_CLASS_EXCEPTION(EPdfInvalidValue, Exception)
VANTREL_DEFINE_CLASS_EXCEPTION(EPdfInvalidOperation, Exception)

enum TPdfObjectType : uint8_t { otDirectObject = 0, otIndirectObject = 1, otVirtualObject = 2 };

enum TPdfAlignment : uint8_t { paLeftJustify = 0, paRightJustify = 1, paCenter = 2 };

struct TPdfRect {
  float Left, Top, Right, Bottom;
};
static_assert(sizeof(TPdfRect) == 16);
TPdfRect _PdfRect(float Left, float Top, float Right, float Bottom);

class TPdfObject {
 public:
  TPdfObject() = default;
  virtual ~TPdfObject() = default;
  TPdfObject(const TPdfObject&) = delete;
  TPdfObject& operator=(const TPdfObject&) = delete;

  TPdfObjectType ObjectType() const { return FObjectType; }
  int32_t ObjectNumber() const { return FObjectNumber; }
  int32_t GenerationNumber() const { return FGenerationNumber; }
  // Above 0 makes the value indirect, 0 or below direct.
  void SetObjectNumber(int32_t Value);

  // Inline: a direct value's bytes, any other value "N G R".
  void WriteToStream(TStream& AStream);
  // The numbered body "N G obj" CR LF ... CR LF "endobj" CR LF.
  void WriteValueToStream(TStream& AStream);

 protected:
  virtual void InternalWriteStream(TStream& AStream) { (void)AStream; }
  TPdfObjectType FObjectType = otDirectObject;
  int32_t FObjectNumber = -1;
  int32_t FGenerationNumber = 0;
};

class TPdfObjectMgr {
 public:
  virtual ~TPdfObjectMgr() = default;
  // Takes ownership of a direct value, numbers it and makes it indirect.
  virtual void AddObject(TPdfObject* AObject) = 0;
  virtual TPdfObject* GetObject(int32_t ObjectID) = 0;
};

class TPdfNull : public TPdfObject {
 protected:
  void InternalWriteStream(TStream& AStream) override;
};

class TPdfBoolean : public TPdfObject {
 public:
  explicit TPdfBoolean(bool AValue) : Value(AValue) {}
  bool Value;

 protected:
  void InternalWriteStream(TStream& AStream) override;
};

class TPdfNumber : public TPdfObject {
 public:
  explicit TPdfNumber(int32_t AValue) : Value(AValue) {}
  int32_t Value;

 protected:
  void InternalWriteStream(TStream& AStream) override;
};

class TPdfReal : public TPdfObject {
 public:
  explicit TPdfReal(double AValue) : Value(AValue) {}
  double Value;

 protected:
  void InternalWriteStream(TStream& AStream) override;
};

class TPdfString : public TPdfObject {
 public:
  explicit TPdfString(std::string AValue) : Value(std::move(AValue)) {}
  std::string Value;

 protected:
  void InternalWriteStream(TStream& AStream) override;
};

class TPdfText : public TPdfString {
 public:
  using TPdfString::TPdfString;
};

class TPdfName : public TPdfObject {
 public:
  explicit TPdfName(std::string AValue) : Value(std::move(AValue)) {}
  std::string Value;

 protected:
  void InternalWriteStream(TStream& AStream) override;
};

// A placeholder for a numbered value; never frees what it stands for.
class TPdfVirtualObject : public TPdfObject {
 public:
  // The plain constructor is refused: a placeholder needs its number.
  TPdfVirtualObject();
  explicit TPdfVirtualObject(int32_t AObjectID);
};

class TPdfArray : public TPdfObject {
 public:
  explicit TPdfArray(TPdfObjectMgr* AObjectMgr) : FObjectMgr(AObjectMgr) {}
  static TPdfArray* CreateNumArray(TPdfObjectMgr* AObjectMgr, const std::vector<int32_t>& AArray);

  // The same object twice is a no-op; a numbered value becomes a new
  // placeholder (the caller keeps it); a direct value is adopted.
  void AddItem(TPdfObject* AItem);
  // The item, placeholders resolved through the manager (nil without one).
  TPdfObject* Items(int32_t Index) const;
  int32_t ItemCount() const { return static_cast<int32_t>(FItems.size()); }
  TPdfObject* FindName(std::string_view AName) const;
  bool RemoveName(std::string_view AName);
  TPdfObjectMgr* ObjectMgr() const { return FObjectMgr; }

 protected:
  void InternalWriteStream(TStream& AStream) override;

 private:
  TPdfObject* Resolve(TPdfObject* O) const;
  std::vector<std::unique_ptr<TPdfObject>> FItems;
  TPdfObjectMgr* FObjectMgr;
};

class TPdfDictionaryElement {
 public:
  // A nil value raises EPdfInvalidValue "internal error. wrong object.".
  TPdfDictionaryElement(std::string AKey, TPdfObject* AValue, bool AInternal = false);
  const std::string& Key() const { return FKey; }
  TPdfObject* Value() const { return FValue.get(); }
  bool IsInternal() const { return FIsInternal; }

 private:
  std::string FKey;
  std::unique_ptr<TPdfObject> FValue;
  bool FIsInternal;
};

class TPdfArray;
class TPdfStream;

class TPdfDictionary : public TPdfObject {
 public:
  explicit TPdfDictionary(TPdfObjectMgr* AObjectMgr) : FObjectMgr(AObjectMgr) {}

  // Replaces (and moves to the end) an element with the same key.  A nil
  // value raises EPdfInvalidValue before anything changes.
  void AddItem(std::string_view AKey, TPdfObject* AValue);
  void AddInternalItem(std::string_view AKey, TPdfObject* AValue);
  void AddNumberItem(std::string_view AKey, int32_t AValue);
  void AddNameItem(std::string_view AKey, std::string_view AValue);
  void RemoveItem(std::string_view AKey);
  // Internal elements included; placeholders resolved (nil without a manager).
  TPdfObject* ValueByName(std::string_view AKey) const;
  TPdfNumber* PdfNumberByName(std::string_view AKey) const;
  TPdfString* PdfTextByName(std::string_view AKey) const;
  TPdfReal* PdfRealByName(std::string_view AKey) const;
  TPdfString* PdfStringByName(std::string_view AKey) const;
  TPdfName* PdfNameByName(std::string_view AKey) const;
  TPdfDictionary* PdfDictionaryByName(std::string_view AKey) const;
  TPdfArray* PdfArrayByName(std::string_view AKey) const;
  TPdfBoolean* PdfBooleanByName(std::string_view AKey) const;
  TPdfDictionaryElement* Items(int32_t Index) const { return FItems[static_cast<std::size_t>(Index)].get(); }
  int32_t ItemCount() const { return static_cast<int32_t>(FItems.size()); }
  TPdfObjectMgr* ObjectMgr() const { return FObjectMgr; }

 protected:
  void InternalWriteStream(TStream& AStream) override;

 private:
  void Add(std::string_view AKey, TPdfObject* AValue, bool AInternal);
  std::vector<std::unique_ptr<TPdfDictionaryElement>> FItems;
  TPdfObjectMgr* FObjectMgr;
};

class TPdfStream : public TPdfObject {
 public:
  // Attributes "Length" 0 and "Filter" [], and no data.
  explicit TPdfStream(TPdfObjectMgr* AObjectMgr);
  TPdfDictionary* Attributes() const { return FAttributes.get(); }
  // The raw bytes; "FlateDecode" in the Filter deflates them when written.
  std::string& Stream() { return FStream; }
  const std::string& Stream() const { return FStream; }

 protected:
  void InternalWriteStream(TStream& AStream) override;

 private:
  std::unique_ptr<TPdfDictionary> FAttributes;
  std::string FStream;
};

class TPdfBinary : public TPdfObject {
 public:
  std::string& Stream() { return FStream; }

 protected:
  void InternalWriteStream(TStream& AStream) override;

 private:
  std::string FStream;
};

class TPdfXObject : public TPdfStream {
 public:
  using TPdfStream::TPdfStream;
};
class TPdfImage : public TPdfXObject {
 public:
  using TPdfXObject::TPdfXObject;
};
class TPdfOutlines : public TPdfDictionary {
 public:
  using TPdfDictionary::TPdfDictionary;
};

// The base of the document's wrappers over one dictionary (not owned).
class TPdfDictionaryWrapper {
 public:
  virtual ~TPdfDictionaryWrapper() = default;
  TPdfDictionary* Data() const { return FData; }
  virtual void SetData(TPdfDictionary* AData) { FData = AData; }
  // True while no dictionary is bound: kept the other way round, as the
  // stored behaviour is; nothing calls it.
  bool HasData() const { return FData == nullptr; }

 protected:
  TPdfDictionary* FData = nullptr;
};

// Free functions.
void _WriteString(std::string_view Value, TStream& AStream);
std::string _EscapeText(std::string_view Value);
std::string EscapeName(std::string_view Value);
// The real form: at most 15 significant digits, no exponent, no trailing
// zeros, a period whatever the locale.
std::string _RealToStr(double Value);
// The decimal digits of Value, with a minus sign when negative.
std::string _IntToStr(int64_t Value);
// Two decimals: Trunc(Value * 100 + 0.5) / 100 in the real form.
std::string _FloatToStrR(double Value);
std::string _DateTimeToPdfDate(TDateTime ADate);
TDateTime _PdfDateToDateTime(std::string_view AText);
std::string _GetTypeOf(const TPdfDictionary& ADictionary);
std::string _StrToHex(std::string_view Value);
std::string _StrToUnicodeHex(std::string_view Value);
std::string _GetUnicodeHeader();
bool _HasMultiByteString(std::string_view Value);
int32_t _GetCharCount(std::string_view Text);
uint8_t CP1252(uint16_t W, uint8_t InvalidChar);

}  // namespace vantrel
