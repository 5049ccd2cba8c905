// The pipe colour renderer, the colour commands and the code page 437
// table as pure functions of their inputs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "rtl/cp437.h"
#include "util/pipe_render.h"

namespace vantrel {
namespace {

// A std::string, so that the + chains in the tables below join text instead of adding pointers.
const std::string ESC = "\x1b";

// In a colour code the first digit is the background and the second the foreground, both in PC
// order, which is not the ANSI order: in |1F, 1 is blue and becomes 44, and F is 15, bright white,
// so 1;37. An 8 in front is no background, so |8F is copied. The ASCII mode swallows whole colour
// codes and turns CR and CS into control characters, but in other cases it drops just the bar, as
// |BS becoming BS shows.
TEST(PipeRender, Table) {
  struct Case {
    TColorCodes mode;
    std::string in, out;
  } cases[] = {
      {ccANSI, "|07Hello", ESC + "[40m" + ESC + "[22;37mHello"},
      {ccANSI, "|1F", ESC + "[44m" + ESC + "[1;37m"},
      {ccANSI, "|8F", "|8F"},
      {ccANSI, "||07x", "|" + ESC + "[40m" + ESC + "[22;37mx"},
      {ccANSI, "x|CRy", "x\r\ny"},
      {ccANSI, "|CS", ESC + "[2J" + ESC + "[H"},
      {ccANSI, "|CL", ESC + "[K"},
      {ccANSI, "|BS", "\b \b"},
      {ccANSI, "|B7", ESC + "[22;37m"},
      {ccANSI, "|C4", ESC + "[22;31m"},
      {ccANSI, "|0x", ESC + "[40m"},      // a second character that is no digit: consumed
      {ccANSI, "|1f", ESC + "[44m"},      // foreground digits are upper case only
      {ccANSI, "ab|", "ab|"},
      {ccANSI, "ab|0", "ab" + ESC + "[40m"},
      {ccANSI, "ab|B", "ab"},
      {ccANSI, "|Zq", "|Zq"},
      {ccANSI, "\x82\xff", "\x82\xff"},  // ANSI leaves high bytes alone
      {ccASCII, "|07Hello", "Hello"},
      {ccASCII, "a|b", "ab"},
      {ccASCII, "x|CRy", "x\r\ny"},
      {ccASCII, "x|CSy", "x\fy"},
      {ccASCII, "|BS", "BS"},
      {ccASCII, "|CL", "CL"},
      {ccASCII, "ab|0", "ab0"},
      {ccASCII, "|0x", "0x"},
      {ccASCII, "ab|", "ab"},
      {ccUTF8, "\x82", "\xC3\xA9"},
      {ccUTF8, "\xC4", "\xE2\x94\x80"},
      {ccUTF8, "\xFF", " "},
      {ccUTF8, "\x07\x1b\x0d", "\x07\x1b\x0d"},
      {ccUTF8, "|1F\xDB", ESC + "[44m" + ESC + "[1;37m\xE2\x96\x88"},
      {ccUTF8, "|8F", "|8F"},
      {ccANSI, "", ""},
      {ccASCII, "", ""},
      {ccUTF8, "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(RenderPipes(c.mode, c.in), c.out) << c.mode << " " << c.in;
}

// Foregrounds from 8 up select intensity 1 and lose the 8: 14 is 8 + 6, and 6 is ANSI 33. Values
// above 15 are not reduced, so 20 appears as it is. A background above 7 is left out, so (7, 9)
// gives the foreground alone and AnsiBackgroundColorSequence(8) nothing.
TEST(PipeRender, ColourCommands) {
  struct Case {
    std::string got, want;
  } cases[] = {
      {AnsiColorSequence(14, 1), ESC + "[1;33;44m"},
      {AnsiColorSequence(7, 9), ESC + "[22;37m"},
      {AnsiColorSequence(20, 0), ESC + "[1;20;40m"},
      {AnsiColorSequence(0, 7), ESC + "[22;30;47m"},
      {AnsiColorSequence(8, 4), ESC + "[1;30;41m"},
      {AnsiTextColorSequence(9), ESC + "[1;34m"},
      {AnsiTextColorSequence(6), ESC + "[22;33m"},
      {AnsiTextColorSequence(255), ESC + "[1;255m"},
      {AnsiBackgroundColorSequence(4), ESC + "[41m"},
      {AnsiBackgroundColorSequence(8), ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

// A marker needs six hexadecimal digits of either case, or it is copied as it stands. In $$FF0000
// the first $ fails that test, is copied, and the scan goes on at the second. Pipe codes pass
// through untouched.
TEST(PipeRender, RgbMarkers) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"$FF8000x", ESC + "[38;2;255;128;0mx"},
      {"%000000", ESC + "[48;2;0;0;0m"},
      {"#0A0B0C", ESC + "[1;10;11;12t"},
      {"!ffffff", ESC + "[0;255;255;255t"},
      {"a$12", "a$12"},
      {"$12345", "$12345"},   // five digits: copied
      {"$12345G", "$12345G"},  // not hexadecimal
      {"$$FF0000", "$" + ESC + "[38;2;255;0;0m"},
      {"|07$000001|1F", "|07" + ESC + "[38;2;0;0;1m|1F"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandRgbMarkers(c.in), c.out) << c.in;
}

// Every byte 32..254 against iconv's code page 437; 255 is a plain blank.
TEST(PipeRender, CodePage437AgainstIconv) {
  // The process id keeps test processes running side by side from writing to the same files.
  const std::string in = ::testing::TempDir() + std::to_string(getpid()) + "_cp437_in.bin";
  const std::string out = ::testing::TempDir() + std::to_string(getpid()) + "_cp437_out.txt";
  {
    // The inner block closes the stream, which flushes it before iconv opens the file.
    std::ofstream f(in, std::ios::binary);
    for (int b = 32; b <= 254; ++b) f.put(static_cast<char>(b));
  }
  const std::string cmd = "iconv -f CP437 -t UTF-8 '" + in + "' > '" + out + "'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  std::ifstream f(out, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  std::string expected = ss.str();
  std::string ours;
  // The table is asked byte by byte in the order in which the input file was written, so the
  // joined strings can be compared whole.
  for (int b = 32; b <= 254; ++b) ours += CP437(static_cast<uint8_t>(b));
  EXPECT_EQ(ours, expected);
  // Tested apart because code page 437 has a no-break space here, which iconv would write as two
  // bytes.
  EXPECT_EQ(CP437(255), " ");
  std::remove(in.c_str());
  std::remove(out.c_str());
}

}  // namespace
}  // namespace vantrel
