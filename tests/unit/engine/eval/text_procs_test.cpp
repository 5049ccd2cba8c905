// String and char procedures: comparisons in every pair of kinds,
// concatenation, assignment (with the maximum-length form), their Variant
// cells, temporaries released on failure, and strings shared between
// threads.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "eval_test_util.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"
#include "rtl/variant.h"

namespace vantrel::evaltest {
namespace {

// The kinds that hold text of any length. Variant is not among them; the loops below add it on the
// right-hand side where it applies.
constexpr EZaroBaseType kStrings[] = {ltShortString, ltAnsiString, ltWideString, ltUnicodeString};
// The four string kinds plus the two char kinds. The pair count in the first comparison test is
// written for these six, so a change here must be matched there.
constexpr EZaroBaseType kTexts[] = {ltShortString, ltAnsiString, ltWideString, ltUnicodeString, ltAnsiChar,
                                    ltWideChar};

// An ASCII text as an operand of kind T (a char takes the first character).
Bytes TextOf(EZaroBaseType t, const std::string& ascii) {
  // Widens byte by byte, which is correct only for ASCII; a byte of 0x80 or above would not become
  // the character it stands for in its code page.
  const std::u16string wide(ascii.begin(), ascii.end());
  switch (t) {
    case ltShortString: return SStr(ascii);
    case ltAnsiString: return ALit(ascii);
    case ltWideString: case ltUnicodeString: return ULit(wide);
    // at() throws on an empty text, so char kinds need at least one character.
    case ltAnsiChar: return B<char>(ascii.at(0));
    case ltWideChar: return B<char16_t>(wide.at(0));
    default: return VarStr(ascii);  // ltVariant
  }
}

// Runs one comparison cell and returns the raw LongBool. True is -1, all bits set, and false is 0,
// which is why the callers compare with -1 and not with 1. The checks here are EXPECTs, so a value
// is returned even after one of them fails.
int32_t Compare(EOperator op, EZaroBaseType l, const Bytes& a, EZaroBaseType r, const Bytes& b) {
  const CellOutcome o = RunCell(op, l, r, a, b, 4);
  EXPECT_FALSE(o.threw) << CellLabel(op, l, r) << ": " << o.message;
  EXPECT_TRUE(o.canary_intact) << CellLabel(op, l, r);
  EXPECT_EQ(o.result, ltLongBool) << CellLabel(op, l, r);
  return As<int32_t>(o.dest);
}

// ---- Comparisons ------------------------------------------------------------------

TEST(TextCompare, OrdinalAndCaseSensitiveInEveryPair) {
  // Counts the pairs really visited, to be checked against the expected number after the loops.
  std::size_t pairs = 0;
  for (EZaroBaseType l : kTexts)
    for (EZaroBaseType r : {ltShortString, ltAnsiString, ltWideString, ltUnicodeString, ltAnsiChar, ltWideChar,
                            ltVariant}) {
      if (eval::IsCharType(l) && r == ltVariant) continue;  // 'B' as a Variant is tested below
      // Asserts that the cell holds a real procedure before Compare calls it.
      ASSERT_TRUE(VALIDEVALFUNCTION(GETEVALPROC(op_cmp_LessThan, l, r))) << CellLabel(op_cmp_LessThan, l, r);
      ++pairs;
      // 'B' (66) < 'a' (97), whatever the kinds.
      EXPECT_EQ(Compare(op_cmp_LessThan, l, TextOf(l, "B"), r, TextOf(r, "a")), -1) << CellLabel(op_cmp_LessThan, l, r);
      // The same operands under the opposite operator must give false, so a procedure that answers
      // true to everything is caught.
      EXPECT_EQ(Compare(op_cmp_GreaterThan, l, TextOf(l, "B"), r, TextOf(r, "a")), 0) << CellLabel(op_cmp_GreaterThan, l, r);
      // 'B' and 'b' differ only in case, so a comparison that ignored case would return -1 here.
      EXPECT_EQ(Compare(op_cmp_Equal, l, TextOf(l, "B"), r, TextOf(r, "b")), 0) << CellLabel(op_cmp_Equal, l, r);
    }
  // Six left kinds times seven right kinds, less the two char-with-Variant pairs skipped above, is
  // 40. The check fails if a list or the skip condition changes unnoticed.
  EXPECT_EQ(pairs, 6u * 7u - 2u);
  // The two pairs left out of the loop.
  for (EZaroBaseType l : {ltAnsiChar, ltWideChar})
    EXPECT_EQ(Compare(op_cmp_LessThan, l, TextOf(l, "B"), ltVariant, VarStr("a")), -1);
}

// Runs each operator on a left side that is a proper prefix of the right one, and on two equal
// texts. For <= both answers are true, for > both are false, and the other operators tell the two
// cases apart.
TEST(TextCompare, PrefixesAndEqualityInEveryPairOfStrings) {
  for (EZaroBaseType l : kStrings)
    for (EZaroBaseType r : {ltShortString, ltAnsiString, ltWideString, ltUnicodeString, ltVariant})
      for (EOperator op : kComparisons) {
        // "ab" matches "abc" as far as it goes, so only the length decides, and the shorter text
        // must sort first.
        const int32_t shorter = Compare(op, l, TextOf(l, "ab"), r, TextOf(r, "abc"));
        const int32_t equal = Compare(op, l, TextOf(l, "abc"), r, TextOf(r, "abc"));
        // The operators that hold when the left side is smaller: <, <= and <>.
        const bool lt = op == op_cmp_LessThan || op == op_cmp_LessThanOrEqual || op == op_cmp_NotEqual;
        // The operators that hold when both sides are equal: =, <= and >=.
        const bool eq = op == op_cmp_Equal || op == op_cmp_LessThanOrEqual || op == op_cmp_GreaterThanOrEqual;
        EXPECT_EQ(shorter, lt ? -1 : 0) << "'ab' " << CellLabel(op, l, r) << " 'abc'";
        EXPECT_EQ(equal, eq ? -1 : 0) << "'abc' " << CellLabel(op, l, r) << " 'abc'";
      }
}

// A char behaves as a string of length one: 'a' equals "a", differs from "ab", sorts before "ab"
// and after the empty string.
TEST(TextCompare, CharsAgainstStrings) {
  EXPECT_EQ(Compare(op_cmp_Equal, ltShortString, SStr("a"), ltAnsiChar, B<char>('a')), -1);
  EXPECT_EQ(Compare(op_cmp_Equal, ltShortString, SStr("ab"), ltAnsiChar, B<char>('a')), 0);
  EXPECT_EQ(Compare(op_cmp_LessThan, ltAnsiChar, B<char>('a'), ltShortString, SStr("ab")), -1);
  // Two empty strings of different kinds are equal.
  EXPECT_EQ(Compare(op_cmp_Equal, ltAnsiString, ALit(""), ltShortString, SStr("")), -1);
  EXPECT_EQ(Compare(op_cmp_LessThan, ltAnsiString, ALit(""), ltAnsiChar, B<char>('a')), -1);
  EXPECT_EQ(Compare(op_cmp_GreaterThan, ltAnsiChar, B<char>('a'), ltAnsiString, ALit("")), -1);
  EXPECT_EQ(Compare(op_cmp_Equal, ltWideChar, B<char16_t>(0x263A), ltUnicodeString, ULit(u"\u263A")), -1);
  // U+263A is a prefix of the right side, so it is the smaller one.
  EXPECT_EQ(Compare(op_cmp_LessThan, ltWideChar, B<char16_t>(0x263A), ltUnicodeString, ULit(u"\u263A!")), -1);
  // A lone AnsiChar is the code unit of its byte: #200 is U+00C8.
  EXPECT_EQ(Compare(op_cmp_Equal, ltAnsiChar, B<uint8_t>(200), ltWideString, ULit(u"\u00C8")), -1);
  // The same pair with the operands exchanged; this is a different cell, so it needs its own
  // check.
  EXPECT_EQ(Compare(op_cmp_Equal, ltUnicodeString, ULit(u"\u00C8"), ltAnsiChar, B<uint8_t>(200)), -1);
}

// Two chars of different width are compared as unsigned integers, by the integer procedures and
// not by text procedures. No code page takes part: AnsiChar 200 equals WideChar 200.
TEST(TextCompare, CharWithCharComparesCodes) {
  EXPECT_EQ(CellProcName(op_cmp_Equal, ltAnsiChar, ltWideChar), "ZREUINT8_EQ_UINT16");
  EXPECT_EQ(CellProcName(op_cmp_LessThan, ltAnsiChar, ltWideChar), "ZREUINT8_LT_UINT16");
  // Code 200 also proves that the byte is read as unsigned; as a signed char it would be -56 and
  // the equality would fail.
  EXPECT_EQ(Compare(op_cmp_Equal, ltAnsiChar, B<uint8_t>(200), ltWideChar, B<char16_t>(200)), -1);
  EXPECT_EQ(Compare(op_cmp_LessThan, ltAnsiChar, B<uint8_t>(200), ltWideChar, B<char16_t>(0x263A)), -1);
  // 0x100 cut down to eight bits would be 0 and the answer would be false, so the narrower side
  // must be widened instead.
  EXPECT_EQ(Compare(op_cmp_GreaterThan, ltWideChar, B<char16_t>(0x100), ltAnsiChar, B<uint8_t>(0xFF)), -1);
}

// The byte iconv makes of 0xE9 from code page 1252, or "" when it is absent.
std::string Iconv1252(uint8_t byte) {
  char cmd[96];
  // Passes the byte as a three-digit octal escape, which the shell's printf turns back into a
  // byte: 0xE9 becomes \351. Three digits are enough for 255, so the command always fits the
  // buffer. Error output is discarded, so a missing iconv just leaves the output empty.
  std::snprintf(cmd, sizeof cmd, "printf '\\%03o' | iconv -f CP1252 -t UTF-8 2>/dev/null", byte);
  FILE* f = popen(cmd, "r");
  // A failed popen looks to the caller just like a missing iconv: an empty string.
  if (!f) return "";
  std::string out;
  char buf[16];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  pclose(f);
  return out;
}

// Ansi strings with different code pages have to be brought to one encoding before their bytes
// mean anything to each other. The test covers equality, then order, then the case where both
// sides share a code page.
TEST(TextCompare, AnsiStringsOfDifferentCodePagesCompareAsUtf8) {
  // iconv agrees: 0xE9 in code page 1252 is C3 A9 in UTF-8.
  const std::string utf8 = Iconv1252(0xE9);
  // The cross-check with iconv is optional; the comparisons below use fixed bytes and do not
  // depend on it.
  if (!utf8.empty()) {
    EXPECT_EQ(utf8, "\xC3\xA9");
  }
  // The same letter as one byte in code page 1252 and as two bytes in UTF-8. Compared raw, the two
  // would differ in both length and content.
  const Bytes e1252 = ALit("\xE9", 1252), e_utf8 = ALit("\xC3\xA9", kCodePageUtf8);
  EXPECT_EQ(Compare(op_cmp_Equal, ltAnsiString, e1252, ltAnsiString, e_utf8), -1);
  EXPECT_EQ(Compare(op_cmp_NotEqual, ltAnsiString, e1252, ltAnsiString, e_utf8), 0);
  // Against a ShortString or an AnsiChar (text in the default code page).
  EXPECT_EQ(Compare(op_cmp_Equal, ltAnsiString, e1252, ltShortString, SStr("\xC3\xA9")), -1);
  // The conversion must take place whichever side carries the 1252 text.
  EXPECT_EQ(Compare(op_cmp_Equal, ltShortString, SStr("\xC3\xA9"), ltAnsiString, e1252), -1);
  // As UTF-8, E9 (C3 A9) is below U+00EB (C3 AB); as raw bytes it would be above.
  EXPECT_EQ(Compare(op_cmp_LessThan, ltAnsiString, e1252, ltAnsiString, ALit("\xC3\xAB")), -1);
  EXPECT_EQ(Compare(op_cmp_LessThan, ltAnsiString, e1252, ltShortString, SStr("\xC3\xAB")), -1);
  EXPECT_EQ(Compare(op_cmp_GreaterThan, ltShortString, SStr("\xC3\xAB"), ltAnsiString, e1252), -1);
  // The same bytes in one code page compare as bytes.
  EXPECT_EQ(Compare(op_cmp_GreaterThan, ltAnsiString, ALit("\xE9", 1252), ltAnsiString, ALit("\xC3", 1252)), -1);
  // And as UTF-16.
  EXPECT_EQ(Compare(op_cmp_Equal, ltAnsiString, e1252, ltUnicodeString, ULit(u"\u00E9")), -1);
}

// A Variant compared with a string it cannot be compared with: the error
// passes, Dest keeps its value, the temporary (sharing the string) is gone.
TEST(TextCompare, ARefusedVariantComparisonReleasesTheTemporary) {
  AnsiString s = AnsiString("x") + AnsiString("y");  // a heap block, count 1
  // The later checks rest on this starting count: a temporary that was not released would leave
  // the count at 2.
  ASSERT_EQ(s.RefCount(), 1);
  Variant five;
  five.VType = VarInteger, five.VInt64 = 5;
  for (EOperator op : kComparisons) {
    // A pattern that is neither 0 nor -1, so writing either answer would show.
    int32_t dest = 0x5A5A5A5A;
    try {
      // Called directly on the string's own slot, so that RefCount observes the very block the
      // procedure shares with its temporary.
      GETEVALPROC(op, ltAnsiString, ltVariant)(&dest, s.Slot(), &five);
      // Reached only when the procedure returned without raising.
      ADD_FAILURE() << "'xy' compared with 5";
    } catch (const Exception& e) {
      EXPECT_EQ(std::string(e.ClassName()), "EVariantError");
    }
    EXPECT_EQ(dest, 0x5A5A5A5A);
    // Checked after each operator, so a leak is pinned to the procedure that caused it.
    EXPECT_EQ(s.RefCount(), 1);
  }
}

// ---- Concatenation ----------------------------------------------------------------

std::string ShortText(const Bytes& dest) { return std::string(dest.begin() + 1, dest.begin() + 1 + dest[0]); }
// For AnsiString and UTF-16 results, the outcome's dest holds a textual description of the string,
// not its pointer. This turns those bytes into a std::string that can be compared with AnsiDesc or
// Utf16Desc.
std::string Described(const Outcome& o) { return std::string(o.dest.begin(), o.dest.end()); }
// Builds the expected description: "A", the default code page number, a colon and the bytes in
// hex. Naming the code page makes a result with the right bytes but the wrong code page fail.
std::string AnsiDesc(const std::string& bytes) {
  return "A" + std::to_string(DefaultSystemCodePage()) + ":" + HexText(Bytes(bytes.begin(), bytes.end()));
}
// Hex of the code units as they lie in memory: on a little-endian machine 'a' gives the byte 61
// followed by 00.
std::string Utf16Desc(std::u16string_view units) {
  Bytes b(units.size() * 2);
  std::memcpy(b.data(), units.data(), b.size());
  return "U:" + HexText(b);
}

// Runs one concatenation cell and checks all but the text: result type, no exception, intact
// canary. The caller compares the text of the returned outcome.
CellOutcome Concat(EZaroBaseType l, const Bytes& a, EZaroBaseType r, const Bytes& b, EZaroBaseType result) {
  const CellOutcome o = RunCell(op_Plus, l, r, a, b);
  EXPECT_EQ(o.result, result) << CellLabel(op_Plus, l, r);
  EXPECT_FALSE(o.threw) << CellLabel(op_Plus, l, r) << ": " << o.message;
  EXPECT_TRUE(o.canary_intact) << CellLabel(op_Plus, l, r);
  return o;
}

// Two ShortStrings give a ShortString, whose length byte allows 255 characters at most. What does
// not fit is cut from the right operand.
TEST(TextConcat, ShortStringsCapAt255KeepingTheLeft) {
  const CellOutcome o = Concat(ltShortString, SStr(std::string(200, 'a')), ltShortString,
                               SStr(std::string(100, 'b')), ltShortString);
  // 200 characters of the left side leave room for 55 of the 100 on the right.
  EXPECT_EQ(ShortText(o.dest), std::string(200, 'a') + std::string(55, 'b'));
  // A full left side leaves no room, so the right operand vanishes without an error.
  const CellOutcome full = Concat(ltShortString, SStr(std::string(255, 'a')), ltShortString, SStr("b"), ltShortString);
  EXPECT_EQ(ShortText(full.dest), std::string(255, 'a'));
}

// As soon as an AnsiChar is involved the result is an AnsiString, so 255 + 1 characters survive
// whole. The full-length ShortString is used on both sides because the two orders are separate
// cells.
TEST(TextConcat, AnsiCharsAndShortStringsJoinWhole) {
  const std::string s255(255, 's');
  EXPECT_EQ(Described(Concat(ltAnsiString, ALit(s255), ltAnsiChar, B<char>('x'), ltAnsiString)),
            AnsiDesc(s255 + "x"));
  // The mended cells: nothing is lost to a 255-character cap.
  EXPECT_EQ(Described(Concat(ltShortString, SStr(s255), ltAnsiChar, B<char>('x'), ltAnsiString)),
            AnsiDesc(s255 + "x"));
  EXPECT_EQ(Described(Concat(ltAnsiChar, B<char>('x'), ltShortString, SStr(s255), ltAnsiString)),
            AnsiDesc("x" + s255));
  EXPECT_EQ(Described(Concat(ltAnsiChar, B<char>('a'), ltAnsiChar, B<char>('b'), ltAnsiString)), AnsiDesc("ab"));
  EXPECT_EQ(Described(Concat(ltShortString, SStr(""), ltAnsiChar, B<char>('b'), ltAnsiString)), AnsiDesc("b"));
  // Two AnsiChars have a procedure of their own.
  EXPECT_EQ(CellProcName(op_Plus, ltAnsiChar, ltAnsiChar), "ZREACHAR_ADD_ACHAR");
}

// Joins that involve a UTF-16 kind give a UTF-16 result. WideString and UnicodeString results
// share one description, so the type passed to Concat is what tells them apart.
TEST(TextConcat, Utf16Results) {
  EXPECT_EQ(Described(Concat(ltWideChar, B<char16_t>(u'a'), ltAnsiChar, B<char>('b'), ltUnicodeString)),
            Utf16Desc(u"ab"));
  EXPECT_EQ(Described(Concat(ltWideChar, B<char16_t>(0x263A), ltUnicodeString, ULit(u"x"), ltUnicodeString)),
            Utf16Desc(u"\u263Ax"));
  // When both UTF-16 string kinds meet, the left one decides the result type; the next case has
  // them the other way round.
  EXPECT_EQ(Described(Concat(ltWideString, ULit(u"a"), ltUnicodeString, ULit(u"b"), ltWideString)),
            Utf16Desc(u"ab"));
  EXPECT_EQ(Described(Concat(ltUnicodeString, ULit(u"a"), ltWideString, ULit(u"b"), ltUnicodeString)),
            Utf16Desc(u"ab"));
  // A lone AnsiChar becomes its code unit, whatever the default code page.
  EXPECT_EQ(Described(Concat(ltAnsiChar, B<uint8_t>(200), ltWideChar, B<char16_t>(200), ltUnicodeString)),
            Utf16Desc(u"\u00C8\u00C8"));
  EXPECT_EQ(Described(Concat(ltUnicodeString, ULit(u"x"), ltAnsiChar, B<uint8_t>(200), ltUnicodeString)),
            Utf16Desc(u"x\u00C8"));
  // ShortStrings and AnsiStrings are decoded from their code pages.
  EXPECT_EQ(Described(Concat(ltShortString, SStr("\xC3\xA9"), ltWideChar, B<char16_t>(u'!'), ltUnicodeString)),
            Utf16Desc(u"\u00E9!"));
  EXPECT_EQ(Described(Concat(ltAnsiString, ALit("\xE9", 1252), ltWideString, ULit(u"!"), ltWideString)),
            Utf16Desc(u"\u00E9!"));
}

// Operands in another code page are converted before the join: E9 in 1252 plus "!" becomes C3 A9
// 21, not E9 21.
TEST(TextConcat, AnsiStringResultsAreInTheDefaultCodePage) {
  EXPECT_EQ(Described(Concat(ltAnsiString, ALit("\xE9", 1252), ltShortString, SStr("!"), ltAnsiString)),
            AnsiDesc("\xC3\xA9!"));
  EXPECT_EQ(Described(Concat(ltShortString, SStr("ab"), ltAnsiString, ALit("cd"), ltAnsiString)), AnsiDesc("abcd"));
  // An empty result is described without a code page number, so AnsiDesc("") would not match it.
  EXPECT_EQ(Described(Concat(ltAnsiString, ALit(""), ltAnsiString, ALit(""), ltAnsiString)), "A:");
}

// Variant results are written to a Variant that already holds a string, so the procedure has to
// replace an existing value. "ab" rather than "ba" proves the order of the operands.
TEST(TextConcat, TextPlusVariantAddsLeftFirst) {
  for (EZaroBaseType l : kTexts) {
    ScopedVariant dest, right;
    VarFromText(dest.get(), "old");
    VarFromText(right.get(), "b");
    const Bytes left = TextOf(l, "a");
    GETEVALPROC(op_Plus, l, ltVariant)(dest.get(), left.data(), right.get());
    EXPECT_EQ(VarToUtf8(dest.get()), "ab") << ZaroTypeToString(l);
    EXPECT_EQ(GETEVALRES(op_Plus, l, ltVariant), ltVariant);
  }
  // The reverse order has no procedure in this cell, which holds the error procedure instead.
  EXPECT_EQ(GETEVALPROC(op_Plus, ltVariant, ltAnsiString), &ZAROEVAL_ERROR);
}

TEST(TextConcat, AFailedVariantAdditionLeavesDestAndReleases) {
  AnsiString s = AnsiString("x") + AnsiString("y");
  ScopedVariant dest, array;
  VarFromText(dest.get(), "kept");
  array.get()->VType = VarArray | VarInteger;  // no array behind it: the addition refuses
  // Remembers the string pointer, so the check below shows that the old value was left in place
  // and not released and rebuilt with equal text.
  const void* before = dest.get()->VString;
  try {
    // The string operand must be released on the error path as well, which the reference count
    // shows afterwards.
    ZREASTRING_ADD_VARIANT(dest.get(), s.Slot(), array.get());
    ADD_FAILURE() << "string + array";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.ClassName()), "EVariantError");
  }
  EXPECT_EQ(dest.get()->VString, before);
  EXPECT_EQ(VarToUtf8(dest.get()), "kept");
  EXPECT_EQ(s.RefCount(), 1);
  // Takes the array tag off again before the holder goes out of scope, since there is no array
  // behind it to release.
  array.get()->VType = VarEmpty;
}

TEST(TextConcat, OntoItselfGrowsInPlace) {
  // s := s + t with Dest = Left: the run-time may extend a sole-owned block.
  AnsiString s = AnsiString("ab") + AnsiString("c"), t("d");
  // Dest and Left are the same slot, so the procedure must not release or overwrite Dest before it
  // has read Left.
  ZREASTRING_ADD_ASTRING(s.Slot(), s.Slot(), t.Slot());
  EXPECT_EQ(s.View(), "abcd");
  // The string must still own its block alone after growing, with no reference left over from the
  // operation.
  EXPECT_EQ(s.RefCount(), 1);
  UnicodeString u = UnicodeString(u"ab") + UnicodeString(u"c");
  const char16_t w = u'!';
  ZREUSTRING_ADD_WCHAR(u.Slot(), u.Slot(), &w);
  EXPECT_EQ(u.View(), u"abc!");
}

// ---- Assignment ----------------------------------------------------------------------

TEST(TextAssign, IntoShortStrings) {
  // 255 is the most the length byte can express; longer text is cut without an error.
  EXPECT_EQ(ShortText(RunCell(op_Assign, ltShortString, ltAnsiString, ALit(std::string(300, 'q')), {}).dest),
            std::string(255, 'q'));
  EXPECT_EQ(ShortText(RunCell(op_Assign, ltShortString, ltUnicodeString, ULit(std::u16string(300, u'w')), {}).dest),
            std::string(255, 'w'));
  // 200 x U+00E9 is 400 bytes of UTF-8: the cut falls after 127 whole characters.
  std::string e127;
  // Each U+00E9 takes two bytes, so 127 of them fill 254. The one byte left over stays unused,
  // because half a character would be broken UTF-8.
  for (int i = 0; i < 127; ++i) e127 += "\xC3\xA9";
  EXPECT_EQ(ShortText(RunCell(op_Assign, ltShortString, ltWideString, ULit(std::u16string(200, u'\u00E9')), {}).dest),
            e127);
  // Text that fits is unchanged.
  EXPECT_EQ(ShortText(RunCell(op_Assign, ltShortString, ltUnicodeString, ULit(u"\u00E9\u263A"), {}).dest),
            "\xC3\xA9\xE2\x98\xBA");
  // No code-page conversion from an AnsiString.
  EXPECT_EQ(ShortText(RunCell(op_Assign, ltShortString, ltAnsiString, ALit("\xE9", 1252), {}).dest), "\xE9");
  EXPECT_EQ(ShortText(RunCell(op_Assign, ltShortString, ltAnsiChar, B<char>('c'), {}).dest), "c");
  // One WideChar can become several bytes: U+263A takes three in UTF-8.
  EXPECT_EQ(ShortText(RunCell(op_Assign, ltShortString, ltWideChar, B<char16_t>(0x263A), {}).dest), "\xE2\x98\xBA");
  EXPECT_EQ(ShortText(RunCell(op_Assign, ltShortString, ltVariant, VarStr("var"), {}).dest), "var");
  EXPECT_EQ(ShortText(RunCell(op_Assign, ltShortString, ltShortString, SStr("copy"), {}).dest), "copy");
}

// In this form the right operand is not a value to be stored but the maximum length N of the
// destination. The source text is the left operand.
TEST(TextAssign, MaximumLengthForm) {
  EXPECT_EQ(CellProcName(op_Assign, ltShortString, ltUInt8), "ZRESSTRING_ASGN_SSTRING_UINT8");
  // The cell reports no result type, unlike the ordinary assignment cells, which report the
  // destination type.
  EXPECT_EQ(GETEVALRES(op_Assign, ltShortString, ltUInt8), ltUnknown);
  // The cases are a text longer than N, N of zero, a text shorter than N, and the largest N with a
  // text that just fits.
  const struct {
    uint8_t n;
    std::string source, want;
  } cases[] = {{10, "abcdefghijklmnopqrst", "abcdefghij"}, {0, "abc", ""}, {10, "abcd", "abcd"},
               {255, std::string(255, 'm'), std::string(255, 'm')}};
  for (const auto& c : cases) {
    // Dest is a heap block of exactly N + 1 bytes: AddressSanitizer catches
    // any byte written beyond it.
    const Outcome o = RunProc(&ZRESSTRING_ASGN_SSTRING_UINT8, SStr(c.source), B<uint8_t>(c.n), c.n + 1u);
    ASSERT_FALSE(o.threw);
    EXPECT_TRUE(o.canary_intact);
    // The cast prints N as a number; a uint8_t would be streamed as a character.
    EXPECT_EQ(ShortText(o.dest), c.want) << int(c.n);
  }
}

// Assignment within one kind copies no characters: the destination takes a reference to the source
// block and gives up the one it held. The strings are built by concatenation so that each has a
// counted block of its own.
TEST(TextAssign, SameKindSharesTheBlock) {
  AnsiString src = AnsiString("sha") + AnsiString("red");
  AnsiString old = AnsiString("o") + AnsiString("ld");
  AnsiString dest = old;  // count 2: the procedure releases one
  ZREASTRING_ASGN_ASTRING(dest.Slot(), src.Slot(), nullptr);
  EXPECT_EQ(dest.Block(), src.Block());
  // One reference for src and one for dest.
  EXPECT_EQ(src.RefCount(), 2);
  // Back from 2 to 1, because dest gave up its share of the old block.
  EXPECT_EQ(old.RefCount(), 1);

  UnicodeString usrc = UnicodeString(u"sha") + UnicodeString(u"red");
  UnicodeString uold = UnicodeString(u"o") + UnicodeString(u"ld");
  UnicodeString udest = uold;
  // WideString and UnicodeString share blocks as well, although they are different base types.
  GETEVALPROC(op_Assign, ltUnicodeString, ltWideString)(udest.Slot(), usrc.Slot(), nullptr);
  EXPECT_EQ(udest.Block(), usrc.Block());
  EXPECT_EQ(usrc.RefCount(), 2);
  EXPECT_EQ(uold.RefCount(), 1);
  // Onto itself: nothing changes.
  ZREASTRING_ASGN_ASTRING(src.Slot(), src.Slot(), nullptr);
  EXPECT_EQ(src.RefCount(), 2);
}

// Each row gives destination kind, source kind, source bytes and the expected description. Strings
// are decoded from their code page, so E9 in 1252 becomes U+00E9, while a lone AnsiChar 200
// becomes U+00C8 directly.
TEST(TextAssign, ConversionsBetweenKinds) {
  const struct {
    EZaroBaseType d, s;
    Bytes src;
    std::string want;
  } cases[] = {
      {ltAnsiString, ltShortString, SStr("abc"), AnsiDesc("abc")},
      {ltAnsiString, ltAnsiChar, B<char>('A'), AnsiDesc("A")},
      {ltAnsiString, ltUnicodeString, ULit(u"\u00E9"), AnsiDesc("\xC3\xA9")},
      {ltAnsiString, ltWideChar, B<char16_t>(0x263A), AnsiDesc("\xE2\x98\xBA")},
      {ltAnsiString, ltVariant, VarStr("v"), AnsiDesc("v")},
      {ltWideString, ltAnsiChar, B<char>('A'), Utf16Desc(u"A")},
      {ltWideString, ltAnsiString, ALit("\xE9", 1252), Utf16Desc(u"\u00E9")},
      {ltUnicodeString, ltShortString, SStr("\xC3\xA9"), Utf16Desc(u"\u00E9")},
      {ltUnicodeString, ltWideChar, B<char16_t>(0x263A), Utf16Desc(u"\u263A")},
      {ltUnicodeString, ltVariant, VarUStr(u"w"), Utf16Desc(u"w")},
      {ltWideString, ltAnsiChar, B<uint8_t>(200), Utf16Desc(u"\u00C8")},
  };
  for (const auto& c : cases) {
    const CellOutcome o = RunCell(op_Assign, c.d, c.s, c.src, {});
    ASSERT_FALSE(o.threw) << CellLabel(op_Assign, c.d, c.s) << ": " << o.message;
    EXPECT_EQ(o.result, c.d);
    EXPECT_EQ(Described(o), c.want) << CellLabel(op_Assign, c.d, c.s);
  }
}

// A char takes the first character of the Variant's text and drops the rest.
TEST(TextAssign, CharsFromVariants) {
  EXPECT_EQ(As<char>(RunCell(op_Assign, ltAnsiChar, ltVariant, VarStr("xyz"), {}).dest), 'x');
  EXPECT_EQ(As<char16_t>(RunCell(op_Assign, ltWideChar, ltVariant, VarStr("xyz"), {}).dest), u'x');
  EXPECT_EQ(As<char16_t>(RunCell(op_Assign, ltWideChar, ltVariant, VarUStr(u"\u263A"), {}).dest), 0x263A);
  // A Variant that has no text raises, Dest unchanged.
  Variant null;
  null.VType = VarNull;
  // Null has no text to take a character from.
  const CellOutcome o = RunCell(op_Assign, ltAnsiChar, ltVariant, VarRaw(null), {});
  EXPECT_TRUE(o.threw);
  EXPECT_TRUE(o.dest_unchanged);
}

// The conversion has to finish before the old string is given up; otherwise an exception would
// leave the variable empty or dangling.
TEST(TextAssign, AFailedConversionLeavesTheString) {
  AnsiString dest("keep");
  Variant null;
  null.VType = VarNull;
  // The block address is kept because an equal text alone would not show that the string was left
  // untouched.
  void* const block = dest.Block();
  EXPECT_THROW(ZREASTRING_ASGN_VARIANT(dest.Slot(), &null, nullptr), Exception);
  EXPECT_EQ(dest.Block(), block);
  EXPECT_EQ(dest.View(), "keep");
}

// ---- Threads -----------------------------------------------------------------------------

// Eight threads share one AnsiString and one UnicodeString: each assigns them
// to its own variables, concatenates onto those, compares them and runs
// Variant procedures on the shared strings.  The shared strings keep their
// counts and every thread sees the same answers.
TEST(TextThreads, SharedStringsKeepTheirCounts) {
  AnsiString shared_a = AnsiString("shared ") + AnsiString("text");
  UnicodeString shared_u = UnicodeString(u"shared ") + UnicodeString(u"text");
  ASSERT_EQ(shared_a.RefCount(), 1);
  // Sized before the threads start, so the outer vector never reallocates. Each thread writes only
  // to its own element, and no lock is needed.
  std::vector<std::vector<int32_t>> answers(8);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      std::vector<int32_t>& out = answers[t];
      // The strings and Variants are local to one pass, so the references they take are dropped at
      // its end, and the shared counts rise and fall 2000 times per thread.
      for (int i = 0; i < 2000; ++i) {
        AnsiString a;
        UnicodeString u;
        ScopedVariant v, w;
        int32_t r = 0;
        // Depends on the pass alone and not on the thread, so all threads must produce the same
        // list of answers.
        const char c = static_cast<char>('a' + i % 26);
        const char16_t wc = static_cast<char16_t>(u'a' + i % 26);
        ZREASTRING_ASGN_ASTRING(a.Slot(), shared_a.Slot(), nullptr);
        ZREUSTRING_ASGN_USTRING(u.Slot(), shared_u.Slot(), nullptr);
        ZREASTRING_EQ_ASTRING(&r, a.Slot(), shared_a.Slot());
        out.push_back(r);
        // a shares its block with shared_a at this point, so appending must move to a new block;
        // growing in place would change the text seen by the other threads.
        ZREASTRING_ADD_ACHAR(a.Slot(), a.Slot(), &c);
        ZREUSTRING_ADD_WCHAR(u.Slot(), u.Slot(), &wc);
        // a is now the shared text plus one letter, so it is greater: -1.
        ZREASTRING_GT_ASTRING(&r, a.Slot(), shared_a.Slot());
        out.push_back(r);
        // u is longer than the shared text by one letter, so <= is false: 0.
        ZREUSTRING_LTE_ASTRING(&r, u.Slot(), shared_a.Slot());
        out.push_back(r);
        ZREVARIANT_ASGN_ASTRING(v.get(), shared_a.Slot(), nullptr);
        ZREVARIANT_ASGN_USTRING(w.get(), u.Slot(), nullptr);
        // v was assigned from the same string, so this is true in each pass.
        ZREASTRING_EQ_VARIANT(&r, shared_a.Slot(), v.get());
        out.push_back(r);
        // Replaces the string already in w with the shared text written twice.
        ZREUSTRING_ADD_VARIANT(w.get(), shared_u.Slot(), v.get());
        // The one answer that varies between passes. After the common "shared text", a continues
        // with the letter c and w with "shared text", so the letters up to 's' give -1 and 't' to
        // 'z' give 0.
        ZREASTRING_LT_VARIANT(&r, a.Slot(), w.get());
        out.push_back(r);
      }
    });
  // The counts may be read only after every thread has ended and dropped its references.
  for (auto& th : threads) th.join();
  EXPECT_EQ(shared_a.RefCount(), 1);
  EXPECT_EQ(shared_u.RefCount(), 1);
  EXPECT_EQ(shared_a.View(), "shared text");
  EXPECT_EQ(shared_u.View(), u"shared text");
  // Answers that differ between threads would mean that one of them saw a shared string in a
  // changed state.
  for (int t = 1; t < 8; ++t) EXPECT_EQ(answers[t], answers[0]);
  // Five answers per pass; asserted before the elements are indexed.
  ASSERT_EQ(answers[0].size(), 5u * 2000u);
  // The first pass must have found the copy equal, and then the extended copy greater. Without
  // fixed values, eight threads that were wrong in the same way would still agree.
  EXPECT_EQ(answers[0][0], -1);
  EXPECT_EQ(answers[0][1], -1);
}

}  // namespace
}  // namespace vantrel::evaltest
