#include "util/cipher/letter_ciphers.h"

#include <gtest/gtest.h>

#include <string>

#include "peer_tools.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

TEST(LetterCiphers, ShiftsAndReflections) {
  struct Case {
    const char* call;
    std::string got, want;
  } cases[] = {
      {"CAESARIANSHIFT 1", CAESARIANSHIFT("Zz!", 1), "Aa!"},
      {"CAESARIANSHIFT -1", CAESARIANSHIFT("Zz!", -1), "Yy!"},
      {"CAESARIANSHIFT 26", CAESARIANSHIFT("Zz!", 26), "Zz!"},
      {"CAESARIANSHIFT -27", CAESARIANSHIFT("Zz!", -27), "Yy!"},
      {"CAESARIANSHIFT max", CAESARIANSHIFT("a", 2147483647), std::string(1, char('a' + 2147483647 % 26))},
      {"CAESARIANSHIFT min", CAESARIANSHIFT("a", -2147483647 - 1), std::string(1, char('a' + (26 - 2147483648LL % 26) % 26))},
      {"ROT13", ROT13("Hello"), "Uryyb"},
      {"ATBASH", ATBASH("Abc"), "Zyx"},
      {"ATBASH high bytes", ATBASH("\x80\xE1z"), "\x80\xE1" "a"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
  const std::string all = test::AllBytes();
  EXPECT_EQ(ROT13(ROT13(all)), all);
  EXPECT_EQ(ATBASH(ATBASH(all)), all);
  EXPECT_EQ(CAESARIANSHIFT(CAESARIANSHIFT(all, 7), -7), all);
}

TEST(LetterCiphers, Affine) {
  struct Case {
    const char* in;
    bool decrypt;
    int32_t coprime, key;
    const char* want;
  } cases[] = {
      {"abc", false, 5, 8, "ins"},   {"ins", true, 5, 8, "abc"},  {"Hello", false, 5, 8, "Rclla"},
      {"Rclla", true, 5, 8, "Hello"}, {"a", false, 1, -1, "`"},    {"a", true, 2, 0, "a"},
      {"b", true, 2, 0, "b"},         {"Z!", false, 1, 0, "Z!"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AFFINE(c.in, c.decrypt, c.coprime, c.key), c.want) << c.in << " " << c.coprime << " " << c.key;
  // x * coprime + key overflows 32 bits: computed in 64.
  const int64_t big = (25LL * 2147483647 + 2147483647) % 26;
  EXPECT_EQ(AFFINE("z", false, 2147483647, 2147483647), std::string(1, char('a' + big)));
}

TEST(LetterCiphers, Vigenere) {
  using namespace std::string_literals;
  EXPECT_EQ(VIGENERE("HELLO", "KEY", false, 94), "sj'wt");
  EXPECT_EQ(VIGENERE("sj'wt", "KEY", true, 94), "HELLO");
  const std::string text = "Hello, World!\r\nBye";
  EXPECT_EQ(VIGENERE(text, "secret", false, 95), "<KP_U!s=SeRYt\r\n5_Z");
  EXPECT_EQ(VIGENERE("<KP_U!s=SeRYt\r\n5_Z", "secret", true, 95), text);
  EXPECT_THROW(VIGENERE("ab", "k", false, 0), EDivByZero);
  EXPECT_EQ(VIGENERE("\r\n", "k", false, 0), "\r\n");
  EXPECT_THROW(VIGENERE("ab", "k", false, -5), ERangeError);
  EXPECT_EQ(VIGENERE("\n", "k", true, -5), "\n");
  // An empty key leaves the text as it is instead of doubling forever.
  EXPECT_EQ(VIGENERE("abc", "", false, 94), "abc");
  // Characters outside the table count as position -1; the index wraps into
  // the table instead of selecting a code below 32.
  for (bool decrypt : {false, true})
    for (const std::string& s : {"\x01\x02"s, "\x7F\xFF"s, "\x1F"s})
      for (unsigned char ch : VIGENERE(s, "\x05", decrypt, 10)) {
        EXPECT_GE(ch, 32) << decrypt;
        EXPECT_LT(ch, 42) << decrypt;
      }
  // A table of more than 256 codes wraps its codes modulo 256, and a huge
  // size needs no table in memory.
  EXPECT_EQ(VIGENERE(VIGENERE("Hello", "key", false, 2000000000), "key", true, 2000000000), "Hello");
  EXPECT_EQ(VIGENERE(VIGENERE("Hi there", "key", false, 300), "key", true, 300), "Hi there");
}

TEST(LetterCiphers, VigenereRoundTripsOverThePrintableTable) {
  std::string text;
  for (int c = 32; c < 126; ++c) text += static_cast<char>(c);
  for (int32_t size : {94, 95, 50})
    for (const char* key : {"k", "KEY", "a much longer key than the text itself, surely", " "}) {
      // Characters past the last code of a smaller table do not come back.
      std::string in;
      for (char c : text)
        if (static_cast<unsigned char>(c) < 32 + size) in += c;
      EXPECT_EQ(VIGENERE(VIGENERE(in, key, false, size), key, true, size), in) << size << " " << key;
    }
}

}  // namespace
}  // namespace vantrel
