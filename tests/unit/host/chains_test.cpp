#include "host/chains.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vantrel {
namespace {

constexpr std::string_view kExceptionTypeText =
    "(EAbort=0,EAbstractError,EAccessViolation,EArgumentException,EArgumentOutOfRangeException,EAssertionFailed,"
    "EBusError,EControlC,EConvertError,EDivByZero,EExternal,EExternalException,EFormatError,EHeapMemoryError,"
    "EInOutError,EInterror,EIntfCastError,EIntOverflow,EInvalidCast,EInvalidContainer,EInvalidInsert,EInvalidOp,"
    "EInvalidPointer,EMathError,ENoConstructException,ENoThreadSupport,ENotImplemented,ENoWideStringSupport,"
    "EObjectCheck,EOSError,EOutOfMemory,EOverflow,EPackageError,EPrivilege,EPropReadOnly,EPropWriteOnly,ERangeError,"
    "ESafecallException,EStackOverflow,EUnderflow,EVariantError,zrException,EZeroDivide,EDatabaseError,EUpdateError)";

TEST(ChainsUnit, ExceptionTypeText) { EXPECT_EQ(ExceptionTypeText(), kExceptionTypeText); }

TEST(ChainsUnit, ValueTypesAndSizes) {
  const std::pair<std::string_view, std::size_t> expected[] = {
      {"Boolean", 1}, {"ByteBool", 1}, {"WordBool", 2}, {"LongBool", 4}, {"Char", 1},    {"Int8", 1},
      {"Int16", 2},   {"Int32", 4},    {"Int64", 8},    {"UInt8", 1},    {"UInt16", 2},  {"UInt32", 4},
      {"UInt64", 8},  {"Single", 4},   {"Double", 8},   {"Extended", 10}, {"Currency", 8}, {"String", 0}};
  const auto types = ChainValueTypes();
  ASSERT_EQ(types.size(), std::size(expected));
  for (std::size_t i = 0; i < types.size(); ++i) {
    EXPECT_EQ(types[i].TypeName, expected[i].first);
    EXPECT_EQ(types[i].Size, expected[i].second) << expected[i].first;
  }
  EXPECT_EQ(types[5].ReadName, "ReadShortInt");
  EXPECT_EQ(types[7].ReadName, "ReadLongint");
  EXPECT_EQ(types[12].ReadName, "ReadLargeWord");
}

TEST(ChainsUnit, DeclarationsInRegistrationOrder) {
  const auto decls = ChainDeclarations();
  ASSERT_EQ(decls.size(), 1u + 1 + 1 + 18 * 3 + 3 + 1 + 1 + 7);
  EXPECT_EQ(decls[0].DeclKind, TChainDeclaration::Class);
  EXPECT_EQ(decls[0].Name, "TChain");
  EXPECT_EQ(decls[0].Text, "Pointer");
  EXPECT_EQ(decls[1].Text, "TChain.Run(FileName:String);");
  EXPECT_EQ(decls[2].Text, "TChain.Store(Name:String;Val:Pointer;Size:Longint); overload;");
  EXPECT_EQ(decls[3].Text, "TChain.Store(Name:String;Val:Boolean); overload;");
  EXPECT_EQ(decls[20].Text, "TChain.Store(Name:String;Val:String); overload;");
  EXPECT_EQ(decls[21].Text, "TChain.Retrieve(Name:String;Var Val:Boolean); overload;");
  EXPECT_EQ(decls[38].Text, "TChain.Retrieve(Name:String;Var Val:String); overload;");
  EXPECT_EQ(decls[39].Text, "TChain.ReadBoolean(Name:String):Boolean");
  EXPECT_EQ(decls[39].DeclKind, TChainDeclaration::Function);
  EXPECT_EQ(decls[44].Text, "TChain.ReadShortInt(Name:String):Int8");
  EXPECT_EQ(decls[51].Text, "TChain.ReadLargeWord(Name:String):UInt64");
  EXPECT_EQ(decls[56].Text, "TChain.ReadString(Name:String):String");
  EXPECT_EQ(decls[57].Text, "TChain.VarExists(Name:String):Boolean;");
  EXPECT_EQ(decls[58].Text, "TChain.Release(Name:String);");
  EXPECT_EQ(decls[59].Text, "TChain.Clear;");
  EXPECT_EQ(decls[60].DeclKind, TChainDeclaration::Type);
  EXPECT_EQ(decls[60].Name, "ExceptionType");
  EXPECT_EQ(decls[60].Text, kExceptionTypeText);
  EXPECT_EQ(decls[61].Name, "TException");
  EXPECT_EQ(decls[62].Text, "TException.Message:String;");
  EXPECT_EQ(decls[65].Text, "TException.ExceptionType:ExceptionType;");
  EXPECT_EQ(decls.back().Text, "TException.Column:Longint;");
}

TEST(ChainsUnit, TypedReadsCopyAtMostTheStoredBytes) {
  TZaroChainStore store;
  const int32_t x = 0x04030201;
  store.ChainSet("p", 3, &x);  // three bytes kept
  int32_t r = -1;
  ChainReadValue(store, "p", &r, sizeof r);
  EXPECT_EQ(r, 197121);

  // A missing name reads as zeros, at every size.
  unsigned char buf[10];
  std::memset(buf, 0xAA, sizeof buf);
  ChainReadValue(store, "none", buf, sizeof buf);
  for (unsigned char b : buf) EXPECT_EQ(b, 0);

  // Extended: 10 bytes stored and read back.
  long double e = 1.5L, back = 0;
  store.ChainSet("e", 10, &e);
  ChainReadValue(store, "e", &back, 10);
  EXPECT_EQ(back, 1.5L);

  // The bytes are reinterpreted without a type check.
  const int32_t bits = 1065353216;
  store.ChainSet("f", 4, &bits);
  float f = 0;
  ChainReadValue(store, "f", &f, sizeof f);
  EXPECT_EQ(f, 1.0f);

  // A longer stored value gives its first bytes; an empty one gives zeros.
  const int64_t big = 0x1122334455667788;
  store.ChainSet("big", 8, &big);
  uint16_t w = 0;
  ChainReadValue(store, "big", &w, sizeof w);
  EXPECT_EQ(w, 0x7788);
  store.ChainSet("empty", std::string_view());
  int32_t z = 7;
  ChainReadValue(store, "empty", &z, sizeof z);
  EXPECT_EQ(z, 0);

  // Names are exact and cut to 50 characters.
  const std::string longName(51, 'n');
  const uint8_t one = 1;
  store.ChainSet(longName, 1, &one);
  uint8_t b = 0;
  ChainReadValue(store, longName.substr(0, 50), &b, 1);
  EXPECT_EQ(b, 1);
  b = 0;
  ChainReadValue(store, longName, &b, 1);
  EXPECT_EQ(b, 1);
  ChainReadValue(store, "P", &r, sizeof r);
  EXPECT_EQ(r, 0);
}

}  // namespace
}  // namespace vantrel
