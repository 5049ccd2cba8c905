// Type sections and var/const sections parsed through the host's text
// registrations of a compiler.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "script_compiler_util.h"
#include <vector>

#include "engine/base/exceptions.h"
#include "engine/compiler/compiler.h"
#include "engine/types/label_type.h"
#include "engine/types/ordinal_types.h"
#include "engine/types/pointer_type.h"
#include "engine/types/record_types.h"
#include "engine/types/string_types.h"
#include "engine/types/types_unit.h"
#include "engine/types/variables.h"

namespace vantrel {
namespace {

// SetUp gives each test a new compiler over an empty source, so the only user declarations in C
// are those a test registers as text. The tests of whole scripts build compilers of their own and
// leave C alone.
class ParseDeclTypes : public ::testing::Test {
 protected:
  void SetUp() override {
    InitTypesUnit();
    C = std::make_unique<TZaroCompiler>(new TZaroTokenizerString("", "main.p"), true);
  }
  // Returns an empty string when the type is accepted. An accepted type stays registered in C, so
  // a later call in the same test needs another name unless the clash is what it tests.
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

// A plain alias shares the type id of Int32. The "type Int32" form gets a new id, so it is a
// distinct type, yet its base type is still ltInt32.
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
  // The Double is aligned to 8 bytes, so 7 bytes of padding follow a: 1 + 7 + 8 = 16. The packed
  // record below has no padding and takes 1 + 8 = 9.
  EXPECT_EQ(r->GetSize(), 16);
  auto* p = dynamic_cast<TZaroType_Record*>(C->AddGlobalType("packed record a: UInt8; b: Double; end", "RP"));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->GetSize(), 9);
  auto* e = dynamic_cast<TZaroType_Enum*>(C->AddGlobalType("(ea = 1, eb = 5)", "E"));
  ASSERT_NE(e, nullptr);
  // The range runs from the lowest to the highest element, though no element has the values 2 to
  // 4.
  EXPECT_EQ(e->Range().Lo, 1);
  EXPECT_EQ(e->Range().Hi, 5);
  // Elements of an enum are also globals of their own, readable by name without the type.
  TZaroGlobalVar* eb = C->GetGlobalVar("eb");
  ASSERT_NE(eb, nullptr);
  EXPECT_EQ(eb->GetAsInt(), 5);
  auto* s = dynamic_cast<TZaroType_SubRange*>(C->AddGlobalType("2..9", "S"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Range().Lo, 2);
  EXPECT_EQ(s->Range().Hi, 9);
  // S must be registered before this line, since the text refers to it by name.
  EXPECT_NE(C->AddGlobalType("set of S", "SS"), nullptr);
  EXPECT_NE(C->AddGlobalType("array[1..4] of Int32", "AR"), nullptr);
  // Four elements of 4 bytes each.
  EXPECT_EQ(C->GetGlobalType("AR")->GetSize(), 16);
  EXPECT_NE(C->AddGlobalType("array of Int32", "DA"), nullptr);
  auto* sh = dynamic_cast<TZaroType_ShortString*>(C->AddGlobalType("AnsiString[20]", "SH"));
  ASSERT_NE(sh, nullptr);
}

TEST_F(ParseDeclTypes, Errors) {
  // A pointer may name a type that comes later, but nothing can follow in a single registration,
  // so the open name is an error at once.
  EXPECT_NE(ErrorOf("^Nope", "P").find("Forwarded declaration \"Nope\" not resolved"), std::string::npos);
  EXPECT_NE(ErrorOf("Int32[4]", "X1").find("Out of type range"), std::string::npos);
  EXPECT_NE(ErrorOf("AnsiString[256]", "X2").find("Expression is not a valid range"), std::string::npos);
  // This first registration has to succeed for the next one to be a duplicate.
  C->AddGlobalType("Int32", "Dup");
  EXPECT_NE(ErrorOf("Int32", "Dup").find("Duplicate declaration \"Dup\""), std::string::npos);
}

TEST_F(ParseDeclTypes, VariablesFromText) {
  TZaroGlobalVar* y = C->AddGlobalVar("Int32", "7", "Y");
  ASSERT_NE(y, nullptr);
  EXPECT_EQ(y->GetAsInt(), 7);
  // An empty value text leaves the variable at zero.
  TZaroGlobalVar* z = C->AddGlobalVar("Int32", "", "Z");
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(z->GetAsInt(), 0);
  int32_t host = 3;
  TZaroGlobalVar* h = C->AddGlobalVar("Int32", &host, "H");
  ASSERT_NE(h, nullptr);
  // The variable uses the host's storage directly and copies nothing, so the host's variable must
  // outlive any script use of H.
  EXPECT_EQ(h->Ptr(), &host);
  EXPECT_EQ(C->GetGlobalVar("H"), h);
}


// Whole scripts: the compile error ("" for none).
std::string ScriptError(TZaroCompiler& C) {
  try {
    C.Compile(false);
  } catch (const zrException& e) {
    return e.Message();
  }
  return "";
}

// A pointer in a type section may name a record declared after it, whereas a var section needs a
// type that is already known. Enum elements share the scope around the type, so x clashes with the
// variable x until SCOPEDENUMS keeps them apart.
TEST_F(ParseDeclTypes, SectionsInScripts) {
  struct Case {
    const char* Source;
    const char* Message;  // "" when the script compiles
  } cases[] = {
      {"type P = ^R; R = record x: Int32; end;\nbegin\nend.", ""},
      {"var q: ^Nope;\nbegin\nend.", "Type expected"},
      {"type P = ^Nope;\nbegin\nend.", "Forwarded declaration \"Nope\" not resolved at line 1, column 10"},
      {"var x: Int32;\ntype E = (x);\nbegin\nend.", "Duplicate declaration \"x\""},
      {"{$SCOPEDENUMS ON}\nvar x: Int32;\ntype E = (x);\nbegin\nend.", ""},
      {"var v: Int32;\ntype E = (a = v);\nbegin\nend.", "Expression expected1"},
      {"type R1 = record x: Int32; end; U = union(R1) y: Int32; end;\nbegin\nend.",
       "Cannot find parent declaration"},
      {"var a, b := 1;\nbegin\nend.", "Runtime default value can only be assigned to one variable"},
      {"procedure P;\nbegin\nend;\nvar z := P();\nbegin\nend.", "Target cannot be assigned to"},
      {"const C: Int32 = 1;\nvar C: Int32;\nbegin\nend.", "Duplicate declaration \"C\""},
  };
  for (const Case& c : cases) {
    auto comp = NewScriptCompiler(c.Source, "t.p");
    std::string e = ScriptError(*comp);
    // An empty Message needs its own comparison: find with an empty string matches at position 0
    // of any text, so every error would pass.
    if (*c.Message == 0)
      EXPECT_EQ(e, "") << c.Source;
    else
      EXPECT_NE(e.find(c.Message), std::string::npos) << c.Source << "\n  got: " << e;
  }
}

TEST_F(ParseDeclTypes, DeclarationsInScripts) {
  auto comp = NewScriptCompiler(
      "{$BOOLEVAL ON}\ntype P = ^R; R = record x: Int32; end;\n"
      "R1 = record a: Int32; end; R2 = record(R1) b: Int32; end;\n"
      "const C = 1 + 2;\nconst B = (1 = 1) and (2 = 3);\nvar v := 1.5;\nbegin\nend.",
      "t.p");
  ASSERT_EQ(ScriptError(*comp), "");
  auto* p = dynamic_cast<TZaroType_Pointer*>(comp->GetGlobalType("P"));
  ASSERT_NE(p, nullptr);
  // The pointer must lead to the very type object registered as R, which shows that the forward
  // name was resolved.
  EXPECT_EQ(p->PType, comp->GetGlobalType("R"));
  auto* r2 = dynamic_cast<TZaroType_Record*>(comp->GetGlobalType("R2"));
  ASSERT_NE(r2, nullptr);
  // R2 holds the parent's 4 bytes followed by its own 4.
  EXPECT_EQ(r2->GetSize(), 8);
  TZaroGlobalVar* c = comp->GetGlobalVar("C");
  ASSERT_NE(c, nullptr);
  EXPECT_TRUE(c->GetReadable());
  EXPECT_FALSE(c->GetWriteable());
  EXPECT_EQ(c->GetAsInt(), 3);
  TZaroGlobalVar* b = comp->GetGlobalVar("B");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->GetReadable());
  // (1 = 1) and (2 = 3) is false, which reads as 0.
  EXPECT_EQ(b->GetAsInt(), 0);
  TZaroGlobalVar* v = comp->GetGlobalVar("v");
  ASSERT_NE(v, nullptr);
  ASSERT_NE(v->VarType, nullptr);
  // Without a declared type the variable takes that of its value, and 1.5 counts as ltExtended.
  EXPECT_EQ(v->VarType->BaseType(), ltExtended);
  EXPECT_TRUE(v->GetWriteable());
}

// The handler is asked for one name at a time, in source order and in lower case. Its false for
// "b" ends the clause, so C is never asked for.
TEST_F(ParseDeclTypes, UsesClauseStopsAtTheFirstRefusal) {
  auto comp = NewScriptCompiler("uses A, B, C;\nbegin\nend.", "t.p");
  std::vector<std::string> seen;
  comp->OnHandleUses = [&](TZaroCompiler*, const std::string& Name) {
    seen.push_back(Name);
    return Name != "b";
  };
  // The error text is dropped, because only the names the handler saw matter here.
  ScriptError(*comp);
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ParseDeclTypes, LabelsAreVariablesOfTheLabelType) {
  auto make = [](const char* Src) {
    auto c = NewScriptCompiler(Src, "t.p");
    return c;
  };
  auto ok = make("label L1, L2;\nbegin\nend.");
  ASSERT_EQ(ScriptError(*ok), "");
  TZaroGlobalVar* l2 = ok->GetGlobalVar("L2");
  ASSERT_NE(l2, nullptr);
  // A label is an ordinary global whose type is the built-in "!label", so a second L1 meets the
  // same duplicate check as other declarations.
  EXPECT_EQ(l2->VarType, ok->GetGlobalType("!label"));
  auto dup = make("label L1, L1;\nbegin\nend.");
  EXPECT_NE(ScriptError(*dup).find("Duplicate declaration \"L1\""), std::string::npos);
}

}  // namespace
}  // namespace vantrel
