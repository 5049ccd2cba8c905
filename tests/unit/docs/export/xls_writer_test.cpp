/*
 * Drives TXLSWriter directly and compares the BIFF2 bytes it leaves on disk with expected hex. The
 * tests write into a TempDir from an inner scope, so the writer is closed and its buffer flushed
 * before ReadFile. Records then cuts the bytes into type and body. Where text or cell positions
 * matter, the file also goes through Peer, so that xlrd confirms what the bytes mean.
 */
#include "docs/export/xls_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export_test_util.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

using namespace exporttest;

TEST(XLSWriter, RecordsAndCellCoordinates) {
  TempDir dir;
  const std::string path = dir.File("cells.xls");
  {
    TXLSWriter w(path);
    EXPECT_EQ(w.MAXCOLS, 100);
    EXPECT_EQ(w.MAXROWS, 65535);
    w.WriteBOF();
    w.WriteCodePage();
    // The limit has to change before WriteDimension, which puts it in the DIMENSIONS record: 3
    // shows as 03 00 there, next to the untouched 100 columns as 64 00.
    w.MAXROWS = 3;
    w.WriteDimension();
    // The first coordinate goes in the row position.
    w.CellStr(0, 1, "NAME");
    w.CellWord(1, 2, 42);
    w.CellDouble(2, 0, 1.5);
    // Empty text still makes a LABEL record, with length byte 0. xlrd then reports "t -" for this
    // cell, against "e -" for cells never written.
    w.CellStr(3, 1, "");
    w.WriteEOF();
    w.Close();
  }
  const auto recs = Records(ReadFile(path));
  const std::vector<std::string> expected = {
      "09 08 06 00 00 00 10 00 00 00 ",
      "42 00 02 00 E2 04 ",
      "00 00 08 00 00 00 03 00 00 00 64 00 ",
      "04 00 0C 00 00 00 01 00 00 00 00 04 4E 41 4D 45 ",
      "02 00 09 00 01 00 02 00 00 00 00 2A 00 ",
      "03 00 0F 00 02 00 00 00 00 00 00 00 00 00 00 00 00 F8 3F ",
      "04 00 08 00 03 00 01 00 00 00 00 00 ",
      "0A 00 00 00 ",
  };
  ASSERT_EQ(recs.size(), expected.size());
  for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(RecordHex(recs[i]), expected[i]) << "record " << i;

  int status = -1;
  const auto lines = Peer("xls", path, &status);
  ASSERT_EQ(status, 0) << (lines.empty() ? "" : lines.back());
  // The size follows the cells written, 4 rows by 3 columns, and not the 3 and 100 declared.
  const std::vector<std::string> cells = {
      "biff 20 cp 1250 rows 4 cols 3 log - sheets 1",
      "cell 0 0 e -",
      "cell 0 1 t 4E414D45",
      "cell 0 2 e -",
      "cell 1 0 e -",
      "cell 1 1 e -",
      "cell 1 2 n 42.0",
      "cell 2 0 n 1.5",
      "cell 2 1 e -",
      "cell 2 2 e -",
      "cell 3 0 e -",
      "cell 3 1 t -",
      "cell 3 2 e -",
  };
  EXPECT_EQ(lines, cells);
}

TEST(XLSWriter, SetCellAtribut) {
  // The low bits of the third byte hold one alignment. When a set names two, the earlier of left,
  // center, right and fill wins: acCenter with acRight gives 02. Borders and shading add their own
  // bits, so acCenter with shading and a left border gives 8A.
  const struct {
    TSetOfAtribut set;
    std::string bytes;
  } cases[] = {
      {{}, "00 00 00 "},
      {{acHidden, acLocked}, "C0 00 00 "},
      {{acShaded, acLeftBorder, acCenter}, "00 00 8A "},
      {{acBottomBorder, acTopBorder, acRightBorder}, "00 00 70 "},
      {{acLeft, acRight}, "00 00 01 "},
      {{acCenter, acRight}, "00 00 02 "},
      {{acRight, acFill}, "00 00 03 "},
      {{acFill}, "00 00 04 "},
  };
  for (const auto& c : cases) {
    // The AA filler exposes a byte that SetCellAtribut fails to overwrite, even for the empty set.
    std::array<uint8_t, 3> b = {0xAA, 0xAA, 0xAA};
    SetCellAtribut(c.set, b);
    EXPECT_EQ(Hex(std::string(b.begin(), b.end())), c.bytes) << c.set.Bits;
  }
  // Cell records carry them.
  TempDir dir;
  const std::string path = dir.File("a.xls");
  {
    TXLSWriter w(path);
    w.CellWord(1, 1, 7, {acHidden, acLocked});
    w.CellDouble(1, 2, 0, {acShaded, acLeftBorder, acCenter});
    w.CellStr(1, 3, "x", {acFill});
  }
  const auto recs = Records(ReadFile(path));
  ASSERT_EQ(recs.size(), 3u);
  // Row and column take the first four body bytes, so the attributes are bytes 4 to 6.
  EXPECT_EQ(Hex(recs[0].body.substr(4, 3)), "C0 00 00 ");
  EXPECT_EQ(Hex(recs[1].body.substr(4, 3)), "00 00 8A ");
  EXPECT_EQ(Hex(recs[2].body.substr(4, 3)), "00 00 04 ");
}

TEST(XLSWriter, CreateTruncatesAndWritesWordsLowByteFirst) {
  TempDir dir;
  const std::string path = dir.File("old.xls");
  test::WriteFile(path, std::string(5000, 'x'));
  {
    TXLSWriter w(path);
    // Measured while the writer is still open: the truncation belongs to the constructor, not to
    // the first write or the close.
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    w.WriteWord(0x1234);
  }
  EXPECT_EQ(Hex(ReadFile(path)), "34 12 ");
  // The destructor alone writes what is buffered.
  EXPECT_THROW(TXLSWriter(dir.File("no/such/folder.xls")), EFCreateError);
}

// Label text goes out in the declared code page: each value's bytes equal
// Python's cp1250 codec and xlrd reads the text back.
TEST(XLSWriter, LabelTextInWindows1250) {
  const struct {
    std::string value;
    std::string label;   // the LABEL text bytes
    std::string reads;   // what xlrd reads, UTF-8
    bool codec = true;   // the bytes are Python's cp1250 of the value
  } cases[] = {
      {"\xC5\x81\xC3\xB3" "d\xC5\xBA", "\xA3\xF3\x64\x9F", "\xC5\x81\xC3\xB3" "d\xC5\xBA"},
      {"\xC3\x84rger", "\xC4rger", "\xC3\x84rger"},
      {"\xC3\x9F", "\xDF", "\xC3\x9F"},
      {"\xE2\x82\xAC" "5", "\x80" "5", "\xE2\x82\xAC" "5"},
      {"\xC3\xB1", "?", "?"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", "??", "??"},
      {"\xE9", "\xE9", "\xC3\xA9", false},  // 8-bit text passes unchanged
      {std::string(300, 'a'), std::string(255, 'a'), std::string(255, 'a')},
  };
  // 600 bytes of UTF-8, but 300 in code page 1250. Cutting to 255 before the conversion would
  // leave only 127 characters, so this value pins the order of the two steps.
  std::string e300;
  for (int i = 0; i < 300; ++i) e300 += "\xC3\xA9";
  std::string e255_utf8;
  for (int i = 0; i < 255; ++i) e255_utf8 += "\xC3\xA9";

  TempDir dir;
  const std::string path = dir.File("cp.xls");
  std::size_t n = 0;
  {
    TXLSWriter w(path);
    w.WriteBOF();
    w.WriteCodePage();
    w.WriteDimension();
    for (const auto& c : cases) w.CellStr(static_cast<uint16_t>(n++), 0, c.value);
    w.CellStr(static_cast<uint16_t>(n++), 0, e300);
    w.WriteEOF();
  }
  const auto recs = Records(ReadFile(path));
  ASSERT_EQ(recs.size(), 3 + n + 1);
  int status = -1;
  const auto lines = Peer("xls", path, &status);
  ASSERT_EQ(status, 0) << (lines.empty() ? "" : lines.back());
  ASSERT_EQ(lines.size(), 1 + n);
  EXPECT_EQ(lines[0], "biff 20 cp 1250 rows " + std::to_string(n) + " cols 1 log - sheets 1");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    const std::string& body = recs[3 + i].body;
    ASSERT_GE(body.size(), 8u);
    // The length byte follows row, column and attributes. Without the cast, 255 would compare as a
    // negative number where char is signed.
    EXPECT_EQ(static_cast<unsigned char>(body[7]), c.label.size()) << Hex(c.value.substr(0, 8));
    EXPECT_EQ(Hex(body.substr(8)), Hex(c.label)) << Hex(c.value.substr(0, 8));
    if (c.codec) {
      const auto codec = Peer("cp1250", PeerHex(c.value), &status);
      ASSERT_EQ(codec.size(), 1u);
      // The codec's conversion of the whole value, cut to the label.
      EXPECT_EQ(codec[0].substr(0, 2 * c.label.size()), PeerHex(c.label));
    }
    EXPECT_EQ(lines[1 + i], "cell " + std::to_string(i) + " 0 t " + PeerHex(c.reads));
  }
  // 300 two-byte characters: 255 bytes of E9 after the conversion.
  const std::string& body = recs[3 + std::size(cases)].body;
  EXPECT_EQ(Hex(body.substr(7, 2)), "FF E9 ");
  EXPECT_EQ(body.substr(8), std::string(255, '\xE9'));
  EXPECT_EQ(lines.back(), "cell " + std::to_string(n - 1) + " 0 t " + PeerHex(e255_utf8));
}

}  // namespace
}  // namespace vantrel
