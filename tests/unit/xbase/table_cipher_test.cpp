/*
 * Runs the two cipher entry points on small inputs and compares output bytes and return codes.
 * Fixed cases go through ENCRYPTION with a separate output buffer; DBEncryption is run past a
 * counter wrap and in place, where a second pass restores the plain bytes.
 */
#include "xbase/table_cipher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vantrel::table_cipher_test {
namespace {

TEST(TableCipher, KnownBytes) {
  struct Case {
    std::string key;
    std::vector<uint8_t> in;
    int32_t dir;
    std::vector<uint8_t> out;
    int32_t result;
  } cases[] = {
      {"", {1, 2, 3}, 1, {1, 2, 3}, 0},
      {"", {1, 2, 3}, 0, {1, 2, 3}, 0},
      {"k", {'A', 'B'}, 1, {0x2A, 0x29}, 1},
      {"k", {'A', 'B'}, 0, {0x2A, 0x29}, -1},
      {"ab", {0, 0, 0, 0}, 1, {0x61, 0x63, 0x63, 0x63}, 1},
  };
  for (const auto& c : cases) {
    // Prefilled with 0xEE so that a byte the call leaves unwritten fails the comparison below.
    std::vector<uint8_t> out(c.in.size(), 0xEE);
    EXPECT_EQ(ENCRYPTION(c.key, c.in.data(), out.data(), c.dir, static_cast<int32_t>(c.in.size())), c.result);
    EXPECT_EQ(out, c.out) << c.key;
  }
}

TEST(TableCipher, PositionCounterWrapsAtByteAndRestartsPerCall) {
  std::vector<uint8_t> zeros(300, 0), out(300);
  EXPECT_EQ(DBEncryption("k", zeros.data(), out.data(), 1, 300), 1);
  // Zero input exposes the mask itself: i = 4 gives 0x6B | 4 = 0x6F, and i = 256 is back at 0x6B.
  for (int i = 0; i < 300; ++i) ASSERT_EQ(out[i], 0x6B | (i & 0xFF)) << i;
  EXPECT_EQ(out[256], 0x6B);
  // In place, twice: the plain bytes come back.
  std::vector<uint8_t> buf = {'h', 'e', 'l', 'l', 'o', 0, 0xFF};
  const auto plain = buf;
  DBEncryption("secret", buf.data(), buf.data(), 1, 7);
  EXPECT_NE(buf, plain);
  DBEncryption("secret", buf.data(), buf.data(), 0, 7);
  EXPECT_EQ(buf, plain);
  // Equal units give equal bytes.
  std::vector<uint8_t> a = plain, b = plain;
  DBEncryption("k", a.data(), a.data(), 1, 7);
  DBEncryption("k", b.data(), b.data(), 1, 7);
  EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace vantrel::table_cipher_test
