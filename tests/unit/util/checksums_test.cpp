/*
 * Tests six CRC variants and Adler-32 as running registers: a call takes the previous value and
 * returns the next, so input may arrive in pieces. Families() puts the differing signatures behind
 * one 64-bit interface, and the register tests loop over it to check empty input, splits and high
 * bytes. Fixed check values and a Python script, run on the same inputs and starts, then confirm
 * the results from outside the library.
 */
#include "util/digest/checksums.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "peer_tools.h"

namespace vantrel {
namespace {

using test::AllBytes;
using test::RandomBytes;

const std::string kCheck = "123456789";

// One CRC or Adler family seen through 64-bit values.
struct Family {
  const char* name;
  std::function<uint64_t(std::string_view, uint64_t)> by_string;
  std::function<uint64_t(char, uint64_t)> by_char;
  uint64_t mask;  // the register's width
};

// The signed results are cast to uint32_t before widening. Otherwise a negative CRC-32 such as
// -873187034 would turn into FFFFFFFFCBF43926 instead of CBF43926 and no longer match its mask.
std::vector<Family> Families() {
  return {
      {"CRC64", [](std::string_view s, uint64_t v) { return CRC64BYSTRING(s, v); },
       [](char c, uint64_t v) { return CRC64BYCHAR(c, v); }, ~0ull},
      {"CRC32", [](std::string_view s, uint64_t v) { return uint64_t(uint32_t(CRC32BYSTRING(s, int32_t(v)))); },
       [](char c, uint64_t v) { return uint64_t(uint32_t(CRC32BYCHAR(c, int32_t(v)))); }, 0xFFFFFFFFull},
      {"CRC24", [](std::string_view s, uint64_t v) { return uint64_t(uint32_t(CRC24BYSTRING(s, int32_t(v)))); },
       [](char c, uint64_t v) { return uint64_t(uint32_t(CRC24BYCHAR(c, int32_t(v)))); }, 0xFFFFFFull},
      {"CRC16", [](std::string_view s, uint64_t v) { return uint64_t(CRC16BYSTRING(s, uint16_t(v))); },
       [](char c, uint64_t v) { return uint64_t(CRC16BYCHAR(c, uint16_t(v))); }, 0xFFFFull},
      {"CRCARC", [](std::string_view s, uint64_t v) { return uint64_t(CRCARCBYSTRING(s, uint16_t(v))); },
       [](char c, uint64_t v) { return uint64_t(CRCARCBYCHAR(c, uint16_t(v))); }, 0xFFFFull},
      {"CRC16TAB", [](std::string_view s, uint64_t v) { return uint64_t(CRCBYSTRING(s, uint16_t(v))); },
       [](char c, uint64_t v) { return uint64_t(UPDATECRC16(uint8_t(c), uint16_t(v))); }, 0xFFFFull},
      {"ADLER32", [](std::string_view s, uint64_t v) { return uint64_t(ADLER32BYSTRING(s, uint32_t(v))); },
       [](char c, uint64_t v) {
         // ADLER32BYCHAR updates its argument in place, so the step works on a local copy and
         // returns that.
         uint32_t r = uint32_t(v);
         ADLER32BYCHAR(c, r);
         return uint64_t(r);
       },
       0xFFFFFFFFull},
  };
}

TEST(ChecksumValues, StandardCheckInput) {
  struct Case {
    const char* call;
    // The two Adler rows show how the start enters. The nine digits add up to 477, so the low half
    // is 1DD from start 0 and 1DE from start 1. The high half sums the low half after each byte,
    // so the extra 1 counts nine times: 0915 becomes 091E. The last row shows that CRC-24 drops
    // the top byte of its start even when there is no input.
    uint64_t got, want;
  } cases[] = {
      {"CRC32BYSTRING(s, 0)", uint32_t(CRC32BYSTRING(kCheck, 0)), 0xCBF43926u},
      {"CRC32BYSTRING(s, -1)", uint32_t(CRC32BYSTRING(kCheck, -1)), 0xD202D277u},
      {"CRC64BYSTRING(s, 0)", CRC64BYSTRING(kCheck, 0), 0xE9C6D914C4B8D9CAull},
      {"CRC24BYSTRING(s, $B704CE)", uint32_t(CRC24BYSTRING(kCheck, 0xB704CE)), 0x21CF02u},
      {"CRC16BYSTRING(s, 0)", CRC16BYSTRING(kCheck, 0), 0x31C3u},
      {"CRC16BYSTRING(s, $FFFF)", CRC16BYSTRING(kCheck, 0xFFFF), 0x29B1u},
      {"CRCBYSTRING(s, 0)", CRCBYSTRING(kCheck, 0), 0x2189u},
      {"CRCARCBYSTRING(s, 0)", CRCARCBYSTRING(kCheck, 0), 0xBB3Du},
      {"ADLER32BYSTRING(s, 1)", ADLER32BYSTRING(kCheck, 1), 0x091E01DEu},
      {"ADLER32BYSTRING(s, 0)", ADLER32BYSTRING(kCheck, 0), 0x091501DDu},
      {"CRC24BYSTRING('', $FFB704CE)", uint32_t(CRC24BYSTRING("", int32_t(0xFFB704CEu))), 0xB704CEu},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.call;
  // The signed result of the CRC-32.
  EXPECT_EQ(CRC32BYSTRING(kCheck, 0), -873187034);
}

TEST(ChecksumRegister, EmptyInputReturnsTheStart) {
  for (const Family& f : Families())
    for (uint64_t v : {0ull, 1ull, 0x1234ull, 0xFFFFull, 0xB704CEull, 0x7FFFFFFFull, ~0ull}) {
      const uint64_t start = v & f.mask & (f.mask == 0xFFFFFFull ? 0xFFFFFFull : ~0ull);
      // For Adler-32 the start FFFFFFFF has halves above the modulus 65521. They must come back as
      // they are: without input, nothing is reduced.
      EXPECT_EQ(f.by_string("", start), start) << f.name << " " << v;
    }
}

TEST(ChecksumRegister, SplitAndChainGivesTheOneCallValue) {
  const std::string data = RandomBytes(300, 5) + AllBytes();
  std::mt19937_64 rng(11);
  for (const Family& f : Families()) {
    uint64_t start = rng() & f.mask;
    // CRC32 shares this mask, so the name decides. Both Adler halves are drawn below 65521, as in
    // a reduced register; larger halves are covered by AdlerLongInputMatchesStepwiseReduction.
    if (f.mask == 0xFFFFFFFFull && std::string(f.name) == "ADLER32") start = (rng() % 65521) << 16 | (rng() % 65521);
    const uint64_t whole = f.by_string(data, start);
    // The cut runs up to and including the full size, so an empty first part and an empty second
    // part are both tried.
    for (size_t cut = 0; cut <= data.size(); ++cut) {
      const std::string_view v(data);
      ASSERT_EQ(f.by_string(v.substr(cut), f.by_string(v.substr(0, cut), start)), whole) << f.name << " cut " << cut;
    }
    uint64_t bytewise = start;
    for (char c : data) bytewise = f.by_char(c, bytewise);
    EXPECT_EQ(bytewise, whole) << f.name << " byte by byte";
  }
}

TEST(ChecksumRegister, HighBytesCountAsUnsigned) {
  // A byte taken as signed would give a different register from its
  // unsigned value; each family must agree with its own byte-wise step on
  // a table built from unsigned indexes (checked through the check values
  // of the neighbouring bytes).
  for (const Family& f : Families()) {
    const uint64_t a = f.by_string("\x80", 0), b = f.by_string("\xFF", 0);
    EXPECT_EQ(f.by_char('\x80', 0), a) << f.name;
    EXPECT_EQ(f.by_char('\xFF', 0), b) << f.name;
  }
  // Read as signed, FF would be -1 and take the low half from 1 to 0. As 255 it gives 256, and the
  // high half becomes 0 + 256.
  EXPECT_EQ(ADLER32BYSTRING("\xFF", 1), (256u << 16) | 256u);
  EXPECT_EQ(ADLER32BYSTRING("\x80\x80", 1), ((129u + 257u) << 16) | 257u);
  // CRC-32 of a single $FF byte from 0 (zlib's value).
  EXPECT_EQ(uint32_t(CRC32BYSTRING("\xFF", 0)), 0xFF000000u);
}

TEST(ChecksumRegister, Crc24StaysWithin24Bits) {
  const std::string big = RandomBytes(1 << 20, 24);
  uint32_t r = 0xB704CE;
  for (size_t off = 0; off < big.size(); off += 4096) {
    // Sets stray bits in the top byte before each piece, so the check below fails if a call lets
    // them through.
    r = uint32_t(CRC24BYSTRING(std::string_view(big).substr(off, 4096), int32_t(r | 0xAB000000u)));
    ASSERT_EQ(r >> 24, 0u);
  }
  EXPECT_EQ(uint32_t(CRC24BYSTRING(big, -1)) >> 24, 0u);
  EXPECT_EQ(uint32_t(CRC24BYCHAR('x', -1)) >> 24, 0u);
}

TEST(ChecksumRegister, AdlerLongInputMatchesStepwiseReduction) {
  // Long runs of $FF stress the deferred reduction; starts whose halves are
  // not yet reduced follow the step rule too.
  const std::string ff(100000, '\xFF');
  // FFF0 is 65520, the largest reduced half, and FFFF lies above the modulus. These starts leave
  // the least headroom before a postponed reduction could overflow.
  for (uint32_t start : {1u, 0xFFF0FFF0u, 0xFFFFFFFFu, 0xFFF00000u}) {
    uint32_t step = start;
    for (char c : ff) ADLER32BYCHAR(c, step);
    EXPECT_EQ(ADLER32BYSTRING(ff, start), step) << start;
  }
}

// Every CRC family against Python's zlib, binascii and crcmod.
TEST(ChecksumPeers, AgreeWithPythonImplementations) {
  test::TempDir dir;
  std::mt19937_64 rng(2024);
  std::vector<std::string> inputs = {"", "\x7F", AllBytes(), RandomBytes(1 << 20, 77)};
  for (int i = 0; i < 1000; ++i) inputs.push_back(RandomBytes(rng() % 4097, uint32_t(i)));
  std::vector<uint64_t> starts;
  std::string file;
  // One record is a 4-byte length, an 8-byte start and the data. The script unpacks the header as
  // '<IQ', 12 bytes without padding, so the native bytes written here must be little-endian.
  for (const std::string& in : inputs) {
    uint64_t v = rng();
    if (starts.size() < 2) v = 0;
    starts.push_back(v);
    const uint32_t len = uint32_t(in.size());
    file.append(reinterpret_cast<const char*>(&len), 4);
    file.append(reinterpret_cast<const char*>(&v), 8);
    file += in;
  }
  test::WriteFile(dir.File("in.bin"), file);
  // Each crcmod function takes the start as its initial register and uses no final XOR, so its
  // result compares directly with ours. crc_hqx stands against CRC16BYSTRING and kermit against
  // CRCBYSTRING: the same polynomial, unreflected and reflected. The column order must match the
  // snprintf below.
  const std::string script = R"(
import binascii, struct, sys, zlib, crcmod
arc = lambda v: crcmod.mkCrcFun(0x18005, initCrc=v, rev=True, xorOut=0)
kermit = lambda v: crcmod.mkCrcFun(0x11021, initCrc=v, rev=True, xorOut=0)
c24 = lambda v: crcmod.mkCrcFun(0x1864CFB, initCrc=v, rev=False, xorOut=0)
c64 = lambda v: crcmod.mkCrcFun(0x1AD93D23594C935A9, initCrc=v, rev=True, xorOut=0)
data = open(sys.argv[1], 'rb').read()
pos = 0
while pos < len(data):
    n, v = struct.unpack_from('<IQ', data, pos)
    d = data[pos + 12:pos + 12 + n]
    pos += 12 + n
    ad = ((v >> 16) % 65521) << 16 | ((v & 0xFFFF) % 65521)
    print('%x %x %x %x %x %x %x' % (zlib.crc32(d, v & 0xFFFFFFFF), zlib.adler32(d, ad),
          binascii.crc_hqx(d, v & 0xFFFF), kermit(v & 0xFFFF)(d), arc(v & 0xFFFF)(d),
          c24(v & 0xFFFFFF)(d), c64(v)(d)))
)";
  test::WriteFile(dir.File("peer.py"), script);
  int status = 0;
  const std::string out =
      test::Capture(std::string(test::kPython) + " " + dir.File("peer.py") + " " + dir.File("in.bin"), &status);
  // A Python without crcmod fails here, with the captured output as the message.
  ASSERT_EQ(status, 0) << out;
  std::istringstream lines(out);
  for (size_t i = 0; i < inputs.size(); ++i) {
    const std::string& d = inputs[i];
    const uint64_t v = starts[i];
    // Reduces the halves exactly as the script does, so both sides start from the same Adler
    // register.
    const uint32_t ad = uint32_t(((v >> 16) % 65521) << 16 | ((v & 0xFFFF) % 65521));
    char mine[200];
    snprintf(mine, sizeof mine, "%x %x %x %x %x %x %llx", uint32_t(CRC32BYSTRING(d, int32_t(uint32_t(v)))),
             ADLER32BYSTRING(d, ad), CRC16BYSTRING(d, uint16_t(v)), CRCBYSTRING(d, uint16_t(v)),
             CRCARCBYSTRING(d, uint16_t(v)), uint32_t(CRC24BYSTRING(d, int32_t(v & 0xFFFFFF))),
             static_cast<unsigned long long>(CRC64BYSTRING(d, v)));
    std::string line;
    ASSERT_TRUE(std::getline(lines, line)) << "peer stopped at input " << i;
    ASSERT_EQ(line, mine) << "input " << i << " of " << d.size() << " bytes, start " << v;
  }
}

}  // namespace
}  // namespace vantrel
