/*
 * Tests the conversions between UTF-8, UTF-16 and single-byte code pages. Most tests run a table
 * of inputs with expected outputs, and print both sides in hex so that a failure shows the exact
 * bytes or units. Ill-formed input must give a fixed replacement rather than an error: U+FFFD in
 * Unicode, a question mark in a single-byte page. Two tests compare whole conversions with outside
 * programs, Python and iconv, started through popen. The length functions must agree with the size
 * of what the matching conversion produces.
 */
#include "rtl/charset.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "rtl/strings.h"

namespace vantrel {
namespace {

// Takes plain numbers so that a test can spell lone surrogates, which a string literal cannot hold
// as universal character names.
std::u16string Units(std::initializer_list<unsigned> units) {
  std::u16string s;
  for (unsigned u : units) s.push_back(static_cast<char16_t>(u));
  return s;
}

// Each byte becomes two digits and a space, so expected strings end in a space, as in "E9 ". The
// loop reads unsigned char, because a negative char would print as FFFFFFE9.
std::string Hex(std::string_view bytes) {
  std::string out;
  char buf[4];
  for (unsigned char c : bytes) {
    std::snprintf(buf, sizeof buf, "%02X ", c);
    out += buf;
  }
  return out;
}

std::string Hex16(std::u16string_view units) {
  std::string out;
  char buf[8];
  for (char16_t c : units) {
    std::snprintf(buf, sizeof buf, "%04X ", static_cast<unsigned>(c));
    out += buf;
  }
  return out;
}

TEST(Charset, SingleCharacters) {
  const struct {
    // These conversions follow Latin-1 by number: 0x80 becomes U+0080 and not the euro sign of
    // Windows-1252. In the other direction units above 0xFF, a surrogate included, become 0x3F,
    // the question mark.
    unsigned char in;
    char16_t out;
  } to_wide[] = {{0x41, 0x0041}, {0xE9, 0x00E9}, {0x80, 0x0080}, {0x00, 0x0000}, {0xFF, 0x00FF}};
  for (const auto& c : to_wide) EXPECT_EQ(AnsiCharToWideChar(c.in), c.out) << int(c.in);

  const struct {
    char16_t in;
    unsigned char out;
  } to_byte[] = {{0x00E9, 0xE9}, {0x263A, 0x3F}, {0x0041, 0x41}, {0x00FF, 0xFF}, {0x0100, 0x3F}, {0xD800, 0x3F}};
  for (const auto& c : to_byte) EXPECT_EQ(WideCharToAnsiChar(c.in), c.out) << int(c.in);
}

// Expected values of ill-formed input: U+FFFD per maximal ill-formed part
// (the same as Python's bytes.decode('utf-8', 'replace')).
TEST(Charset, Utf8ToUtf16) {
  // A part is as long as the bytes could still begin a valid character. E2 82 could, so it gives
  // one U+FFFD; in ED A0 80 the A0 may not follow ED, so each of the three bytes gives its own.
  const struct {
    std::string in;
    std::u16string out;
  } cases[] = {
      {"\x68\xC3\xA9", Units({0x0068, 0x00E9})},
      {"\xFF", Units({0xFFFD})},
      {"", u""},
      {"\xF0\x9F\x98\x80", Units({0xD83D, 0xDE00})},
      {"\xE2\x82\xAC", Units({0x20AC})},
      {"\xC0\x80", Units({0xFFFD, 0xFFFD})},                          // overlong
      {"\xED\xA0\x80", Units({0xFFFD, 0xFFFD, 0xFFFD})},              // encoded surrogate
      {"\xF4\x90\x80\x80", Units({0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD})},  // above U+10FFFF
      {"\xE0\x80\x80", Units({0xFFFD, 0xFFFD, 0xFFFD})},
      {"\xE2\x82", Units({0xFFFD})},  // truncated at the end
      {"\xE2\x82" "a", Units({0xFFFD, 0x61})},
      {"\xF0\x9F\x98", Units({0xFFFD})},
      {"a\x80" "b", Units({0x61, 0xFFFD, 0x62})},
      {"\xC3", Units({0xFFFD})},
      {std::string("a\0b", 3), Units({0x61, 0x00, 0x62})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex16(Utf8ToUtf16String(c.in)), Hex16(c.out)) << Hex(c.in);
    // The length counts UTF-16 units, not characters: F0 9F 98 80 is one character and counts 2.
    EXPECT_EQ(Utf8ToUtf16Length(c.in), c.out.size()) << Hex(c.in);
  }
}

TEST(Charset, Utf16ToUtf8) {
  // A surrogate without its partner turns into EF BF BD, and the unit after it is still converted
  // by itself. The row of five units stands on the edges where the encoded size changes: 1, 2, 2,
  // 3 and 3 bytes.
  const struct {
    std::u16string in;
    std::string out;
  } cases[] = {
      {Units({0x20AC}), "\xE2\x82\xAC"},
      {Units({0xD83D, 0xDE00}), "\xF0\x9F\x98\x80"},
      {Units({0xD800}), "\xEF\xBF\xBD"},                  // lone high surrogate
      {Units({0xDE00, 0x41}), "\xEF\xBF\xBD" "A"},        // lone low surrogate
      {Units({0xD83D, 0x41}), "\xEF\xBF\xBD" "A"},        // high surrogate without its pair
      {Units({0x7F, 0x80, 0x7FF, 0x800, 0xFFFF}), "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
      {u"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Hex(Utf16ToUtf8String(c.in)), Hex(c.out)) << Hex16(c.in);
    EXPECT_EQ(Utf16ToUtf8Length(c.in), c.out.size()) << Hex16(c.in);
  }
}

TEST(Charset, LimitedConversionNeverSplitsACharacter) {
  // The limit counts bytes, and output stops before the first character that does not fit whole.
  // Two euro signs need 6 bytes, so with a limit of 5 only the first is written, 3 bytes.
  const struct {
    std::u16string in;
    std::size_t max;
    std::size_t bytes;
  } cases[] = {
      {std::u16string(200, u'\u00E9'), 255, 254},  // 127 whole two-byte characters
      {std::u16string(300, u'a'), 255, 255},
      {Units({0x61, 0xD83D, 0xDE00}), 4, 1},  // the 4-byte character does not fit
      {Units({0x61, 0xD83D, 0xDE00}), 5, 5},
      {Units({0x20AC, 0x20AC}), 5, 3},
      {Units({0x20AC}), 0, 0},
      {Units({0xD800, 0x41}), 3, 3},  // the replacement character counts 3 bytes
  };
  for (const auto& c : cases) {
    // Eight spare bytes past the limit, and a fill value that no expected output contains, reveal
    // a write beyond the returned count.
    std::string out(c.max + 8, '\xAA');
    const std::size_t n = Utf16ToUtf8Limited(c.in, c.max, out.data());
    EXPECT_EQ(n, c.bytes) << Hex16(c.in.substr(0, 4)) << " max " << c.max;
    for (std::size_t i = n; i < out.size(); ++i) ASSERT_EQ(out[i], '\xAA') << "written past " << n;
    // What was written is the prefix of the full conversion.
    EXPECT_EQ(out.substr(0, n), Utf16ToUtf8String(c.in).substr(0, n));
  }
}

TEST(Charset, SingleByteCodePages) {
  EXPECT_EQ(Hex16(BytesToUtf16String("\xE9\x41", kCodePageLatin1)), "00E9 0041 ");
  // The surrogate pair is one character and gives one question mark, so four units become three
  // bytes.
  EXPECT_EQ(Hex(Utf16ToBytesString(Units({0xE9, 0x263A, 0xD83D, 0xDE00}), kCodePageLatin1)), "E9 3F 3F ");
  EXPECT_EQ(Hex(ConvertBytes("\xE9", kCodePageLatin1, kCodePageUtf8)), "C3 A9 ");
  // The default page is read as UTF-8 here: two bytes go in and the single Latin-1 byte comes out.
  EXPECT_EQ(Hex(ConvertBytes("\xC3\xA9", kCodePageDefault, kCodePageLatin1)), "E9 ");
  EXPECT_EQ(ConvertBytes("\xC3\xA9", kCodePageDefault, kCodePageUtf8), "\xC3\xA9");
  char buf[4];
  EXPECT_EQ(Utf16ToBytesLimited(Units({0x41, 0x42, 0x43}), kCodePageLatin1, 2, buf), 2u);
  EXPECT_EQ(DefaultSystemCodePage(), 65001);
  EXPECT_TRUE(CodePageIsUtf8(0));
}

TEST(Charset, DecodeUtf8Char) {
  // For invalid input size tells how many bytes belong to the bad part: 2 for E2 82, whose start
  // was right, but 1 for C0 80, where the first byte is already wrong. The zero code points in
  // those rows are fillers and are not compared.
  const struct {
    std::string in;
    uint32_t cp;
    int size;
    bool valid;
  } cases[] = {
      {"A", 0x41, 1, true},
      {"\xC3\xA9x", 0xE9, 2, true},
      {"\xE2\x82\xAC", 0x20AC, 3, true},
      {"\xF0\x9F\x98\x80", 0x1F600, 4, true},
      {"\xE9", 0, 1, false},            // a Latin-1 byte alone
      {"\xE2\x82", 0, 2, false},        // cut short: the part that was right
      {"\xE2\x82\x41", 0, 2, false},
      {"\xC0\x80", 0, 1, false},        // overlong
      {"\xED\xA0\x80", 0, 1, false},   // a surrogate
      {"\x80", 0, 1, false},
  };
  for (const auto& c : cases) {
    const Utf8Char r = DecodeUtf8Char(c.in);
    EXPECT_EQ(r.valid, c.valid) << Hex(c.in);
    EXPECT_EQ(r.size, c.size) << Hex(c.in);
    if (c.valid) {
      EXPECT_EQ(r.code_point, c.cp) << Hex(c.in);
    }
  }
}

// Windows-1250 has a table of its own; its bytes are judged by Python's
// cp1250 codec (the five bytes it leaves unassigned keep their C1 control).
TEST(Charset, Windows1250AgreesWithPython) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  // Python writes two bytes for each of the 256 input bytes, low byte first and without a byte
  // order mark, hence the 512 checked below.
  FILE* p = popen("/usr/bin/python3 -c \"import sys; sys.stdout.buffer.write("
                  "bytes(range(256)).decode('cp1250', errors='replace').encode('utf-16-le'))\"",
                  "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[512];
  std::size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  ASSERT_EQ(pclose(p), 0);
  ASSERT_EQ(out.size(), 512u);
  const std::u16string ours = BytesToUtf16String(all, kCodePageWindows1250);
  ASSERT_EQ(ours.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    // Going through unsigned char keeps a low byte of 0x80 or more from spreading its sign into
    // the high half.
    const auto theirs = static_cast<char16_t>(static_cast<unsigned char>(out[2 * b]) |
                                              static_cast<unsigned char>(out[2 * b + 1]) << 8);
    // Where Python has no character it gives U+FFFD, and ours must then keep the byte's own
    // number: 0x81 stays U+0081.
    EXPECT_EQ(ours[b], theirs == kReplacementChar ? static_cast<char16_t>(b) : theirs) << "byte " << b;
  }
  // Every byte comes back.
  EXPECT_EQ(Utf16ToBytesString(ours, kCodePageWindows1250), all);
  // The detour through UTF-8 must also lose nothing, the unassigned bytes included.
  EXPECT_EQ(ConvertBytes(ConvertBytes(all, kCodePageWindows1250, kCodePageUtf8), kCodePageUtf8, kCodePageWindows1250),
            all);
}

TEST(Charset, Windows1250IsNotLatin1) {
  EXPECT_FALSE(SameCodePage(kCodePageWindows1250, kCodePageLatin1));
  // Page 1252 counts as Latin-1 in this comparison.
  EXPECT_TRUE(SameCodePage(kCodePageLatin1, 1252));
  EXPECT_TRUE(SameCodePage(kCodePageWindows1250, kCodePageWindows1250));
  EXPECT_FALSE(SameCodePage(kCodePageWindows1250, kCodePageDefault));
  // "Ł" is $A3 in Windows-1250 and has no Latin-1 byte.
  EXPECT_EQ(Hex(ConvertBytes("\xC5\x81", kCodePageUtf8, kCodePageWindows1250)), "A3 ");
  // The byte is converted by its meaning, not copied, although A3 is also a valid Latin-1 byte for
  // another character.
  EXPECT_EQ(Hex(ConvertBytes("\xA3", kCodePageWindows1250, kCodePageLatin1)), "3F ");
  EXPECT_EQ(Hex(ConvertBytes("\xE9", kCodePageLatin1, kCodePageWindows1250)), "E9 ");
}

TEST(Charset, Utf8ToSingleByteKeepingBytes) {
  // Valid UTF-8 is converted, with a question mark for a character the page lacks, while bytes
  // that are not valid UTF-8 pass unchanged. The limit counts output bytes: with 2, the first two
  // of three letters come out, although they take four bytes of input.
  const struct {
    std::string in;
    std::size_t max;
    std::string out;
  } cases[] = {
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", std::string::npos, "\xA3\xF3\x64\x9F"},  // Łódź
      {"\xE2\x82\xAC" "5", std::string::npos, "\x80\x35"},                     // €5
      {"\xC3\xB1", std::string::npos, "?"},                                     // ñ
      {"\xE6\x97\xA5\xE6\x9C\xAC", std::string::npos, "??"},                  // 日本
      {"\xE9", std::string::npos, "\xE9"},                                      // 8-bit text
      {"a\xE2\x82z", std::string::npos, "a\xE2\x82z"},                          // a cut sequence
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xE9\xE9"},
      {"", 5, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Hex(Utf8ToSingleByteKeepingBytes(c.in, kCodePageWindows1250, c.max)), Hex(c.out)) << Hex(c.in);
}

// An independent converter judges the well-formed samples: iconv's UTF-16LE
// output must equal ours, and going back must give the input.
TEST(Charset, AgreesWithIconv) {
  // The seventh sample holds U+FFFF, U+E000 and U+10FFFF: the last value of one unit, the first
  // after the surrogates and the highest code point.
  const std::vector<std::string> samples = {
      "hello",
      "h\xC3\xA9llo w\xC3\xB6rld",
      "\xE2\x82\xAC 100",
      "\xF0\x9F\x98\x80 smile \xF0\x9F\x91\x8D",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
      "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
      "\xEF\xBF\xBF\xEE\x80\x80\xF4\x8F\xBF\xBF",
      "tab\tnewline\n",
  };
  // A writable array, since mkdtemp replaces the six X in place.
  char dir[] = "/tmp/vantrel_charset_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  for (std::size_t k = 0; k < samples.size(); ++k) {
    const std::string in = std::string(dir) + "/in" + std::to_string(k);
    {
      // The inner block closes the stream, so the sample is on disk before iconv opens the file.
      std::ofstream f(in, std::ios::binary);
      f << samples[k];
    }
    // Naming the byte order in UTF-16LE keeps iconv from putting a byte order mark in front.
    const std::string cmd = "iconv -f UTF-8 -t UTF-16LE " + in;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[256];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int rc = pclose(p);
    // Removed before the checks, so a failed one leaves no input file behind; rmdir at the end
    // also needs the folder empty.
    std::remove(in.c_str());
    if (rc != 0 && out.empty()) GTEST_SKIP() << "iconv is not available";
    ASSERT_EQ(out.size() % 2, 0u);
    std::u16string expected(out.size() / 2, u'\0');
    for (std::size_t i = 0; i < expected.size(); ++i)
      expected[i] = static_cast<char16_t>(static_cast<unsigned char>(out[2 * i]) |
                                          static_cast<unsigned char>(out[2 * i + 1]) << 8);
    EXPECT_EQ(Hex16(Utf8ToUtf16String(samples[k])), Hex16(expected)) << samples[k];
    EXPECT_EQ(Utf16ToUtf8String(expected), samples[k]);
    // The string layer uses the same conversion.
    EXPECT_EQ(Hex16(AnsiString(samples[k]).ToUnicode().View()), Hex16(expected));
  }
  rmdir(dir);
}

}  // namespace
}  // namespace vantrel
