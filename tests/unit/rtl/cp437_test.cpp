// The code page 437 table against two independent decoders (python3's
// cp437 codec and glibc's iconv IBM437), and the entries the console
// chooses itself (controls, DEL and 255).
#include "rtl/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <string>

namespace vantrel {
namespace {

// Runs the command through the shell and collects its standard output. A failed start gives an
// empty string and the exit status is dropped, so a caller sees trouble only as missing text.
std::string ToolOutput(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
}

// Decodes a single byte with its own conversion descriptor. An unavailable codec or a failed
// conversion comes back as "?", which then shows up as a mismatch in the comparison.
std::string IconvIbm437(unsigned char b) {
  iconv_t cd = ::iconv_open("UTF-8", "IBM437");
  if (cd == reinterpret_cast<iconv_t>(-1)) return "?";
  char in[1] = {static_cast<char>(b)};
  char out[8];
  char* ip = in;
  char* op = out;
  std::size_t il = 1, ol = sizeof out;
  const std::size_t r = ::iconv(cd, &ip, &il, &op, &ol);
  ::iconv_close(cd);
  // iconv lowers ol by the bytes it writes: a three-byte character leaves 5 of 8, and 8 - 5 gives
  // the length.
  return r == static_cast<std::size_t>(-1) ? "?" : std::string(out, sizeof out - ol);
}

TEST(Cp437, HighBytesAsThePublishedTable) {
  // python3 prints the UTF-8 text of bytes 128..254, one per line.
  const std::string py = ToolOutput(
      "/usr/bin/python3 -c \"import sys; [sys.stdout.buffer.write(bytes([b]).decode('cp437').encode() + b'\\n') "
      "for b in range(128, 255)]\"");
  // Start of the current line in py. The range stops at 254 because 255 is an entry the console
  // chooses itself.
  std::size_t at = 0;
  for (int b = 128; b <= 254; ++b) {
    const std::size_t nl = py.find('\n', at);
    ASSERT_NE(nl, std::string::npos) << b;
    EXPECT_EQ(CP437(static_cast<uint8_t>(b)), py.substr(at, nl - at)) << b;
    EXPECT_EQ(CP437(static_cast<uint8_t>(b)), IconvIbm437(static_cast<unsigned char>(b))) << b;
    at = nl + 1;
  }
}

TEST(Cp437, PrintableAsciiIsItself) {
  for (int b = 32; b <= 126; ++b) EXPECT_EQ(CP437(static_cast<uint8_t>(b)), std::string(1, static_cast<char>(b))) << b;
}

TEST(Cp437, ControlsAndTheOwnChoices) {
  // Most controls listed become the control picture at U+2400 plus the byte, so 7 gives U+2407 (E2
  // 90 87). Bytes 10, 13, 27 and 127 pass through unchanged.
  const struct {
    int Byte;
    const char* Utf8;
  } cases[] = {
      {0, "\xe2\x90\x80"},  {1, "\xe2\x90\x81"},  {6, "\xe2\x90\x86"},  {7, "\xe2\x90\x87"},
      {9, "\xe2\x90\x89"},  {10, "\n"},           {11, "\xe2\x90\x8b"}, {13, "\r"},
      {26, "\xe2\x90\x9a"}, {27, "\x1b"},         {31, "\xe2\x90\x9f"}, {127, "\x7f"},
      {255, " "},           {196, "\xe2\x94\x80"}, {201, "\xe2\x95\x94"}, {225, "\xc3\x9f"},
  };
  for (const auto& c : cases) EXPECT_EQ(CP437(static_cast<uint8_t>(c.Byte)), c.Utf8) << c.Byte;
}

}  // namespace
}  // namespace vantrel
