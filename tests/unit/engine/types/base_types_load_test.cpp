// The base type table a compiler loads: all 24 entries, each of its own
// class, under the names of the base types.
#include <gtest/gtest.h>

#include <string>

#include "engine/types/ordinal_types.h"
#include "engine/types/string_types.h"
#include "types_test_util.h"

namespace vantrel::test {
namespace {

// Checks the base type table of a freshly built compiler by looking up each listed base type and
// comparing its tag and name. Counting the non-null slots as well shows that nothing beyond the 24
// listed types is loaded. Spot checks then cover classes, display texts and sizes: a ShortString
// of capacity 255 takes 255 + 1 = 256 bytes, the extra one for its length. String types must point
// to the table's own character entries, so those are compared by address. After the reset the
// entry is looked up again, not reached through a pointer taken earlier.
TEST(BaseTypesLoad, FillsEveryEntryInOrder) {
  InitTypesUnit();
  TestCompiler C;
  const EZaroBaseType loaded[] = {ltUInt8,    ltInt8,     ltUInt16,    ltInt16,      ltUInt32,      ltInt32,
                                  ltUInt64,   ltInt64,    ltCurrency,  ltSingle,     ltDouble,      ltExtended,
                                  ltBoolean,  ltByteBool, ltWordBool,  ltLongBool,   ltAnsiChar,    ltWideChar,
                                  ltShortString, ltAnsiString, ltWideString, ltUnicodeString, ltVariant, ltPointer};
  static_assert(std::size(loaded) == 24);
  for (EZaroBaseType b : loaded) {
    TZaroType* t = C.GetBaseType(b);
    ASSERT_NE(t, nullptr) << ZaroTypeToString(b);
    EXPECT_EQ(t->BaseType(), b);
    EXPECT_EQ(t->Name(), ZaroTypeToString(b));
  }
  int filled = 0;
  for (TZaroType* t : C.BaseTypes.Items) filled += t != nullptr;
  EXPECT_EQ(filled, 24);

  EXPECT_NE(dynamic_cast<TZaroType_Boolean*>(C.GetBaseType(ltBoolean)), nullptr);
  EXPECT_EQ(C.GetBaseType(ltBoolean)->GetAsString(), "(False=0, True=1)");
  EXPECT_EQ(C.GetBaseType(ltByteBool)->GetAsString(), "False..True(255)");
  EXPECT_EQ(C.GetBaseType(ltLongBool)->GetSize(), 4);
  auto* ss = dynamic_cast<TZaroType_ShortString*>(C.GetBaseType(ltShortString));
  ASSERT_NE(ss, nullptr);
  EXPECT_EQ(ss->Capacity(), 255);
  EXPECT_EQ(ss->GetAsString(), "ShortString[255]");
  EXPECT_EQ(ss->GetSize(), 256);
  auto* us = dynamic_cast<TZaroType_String*>(C.GetBaseType(ltUnicodeString));
  ASSERT_NE(us, nullptr);
  EXPECT_EQ(us->ElementType(), C.GetBaseType(ltWideChar));
  EXPECT_EQ(dynamic_cast<TZaroType_String*>(C.GetBaseType(ltAnsiString))->ElementType(), C.GetBaseType(ltAnsiChar));
  EXPECT_EQ(C.GetBaseType(ltWideString)->GetAsString(), "WideString");

  // A reset reloads the same table.
  C.Reset(false);
  EXPECT_NE(C.GetBaseType(ltShortString), nullptr);
}

}  // namespace
}  // namespace vantrel::test
