// String natives: SetLen, Copy, Delete, Insert and Unique, run for the 8-bit
// kind and for both UTF-16 kinds with the same results in code units, plus
// the short-string forms.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "engine/base/exceptions.h"
#include "engine/compiler/intrinsic_natives.h"
#include "rtl/shortstring.h"
#include "rtl/strings.h"

namespace vantrel {
namespace {

// The string natives are called here as a compiled script would reach them, through an array of
// pointers to the arguments: a string passes the address of its slot, a number its own address,
// and Copy gets the slot for its result last. A kind struct supplies the string type, the
// conversions and the five procedures, so one typed test body covers three sets of natives.
// CopyOf, DeleteOf and InsertOf build that array for the case tables, while the other typed tests
// keep the strings at hand to look at block identity and reference counts. The short-string tests
// pass the address of the length byte and characters directly, and add the declared capacity where
// the native takes it.
constexpr int64_t kHigh = INT64_MAX;  // the default Count

// What a kind must offer the typed tests: S, Make, Text, a Literal block for the Unique test, and
// the five natives under common names.
struct AnsiKind {
  using S = AnsiString;
  static S Make(const std::string& t) { return AnsiString(t); }
  static std::string Text(const S& s) { return s.ToStdString(); }
  static void* Literal(const std::string& t) { return AStrBlockNewLiteral(t); }
  static constexpr TZaroImportedProc SetLen = _ZaroAStr_SetLen, Copy = _ZaroAStr_Copy, Delete = _ZaroAStr_Delete,
                                     Insert = _ZaroAStr_Insert, Unique = _ZaroAStr_Unique;
};
struct WideKind {
  using S = UnicodeString;
  static S Make(const std::string& t) { return UnicodeString::FromBytes(t); }
  static std::string Text(const S& s) { return s.ToUtf8(); }
  static void* Literal(const std::string& t) { return UStrBlockNewLiteral(Make(t).View()); }
  static constexpr TZaroImportedProc SetLen = _ZaroWStr_SetLen, Copy = _ZaroWStr_Copy, Delete = _ZaroWStr_Delete,
                                     Insert = _ZaroWStr_Insert, Unique = _ZaroWStr_Unique;
};
// Takes S, Make, Text and Literal from WideKind and hides only the five procedures, so both sets
// of UTF-16 natives run on the same UnicodeString type.
struct UnicodeKind : WideKind {
  static constexpr TZaroImportedProc SetLen = _ZaroUStr_SetLen, Copy = _ZaroUStr_Copy, Delete = _ZaroUStr_Delete,
                                     Insert = _ZaroUStr_Insert, Unique = _ZaroUStr_Unique;
};

template <typename K>
class StringNatives : public testing::Test {};
using Kinds = testing::Types<AnsiKind, WideKind, UnicodeKind>;
TYPED_TEST_SUITE(StringNatives, Kinds);

// The result slot starts out filled, so a native that appended to it or left it alone would show
// up as "old value" in the text.
template <typename K>
std::string CopyOf(const std::string& text, int64_t start, int64_t count) {
  auto s = K::Make(text);
  auto result = K::Make("old value");  // released by the call
  void* params[] = {s.Slot(), &start, &count, result.Slot()};
  K::Copy(params);
  return K::Text(result);
}

TYPED_TEST(StringNatives, Copy) {
  using K = TypeParam;
  // A start below 1 counts as 1 without shortening the count: -5 with 3 gives "abc", not an empty
  // string. A count past the end is cut, so 6 with 9 gives "f". The pair kHigh, kHigh would
  // overflow if start and count were simply added.
  const struct {
    int64_t start, count;
    const char* result;
  } cases[] = {{3, 2, "cd"},   {0, 2, "ab"},      {7, kHigh, ""},   {-5, 3, "abc"},      {2, -1, ""},
               {1, kHigh, "abcdef"}, {6, 9, "f"}, {2, 0, ""},       {INT64_MIN, 1, "a"}, {kHigh, kHigh, ""}};
  for (const auto& c : cases) EXPECT_EQ(CopyOf<K>("abcdef", c.start, c.count), c.result) << c.start << "," << c.count;
  // With the €, code units count (three bytes in the 8-bit kind, one unit else).
  EXPECT_EQ(CopyOf<K>("", 1, 5), "");
}

TYPED_TEST(StringNatives, CopyOfTheWholeStringSharesItAndTheResultMayBeTheSource) {
  using K = TypeParam;
  auto s = K::Make("abcdef");
  auto result = K::Make("x");
  int64_t start = 1, count = kHigh;
  void* params[] = {s.Slot(), &start, &count, result.Slot()};
  K::Copy(params);
  // Equal block pointers prove that no characters were copied.
  EXPECT_EQ(result.Block(), s.Block());
  // Copy(s, 2, 3) into s itself.
  start = 2;
  count = 3;
  // Source and result are the same slot here, so the old value must stay readable until the new
  // one is made. The variable result still holds the old block, which must keep its "abcdef".
  void* self[] = {s.Slot(), &start, &count, s.Slot()};
  K::Copy(self);
  EXPECT_EQ(K::Text(s), "bcd");
  EXPECT_EQ(K::Text(result), "abcdef");
}

template <typename K>
std::string DeleteOf(const std::string& text, int64_t start, int64_t count) {
  auto s = K::Make(text);
  void* params[] = {s.Slot(), &start, &count};
  K::Delete(params);
  return K::Text(s);
}

TYPED_TEST(StringNatives, Delete) {
  using K = TypeParam;
  // Unlike Copy, a start outside 1..Length deletes nothing: 0 with 2 leaves "abcdef", where Copy
  // gives "ab". A count of zero or less also changes nothing, and a count past the end is cut, so
  // 3 with 100 leaves "ab".
  const struct {
    int64_t start, count;
    const char* result;
  } cases[] = {{3, 100, "ab"},    {0, 2, "abcdef"}, {7, 1, "abcdef"}, {2, 0, "abcdef"}, {2, 2, "adef"},
               {1, kHigh, ""},    {6, 1, "abcde"},  {-1, 3, "abcdef"}, {2, -4, "abcdef"}, {kHigh, kHigh, "abcdef"}};
  for (const auto& c : cases)
    EXPECT_EQ(DeleteOf<K>("abcdef", c.start, c.count), c.result) << c.start << "," << c.count;
  EXPECT_EQ(DeleteOf<K>("", 1, 1), "");
}

TYPED_TEST(StringNatives, DeleteLeavesOtherHoldersAlone) {
  using K = TypeParam;
  auto s = K::Make("abcdef");
  auto other = s;
  int64_t start = 2, count = 2;
  void* params[] = {s.Slot(), &start, &count};
  K::Delete(params);
  EXPECT_EQ(K::Text(s), "adef");
  EXPECT_EQ(K::Text(other), "abcdef");
  // A count of 1 shows that s let go of the block it shared, besides not writing to it.
  EXPECT_EQ(other.RefCount(), 1);
}

// Here count is how many characters of dst the source replaces from pos on; 0 makes it a plain
// insertion. The source must come back unchanged.
template <typename K>
std::string InsertOf(const std::string& src, const std::string& dst, int64_t pos, int64_t count) {
  auto s = K::Make(src), d = K::Make(dst);
  void* params[] = {s.Slot(), d.Slot(), &pos, &count};
  K::Insert(params);
  EXPECT_EQ(K::Text(s), src);
  return K::Text(d);
}

TYPED_TEST(StringNatives, Insert) {
  using K = TypeParam;
  // The position is brought into 1..Length+1, so -7 puts the text in front and 99 appends it. The
  // count is cut at the end of dst, and a negative one acts as 0. An empty source still removes:
  // "abc" at 2 with count 1 becomes "ac".
  const struct {
    const char *src, *dst;
    int64_t pos, count;
    const char* result;
  } cases[] = {{"XY", "abcdef", 3, 2, "abXYef"},  {"XY", "abcdef", 99, 0, "abcdefXY"},
               {"XY", "abcdef", 0, 0, "XYabcdef"}, {"", "abc", 2, 0, "abc"},
               {"", "abc", 2, 1, "ac"},            {"Z", "abc", 2, 100, "aZ"},
               {"XY", "", 1, 0, "XY"},             {"XY", "", 5, 3, "XY"},
               {"XY", "abc", -7, 0, "XYabc"},      {"XY", "abc", 4, 0, "abcXY"},
               {"XY", "abc", 1, kHigh, "XY"},      {"X", "abc", 2, -1, "aXbc"},
               {"XY", "abc", kHigh, kHigh, "abcXY"}};
  for (const auto& c : cases)
    EXPECT_EQ(InsertOf<K>(c.src, c.dst, c.pos, c.count), c.result) << c.src << " " << c.dst << " " << c.pos;
}

TYPED_TEST(StringNatives, InsertOfAStringIntoItself) {
  using K = TypeParam;
  auto s = K::Make("abc");
  int64_t pos = 2, count = 0;
  // Both slots are the same variable. At position 2 with nothing replaced, "a" + "abc" + "bc"
  // gives "aabcbc"; the second call then replaces the "ab" at positions 2 and 3 with the whole of
  // that string.
  void* params[] = {s.Slot(), s.Slot(), &pos, &count};
  K::Insert(params);
  EXPECT_EQ(K::Text(s), "aabcbc");
  count = 2;  // the source is read before its own characters are replaced
  K::Insert(params);
  EXPECT_EQ(K::Text(s), "a" "aabcbc" "cbc");
}

TYPED_TEST(StringNatives, InsertLeavesOtherHoldersAlone) {
  using K = TypeParam;
  auto d = K::Make("abc");
  auto other = d;
  auto src = K::Make("-");
  int64_t pos = 2, count = 1;
  void* params[] = {src.Slot(), d.Slot(), &pos, &count};
  K::Insert(params);
  EXPECT_EQ(K::Text(d), "a-c");
  EXPECT_EQ(K::Text(other), "abc");
}

TYPED_TEST(StringNatives, SetLen) {
  using K = TypeParam;
  auto s = K::Make("abc");
  int64_t l = 5;
  // The array holds the address of the variable, not of its block, so it stays valid through the
  // assignments to s below.
  void* params[] = {s.Slot(), &l};
  K::SetLen(params);
  ASSERT_EQ(s.Length(), 5);
  // Only the three old characters are compared; the test makes no demand on what the two added
  // ones hold.
  EXPECT_EQ(K::Text(s).substr(0, 3), "abc");
  for (int64_t to : {int64_t{0}, int64_t{-1}, INT64_MIN}) {
    s = K::Make("abc");
    l = to;
    K::SetLen(params);
    EXPECT_TRUE(s.IsEmpty()) << to;
  }
  s = K::Make("abcdef");
  auto other = s;
  l = 2;
  K::SetLen(params);
  EXPECT_EQ(K::Text(s), "ab");
  EXPECT_EQ(K::Text(other), "abcdef");
  // Shortening a shared string moves s to a block of its own, and other becomes the sole holder of
  // the long one.
  EXPECT_EQ(other.RefCount(), 1);
  // A length no block can hold raises and keeps the string.
  l = INT64_MAX;
  EXPECT_THROW(K::SetLen(params), EOutOfMemory);
  EXPECT_EQ(K::Text(s), "ab");
}

TYPED_TEST(StringNatives, Unique) {
  using K = TypeParam;
  auto s = K::Make("abc");
  auto other = s;
  void* params[] = {s.Slot()};
  K::Unique(params);
  EXPECT_NE(s.Block(), other.Block());
  EXPECT_EQ(s.RefCount(), 1);
  EXPECT_EQ(other.RefCount(), 1);
  EXPECT_EQ(K::Text(s), "abc");
  // Already alone: kept as it is.
  void* block = s.Block();
  K::Unique(params);
  EXPECT_EQ(s.Block(), block);
  // A literal (count -1) is copied.
  void* literal = K::Literal("lit");
  {
    // The inner scope ends the life of l before the literal block is freed below.
    auto l = K::S::Share(literal);
    void* lp[] = {l.Slot()};
    K::Unique(lp);
    EXPECT_NE(l.Block(), literal);
    EXPECT_EQ(l.RefCount(), 1);
    EXPECT_EQ(K::Text(l), "lit");
  }
  StrBlockFreeLiteral(literal);
  // An empty string must stay empty when made unique.
  typename K::S empty;
  void* ep[] = {empty.Slot()};
  K::Unique(ep);
  EXPECT_TRUE(empty.IsEmpty());
}

TEST(StringNatives, WideKindsCountCodeUnits) {
  // The units are 1 for a, 1 for the euro, 2 for the surrogate pair and 1 for z, 5 in all. Copying
  // 3 from unit 2 therefore takes the euro and the whole pair, while the same numbers on the 8-bit
  // string take just the three bytes of the euro.
  UnicodeString s = UnicodeString::FromBytes("a\xE2\x82\xAC\xF0\x9F\x98\x80z");  // a, euro, U+1F600, z
  ASSERT_EQ(s.Length(), 5);
  UnicodeString r;
  int64_t start = 2, count = 3;
  void* params[] = {s.Slot(), &start, &count, r.Slot()};
  _ZaroUStr_Copy(params);
  EXPECT_EQ(r.ToUtf8(), "\xE2\x82\xAC\xF0\x9F\x98\x80");
  AnsiString a("a\xE2\x82\xAC" "z");
  AnsiString ar;
  start = 2;
  count = 3;
  void* ap[] = {a.Slot(), &start, &count, ar.Slot()};
  _ZaroAStr_Copy(ap);
  EXPECT_EQ(ar.ToStdString(), "\xE2\x82\xAC");
}

// ---- Short strings -----------------------------------------------------------------

TEST(ShortStringNatives, SetLenChecksTheDeclaredMaximum) {
  ShortString s = ShortString::From("short");
  int64_t l = 20;
  uint8_t m = 10;
  // The third argument is the declared maximum, one byte wide, while the length is a full 64-bit
  // value.
  void* params[] = {&s, &l, &m};
  try {
    _ZaroSStr_SetLen(params);
    ADD_FAILURE() << "no error";
  } catch (const zrException& e) {
    EXPECT_EQ(e.Message(), "Out of type range (value:20, high:10)");
  }
  // The check comes before the write, so a refused length leaves the string as it was.
  EXPECT_EQ(s.View(), "short");
  l = 3;
  _ZaroSStr_SetLen(params);
  EXPECT_EQ(s.View(), "sho");
  EXPECT_EQ(std::string(s.chars, 5), "short");  // the bytes stay
  l = 10;
  _ZaroSStr_SetLen(params);
  EXPECT_EQ(s.length, 10);
  l = 255;
  m = 255;
  _ZaroSStr_SetLen(params);
  EXPECT_EQ(s.length, 255);
  // Past 255 is past the maximum (not its low byte); below 0 is empty.
  l = 300;
  // The low byte of 300 is 44, which would pass the check if the value were narrowed first.
  EXPECT_THROW(_ZaroSStr_SetLen(params), zrException);
  EXPECT_EQ(s.length, 255);
  l = -3;
  _ZaroSStr_SetLen(params);
  EXPECT_EQ(s.length, 0);
}

TEST(ShortStringNatives, CopyGivesAnAnsiString) {
  ShortString s = ShortString::From("abcdef");
  // The values 258 and -255 catch a native that keeps only the low byte: they would become 2 and
  // 1, giving "bc" and "b" instead of nothing.
  const struct {
    int64_t start, count;
    const char* result;
  } cases[] = {{3, 2, "cd"}, {0, 2, "ab"}, {7, 255, ""}, {1, 255, "abcdef"}, {6, 1, "f"}, {2, 0, ""},
               {258, 2, ""}, {2, -255, ""}, {-5, 3, "abc"}};
  // The case is taken by value because the table is const and the parameter array needs pointers
  // to non-const.
  for (auto c : cases) {
    AnsiString r("old");
    void* params[] = {&s, &c.start, &c.count, r.Slot()};
    _ZaroSStr_Copy(params);
    EXPECT_EQ(r.ToStdString(), c.result) << c.start << "," << c.count;
  }
  ShortString full = ShortString::From(std::string(255, 'q'));
  AnsiString r;
  int64_t start = 1, count = 255;
  void* params[] = {&full, &start, &count, r.Slot()};
  _ZaroSStr_Copy(params);
  EXPECT_EQ(r.Length(), 255);
}

TEST(ShortStringNatives, DeleteWorksOnTheVariable) {
  // Cut to a byte, 257 would become start 1 and -255 count 1, and each would wrongly delete a
  // character.
  const struct {
    int64_t start, count;
    const char* result;
  } cases[] = {{2, 2, "adef"},   {3, 255, "ab"},     {0, 2, "abcdef"},   {7, 1, "abcdef"},
               {1, 0, "abcdef"}, {6, 9, "abcde"},    {257, 1, "abcdef"}, {2, -255, "abcdef"}};
  uint8_t capacity = 6;
  for (auto c : cases) {
    // A short string variable declared string[6]: 7 bytes, nothing beyond.
    uint8_t var[7];
    var[0] = 6;
    std::memcpy(var + 1, "abcdef", 6);
    void* params[] = {var, &c.start, &c.count, &capacity};
    _ZaroSStr_Delete(params);
    EXPECT_EQ(SStrView(var), c.result) << c.start << "," << c.count;
    // A length byte past the capacity (raw bytes from a file) counts as
    // the capacity: nothing beyond the variable is read or written.
    var[0] = 200;
    // The first call may have moved the characters, so they are laid down again. With 200 read as
    // 6, the same results are expected.
    std::memcpy(var + 1, "abcdef", 6);
    _ZaroSStr_Delete(params);
    EXPECT_EQ(SStrView(var), c.result) << c.start << "," << c.count << " from a damaged length";
  }
}

}  // namespace
}  // namespace vantrel
