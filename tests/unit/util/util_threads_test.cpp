// Eight threads running the checksum, digest, compressor, cipher, address
// and escaping routines on shared inputs at once get the single-thread
// results: none of them keeps state between calls.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "compress_corpus.h"
#include "util/bitsequence.h"
#include "util/cipher/letter_ciphers.h"
#include "util/cipher/string_cipher.h"
#include "util/compress/bighuff.h"
#include "util/compress/lz78.h"
#include "util/compress/lzw.h"
#include "util/compress/synlz.h"
#include "util/digest/checksums.h"
#include "util/digest/digests.h"
#include "util/internet.h"

namespace vantrel {
namespace {

// Joins the output of each routine into one string, so that a single comparison covers them all.
// The checksums go in as decimal text without separators, which is enough because the result is
// only compared for equality.
std::string Everything(const std::string& in) {
  std::string r;
  r += std::to_string(CRC32BYSTRING(in, 0)) + std::to_string(CRC64BYSTRING(in, 7)) +
       std::to_string(CRC24BYSTRING(in, 0xB704CE)) + std::to_string(CRC16BYSTRING(in, 0)) +
       std::to_string(CRCBYSTRING(in, 0)) + std::to_string(CRCARCBYSTRING(in, 0)) +
       std::to_string(ADLER32BYSTRING(in, 1));
  for (uint8_t b : MD2BYSTRING(in)) r += static_cast<char>(b);
  for (uint8_t b : MD4BYSTRING(in)) r += static_cast<char>(b);
  for (uint8_t b : MD5BYSTRING(in)) r += static_cast<char>(b);
  r += SHA1HASH(in) + SHA256HASH(in) + RIPEMD160HASH(in);
  for (auto pack : {BIGHUFF_COMPRESS, LZ_COMPRESS, LZWCOMPRESS}) {
    std::string out;
    pack(in, out);
    r += out;
  }
  // COMPRESSSYNLZ replaces its argument, so it gets a copy and the shared input stays unchanged.
  std::string s = in;
  COMPRESSSYNLZ(s, true);
  r += s;
  r += ENCODESTR(in) + DECODEB64(ENCODEB64(in)) + VIGENERE(in, "key", false, 224) + AFFINE(in, false, 5, 8) +
       ROT13(in) + ATBASH(in) + CAESARIANSHIFT(in, 3);
  r += ESCAPEENCODE(in, true) + ESCAPEDECODE(in) + ENCODEURI(in) + ENCODEURICOMPONENT(in) + FIXDOTTEDIP(in) +
       FATDOTTEDIP(in) + IPINTTOIPSTR(IPSTRTOIPINT(in));
  BITSEQ bs{static_cast<uint32_t>(in.size() * 2654435761u), static_cast<uint8_t>(in.size() % 33)};
  BITSEQREVERSE(bs);
  r += BITSEQASSTRING(bs);
  return r;
}

TEST(UtilThreads, EveryRoutineGivesTheSingleThreadResult) {
  const std::vector<std::string> inputs = {test::EnglishText(30000, 1), test::RandomBytes(20000, 2), "10.0.0.1",
                                           "a b&c:100%"};
  std::vector<std::string> want;
  // The expected results are complete before the first thread starts.
  for (const auto& in : inputs) want.push_back(Everything(in));
  // One int per thread rather than a vector of bool, whose packed bits would make neighbouring
  // writes a data race.
  std::vector<int> ok(8, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      int good = 1;
      // The shift by t sets threads on different inputs at the same moment: thread 1 starts with
      // input 1 while thread 0 starts with input 0.
      for (int round = 0; round < 3; ++round)
        for (size_t i = 0; i < inputs.size(); ++i) good &= Everything(inputs[(i + t) % inputs.size()]) == want[(i + t) % inputs.size()];
      ok[static_cast<size_t>(t)] = good;
    });
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(ok[static_cast<size_t>(t)], 1) << t;
}

}  // namespace
}  // namespace vantrel
