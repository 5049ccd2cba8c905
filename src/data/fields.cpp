/*
 * Moves one column's value between a data set's active record and the types callers use,
 * converting to and from a fixed native byte form. A typed read normally ends in GetData and a
 * typed write in SetData, both of which pass the bytes to the data set; blob contents go through
 * streams that the data set creates instead. The TField defaults convert through GetAsVariant and
 * SetAsVariantImpl, and the subclasses override those two plus the accessors nearest their native
 * form. The text parsers near the top use no locale and serve the string conversions. The list
 * class at the end holds plain pointers, which SetDataSet keeps in step with a field's own data
 * set pointer.
 */
#include "data/fields.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "data/dataset.h"
#include "data/db_messages.h"
#include "rtl/charset.h"
#include "rtl/convert.h"
#include "rtl/exceptions.h"
#include "rtl/fpcheck.h"
#include "rtl/streams.h"

namespace vantrel {

namespace {

bool IsStringVarType(uint16_t t) { return t == VarString || t == VarOleStr || t == VarUString; }
bool IsNullOrEmpty(const void* v) {
  const uint16_t t = VarType(v);
  return t == VarNull || t == VarEmpty;
}

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Returns a view into the caller's characters, not a copy, so it is valid only as long as they
// are. Line breaks are not trimmed and make the parsers fail.
std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// Reads a run of 1..MaxDigits digits at S[Pos]; False when none.
bool ReadDigits(std::string_view s, std::size_t& pos, std::size_t minDigits, std::size_t maxDigits, int& out) {
  // Digits beyond maxDigits stay unread for the caller's next test: in "2024-123-05" the month
  // reads as 12, and the left-over 3 then fails the test for '-'. The cap also keeps v small
  // enough never to overflow here.
  std::size_t n = 0;
  int v = 0;
  while (pos + n < s.size() && n < maxDigits && s[pos + n] >= '0' && s[pos + n] <= '9') {
    v = v * 10 + (s[pos + n] - '0');
    ++n;
  }
  // pos and out change only past this test, so a failed read leaves both as they were.
  if (n < minDigits) return false;
  pos += n;
  out = v;
  return true;
}

// Reads a date at pos and moves pos behind it, leaving what follows to the caller. The compact
// form is tried first, then the one with dashes; pos moves only on success.
bool ParseDatePart(std::string_view s, std::size_t& pos, TDateTime& result) {
  int y = 0, m = 0, d = 0;
  const std::size_t start = pos;
  // yyyymmdd
  if (s.size() - start >= 8) {
    bool all = true;
    for (std::size_t i = 0; i < 8; ++i) all = all && s[start + i] >= '0' && s[start + i] <= '9';
    // Eight digits count as a compact date only at the end of the text or before a time separator.
    // "202401051" therefore falls through to the dashed form, where the 0 after 2024 is not a '-'
    // and the parse fails. The size test comes first so that s[start + 8] is read only when it
    // exists.
    if (all && (s.size() - start == 8 || s[start + 8] == ' ' || s[start + 8] == 'T' || s[start + 8] == 't')) {
      std::size_t p = start;
      // The results can be ignored because the loop above has proved that all eight characters are
      // digits. "20240105" gives 2024, 1 and 5.
      ReadDigits(s, p, 4, 4, y);
      ReadDigits(s, p, 2, 2, m);
      ReadDigits(s, p, 2, 2, d);
      if (!TryEncodeDate(y, m, d, result)) return false;
      pos = p;
      return true;
    }
  }
  std::size_t p = start;
  // One to four digits are taken as they stand, with no century added: "24-1-5" passes year 24 to
  // TryEncodeDate.
  if (!ReadDigits(s, p, 1, 4, y)) return false;
  if (p >= s.size() || s[p] != '-') return false;
  ++p;
  if (!ReadDigits(s, p, 1, 2, m)) return false;
  if (p >= s.size() || s[p] != '-') return false;
  ++p;
  if (!ReadDigits(s, p, 1, 2, d)) return false;
  if (!TryEncodeDate(y, m, d, result)) return false;
  pos = p;
  return true;
}

// Hours may have one digit, but minutes and seconds need two. Seconds are optional, and a fraction
// is looked for only after seconds. As with dates, pos moves only on success.
bool ParseTimePart(std::string_view s, std::size_t& pos, TDateTime& result) {
  int h = 0, n = 0, sec = 0, ms = 0;
  std::size_t p = pos;
  if (!ReadDigits(s, p, 1, 2, h)) return false;
  if (p >= s.size() || s[p] != ':') return false;
  ++p;
  if (!ReadDigits(s, p, 2, 2, n)) return false;
  if (p < s.size() && s[p] == ':') {
    ++p;
    if (!ReadDigits(s, p, 2, 2, sec)) return false;
    if (p < s.size() && s[p] == '.') {
      ++p;
      const std::size_t before = p;
      if (!ReadDigits(s, p, 1, 3, ms)) return false;
      // Scales a short fraction to milliseconds: ".5" reads as 5 with one digit and is multiplied
      // twice to 500, and ".04" becomes 40. In ".0425" the fourth digit stays unread, so the
      // callers reject the text.
      for (std::size_t k = p - before; k < 3; ++k) ms *= 10;
    }
  }
  if (!TryEncodeTime(h, n, sec, ms, result)) return false;
  pos = p;
  return true;
}

std::string TimeFieldsText(const DateFields& f) {
  char b[32];
  if (f.msec != 0)
    std::snprintf(b, sizeof b, "%02d:%02d:%02d.%03d", f.hour, f.minute, f.second, f.msec);
  else
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", f.hour, f.minute, f.second);
  return b;
}

std::string DateFieldsText(const DateFields& f) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d-%02d-%02d", f.year, f.month, f.day);
  return b;
}

[[noreturn]] void ConvertErrorText(std::string_view text, const char* kind) {
  throw EConvertError("\"" + std::string(text) + "\" is not a valid " + kind);
}

template <typename T>
T ReadLE(const uint8_t* p) {
  // The copy avoids reading a T through a byte pointer that may not be aligned for it.
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

}  // namespace

// ---- Text forms ------------------------------------------------------------

bool ParseDateText(std::string_view Text, TDateTime& Result) {
  // Parses into a local, so Result keeps its old value on failure. The whole trimmed text must be
  // used up: "2024-01-05 10:00" is not a date here.
  std::string_view s = TrimBlanks(Text);
  std::size_t pos = 0;
  TDateTime d = 0;
  if (!ParseDatePart(s, pos, d) || pos != s.size()) return false;
  Result = d;
  return true;
}

bool ParseTimeText(std::string_view Text, TDateTime& Result) {
  std::string_view s = TrimBlanks(Text);
  std::size_t pos = 0;
  TDateTime t = 0;
  if (!ParseTimePart(s, pos, t) || pos != s.size()) return false;
  Result = t;
  return true;
}

bool ParseDateTimeText(std::string_view Text, TDateTime& Result) {
  std::string_view s = TrimBlanks(Text);
  std::size_t pos = 0;
  TDateTime d = 0, t = 0;
  if (!ParseDatePart(s, pos, d)) return false;
  // A date alone is accepted and stands for that day with no time added. This return also
  // guarantees that s[pos] below exists.
  if (pos == s.size()) {
    Result = d;
    return true;
  }
  // Exactly one separator is skipped; with two blanks the time part would start at a blank and
  // fail to read its hour.
  if (s[pos] != ' ' && s[pos] != 'T' && s[pos] != 't') return false;
  ++pos;
  if (!ParseTimePart(s, pos, t) || pos != s.size()) return false;
  Result = ComposeDateTime(d, t);
  return true;
}

bool ParseBooleanText(std::string_view Text, bool& Result) {
  std::string_view s = TrimBlanks(Text);
  if (SameTextAscii(s, "True")) {
    Result = true;
    return true;
  }
  if (SameTextAscii(s, "False")) {
    Result = false;
    return true;
  }
  // One-letter forms are accepted on input only; the fields write "True" and "False". Other text,
  // such as "1" or "", returns false and leaves Result alone.
  if (s.size() == 1) {
    switch (UpperAscii(s[0])) {
      case 'T': case 'Y': case 'J': Result = true; return true;
      case 'F': case 'N': Result = false; return true;
      default: break;
    }
  }
  return false;
}

std::string DateToText(TDateTime D) { return DateFieldsText(DecodeDateTime(D)); }
std::string TimeToText(TDateTime D) { return TimeFieldsText(DecodeDateTime(D)); }
std::string DateTimeToText(TDateTime D) {
  const DateFields f = DecodeDateTime(D);
  return DateFieldsText(f) + " " + TimeFieldsText(f);
}

// ---- Native conversions ------------------------------------------------------

void DataConvert(const TField* Field, const void* Source, void* Dest, bool ToNative) {
  // The three date and time types go through a TTimeStamp, a day number plus milliseconds of the
  // day; the rest are plain copies. Source and Dest are copied with memcpy because they may be
  // unaligned byte buffers. The side in native form must hold 4 bytes for ftDate and ftTime and 8
  // for ftDateTime.
  const TFieldType t = Field->DataType();
  if (t == ftDate || t == ftTime || t == ftDateTime) {
    if (ToNative) {
      TDateTime dt;
      std::memcpy(&dt, Source, sizeof dt);
      const TTimeStamp ts = DateTimeToTimeStamp(dt);
      // A date field stores only the day and a time field only the milliseconds, so the other half
      // of the value is dropped on writing.
      if (t == ftDate) {
        std::memcpy(Dest, &ts.Date, 4);
      } else if (t == ftTime) {
        std::memcpy(Dest, &ts.Time, 4);
      } else {
        // The cast makes this floating-point arithmetic. In 32-bit integers the product would
        // overflow from day 25, as 25 x 86400000 is 2160000000.
        const double ms = static_cast<double>(ts.Date) * MSecsPerDay + ts.Time;
        std::memcpy(Dest, &ms, 8);
      }
    } else {
      // Supplies the half that a 4-byte form lacks: time 0 for a date, and for a time DateDelta,
      // the day that counts as 0 in a TDateTime. A stored time of 43200000 thus reads as 0.5.
      TTimeStamp ts{0, DateDelta};
      if (t == ftDate) {
        std::memcpy(&ts.Date, Source, 4);
      } else if (t == ftTime) {
        std::memcpy(&ts.Time, Source, 4);
      } else {
        double ms;
        std::memcpy(&ms, Source, 8);
        // Day 2 plus one second is stored as 172801000; the floor gives 2 and the remainder 1000.
        // Rounding down rather than toward zero keeps the time non-negative for negative input: -1
        // gives day -1 and 86399999 ms.
        const double days = std::floor(ms / MSecsPerDay);
        ts.Date = static_cast<int32_t>(days);
        ts.Time = static_cast<int32_t>(ms - days * MSecsPerDay);
      }
      const TDateTime dt = TimeStampToDateTime(ts);
      std::memcpy(Dest, &dt, sizeof dt);
    }
    return;
  }
  const int32_t n = Field->DataSize();
  // DataSize is 0 for blob types, so nothing is copied for them. memmove allows Source and Dest to
  // overlap.
  if (n > 0) std::memmove(Dest, Source, static_cast<std::size_t>(n));
}

// ---- TField ---------------------------------------------------------------------

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() {
  // By now the derived part of the object is destroyed, so a virtual call on the field from
  // FieldRemoved reaches only the TField versions.
  if (FDataSet != nullptr) FDataSet->FieldRemoved(this);
}

void TField::SetFieldKind(TFieldKind Value) {
  if (FDataSet != nullptr && FDataSet->Active()) DatabaseError(SActiveDataset);
  FFieldKind = Value;
}

void TField::SetSize(int32_t Value) {
  if (FDataSet != nullptr && FDataSet->Active()) DatabaseError(SActiveDataset);
  // The upper limit of 1048576 also keeps the buffer sizes within int32_t: the largest wide string
  // needs 2 x 1048577 = 2097154 bytes.
  if (Value < 0 || Value > kMaxFieldSize) DatabaseErrorFmtRaise(SInvalidFieldSize, {IntToStr(Value), FFieldName});
  FSize = Value;
}

void TField::SetDataSet(TDataSet* Value) {
  if (Value == FDataSet) return;
  // Both data sets are checked before anything changes, so an exception leaves the field in its
  // old list with its old pointer.
  if (FDataSet != nullptr && FDataSet->Active()) DatabaseError(SActiveDataset);
  if (Value != nullptr && Value->Active()) DatabaseError(SActiveDataset);
  if (FDataSet != nullptr) FDataSet->Fields()->Remove(this);
  FDataSet = Value;
  if (Value != nullptr) Value->Fields()->Add(this);
}

bool TField::GetData(void* Buffer) const {
  // A free-standing field reads as null, while SetData on one raises an error.
  if (FDataSet == nullptr) return false;
  return FDataSet->GetFieldData(const_cast<TField*>(this), Buffer);
}

void TField::SetData(const void* Buffer) {
  if (FDataSet == nullptr) DatabaseErrorFmtRaise(SNoDataSet, {FFieldName});
  // The order matters. The writable check and validation come before the store, so an exception
  // from either leaves the record unchanged, and FieldChanged runs only once the new value is in
  // place.
  FDataSet->CheckFieldWritable(this);
  Validate(Buffer);
  FDataSet->SetFieldData(this, Buffer);
  FDataSet->FieldChanged(this);
}

bool TField::IsNull() const { return !GetData(nullptr); }

void TField::Validate(const void* Buffer) {
  (void)Buffer;
  // The handler receives the field but not the buffer. It rejects a value by raising an exception,
  // which stops SetData before the store.
  if (OnValidate) OnValidate(this);
}

void TField::FocusControl() {
  if (FDataSet != nullptr && FDataSet->Active()) FDataSet->DataEvent(deFocusControl, reinterpret_cast<intptr_t>(this));
}

bool TField::IsValidChar(char InputChar) const {
  (void)InputChar;
  return true;
}

bool TNumericField::IsValidChar(char c) const {
  // Tests one character without its position, so "--e" passes character by character; the text as
  // a whole is judged when it is converted.
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

bool TField::CanModify() const {
  // A lookup field can never be modified, whatever its ReadOnly setting. Without a data set only
  // these two conditions count.
  if (FReadOnly || FFieldKind == fkLookup) return false;
  return FDataSet == nullptr || FDataSet->CanModify();
}

bool TField::IsIndexField() const {
  return FDataSet != nullptr && FFieldKind == fkData && FDataSet->GetIsIndexField(const_cast<TField*>(this));
}

void TField::Assign(TPersistent* Source) {
  if (Source == nullptr) {
    Clear();
    return;
  }
  if (auto* src = dynamic_cast<TField*>(Source)) {
    // The value (a write into the active record), then the display settings.
    if (src->IsNull()) {
      Clear();
    } else {
      // Going through a variant lets fields of different types be assigned, with the target class
      // doing the conversion. If that raises, the display settings below are not copied.
      ScopedVariant v = src->GetAsVariant();
      SetAsVariantImpl(v.get());
    }
    // Copies the raw label, not DisplayLabel(), so an empty one stays empty and this field goes on
    // showing its own name.
    FDisplayLabel = src->FDisplayLabel;
    FDisplayWidth = src->FDisplayWidth;
    FVisible = src->FVisible;
    return;
  }
  TComponent::Assign(Source);
}

// Calls the virtual SetAsStringImpl, whose TField version leads back to SetAsVariantImpl. A class
// that uses this helper in SetAsVariantImpl must therefore override SetAsStringImpl too, or text
// would recurse without end.
bool TField::SetNullOrText(const void* V) {
  if (IsNullOrEmpty(V)) {
    SetData(nullptr);
    return true;
  }
  if (IsStringVarType(VarType(V))) {
    SetAsStringImpl(VarToUtf8(V));
    return true;
  }
  return false;
}

void TField::RangeError(std::string_view ValueText) const {
  DatabaseErrorFmtRaise(SRangeError, {ValueText, FFieldName});
}

// The default does not look at the record. A class that overrides neither this nor the typed
// getters reads as Null, and the default SetAsVariantImpl accepts only Null and Empty.
ScopedVariant TField::GetAsVariant() const {
  ScopedVariant v;
  VarSetNull(v.get());
  return v;
}

void TField::SetAsVariantImpl(const void* V) {
  if (IsNullOrEmpty(V)) {
    SetData(nullptr);
    return;
  }
  throw EConvertError("Cannot access field '" + FFieldName + "' as type " + VarTypeName(VarType(V)));
}

// This getter and those after it fetch the value through the virtual GetAsVariant, so a class
// gains them all by overriding that one. Null is caught first and becomes the type's zero value
// instead of reaching the Variant conversion.
bool TField::GetAsBoolean() const {
  ScopedVariant v = GetAsVariant();
  return IsNullOrEmpty(v.get()) ? false : VarToBool(v.get());
}
Currency TField::GetAsCurrency() const {
  ScopedVariant v = GetAsVariant();
  return IsNullOrEmpty(v.get()) ? Currency{0} : VarToCurrency(v.get());
}
TDateTime TField::GetAsDateTime() const {
  ScopedVariant v = GetAsVariant();
  return IsNullOrEmpty(v.get()) ? 0.0 : VarToDate(v.get());
}
double TField::GetAsFloat() const {
  ScopedVariant v = GetAsVariant();
  return IsNullOrEmpty(v.get()) ? 0.0 : VarToDouble(v.get());
}
int32_t TField::GetAsInteger() const {
  // Reads through the virtual 64-bit getter and then narrows, so 2147483648 raises the range error
  // instead of wrapping to a negative number.
  const int64_t v = GetAsLargeint();
  if (v < INT32_MIN || v > INT32_MAX) RangeError(IntToStr(v));
  return static_cast<int32_t>(v);
}
int64_t TField::GetAsLargeint() const {
  ScopedVariant v = GetAsVariant();
  if (IsNullOrEmpty(v.get())) return 0;
  try {
    return VarToInt64(v.get());
  } catch (const EInvalidOp&) {
    // A real beyond the 64-bit range: the field's range error, as for any
    // value that does not fit the type asked for.
    RangeError(VarToUtf8(v.get()));
  }
}
std::string TField::GetAsString() const {
  ScopedVariant v = GetAsVariant();
  return IsNullOrEmpty(v.get()) ? std::string() : VarToUtf8(v.get());
}
std::u16string TField::GetAsWideString() const { return Utf8ToUtf16String(GetAsString()); }

// This setter and those below box the value and hand it to SetAsVariantImpl. If a class's
// SetAsVariantImpl calls one of these setters, the class has to override that setter, or the two
// call each other forever.
void TField::SetAsBooleanImpl(bool V) {
  ScopedVariant v;
  VarFromBool(v.get(), V);
  SetAsVariantImpl(v.get());
}
void TField::SetAsCurrencyImpl(Currency V) {
  ScopedVariant v;
  VarFromCurrency(v.get(), V);
  SetAsVariantImpl(v.get());
}
void TField::SetAsDateTimeImpl(TDateTime V) {
  ScopedVariant v;
  VarFromDate(v.get(), V);
  SetAsVariantImpl(v.get());
}
void TField::SetAsFloatImpl(double V) {
  ScopedVariant v;
  VarFromDouble(v.get(), V);
  SetAsVariantImpl(v.get());
}
void TField::SetAsIntegerImpl(int32_t V) {
  ScopedVariant v;
  VarFromInt32(v.get(), V);
  SetAsVariantImpl(v.get());
}
void TField::SetAsLargeintImpl(int64_t V) {
  ScopedVariant v;
  VarFromInt64(v.get(), V);
  SetAsVariantImpl(v.get());
}
void TField::SetAsStringImpl(std::string_view V) {
  ScopedVariant v;
  VarFromText(v.get(), V);
  SetAsVariantImpl(v.get());
}
void TField::SetAsWideStringImpl(std::u16string_view V) { SetAsStringImpl(Utf16ToUtf8String(V)); }

// ---- TStringField -------------------------------------------------------------

TStringField::TStringField(TComponent* AOwner) : TField(AOwner) {
  FDataType = ftString;
  FSize = 20;
}

std::string TStringField::GetAsString() const {
  std::string whole;
  // Text longer than the field may be kept whole by the data set, so that is asked for first; the
  // record itself holds only the part that fits.
  if (DataSet() != nullptr && FieldKind() == fkData && DataSet()->GetLongText(this, whole)) return whole;
  std::string buf(static_cast<std::size_t>(DataSize()), '\0');
  if (!GetData(buf.data())) return std::string();
  // Cuts at the first zero byte, and at FSize in any case, which drops the terminator and padding.
  // The buffer has FSize + 1 bytes and starts out zeroed.
  buf.resize(std::min<std::size_t>(std::strlen(buf.c_str()), static_cast<std::size_t>(FSize)));
  return buf;
}

namespace {

// The bytes of V a field of Size bytes keeps: at most Size, and of UTF-8
// text only whole characters (a cut inside one would leave bytes no reader
// can decode); text that is not UTF-8 is cut at the byte.
std::size_t KeptBytes(std::string_view V, std::size_t Size) {
  if (V.size() <= Size) return V.size();
  std::size_t kept = 0;
  // Runs over the whole of V, since a bad sequence even beyond Size marks the text as not UTF-8.
  // With Size 4, "abc" followed by a two-byte character is 5 bytes long: kept stops at 3, because
  // the last character ends at 5.
  for (std::size_t i = 0; i < V.size();) {
    const Utf8Char c = DecodeUtf8Char(V.substr(i));
    if (!c.valid) return Size;
    i += c.size;
    if (i <= Size) kept = i;
  }
  return kept;
}

}  // namespace

void TStringField::SetAsStringImpl(std::string_view V) {
  if (V.empty()) {
    SetData(nullptr);
    return;
  }
  std::string buf(static_cast<std::size_t>(DataSize()), '\0');
  // At most FSize bytes go into a zeroed buffer of FSize + 1, so a terminator always remains.
  std::memcpy(buf.data(), V.data(), KeptBytes(V, static_cast<std::size_t>(FSize)));
  // A data set that keeps long values takes the whole text with the part
  // that fits.
  if (V.size() > static_cast<std::size_t>(FSize) && DataSet() != nullptr && FieldKind() == fkData &&
      DataSet()->KeepsLongText(this)) {
    const std::string whole(V);
    // The store object has to be alive while SetData runs, and whole is declared before it so that
    // it is destroyed after it.
    TLongTextStore store(*DataSet(), this, whole);
    SetData(buf.data());
    return;
  }
  SetData(buf.data());
}

ScopedVariant TStringField::GetAsVariant() const {
  return VariantOrNull([&](Variant* v) { VarFromText(v, GetAsString()); });
}

void TStringField::SetAsVariantImpl(const void* V) {
  if (IsNullOrEmpty(V)) {
    SetData(nullptr);
    return;
  }
  // Unlike the numeric classes, this one turns every kind of value into text. The virtual call
  // lets TWideStringField reuse the method with its own UTF-16 storage.
  SetAsStringImpl(VarToUtf8(V));
}

bool TStringField::GetAsBoolean() const {
  const std::string s = GetAsString();
  if (s.empty()) return false;
  bool b = false;
  // Tries the field texts first, and leaves other text to the Variant conversion.
  if (ParseBooleanText(s, b)) return b;
  ScopedVariant v;
  VarFromText(v.get(), s);
  return VarToBool(v.get());
}

void TStringField::SetAsBooleanImpl(bool V) { SetAsStringImpl(V ? "True" : "False"); }

// ---- TWideStringField ----------------------------------------------------------

TWideStringField::TWideStringField(TComponent* AOwner) : TStringField(AOwner) { FDataType = ftWideString; }

std::u16string TWideStringField::GetAsWideString() const {
  // FSize counts UTF-16 units here, so the buffer matches DataSize: FSize + 1 units of two bytes
  // each.
  std::u16string buf(static_cast<std::size_t>(FSize + 1), u'\0');
  if (!GetData(buf.data())) return std::u16string();
  std::size_t n = 0;
  while (n < static_cast<std::size_t>(FSize) && buf[n] != 0) ++n;
  buf.resize(n);
  return buf;
}

void TWideStringField::SetAsWideStringImpl(std::u16string_view V) {
  if (V.empty()) {
    SetData(nullptr);
    return;
  }
  std::u16string buf(static_cast<std::size_t>(FSize + 1), u'\0');
  std::size_t n = std::min<std::size_t>(V.size(), static_cast<std::size_t>(FSize));
  // Never keep half of a surrogate pair.
  if (n > 0 && n < V.size() && V[n - 1] >= 0xD800 && V[n - 1] <= 0xDBFF) --n;
  std::memcpy(buf.data(), V.data(), n * 2);
  SetData(buf.data());
}

std::string TWideStringField::GetAsString() const { return Utf16ToUtf8String(GetAsWideString()); }
void TWideStringField::SetAsStringImpl(std::string_view V) { SetAsWideStringImpl(Utf8ToUtf16String(V)); }

ScopedVariant TWideStringField::GetAsVariant() const {
  return VariantOrNull([&](Variant* v) { VarFromUtf16(v, GetAsWideString()); });
}

// ---- TIntegerField and its kin ------------------------------------------------------

TIntegerField::TIntegerField(TComponent* AOwner) : TIntegerField(AOwner, ftInteger) {}
TIntegerField::TIntegerField(TComponent* AOwner, TFieldType AType) : TNumericField(AOwner) { FDataType = AType; }

int32_t TIntegerField::DataSize() const {
  switch (FDataType) {
    case ftSmallint: case ftWord: return 2;
    case ftLargeint: return 8;
    default: return 4;
  }
}

int64_t TIntegerField::MinValue() const {
  switch (FDataType) {
    case ftSmallint: return INT16_MIN;
    case ftWord: return 0;
    case ftLargeint: return INT64_MIN;
    default: return INT32_MIN;
  }
}

int64_t TIntegerField::MaxValue() const {
  switch (FDataType) {
    case ftSmallint: return INT16_MAX;
    case ftWord: return UINT16_MAX;
    case ftLargeint: return INT64_MAX;
    default: return INT32_MAX;
  }
}

int64_t TIntegerField::GetAsLargeint() const {
  // Eight bytes hold the widest integer form; each case then reads only the width of its type.
  // Signed types keep their sign when widened, and ftWord reads as 0 to 65535.
  uint8_t buf[8] = {};
  if (!GetData(buf)) return 0;
  switch (FDataType) {
    case ftSmallint: return ReadLE<int16_t>(buf);
    case ftWord: return ReadLE<uint16_t>(buf);
    case ftLargeint: return ReadLE<int64_t>(buf);
    default: return ReadLE<int32_t>(buf);
  }
}

int32_t TIntegerField::GetAsInteger() const { return TField::GetAsInteger(); }

std::string TIntegerField::GetAsString() const {
  if (IsNull()) return std::string();
  return IntToStr(GetAsLargeint());
}

void TIntegerField::SetAsLargeintImpl(int64_t V) {
  // Checked before narrowing, because the casts below would silently drop high bits: 65536 in an
  // ftWord field raises an error instead of storing 0.
  if (V < MinValue() || V > MaxValue()) RangeError(IntToStr(V));
  uint8_t buf[8] = {};
  switch (FDataType) {
    case ftSmallint: { const int16_t x = static_cast<int16_t>(V); std::memcpy(buf, &x, 2); break; }
    case ftWord: { const uint16_t x = static_cast<uint16_t>(V); std::memcpy(buf, &x, 2); break; }
    case ftLargeint: std::memcpy(buf, &V, 8); break;
    default: { const int32_t x = static_cast<int32_t>(V); std::memcpy(buf, &x, 4); break; }
  }
  SetData(buf);
}

void TIntegerField::SetAsStringImpl(std::string_view V) {
  if (V.empty()) {
    SetData(nullptr);
    return;
  }
  SetAsLargeintImpl(StrToInt64(V));
}

// Uses the same VarToInt64 conversion as SetAsVariantImpl, so a real number gives the same integer
// either way.
void TIntegerField::SetAsFloatImpl(double V) {
  ScopedVariant v;
  VarFromDouble(v.get(), V);
  SetAsLargeintImpl(VarToInt64(v.get()));
}

// The variant takes the width of the field type rather than a 64-bit one for all. The null test
// must come first, as GetAsLargeint returns 0 for null as well.
ScopedVariant TIntegerField::GetAsVariant() const {
  ScopedVariant v;
  if (IsNull()) {
    VarSetNull(v.get());
    return v;
  }
  const int64_t x = GetAsLargeint();
  switch (FDataType) {
    case ftSmallint: VarFromInt16(v.get(), static_cast<int16_t>(x)); break;
    case ftWord: VarFromUInt16(v.get(), static_cast<uint16_t>(x)); break;
    case ftLargeint: VarFromInt64(v.get(), x); break;
    default: VarFromInt32(v.get(), static_cast<int32_t>(x)); break;
  }
  return v;
}

void TIntegerField::SetAsVariantImpl(const void* V) {
  if (SetNullOrText(V)) return;
  SetAsLargeintImpl(VarToInt64(V));
}

// ---- TFloatField ----------------------------------------------------------------------

TFloatField::TFloatField(TComponent* AOwner) : TFloatField(AOwner, ftFloat) {}
TFloatField::TFloatField(TComponent* AOwner, TFieldType AType) : TNumericField(AOwner) { FDataType = AType; }

double TFloatField::GetAsFloat() const {
  uint8_t buf[8] = {};
  if (!GetData(buf)) return 0.0;
  return ReadLE<double>(buf);
}

std::string TFloatField::GetAsString() const {
  if (IsNull()) return std::string();
  return FloatToStr(GetAsFloat());
}

void TFloatField::SetAsFloatImpl(double V) { SetData(&V); }

void TFloatField::SetAsStringImpl(std::string_view V) {
  if (V.empty()) {
    SetData(nullptr);
    return;
  }
  // Text beyond the Double range overflows, as it does into a Double
  // variable, instead of storing an infinity.
  SetAsFloatImpl(CheckedToDouble(StrToFloat(V)));
}

ScopedVariant TFloatField::GetAsVariant() const {
  return VariantOrNull([&](Variant* v) { VarFromDouble(v, GetAsFloat()); });
}

void TFloatField::SetAsVariantImpl(const void* V) {
  if (SetNullOrText(V)) return;
  SetAsFloatImpl(VarToDouble(V));
}

// ---- TBCDField --------------------------------------------------------------------------

TBCDField::TBCDField(TComponent* AOwner) : TNumericField(AOwner) { FDataType = ftBCD; }

Currency TBCDField::GetAsCurrency() const {
  Currency c{0};
  uint8_t buf[8] = {};
  if (!GetData(buf)) return c;
  // The native form is the Currency's raw 8-byte count, copied without scaling; SetAsCurrencyImpl
  // writes the same bytes.
  std::memcpy(&c.count, buf, 8);
  return c;
}

std::string TBCDField::GetAsString() const {
  if (IsNull()) return std::string();
  return CurrToStr(GetAsCurrency());
}

void TBCDField::SetAsCurrencyImpl(Currency V) { SetData(&V.count); }
void TBCDField::SetAsFloatImpl(double V) { SetAsCurrencyImpl(CurrencyFromDouble(V)); }

void TBCDField::SetAsStringImpl(std::string_view V) {
  if (V.empty()) {
    SetData(nullptr);
    return;
  }
  // Does not go through SetAsFloatImpl, whose double parameter could lose digits that the parsed
  // number still has.
  SetAsCurrencyImpl(CurrencyFromExtended(StrToFloat(V)));
}

ScopedVariant TBCDField::GetAsVariant() const {
  return VariantOrNull([&](Variant* v) { VarFromCurrency(v, GetAsCurrency()); });
}

void TBCDField::SetAsVariantImpl(const void* V) {
  if (SetNullOrText(V)) return;
  SetAsCurrencyImpl(VarToCurrency(V));
}

// ---- TBooleanField ----------------------------------------------------------------------

TBooleanField::TBooleanField(TComponent* AOwner) : TField(AOwner) { FDataType = ftBoolean; }

bool TBooleanField::GetAsBoolean() const {
  uint8_t buf[2] = {};
  if (!GetData(buf)) return false;
  // Any non-zero value reads as true, though SetAsBooleanImpl writes only -1 and 0.
  return ReadLE<int16_t>(buf) != 0;
}

std::string TBooleanField::GetAsString() const {
  if (IsNull()) return std::string();
  return GetAsBoolean() ? "True" : "False";
}

void TBooleanField::SetAsBooleanImpl(bool V) {
  const int16_t x = V ? -1 : 0;
  SetData(&x);
}

void TBooleanField::SetAsStringImpl(std::string_view V) {
  if (V.empty()) {
    SetData(nullptr);
    return;
  }
  bool b = false;
  if (!ParseBooleanText(V, b)) ConvertErrorText(V, "boolean");
  SetAsBooleanImpl(b);
}

ScopedVariant TBooleanField::GetAsVariant() const {
  return VariantOrNull([&](Variant* v) { VarFromBool(v, GetAsBoolean()); });
}

void TBooleanField::SetAsVariantImpl(const void* V) {
  if (SetNullOrText(V)) return;
  SetAsBooleanImpl(VarToBool(V));
}

// ---- TDateTimeField ----------------------------------------------------------------------

TDateTimeField::TDateTimeField(TComponent* AOwner) : TDateTimeField(AOwner, ftDateTime) {}
TDateTimeField::TDateTimeField(TComponent* AOwner, TFieldType AType) : TField(AOwner) { FDataType = AType; }

int32_t TDateTimeField::DataSize() const { return FDataType == ftDateTime ? 8 : 4; }

TDateTime TDateTimeField::GetAsDateTime() const {
  // Eight bytes cover the largest of the three forms; DataConvert reads 4 or 8 of them according
  // to the type.
  uint8_t buf[8] = {};
  if (!GetData(buf)) return 0.0;
  TDateTime dt = 0;
  DataConvert(this, buf, &dt, false);
  return dt;
}

std::string TDateTimeField::GetAsString() const {
  if (IsNull()) return std::string();
  const TDateTime dt = GetAsDateTime();
  switch (FDataType) {
    case ftDate: return DateToText(dt);
    case ftTime: return TimeToText(dt);
    default: return DateTimeToText(dt);
  }
}

void TDateTimeField::SetAsDateTimeImpl(TDateTime V) {
  uint8_t buf[8] = {};
  DataConvert(this, &V, buf, true);
  SetData(buf);
}

void TDateTimeField::SetAsStringImpl(std::string_view V) {
  if (V.empty()) {
    SetData(nullptr);
    return;
  }
  // The text must match the field's type: a time field refuses text with a date, while a date-time
  // field also takes a date alone. Nothing is stored unless the parse succeeds.
  TDateTime dt = 0;
  switch (FDataType) {
    case ftDate:
      if (!ParseDateText(V, dt)) ConvertErrorText(V, "date");
      break;
    case ftTime:
      if (!ParseTimeText(V, dt)) ConvertErrorText(V, "time");
      break;
    default:
      if (!ParseDateTimeText(V, dt)) ConvertErrorText(V, "date and time");
      break;
  }
  SetAsDateTimeImpl(dt);
}

ScopedVariant TDateTimeField::GetAsVariant() const {
  return VariantOrNull([&](Variant* v) { VarFromDate(v, GetAsDateTime()); });
}

void TDateTimeField::SetAsVariantImpl(const void* V) {
  if (SetNullOrText(V)) return;
  SetAsDateTimeImpl(VarToDate(V));
}

// ---- TBlobField ---------------------------------------------------------------------------

TBlobField::TBlobField(TComponent* AOwner) : TBlobField(AOwner, ftBlob) {}
TBlobField::TBlobField(TComponent* AOwner, TFieldType AType) : TField(AOwner) { FDataType = AType; }

void TBlobField::SetFieldType(TFieldType AValue) {
  // Another type is ignored without an error, so the field keeps its current blob type.
  if (AValue >= ftBlob && AValue <= ftWideMemo && IsBlobFieldType(AValue)) FDataType = AValue;
}

int64_t TBlobField::BlobSize() const {
  if (FDataSet == nullptr) return 0;
  // The caller owns the stream that CreateBlobStream returns, hence the unique_ptr. No stream
  // counts as empty contents.
  std::unique_ptr<TStream> s(FDataSet->CreateBlobStream(const_cast<TBlobField*>(this), bmRead));
  return s ? s->Size() : 0;
}

std::string TBlobField::GetAsString() const {
  if (FDataSet == nullptr) return std::string();
  std::unique_ptr<TStream> s(FDataSet->CreateBlobStream(const_cast<TBlobField*>(this), bmRead));
  if (!s) return std::string();
  std::string out(static_cast<std::size_t>(s->Size()), '\0');
  s->SetPosition(0);
  const int64_t n = s->Read(out.data(), static_cast<int64_t>(out.size()));
  // Keeps only the bytes Read delivered, so a short read leaves no zero bytes at the end.
  out.resize(static_cast<std::size_t>(n));
  return out;
}

void TBlobField::SetAsStringImpl(std::string_view V) {
  if (FDataSet == nullptr) DatabaseErrorFmtRaise(SNoDataSet, {FFieldName});
  // Blob writes do not pass through SetData, so this method makes the writable check and the
  // change notice itself.
  FDataSet->CheckFieldWritable(this);
  {
    // The inner block destroys the stream before FieldChanged runs, so whatever the data set does
    // when the stream closes is done before handlers look at the field. Empty text writes nothing
    // to the new stream.
    std::unique_ptr<TStream> s(FDataSet->CreateBlobStream(this, bmWrite));
    if (!V.empty()) s->WriteBuffer(V.data(), static_cast<int64_t>(V.size()));
  }
  FModified = true;
  FDataSet->FieldChanged(this);
}

std::u16string TBlobField::GetAsWideString() const {
  if (FDataType == ftWideMemo) {
    const std::string bytes = GetAsString();
    // The contents are UTF-16 bytes, so two make one unit; an odd last byte is dropped, and 5
    // bytes give 2 units.
    std::u16string w(bytes.size() / 2, u'\0');
    std::memcpy(w.data(), bytes.data(), w.size() * 2);
    return w;
  }
  return Utf8ToUtf16String(GetAsString());
}

void TBlobField::SetAsWideStringImpl(std::u16string_view V) {
  if (FDataType == ftWideMemo) {
    SetAsStringImpl(std::string_view(reinterpret_cast<const char*>(V.data()), V.size() * 2));
    return;
  }
  SetAsStringImpl(Utf16ToUtf8String(V));
}

ScopedVariant TBlobField::GetAsVariant() const {
  return VariantOrNull([&](Variant* v) { VarFromText(v, GetAsString()); });
}

void TBlobField::SetAsVariantImpl(const void* V) {
  if (IsNullOrEmpty(V)) {
    SetAsStringImpl(std::string_view());
    return;
  }
  SetAsStringImpl(VarToUtf8(V));
}

void TBlobField::LoadFromStream(TStream& Stream) {
  // Gathers everything in memory before writing, so an exception while reading leaves the old
  // contents alone.
  std::string data;
  char chunk[65536];
  // From the start; a stream that cannot seek (a pipe, a FIFO) from
  // where it is.
  if (Stream.HasSize()) Stream.SetPosition(0);
  for (;;) {
    const int64_t n = Stream.Read(chunk, sizeof chunk);
    if (n <= 0) break;
    data.append(chunk, static_cast<std::size_t>(n));
  }
  SetAsStringImpl(data);
}

void TBlobField::LoadFromFile(const std::string& FileName) {
  TFileStream s(FileName, fmOpenRead);
  LoadFromStream(s);
}

void TBlobField::SaveToStream(TStream& Stream) const {
  // Writes at the stream's current position without seeking, so a caller can append the contents
  // to earlier output.
  const std::string data = GetAsString();
  if (!data.empty()) Stream.WriteBuffer(data.data(), static_cast<int64_t>(data.size()));
}

void TBlobField::SaveToFile(const std::string& FileName) const {
  // The file is opened before the contents are fetched, so an empty blob still goes through file
  // creation.
  TFileStream s(FileName, fmCreate);
  SaveToStream(s);
}

// ---- Field classes by type -----------------------------------------------------------------

TField* CreateFieldOfType(TFieldType AType, TComponent* AOwner) {
  // The constructors of TStringField and TBlobField set ftString and ftBlob, so types that share
  // those classes are set afterwards. Callers must be ready for nullptr.
  switch (AType) {
    case ftString: return new TStringField(AOwner);
    case ftFixedChar: {
      auto* f = new TStringField(AOwner);
      f->SetFixedChar(true);
      return f;
    }
    case ftWideString: return new TWideStringField(AOwner);
    case ftSmallint: return new TSmallintField(AOwner);
    case ftWord: return new TWordField(AOwner);
    case ftInteger: return new TIntegerField(AOwner);
    case ftAutoInc: return new TAutoIncField(AOwner);
    case ftLargeint: return new TLargeintField(AOwner);
    case ftBoolean: return new TBooleanField(AOwner);
    case ftFloat: return new TFloatField(AOwner);
    case ftCurrency: return new TCurrencyField(AOwner);
    case ftBCD: return new TBCDField(AOwner);
    case ftDate: return new TDateField(AOwner);
    case ftTime: return new TTimeField(AOwner);
    case ftDateTime: return new TDateTimeField(AOwner);
    case ftMemo: return new TMemoField(AOwner);
    case ftWideMemo: return new TWideMemoField(AOwner);
    case ftGraphic: return new TGraphicField(AOwner);
    case ftBlob: case ftFmtMemo: case ftTypedBinary: {
      auto* f = new TBlobField(AOwner);
      f->SetFieldType(AType);
      return f;
    }
    default: return nullptr;
  }
}

// ---- TFields ----------------------------------------------------------------------------------

TFields::TFields(TDataSet* ADataSet) : FDataSet(ADataSet) {}
TFields::~TFields() = default;

TField* TFields::Fields(int64_t Index) const {
  // Tests the 64-bit index before the cast, so a negative or very large value cannot wrap into the
  // valid range.
  if (Index < 0 || Index >= Count()) throw EListError("List index " + std::to_string(Index) + " out of range");
  return FList[static_cast<std::size_t>(Index)];
}

// Returns the first match in list order, so a second field with the same name, ignoring ASCII
// case, is not reached by name.
TField* TFields::FindField(std::string_view Name) const {
  for (TField* f : FList)
    if (SameTextAscii(f->FieldName(), Name)) return f;
  return nullptr;
}

TField* TFields::FieldByName(std::string_view Name) const {
  TField* f = FindField(Name);
  if (f == nullptr) DatabaseErrorFmtRaise(SFieldNotFound, {Name});
  return f;
}

TField* TFields::FieldByNumber(int32_t N) const {
  // FieldNo starts at 0, so asking for 0 gives the first unnumbered field if there is one.
  for (TField* f : FList)
    if (f->FieldNo() == N) return f;
  return nullptr;
}

int32_t TFields::IndexOf(const TField* Field) const {
  for (std::size_t i = 0; i < FList.size(); ++i)
    if (FList[i] == Field) return static_cast<int32_t>(i);
  return -1;
}

void TFields::Add(TField* Field) {
  // Adding a field twice has no effect. Add and Remove change only the list, not the field's own
  // data set pointer, which SetDataSet handles.
  if (IndexOf(Field) < 0) FList.push_back(Field);
}

void TFields::Remove(TField* Field) {
  const int32_t i = IndexOf(Field);
  // Later fields move down by one index. The field object itself is not freed, and an unknown
  // field is ignored.
  if (i >= 0) FList.erase(FList.begin() + i);
}

}  // namespace vantrel
