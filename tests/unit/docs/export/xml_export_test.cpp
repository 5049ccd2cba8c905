/*
 * Checks the attribute text and attribute names of the XML export, first against exact strings and
 * then inside small documents that xmllint must accept. The writing and reading loops share
 * ValueCases, so the order of its cases ties each ROW to its line from the peer.
 */
#include "docs/export/xml_export.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "export_test_util.h"

namespace vantrel {
namespace {

using namespace exporttest;

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct ValueCase {
  std::string value;
  std::string written;
  std::string reads;  // what an XML parser reads back, UTF-8
};

// The cut at 255 counts source bytes, not escaped output, and keeps characters whole: 300 two-byte
// characters stop at 127, while x and 254 stray E9 bytes, each written as six characters, still
// fit. Tab and line ends become references because a parser would turn the raw characters into
// spaces.
const std::vector<ValueCase>& ValueCases() {
  static const std::vector<ValueCase> cases = {
      {"a\"b&c<d>e", "a&quot;b&amp;c&lt;d&gt;e", "a\"b&c<d>e"},
      {"\t\n\r", "&#9;&#10;&#13;", "\t\n\r"},
      {"\x01\x08\x0B\x1F", "????", "????"},
      {std::string("ab\0cd", 5), "ab", "ab"},
      {"\xC3\xA9", "\xC3\xA9", "\xC3\xA9"},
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
    std::string text;
    AppendXmlAttributeText(text, c.value);
    EXPECT_EQ(text, c.written) << Hex(c.value.substr(0, 12));
    doc += "<ROW V=\"" + text + "\"/>";
  }
  doc += "</ROWDATA>";
  test::WriteFile(path, doc);
  EXPECT_EQ(XmlLint(path), "");
  int status = -1;
  const auto lines = Peer("xml", path, &status);
  ASSERT_EQ(status, 0) << (lines.empty() ? "" : lines.back());
  ASSERT_EQ(lines.size(), ValueCases().size());
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_EQ(lines[i], "R V=" + PeerHex(ValueCases()[i].reads)) << i;
}

TEST(XmlText, Names) {
  // Each byte a name cannot hold becomes one "_", and uniqueness is judged after that, so "A b"
  // and "A_b" collide. Numbering skips names already taken: id, id_2, id ends in id_3.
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
    // One element carries all the names, because XML forbids a repeated attribute and xmllint
    // would reject a duplicate.
    std::string doc = "<R";
    for (const auto& n : names) doc += " " + n + "=\"1\"";
    doc += "/>";
    test::WriteFile(path, doc);
    EXPECT_EQ(XmlLint(path), "") << doc;
  }
}

}  // namespace
}  // namespace vantrel
