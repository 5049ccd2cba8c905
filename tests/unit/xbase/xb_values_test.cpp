// TxbVariant, TxbHugeSet, the buffer search, the tools, dates and
// UNIQUE_FIELD.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "rtl/datetime.h"
#include "rtl/exceptions.h"
#include "util/environment.h"
#include "xbase/dbf_date.h"
#include "xbase/huge_set.h"
#include "xbase/xb_errors.h"
#include "xbase/xb_globals.h"
#include "xbase/xb_tools.h"
#include "xbase/xb_variant.h"

namespace vantrel::xb_values_test {
namespace {

// The tests read dates in the C locale and UTC.
const bool kEnv = [] {
  // Runs while the file's statics are initialised, before any test body. The final 1 overwrites
  // values already set in the environment, and tzset makes the C library take up the new TZ.
  setenv("LC_ALL", "C", 1);
  setenv("TZ", "UTC", 1);
  tzset();
  return true;
}();

// This and the four builders below return a new object that the caller must delete; the compare
// loop or a unique_ptr does so.
TxbVariant* Text(const std::string& s) {
  auto* v = new TxbVariant();
  v->PutString(s);
  return v;
}
TxbVariant* Bin(const std::string& s) {
  auto* v = new TxbVariant();
  // The length is passed along, so zero bytes inside the block are kept.
  v->PutBinary(s.data(), static_cast<int32_t>(s.size()));
  return v;
}
TxbVariant* Float(double d) {
  auto* v = new TxbVariant();
  v->PutFloat(d);
  return v;
}
TxbVariant* Date(int32_t j) {
  auto* v = new TxbVariant();
  v->PutDate(j);
  return v;
}
TxbVariant* Bool(bool b) {
  auto* v = new TxbVariant();
  v->PutBoolean(b);
  return v;
}

// The four bytes of the number in the host's order. On a little-endian machine 2444240, which is
// 0x00254BD0, becomes D0 4B 25 00.
std::string Julian4(int32_t j) { return std::string(reinterpret_cast<const char*>(&j), 4); }

// Maps a-z to A-Z and leaves other bytes alone, so 'a' (97) becomes 65. The table is static
// because the cases keep a pointer to it.
const uint8_t* UpperCollate() {
  static uint8_t t[256];
  for (int i = 0; i < 256; ++i) t[i] = static_cast<uint8_t>((i >= 'a' && i <= 'z') ? i - 32 : i);
  return t;
}

// One comparison with its expected result. The row owns both values through raw pointers, and the
// loop deletes them after use, so a value must not appear in two rows.
struct CompareCase {
  const char* what;
  TxbVariant* left;
  TxbVariant* right;  // nullptr: nil target
  // The result when the left text ends first and matches so far: "AB" against "AB  " returns -1, 0
  // or 1 just as given here. Blocks ignore it: "AB" against "ABC" gives -1 even with 1.
  int32_t partial;
  const uint8_t* collate;
  int32_t result;
  // Counted from 1, the place where the comparison stopped. "AB" against "AC" stops at 2; "AB"
  // against "AB  " stops at 3, one past the shorter text. An empty left text or a nil target gives
  // 0.
  int32_t endPos;  // -99: not checked
};

TEST(TxbVariantCompare, OrdersValuesAsIndexKeys) {
  const CompareCase cases[] = {
      {"shorter text, partial -1", Text("AB"), Text("AB  "), -1, nullptr, -1, 3},
      {"shorter text, partial 0", Text("AB"), Text("AB  "), 0, nullptr, 0, 3},
      {"shorter text, partial 1", Text("AB"), Text("AB  "), 1, nullptr, 1, 3},
      {"longer by blanks", Text("AB  "), Text("AB"), -1, nullptr, 0, 5},
      {"first difference", Text("AB"), Text("AC"), 0, nullptr, -1, 2},
      {"collate table", Text("abc"), Text("ABD"), 0, UpperCollate(), -1, 3},
      {"empty below text", Text(""), Text("x"), 0, nullptr, -1, 0},
      {"two empty texts", Text(""), Text(""), 0, nullptr, 0, 0},
      {"unknown below data", new TxbVariant(), Text("x"), 0, nullptr, -1, 0},
      {"unknown against nil", new TxbVariant(), nullptr, 0, nullptr, 0, 0},
      {"text against nil", Text("x"), nullptr, 0, nullptr, 1, 0},
      {"shorter block", Bin("AB"), Bin("ABC"), 1, nullptr, -1, 3},
      {"longer block", Bin("ABC"), Bin("AB"), -1, nullptr, 1, 3},
      {"block as date, equal", Bin(Julian4(2444240)), Date(2444240), 0, nullptr, 0, -99},
      {"block as date, lower", Bin(Julian4(2444240)), Date(2444241), 0, nullptr, -1, -99},
      {"date against block", Date(2444241), Bin(Julian4(2444240)), 0, nullptr, 1, -99},
      {"float lower", Float(1.5), Float(2), 0, nullptr, -1, -99},
      {"NaN compares equal", Float(std::nan("")), Float(1), 0, nullptr, 0, -99},
      {"true above false", Bool(true), Bool(false), 0, nullptr, 1, -99},
      {"high bytes unsigned", Text("\xE9"), Text("z"), 0, nullptr, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A value that no row expects, so a call that never sets the position is noticed.
    int32_t end = -42;
    EXPECT_EQ(c.left->Compare(c.right, end, c.partial, c.collate), c.result);
    if (c.endPos != -99) {
      EXPECT_EQ(end, c.endPos);
    }
    delete c.left;
    // May be nullptr for the nil-target rows; delete does nothing then.
    delete c.right;
  }
}

TEST(TxbVariantCompare, MismatchedTypesRaise) {
  std::unique_ptr<TxbVariant> d(Date(1)), t(Text("x")), u(new TxbVariant()), b(Bool(true));
  int32_t end = 0;
  try {
    d->Compare(t.get(), end, 0);
    FAIL();
  } catch (const EZivazadError& e) {
    EXPECT_EQ(e.Message(), "Variant types mismatch for compare");
  }
  // Only the right side is refused for having no type. An untyped left value against text gives -1
  // in the table above.
  EXPECT_THROW(t->Compare(u.get(), end, 0), EZivazadError);  // an untyped target
  EXPECT_THROW(b->Compare(d.get(), end, 0), EZivazadError);
}

TEST(TxbVariantCompare, CompareBinUsesTheFloatsStoredBytes) {
  // 1.0 and 2.0 order by their bytes the other way round than by value
  // in the lowest differing byte: check against bytes directly.
  std::unique_ptr<TxbVariant> f(Float(2.0));
  const double one = 1.0;
  std::unique_ptr<TxbVariant> block(Bin(std::string(reinterpret_cast<const char*>(&one), 8)));
  int32_t end = 0;
  // 2.0 = 00..00 40, 1.0 = 00..F0 3F: byte 7 differs (0x40 > 0x3F); byte 6 first (0x00 < 0xF0).
  EXPECT_EQ(f->CompareBin(block.get(), end, 0), -1);
  // Positions count from 1, so 7 is the byte at index 6, where 0x00 meets 0xF0.
  EXPECT_EQ(end, 7);
  // The value must still be a float after the byte comparison, or the Compare below would no
  // longer order by number.
  EXPECT_EQ(f->TypeOfVar, xbvtFloat);
  // As floats, 2.0 is above the 8 bytes read as 1.0.
  EXPECT_EQ(f->Compare(block.get(), end, 0), 1);
}

TEST(TxbVariant, EditsAndConversions) {
  TxbVariant v;
  v.PutString("ABC");
  v.PadR(10);
  EXPECT_EQ(v.GetString(), "ABC       ");
  v.PutString("ABC");
  v.PadL(5);
  EXPECT_EQ(v.GetString(), "  ABC");
  v.PutString("ABC");
  // A width below the current length leaves the text whole; PadR never shortens.
  v.PadR(2);
  EXPECT_EQ(v.GetString(), "ABC");
  EXPECT_EQ(v.TypeOfVar, xbvtText);

  v.PutString("  AB ");
  v.TrimL();
  EXPECT_EQ(v.GetString(), "AB ");
  v.PutString("  AB ");
  v.TrimR();
  EXPECT_EQ(v.GetString(), "  AB");

  v.PutFloat(2.5);
  // Changing case turns the number into its text for good, and the type changes with it.
  v.UpperCase();
  EXPECT_EQ(v.TypeOfVar, xbvtText);
  EXPECT_EQ(v.GetString(), "2.5");

  v.PutBoolean(true);
  EXPECT_EQ(v.GetString(), "T");
  v.PutDate(2444240);
  EXPECT_EQ(v.GetString(), "01/01/1980");
  v.PutFloat(1.0 / 3);
  EXPECT_EQ(v.GetString(), "0.333333333333333");
  v.PutString("AB");
  EXPECT_EQ(v.GetHex(), "41 42 ");

  struct BoolCase {
    const char* text;
    bool result;
  } bools[] = {{"y", true}, {"J", true}, {"N", false}, {"x", false}};
  for (const auto& b : bools) {
    v.PutString(b.text);
    EXPECT_EQ(v.GetBoolean(), b.result) << b.text;
  }
  v.PutDate(2444240);
  EXPECT_FALSE(v.GetBoolean());

  v.PutString("19800101");
  EXPECT_EQ(v.GetDate(), 2444240);
  // The fraction is dropped, not rounded: 2444240.7 gives 2444240, and 0.5 gives 0.
  v.PutFloat(2444240.7);
  EXPECT_EQ(v.GetDate(), 2444240);
  v.PutFloat(0.5);
  EXPECT_EQ(v.GetDate(), 0);
  v.PutFloat(1e12);  // no LongInt
  EXPECT_EQ(v.GetDate(), 0);
  // The first day past 9999-12-31 has no four-digit year, so it reads as 0, the empty date.
  v.PutFloat(5373485);  // year 10000
  EXPECT_EQ(v.GetDate(), 0);

  v.PutString("abc");
  // Text that is no number throws here, whereas a number unusable as a date quietly gave 0 above.
  EXPECT_THROW(v.GetFloat(), EConvertError);

  v.PutFloat(1);
  try {
    v.AppendString("x");
    FAIL();
  } catch (const EZivazadError& e) {
    EXPECT_EQ(e.Message(), "Variant type is not valid for append");
  }
  v.PutString("ab");
  // The appended kind decides the type: binary turns the text into a block, and the text appended
  // next turns it back.
  v.AppendBinary("cd", 2);
  EXPECT_EQ(v.TypeOfVar, xbvtBinary);
  EXPECT_EQ(v.GetString(), "abcd");
  v.AppendString("e");
  EXPECT_EQ(v.TypeOfVar, xbvtText);
  EXPECT_EQ(v.GetString(), "abcde");
}

// Three bytes are read as if zeros followed them. On a little-endian host 1, 2, 3 make 0x030201,
// or 197121, as a date.
TEST(TxbVariant, ShortBlocksAreZeroExtended) {
  TxbVariant v;
  const uint8_t three[] = {1, 2, 3};
  v.PutBinary(three, 3);
  uint8_t full[8] = {1, 2, 3, 0, 0, 0, 0, 0};
  double expect;
  std::memcpy(&expect, full, 8);
  EXPECT_EQ(v.GetFloat(), expect);
  EXPECT_EQ(v.GetDate(), 0x030201);
}

// SizeOfBuf is the room allocated and SizeOfVar the part in use. "a longer value" raises the room
// from 4 to 14, and the shorter "ab" leaves it there.
TEST(TxbVariant, BufferOnlyGrowsAndAssignCopiesIt) {
  TxbVariant v(4);
  EXPECT_EQ(v.SizeOfBuf, 4);
  v.PutString("a longer value");
  EXPECT_EQ(v.SizeOfBuf, 14);
  v.PutString("ab");
  EXPECT_EQ(v.SizeOfBuf, 14);
  EXPECT_EQ(v.SizeOfVar, 2);
  TxbVariant w;
  EXPECT_TRUE(w.Assign(&v));
  EXPECT_EQ(w.SizeOfBuf, 14);
  EXPECT_EQ(w.SizeOfVar, 2);
  EXPECT_EQ(w.TypeOfVar, xbvtText);
  // Compares all 14 bytes although the value uses only 2, so the old bytes behind it must be
  // copied too.
  EXPECT_EQ(std::memcmp(w.Memory, v.Memory, 14), 0);
  // Assigning nil reports false but still changes the target: its type becomes unknown and its
  // buffer is gone.
  EXPECT_FALSE(w.Assign(nullptr));
  EXPECT_EQ(w.TypeOfVar, xbvtUnknown);
  EXPECT_EQ(w.Memory, nullptr);
}

// Counts live objects, so a test can tell whether a collection deleted its items.
struct Counted {
  static int alive;
  Counted() { ++alive; }
  ~Counted() { --alive; }
};
int Counted::alive = 0;

// A list that keeps its items (as the open-file list does).
struct KeepingList : TxbCollection<Counted> {
  void FreeItem(Counted*) override {}
  // Empties the list before the base destructor runs. By then a virtual call no longer reaches the
  // FreeItem above, so the base version would delete items this list does not own.
  ~KeepingList() override { items_.clear(); }
};

TEST(TxbCollection, OwnsItsItemsUnlessTheHookKeepsThem) {
  {
    TxbCollection<Counted> list;
    auto* a = new Counted;
    auto* b = new Counted;
    list.Add(a);
    list.Add(b);
    list.FreeOne(a);
    EXPECT_EQ(Counted::alive, 1);
    EXPECT_EQ(list.Count(), 1);
    Counted stray;
    // The object is not in the list and lives on the stack, so it must be refused before anything
    // is deleted.
    EXPECT_THROW(list.FreeOne(&stray), std::out_of_range);
    EXPECT_EQ(list.Count(), 1);
  }
  EXPECT_EQ(Counted::alive, 0);
  Counted kept;
  {
    KeepingList list;
    list.Add(&kept);
    list.FreeAll();
    EXPECT_EQ(list.Count(), 0);
  }
  EXPECT_EQ(Counted::alive, 1);
}

TEST(TxbHugeSet, BitsPagesAndCombinations) {
  TxbHugeSet s;
  // 131072 is the first bit of the second page: the page before it is created as well, and the bit
  // is the lowest one of byte 0.
  s.ChangeBit(131072, 1);
  ASSERT_EQ(s.PageCount(), 2);
  EXPECT_EQ(s.Page(1)[0], 1);
  EXPECT_TRUE(s.BitValue(131072));

  s.ChangeBit(10, 1);
  EXPECT_TRUE(s.BitValue(10));
  // The second argument picks the action: 1 sets, 0 clears and 2 flips. The 7 used below leaves
  // the bit off but still raises Highest.
  s.ChangeBit(10, 2);
  EXPECT_FALSE(s.BitValue(10));
  s.ChangeBit(10, 2);
  EXPECT_TRUE(s.BitValue(10));
  s.ChangeBit(10, 0);
  EXPECT_FALSE(s.BitValue(10));
  s.ChangeBit(200000, 7);
  EXPECT_EQ(s.Highest, 200000);
  EXPECT_FALSE(s.BitValue(200000));

  // Above Highest stays False, also after negation.
  EXPECT_FALSE(s.BitValue(200001));
  s.NegateSet();
  EXPECT_TRUE(s.BitValue(200000));
  EXPECT_FALSE(s.BitValue(200001));

  // Negative bit numbers are outside the set.
  s.ChangeBit(-1, 1);
  // Division rounds towards zero, so -1 / 131072 is 0 and could pass for page 0, while -131073 /
  // 131072 is -1. Both kinds must be ignored.
  s.ChangeBit(-131073, 1);
  EXPECT_FALSE(s.BitValue(-1));
  EXPECT_EQ(s.Highest, 200000);

  s.Clear();
  // Bit 0 is a valid member, so an empty set is marked by -1.
  EXPECT_EQ(s.Highest, -1);
  EXPECT_EQ(s.PageCount(), 0);
}

TEST(TxbHugeSet, CombiningGrowsTheSmallerSetFirst) {
  // Bit 3 is set in both sets and bit 199999 only in the second, which makes the three operations
  // give three different pairs.
  struct Case {
    const char* op;
    bool bit3;
    bool bit199999;
  } cases[] = {{"and", true, false}, {"or", true, true}, {"xor", false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    TxbHugeSet a, b;
    a.ChangeBit(3, 1);
    // Keeps the first set on one page while the second needs two, so bit 199999 has no counterpart
    // until the first one grows.
    a.SetHighestBit(5);
    b.ChangeBit(3, 1);
    b.ChangeBit(199999, 1);
    b.SetHighestBit(200000);
    if (std::string(c.op) == "and") a.AndSet(b);
    else if (std::string(c.op) == "or") a.OrSet(b);
    else a.XorSet(b);
    EXPECT_EQ(a.PageCount(), 2);
    EXPECT_EQ(a.Highest, 200000);
    EXPECT_EQ(a.BitValue(3), c.bit3);
    EXPECT_EQ(a.BitValue(199999), c.bit199999);
  }
}

// The slow reference for the random test: tries each start in turn and returns the first match or
// -1. Adding the pattern size on the left avoids an unsigned underflow when the pattern is longer
// than the source.
int32_t PlainSearch(const std::string& pat, const std::string& src, int32_t start, bool fold) {
  auto up = [&](char ch) { return (fold && ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch; };
  for (size_t i = static_cast<size_t>(start); i + pat.size() <= src.size(); ++i) {
    size_t j = 0;
    while (j < pat.size() && up(src[i + j]) == up(pat[j])) ++j;
    if (j == pat.size()) return static_cast<int32_t>(i);
  }
  return -1;
}

TEST(SearchBuf, EdgesAndCaseFolding) {
  const std::string src = "xaBy";
  // The arguments are pattern, source, start, pattern length and source length. Folding case lets
  // "AB" match "aB" at index 1.
  EXPECT_EQ(SEARCHBUFI("AB", src.data(), 0, 2, 4), 1);
  EXPECT_EQ(SEARCHBUF("AB", src.data(), 0, 2, 4), -1);
  EXPECT_EQ(SEARCHBUF("By", src.data(), 2, 2, 4), 2);  // start + length = source length
  EXPECT_EQ(SEARCHBUF("By", src.data(), 0, 0, 4), -1);
  EXPECT_EQ(SEARCHBUF(nullptr, src.data(), 0, 1, 4), -1);
  EXPECT_EQ(SEARCHBUF("x", nullptr, 0, 1, 4), -1);
  EXPECT_EQ(SEARCHBUF("x", src.data(), -1, 1, 4), -1);
  // 3 + 2 is 5, past the 4 source bytes, so there is no room for a match.
  EXPECT_EQ(SEARCHBUF("By", src.data(), 3, 2, 4), -1);
}

TEST(SearchBuf, MatchesAPlainSearchForPatternsUpTo600Bytes) {
  std::mt19937 rng(29);
  for (int round = 0; round < 400; ++round) {
    // Only 2 to 5 different letters, in both cases, so partial matches are frequent and test how
    // far the search may skip.
    const int alphabet = 2 + static_cast<int>(rng() % 4);
    auto letter = [&] { return static_cast<char>((rng() % 2 ? 'a' : 'A') + rng() % alphabet); };
    const size_t patLen = 1 + rng() % 600;
    std::string pat;
    for (size_t i = 0; i < patLen; ++i) pat += letter();
    std::string src;
    const size_t srcLen = rng() % 2000;
    for (size_t i = 0; i < srcLen; ++i) src += letter();
    // Plant the pattern (or a case-flipped copy) now and then.
    if (rng() % 2 && src.size() >= patLen) src.replace(rng() % (src.size() - patLen + 1), patLen, pat);
    const int32_t start = src.empty() ? 0 : static_cast<int32_t>(rng() % (src.size() / 4 + 1));
    SCOPED_TRACE(::testing::Message() << "round " << round << " pattern length " << patLen);
    const int32_t n = static_cast<int32_t>(src.size());
    const int32_t p = static_cast<int32_t>(pat.size());
    const int32_t expect = static_cast<int64_t>(start) + p > n ? -1 : PlainSearch(pat, src, start, false);
    const int32_t expectI = static_cast<int64_t>(start) + p > n ? -1 : PlainSearch(pat, src, start, true);
    ASSERT_EQ(SEARCHBUF(pat.data(), src.data(), start, p, n), expect);
    ASSERT_EQ(SEARCHBUFI(pat.data(), src.data(), start, p, n), expectI);
  }
  // A long pattern whose last-occurrence positions exceed one byte.
  std::string pat(300, 'a');
  // The only 'b' stands at the pattern's front, so starts 0 to 49 fail on their first byte and the
  // match is at 50.
  pat[0] = 'b';
  const std::string src = std::string(50, 'a') + pat + "zz";
  EXPECT_EQ(SEARCHBUF(pat.data(), src.data(), 0, 300, static_cast<int32_t>(src.size())), 50);
}

TEST(XbTools, FileNamesTextsAndHex) {
  EXPECT_EQ(CHANGEFILEEXTEMPTY("cust", ".dbf"), "cust.dbf");
  EXPECT_EQ(CHANGEFILEEXTEMPTY("cust.x", ".dbf"), "cust.x");
  // The dot in the folder name does not count as an extension.
  EXPECT_EQ(CHANGEFILEEXTEMPTY("/a.b/cust", ".dbf"), "/a.b/cust.dbf");
  EXPECT_EQ(EXTRACTFILENAMEONLY("/d/customers.dbf"), "customers");
  uint8_t b = 0;
  HEX2BYTE(b, 'A', 'B');
  EXPECT_EQ(b, 171);
  // A character that is no hex digit counts as 0, so 'g', '1' gives 0 * 16 + 1.
  HEX2BYTE(b, 'g', '1');
  EXPECT_EQ(b, 1);
  char c1, c2;
  BYTE2HEX(0xAB, c1, c2);
  EXPECT_EQ(std::string() + c1 + c2, "AB");
  EXPECT_EQ(PADL("abc", 5), "  abc");
  // Too long a text loses its left end here, while PADR below keeps the left end and drops the
  // right.
  EXPECT_EQ(PADL("abcdef", 3), "def");
  EXPECT_EQ(PADL("", 3), "");
  EXPECT_EQ(PADR("abcdef", 3), "abc");
  EXPECT_EQ(PADR("ab", 4), "ab  ");
  EXPECT_EQ(STRIP_FLIP("SMITH~JOHN"), "JOHN SMITH");
  EXPECT_EQ(STRIP_FLIP("ABC  "), "ABC ");
  EXPECT_EQ(CMPRINTEGERS(3, 5), -1);
  char buf[8] = "ab";
  // The buffer size wins over the requested 20: seven characters and the closing zero fill the 8
  // bytes.
  STRPADR(buf, sizeof buf, '.', 20);
  EXPECT_STREQ(buf, "ab.....");
  char buf2[8] = "ab  ";
  STRTRIMR(buf2, sizeof buf2);
  EXPECT_STREQ(buf2, "ab");
  uint8_t be[4];
  MakeLeft2RightInt(8, be);
  // The highest byte comes first, so 8 lands in the last of the four bytes.
  EXPECT_EQ(be[3], 8);
  EXPECT_EQ(MakeLongInt(be), 8);
}

TEST(XbDates, ConversionsInTheCLocale) {
  ASSERT_EQ(DefaultFormatSettings().ShortDateFormat, "mm/dd/yy");
  ASSERT_EQ(DefaultFormatSettings().DateSeparator, '/');
  struct {
    const char* in;
    int32_t jul;
  } ctod[] = {{"19800101", 2444240}, {"   ", 0},       {"", 0},          {"00000000", 0},
              {"03/05/2024", 2460375}, {"20241340", XBDATEJULINV}, {"20240231", XBDATEJULINV},
              {"19800101  ", 2444240}};
  // Blank or all-zero dates give 0, and digits that form no real date, such as month 13 or
  // February 31, give XBDATEJULINV. Text that is no date at all throws instead.
  for (const auto& c : ctod) EXPECT_EQ(DBFDATE.CTOD(c.in), c.jul) << c.in;
  EXPECT_THROW(DBFDATE.CTOD("next week"), EConvertError);

  EXPECT_EQ(DTOS(0), "        ");
  EXPECT_EQ(DTOS(2444240), "19800101");
  // 1 January 1980 was a Tuesday, so days count from Sunday = 1, and 0 is left for the empty date.
  EXPECT_EQ(DBFDATE.DOW(2444240), 3);
  EXPECT_EQ(DBFDATE.DOW(0), 0);
  EXPECT_EQ(DTOC(2444240), "01/01/1980");
  EXPECT_EQ(DTOC(0), "          ");
  for (int32_t far : {5373485, 2147483647}) {
    EXPECT_EQ(DTOS(far), "        ");
    EXPECT_EQ(DTOC(far), "          ");
  }
  uint16_t m, d, y;
  DBFDATE.Jul2MDY(2460375, m, d, y);
  EXPECT_EQ(m, 3);
  EXPECT_EQ(d, 5);
  EXPECT_EQ(y, 2024);
  EXPECT_EQ(DBFDATE.MDY2Jul(3, 5, 2024), 2460375);
  // Another day count, starting at 1899-12-30: 2444240 - 2415019 = 29221.
  EXPECT_EQ(DBFDATE.DBLoad("19800101"), 29221);
}

// The clock seam for UNIQUE_FIELD: a fixed reading that advances by one
// millisecond after a few calls.
int64_t gSec = 0, gUsec = 0;
int gReads = 0, gAdvanceAfter = 0;
// With gAdvanceAfter at 3, three reads return the same time and the fourth adds a millisecond and
// restarts the count. At 0 the clock stands still.
TimeOfDay PinnedClock() {
  if (gAdvanceAfter > 0 && ++gReads > gAdvanceAfter) {
    gUsec += 1000;
    gReads = 0;
  }
  return TimeOfDay{gSec, gUsec};
}

TEST(XbTools, UniqueFieldFollowsTheClockAndNeverRepeats) {
  // 2024-03-05 07:04:09.045 UTC.
  gSec = 1709622249;
  gUsec = 45000;
  gAdvanceAfter = 0;
  SetClockSource(&PinnedClock);
  EXPECT_EQ(UNIQUE_FIELD(), "J0BLV85A");
  gAdvanceAfter = 3;  // the second call must wait for the clock
  // The clock still shows the time already used, so the call has to keep reading until it moves
  // on. With a frozen clock that wait would have no end.
  EXPECT_EQ(UNIQUE_FIELD(), "J0BMV85A");
  gAdvanceAfter = 0;
  gSec = 1735689599;  // 2024-12-31 23:59:59.999
  gUsec = 999000;
  EXPECT_EQ(UNIQUE_FIELD(), "ZZB7J30K");
  // Later tests in this process must not go on reading the pinned time.
  SetClockSource(nullptr);
}

}  // namespace
}  // namespace vantrel::xb_values_test
