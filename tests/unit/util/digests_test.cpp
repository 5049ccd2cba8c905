/*
 * Checks the MD2, MD4, MD5, SHA-1, SHA-256 and RIPEMD-160 functions against fixed answers and
 * against independent tools. Binary digests go through one hex helper so that they can be compared
 * with the text other programs print. The peer test writes every input to a file, hands all the
 * files to each tool in the same order, and matches the results by position. Two further tests
 * cover the form of the text results and calls from several threads at once.
 */
#include "util/digest/digests.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "peer_tools.h"

namespace vantrel {
namespace {

// Writes the high half of each byte first, so N bytes give 2N lower-case digits: the byte 0x0A
// becomes "0a", with its leading zero kept.
template <size_t N>
std::string Hex(const std::array<uint8_t, N>& d) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : d) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

TEST(DigestValues, KnownAnswers) {
  struct Case {
    const char* input;
    const char *md2, *md4, *md5, *sha1;
  } cases[] = {
      {"", "8350e5a3e24c153df2275c9f80692773", "31d6cfe0d16ae931b73c59d7e0c089c0", "d41d8cd98f00b204e9800998ecf8427e",
       "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "da853b0d3f88d99b30283a69e6ded6bb", "a448017aaf21d8525fc10ae87aa6729d",
       "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // RFC 1319/1320/1321 suite: 80 digits cross two blocks of every kind.
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "d5976f79d83d3a0dc9806c3c66f3efd8", "e33b4ddc9c38f2199c3e7b164fcc0536", "57edf4a22be3c955ac49da2e2107b67a",
       "50abf5706a150990a08b2c5ea40fa0e585554732"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Hex(MD2BYSTRING(c.input)), c.md2) << c.input;
    EXPECT_EQ(Hex(MD4BYSTRING(c.input)), c.md4) << c.input;
    EXPECT_EQ(Hex(MD5BYSTRING(c.input)), c.md5) << c.input;
    EXPECT_EQ(Hex(SHA1BYSTRING(c.input)), c.sha1) << c.input;
    // SHA-1 has a binary and a text form, and both must give the same answer.
    EXPECT_EQ(SHA1HASH(c.input), c.sha1) << c.input;
  }
  struct HexCase {
    const char* input;
    const char *sha256, *ripemd160;
  } hex_cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
       "9c1185a5c5e9fc54612808977ee8f548b2258d31"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
       "8eb208f7e05d987a9b044a8e98c6b087f15a0bfc"},
  };
  for (const HexCase& c : hex_cases) {
    EXPECT_EQ(SHA256HASH(c.input), c.sha256) << c.input;
    EXPECT_EQ(RIPEMD160HASH(c.input), c.ripemd160) << c.input;
  }
}

// The inputs of the cross-checks: every padding boundary, one input past
// 65,536 bytes, a million letters a, all byte values and random strings.
std::vector<std::string> PeerInputs() {
  std::vector<std::string> v;
  // With 64-byte blocks, padding takes one marker byte and eight length bytes. 55 bytes still fit
  // one block (55 + 9 = 64), while 56 need a second; 119 and 120 repeat that edge one block later.
  // The seed n + 1 gives each length its own contents.
  for (size_t n : {0, 1, 55, 56, 63, 64, 65, 119, 120, 127, 128, 65537})
    v.push_back(test::RandomBytes(n, static_cast<uint32_t>(n) + 1));
  v.push_back(std::string(1000000, 'a'));
  v.push_back(test::AllBytes());
  std::mt19937 rng(99);
  // Lengths run from 0 to 2999, and the fixed seeds make every run use the same strings.
  for (int i = 0; i < 200; ++i) v.push_back(test::RandomBytes(rng() % 3000, 1000 + static_cast<uint32_t>(i)));
  return v;
}

// The first word of every line of OUT.
std::vector<std::string> FirstWords(const std::string& out) {
  // The tools print the digest before the file name, so the first word is enough. A line without a
  // blank is kept whole, and an empty line still adds an entry, which the caller's size check
  // would notice.
  std::vector<std::string> words;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) words.push_back(line.substr(0, line.find_first_of(" \t")));
  return words;
}

TEST(DigestPeers, AgreeWithCoreutilsOpensslRhashAndPython) {
  const std::vector<std::string> inputs = PeerInputs();
  test::TempDir dir;
  std::string files;
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string f = dir.File("in" + std::to_string(i));
    test::WriteFile(f, inputs[i]);
    // Every name is added with a leading space, so the list can be appended straight to a command,
    // and its order is the order of the inputs.
    files += " " + f;
  }
  // The script prints five digests per line in the order SHA-1, SHA-256, RIPEMD-160, MD5, MD2; the
  // reading loop below must extract them in the same order.
  test::WriteFile(dir.File("peer.py"), R"(
import hashlib, sys
from Cryptodome.Hash import MD2
for name in sys.argv[1:]:
    d = open(name, 'rb').read()
    print(hashlib.sha1(d).hexdigest(), hashlib.sha256(d).hexdigest(), hashlib.new('ripemd160', d).hexdigest(),
          hashlib.md5(d).hexdigest(), MD2.new(d).hexdigest())
)");
  struct Peer {
    const char* what;
    std::string command;
    std::function<std::string(const std::string&)> mine;
  };
  const Peer peers[] = {
      {"sha1sum", "sha1sum" + files, [](const std::string& s) { return SHA1HASH(s); }},
      {"sha1sum vs SHA1BYSTRING", "sha1sum" + files, [](const std::string& s) { return Hex(SHA1BYSTRING(s)); }},
      {"sha256sum", "sha256sum" + files, [](const std::string& s) { return SHA256HASH(s); }},
      {"md5sum", "md5sum" + files, [](const std::string& s) { return Hex(MD5BYSTRING(s)); }},
      {"openssl ripemd160", "openssl dgst -r -ripemd160" + files, [](const std::string& s) { return RIPEMD160HASH(s); }},
      {"rhash ripemd160", "rhash -p '%{ripemd160}\\n'" + files, [](const std::string& s) { return RIPEMD160HASH(s); }},
      {"openssl md4", "openssl dgst -provider legacy -r -md4" + files,
       [](const std::string& s) { return Hex(MD4BYSTRING(s)); }},
      {"rhash md4", "rhash -p '%{md4}\\n'" + files, [](const std::string& s) { return Hex(MD4BYSTRING(s)); }},
  };
  for (const Peer& p : peers) {
    int status = 0;
    // Error output is merged in, so a tool's message shows up as extra lines and breaks the count
    // instead of shifting the pairs unnoticed.
    const std::vector<std::string> got = FirstWords(test::Capture(p.command + " 2>&1", &status));
    ASSERT_EQ(status, 0) << p.what;
    ASSERT_EQ(got.size(), inputs.size()) << p.what;
    for (size_t i = 0; i < inputs.size(); ++i)
      ASSERT_EQ(p.mine(inputs[i]), got[i]) << p.what << ", input " << i << " of " << inputs[i].size() << " bytes";
  }
  int status = 0;
  // Error output is not merged here, because a stray word would shift the reads that split on
  // whitespace.
  std::istringstream py(test::Capture(std::string(test::kPython) + " " + dir.File("peer.py") + files, &status));
  ASSERT_EQ(status, 0);
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::string sha1, sha256, rmd, md5, md2;
    ASSERT_TRUE(py >> sha1 >> sha256 >> rmd >> md5 >> md2) << "python stopped at input " << i;
    const std::string& s = inputs[i];
    EXPECT_EQ(SHA1HASH(s), sha1) << i;
    EXPECT_EQ(SHA256HASH(s), sha256) << i;
    EXPECT_EQ(RIPEMD160HASH(s), rmd) << i;
    EXPECT_EQ(Hex(MD5BYSTRING(s)), md5) << i;
    ASSERT_EQ(Hex(MD2BYSTRING(s)), md2) << i;
  }
}

TEST(DigestText, LowerCaseOfFixedLength) {
  // Bytes of 0x80 and above are included, which a signed char would turn negative.
  for (const std::string& s : {std::string(), test::AllBytes(), std::string(1000, '\xFF')}) {
    struct {
      std::string text;
      size_t len;
    } results[] = {{SHA1HASH(s), 40}, {SHA256HASH(s), 64}, {RIPEMD160HASH(s), 40}};
    for (const auto& r : results) {
      EXPECT_EQ(r.text.size(), r.len);
      EXPECT_EQ(r.text.find_first_not_of("0123456789abcdef"), std::string::npos) << r.text;
    }
  }
}

TEST(DigestThreads, ConcurrentCallsGiveTheSingleThreadResults) {
  const std::string data = test::RandomBytes(20000, 3);
  // Computed before a thread starts, this is the single-threaded answer that all later results
  // must equal.
  const std::string want = SHA256HASH(data) + RIPEMD160HASH(data) + SHA1HASH(data) + Hex(MD5BYSTRING(data)) +
                           Hex(MD4BYSTRING(data)) + Hex(MD2BYSTRING(data));
  std::vector<std::thread> threads;
  // Each thread writes its own int. A vector of bool would pack the flags into shared words, and
  // the writes would race.
  std::vector<int> ok(8, 0);
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      int good = 1;
      for (int i = 0; i < 20; ++i)
        good &= (SHA256HASH(data) + RIPEMD160HASH(data) + SHA1HASH(data) + Hex(MD5BYSTRING(data)) +
                     Hex(MD4BYSTRING(data)) + Hex(MD2BYSTRING(data)) ==
                 want);
      ok[static_cast<size_t>(t)] = good;
    });
  // Joining first makes the flags complete and visible; only then does the main thread check them.
  for (auto& th : threads) th.join();
  for (int v : ok) EXPECT_EQ(v, 1);
}

}  // namespace
}  // namespace vantrel
