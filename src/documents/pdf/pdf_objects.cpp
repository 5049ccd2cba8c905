/*
 * Writes PDF values as bytes and stores the containers that own them. A value goes out through
 * WriteToStream, inline or as a reference, and WriteValueToStream gives a numbered value its body;
 * both end in the type's InternalWriteStream. Arrays and dictionaries swap a numbered value for a
 * placeholder when it is added and ask the object manager for it on look-up. Streams settle their
 * length and compression only while being written. The free functions turn numbers, dates and text
 * into the forms the writers need.
 */
#include "documents/pdf/pdf_objects.h"

#include <zlib.h>

#include <charconv>
#include <cmath>
#include <cstring>

#include "rtl/charset.h"
#include "rtl/convert.h"

namespace vantrel {

namespace {

const char kCrLf[] = "\r\n";

void Put(TStream& S, std::string_view V) {
  // An empty view may carry a null data pointer, so it never reaches WriteBuffer.
  if (!V.empty()) S.WriteBuffer(V.data(), static_cast<int64_t>(V.size()));
}

const char kHex[] = "0123456789ABCDEF";

}  // namespace

TPdfRect _PdfRect(float Left, float Top, float Right, float Bottom) { return TPdfRect{Left, Top, Right, Bottom}; }

// ---------------------------------------------------------------------------

void TPdfObject::SetObjectNumber(int32_t Value) {
  FObjectNumber = Value;
  FObjectType = Value > 0 ? otIndirectObject : otDirectObject;
}

// Indirect values and placeholders take the same branch, so a container's placeholder for number 7
// writes "7 0 R" just as the value itself would.
void TPdfObject::WriteToStream(TStream& AStream) {
  if (FObjectType == otDirectObject) {
    InternalWriteStream(AStream);
  } else {
    Put(AStream, _IntToStr(FObjectNumber) + " " + _IntToStr(FGenerationNumber) + " R");
  }
}

void TPdfObject::WriteValueToStream(TStream& AStream) {
  // A placeholder is refused as well: it has a number but no body to write.
  if (FObjectType != otIndirectObject) throw EPdfInvalidOperation("internal error wrong object type");
  Put(AStream, _IntToStr(FObjectNumber) + " " + _IntToStr(FGenerationNumber) + " obj\r\n");
  InternalWriteStream(AStream);
  Put(AStream, "\r\nendobj\r\n");
}

void TPdfNull::InternalWriteStream(TStream& AStream) { Put(AStream, "null"); }
void TPdfBoolean::InternalWriteStream(TStream& AStream) { Put(AStream, Value ? "true" : "false"); }
void TPdfNumber::InternalWriteStream(TStream& AStream) { Put(AStream, _IntToStr(Value)); }
void TPdfReal::InternalWriteStream(TStream& AStream) { Put(AStream, _RealToStr(Value)); }
// Value holds the plain text and is escaped only here; text escaped beforehand would get its
// backslashes doubled.
void TPdfString::InternalWriteStream(TStream& AStream) { Put(AStream, "(" + _EscapeText(Value) + ")"); }
// The slash is not part of Value, so names are stored and compared without it.
void TPdfName::InternalWriteStream(TStream& AStream) { Put(AStream, "/" + EscapeName(Value)); }

TPdfVirtualObject::TPdfVirtualObject() {
  throw Exception("virtualObject must be create by CreateVirtual method.");
}
TPdfVirtualObject::TPdfVirtualObject(int32_t AObjectID) {
  // Set directly because SetObjectNumber would mark the placeholder indirect, and look-ups resolve
  // only otVirtualObject.
  FObjectNumber = AObjectID;
  FObjectType = otVirtualObject;
}

// ---------------------------------------------------------------------------
// Arrays

TPdfArray* TPdfArray::CreateNumArray(TPdfObjectMgr* AObjectMgr, const std::vector<int32_t>& AArray) {
  auto* a = new TPdfArray(AObjectMgr);
  // Each number is a new object, so equal numbers all pass AddItem's duplicate check. The caller
  // owns the returned array.
  for (int32_t v : AArray) a->AddItem(new TPdfNumber(v));
  return a;
}

void TPdfArray::AddItem(TPdfObject* AItem) {
  if (AItem == nullptr) return;
  // Compares addresses, not contents: a second unique_ptr on the same direct value would free it
  // twice.
  for (const auto& p : FItems)
    if (p.get() == AItem) return;
  if (AItem->ObjectType() != otDirectObject)
    FItems.push_back(std::make_unique<TPdfVirtualObject>(AItem->ObjectNumber()));
  else
    FItems.emplace_back(AItem);
}

// A placeholder that cannot be resolved gives null, which the casts in FindName and RemoveName
// treat as no match.
TPdfObject* TPdfArray::Resolve(TPdfObject* O) const {
  if (O != nullptr && O->ObjectType() == otVirtualObject)
    return FObjectMgr ? FObjectMgr->GetObject(O->ObjectNumber()) : nullptr;
  return O;
}

TPdfObject* TPdfArray::Items(int32_t Index) const {
  if (Index < 0 || Index >= ItemCount()) throw EListError("List index (" + _IntToStr(Index) + ") out of bounds");
  return Resolve(FItems[static_cast<std::size_t>(Index)].get());
}

// Returns the first match, still owned by the array or the manager.
TPdfObject* TPdfArray::FindName(std::string_view AName) const {
  for (const auto& p : FItems) {
    auto* n = dynamic_cast<TPdfName*>(Resolve(p.get()));
    if (n != nullptr && n->Value == AName) return n;
  }
  return nullptr;
}

bool TPdfArray::RemoveName(std::string_view AName) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it) {
    TPdfObject* r = Resolve(it->get());
    auto* n = dynamic_cast<TPdfName*>(r);
    if (n != nullptr && n->Value == AName) {
      FItems.erase(it);  // a direct name, or the placeholder of a numbered one (the value stays)
      return true;
    }
  }
  return false;
}

void TPdfArray::InternalWriteStream(TStream& AStream) {
  Put(AStream, "[");
  // Items go through WriteToStream so that placeholders come out as references. A space follows
  // the last item too: 1 and 2 give "[1 2 ]".
  for (const auto& p : FItems) {
    p->WriteToStream(AStream);
    Put(AStream, " ");
  }
  Put(AStream, "]");
}

// ---------------------------------------------------------------------------
// Dictionaries

TPdfDictionaryElement::TPdfDictionaryElement(std::string AKey, TPdfObject* AValue, bool AInternal)
    : FKey(std::move(AKey)), FIsInternal(AInternal) {
  if (AValue == nullptr) throw EPdfInvalidValue("internal error. wrong object.");
  FValue.reset(AValue);
}

void TPdfDictionary::Add(std::string_view AKey, TPdfObject* AValue, bool AInternal) {
  if (AValue == nullptr) throw EPdfInvalidValue("internal error. wrong object.");
  TPdfObject* stored = AValue;
  std::unique_ptr<TPdfObject> placeholder;
  // The dictionary must not own a numbered value, so it stores a new placeholder with the same
  // number. The unique_ptr frees that placeholder if building the element throws.
  if (AValue->ObjectType() != otDirectObject) {
    placeholder = std::make_unique<TPdfVirtualObject>(AValue->ObjectNumber());
    stored = placeholder.get();
  }
  auto e = std::make_unique<TPdfDictionaryElement>(std::string(AKey), stored, AInternal);
  // The element owns the placeholder now; without the release it would be freed twice.
  placeholder.release();
  // The old entry goes only once the new element exists, so a failure above leaves the dictionary
  // as it was.
  RemoveItem(AKey);
  FItems.push_back(std::move(e));
}

void TPdfDictionary::AddItem(std::string_view AKey, TPdfObject* AValue) { Add(AKey, AValue, false); }
void TPdfDictionary::AddInternalItem(std::string_view AKey, TPdfObject* AValue) { Add(AKey, AValue, true); }
void TPdfDictionary::AddNumberItem(std::string_view AKey, int32_t AValue) { AddItem(AKey, new TPdfNumber(AValue)); }
void TPdfDictionary::AddNameItem(std::string_view AKey, std::string_view AValue) {
  AddItem(AKey, new TPdfName(std::string(AValue)));
}

// Stopping at the first match is enough because Add removes a key before it appends it, which
// keeps keys unique. A direct value is freed with its element; a numbered one stays with the
// manager.
void TPdfDictionary::RemoveItem(std::string_view AKey) {
  for (auto it = FItems.begin(); it != FItems.end(); ++it)
    if ((*it)->Key() == AKey) {
      FItems.erase(it);
      return;
    }
}

TPdfObject* TPdfDictionary::ValueByName(std::string_view AKey) const {
  for (const auto& e : FItems)
    if (e->Key() == AKey) {
      TPdfObject* v = e->Value();
      if (v->ObjectType() == otVirtualObject) return FObjectMgr ? FObjectMgr->GetObject(v->ObjectNumber()) : nullptr;
      return v;
    }
  return nullptr;
}

// The typed getters give null both for a missing key and for a value of another type. A TPdfReal
// is not a TPdfNumber, so a caller that accepts either has to ask for both.
TPdfNumber* TPdfDictionary::PdfNumberByName(std::string_view K) const { return dynamic_cast<TPdfNumber*>(ValueByName(K)); }
TPdfString* TPdfDictionary::PdfTextByName(std::string_view K) const { return dynamic_cast<TPdfString*>(ValueByName(K)); }
TPdfReal* TPdfDictionary::PdfRealByName(std::string_view K) const { return dynamic_cast<TPdfReal*>(ValueByName(K)); }
TPdfString* TPdfDictionary::PdfStringByName(std::string_view K) const {
  return dynamic_cast<TPdfString*>(ValueByName(K));
}
TPdfName* TPdfDictionary::PdfNameByName(std::string_view K) const { return dynamic_cast<TPdfName*>(ValueByName(K)); }
TPdfDictionary* TPdfDictionary::PdfDictionaryByName(std::string_view K) const {
  return dynamic_cast<TPdfDictionary*>(ValueByName(K));
}
TPdfArray* TPdfDictionary::PdfArrayByName(std::string_view K) const { return dynamic_cast<TPdfArray*>(ValueByName(K)); }
TPdfBoolean* TPdfDictionary::PdfBooleanByName(std::string_view K) const {
  return dynamic_cast<TPdfBoolean*>(ValueByName(K));
}

void TPdfDictionary::InternalWriteStream(TStream& AStream) {
  Put(AStream, "<<\r\n");
  for (const auto& e : FItems) {
    // Internal elements stay out of the output, though ValueByName still finds them.
    if (e->IsInternal()) continue;
    Put(AStream, "/" + EscapeName(e->Key()) + " ");
    e->Value()->WriteToStream(AStream);
    Put(AStream, kCrLf);
  }
  Put(AStream, ">>");
}

// ---------------------------------------------------------------------------
// Streams

TPdfStream::TPdfStream(TPdfObjectMgr* AObjectMgr) : FAttributes(std::make_unique<TPdfDictionary>(AObjectMgr)) {
  // This number is overwritten on each write. The empty Filter means the data goes out raw until a
  // "FlateDecode" name is added to it.
  FAttributes->AddItem("Length", new TPdfNumber(0));
  FAttributes->AddItem("Filter", new TPdfArray(AObjectMgr));
}

void TPdfStream::InternalWriteStream(TStream& AStream) {
  TPdfNumber* length = FAttributes->PdfNumberByName("Length");
  TPdfArray* filter = FAttributes->PdfArrayByName("Filter");
  std::string deflated;
  const std::string* out = &FStream;
  if (filter != nullptr && filter->FindName("FlateDecode") != nullptr) {
    // compressBound gives the worst-case size, so the buffer cannot be too small. compress2 reads
    // n as the capacity and returns the real size in it, which the second resize cuts to. FStream
    // stays uncompressed, so the stream can be written again.
    uLongf n = compressBound(static_cast<uLong>(FStream.size()));
    deflated.resize(n);
    if (compress2(reinterpret_cast<Bytef*>(deflated.data()), &n, reinterpret_cast<const Bytef*>(FStream.data()),
                  static_cast<uLong>(FStream.size()), Z_BEST_COMPRESSION) != Z_OK)
      throw EPdfInvalidOperation("InternalWriteStream --compression failed.");
    deflated.resize(n);
    out = &deflated;
  }
  // Length is a 32-bit number; checking here keeps the cast below in range and fails before any
  // byte is written.
  if (out->size() > static_cast<std::size_t>(INT32_MAX))
    throw EPdfInvalidOperation("InternalWriteStream --stream too large.");
  // Must come before the attributes are written, since the dictionary precedes the data and has to
  // give the size after compression.
  if (length != nullptr) length->Value = static_cast<int32_t>(out->size());
  FAttributes->WriteToStream(AStream);
  Put(AStream, "\r\nstream\r\n");
  Put(AStream, *out);
  // The line break before endstream is not counted in Length.
  Put(AStream, "\nendstream");
}

void TPdfBinary::InternalWriteStream(TStream& AStream) { Put(AStream, FStream); }

// ---------------------------------------------------------------------------
// Free functions

void _WriteString(std::string_view Value, TStream& AStream) { Put(AStream, Value); }

std::string _IntToStr(int64_t Value) {
  // The longest value, the lowest int64_t, takes 20 characters. to_chars adds no terminator, so
  // r.ptr marks the end.
  char buf[24];
  auto r = std::to_chars(buf, buf + sizeof buf, Value);
  return std::string(buf, r.ptr);
}

std::string _EscapeText(std::string_view Value) {
  std::string r;
  r.reserve(Value.size() + 8);
  for (char c : Value) {
    // Parentheses are escaped even when balanced. A raw carriage return must be escaped because
    // PDF readers take an unescaped line end in a string as a line feed. Other bytes pass
    // unchanged.
    switch (c) {
      case '(': r += "\\("; break;
      case ')': r += "\\)"; break;
      case '\\': r += "\\\\"; break;
      case '\r': r += "\\r"; break;
      case '\n': r += "\\n"; break;
      case '\t': r += "\\t"; break;
      case '\b': r += "\\b"; break;
      case '\f': r += "\\f"; break;
      default: r += c;
    }
  }
  return r;
}

std::string EscapeName(std::string_view Value) {
  std::string r;
  r.reserve(Value.size());
  for (char ch : Value) {
    const auto c = static_cast<unsigned char>(ch);
    // Keeps printable ASCII except PDF delimiters and '#', which itself starts an escape: "A B"
    // becomes "A#20B". The range test comes first because strchr would match a zero byte to the
    // terminator of its list.
    if (c < 33 || c > 126 || std::strchr("#%()/<>[]{}", c) != nullptr) {
      r += '#';
      r += kHex[c >> 4];
      r += kHex[c & 15];
    } else {
      r += static_cast<char>(c);
    }
  }
  return r;
}

std::string _RealToStr(double Value) {
  if (!std::isfinite(Value)) return "0";  // no PDF reader takes nan or inf
  // Also catches negative zero, which would otherwise print as "-0".
  if (Value == 0) return "0";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, Value, std::chars_format::general, 15);
  std::string s(buf, res.ptr);
  // The general form switches to an exponent below 1e-4 and from 1e15 up, and PDF numbers have no
  // exponent syntax.
  const auto e = s.find('e');
  if (e == std::string::npos) return s;
  // Rewrite d.ddde±x without the exponent.
  const bool neg = s[0] == '-';
  std::string mant = s.substr(neg ? 1 : 0, e - (neg ? 1 : 0));
  const int exp = std::stoi(s.substr(e + 1));
  std::string digits;
  int point = 0;  // digits before the decimal point in mant
  const auto dot = mant.find('.');
  if (dot == std::string::npos) {
    digits = mant;
    point = static_cast<int>(mant.size());
  } else {
    digits = mant.substr(0, dot) + mant.substr(dot + 1);
    point = static_cast<int>(dot);
  }
  // Moves the decimal point by the exponent. 1.25e-05 has digits "125" and point 1 - 5 = -4,
  // giving "0.0000125"; 1.5e+20 has digits "15" and point 21, giving 15 and 19 zeros.
  point += exp;
  std::string out;
  if (point <= 0) {
    out = "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (point >= static_cast<int>(digits.size())) {
    out = digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0');
  } else {
    out = digits.substr(0, static_cast<std::size_t>(point)) + "." + digits.substr(static_cast<std::size_t>(point));
  }
  // Zeros are cut only after a decimal point; those that pad a large whole number are part of its
  // value.
  if (out.find('.') != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  return neg ? "-" + out : out;
}

std::string _FloatToStrR(double Value) {
  if (!std::isfinite(Value)) return "0";
  // Beyond 1e15 the hundredths are below the real form's precision, and
  // the 64-bit step could overflow: the value is written as it is, as a
  // real (a point at the end): a string of 20 or more digits without one
  // is an integer no PDF reader takes.
  if (std::fabs(Value) >= 1e15) {
    std::string text = _RealToStr(Value);
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
  }
  // A whole number of hundredths is kept as it is (so -1 stays -1); any
  // other value is cut toward zero after adding a half.
  const double hundredths = Value * 100;
  // 12.346 gives 1234.6 + 0.5, cut to 1235, so "12.35". Without the whole-number test -1 would
  // give -100 + 0.5 = -99.5, cut to -99, and be written as "-0.99".
  const auto cents = hundredths == std::nearbyint(hundredths) ? static_cast<int64_t>(hundredths)
                                                                : static_cast<int64_t>(hundredths + 0.5);
  return _RealToStr(static_cast<double>(cents) / 100);
}

std::string _DateTimeToPdfDate(TDateTime ADate) {
  int y, mo, d, h, mi, s, ms;
  DecodeDate(ADate, y, mo, d);
  DecodeTime(ADate, h, mi, s, ms);
  auto two = [](int v) {
    std::string t = _IntToStr(v);
    return t.size() < 2 ? "0" + t : t;
  };
  // Padding every field keeps the text at 16 characters with fixed offsets, as _PdfDateToDateTime
  // requires. Milliseconds are dropped and no time zone is written.
  std::string year = _IntToStr(y);
  while (year.size() < 4) year = "0" + year;
  return "D:" + year + two(mo) + two(d) + two(h) + two(mi) + two(s);
}

TDateTime _PdfDateToDateTime(std::string_view AText) {
  // The length must match exactly, so a date with a time zone suffix is refused. The two leading
  // characters are skipped unread.
  if (AText.size() != 16) throw EConvertError("");
  const int y = StrToInt(AText.substr(2, 4));
  const int mo = StrToInt(AText.substr(6, 2));
  const int d = StrToInt(AText.substr(8, 2));
  const int h = StrToInt(AText.substr(10, 2));
  const int mi = StrToInt(AText.substr(12, 2));
  const int s = StrToInt(AText.substr(14, 2));
  const TDateTime date = EncodeDate(y, mo, d);
  const TDateTime time = EncodeTime(h, mi, s, 0);
  // In a negative date the time of day still counts away from zero: day -2 at 6:00 is -2.25, not
  // -1.75.
  return date >= 0 ? date + time : date - time;
}

std::string _GetTypeOf(const TPdfDictionary& ADictionary) {
  // A missing "Type" and one that is not a name both give an empty string.
  TPdfName* n = ADictionary.PdfNameByName("Type");
  return n ? n->Value : std::string();
}

std::string _StrToHex(std::string_view Value) {
  std::string r;
  r.reserve(Value.size() * 2);
  for (char ch : Value) {
    const auto c = static_cast<unsigned char>(ch);
    r += kHex[c >> 4];
    r += kHex[c & 15];
  }
  return r;
}

std::string _StrToUnicodeHex(std::string_view Value) {
  const std::u16string w = Utf8ToUtf16String(Value);
  std::string r;
  r.reserve(w.size() * 4);
  // Four digits per UTF-16 unit, high byte first: "A" gives 0041. A character beyond U+FFFF takes
  // two units and so eight digits.
  for (char16_t u : w) {
    r += kHex[(u >> 12) & 15];
    r += kHex[(u >> 8) & 15];
    r += kHex[(u >> 4) & 15];
    r += kHex[u & 15];
  }
  return r;
}

// FEFF is the byte order mark for the high-byte-first digits of _StrToUnicodeHex. The two 001B
// escapes enclose the language code, 656E for "en".
std::string _GetUnicodeHeader() { return "FEFF001B" + _StrToHex("en") + "001B"; }

bool _HasMultiByteString(std::string_view) { return false; }
// Counts bytes, in line with _HasMultiByteString, which reports no multi-byte text.
int32_t _GetCharCount(std::string_view Text) { return static_cast<int32_t>(Text.size()); }

uint8_t CP1252(uint16_t W, uint8_t InvalidChar) {
  // These codes have the same value in Unicode and in the code page. 128 to 159 do not, and as
  // input they end at InvalidChar.
  if (W < 128 || (W >= 160 && W <= 255)) return static_cast<uint8_t>(W);
  // Entry i is the Unicode code of byte 128 + i, and 0 marks a byte with no character. 0x2122 is
  // at index 25, so it returns 153.
  static const uint16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
  if (W >= 256)
    for (int i = 0; i < 32; ++i)
      if (kHigh[i] == W) return static_cast<uint8_t>(128 + i);
  return InvalidChar;
}

}  // namespace vantrel
