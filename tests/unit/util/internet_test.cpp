/*
 * Tests the conversions between dotted addresses and integers, and the percent encoders and
 * decoder. Tables of fixed cases pin the edge behaviour, including malformed input. The two URI
 * encoders are also compared with Python's quote over single bytes and random strings, which
 * travel through a binary file and come back as one line per input.
 */
#include "util/internet.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "peer_tools.h"

namespace vantrel {
namespace {

using namespace std::string_literals;

TEST(DottedAddress, Conversions) {
  struct IntCase {
    const char* text;
    uint32_t value;
  } to_int[] = {
      {"127.0.0.1", 0x0100007Fu}, {"1.2", 0x00000201u},   {"a.-1.256.300", 0x2C00FF00u},
      {"", 0u},                   {"1.2.3.4.5", 0x04030201u}, {"255.255.255.255", 0xFFFFFFFFu},
  };
  for (const IntCase& c : to_int) EXPECT_EQ(IPSTRTOIPINT(c.text), c.value) << c.text;
  EXPECT_EQ(IPINTTOIPSTR(0x0100007Fu), "127.0.0.1");
  EXPECT_EQ(IPINTTOIPSTR(0xFFFFFFFFu), "255.255.255.255");
  EXPECT_EQ(IPINTTOIPSTR(0), "0.0.0.0");
  // Both forms apply the same reduction, so 300 turns into 44; they differ only in padding each
  // part to three digits.
  struct TextCase {
    const char *in, *fixed, *fat;
  } texts[] = {
      {"300.1.1.1", "44.1.1.1", "044.001.001.001"},
      {"010.001.000.255", "10.1.0.255", "010.001.000.255"},
      {"1.2.3.4.5", "1.2.3.4", "001.002.003.004"},
      {"", "0.0.0.0", "000.000.000.000"},
      {"10.1.0.255", "10.1.0.255", "010.001.000.255"},
      {"x.-1", "0.255.0.0", "000.255.000.000"},
  };
  for (const TextCase& c : texts) {
    EXPECT_EQ(FIXDOTTEDIP(c.in), c.fixed) << c.in;
    EXPECT_EQ(FATDOTTEDIP(c.in), c.fat) << c.in;
  }
  for (uint32_t v : {0x01020304u, 0xC0A80001u, 0x7F000001u}) EXPECT_EQ(IPSTRTOIPINT(IPINTTOIPSTR(v)), v);
}

TEST(Escaping, EscapeEncode) {
  // The cases mark the edges of the escaped ranges: \x14 is escaped and \x15 is not, \x7F passes
  // and \x80 is escaped. The flag affects only the space, written as + or %20.
  struct Case {
    std::string in;
    bool plus;
    std::string want;
  } cases[] = {
      {"a b&c:100%", false, "a%20b%26c%3A100%25"},
      {"a b&c:100%", true, "a+b%26c%3A100%25"},
      {"/?=#+\"", false, "/?=#+\""},
      {"\x15\x1F\x7F", false, "\x15\x1F\x7F"},
      {"\0"s, false, "%00"},
      {"\x14", false, "%14"},
      {"\x80", false, "%80"},
      {"\xFF", false, "%FF"},
      {"\x91\x92", true, "%27%27"},
      {"Az09-._~!", false, "Az09-._~!"},
      {"", true, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ESCAPEENCODE(c.in, c.plus), c.want) << c.in;
}

TEST(Escaping, EscapeDecode) {
  // A percent sign with no hex digit after it stays as text, and a plus is not turned into a
  // space. "%4" at the end decodes from its single digit, while "%0" there is left alone.
  struct Case {
    std::string in, want;
  } cases[] = {
      {"%41%zz%00", "A%zz\0"s}, {"a+b", "a+b"}, {"100%", "100%"},  {"%4", "\x04"},
      {"%7e%7E", "~~"},         {"%", "%"},     {"%%41", "%%4" "1"}, {"%20x%FF", " x\xFF"},
      {"", ""},                 {"%0", "%0"},
  };
  for (const Case& c : cases) EXPECT_EQ(ESCAPEDECODE(c.in), c.want) << c.in;
  // Every byte survives an encode-decode round trip except the two quotes.
  for (int b = 0; b < 256; ++b) {
    if (b == 0x91 || b == 0x92 || b == '+') continue;
    // Built with an explicit length so that the zero byte is tested too.
    const std::string s(1, static_cast<char>(b));
    EXPECT_EQ(ESCAPEDECODE(ESCAPEENCODE(s, false)), s) << b;
  }
}

TEST(Escaping, UriEncoders) {
  EXPECT_EQ(ENCODEURI("a b#c"), "a%20b%23c");
  EXPECT_EQ(ENCODEURICOMPONENT("a/b?c"), "a%2Fb%3Fc");
  // Both quote bytes become %27, the code of the apostrophe. Python's quote would give %91 and
  // %92, so the peer test below leaves these bytes out.
  for (const char* q : {"\x91", "\x92"}) {
    EXPECT_EQ(ENCODEURI(q), "%27");
    EXPECT_EQ(ENCODEURICOMPONENT(q), "%27");
    EXPECT_EQ(ESCAPEENCODE(q, false), "%27");
  }
}

// ENCODEURI and ENCODEURICOMPONENT against urllib.parse.quote over bytes.
TEST(EscapingPeers, UriEncodersAgreeWithPythonQuote) {
  std::vector<std::string> inputs;
  for (int b = 0; b < 256; ++b)
    if (b != 0x91 && b != 0x92) inputs.push_back(std::string(1, static_cast<char>(b)));
  std::mt19937 rng(8);
  for (int i = 0; i < 1000; ++i) {
    std::string s(rng() % 40, '\0');
    for (char& c : s) {
      // Draws again until the byte is neither of the two quotes.
      do c = static_cast<char>(rng()); while (c == '\x91' || c == '\x92');
    }
    inputs.push_back(s);
  }
  test::TempDir dir;
  std::string file;
  for (const std::string& s : inputs) {
    // A length goes before each string because the strings may contain newlines and zero bytes. It
    // is written in the machine's byte order and read as little-endian, so the test needs a
    // little-endian host.
    const uint32_t n = static_cast<uint32_t>(s.size());
    file.append(reinterpret_cast<const char*>(&n), 4);
    file += s;
  }
  test::WriteFile(dir.File("in.bin"), file);
  // Neither safe list contains "|" or a newline, so both are escaped within the results. The
  // separator is therefore unambiguous and each input gives exactly one line, even an empty one.
  test::WriteFile(dir.File("peer.py"), R"(
import struct, sys
from urllib.parse import quote
data = open(sys.argv[1], 'rb').read()
pos = 0
while pos < len(data):
    n, = struct.unpack_from('<I', data, pos)
    s = data[pos + 4:pos + 4 + n]
    pos += 4 + n
    print(quote(s, safe="!$&'()*+,/:;=?@") + "|" + quote(s, safe="!'()*"))
)");
  int status = 0;
  std::istringstream out(
      test::Capture(std::string(test::kPython) + " " + dir.File("peer.py") + " " + dir.File("in.bin"), &status));
  ASSERT_EQ(status, 0);
  for (const std::string& s : inputs) {
    std::string line;
    ASSERT_TRUE(std::getline(out, line));
    const std::string uri = line.substr(0, line.find('|')), component = line.substr(line.find('|') + 1);
    ASSERT_EQ(ENCODEURI(s), uri) << s;
    ASSERT_EQ(ENCODEURICOMPONENT(s), component) << s;
  }
}

}  // namespace
}  // namespace vantrel
