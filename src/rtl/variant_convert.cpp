// Variant: conversions out, and the number form shared with the operations.
#include <cmath>
#include <string>

#include "rtl/charset.h"
#include "rtl/convert.h"
#include "rtl/datetime.h"
#include "rtl/exceptions.h"
#include "rtl/fpcheck.h"
#include "rtl/object.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"
#include "rtl/variant.h"
#include "rtl/variant_internal.h"

namespace vantrel {
namespace variant_detail {

void RaiseInvalidCast() { throw EVariantError("Invalid variant cast"); }
void RaiseUnsupported() { throw EVariantError("Unsupported variant operation"); }

// Groups codes by how their value is read, so VarDate counts as Real, and VarOleStr and VarUString
// share one kind. VarError, array codes and whatever else is unlisted become Other.
Kind KindOf(uint16_t code) noexcept {
  switch (code) {
    case VarEmpty: return Kind::Empty;
    case VarNull: return Kind::Null;
    case VarSmallInt:
    case VarInteger:
    case VarShortInt:
    case VarByte:
    case VarWord:
    case VarLongWord:
    case VarInt64:
    case VarUInt64: return Kind::Int;
    case VarSingle:
    case VarDouble:
    case VarDate: return Kind::Real;
    case VarCurrency: return Kind::Cur;
    case VarBoolean: return Kind::Bool;
    case VarString: return Kind::Str8;
    case VarOleStr:
    case VarUString: return Kind::Str16;
    default: return Kind::Other;
  }
}

// Tries the exact integer forms before the floating one, which can round. The text
// 9223372036854775808 is one past Int64 and so belongs to the UInt64 branch, while 1.5 is left for
// the last. The result has the Int or Real form, not Cur.
bool ReadNumberText(std::string_view s, Number& out) {
  int64_t i64;
  if (TryStrToInt64(s, i64)) {
    out = Number{};
    out.i = i64;
    out.narrow = i64 >= INT32_MIN && i64 <= INT32_MAX;
    return true;
  }
  uint64_t u64;
  if (TryStrToUInt64(s, u64)) {
    out = Number{};
    out.i = u64;
    out.unsigned64 = true;
    return true;
  }
  Extended x;
  if (TryStrToFloat(s, x)) {
    out = Number{};
    out.form = Number::Real;
    out.d = CheckedToDouble(x);
    return true;
  }
  return false;
}

// Returns UTF-8 for each string code. A VarString block carries its own code page and is converted
// only if that is not UTF-8. Callers must pass a string variant, because any other code would have
// its value read as a UTF-16 block pointer.
std::string StringText(const Variant& v) {
  if (v.VType == VarString) {
    uint16_t cp = StrBlockCodePage(v.VString);
    std::string_view s = AStrBlockView(v.VString);
    return CodePageIsUtf8(cp) ? std::string(s) : ConvertBytes(s, cp, kCodePageUtf8);
  }
  return Utf16ToUtf8String(UStrBlockView(v.VString));
}

// The numeric conversions go through this common form. The 8- to 32-bit integer codes set narrow,
// while the 64-bit ones do not, however small the value is. Null and unlisted codes raise an
// invalid cast, as does text that is no number.
Number ToNumber(const Variant& v) {
  Number n;
  switch (v.VType) {
    case VarEmpty: n.narrow = true; return n;
    case VarSmallInt:
    case VarInteger:
    case VarShortInt:
    case VarByte:
    case VarWord:
    case VarLongWord: n.narrow = true; n.i = v.VInt64; return n;
    case VarInt64: n.i = v.VInt64; return n;
    case VarUInt64: n.i = v.VUInt64; n.unsigned64 = true; return n;
    case VarSingle: n.form = Number::Real; n.d = v.VSingle; n.single = true; return n;
    case VarDouble:
    case VarDate: n.form = Number::Real; n.d = v.VDouble; return n;
    case VarCurrency: n.form = Number::Cur; n.cur = v.VInt64; return n;
    // True counts as -1, so VarToInt64 gives -1 for it and VarToUInt64 a value with all 64 bits
    // set.
    case VarBoolean: n.narrow = true; n.i = v.VBoolean ? -1 : 0; return n;
    case VarString:
    case VarOleStr:
    case VarUString:
      if (!ReadNumberText(StringText(v), n)) RaiseInvalidCast();
      return n;
    default: RaiseInvalidCast();
  }
}

Extended NumberToExtended(const Number& n) {
  switch (n.form) {
    case Number::Int: return static_cast<Extended>(n.i);
    case Number::Real: return n.d;
    default: return CurrencyToExtended(Currency{n.cur});
  }
}

double NumberToDouble(const Number& n) {
  switch (n.form) {
    case Number::Int: return static_cast<double>(n.i);
    case Number::Real: return n.d;
    default: return CurrencyToDouble(Currency{n.cur});
  }
}

namespace {

// Q rounded half to even, for the Currency count divided by 10000.
int64_t RoundCount(int64_t count) {
  // The count is in ten-thousandths, so 25000 (2.5) stays at 2 while 35000 (3.5) goes up to 4. The
  // step takes its sign from COUNT and not from q, because -7000 has q = 0 and must still become
  // -1.
  int64_t q = count / 10000, r = count % 10000;
  int64_t twice = 2 * (r < 0 ? -r : r);
  if (twice > 10000 || (twice == 10000 && (q & 1) != 0)) q += count < 0 ? -1 : 1;
  return q;
}

}  // namespace

__int128 NumberToInteger(const Number& n) {
  switch (n.form) {
    case Number::Int: return n.i;
    case Number::Cur: return RoundCount(n.cur);
    default: {
      Extended r = std::nearbyint(static_cast<Extended>(n.d));
      // The negated range test also refuses NaN, for which both comparisons are false. The range
      // joins those of Int64 and UInt64, and a result from 2^63 up needs the unsigned cast below
      // because it does not fit Int64.
      if (!(r >= -0x1p63L && r < 0x1p64L)) RaiseInvalidOp();
      if (r >= 0x1p63L) return static_cast<__int128>(static_cast<uint64_t>(r));
      return static_cast<int64_t>(r);
    }
  }
}

// Picks the first type that can hold V: VarInteger if NARROW allows it, then VarInt64, VarUInt64
// and finally VarDouble, which may round. So 5 becomes VarInt64 when NARROW is false, and
// 2147483648 becomes VarInt64 even when it is true.
void StoreInteger(Variant& out, __int128 v, bool narrow) {
  out = Variant{};
  if (narrow && v >= INT32_MIN && v <= INT32_MAX) {
    out.VType = VarInteger;
    out.VInt64 = static_cast<int64_t>(v);
  } else if (v >= INT64_MIN && v <= INT64_MAX) {
    out.VType = VarInt64;
    out.VInt64 = static_cast<int64_t>(v);
  } else if (v >= 0 && v <= static_cast<__int128>(UINT64_MAX)) {
    out.VType = VarUInt64;
    out.VUInt64 = static_cast<uint64_t>(v);
  } else {
    out.VType = VarDouble;
    out.VDouble = static_cast<double>(v);
  }
}

}  // namespace variant_detail

using namespace variant_detail;

// ---- Integers ------------------------------------------------------------------
int64_t VarToInt64(const void* p) {
  Number n = ToNumber(Load(p));
  // Reals take their own route because NumberToInteger also accepts values from 2^63 up to 2^64,
  // which the cast below would wrap to negative numbers.
  if (n.form == Number::Real) return CheckedRoundToInt64(n.d);
  return static_cast<int64_t>(NumberToInteger(n));  // a UInt64 keeps its bits
}

uint64_t VarToUInt64(const void* p) {
  return static_cast<uint64_t>(NumberToInteger(ToNumber(Load(p))));  // negatives keep their bits
}

// ---- Reals -----------------------------------------------------------------------
Extended VarToExtended(const void* p) { return NumberToExtended(ToNumber(Load(p))); }

Double VarToDouble(const void* p) {
  Number n = ToNumber(Load(p));
  return NumberToDouble(n);
}

Single VarToSingle(const void* p) {
  Number n = ToNumber(Load(p));
  switch (n.form) {
    case Number::Int: return static_cast<Single>(n.i);
    case Number::Real: return CheckedToSingle(n.d);
    default: return CurrencyToSingle(Currency{n.cur});
  }
}

// Text that reads as a date and time is that date (VarToDateTime and a
// cast to VarDate agree); any other value converts as a number.
Double VarToDate(const void* p) {
  const uint16_t code = VarType(p);
  if (code == VarString || code == VarOleStr || code == VarUString) {
    TDateTime t;
    // Text that is no date falls through to the numeric reading, which raises an invalid cast if
    // it is no number either.
    if (TryTextToDateTime(VarToUtf8(p), t)) return t;
  }
  return VarToDouble(p);
}

// ---- Currency -------------------------------------------------------------------------
Currency VarToCurrency(const void* p) {
  Variant v = Load(p);
  switch (v.VType) {
    case VarCurrency: return Currency{v.VInt64};
    // Handled here so that the conversion sees a Single; the switch at the end would get the
    // Double that ToNumber widens it to.
    case VarSingle: return CurrencyFromSingle(v.VSingle);
    case VarString:
    case VarOleStr:
    case VarUString: {
      // Decimal text converts exactly; other number forms ("$1F") as numbers.
      std::string text = StringText(v);
      Currency c;
      if (TryStrToCurr(text, c)) return c;
      break;
    }
    default: break;
  }
  Number n = ToNumber(v);
  switch (n.form) {
    case Number::Int:
      // Above the Int64 range the value must take the unsigned conversion, as the cast to Int64
      // would turn 2^63 negative.
      return n.i > INT64_MAX ? CurrencyFromUInt64(static_cast<uint64_t>(n.i))
                             : CurrencyFromInt64(static_cast<int64_t>(n.i));
    case Number::Real: return CurrencyFromDouble(n.d);
    default: return Currency{n.cur};
  }
}

// ---- Boolean ------------------------------------------------------------------------------
namespace variant_detail {

// Any number other than zero counts as true, so "-1" and "0.5" are true, and text that is neither
// word nor number raises an invalid cast. ReadNumberText yields only the Int and Real forms, so
// testing those two is enough.
bool TextToBool(std::string_view text) {
  if (SameTextAscii(text, "true")) return true;
  if (SameTextAscii(text, "false")) return false;
  Number n;
  if (!ReadNumberText(text, n)) RaiseInvalidCast();
  return n.form == Number::Real ? n.d != 0 : n.i != 0;
}

}  // namespace variant_detail

bool VarToBool(const void* p) {
  Variant v = Load(p);
  switch (KindOf(v.VType)) {
    case Kind::Bool: return v.VBoolean != 0;
    case Kind::Str8:
    case Kind::Str16: return TextToBool(StringText(v));
    // Null and unlisted codes also arrive here, and ToNumber raises the invalid cast for them.
    default: {
      Number n = ToNumber(v);
      switch (n.form) {
        case Number::Int: return n.i != 0;
        case Number::Real: return n.d != 0;
        default: return n.cur != 0;
      }
    }
  }
}

// ---- Text --------------------------------------------------------------------------------------
std::string VarToUtf8(const void* p) {
  Variant v = Load(p);
  switch (v.VType) {
    // Empty gives empty text, whereas Null has no case and raises an invalid cast.
    case VarEmpty: return std::string();
    case VarSmallInt:
    case VarInteger:
    case VarShortInt:
    case VarByte:
    case VarWord:
    case VarLongWord:
    case VarInt64: return IntToStr(v.VInt64);
    case VarUInt64: return UIntToStr(v.VUInt64);
    case VarSingle: return FloatToStr(v.VSingle);
    case VarDouble: return FloatToStr(v.VDouble);
    case VarDate: return FormatDateTime("c", v.VDouble);
    case VarCurrency: return CurrToStr(Currency{v.VInt64});
    case VarBoolean: return v.VBoolean ? "True" : "False";
    case VarString:
    case VarOleStr:
    case VarUString: return StringText(v);
    default: RaiseInvalidCast();
  }
}

// An 8-bit string is assigned slot to slot and a UTF-16 one converted straight from its block;
// only other values are first written out as UTF-8 text.
void VarToAStr(void* dest_aslot, const void* p) {
  Variant v = Load(p);
  if (v.VType == VarString) {
    StrSlotAssign(dest_aslot, &v.VString);
  } else if (v.VType == VarOleStr || v.VType == VarUString) {
    AStrFromUtf16(dest_aslot, UStrBlockView(v.VString));
  } else {
    AStrSetText(dest_aslot, VarToUtf8(p));
  }
}

void VarToUStr(void* dest_uslot, const void* p) {
  Variant v = Load(p);
  if (v.VType == VarOleStr || v.VType == VarUString) {
    StrSlotAssign(dest_uslot, &v.VString);
  } else if (v.VType == VarString) {
    UStrFromAStr(dest_uslot, &v.VString);
  } else {
    UStrFromBytes(dest_uslot, VarToUtf8(p));
  }
}

char VarToAnsiChar(const void* p) {
  Variant v = Load(p);
  if (v.VType == VarString) {
    std::string_view s = AStrBlockView(v.VString);
    return s.empty() ? '\0' : s[0];
  }
  std::string s = VarToUtf8(p);
  return s.empty() ? '\0' : s[0];
}

char16_t VarToWideChar(const void* p) {
  Variant v = Load(p);
  if (v.VType == VarOleStr || v.VType == VarUString) {
    std::u16string_view s = UStrBlockView(v.VString);
    return s.empty() ? u'\0' : s[0];
  }
  std::u16string s = Utf8ToUtf16String(VarToUtf8(p));
  return s.empty() ? u'\0' : s[0];
}

void VarToShortString(void* dest_sstr, const void* p) {
  Variant v = Load(p);
  if (v.VType == VarOleStr || v.VType == VarUString) {
    SStrFromUtf16(dest_sstr, UStrBlockView(v.VString));
  } else if (v.VType == VarString) {
    SStrFromBytes(dest_sstr, AStrBlockView(v.VString));
  } else {
    std::string s = VarToUtf8(p);
    SStrFromBytes(dest_sstr, s);
  }
}

// ---- Casts ---------------------------------------------------------------------------------
void VarCast(void* dest, const void* src, uint16_t code) {
  // An equal code is copied without conversion, so codes with no case below, such as those of
  // arrays, can still be cast to themselves.
  if (VarType(src) == code) {
    VarCopy(dest, src);
    return;
  }
  // Every conversion below reads SRC completely before DEST is written.
  switch (code) {
    // Empty and Null replace DEST without reading the value of SRC, so they work for sources no
    // conversion accepts.
    case VarEmpty: VarClear(dest); return;
    case VarNull: VarSetNull(dest); return;
    case VarSmallInt: VarFromInt16(dest, VarToInt16(src)); return;
    case VarInteger: VarFromInt32(dest, VarToInt32(src)); return;
    case VarShortInt: VarFromInt8(dest, VarToInt8(src)); return;
    case VarByte: VarFromUInt8(dest, VarToUInt8(src)); return;
    case VarWord: VarFromUInt16(dest, VarToUInt16(src)); return;
    case VarLongWord: VarFromUInt32(dest, VarToUInt32(src)); return;
    case VarInt64: VarFromInt64(dest, VarToInt64(src)); return;
    case VarUInt64: VarFromUInt64(dest, VarToUInt64(src)); return;
    case VarSingle: VarFromSingle(dest, VarToSingle(src)); return;
    case VarDouble: VarFromDouble(dest, VarToDouble(src)); return;
    case VarDate: VarFromDate(dest, VarToDate(src)); return;
    case VarCurrency: VarFromCurrency(dest, VarToCurrency(src)); return;
    case VarBoolean: VarFromBool(dest, VarToBool(src)); return;
    case VarString: {
      // The text is built in a local string first, so DEST may be the same variant as SRC.
      AnsiString s;
      VarToAStr(s.Slot(), src);
      VarFromAStr(dest, s.Slot());
      return;
    }
    case VarOleStr:
    case VarUString: {
      UnicodeString s;
      VarToUStr(s.Slot(), src);
      VarFromUStr(dest, s.Slot());
      // VarFromUStr serves both codes, so for VarUString only the type code is rewritten; the
      // string pointer already in DEST stays as it is.
      if (code == VarUString) {
        Variant v = Load(dest);
        v.VType = VarUString;
        Store(dest, v);
      }
      return;
    }
    default: RaiseInvalidCast();
  }
}

}  // namespace vantrel
