// The to-string natives with a precision and decimals, and the rows of the
// to-string family.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "engine/compiler/to_string_natives.h"
#include "engine/eval/to_string.h"
#include "rtl/extended.h"
#include "rtl/strings.h"

namespace vantrel {
namespace {

// Calls a native directly with an array of argument addresses: the Extended as its stored bytes,
// then the two integers. The result slot starts out holding "old", so a native that appended to it
// or left it untouched would fail the comparison.
std::string Text(TZaroImportedFunc f, Extended value, int32_t l, int32_t r) {
  unsigned char v[kExtendedSize];
  StoreExtended(v, value);
  void* params[] = {v, &l, &r};
  AnsiString result("old");
  f(params, result.Slot());
  return result.ToStdString();
}

TEST(ToStringNatives, FixedAndNumberForms) {
  EXPECT_EQ(Text(_ZaroToString_Extended2, 3.14159L, 10, 2), "3.14");
  EXPECT_EQ(Text(_ZaroToString_Extended3, 1234567.5L, 10, 1), "1,234,567.5");
  EXPECT_EQ(Text(_ZaroToString_Extended3, -1234.5L, 10, 2), "-1,234.50");
  EXPECT_EQ(Text(_ZaroToString_Extended2, 1234567.5L, 10, 1), "1234567.5");
  // The tie 2.5 goes up to 3; rounding half to even would give 2.
  EXPECT_EQ(Text(_ZaroToString_Extended2, 2.5L, 0, 0), "3");  // the defaults L = R = 0
  // 1e20 has 21 integer digits against a precision of 10, and the exponent form comes back without
  // the two decimals.
  EXPECT_EQ(Text(_ZaroToString_Extended2, 1e20L, 10, 2), "1E20");
  // A value only the 80-bit format holds.
  EXPECT_EQ(Text(_ZaroToString_Extended2, 1.0L + 0x1p-55L, 18, 18), "1.000000000000000030");
}

TEST(ToStringNatives, TheLocaleDoesNotChangeTheText) {
  // setlocale returns null when this locale is not installed; the expectations then run under the
  // current one. German formatting would swap the comma and the point.
  const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  EXPECT_EQ(Text(_ZaroToString_Extended3, 1234567.5L, 10, 1), "1,234,567.5");
  EXPECT_EQ(Text(_ZaroToString_Extended2, 0.5L, 10, 2), "0.50");
  // The locale belongs to the whole process, so a changed one would carry over into later tests.
  if (set) std::setlocale(LC_ALL, "C");
}

TEST(ToStringNatives, WideTextReachesUtf8WhateverTheLocale) {
  const char* set = std::setlocale(LC_ALL, "de_DE.UTF-8");
  char16_t euro = u'\u20AC';
  void* p1[] = {&euro};
  AnsiString a;
  _ZaroToString_WideChar(p1, a.Slot());
  EXPECT_EQ(a.ToStdString(), "\xE2\x82\xAC");
  UnicodeString w(u"\u20AC");
  // Both wide string natives take the address of the string's slot, so they can share this array.
  void* p2[] = {w.Slot()};
  _ZaroToString_WideString(p2, a.Slot());
  EXPECT_EQ(a.ToStdString(), "\xE2\x82\xAC");
  _ZaroToString_UnicodeString(p2, a.Slot());
  EXPECT_EQ(a.ToStdString(), "\xE2\x82\xAC");
  if (set) std::setlocale(LC_ALL, "C");
}

TEST(ToStringNatives, RowsNameTheSharedRoutines) {
  const auto rows = ToStringNativeRows();
  ASSERT_EQ(rows.size(), 6u);
  for (const auto& row : rows) {
    EXPECT_EQ(row.Proc, nullptr) << row.Decl;
    EXPECT_NE(row.Func, nullptr) << row.Decl;
  }
  // Callers may index these rows, so their order is checked as well as their contents.
  EXPECT_EQ(rows[0].Func, &_ZaroToString_Int64);
  EXPECT_EQ(rows[1].Func, &_ZaroToString_UInt64);
  EXPECT_EQ(rows[2].Func, &_ZaroToString_Extended);
  EXPECT_EQ(rows[5].Func, &_ZaroToString_Currency);
  EXPECT_STREQ(rows[3].Decl, "FloatToStr(f:Extended;L,R:Longint=0):string;overload");
}

TEST(ToStringNatives, UnknownGivesAPlaceholderForAnyArgument) {
  int64_t value = 42;
  void* params[] = {&value};
  AnsiString result;
  _ZaroToString_Unknown(params, result.Slot());
  EXPECT_EQ(result.ToStdString(), "*UNKNOWN*");
}

}  // namespace
}  // namespace vantrel
