// Type sections and var/const sections parsed through the host's text
// registrations of a compiler.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/base/exceptions.h"
#include "engine/compiler/compiler.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/pointer_type.h"
#include "engine/types/record_types.h"
#include "engine/types/string_types.h"
#include "engine/types/types_unit.h"
#include "engine/types/variables.h"

namespace vantrel {
namespace {

class ParseDeclTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTypesUnit();
    C = std::make_unique<TZaroCompiler>(new TZaroTokenizerString("", "main.p"), true);
  }
  std::string ErrorOf(const std::string& Typ, const std::string& Name) {
    try {
      C->AddGlobalType(Typ, Name);
    } catch (const zrException& e) {
      return e.Message();
    }
    return "";
  }
  std::unique_ptr<TZaroCompiler> C;
};

TEST_F(ParseDeclTypes, AliasKeepsIdentityAndTypeTypeMakesANewOne) {
  TZaroType* a = C->AddGlobalType("Int32", "A");
  TZaroType* b = C->AddGlobalType("type Int32", "B");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  TZaroType* i = C->GetBaseType(ltInt32);
  EXPECT_EQ(a->TypeId, i->TypeId);
  EXPECT_NE(b->TypeId, i->TypeId);
  EXPECT_EQ(b->BaseType(), ltInt32);
}

TEST_F(ParseDeclTypes, RecordsEnumsSetsArraysAndSubranges) {
  auto* r = dynamic_cast<TZaroType_Record*>(C->AddGlobalType("record a: UInt8; b: Double; end", "R"));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->GetSize(), 16);
  auto* p = dynamic_cast<TZaroType_Record*>(C->AddGlobalType("packed record a: UInt8; b: Double; end", "RP"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetSize(), 9);
  auto* e = dynamic_cast<TZaroType_Enum*>(C->AddGlobalType("(ea = 1, eb = 5)", "E"));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Range().Lo, 1);
  EXPECT_EQ(e->Range().Hi, 5);
  TZaroGlobalVar* eb = C->GetGlobalVar("eb");
  ASSERT_NE(eb, nullptr);
  EXPECT_EQ(eb->GetAsInt(), 5);
  auto* s = dynamic_cast<TZaroType_SubRange*>(C->AddGlobalType("2..9", "S"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Range().Lo, 2);
  EXPECT_EQ(s->Range().Hi, 9);
  EXPECT_NE(C->AddGlobalType("set of S", "SS"), nullptr);
  EXPECT_NE(C->AddGlobalType("array[1..4] of Int32", "AR"), nullptr);
  EXPECT_EQ(C->GetGlobalType("AR")->GetSize(), 16);
  EXPECT_NE(C->AddGlobalType("array of Int32", "DA"), nullptr);
  auto* sh = dynamic_cast<TZaroType_ShortString*>(C->AddGlobalType("AnsiString[20]", "SH"));
  ASSERT_NE(sh, nullptr);
}

TEST_F(ParseDeclTypes, Errors) {
  EXPECT_NE(ErrorOf("^Nope", "P").find("Forwarded declaration \"Nope\" not resolved"), std::string::npos);
  EXPECT_NE(ErrorOf("Int32[4]", "X1").find("Out of type range"), std::string::npos);
  EXPECT_NE(ErrorOf("AnsiString[256]", "X2").find("Expression is not a valid range"), std::string::npos);
  C->AddGlobalType("Int32", "Dup");
  EXPECT_NE(ErrorOf("Int32", "Dup").find("Duplicate declaration \"Dup\""), std::string::npos);
}

TEST_F(ParseDeclTypes, VariablesFromText) {
  TZaroGlobalVar* y = C->AddGlobalVar("Int32", "7", "Y");
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->GetAsInt(), 7);
  TZaroGlobalVar* z = C->AddGlobalVar("Int32", "", "Z");
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->GetAsInt(), 0);
  int32_t host = 3;
  TZaroGlobalVar* h = C->AddGlobalVar("Int32", &host, "H");
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->Ptr(), &host);
  EXPECT_EQ(C->GetGlobalVar("H"), h);
}

}  // namespace
}  // namespace vantrel
