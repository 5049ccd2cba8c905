/*
 * Tests a fixed-size string that keeps its length in the first byte and its text in the bytes
 * after it, together with its conversions to and from reference-counted and UTF-16 strings. The
 * recurring concern is truncation: results are cut to the capacity, and destinations are filled
 * with a marker byte first so that a missing or an excess write shows. Several functions also take
 * a plain byte buffer, which lets the tests inspect what lies past the text.
 */
#include "rtl/shortstring.h"

#include <gtest/gtest.h>

#include <string>

#include "rtl/strings.h"

namespace vantrel {
namespace {

// One length byte plus 255 characters; this is where the limit of 255 in the tables below comes
// from.
static_assert(sizeof(ShortString) == 256);

ShortString Of(const std::string& text) { return ShortString::From(text); }

TEST(ShortString, FromEightBitStringCutsAt255) {
  const struct {
    std::size_t in;
    std::size_t out;
  } cases[] = {{300, 255}, {255, 255}, {10, 10}, {0, 0}};
  for (const auto& k : cases) {
    AnsiString a(std::string(k.in, 'a'));
    ShortString s;
    // Leaves a stale length of 0x55, so the empty case passes only if the conversion stores a
    // length of 0.
    std::memset(&s, 0x55, sizeof s);
    SStrFromAStr(&s, a.Slot());
    EXPECT_EQ(s.length, k.out) << k.in;
    EXPECT_EQ(s.View(), std::string(k.out, 'a'));
  }
}

TEST(ShortString, Concatenation) {
  const struct {
    std::size_t l, r, total;
  } cases[] = {{200, 100, 255}, {255, 1, 255}, {0, 0, 0}, {100, 100, 200}, {0, 255, 255}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.l) + " + " + std::to_string(k.r));
    ShortString l = Of(std::string(k.l, 'L')), r = Of(std::string(k.r, 'R')), d;
    SStrConcat(&d, &l, &r);
    EXPECT_EQ(d.length, k.total);
    const std::size_t from_left = std::min<std::size_t>(k.l, 255);
    // The left operand has priority and the right one is cut: 200 + 100 gives 200 L and 55 R,
    // while 255 + 1 keeps no R at all.
    EXPECT_EQ(d.View(), std::string(from_left, 'L') + std::string(k.total - from_left, 'R'));
  }
  // The destination may be an operand.
  ShortString s = Of("ab"), t = Of("cd");
  SStrConcat(&s, &s, &t);
  EXPECT_EQ(s.View(), "abcd");
  SStrConcat(&t, &s, &t);
  EXPECT_EQ(t.View(), "abcdcd");
  // Result and both operands are one object here. Storing the new length before the right
  // operand's length was read would spoil the copy.
  SStrConcat(&s, &s, &s);
  EXPECT_EQ(s.View(), "abcdabcd");
}

TEST(ShortString, CopyWithMaximumWritesOnlyWhatFits) {
  const struct {
    std::size_t src;
    uint8_t max;
    std::size_t out;
  } cases[] = {{20, 10, 10}, {20, 0, 0}, {4, 10, 4}, {255, 255, 255}, {0, 5, 0}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.src) + " max " + std::to_string(k.max));
    std::string text;
    for (std::size_t i = 0; i < k.src; ++i) text.push_back(static_cast<char>('a' + i % 26));
    ShortString src = Of(text);
    unsigned char dest[256];
    std::memset(dest, 0xAA, sizeof dest);
    // For 20 characters with a maximum of 10, bytes 0 to 10 are written and 11 to 255 must keep
    // the marker.
    SStrCopyMax(dest, &src, k.max);
    EXPECT_EQ(SStrLength(dest), k.out);
    EXPECT_EQ(SStrView(dest), text.substr(0, k.out));
    // Nothing beyond the copied characters is written, so a destination with
    // room for MAX characters is enough.
    for (std::size_t i = k.out + 1; i < sizeof dest; ++i) ASSERT_EQ(dest[i], 0xAA) << "byte " << i;
  }
}

TEST(ShortString, Comparison) {
  const struct {
    const char* l;
    const char* r;
    int expect;
  } cases[] = {{"ab", "abc", -1}, {"B", "a", -1}, {"abc", "abc", 0}, {"", "", 0},
               {"", "a", -1},     {"\xE9", "z", 1}, {"b", "abc", 1}};
  // Bytes compare as unsigned, so \xE9 (233) sorts after z (122), and a prefix sorts before the
  // longer text. The result is exactly -1, 0 or 1, which is why swapping the operands can be
  // checked by negation.
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.l) + " vs " + k.r);
    ShortString l = Of(k.l), r = Of(k.r);
    EXPECT_EQ(SStrCompare(&l, &r), k.expect);
    EXPECT_EQ(SStrCompare(&r, &l), -k.expect);
    EXPECT_EQ(SStrEqual(&l, &r), k.expect == 0);
  }
  // Equality needs equal lengths: bytes past the length do not count.
  ShortString a = Of("abc"), b = Of("abcd");
  // The d stays in the buffer behind the shortened text, and setting the length back to 4 brings
  // it into the comparison again.
  b.length = 3;
  EXPECT_TRUE(SStrEqual(&a, &b));
  b.length = 4;
  EXPECT_FALSE(SStrEqual(&a, &b));
}

TEST(ShortString, ToAndFromReferenceCountedKinds) {
  ShortString s = Of("h\xC3\xA9");
  AnsiString a;
  SStrToAStr(a.Slot(), &s);
  EXPECT_EQ(a.View(), "h\xC3\xA9");
  // 65001 is the UTF-8 code page: short strings carry UTF-8 bytes, so the two bytes C3 A9 become
  // the single UTF-16 unit 00E9 below.
  EXPECT_EQ(a.CodePage(), 65001);
  UnicodeString u;
  SStrToUStr(u.Slot(), &s);
  EXPECT_EQ(u.View(), u"h\u00E9");
  ShortString back;
  SStrFromUStr(&back, u.Slot());
  EXPECT_EQ(back.View(), "h\xC3\xA9");
  SStrFromChar(&back, 'q');
  EXPECT_EQ(back.View(), "q");
  SStrFromWideChar(&back, 0x263A);
  EXPECT_EQ(back.View(), "\xE2\x98\xBA");
  ShortString empty = Of("");
  // The destination still holds text from above, so this also checks that an empty source replaces
  // it.
  SStrToAStr(a.Slot(), &empty);
  EXPECT_TRUE(a.IsEmpty());
}

// UTF-16 text is cut at the last whole character that fits the capacity in
// bytes: a character is never split and nothing is written past the capacity.
TEST(ShortString, FromUtf16NeverSplitsOrOverruns) {
  // Sizes follow from the UTF-8 lengths. At 2 bytes each, 127 characters fill 254 of 255; at 3
  // bytes, three fill 9 of 10. The surrogate pair needs 4 bytes after ab, so capacity 5 keeps only
  // 2 bytes and capacity 6 takes everything.
  const struct {
    std::u16string text;
    uint8_t capacity;
    std::size_t bytes;
  } cases[] = {
      {std::u16string(200, u'\u00E9'), 255, 254},
      {std::u16string(300, u'x'), 255, 255},
      {std::u16string(12, u'x'), 10, 10},
      {std::u16string(10, u'x'), 10, 10},
      {std::u16string(6, u'\u20AC'), 10, 9},
      {u"ab\U0001F600", 5, 2},
      {u"ab\U0001F600", 6, 6},
      {std::u16string(254, u'a') + u"\u00E9", 255, 254},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(std::to_string(k.text.size()) + " units, capacity " + std::to_string(k.capacity));
    unsigned char dest[256];
    std::memset(dest, 0xAA, sizeof dest);
    SStrFromUtf16(dest, k.text, k.capacity);
    EXPECT_EQ(SStrLength(dest), k.bytes);
    // Starts after the length byte and the full capacity. Unlike the copy test above, bytes
    // between the text's end and the capacity are left unchecked.
    for (std::size_t i = std::size_t{k.capacity} + 1; i < sizeof dest; ++i) ASSERT_EQ(dest[i], 0xAA);
    // What is there decodes to a prefix of the text, with no replacement char.
    const std::u16string back = Utf8ToUtf16String(SStrView(dest));
    EXPECT_EQ(back, k.text.substr(0, back.size()));
  }
}

}  // namespace
}  // namespace vantrel
