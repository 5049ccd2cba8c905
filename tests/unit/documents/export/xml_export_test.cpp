/*
 * Checks the XML attribute and name helpers and the DataSetToXML export against exact expected
 * text. The output is then confirmed by two readers, xmllint through XmlLint and a parser through
 * Peer, which returns one line per field (F) and per row (R). One table of awkward values,
 * ValueCases, serves both the attribute helper alone and a whole export, so both must agree on
 * escaping and length. The data set tests also check that the current record and the controls
 * state are the same after an export as before it, even when the export fails.
 */
#include "documents/export/xml_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/dataset.h"
#include "export_fixture.h"
#include "export_test_util.h"
#include "rtl/exceptions.h"

namespace vantrel {
namespace {

using namespace exporttest;

// Counts copies, not bytes: Repeat("\xC3\xA9", 127) is 254 bytes long. Zero or a negative n gives
// an empty string.
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct ValueCase {
  std::string value;
  // The exact escaped text, without the surrounding quotes.
  std::string written;
  std::string reads;  // what an XML parser reads back, UTF-8
};

// The 255 limit counts input bytes before escaping and does not split a character: 127 two-byte
// characters make 254 bytes, and one more would reach 256. "x" plus 254 single \xE9 bytes fills
// the 255 exactly, although the written text is 1 + 254 * 6 = 1525 characters. A byte that is not
// part of valid UTF-8 is written as a reference to its own value, so \xE9 becomes &#233; and is
// read back as two UTF-8 bytes.
const std::vector<ValueCase>& ValueCases() {
  // The value with an embedded NUL passes its length of 5 explicitly, since a plain literal would
  // end at the NUL and the case would test nothing.
  static const std::vector<ValueCase> cases = {
      {"a\"b&c<d>e", "a&quot;b&amp;c&lt;d&gt;e", "a\"b&c<d>e"},
      {"\t\n\r", "&#9;&#10;&#13;", "\t\n\r"},
      {"\x01\x08\x0B\x1F", "????", "????"},
      {std::string("ab\0cd", 5), "ab", "ab"},
      {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
      // U+FFFE and U+FFFF, which XML does not allow, and U+FFFD, which it does
      {"a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c\xEF\xBF\xBD", "a?b?c\xEF\xBF\xBD", "a?b?c\xEF\xBF\xBD"},
      {"\xE9", "&#233;", "\xC3\xA9"},
      {"a\xE2\x82z", "a&#226;&#130;z", "a\xC3\xA2\xC2\x82z"},
      {Repeat("\xC3\xA9", 300), Repeat("\xC3\xA9", 127), Repeat("\xC3\xA9", 127)},
      {std::string(300, 'x'), std::string(255, 'x'), std::string(255, 'x')},
      {"x" + Repeat("\xE9", 300), "x" + Repeat("&#233;", 254), "x" + Repeat("\xC3\xA9", 254)},
  };
  return cases;
}

// Each value inside an attribute: the text, a document xmllint accepts and
// Python's parser reads back as expected.
TEST(XmlText, AttributeValues) {
  TempDir dir;
  const std::string path = dir.File("v.xml");
  std::string doc = "<?xml version=\"1.0\" standalone=\"yes\"?><ROWDATA>";
  for (const auto& c : ValueCases()) {
    // Starts empty for each case because the helper appends to what is already there.
    std::string text;
    AppendXmlAttributeText(text, c.value);
    // Only the first 12 bytes go into the message, which keeps the 300-byte cases readable.
    EXPECT_EQ(text, c.written) << Hex(c.value.substr(0, 12));
    // Rows are added in table order, so line i of the reader belongs to case i below.
    doc += "<ROW V=\"" + text + "\"/>";
  }
  doc += "</ROWDATA>";
  test::WriteFile(path, doc);
  EXPECT_EQ(XmlLint(path), "");
  // Starts at a failing value, so the check below cannot pass on a status that was never set.
  int status = -1;
  const auto lines = Peer("xml", path, &status);
  ASSERT_EQ(status, 0) << (lines.empty() ? "" : lines.back());
  ASSERT_EQ(lines.size(), ValueCases().size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], "R V=" + PeerHex(ValueCases()[i].reads)) << i;
}

// Characters not allowed in a name are replaced byte by byte, so two non-ASCII letters of two
// bytes each give four underscores. A name with a bad first character gets an underscore in front,
// and an empty one becomes a single underscore. Clashes are settled after the replacement, as "A
// b" and "A_b" show, and a suffix already in use is skipped: with "id" and "id_2" taken, the next
// "id" becomes "id_3".
TEST(XmlText, Names) {
  const struct {
    std::vector<std::string> in;
    std::vector<std::string> out;
  } cases[] = {
      {{"NAME", "Order Date", "count(*)", "2nd"}, {"NAME", "Order_Date", "count___", "_2nd"}},
      {{"id", "id", "id"}, {"id", "id_2", "id_3"}},
      {{"id", "id_2", "id"}, {"id", "id_2", "id_3"}},
      {{"", "-x", ".y", "a.b-c", "_u"}, {"_", "_-x", "_.y", "a.b-c", "_u"}},
      {{"Gr\xC3\xB6\xC3\x9F" "e", "a:b"}, {"Gr____e", "a_b"}},
      {{"A b", "A_b"}, {"A_b", "A_b_2"}},
  };
  TempDir dir;
  const std::string path = dir.File("n.xml");
  for (const auto& c : cases) {
    const auto names = XmlNames(c.in);
    EXPECT_EQ(names, c.out);
    std::string doc = "<R";
    // All names go on one element, where a repeated attribute is an XML error, so xmllint checks
    // uniqueness as well as spelling.
    for (const auto& n : names) doc += " " + n + "=\"1\"";
    doc += "/>";
    test::WriteFile(path, doc);
    EXPECT_EQ(XmlLint(path), "") << doc;
  }
}

// Everything TypesDataSet exports before its rows. It does not depend on the records, so the
// filled and the emptied data set share it.
const char kMetadata[] =
    "<?xml version=\"1.0\" standalone=\"yes\"?><DATAPACKET Version=\"2.0\"><METADATA><FIELDS>"
    "<FIELD attrname=\"NAME\" fieldtype=\"string\" WIDTH=\"20\" required=\"true\"/>"
    "<FIELD attrname=\"AGE\" fieldtype=\"i4\"/><FIELD attrname=\"PRICE\" fieldtype=\"r8\"/>"
    "<FIELD attrname=\"OK\" fieldtype=\"boolean\"/><FIELD attrname=\"BORN\" fieldtype=\"date\"/>"
    "<FIELD attrname=\"AT\" fieldtype=\"time\"/><FIELD attrname=\"STAMP\" fieldtype=\"datetime\"/>"
    "<FIELD attrname=\"ID\" fieldtype=\"i4\" SUBTYPE=\"Autoinc\" readonly=\"true\"/>"
    "<FIELD attrname=\"PAID\" fieldtype=\"r8\" SUBTYPE=\"Money\"/><FIELD attrname=\"NOTE\" fieldtype=\"\"/>"
    "</FIELDS><PARAMS DEFAULT_ORDER=\"1\" PRIMARY_KEY=\"1\" LCID=\"1033\"/></METADATA>";

// Every file the tests write: xmllint accepts it and xml.etree reads it.
std::vector<std::string> CheckedXml(const std::string& path) {
  // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Callers
  // therefore check the number of lines themselves before indexing.
  EXPECT_EQ(XmlLint(path), "") << path;
  int status = -1;
  auto lines = Peer("xml", path, &status);
  EXPECT_EQ(status, 0) << (lines.empty() ? "" : lines.back());
  return lines;
}

TEST(DataSetToXML, ExactBytes) {
  auto ds = TypesDataSet();
  // Moves to record 2, so that restoring the position can be told from merely ending on the first
  // record.
  ds->Next();  // the export comes back here
  TempDir dir;
  const std::string path = dir.File("types.xml");
  DataSetToXML(*ds, path);
  EXPECT_EQ(ReadFile(path),
            std::string(kMetadata) +
                "<ROWDATA><ROW NAME=\"Bob\" AGE=\"42\" PRICE=\"1.5\" OK=\"TRUE\" BORN=\"20240131\" AT=\"130507\" "
                "STAMP=\"20240131T13:05:07042\" ID=\"1\" NOTE=\"n\"/><ROW/></ROWDATA></DATAPACKET>");
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_FALSE(ds->ControlsDisabled());
  const auto lines = CheckedXml(path);
  // Ten field lines come first, then two row lines.
  ASSERT_EQ(lines.size(), 12u);
  EXPECT_EQ(lines[0], "F attrname=" + PeerHex("NAME") + " fieldtype=" + PeerHex("string") + " WIDTH=" +
                          PeerHex("20") + " required=" + PeerHex("true"));
  // The reader shows an empty attribute value as "-".
  EXPECT_EQ(lines[9], "F attrname=" + PeerHex("NOTE") + " fieldtype=-");
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(lines[10].rfind("R NAME=" + PeerHex("Bob") + " AGE=", 0), 0u) << lines[10];
  EXPECT_EQ(lines[11], "R");
}

TEST(DataSetToXML, EmptyDataSet) {
  auto ds = TypesDataSet();
  ds->EmptyDataSet();
  TempDir dir;
  const std::string path = dir.File("empty.xml");
  DataSetToXML(*ds, path);
  // Without records the row element is still written, as an opening and closing pair.
  EXPECT_EQ(ReadFile(path), std::string(kMetadata) + "<ROWDATA></ROWDATA></DATAPACKET>");
  EXPECT_EQ(CheckedXml(path).size(), 10u);
  EXPECT_FALSE(ds->ControlsDisabled());
}

// A type with no text of its own still gets a FIELD entry, with an empty fieldtype. WIDTH goes
// with the "string" type alone: U has size 5 but no WIDTH.
TEST(DataSetToXML, TypeTexts) {
  auto ds = MakeDataSet({{"S", ftSmallint},
                         {"W", ftWord},
                         {"B", ftBCD},
                         {"T", ftString, 7},
                         {"RR", ftInteger},
                         {"L", ftLargeint},
                         {"U", ftWideString, 5},
                         {"X", ftFixedChar, 3},
                         {"BL", ftBlob}});
  F(*ds, 4).SetRequired(true);
  F(*ds, 4).SetReadOnly(true);
  // Set on a field whose fieldtype comes out empty, to show that the flag is written regardless.
  F(*ds, 5).SetReadOnly(true);
  TempDir dir;
  const std::string path = dir.File("types.xml");
  DataSetToXML(*ds, path);
  const std::string xml = ReadFile(path);
  const std::string fields =
      "<FIELD attrname=\"S\" fieldtype=\"i4\"/><FIELD attrname=\"W\" fieldtype=\"i4\"/>"
      "<FIELD attrname=\"B\" fieldtype=\"r8\"/><FIELD attrname=\"T\" fieldtype=\"string\" WIDTH=\"7\"/>"
      "<FIELD attrname=\"RR\" fieldtype=\"i4\" required=\"true\" readonly=\"true\"/>"
      "<FIELD attrname=\"L\" fieldtype=\"\" readonly=\"true\"/><FIELD attrname=\"U\" fieldtype=\"\"/>"
      "<FIELD attrname=\"X\" fieldtype=\"\"/><FIELD attrname=\"BL\" fieldtype=\"\"/>";
  EXPECT_NE(xml.find("<FIELDS>" + fields + "</FIELDS>"), std::string::npos) << xml;
  CheckedXml(path);
}

// A date-time at exactly midnight is written as the date alone, while one millisecond past it
// brings the full time, with the milliseconds directly after the seconds. A plain time drops its
// milliseconds: 9:08:07.500 gives 090807.
TEST(DataSetToXML, ValueTexts) {
  auto ds = MakeDataSet({{"DT", ftDateTime}, {"TM", ftTime}, {"OK", ftBoolean}, {"S", ftString, 300}});
  TMemDataset& d = *ds;
  const struct {
    // Fills a single field; the others stay out of the row, so each expected row has one
    // attribute.
    std::function<void()> fill;
    std::string row;
  } cases[] = {
      {[&] { F(d, 0).SetAsDateTime(EncodeDate(2024, 1, 31)); }, "<ROW DT=\"20240131\"/>"},
      {[&] { F(d, 0).SetAsDateTime(EncodeDate(1999, 12, 5) + EncodeTime(0, 0, 0, 1)); },
       "<ROW DT=\"19991205T00:00:00001\"/>"},
      {[&] { F(d, 0).SetAsDateTime(EncodeDate(2024, 2, 29) + EncodeTime(23, 59, 59, 0)); },
       "<ROW DT=\"20240229T23:59:59000\"/>"},
      // Before 1899-12-30 the value is negative and its time of day counts away from 0.
      {[&] { F(d, 0).SetAsDateTime(EncodeDate(1850, 6, 15) - EncodeTime(6, 30, 0, 0)); },
       "<ROW DT=\"18500615T06:30:00000\"/>"},
      {[&] { F(d, 1).SetAsDateTime(EncodeTime(0, 0, 0, 0)); }, "<ROW TM=\"000000\"/>"},
      {[&] { F(d, 1).SetAsDateTime(EncodeTime(9, 8, 7, 500)); }, "<ROW TM=\"090807\"/>"},
      {[&] { F(d, 2).SetAsBoolean(false); }, "<ROW OK=\"FALSE\"/>"},
      {[&] { F(d, 3).SetAsString(std::string(300, 'q')); }, "<ROW S=\"" + std::string(255, 'q') + "\"/>"},
  };
  std::string rows;
  for (const auto& c : cases) {
    AddRow(d, c.fill);
    rows += c.row;
  }
  TempDir dir;
  const std::string path = dir.File("values.xml");
  DataSetToXML(d, path);
  const std::string xml = ReadFile(path);
  // The closing tags are part of the search, so an extra row at the end would fail too.
  EXPECT_NE(xml.find("<ROWDATA>" + rows + "</ROWDATA></DATAPACKET>"), std::string::npos) << xml;
  // Four field lines plus one line per case.
  EXPECT_EQ(CheckedXml(path).size(), 4 + std::size(cases));
}

// Values and names that would break the document: the written text, a file
// every parser accepts, and the values read back as the table says.
TEST(DataSetToXML, WellFormedValuesAndNames) {
  auto ds = MakeDataSet({{"V", ftMemo}, {"Order Date", ftInteger}, {"count(*)", ftInteger}, {"2nd", ftInteger}});
  TMemDataset& d = *ds;
  for (const auto& c : ValueCases()) AddRow(d, [&] { F(d, 0).SetAsString(c.value); });
  // This row leaves V unset and fills the renamed fields, to show that rows use the same altered
  // names as the FIELD entries.
  AddRow(d, [&] {
    F(d, 1).SetAsInteger(1);
    F(d, 2).SetAsInteger(2);
    F(d, 3).SetAsInteger(3);
  });
  TempDir dir;
  const std::string path = dir.File("escaped.xml");
  DataSetToXML(d, path);
  const std::string xml = ReadFile(path);
  for (const auto& c : ValueCases())
    EXPECT_NE(xml.find("<ROW V=\"" + c.written + "\"/>"), std::string::npos) << Hex(c.value.substr(0, 12));
  EXPECT_NE(xml.find("<FIELD attrname=\"Order_Date\" fieldtype=\"i4\"/><FIELD attrname=\"count___\" "
                     "fieldtype=\"i4\"/><FIELD attrname=\"_2nd\" fieldtype=\"i4\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<ROW Order_Date=\"1\" count___=\"2\" _2nd=\"3\"/>"), std::string::npos);
  const auto lines = CheckedXml(path);
  ASSERT_EQ(lines.size(), 4 + ValueCases().size() + 1);
  // The first four lines describe the fields, so row i is at 4 + i. This also checks the row
  // order, which the text searches above do not.
  for (std::size_t i = 0; i < ValueCases().size(); ++i)
    EXPECT_EQ(lines[4 + i], "R V=" + PeerHex(ValueCases()[i].reads)) << i;
}

TEST(DataSetToXML, AnErrorClosesTheFileAndRestoresTheDataSet) {
  auto ds = FailingDataSet();
  // Starts on record 3 while the error comes from record 2, so the position is right afterwards
  // only if it was restored.
  ds->Last();
  TempDir dir;
  const std::string path = dir.File("broken.xml");
  const int before = OpenDescriptors();
  // The flag is static and outlives this data set, so it is raised just for the export and lowered
  // again below.
  FailingField::armed = true;
  try {
    DataSetToXML(*ds, path);
    // Reached only when nothing was thrown; without it a missing error would go unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Broken value in record 2");
  }
  FailingField::armed = false;
  EXPECT_EQ(OpenDescriptors(), before);
  EXPECT_FALSE(ds->ControlsDisabled());
  EXPECT_EQ(ds->RecNo(), 3);
  // The file holds what was written before the error.
  const std::string xml = ReadFile(path);
  EXPECT_NE(xml.find("<ROWDATA><ROW A=\"x\"/>"), std::string::npos) << xml;
  EXPECT_EQ(std::remove(path.c_str()), 0);
  // A file that cannot be created: the stream's error, the data set untouched.
  EXPECT_THROW(DataSetToXML(*ds, dir.File("no/such/folder.xml")), EFCreateError);
  EXPECT_FALSE(ds->ControlsDisabled());
}

}  // namespace
}  // namespace vantrel
