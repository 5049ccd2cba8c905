// Small builders for the Variant tests: each returns an owning holder.
#pragma once

#include <cstdint>
#include <string>

#include "rtl/convert.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace vantrel::testing_variants {

// Gives the Variant tests values to work on and a way to read results. A builder starts from an
// empty ScopedVariant, fills it through get() and returns the holder by value, so ownership passes
// to the test. Describe goes the other way, turning a Variant into its type name and value, so one
// string comparison checks both.
inline ScopedVariant VEmpty() { return ScopedVariant(); }
inline ScopedVariant VNull() {
  ScopedVariant v;
  VarSetNull(v.get());
  return v;
}
inline ScopedVariant VInt(int32_t x) {
  ScopedVariant v;
  VarFromInt32(v.get(), x);
  return v;
}
inline ScopedVariant VI64(int64_t x) {
  ScopedVariant v;
  VarFromInt64(v.get(), x);
  return v;
}
inline ScopedVariant VU64(uint64_t x) {
  ScopedVariant v;
  VarFromUInt64(v.get(), x);
  return v;
}
inline ScopedVariant VU32(uint32_t x) {
  ScopedVariant v;
  VarFromUInt32(v.get(), x);
  return v;
}
inline ScopedVariant VSgl(float x) {
  ScopedVariant v;
  VarFromSingle(v.get(), x);
  return v;
}
inline ScopedVariant VDbl(double x) {
  ScopedVariant v;
  VarFromDouble(v.get(), x);
  return v;
}
inline ScopedVariant VDate(double x) {
  ScopedVariant v;
  VarFromDate(v.get(), x);
  return v;
}
// Takes the integer that Currency holds, not an amount; Describe prints it after the word "count".
inline ScopedVariant VCur(int64_t count) {
  ScopedVariant v;
  VarFromCurrency(v.get(), Currency{count});
  return v;
}
inline ScopedVariant VBool(bool b) {
  ScopedVariant v;
  VarFromBool(v.get(), b);
  return v;
}
inline ScopedVariant VStr(std::string_view utf8) {
  ScopedVariant v;
  VarFromText(v.get(), utf8);
  return v;
}
inline ScopedVariant VWStr(std::u16string_view text) {
  ScopedVariant v;
  VarFromUtf16(v.get(), text);
  return v;
}
// A Variant of any type code with the value slot's bits (for codes the layer
// does not compute with).
inline ScopedVariant VRaw(uint16_t code, uint64_t bits = 0) {
  // Tag and slot are set directly, so bits must suit code: Describe reads a VarString slot as a
  // string block.
  ScopedVariant v;
  v.get()->VType = code;
  v.get()->VUInt64 = bits;
  return v;
}

// "Integer 5", "String 'ab'", ... for messages and expected results.
inline std::string Describe(const Variant& v) {
  std::string name = VarTypeName(v.VType);
  switch (v.VType) {
    case VarEmpty:
    case VarNull: return name;
    case VarUInt64: return name + " " + UIntToStr(v.VUInt64);
    // Nine significant digits tell any two floats apart, as 17 do for doubles; fewer could give
    // unequal values the same text.
    case VarSingle: return name + " " + FloatToStrGeneral(v.VSingle, 9);
    case VarDouble:
    case VarDate: return name + " " + FloatToStrGeneral(v.VDouble, 17);
    case VarCurrency: return name + " count " + IntToStr(v.VInt64);
    case VarBoolean: return name + (v.VBoolean ? " True" : " False");
    case VarString: return name + " '" + std::string(AStrBlockView(v.VString)) + "'";
    case VarOleStr:
    case VarUString: return name + " '" + Utf16ToUtf8String(UStrBlockView(v.VString)) + "'";
    default:
      // Codes with bits outside VarTypeMask or above VarUInt64 give the name alone; the others
      // print the whole 64-bit slot as signed.
      if ((v.VType & ~VarTypeMask) == 0 && v.VType <= VarUInt64) return name + " " + IntToStr(v.VInt64);
      return name;
  }
}

}  // namespace vantrel::testing_variants
