/*
 * Pins down the exact results of the string helpers, including the corner cases that callers may
 * have come to depend on. Each test groups related helpers and compares literal results: cutting
 * text off a string, case and character filters, numbers, hexadecimal, layout, wildcards,
 * replacing and base64. Several helpers change their argument in place, so those checks look at
 * both the result and what is left in the variable and must run in the order written. The last
 * test compares the base64 pair with Python.
 */
#include "util/string_util.h"

#include "rtl/exceptions.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace vantrel {
namespace {

using namespace std::string_literals;

// A fetch returns the text before the delimiter and cuts that text and the delimiter off s. When
// the delimiter is not found, the whole string is returned and s becomes empty, so repeated calls
// come to an end.
TEST(StringFetch, FetchFamily) {
  std::string s = "a,b,c";
  EXPECT_EQ(FETCH(s, ","), "a");
  EXPECT_EQ(s, "b,c");
  EXPECT_EQ(FETCH(s, ","), "b");
  EXPECT_EQ(s, "c");
  EXPECT_EQ(FETCH(s, ","), "c");
  EXPECT_EQ(s, "");
  s = "x,y";
  // An empty delimiter counts as not found.
  EXPECT_EQ(FETCH(s, ""), "x,y");
  EXPECT_EQ(s, "");
  s = "a::b";
  EXPECT_EQ(FETCH(s, "::"), "a");
  EXPECT_EQ(s, "b");
  s = "oneANDtwo";
  EXPECT_EQ(FETCHIGNORE(s, "and"), "one");
  EXPECT_EQ(s, "two");
  s = "oneXtwo";
  EXPECT_EQ(FETCHBYCHARIGNORE(s, 'x'), "one");
  EXPECT_EQ(s, "two");
  s = "oneXtwo";
  // Without IGNORE the case must match, so x is not found in oneXtwo and everything is taken.
  EXPECT_EQ(FETCHBYCHAR(s, 'x'), "oneXtwo");
  EXPECT_EQ(s, "");
  s = "abcdef";
  EXPECT_EQ(FETCHBYLENGTH(s, 2), "ab");
  EXPECT_EQ(s, "cdef");
  EXPECT_EQ(FETCHBYLENGTH(s, 0), "");
  EXPECT_EQ(s, "cdef");
  // A negative length takes nothing, just like 0, and one beyond the end takes what there is.
  EXPECT_EQ(FETCHBYLENGTH(s, -3), "");
  EXPECT_EQ(s, "cdef");
  EXPECT_EQ(FETCHBYLENGTH(s, 10), "cdef");
  EXPECT_EQ(s, "");
}

TEST(StringCase, CaseCleaningAndFilters) {
  // TRIM takes off blanks but no tabs.
  EXPECT_EQ(TRIM("\tx "), "\tx");
  EXPECT_EQ(TRIM("   "), "");
  EXPECT_EQ(PROPERCASE("HELLO WORLD"), "Hello World");
  // Whatever is not a letter starts a new word here, the apostrophe, the hyphen and the digit
  // included, so 2x becomes 2X.
  EXPECT_EQ(PROPERCASE("o'neil mc-2x"), "O'Neil Mc-2X");
  EXPECT_EQ(PROPERCASE("\xC4x"), "\xC4X");  // a byte of 128-255 never changes and counts as a separator
  EXPECT_EQ(PROPERCASE(""), "");
  EXPECT_EQ(CLEANCHAR('\t'), 'X');
  EXPECT_EQ(CLEANCHAR('\xC4'), '-');
  EXPECT_EQ(CLEANCHAR('\xFF'), ' ');
  EXPECT_EQ(CLEANCHAR('A'), 'A');
  EXPECT_EQ(CLEANCHAR('\x80'), 'C');
  EXPECT_EQ(CLEANCHAR('\x1F'), ' ');
  EXPECT_EQ(CLEANCHAR('\xBF'), '|');
  // Control and high bytes are replaced by look-alikes: 0x01 becomes o and 0xE1 becomes b.
  EXPECT_EQ(CLEANSTR("a\x01\xE1"), "ao"s + "b");
  // Go by the values, not the names: 0x81 is u with diaeresis in code page 437 and 0xFC is the
  // same letter in Latin-1, so ASCIITOOEM maps from the code page to Latin-1 and OEMTOASCII maps
  // back.
  EXPECT_EQ(ASCIITOOEM("\x81"), "\xFC");
  EXPECT_EQ(OEMTOASCII("\xFC"), "\x81");
  EXPECT_EQ(ASCIITOOEM("\xE1z"), "\xDFz");
  EXPECT_EQ(SPACESONLY(" Hi, you! "), "Hi you");
  EXPECT_EQ(ALPHANUMERICSPACESONLY(" a1, b2 "), "a1 b2");
  EXPECT_EQ(ALPHANUMERICSPACESPUNCTUATIONONLY("a_b"), "a b");
  // The two bytes that are not allowed leave a single blank between them.
  EXPECT_EQ(ALPHANUMERICSPACESPUNCTUATIONONLY("x!\xE9\x01y"), "x! y");
  EXPECT_EQ(ALPHAONLY("a1b-c"), "abc");
  // Reading stops at the first character that is not part of a number, so x1 yields nothing rather
  // than 1.
  EXPECT_EQ(ONLYNUMERICSTRING("12.5kg"), "12.5");
  EXPECT_EQ(ONLYNUMERICSTRING("x1"), "");
  // Just the pair of CR and LF is removed; a lone CR stays.
  EXPECT_EQ(NOCRLF("a\r\nb\r"), "ab\r");
  EXPECT_EQ(NOANGLEBRACKETS("<x>"), "x");
  // The brackets go only when both are there.
  EXPECT_EQ(NOANGLEBRACKETS("<x"), "<x");
  EXPECT_EQ(NOANGLEBRACKETS("<>"), "");
  EXPECT_EQ(REPLACECHAR("a.b.c", '.', '/'), "a/b/c");
  QJCHARSET cs;
  cs.Include('a');
  cs.Include(0xFF);
  // FILTER removes the members of the set and keeps the rest.
  EXPECT_EQ(FILTER("banana\xFF!", cs), "bnn!");
  EXPECT_TRUE(ISCHARALPHA('z'));
  EXPECT_FALSE(ISCHARALPHA('\xE9'));
  EXPECT_TRUE(ISCHARALPHANUMERIC('5'));
}

TEST(StringOrder, SortReverseInverse) {
  // The literal is split because \xC8A would be read as one escape. Letters sort by unsigned byte
  // value, so A is first and 0xC8 last.
  EXPECT_EQ(SORTLETTERS("cab\xC8" "A"), "Aabc\xC8");
  EXPECT_EQ(REVERSESTR("abc"), "cba");
  std::string s = "abcdef";
  // Just the first three characters are turned round, in place.
  INVERSESTRING(s, 3);
  EXPECT_EQ(s, "cbadef");
  s = "abc";
  INVERSESTRING(s, 10);  // clamped to the length
  EXPECT_EQ(s, "cba");
  INVERSESTRING(s, -1);
  EXPECT_EQ(s, "cba");
  std::string empty;
  INVERSESTRING(empty, 5);
  EXPECT_EQ(empty, "");
}

TEST(StringNumbers, RunTimeConversions) {
  EXPECT_EQ(STRINGTOINTEGER("-5"), -5);
  EXPECT_EQ(STRINGTOINTEGER("12x"), 0);
  EXPECT_EQ(STRINGTOINTEGER("$FF"), 255);
  EXPECT_EQ(STRINGTOADDRESS("$FF"), 255u);
  EXPECT_EQ(STRINGTOADDRESS("4294967295"), 4294967295u);
  // 2^32 no longer fits in 32 bits, and like other text that does not convert it gives 0.
  EXPECT_EQ(STRINGTOADDRESS("4294967296"), 0u);
  EXPECT_EQ(STRINGTOADDRESS("-1"), 0u);
  EXPECT_EQ(STRINGTOINTEGER64("-1"), 0xFFFFFFFFFFFFFFFFull);
  EXPECT_EQ(STRINGTOINTEGER64("9223372036854775807"), 9223372036854775807ull);
  // Caught by hand rather than with EXPECT_THROW, because the class name and the message are
  // checked too.
  try {
    STRINGTOINTEGER64("x");
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "EConvertError");
    EXPECT_EQ(e.Message(), "\"x\" is an invalid integer");
  }
}

TEST(StringHex, DumpsAndInverse) {
  EXPECT_EQ(HEXDUMP("\x01\xAB"), "01 AB ");
  EXPECT_EQ(HEXDUMPNOSPACING("\x01\xAB"), "01AB");
  EXPECT_EQ(HEXDUMP(""), "");
  EXPECT_EQ(HEXDUMPMEMORY(nullptr, 5), "");
  const char mem[] = "\x0F\xF0";
  EXPECT_EQ(HEXDUMPMEMORY(mem, 2), "0F F0 ");
  EXPECT_EQ(HEXDUMPMEMORY(mem, 0), "");
  EXPECT_EQ(HEXDUMPMEMORYNOSPACING(mem, 2), "0FF0");
  // A pair that is not hexadecimal becomes a zero byte; the s suffix keeps that byte in the
  // expected string.
  EXPECT_EQ(HEXOUT("41zz42"), "A\0B"s);
  // The odd digit at the end is dropped.
  EXPECT_EQ(HEXOUT("414"), "A");
  EXPECT_EQ(HEXOUT("ff"), "\xFF");
  EXPECT_EQ(HEXTOINTEGER("ff"), 255);
  // An invalid digit counts as 0 but keeps its place: 1 * 16 + 0.
  EXPECT_EQ(HEXTOINTEGER("1G"), 16);
  EXPECT_EQ(HEXTOINTEGER("FFFFFFFF"), -1);
  EXPECT_EQ(HEXTOINTEGER("1FFFFFFFF"), -1);  // the ninth place has multiplier 0
  EXPECT_EQ(STRINGTOBINARY("101"), 5);
  // Nine ones still give 255, so the ninth place adds nothing.
  EXPECT_EQ(STRINGTOBINARY("111111111"), 255);
  EXPECT_EQ(STRINGTOBINARY(" 11 "), 3);
  EXPECT_EQ(_SHR(0x8000000000000000ull, 63), 1u);
  EXPECT_EQ(_SHR(0xFFull, 4), 0xFu);
  // A plain >> by 64 or more is undefined in C++; the helper must return 0 instead.
  EXPECT_EQ(_SHR(0xFFull, 64), 0u);
  EXPECT_EQ(_SHR(0xFFull, 200), 0u);
}

TEST(StringLayout, JustifyCenterExtract) {
  EXPECT_EQ(CENTER("ab", '-', 7), "--ab---");
  // The four spare places are split 1 and 3, not evenly. A width below the length does not cut the
  // text and, in the next check, still adds a fill character.
  EXPECT_EQ(CENTER("abc", '-', 7), "-abc---");
  EXPECT_EQ(CENTER("abc", '-', 2), "abc-");
  EXPECT_EQ(CENTER("ab", '-', 0), "");
  // Text that is too long keeps its first characters, even when justified to the right.
  EXPECT_EQ(RIGHTJUSTIFY("abcdef", 3), "abc");
  EXPECT_EQ(LEFTJUSTIFYCH("ab", '.', 4), "ab..");
  EXPECT_EQ(RIGHTJUSTIFYCH("ab", '0', 4), "00ab");
  EXPECT_EQ(LEFTJUSTIFY("ab", -1), "");
  EXPECT_EQ(LEFTJUSTIFY("ab", 0), "");
  for (int w : {-3, 0, 1, 5}) {
    EXPECT_EQ(CENTER("", '-', w), "");
    EXPECT_EQ(LEFTJUSTIFYCH("", '-', w), "");
    EXPECT_EQ(RIGHTJUSTIFYCH("", '-', w), "");
    EXPECT_EQ(REPLICATE("", w), "");
  }
  EXPECT_EQ(REPLICATE("ab", 3), "ababab");
  EXPECT_EQ(REPLICATE("ab", -1), "");
  EXPECT_EQ(EXTRACTRIGHT("abcdef", 2), "ef");
  EXPECT_EQ(EXTRACTRIGHT("abc", 5), "abc");
  EXPECT_EQ(EXTRACTLEFT("abc", 5), "abc");
  EXPECT_EQ(EXTRACTLEFT("abc", -1), "");
  // Positions count from 1. Position 6 is inside bar and gives the whole word, position 4 is the
  // blank, and 0 and 8 lie outside the seven characters.
  EXPECT_EQ(EXTRACTWORDAT("foo bar", 6), "bar");
  EXPECT_EQ(EXTRACTWORDAT("foo bar", 4), "");
  EXPECT_EQ(EXTRACTWORDAT("foo bar", 1), "foo");
  EXPECT_EQ(EXTRACTWORDAT("foo bar", 0), "");
  EXPECT_EQ(EXTRACTWORDAT("foo bar", 8), "");
}

TEST(StringLayout, TabsWordsAndArrays) {
  EXPECT_EQ(ENCODETABS("a    b", 4), "a\tb");
  // Runs of blanks are counted, not columns: five blanks at width 2 make two tabs and leave one
  // blank.
  EXPECT_EQ(ENCODETABS("a     b", 2), "a\t\t b");
  EXPECT_EQ(ENCODETABS("a  b", 0), "");
  EXPECT_EQ(DECODETABS("a\tb", 2), "a  b");
  EXPECT_EQ(DECODETABS("a\tb\t", 0), "ab");
  EXPECT_EQ(WORDCOUNT("one;two  three"), 3);
  EXPECT_EQ(WORDCOUNT(";;"), 0);
  EXPECT_EQ(WORDCOUNT(""), 0);
  EXPECT_EQ(WORDCOUNT("\tx"), 1);
  EXPECT_EQ(INSTRARRAY("b", {"a", "b", "b"}), 2);
  EXPECT_EQ(INSTRARRAY("B", {"a", "b"}), -1);
  // The underscore does not count as a wildcard here, though WILDCOMPARE accepts it as one in a
  // mask.
  EXPECT_FALSE(ISWILDCARD("a_b"));
  EXPECT_TRUE(ISWILDCARD("a%"));
  EXPECT_TRUE(ISWILDCARD("?"));
  // Positions count from 1, so 0 means not found, which is also the answer for an empty pattern.
  EXPECT_EQ(QUICKPOS("", "abc"), 0);
  EXPECT_EQ(QUICKPOS("bc", "abc"), 2);
  EXPECT_EQ(CHARPOS('c', "abc"), 3);
  EXPECT_EQ(POSLASTCHAR('a', "abca"), 4);
  EXPECT_EQ(POSLASTCHAR('z', "abca"), 0);
  EXPECT_EQ(PCHARLEN("abc"), 3);
  EXPECT_EQ(PCHARLEN(nullptr), 0);
  char buf[4] = {'1', '2', '3', '4'};
  FILLCHAR2(buf, 2, 'x');
  EXPECT_EQ(std::string(buf, 4), "xx34");
  // Source comes first, then destination. The ranges overlap, and the source must arrive as it was
  // before the move: a simple forward byte copy would give xxxx.
  FASTMOVE(buf, buf + 1, 3);
  EXPECT_EQ(std::string(buf, 4), "xxx3");
}

// A star inside the mask may stand for nothing, but one at the end needs at least one character.
// In xy*ab*ab* against xyabzabq the first star is empty, the second takes z and the last takes q;
// abc* against abc fails.
TEST(StringWild, WildCompareCases) {
  struct {
    const char* mask;
    const char* src;
    bool result;
  } rows[] = {
      {"a*c", "abc", true},           {"a*c", "abxc", true},          {"a?c", "abc", true},
      {"a_c", "abc", true},           {"%bc", "abc", true},           {"abc*", "abc", false},
      {"abc*", "abcd", true},         {"*", "x", true},               {"*", "*x", false},
      {"a*", "", false},              {"*", "", false},               {"a*", "a*b", false},
      {"xy*ab*ab*", "xyab", false},   {"xy*ab*ab*", "xyabzabq", true}, {"a*?c", "abxc", true},
      {"a*_c", "abxc", false},        {"", "x", false},               {"abc", "abc", true},
      {"abc", "abd", false},          {"a**c", "abbc", true},         {"a*%c", "abbc", true},
      {"a*b?d*", "xa", false},        {"a*b?d*", "aXXbQdZ", true},    {"a*bcd", "abc", false},
  };
  for (auto& r : rows) EXPECT_EQ(WILDCOMPARE(r.mask, r.src), r.result) << r.mask << " / " << r.src;
}

TEST(StringReplace, FlagsAndEmptyPattern) {
  EXPECT_EQ(STRINGREPLACE("aXbx", "x", "-", rfReplaceAll | rfIgnoreCase), "a-b-");
  // Without rfReplaceAll one match is replaced, and without rfIgnoreCase the X does not count, so
  // it is the last letter that changes.
  EXPECT_EQ(STRINGREPLACE("aXbx", "x", "-", 0), "aXb-");
  EXPECT_EQ(STRINGREPLACE("aXbx", "x", "-", rfIgnoreCase), "a-bx");
  // An empty pattern yields an empty result, not the unchanged text.
  EXPECT_EQ(STRINGREPLACE("aXbx", "", "-", rfReplaceAll), "");
  EXPECT_EQ(STRINGREPLACE("", "x", "-", rfReplaceAll), "");
  EXPECT_EQ(STRINGREPLACE("aaa", "aa", "a", rfReplaceAll), "aa");  // never overlapping, never re-searched
  EXPECT_EQ(STRINGREPLACE("xAx", "a", "aa", rfReplaceAll | rfIgnoreCase), "xaax");
  EXPECT_EQ(sizeof(TReplaceFlags), 1u);
  EXPECT_EQ(rfReplaceAll, 1);
  EXPECT_EQ(rfIgnoreCase, 2);
}

TEST(StringBase64, KnownVectorsAndQuirks) {
  EXPECT_EQ(STRINGTOBASE64("abcd"), "YWJjZA==");
  EXPECT_EQ(STRINGTOBASE64(""), "");
  EXPECT_EQ(STRINGTOBASE64("ab"), "YWI=");
  EXPECT_EQ(BASE64TOSTRING("YWJjZA=="), "abcd");
  EXPECT_EQ(BASE64TOSTRING("YWJj\n"), "abc");
  EXPECT_EQ(BASE64TOSTRING("YWI="), "ab");
  EXPECT_EQ(BASE64TOSTRING(""), "");
  EXPECT_EQ(BASE64TOSTRING("YQ==YWI="), "aab");  // "=" inside the text does not end decoding
}

// Random byte strings encode exactly as Python's base64 module does.
TEST(StringBase64, AgreesWithPython) {
  // mkdtemp overwrites the X characters with the name it picks, so this must be a writable array.
  char dir[] = "/tmp/vantrel_b64_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string in = std::string(dir) + "/in", out = std::string(dir) + "/out";
  std::mt19937 rng(12345);
  std::vector<std::string> samples;
  {
    std::ofstream f(in, std::ios::binary);
    for (int i = 0; i < 1000; ++i) {
      std::string s(rng() % 200, '\0');
      for (char& c : s) c = static_cast<char>(rng());
      samples.push_back(s);
      // Samples may hold any byte, line ends included, so each is preceded by its length and a
      // blank; the script reads the length and then takes exactly that many bytes.
      f << s.size() << ' ' << s;
    }
  }
  // One process for all samples (a process per sample cost seconds).
  std::string cmd = "python3 -c 'import sys,base64\n"
                    "d=open(sys.argv[1],\"rb\").read(); i=0; o=open(sys.argv[2],\"w\")\n"
                    "while i<len(d):\n"
                    "  j=d.index(b\" \",i); n=int(d[i:j]); s=d[j+1:j+1+n]; i=j+1+n\n"
                    "  o.write(base64.b64encode(s).decode()+\"\\n\")\n"
                    "' " + in + " " + out;
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::ifstream f(out);
  std::string line;
  size_t i = 0;
  while (std::getline(f, line)) {
    // Guards the index below in case the script writes more lines than there are samples.
    ASSERT_LT(i, samples.size());
    ASSERT_EQ(STRINGTOBASE64(samples[i]), line) << i;
    ASSERT_EQ(BASE64TOSTRING(line), samples[i]) << i;
    ++i;
  }
  // The loop would also pass on output that ends early; this count rules that out.
  EXPECT_EQ(i, samples.size());
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

}  // namespace
}  // namespace vantrel
