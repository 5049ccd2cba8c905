/*
 * Makes the constants of the built-in scalar types, from literal text or from a native value. The
 * text forms convert first and then mostly hand over to NewGlobalVar, which allocates a variable
 * through NewGlobalVarP and fills its storage. Character codes are written straight to the
 * variable, in the width the type reports at run time. If filling fails, the half-made variable is
 * deleted and the exception goes on, so a caller gets either a finished constant or nothing to
 * free.
 */
#include "engine/types/scalar_types.h"

#include <cstring>
#include <string>
#include <type_traits>

#include "engine/base/exceptions.h"
#include "rtl/charset.h"
#include "rtl/convert.h"
#include "rtl/fpcheck.h"

namespace vantrel {

namespace {

// The value's bytes at the constant's value address, in T's width (an
// Extended takes its 10 bytes).
template <typename T>
void StoreValue(TZaroGlobalVar* AVar, const T& AValue) {
  if (AVar->Ptr() == nullptr) ZaroException("It's impossible!");
  // The byte count cannot come from sizeof for an Extended, which need not be 10.
  if constexpr (std::is_same_v<T, Extended>)
    StoreExtended(AVar->Ptr(), AValue);
  else
    std::memcpy(AVar->Ptr(), &AValue, sizeof(T));
}

template <typename T>
TZaroGlobalVar* NewWithValue(TZaroType* AType, const T& AValue, std::string_view AName, const TDocPos* ADocPos) {
  TZaroGlobalVar* v = AType->NewGlobalVarP(nullptr, AName, ADocPos);
  try {
    StoreValue(v, AValue);
  } catch (...) {
    // Until the return nobody else holds the pointer, so it must be freed here before the
    // exception goes on.
    delete v;
    throw;
  }
  return v;
}

bool IsUnsignedBaseType(EZaroBaseType B) { return B == ltUInt8 || B == ltUInt16 || B == ltUInt32 || B == ltUInt64; }

// "." is the decimal point whatever the locale: the text goes to the
// run-time's locale-free conversion.
Extended FloatFromText(std::u16string_view AStr) { return StrToFloat(Utf16ToUtf8String(AStr)); }

}  // namespace

// ---------------------------------------------------------------------------
// Integers

template <typename T>
TZaroGlobalVar* TZaroType_Integer<T>::NewGlobalVarStr(std::u16string_view AStr, std::string_view AName,
                                                      const TDocPos* ADocPos) {
  std::string text = Utf16ToUtf8String(AStr);
  // The signed and unsigned readers cover different halves of the 64-bit range:
  // 18446744073709551615 fits only the unsigned one. The cast below keeps the low bits, so "300"
  // becomes 44 for an 8-bit type and "200" becomes -56 for int8_t.
  uint64_t bits = IsUnsignedBaseType(BaseType()) ? StrToUInt64(text) : static_cast<uint64_t>(StrToInt64(text));
  return NewGlobalVar(static_cast<T>(bits), AName, ADocPos);
}

template <typename T>
TZaroGlobalVar* TZaroType_Integer<T>::NewGlobalVar(T AValue, std::string_view AName, const TDocPos* ADocPos) {
  return NewWithValue(this, AValue, AName, ADocPos);
}

// ---------------------------------------------------------------------------
// Floats

template <typename T>
TZaroGlobalVar* TZaroType_Float<T>::NewGlobalVarStr(std::u16string_view AStr, std::string_view AName,
                                                    const TDocPos* ADocPos) {
  Extended v = FloatFromText(AStr);
  // Narrowing and scaling run before a variable exists, so an overflow here leaves nothing to
  // free. Currency example: 0.03125 scales to 312.5 and rounds to the even count 312, that is
  // 0.0312.
  if constexpr (std::is_same_v<T, Single>)
    return NewGlobalVar(CheckedToSingle(v), AName, ADocPos);
  else if constexpr (std::is_same_v<T, Double>)
    return NewGlobalVar(CheckedToDouble(v), AName, ADocPos);
  else if constexpr (std::is_same_v<T, Currency>)
    return NewGlobalVar(CurrencyFromScaled(CurrencyScaledExtended(v)), AName, ADocPos);
  else
    return NewGlobalVar(v, AName, ADocPos);
}

template <typename T>
TZaroGlobalVar* TZaroType_Float<T>::NewGlobalVar(T AValue, std::string_view AName, const TDocPos* ADocPos) {
  return NewWithValue(this, AValue, AName, ADocPos);
}

// ---------------------------------------------------------------------------
// Characters

template <typename T>
TZaroGlobalVar* TZaroType_Char<T>::NewGlobalVarStr(std::u16string_view AStr, std::string_view AName,
                                                   const TDocPos* ADocPos) {
  // Length decides before content: "7" is the digit character, and code 7 has to be written "#7".
  // A character that takes two UTF-16 units fails this test and is read as a code.
  if (AStr.size() == 1) {
    if constexpr (std::is_same_v<T, char16_t>)
      return NewGlobalVar(AStr[0], AName, ADocPos);
    else
      return NewGlobalVar(static_cast<char>(WideCharToAnsiChar(AStr[0])), AName, ADocPos);
  }
  std::string text = Utf16ToUtf8String(AStr);
  // The empty test must come first, since front() on an empty string is undefined.
  if (!text.empty() && text.front() == '#') text.erase(0, 1);
  int32_t code;
  try {
    code = StrToInt(text);
  } catch (const Exception&) {
    // Replaces the conversion error with one that names the type. This call must not return,
    // because code has no value on this path.
    ZaroExceptionFmt("Invalid value for type \"%s\"", {GetAsString()});
  }
  TZaroGlobalVar* v = this->NewGlobalVarP(nullptr, AName, ADocPos);
  try {
    // The cast drops the high bits: 321 is stored as 65 in one byte, and 65601 as 65 in two.
    if (GetSize() == 1)
      StoreValue(v, static_cast<uint8_t>(code));
    else
      StoreValue(v, static_cast<uint16_t>(code));
  } catch (...) {
    delete v;
    throw;
  }
  return v;
}

template <typename T>
TZaroGlobalVar* TZaroType_Char<T>::NewGlobalVar(T AValue, std::string_view AName, const TDocPos* ADocPos) {
  return NewWithValue(this, AValue, AName, ADocPos);
}

// The template bodies are visible only in this source file, so each instance the header's classes
// derive from must be listed here, or it fails to link.
template class TZaroType_Integer<uint8_t>;
template class TZaroType_Integer<int8_t>;
template class TZaroType_Integer<uint16_t>;
template class TZaroType_Integer<int16_t>;
template class TZaroType_Integer<uint32_t>;
template class TZaroType_Integer<int32_t>;
template class TZaroType_Integer<uint64_t>;
template class TZaroType_Integer<int64_t>;
template class TZaroType_Float<Single>;
template class TZaroType_Float<Double>;
template class TZaroType_Float<Currency>;
template class TZaroType_Float<Extended>;
template class TZaroType_Char<char>;
template class TZaroType_Char<char16_t>;

// ---------------------------------------------------------------------------
// Variant

TZaroGlobalVar* TZaroType_Variant::NewGlobalVarStr(std::u16string_view AStr, std::string_view AName,
                                                   const TDocPos* ADocPos) {
  Variant v{};
  VarFromUtf16(&v, AStr);
  try {
    TZaroGlobalVar* r = NewGlobalVar(v, AName, ADocPos);
    // The constant holds its own copy by now, so the local variant is released on this path as
    // well as on the failing one.
    VarClear(&v);
    return r;
  } catch (...) {
    VarClear(&v);
    throw;
  }
}

TZaroGlobalVar* TZaroType_Variant::NewGlobalVar(const Variant& AValue, std::string_view AName,
                                                const TDocPos* ADocPos) {
  TZaroGlobalVar* r = NewGlobalVarP(nullptr, AName, ADocPos);
  try {
    if (r->Ptr() == nullptr) ZaroException("It's impossible!");
    // A raw byte copy would leave two variants claiming one string without a second reference
    // being counted.
    VarCopy(r->Ptr(), &AValue);
  } catch (...) {
    delete r;
    throw;
  }
  return r;
}

}  // namespace vantrel
