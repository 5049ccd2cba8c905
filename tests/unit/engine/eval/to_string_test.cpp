// The to-string routines of the base types, called through ZAROTOSTRARR.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/eval/to_string.h"
#include "eval_test_util.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace vantrel::evaltest {
namespace {

// Calls the table's routine for T on the value at P; the result slot starts
// with an old string that the routine must release.
std::string Text(EZaroBaseType t, const void* p) {
  const TZaroImportedFunc f = ZAROTOSTRARR[t];
  EXPECT_NE(f, nullptr) << ZaroTypeToString(t);
  // EXPECT_NE only records a failure and carries on, so a null entry has to leave here before the
  // call through f.
  if (!f) return "";
  // The routine takes an array of addresses, one for each parameter, so the entry is where the
  // value lies and not the value itself.
  void* params[1] = {const_cast<void*>(p)};
  AnsiString result("old value");
  f(params, result.Slot());
  return result.ToStdString();
}

template <typename T>
std::string TextOf(EZaroBaseType t, T v) {
  // v is a by-value parameter, so its address stays valid until Text has returned its own copy of
  // the string.
  return Text(t, &v);
}

TEST(ToString, Integers) {
  EXPECT_EQ(TextOf<int8_t>(ltInt8, -128), "-128");
  EXPECT_EQ(TextOf<uint8_t>(ltUInt8, 255), "255");
  EXPECT_EQ(TextOf<int16_t>(ltInt16, -32768), "-32768");
  EXPECT_EQ(TextOf<uint16_t>(ltUInt16, 65535), "65535");
  EXPECT_EQ(TextOf<int32_t>(ltInt32, INT32_MIN), "-2147483648");
  EXPECT_EQ(TextOf<uint32_t>(ltUInt32, 4294967295u), "4294967295");
  EXPECT_EQ(TextOf<uint64_t>(ltUInt64, ~uint64_t{0}), "18446744073709551615");
  EXPECT_EQ(TextOf<int64_t>(ltInt64, INT64_MIN), "-9223372036854775808");
}

TEST(ToString, Reals) {
  EXPECT_EQ(TextOf(ltDouble, 0.1), "0.1");
  EXPECT_EQ(TextOf(ltDouble, 1e20), "1E20");
  EXPECT_EQ(TextOf(ltDouble, -2.5), "-2.5");
  EXPECT_EQ(TextOf(ltSingle, 0.5f), "0.5");
  EXPECT_EQ(TextOf(ltSingle, 0.1f), "0.100000001490116");  // the Single's own value, 15 digits
  // Extended goes through Text with its raw bytes, because TextOf would pass a C++ variable of the
  // deduced type.
  const Bytes third = X(1.0L / 3.0L);
  EXPECT_EQ(Text(ltExtended, third.data()), "0.333333333333333");
  // A Currency is an Int64 counting ten-thousandths: 12346 reads as 1.2346, and 15000 as 1.5
  // without trailing zeros. INT64_MAX is 922337203685477.5807, which at 15 significant digits
  // rounds up to 922337203685478.
  EXPECT_EQ(TextOf<int64_t>(ltCurrency, 12346), "1.2346");
  EXPECT_EQ(TextOf<int64_t>(ltCurrency, 15000), "1.5");
  EXPECT_EQ(TextOf<int64_t>(ltCurrency, INT64_MAX), "922337203685478");
}

TEST(ToString, BooleansByTruth) {
  EXPECT_EQ(TextOf<uint8_t>(ltBoolean, 1), "True");
  EXPECT_EQ(TextOf<uint8_t>(ltBoolean, 0), "False");
  EXPECT_EQ(TextOf<uint8_t>(ltByteBool, 2), "True");
  // 256 has a zero low byte, so a routine that looked at one byte of the WordBool would answer
  // False.
  EXPECT_EQ(TextOf<uint16_t>(ltWordBool, 256), "True");
  EXPECT_EQ(TextOf<uint16_t>(ltWordBool, 0), "False");
  EXPECT_EQ(TextOf<int32_t>(ltLongBool, -1), "True");
}

TEST(ToString, CharsAndStrings) {
  EXPECT_EQ(TextOf<char>(ltAnsiChar, 'x'), "x");
  EXPECT_EQ(TextOf<char16_t>(ltWideChar, u'\u00E9'), "\xC3\xA9");  // UTF-8, the default code page
  uint8_t sstr[256] = {3, 'a', 'b', 'c'};
  EXPECT_EQ(Text(ltShortString, sstr), "abc");
  // Only the length byte changes; the three letters stay in the buffer and must not show up in the
  // text.
  sstr[0] = 0;
  EXPECT_EQ(Text(ltShortString, sstr), "");

  AnsiString a("shared");
  void* params[1] = {a.Slot()};
  AnsiString result;
  // Called directly, since Text returns a std::string and the identity of the block would be lost.
  ZAROTOSTRARR[ltAnsiString](params, result.Slot());
  EXPECT_EQ(result.Block(), a.Block());  // the reference is shared, not copied
  EXPECT_EQ(a.RefCount(), 2);

  UnicodeString u(u"\u20ACx");
  EXPECT_EQ(Text(ltUnicodeString, u.Slot()), "\xE2\x82\xAC" "x");
  EXPECT_EQ(Text(ltWideString, u.Slot()), "\xE2\x82\xAC" "x");
  void* nil = nullptr;
  // The parameter is the address of a slot holding nil, the form an empty string takes, and not a
  // null parameter.
  EXPECT_EQ(Text(ltAnsiString, &nil), "");
  EXPECT_EQ(Text(ltUnicodeString, &nil), "");
}

TEST(ToString, Pointers) {
  EXPECT_EQ(TextOf<uint64_t>(ltPointer, 4096), "0x1000");
  EXPECT_EQ(TextOf<uint64_t>(ltPointer, 0), "nil");
  EXPECT_EQ(TextOf<uint64_t>(ltPointer, 0xDEADBEEFCAFE), "0xDEADBEEFCAFE");
}

TEST(ToString, Variants) {
  Variant v{};
  EXPECT_EQ(Text(ltVariant, &v), "");  // Empty
  VarFromInt32(&v, -42);
  EXPECT_EQ(Text(ltVariant, &v), "-42");
  VarFromDouble(&v, 0.1);
  EXPECT_EQ(Text(ltVariant, &v), "0.1");
  VarFromText(&v, "abc");
  EXPECT_EQ(Text(ltVariant, &v), "abc");
  // A value without a text gives the name of its type instead of an error.
  VarSetNull(&v);
  EXPECT_EQ(Text(ltVariant, &v), "Null");
  VarClear(&v);
}

TEST(ToString, UnknownIsNotInTheTable) {
  AnsiString result;
  int dummy = 0;
  void* params[1] = {&dummy};
  // The routine is called by name, because its place in the table is null.
  _ZaroToString_Unknown(params, result.Slot());
  EXPECT_EQ(result.ToStdString(), "*UNKNOWN*");
  EXPECT_EQ(ZAROTOSTRARR[ltUnknown], nullptr);
}

}  // namespace
}  // namespace vantrel::evaltest
