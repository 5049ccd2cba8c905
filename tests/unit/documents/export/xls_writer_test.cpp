/*
 * Tests the BIFF2 output at two levels: TXLSWriter called by hand, and DataSetToXLS, which walks a
 * data set and writes a header row and then a row per record up to the row limit. For the data set
 * tests, LabelRec, IntRec and NumRec build the expected records, which are compared with what
 * Records cuts out of the finished file. CheckedXls has xlrd open the same file, so a mistake
 * shared by helpers and writer would still show. Output is buffered, so a writer must be closed or
 * destroyed before its file is read.
 */
#include "documents/export/xls_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/dataset.h"
#include "export_fixture.h"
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
    // Set before WriteDimension because that call records the value: the third expected record
    // holds 03 00 for it and 64 00 for the default 100 columns.
    w.MAXROWS = 3;
    w.WriteDimension();
    // The first coordinate goes in the row position.
    w.CellStr(0, 1, "NAME");
    w.CellWord(1, 2, 42);
    w.CellDouble(2, 0, 1.5);
    // An empty string is a written cell, not a missing one: it makes a LABEL of length 0, which
    // xlrd lists as "t -" instead of "e -".
    w.CellStr(3, 1, "");
    w.WriteEOF();
    w.Close();
  }
  const auto recs = Records(ReadFile(path));
  // Each record starts with type and body length, low byte first. For NAME the length is 0C, 12
  // bytes: row 2, column 2, attributes 3, length byte 1 and text 4.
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
  // Alignments exclude each other, and the first of left, center, right and fill is kept, so
  // acRight with acFill gives 03. The other attributes combine freely: bottom, top and right
  // borders together give 70.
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
    // Starts from a nonzero pattern so that a byte left alone or merely combined with its old
    // value fails the comparison.
    std::array<uint8_t, 3> b = {0xAA, 0xAA, 0xAA};
    SetCellAtribut(c.set, b);
    EXPECT_EQ(Hex(std::string(b.begin(), b.end())), c.bytes) << c.set.Mask;
  }
  // Cell records carry them.
  TempDir dir;
  const std::string path = dir.File("a.xls");
  {
    // No BOF or EOF is written here, so the file holds just the three cell records and recs can be
    // indexed from 0.
    TXLSWriter w(path);
    w.CellWord(1, 1, 7, {acHidden, acLocked});
    w.CellDouble(1, 2, 0, {acShaded, acLeftBorder, acCenter});
    w.CellStr(1, 3, "x", {acFill});
  }
  const auto recs = Records(ReadFile(path));
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(Hex(recs[0].body.substr(4, 3)), "C0 00 00 ");
  EXPECT_EQ(Hex(recs[1].body.substr(4, 3)), "00 00 8A ");
  EXPECT_EQ(Hex(recs[2].body.substr(4, 3)), "00 00 04 ");
}

TEST(XLSWriter, CreateTruncatesAndWritesWordsLowByteFirst) {
  TempDir dir;
  const std::string path = dir.File("old.xls");
  // Far longer than the two bytes written later, so any old content that survived would appear in
  // the final hex.
  test::WriteFile(path, std::string(5000, 'x'));
  {
    TXLSWriter w(path);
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
  // Unmappable characters count once each, however many bytes they have in UTF-8. The codec flag
  // is off for the lone E9, which is not valid UTF-8.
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
  // Guards the order of conversion and cut: the 600 source bytes shrink to 300, then to 255. The
  // other order would keep 127 characters.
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
  // BOF, CODEPAGE and DIMENSIONS come first, then one LABEL per value, then EOF. The label of case
  // i is therefore record 3 + i.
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

// Expected cell records, as hex text.
std::string LE(uint16_t w) { return std::string{static_cast<char>(w & 0xFF), static_cast<char>(w >> 8)}; }
// TEXT must already be in code page 1250 and at most 255 bytes long, because its length goes into
// one byte. The body is 8 bytes plus the text. The zero high byte of the type is appended as a
// string of its own, since a literal would end at it.
std::string LabelRec(uint16_t row, uint16_t col, const std::string& text) {
  return Hex("\x04" + std::string(1, '\0') + LE(static_cast<uint16_t>(8 + text.size())) + LE(row) + LE(col) +
             std::string(3, '\0') + std::string(1, static_cast<char>(text.size())) + text);
}
// The value is an unsigned 16-bit word, and the body is 9 bytes: row 2, column 2, attributes 3,
// value 2.
std::string IntRec(uint16_t row, uint16_t col, uint16_t v) {
  return Hex("\x02" + std::string(1, '\0') + LE(9) + LE(row) + LE(col) + std::string(3, '\0') + LE(v));
}
// Copies the double as it lies in memory, which matches the file's low-byte-first order on a
// little-endian host: 1.5 ends in F8 3F. The body is 15 bytes, 7 before the number and 8 for it.
std::string NumRec(uint16_t row, uint16_t col, double v) {
  std::string d(8, '\0');
  std::memcpy(d.data(), &v, 8);
  return Hex("\x03" + std::string(1, '\0') + LE(15) + LE(row) + LE(col) + std::string(3, '\0') + d);
}

// Every spreadsheet the tests write: xlrd opens it without a warning, as
// BIFF2 in code page 1250 with one sheet of ROWS x COLS.
std::vector<std::string> CheckedXls(const std::string& path, int rows, int cols) {
  int status = -1;
  // Above 16,384 rows the peer needs its other mode, the one with the raised ceiling.
  auto lines = Peer(rows > 16384 ? "xls-tall" : "xls", path, &status);
  // The ASSERT macros return without a value and cannot be used in a function that returns one.
  // The checks here let the run go on, so lines[0] needs its own guard against an empty list.
  EXPECT_EQ(status, 0) << (lines.empty() ? "" : lines.back());
  EXPECT_FALSE(lines.empty());
  if (!lines.empty()) {
    EXPECT_EQ(lines[0], "biff 20 cp 1250 rows " + std::to_string(rows) + " cols " + std::to_string(cols) +
                            " log - sheets 1");
  }
  return lines;
}

TEST(DataSetToXLS, ExactBytes) {
  auto ds = TypesDataSet();
  TempDir dir;
  const std::string path = dir.File("types.xls");
  DataSetToXLS(*ds, path);
  // The export moves the data set's own cursor and leaves it at the end, so callers cannot count
  // on their old position.
  EXPECT_TRUE(ds->Eof());
  const auto recs = Records(ReadFile(path));
  // DIMENSIONS carries the writer's defaults, 65535 rows and 100 columns, and not the 3 rows and
  // 10 columns really filled.
  std::vector<std::string> expected = {
      "09 08 06 00 00 00 10 00 00 00 ",
      "42 00 02 00 E2 04 ",
      "00 00 08 00 00 00 FF FF 00 00 64 00 ",
  };
  const char* names[] = {"NAME", "AGE", "PRICE", "OK", "BORN", "AT", "STAMP", "ID", "PAID", "NOTE"};
  for (uint16_t c = 0; c < 10; ++c) expected.push_back(LabelRec(0, c, names[c]));
  // Numbers get numeric records, while booleans and dates go out as text. PAID was never set, and
  // NOTE is a memo that holds "n", yet both cells are empty labels.
  expected.insert(expected.end(), {
                                      LabelRec(1, 0, "Bob"),
                                      IntRec(1, 1, 42),
                                      NumRec(1, 2, 1.5),
                                      LabelRec(1, 3, "True"),
                                      LabelRec(1, 4, "2024-01-31"),
                                      LabelRec(1, 5, "13:05:07"),
                                      LabelRec(1, 6, "2024-01-31 13:05:07.042"),
                                      IntRec(1, 7, 1),
                                      LabelRec(1, 8, ""),
                                      LabelRec(1, 9, ""),
                                  });
  // A null gives an empty label whatever the field type, so an unset AGE or ID does not turn into
  // 0.
  for (uint16_t c = 0; c < 10; ++c) expected.push_back(LabelRec(2, c, ""));
  expected.push_back("0A 00 00 00 ");
  ASSERT_EQ(recs.size(), expected.size());
  for (std::size_t i = 0; i < recs.size(); ++i) EXPECT_EQ(RecordHex(recs[i]), expected[i]) << "record " << i;
  // The examples spelled out.
  EXPECT_EQ(expected[3], "04 00 0C 00 00 00 00 00 00 00 00 04 4E 41 4D 45 ");
  // Three leading records and ten headers put the first cell of record 1 at index 13, and its
  // column 8, PAID, at 21.
  EXPECT_EQ(expected[13], "04 00 0B 00 01 00 00 00 00 00 00 03 42 6F 62 ");
  EXPECT_EQ(expected[14], "02 00 09 00 01 00 01 00 00 00 00 2A 00 ");
  EXPECT_EQ(expected[15], "03 00 0F 00 01 00 02 00 00 00 00 00 00 00 00 00 00 F8 3F ");
  EXPECT_EQ(expected[21], "04 00 08 00 01 00 08 00 00 00 00 00 ");

  const auto lines = CheckedXls(path, 3, 10);
  ASSERT_EQ(lines.size(), 31u);
  EXPECT_EQ(lines[11], "cell 1 0 t " + PeerHex("Bob"));
  EXPECT_EQ(lines[12], "cell 1 1 n 42.0");
  EXPECT_EQ(lines[13], "cell 1 2 n 1.5");
  EXPECT_EQ(lines[14], "cell 1 3 t " + PeerHex("True"));
  EXPECT_EQ(lines[19], "cell 1 8 t -");
  for (int c = 0; c < 10; ++c) EXPECT_EQ(lines[21 + c], "cell 2 " + std::to_string(c) + " t -");
}

// The cell each field type gives, read back by xlrd.
TEST(DataSetToXLS, CellKindByFieldType) {
  auto ds = MakeDataSet({{"SMALL", ftSmallint},
                         {"INT", ftInteger},
                         {"WORD", ftWord},
                         {"AUTO", ftAutoInc},
                         {"FLOAT", ftFloat},
                         {"BCD", ftBCD},
                         {"CUR", ftCurrency},
                         {"BIG", ftLargeint},
                         {"FIX", ftFixedChar, 4},
                         {"WIDE", ftWideString, 4},
                         {"BLOB", ftBlob}});
  TMemDataset& d = *ds;
  // The integers sit on both sides of the range an INTEGER record can hold, 0 to 65535: 65535
  // fits, while -5, 65536 and 70000 must become NUMBER records.
  AddRow(d, [&] {
    F(d, 0).SetAsInteger(-5);
    F(d, 1).SetAsInteger(70000);
    F(d, 2).SetAsInteger(65535);
    F(d, 3).SetAsInteger(65536);
    F(d, 4).SetAsFloat(-0.25);
    F(d, 5).SetAsFloat(12.5);
    F(d, 6).SetAsFloat(3.5);
    F(d, 7).SetAsLargeint(7);
    F(d, 8).SetAsString("abcd");
    F(d, 9).SetAsString("\xC3\xA9t\xC3\xA9");
    F(d, 10).SetAsString("xyz");
  });
  AddRow(d, [&] {
    F(d, 0).SetAsInteger(0);
    F(d, 1).SetAsInteger(-1);
  });
  TempDir dir;
  const std::string path = dir.File("kinds.xls");
  DataSetToXLS(d, path);
  const auto recs = Records(ReadFile(path));
  ASSERT_EQ(recs.size(), 3 + 11 * 3 + 1u);
  // The currency, large integer, fixed char and blob fields all hold values here, yet their cells
  // are empty labels. The wide string is converted, so its two accented letters take one byte
  // each.
  const std::vector<std::string> row1 = {
      NumRec(1, 0, -5),   NumRec(1, 1, 70000), IntRec(1, 2, 65535), NumRec(1, 3, 65536),
      NumRec(1, 4, -0.25), NumRec(1, 5, 12.5), LabelRec(1, 6, ""),   LabelRec(1, 7, ""),
      LabelRec(1, 8, ""), LabelRec(1, 9, "\xE9t\xE9"), LabelRec(1, 10, ""),
  };
  // 0 is still an INTEGER record, which keeps it apart from the null cells after it, and -1 needs
  // a NUMBER.
  const std::vector<std::string> row2 = {
      IntRec(2, 0, 0),    NumRec(2, 1, -1),   LabelRec(2, 2, ""), LabelRec(2, 3, ""),
      LabelRec(2, 4, ""), LabelRec(2, 5, ""), LabelRec(2, 6, ""), LabelRec(2, 7, ""),
      LabelRec(2, 8, ""), LabelRec(2, 9, ""), LabelRec(2, 10, ""),
  };
  // Records 0 to 2 lead, and 3 to 13 are the headers, so the data rows start at 14 and 25.
  for (std::size_t c = 0; c < 11; ++c) {
    EXPECT_EQ(RecordHex(recs[14 + c]), row1[c]) << "row 1 column " << c;
    EXPECT_EQ(RecordHex(recs[25 + c]), row2[c]) << "row 2 column " << c;
  }
  const auto lines = CheckedXls(path, 3, 11);
  ASSERT_EQ(lines.size(), 1 + 3 * 11u);
  const std::vector<std::string> cells1 = {"n -5.0", "n 70000.0", "n 65535.0", "n 65536.0", "n -0.25", "n 12.5",
                                           "t -",    "t -",       "t -",       "t " + PeerHex("\xC3\xA9t\xC3\xA9"),
                                           "t -"};
  for (std::size_t c = 0; c < 11; ++c) EXPECT_EQ(lines[12 + c], "cell 1 " + std::to_string(c) + " " + cells1[c]);
  EXPECT_EQ(lines[23], "cell 2 0 n 0.0");
  EXPECT_EQ(lines[24], "cell 2 1 n -1.0");
}

TEST(DataSetToXLS, ColumnCountAndLongText) {
  TempDir dir;
  for (int count : {20, 100, 101, 150}) {
    std::vector<FieldSpec> specs;
    for (int i = 0; i < count; ++i) specs.push_back({"F" + std::to_string(i), ftInteger});
    auto ds = MakeDataSet(specs);
    const std::string path = dir.File("cols.xls");
    DataSetToXLS(*ds, path);
    const auto recs = Records(ReadFile(path));
    ASSERT_GE(recs.size(), 3u);
    // Up to 100 fields the default stays. Beyond that the declared count is one more than the
    // fields: 101 gives 102 and 150 gives 151.
    const uint16_t cols = count > 100 ? count + 1 : 100;
    EXPECT_EQ(RecordHex(recs[2]), "00 00 08 00 00 00 FF FF 00 00 " + Hex(LE(cols))) << count;
    // The data set has no records, so the header is the one row, and xlrd counts the real columns
    // instead of the declared ones.
    CheckedXls(path, 1, count);
  }
  auto ds = MakeDataSet({{"S", ftString, 300}});
  AddRow(*ds, [&] { F(*ds, 0).SetAsString(std::string(300, 'w')); });
  const std::string path = dir.File("long.xls");
  DataSetToXLS(*ds, path);
  const auto recs = Records(ReadFile(path));
  // Three leading records, the header, one data cell and EOF, which puts the long text at index 4.
  ASSERT_EQ(recs.size(), 6u);
  EXPECT_EQ(RecordHex(recs[4]), LabelRec(1, 0, std::string(255, 'w')));
  EXPECT_EQ(static_cast<unsigned char>(recs[4].body[7]), 0xFF);
  const auto lines = CheckedXls(path, 2, 1);
  EXPECT_EQ(lines.back(), "cell 1 0 t " + PeerHex(std::string(255, 'w')));
}

// 65,536 records give 65,535 data rows: the row number never wraps to the
// header row.  (xlrd reads more than 16,384 rows of BIFF2 only with its
// ceiling raised: see export_peer.py.)
TEST(DataSetToXLS, RowLimit) {
  auto ds = MakeDataSet({{"N", ftInteger}});
  // One record more than the 65,535 data rows that fit under the header in a 16-bit row number.
  for (int i = 1; i <= 65536; ++i) AddRow(*ds, [&] { F(*ds, 0).SetAsInteger(i); });
  TempDir dir;
  const std::string path = dir.File("rows.xls");
  DataSetToXLS(*ds, path);
  const auto recs = Records(ReadFile(path));
  ASSERT_EQ(recs.size(), 3 + 1 + 65535 + 1u);
  int row0 = 0;
  // Starts after the leading records and stops before EOF, whose empty body has no row to read. A
  // wrapped row number would make the count 2.
  for (std::size_t i = 3; i + 1 < recs.size(); ++i)
    if (Word(recs[i].body, 0) == 0) ++row0;
  EXPECT_EQ(row0, 1);
  // The last cell is on row 65535 and holds 65535, so it was record 65536 that was left out.
  EXPECT_EQ(RecordHex(recs[recs.size() - 2]), IntRec(0xFFFF, 0, 65535));
  EXPECT_EQ(RecordHex(recs.back()), "0A 00 00 00 ");
  EXPECT_EQ(ds->RecNo(), 65536);  // where the loop ended
  const auto lines = CheckedXls(path, 65536, 1);
  EXPECT_EQ(lines.back(), "cell 65535 0 n 65535.0");
}

TEST(DataSetToXLS, AnErrorClosesTheFile) {
  auto ds = FailingDataSet();
  TempDir dir;
  const std::string path = dir.File("broken.xls");
  // OpenDescriptors also counts the directory entries and its own handle, but equally in both
  // calls, so comparing the two counts is sound.
  const int before = OpenDescriptors();
  // Armed only after the rows are filled, and cleared right after the call. The flag is static, so
  // leaving it set would make other FailingField objects throw too.
  FailingField::armed = true;
  EXPECT_THROW(DataSetToXLS(*ds, path), EDatabaseError);
  FailingField::armed = false;
  EXPECT_EQ(OpenDescriptors(), before);
  const auto recs = Records(ReadFile(path));
  // What was written before the error stays on disk, without an EOF record, so a caller that
  // catches the exception still finds a partial file.
  ASSERT_EQ(recs.size(), 5u);  // BOF, CODEPAGE, DIMENSIONS, the header and row 1
  EXPECT_EQ(RecordHex(recs[4]), LabelRec(1, 0, "x"));
  EXPECT_EQ(std::remove(path.c_str()), 0);
  // A failure to create the file reaches the caller as the writer's own exception type.
  EXPECT_THROW(DataSetToXLS(*ds, dir.File("no/such/folder.xls")), EFCreateError);
}

}  // namespace
}  // namespace vantrel
