// The string kinds: constants from text in both forms, text and bounds,
// folded indexing with copy on write, short strings with their capacity.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/base/exceptions.h"
#include "engine/types/compiler_base.h"
#include "engine/types/string_types.h"
#include "engine/types/types_unit.h"
#include "value_types_test_util.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"

namespace vantrel {
namespace {

using valuetypestest::MessageOf;
using StrCompiler = valuetypestest::ValueTypesCompiler;

// Drives the string types through the compiler's table and through short strings of chosen
// capacity, checking what their constants hold. Text goes in as UTF-8 or UTF-16, is stored in the
// form of the target type and is then read back through the views or folded by EvalConst. Most
// values sit in GV holders because the calls that make them hand over ownership; these locals are
// gone before the fixture's compiler is. The types unit is set up once for the suite, before the
// first compiler is built.
class Strings : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { InitTypesUnit(); }
  StrCompiler C;
  using GV = std::unique_ptr<TZaroGlobalVar>;
  // Goes through the type's own text conversion, so Int(3) parses "3" into an Int32 variable. The
  // caller owns the result.
  GV Int(int64_t V) { return GV(C.T(ltInt32)->NewGlobalVarStr(std::to_string(V), "", nullptr)); }
};

TEST_F(Strings, DisplayNamesAndBounds) {
  EXPECT_EQ(C.T(ltAnsiString)->GetAsString(), "AnsiString");
  EXPECT_EQ(C.T(ltWideString)->GetAsString(), "WideString");
  EXPECT_EQ(C.T(ltUnicodeString)->GetAsString(), "UnicodeString");
  EXPECT_EQ(C.T(ltShortString)->GetAsString(), "ShortString[255]");
  EXPECT_EQ(C.T(ltShortString)->GetSize(), 256);
  auto* s10 = C.Own(new TZaroType_ShortString(&C, 10, "", nullptr));
  EXPECT_EQ(s10->GetAsString(), "ShortString[10]");
  // One length byte in front of the characters: capacity 10 gives 11 bytes, and the default 255
  // gives 256.
  EXPECT_EQ(s10->GetSize(), 11);
  EXPECT_EQ(s10->VarLo()->GetAsInt(), 1);
  EXPECT_EQ(s10->VarHi()->GetAsInt(), 10);
  EXPECT_EQ(s10->VarHi()->VarType->BaseType(), ltUInt8);

  TZaroType* a = C.T(ltAnsiString);
  GV empty(a->NewGlobalVarStr(std::string_view(""), "", nullptr));
  GV abc(a->NewGlobalVarStr(std::string_view("abc"), "", nullptr));
  EXPECT_EQ(a->VarLo()->GetAsInt(), 1);
  // A long string has no fixed upper bound, so without a value there is no constant to return.
  // Given a value, the bound is its length, which makes an empty string run from 1 to 0.
  EXPECT_EQ(a->VarHi(), nullptr);
  EXPECT_EQ(a->VarHi(empty->Ptr())->GetAsInt(), 0);
  EXPECT_EQ(a->VarHi(abc->Ptr())->GetAsInt(), 3);
}

TEST_F(Strings, ConstantsFromTextInBothForms) {
  // Expected forms made with iconv: "Grüße" in UTF-16LE is
  // 47 00 72 00 fc 00 df 00 65 00.
  const std::u16string utf16 = {0x47, 0x72, 0xfc, 0xdf, 0x65};
  // The literal is split before the last letter because a hex escape takes each hex digit that
  // follows: joined, the "e" would become part of \x9f.
  const std::string utf8 = "Gr\xc3\xbc\xc3\x9f" "e";
  for (EZaroBaseType b : {ltWideString, ltUnicodeString}) {
    GV v(C.T(b)->NewGlobalVarStr(std::string_view(utf8), "", nullptr));
    EXPECT_EQ(std::u16string(UStrView(v->Ptr())), utf16);
  }
  GV a(C.T(ltAnsiString)->NewGlobalVarStr(std::u16string_view(utf16), "", nullptr));
  EXPECT_EQ(std::string(AStrView(a->Ptr())), utf8);
  GV u(C.T(ltUnicodeString)->NewGlobalVarStr(std::string_view("ab"), "", nullptr));
  EXPECT_EQ(C.T(ltUnicodeString)->VarToString(u->Ptr()), "\"ab\"");
}

TEST_F(Strings, FoldedIndexing) {
  TZaroType* a = C.T(ltAnsiString);
  GV s(a->NewGlobalVarStr(std::string_view("abc"), "", nullptr));
  s->SetConstant(true);
  EZaroEvalFlags chk{lefConstRangeCheck};
  struct Case {
    int64_t Index;
    const char* Message;
    char Char;
  } cases[] = {
      {1, "", 'a'},
      {3, "", 'c'},
      {0, "Index out of range (index:0, low:1, high:3)", 0},
      {4, "Index out of range (index:4, low:1, high:3)", 0},
  };
  // A Char of 0 marks the rows that must fail. There EvalConst raises before reset runs, so r
  // stays empty and is not read.
  for (const Case& c : cases) {
    GV ix = Int(c.Index);
    GV r;
    EXPECT_EQ(MessageOf([&] { r.reset(a->EvalConst(op_Index, s.get(), ix.get(), chk)); }), c.Message) << c.Index;
    if (c.Char) {
      ASSERT_TRUE(r);
      EXPECT_EQ(*static_cast<char*>(r->Ptr()), c.Char);
    }
  }
  // Writing through an index on a shared block leaves the other holder alone.
  GV other(a->NewGlobalVarP(nullptr, "", nullptr));
  // Both variables now hold the same block, which is what makes the write below a test of copy on
  // write.
  AStrAssign(other->Ptr(), s->Ptr());
  GV one = Int(1);
  // lefAssigning makes s take a block of its own before the result is pointed at its first
  // character. Without that step the write would show in the other variable too, as "Xbc".
  GV w(a->EvalConst(op_Index, s.get(), one.get(), EZaroEvalFlags{lefAssigning}));
  *static_cast<char*>(w->Ptr()) = 'X';
  EXPECT_EQ(AStrView(s->Ptr()), "Xbc");
  EXPECT_EQ(AStrView(other->Ptr()), "abc");
  // UTF-16 strings index code units.
  GV u(C.T(ltUnicodeString)->NewGlobalVarStr(std::string_view("xyz"), "", nullptr));
  // Indexes start at 1 for UTF-16 strings too, so 2 in "xyz" is the y.
  GV two = Int(2);
  GV ch(C.T(ltUnicodeString)->EvalConst(op_Index, u.get(), two.get(), chk));
  EXPECT_EQ(*static_cast<char16_t*>(ch->Ptr()), u'y');
}

TEST_F(Strings, ShortStrings) {
  auto* s10 = C.Own(new TZaroType_ShortString(&C, 10, "", nullptr));
  // Twelve characters into capacity 10: the text is cut without an error.
  GV twelve(s10->NewGlobalVarStr(std::string_view("abcdefghijkl"), "", nullptr));
  EXPECT_EQ(SStrView(twelve->Ptr()), "abcdefghij");
  GV ten(s10->NewGlobalVarStr(std::string_view("0123456789"), "", nullptr));
  EXPECT_EQ(SStrView(ten->Ptr()), "0123456789");
  EXPECT_EQ(s10->VarToString(ten->Ptr()), "\"0123456789\"");
  // Ten "é" are 20 bytes in UTF-8: whole characters up to 10 bytes, nothing
  // past the block (ASan).
  std::u16string e10(10, u'\u00e9');
  GV wide(s10->NewGlobalVarStr(std::u16string_view(e10), "", nullptr));
  // The length counts bytes, not characters: five "é" at two bytes each fill the capacity of 10.
  EXPECT_EQ(SStrLength(wide->Ptr()), 10);
  EXPECT_EQ(SStrView(wide->Ptr()), "\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");

  // Constant index 10 and 11 with the check.
  ten->SetConstant(true);
  GV i10 = Int(10), i11 = Int(11);
  GV c10(s10->EvalConst(op_Index, ten.get(), i10.get(), EZaroEvalFlags{lefConstRangeCheck}));
  EXPECT_EQ(*static_cast<char*>(c10->Ptr()), '9');
  // The delete matters only if no error comes; it then frees the result instead of leaking it.
  EXPECT_EQ(MessageOf([&] { delete s10->EvalConst(op_Index, ten.get(), i11.get(), EZaroEvalFlags{lefConstRangeCheck}); }),
            "Index out of range (index:11, low:1, high:10)");

  // Capacity 20 holding 15 assigned to capacity 10 keeps the first 10.
  auto* s20 = C.Own(new TZaroType_ShortString(&C, 20, "", nullptr));
  GV fifteen(s20->NewGlobalVarStr(std::string_view("ABCDEFGHIJKLMNO"), "", nullptr));
  GV dst(s10->NewGlobalVar("", nullptr));
  dst->SetWriteable(true);
  // An assignment returns its target and no new object, so the result must not go into a second
  // holder: dst would be freed twice.
  EXPECT_EQ(s10->EvalConst(op_Assign, dst.get(), fifteen.get(), {}), dst.get());
  EXPECT_EQ(SStrView(dst->Ptr()), "ABCDEFGHIJ");
  // A short string keeps its characters in the variable itself, so there is no shared block to
  // separate and the call is refused.
  EXPECT_EQ(MessageOf([&] { s10->VarUnique(dst->Ptr()); }), "It's impossible!");
}

// Plain pointers instead of GV holders: the cache gives the same object to each caller, so none of
// them may free it. Text and type together form the key, as the same "abc" in another string type
// gives another constant.
TEST_F(Strings, CachedConstants) {
  TZaroGlobalVar* a1 = C.GetCachedConstant("abc", ltAnsiString);
  TZaroGlobalVar* a2 = C.GetCachedConstant("abc", ltAnsiString);
  TZaroGlobalVar* u = C.GetCachedConstant("abc", ltUnicodeString);
  EXPECT_EQ(a1, a2);
  EXPECT_NE(a1, u);
}

}  // namespace
}  // namespace vantrel
