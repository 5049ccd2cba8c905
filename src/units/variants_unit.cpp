// The unit variants: type codes, type tests, conversions, comparisons and
// variant arrays.  The type tests read only the 16-bit type code; the rest
// goes through the value layer (rtl/variant.h) and its arrays
// (rtl/variant_array.h).
#include "units/variants_unit.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "rtl/datetime.h"
#include "rtl/dynarray.h"
#include "rtl/strings.h"
#include "rtl/variant.h"
#include "rtl/variant_array.h"

namespace vantrel {
namespace {

uint16_t Code(const void* v) { return VarType(v); }
// Masks off the flag bits and keeps the element type. With the values of the constant table below,
// a reference to an array of VarInteger has the code 16384 + 8192 + 3 = 24579, and 24579 & 4095
// gives 3.
uint16_t Base(const void* v) { return Code(v) & VarTypeMask; }

using native::Arg;
using native::Put;
using native::PutEvalBool;
using native::PutVariant;

// An open array of Int32 (bounds, indices) widened to 64 bits.
std::vector<int64_t> Int32Elements(const void* slot) { return native::Conv<Int32Array>::Load(slot).Items; }

// ---- Type tests ---------------------------------------------------------------------
void NVarType(PParamArray P, void* R) {
  Put<uint16_t>(R, Code(P[0]));
}
void NVarAsType(PParamArray P, void* R) {
  ScopedVariant t;
  // The cast goes into a temporary and R is written only afterwards, so R keeps its old value
  // should VarCast throw.
  VarCast(t.get(), P[0], Arg<uint16_t>(P, 1));
  PutVariant(R, t);
}
void NVarIsByRef(PParamArray P, void* R) { PutEvalBool(R, (Code(P[0]) & VarByRef) != 0); }
void NVarIsEmpty(PParamArray P, void* R) { PutEvalBool(R, Code(P[0]) == VarEmpty); }
void NVarIsNull(PParamArray P, void* R) { PutEvalBool(R, Code(P[0]) == VarNull); }
void NVarIsClear(PParamArray P, void* R) {
  // VarNull is not clear: it matches neither branch and leaves the result false. An interface
  // value counts as clear only while its pointer is nil.
  const uint16_t b = Base(P[0]);
  bool clear = false;
  if (b < VarFirstCustom) {
    if (b == VarEmpty) {
      clear = true;
    } else if (b == VarDispatch || b == VarUnknown) {
      clear = Arg<Variant>(P, 0).VPointer == nullptr;
    }
  }
  // No custom variant types are registered: a custom code is never clear.
  PutEvalBool(R, clear);
}
void NVarIsError(PParamArray P, void* R) {
  const Variant v = Arg<Variant>(P, 0);
  const bool isError = v.VType == VarError;
  // P[1] is the script's out parameter, so it is written in both cases: the error code, or 0 when
  // V holds no error.
  Put<int32_t>(P[1], isError ? v.VError : 0);
  PutEvalBool(R, isError);
}
void NVarAsError(PParamArray P, void* R) {
  ScopedVariant t;
  VarFromError(t.get(), Arg<int32_t>(P, 0));
  PutVariant(R, t);
}
void NVarIsCustom(PParamArray P, void* R) { PutEvalBool(R, Code(P[0]) >= VarFirstCustom); }
// The numbers are the codes of the constant table below: VarSmallInt, VarInteger, VarBoolean, and
// 16 to 20 for VarShortInt up to VarInt64.
bool IsOrdinal(uint16_t b) { return b == 2 || b == 3 || b == 11 || (b >= 16 && b <= 20); }
// VarSingle, VarDouble and VarCurrency. VarDate (7) is left out, so a date is neither a float nor
// numeric for the tests below.
bool IsFloat(uint16_t b) { return b == 4 || b == 5 || b == 6; }
// Tests the masked code, so the flags do not count: an array of VarInteger has the code 8192 + 3 =
// 8195, which masks to 3 and passes.
void NVarIsOrdinal(PParamArray P, void* R) { PutEvalBool(R, IsOrdinal(Base(P[0]))); }
void NVarIsFloat(PParamArray P, void* R) { PutEvalBool(R, IsFloat(Base(P[0]))); }
void NVarIsNumeric(PParamArray P, void* R) { PutEvalBool(R, IsOrdinal(Base(P[0])) || IsFloat(Base(P[0]))); }
void NVarIsStr(PParamArray P, void* R) {
  // Uses the whole code, unlike the numeric tests: an array of VarOleStr (8192 + 8 = 8200) or a
  // reference to a string is not itself a string here.
  const uint16_t c = Code(P[0]);
  PutEvalBool(R, c == VarOleStr || c == VarStrArg || c == VarString || c == VarUString);
}
void NVarIsArray(PParamArray P, void* R) {
  // A reference to an array carries the array flag in its own code.
  PutEvalBool(R, (Code(P[0]) & VarArray) != 0);
}

// ---- Conversions -----------------------------------------------------------------------
void NVarToStr(PParamArray P, void* R) {
  if (Code(P[0]) == VarNull)
    AStrSetText(R, "");
  else
    VarToAStr(R, P[0]);
}
void NVarToStrDef(PParamArray P, void* R) {
  // Only the exact code VarNull selects the default. VarEmpty goes through VarToAStr like the
  // other values.
  if (Code(P[0]) == VarNull)
    AStrSetText(R, AStrView(P[1]));
  else
    VarToAStr(R, P[0]);
}
// Bound to two script names, VarToWideStr and VarToUnicodeStr; NVarToWideDef likewise serves both
// routines with a default. A change here alters both.
void NVarToWide(PParamArray P, void* R) {
  if (Code(P[0]) == VarNull)
    UStrSetText(R, u"");
  else
    VarToUStr(R, P[0]);
}
void NVarToWideDef(PParamArray P, void* R) {
  if (Code(P[0]) == VarNull)
    UStrAssign(R, P[1]);
  else
    VarToUStr(R, P[0]);
}
void NVarToDateTime(PParamArray P, void* R) {
  Put<double>(R, VarToDate(P[0]));  // text as a date, else as a number
}
void NVarFromDateTime(PParamArray P, void* R) {
  ScopedVariant t;
  VarFromDate(t.get(), Arg<double>(P, 0));
  PutVariant(R, t);
}

// ---- Comparisons -----------------------------------------------------------------------
void NVarInRange(PParamArray P, void* R) { PutEvalBool(R, VarCompare(P[1], P[0]) <= 0 && VarCompare(P[0], P[2]) <= 0); }
void NVarEnsureRange(PParamArray P, void* R) {
  ScopedVariant t;
  // pick only points at one of the three arguments, and the copy is made once the choice is final.
  // For 12 in 0..10 the first test fails, the second finds 12 above 10, and pick becomes P[2]. The
  // lower bound is tested first, so it wins when the bounds are crossed: 5 with 8 and 3 gives 8.
  const void* pick = P[0];
  if (VarCompare(P[0], P[1]) < 0)
    pick = P[1];
  else if (VarCompare(P[0], P[2]) > 0)
    pick = P[2];
  VarCopy(t.get(), pick);
  PutVariant(R, t);
}
void NVarSameValue(PParamArray P, void* R) {
  const bool nullA = Code(P[0]) == VarNull, nullB = Code(P[1]) == VarNull;
  // VarCompare is reached only when neither side is null. Null equals null and nothing else, so
  // null against 0 is false.
  PutEvalBool(R, (nullA || nullB) ? nullA == nullB : VarCompare(P[0], P[1]) == 0);
}
// vrEqual 0, vrLessThan 1, vrGreaterThan 2, vrNotEqual 3.
void NVarCompareValue(PParamArray P, void* R) {
  const bool nullA = Code(P[0]) == VarNull, nullB = Code(P[1]) == VarNull;
  uint8_t rel;
  if (nullA || nullB) {
    // Null has no order against other values, so a single null gives vrNotEqual and not less or
    // greater.
    rel = nullA == nullB ? 0 : 3;
  } else {
    const int c = VarCompare(P[0], P[1]);
    // Only the sign of VarCompare counts. The numbers must follow the order of the names in the
    // TVariantRelationship row of MakeRows, because the script reads this byte as that
    // enumeration.
    rel = c == 0 ? 0 : c < 0 ? 1 : 2;
  }
  Put<uint8_t>(R, rel);
}
void NValidArrayType(PParamArray P, void* R) { PutEvalBool(R, VarTypeIsValidArrayType(Arg<uint16_t>(P, 0))); }
void NValidElementType(PParamArray P, void* R) { PutEvalBool(R, VarTypeIsValidElementType(Arg<uint16_t>(P, 0))); }

// ---- Arrays ----------------------------------------------------------------------------
void NVarArrayCreate(PParamArray P, void* R) {
  const std::vector<int64_t> bounds = Int32Elements(P[0]);
  ScopedVariant t;
  VarArrayCreate(t.get(), bounds, Arg<uint16_t>(P, 1));
  PutVariant(R, t);
}
void NVarArrayOf(PParamArray P, void* R) {
  // The values are read in place from the script's dynamic array, with the count from
  // DynArrayLength; no vector is built as for the Int32 arrays.
  const void* block = DynArraySlotGet(P[0]);
  ScopedVariant t;
  VarArrayOfValues(t.get(), static_cast<const Variant*>(block), static_cast<std::size_t>(DynArrayLength(block)));
  PutVariant(R, t);
}
void NVarArrayRedim(PParamArray P) { VarArrayRedim(P[0], Arg<int32_t>(P, 1)); }
void NVarArrayAsPSafeArray(PParamArray P, void* R) {
  void* d = VarArrayDescriptorOf(P[0]);
  Put(R, d);
}
void NVarCopyNoInd(PParamArray P) { VarCopyNoInd(P[0], P[1]); }
void NVarArrayDimCount(PParamArray P, void* R) {
  const int32_t n = VarArrayDimCount(P[0]);
  Put<int32_t>(R, n);
}
void NVarArrayLowBound(PParamArray P, void* R) {
  // The bound is cast to the 32 bits of the LongInt that the script header declares.
  const int32_t n = static_cast<int32_t>(VarArrayLowBound(P[0], Arg<int32_t>(P, 1)));
  Put<int32_t>(R, n);
}
void NVarArrayHighBound(PParamArray P, void* R) {
  const int32_t n = static_cast<int32_t>(VarArrayHighBound(P[0], Arg<int32_t>(P, 1)));
  Put<int32_t>(R, n);
}
// Gives the script a raw pointer. The script has to call VarArrayUnlock itself when it is done,
// since nothing here pairs the two calls.
void NVarArrayLock(PParamArray P, void* R) {
  void* d = VarArrayLock(P[0]);
  Put(R, d);
}
void NVarArrayUnlock(PParamArray P) { VarArrayUnlock(P[0]); }
void NVarArrayRef(PParamArray P, void* R) {
  ScopedVariant t;
  VarArrayRef(t.get(), P[0]);
  // A reference owns nothing: hand it over bit for bit.
  const Variant ref = t.Release();
  // The old content of R has to be released first, because memcpy overwrites the bits without
  // looking at what they owned.
  VarClear(R);
  std::memcpy(R, &ref, sizeof ref);
}
void NVarArrayGet(PParamArray P, void* R) {
  const std::vector<int64_t> idx = Int32Elements(P[1]);
  ScopedVariant t;
  VarArrayGetElement(t.get(), P[0], idx);
  PutVariant(R, t);
}
void NVarArraySet(PParamArray P) {
  // The indices are the third argument here, after the value, while VarArrayGet has them second.
  const std::vector<int64_t> idx = Int32Elements(P[2]);
  VarArraySetElement(P[0], P[1], idx);
}

// Each constant is declared as a LongInt, although VarType itself returns a 16-bit code.
#define C(name, value) ConstRow(EUnitRowKind::ConstLongInt, name, value)
// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> VariantConstants() {
  // Built once, on the first call, and kept until the program ends, so the returned span stays
  // valid.
  static const TUnitRow rows[] = {
      C("VarEmpty", 0),       C("VarNull", 1),         C("VarSmallInt", 2),    C("VarInteger", 3),
      C("VarSingle", 4),      C("VarDouble", 5),       C("VarDate", 7),        C("VarCurrency", 6),
      C("VarOleStr", 8),      C("VarDispatch", 9),     C("VarError", 10),      C("VarBoolean", 11),
      C("VarVariant", 12),    C("VarUnknown", 13),     C("VarShortInt", 16),   C("VarByte", 17),
      C("VarWord", 18),       C("VarLongWord", 19),    C("VarInt64", 20),      C("VarStrArg", 72),
      C("VarString", 256),    C("VarAny", 257),        C("VarUString", 258),   C("VarUInt64", 21),
      C("VarTypeMask", 4095), C("VarArray", 8192),     C("VarByRef", 16384),
  };
  // Adding or removing a row stops the build until this count is changed; the header's comment
  // gives the same number.
  static_assert(std::size(rows) == 27);
  return rows;
}
#undef C

// F takes a native with a result slot R, and P_ one that has only the parameter list P.
#define F(text, fn) FuncRow(text, &fn)
#define P_(text, fn) ProcRow(text, &fn)
// Made on the unit's first use: a script that does not use the unit
// builds none of its rows.
std::span<const TUnitRow> VariantRoutines() {
  // The texts keep their keyword and final semicolon, which the Procedure and Function rows must
  // not have when they are declared, so MakeRows cuts them first. The parameter order in each text
  // fixes the indices its native reads: in VarArraySet, A is P[0], Value is P[1] and Indices is
  // P[2].
  static const TUnitRow rows[] = {
      F("function VarType(const V: Variant): TVarType;", NVarType),
      F("function VarAsType(const V: Variant; aVarType: TVarType): Variant;", NVarAsType),
      F("function VarIsByRef(const V: Variant): EvalBool;", NVarIsByRef),
      F("function VarIsEmpty(const V: Variant): EvalBool;", NVarIsEmpty),
      F("function VarIsNull(const V: Variant): EvalBool;", NVarIsNull),
      F("function VarIsClear(const V: Variant): EvalBool;", NVarIsClear),
      F("function VarIsError(const V: Variant; out AResult: HRESULT): EvalBool;", NVarIsError),
      F("function VarAsError(AResult: HRESULT): Variant;", NVarAsError),
      F("function VarIsCustom(const V: Variant): EvalBool;", NVarIsCustom),
      F("function VarIsOrdinal(const V: Variant): EvalBool;", NVarIsOrdinal),
      F("function VarIsFloat(const V: Variant): EvalBool;", NVarIsFloat),
      F("function VarIsNumeric(const V: Variant): EvalBool;", NVarIsNumeric),
      F("function VarIsStr(const V: Variant): EvalBool;", NVarIsStr),
      F("function VarIsArray(const A: Variant; AResolveByRef: EvalBool = True): EvalBool;", NVarIsArray),
      F("function VarToStr(const V: Variant): AnsiString;", NVarToStr),
      F("function VarToStrDef(const V: Variant; ADefault: string): string;", NVarToStrDef),
      F("function VarToWideStr(const V: Variant): WideString;", NVarToWide),
      F("function VarToWideStrDef(const V: Variant; ADefault: WideString): WideString;", NVarToWideDef),
      F("function VarToUnicodeStr(const V: Variant): UnicodeString;", NVarToWide),
      F("function VarToUnicodeStrDef(const V: Variant; ADefault: UnicodeString): UnicodeString;", NVarToWideDef),
      F("function VarToDateTime(const V: Variant): TDateTime;", NVarToDateTime),
      F("function VarFromDateTime(DateTime: TDateTime): Variant;", NVarFromDateTime),
      F("function VarInRange(const AValue, AMin, AMax: Variant): EvalBool;", NVarInRange),
      F("function VarEnsureRange(const AValue, AMin, AMax: Variant): Variant;", NVarEnsureRange),
      F("function VarSameValue(const A, B: Variant): EvalBool;", NVarSameValue),
      F("function VarCompareValue(const A, B: Variant): TVariantRelationship;", NVarCompareValue),
      F("function VarTypeIsValidArrayType(aVarType: TVarType): EvalBool;", NValidArrayType),
      F("function VarTypeIsValidElementType(aVarType: TVarType): EvalBool;", NValidElementType),
      F("function VarArrayCreate(Bounds: array of LongInt; aVarType: TVarType): Variant;", NVarArrayCreate),
      F("function VarArrayOf(Values: array of Variant): Variant;", NVarArrayOf),
      P_("procedure VarArrayRedim(var A: Variant; HighBound: LongInt);", NVarArrayRedim),
      F("function VarArrayAsPSafeArray(const A: Variant): Pointer;", NVarArrayAsPSafeArray),
      P_("procedure VarCopyNoInd(var Dest: Variant; const Source: Variant);", NVarCopyNoInd),
      F("function VarArrayDimCount(const A: Variant): LongInt;", NVarArrayDimCount),
      F("function VarArrayLowBound(const A: Variant; Dim:LongInt): LongInt;", NVarArrayLowBound),
      F("function VarArrayHighBound(const A: Variant; Dim:LongInt): LongInt;", NVarArrayHighBound),
      F("function VarArrayLock(const A: Variant): Pointer;", NVarArrayLock),
      P_("procedure VarArrayUnlock(const A: Variant);", NVarArrayUnlock),
      F("function VarArrayRef(const A: Variant): Variant;", NVarArrayRef),
      F("function VarArrayGet(const A: Variant; Indices: array of Int32): Variant;", NVarArrayGet),
      P_("procedure VarArraySet(var A: Variant; const Value: Variant; Indices: array of Int32);", NVarArraySet),
  };
  static_assert(std::size(rows) == 41);
  return rows;
}
#undef F
#undef P_

// The header without its leading keyword and final ";".
std::string Header(const std::string& text) {
  // Turns "function VarIsNull(const V: Variant): EvalBool;" into "VarIsNull(const V: Variant):
  // EvalBool". Semicolons between parameters stay, as only the last character is tested. In a text
  // without a space, find returns npos, npos + 1 wraps to 0, and the text is kept from its start.
  std::string s = text.substr(text.find(' ') + 1);
  if (!s.empty() && s.back() == ';') s.pop_back();
  return s;
}

TUnitRows MakeRows() {
  // The types come first because the routine headers below name them. The whole unit has 4 + 27 +
  // 41 = 72 rows.
  TUnitRows rows{
      ConstRow(EUnitRowKind::ConstVariantEmpty, "Unassigned", 0),
      BaseTypeCopyRow("HRESULT", ltInt32),
      BaseTypeCopyRow("TVarType", ltUInt16),
      TypeRow("TVariantRelationship", "(vrEqual, vrLessThan, vrGreaterThan, vrNotEqual)"),
  };
  // begin and end come from two separate calls, which is valid because both spans view the same
  // static array.
  rows.insert(rows.end(), std::begin(VariantConstants()), std::end(VariantConstants()));
  for (const TUnitRow& r : VariantRoutines()) {
    rows.push_back(r);
    // Changes only the copy just added, so VariantsRoutineRows still returns the full headers.
    rows.back().Text = Header(r.Text);
  }
  return rows;
}

}  // namespace

std::span<const TUnitRow> VariantsConstantRows() { return VariantConstants(); }
std::span<const TUnitRow> VariantsRoutineRows() { return VariantRoutines(); }

const TUnitRows& VariantsUnitRows() {
  // Each call returns the same table, so registering the unit on a further compiler builds no new
  // rows.
  static const TUnitRows rows = MakeRows();
  return rows;
}

void REGISTER_VARIANTS(TZaroCompiler& C) { RegisterUnitRows(C, VariantsUnitRows()); }

}  // namespace vantrel
