/*
 * Checks the exact bytes that PDF values write and the rules of their containers. A value added to
 * a TPdfXref gets an object number; from then on it is written inline as a reference such as "3 0
 * R", and its body comes from WriteValueToStream. A value without a number is written in place.
 * Most cases build a value, write it to memory through Inline and compare text; the rest cover
 * deflated streams, refused input and the number, date and text helpers.
 */
#include "documents/pdf/pdf_objects.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <clocale>
#include <memory>

#include "documents/pdf/pdf_document.h"
#include "pdf_test_util.h"
#include "rtl/datetime.h"

namespace vantrel {
namespace {

using pdftest::Inline;

// Make is a plain function pointer, which a lambda without captures converts to, and it builds a
// fresh value for each case. Bytes is a std::string because one expected text contains a NUL.
struct TPdfValueCase {
  const char* Name;
  std::unique_ptr<TPdfObject> (*Make)();
  std::string Bytes;
};

TEST(PdfValues, ByteForms) {
  const TPdfValueCase cases[] = {
      {"empty dictionary", [] { return std::unique_ptr<TPdfObject>(new TPdfDictionary(nullptr)); }, "<<\r\n>>"},
      {"empty array", [] { return std::unique_ptr<TPdfObject>(new TPdfArray(nullptr)); }, "[]"},
      {"empty string", [] { return std::unique_ptr<TPdfObject>(new TPdfString("")); }, "()"},
      {"empty name", [] { return std::unique_ptr<TPdfObject>(new TPdfName("")); }, "/"},
      {"num array",
       [] { return std::unique_ptr<TPdfObject>(TPdfArray::CreateNumArray(nullptr, {0, 0, 612, 792})); },
       "[0 0 612 792 ]"},
      {"number", [] { return std::unique_ptr<TPdfObject>(new TPdfNumber(-5)); }, "-5"},
      {"true", [] { return std::unique_ptr<TPdfObject>(new TPdfBoolean(true)); }, "true"},
      {"false", [] { return std::unique_ptr<TPdfObject>(new TPdfBoolean(false)); }, "false"},
      {"null", [] { return std::unique_ptr<TPdfObject>(new TPdfNull); }, "null"},
      {"name escapes", [] { return std::unique_ptr<TPdfObject>(new TPdfName("A B/C")); }, "/A#20B#2FC"},
      {"name high byte", [] { return std::unique_ptr<TPdfObject>(new TPdfName("\xC8")); }, "/#C8"},
      {"name delimiters", [] { return std::unique_ptr<TPdfObject>(new TPdfName("#%()<>[]{}")); },
       "/#23#25#28#29#3C#3E#5B#5D#7B#7D"},
      {"string escapes", [] { return std::unique_ptr<TPdfObject>(new TPdfString("a(b)\\c\r")); }, "(a\\(b\\)\\\\c\\r)"},
      {"string controls", [] { return std::unique_ptr<TPdfObject>(new TPdfText("\n\t\b\f")); }, "(\\n\\t\\b\\f)"},
      {"string raw bytes", [] { return std::unique_ptr<TPdfObject>(new TPdfString(std::string("\0\xE9", 2))); },
       std::string("(\0\xE9)", 4)},
      {"real half", [] { return std::unique_ptr<TPdfObject>(new TPdfReal(0.5)); }, "0.5"},
      {"real whole", [] { return std::unique_ptr<TPdfObject>(new TPdfReal(612)); }, "612"},
      {"real third", [] { return std::unique_ptr<TPdfObject>(new TPdfReal(1.0 / 3)); }, "0.333333333333333"},
      {"real negative", [] { return std::unique_ptr<TPdfObject>(new TPdfReal(-2.25)); }, "-2.25"},
      {"real tiny", [] { return std::unique_ptr<TPdfObject>(new TPdfReal(0.00001)); }, "0.00001"},
      {"real huge", [] { return std::unique_ptr<TPdfObject>(new TPdfReal(1e16)); }, "10000000000000000"},
  };
  for (const auto& c : cases) {
    auto v = c.Make();
    EXPECT_EQ(Inline(*v), c.Bytes) << c.Name;
  }
}

// Numbers are given in the order of adding, starting at 1, so d3 is object 3.
TEST(PdfValues, DictionaryWithReference) {
  TPdfXref xref;
  auto* pages = new TPdfDictionary(&xref);
  xref.AddObject(pages);
  auto* d2 = new TPdfDictionary(&xref);
  xref.AddObject(d2);
  auto* d3 = new TPdfDictionary(&xref);
  xref.AddObject(d3);  // number 3
  // Not added to xref, so it has no number and its whole body is written in place, while Parent
  // shrinks to a reference.
  TPdfDictionary page(&xref);
  page.AddNameItem("Type", "Page");
  page.AddItem("Parent", d3);
  EXPECT_EQ(Inline(page), "<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n>>");
  // Reading the entry back follows the reference to the object itself.
  EXPECT_EQ(page.ValueByName("Parent"), d3);
}

TEST(PdfValues, RealsIgnoreTheLocale) {
  const char* old = std::setlocale(LC_ALL, nullptr);
  // Copied because a later setlocale call may overwrite the string that old points to.
  std::string saved = old ? old : "C";
  // A failed setlocale leaves the locale as it was, so skipping here needs no restore.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) GTEST_SKIP() << "no de_DE.UTF-8 locale";
  TPdfReal r(1.5);
  const std::string text = Inline(r);
  const std::string two = _FloatToStrR(2.25);
  // Restored before the checks, so that the German decimal comma does not reach the tests that
  // follow. A locale-bound conversion would have given "1,5".
  std::setlocale(LC_ALL, saved.c_str());
  EXPECT_EQ(text, "1.5");
  EXPECT_EQ(two, "2.25");
}

TEST(PdfContainers, ArrayKeepsADirectValueOnceAndReferencesTwice) {
  TPdfXref xref;
  TPdfArray a(&xref);
  auto* n = new TPdfNumber(7);
  a.AddItem(n);
  a.AddItem(n);
  // The second add of the same direct value is ignored, so it has one place in the array. A
  // numbered object is stored as a reference, and references may repeat.
  EXPECT_EQ(a.ItemCount(), 1);
  auto* d = new TPdfDictionary(&xref);
  xref.AddObject(d);  // 1
  a.AddItem(d);
  a.AddItem(d);
  EXPECT_EQ(Inline(a), "[7 1 0 R 1 0 R ]");
  EXPECT_EQ(a.Items(1), d);
  // Without a cross-reference table the array cannot turn the number back into an object, so Items
  // gives null. Writing needs just the number and still works.
  TPdfArray orphan(nullptr);
  orphan.AddItem(d);
  EXPECT_EQ(orphan.Items(0), nullptr);
  EXPECT_EQ(Inline(orphan), "[1 0 R ]");
}

TEST(PdfContainers, FindAndRemoveNames) {
  TPdfArray a(nullptr);
  a.AddItem(new TPdfName("PDF"));
  a.AddItem(new TPdfName("Text"));
  // Names are compared with case.
  EXPECT_NE(a.FindName("Text"), nullptr);
  EXPECT_EQ(a.FindName("text"), nullptr);
  EXPECT_TRUE(a.RemoveName("PDF"));
  // The result tells whether a name was removed, so a second try answers false.
  EXPECT_FALSE(a.RemoveName("PDF"));
  EXPECT_EQ(Inline(a), "[/Text ]");
}

TEST(PdfContainers, ReplacedKeyMovesToTheEnd) {
  TPdfDictionary d(nullptr);
  d.AddNumberItem("A", 1);
  d.AddNumberItem("B", 2);
  d.AddNumberItem("A", 3);
  // Setting A again drops the old entry and appends the new one, which puts B first and leaves two
  // entries.
  EXPECT_EQ(Inline(d), "<<\r\n/B 2\r\n/A 3\r\n>>");
  EXPECT_EQ(d.ItemCount(), 2);
}

TEST(PdfContainers, InternalItemsAreFoundButNotWritten) {
  TPdfDictionary d(nullptr);
  // An internal entry can be read by its key but is left out of the written dictionary.
  d.AddInternalItem("_Hidden", new TPdfNumber(4));
  d.AddNumberItem("Shown", 5);
  ASSERT_NE(d.PdfNumberByName("_Hidden"), nullptr);
  EXPECT_EQ(d.PdfNumberByName("_Hidden")->Value, 4);
  EXPECT_EQ(Inline(d), "<<\r\n/Shown 5\r\n>>");
  EXPECT_EQ(d.ValueByName("shown"), nullptr);  // keys are case-sensitive
}

TEST(PdfContainers, NilValueIsRefusedAndChangesNothing) {
  TPdfDictionary d(nullptr);
  d.AddNumberItem("A", 1);
  // Both ways of adding are tried on a key that exists. The refusal has to come before the old
  // entry is dropped, or A would be missing at the end.
  for (int internal = 0; internal < 2; ++internal) {
    try {
      if (internal)
        d.AddInternalItem("A", nullptr);
      else
        d.AddItem("A", nullptr);
      ADD_FAILURE() << "no error";
    } catch (const EPdfInvalidValue& e) {
      EXPECT_EQ(e.Message(), "internal error. wrong object.");
    }
  }
  EXPECT_EQ(Inline(d), "<<\r\n/A 1\r\n>>");
}

TEST(PdfContainers, PlaceholderNeedsItsNumber) {
  try {
    TPdfVirtualObject v;
    ADD_FAILURE() << "no error";
  } catch (const EPdfInvalidValue&) {
    ADD_FAILURE() << "wrong class";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.ClassName(), "Exception");
    EXPECT_EQ(e.Message(), "virtualObject must be create by CreateVirtual method.");
  }
  TPdfVirtualObject v(9);
  EXPECT_EQ(Inline(v), "9 0 R");
}

// Unpacks zlib data into a 64 KiB buffer; anything larger makes uncompress fail. The biggest
// caller needs 36890 bytes: 2000 lines of 15 fixed characters plus 6890 digits.
std::string Inflate(const std::string& Z) {
  std::string out(1 << 16, '\0');
  uLongf n = out.size();
  EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(Z.data()), Z.size()),
            Z_OK);
  // uncompress has set n to the real length, so the unused tail is cut off.
  out.resize(n);
  return out;
}

TEST(PdfStreams, EmptyDeflatedStream) {
  TPdfStream s(nullptr);
  s.Attributes()->PdfArrayByName("Filter")->AddItem(new TPdfName("FlateDecode"));
  const std::string out = Inline(s);
  // The length 8 is passed because the data holds NUL bytes; without it the string would end after
  // three. Empty input still deflates to these eight bytes, so Length is 8 and not 0.
  const std::string data("\x78\xDA\x03\x00\x00\x00\x00\x01", 8);
  EXPECT_EQ(out, "<<\r\n/Length 8\r\n/Filter [/FlateDecode ]\r\n>>\r\nstream\r\n" + data + "\nendstream");
}

TEST(PdfStreams, PlainStreamAndNumberedBody) {
  TPdfXref xref;
  // Four fillers take the numbers 1 to 4, which makes the stream object 5.
  for (int i = 0; i < 4; ++i) xref.AddObject(new TPdfNull);
  auto* s = new TPdfStream(&xref);
  xref.AddObject(s);
  s->Stream() = "q\nQ\n";
  TMemoryStream m;
  s->WriteValueToStream(m);
  // Length counts the four bytes of "q\nQ\n" and not the line feed written before endstream.
  EXPECT_EQ(m.DataString(),
            "5 0 obj\r\n<<\r\n/Length 4\r\n/Filter []\r\n>>\r\nstream\r\nq\nQ\n\nendstream\r\nendobj\r\n");
  EXPECT_EQ(Inline(*s), "5 0 R");
}

TEST(PdfStreams, DeflatedDataInflatesBack) {
  TPdfXref xref;
  auto* s = new TPdfStream(&xref);
  xref.AddObject(s);
  s->Attributes()->PdfArrayByName("Filter")->AddItem(new TPdfName("FlateDecode"));
  std::string data;
  for (int i = 0; i < 2000; ++i) data += "0 0 m 100 " + std::to_string(i) + " l S\n";
  s->Stream() = data;
  TMemoryStream m;
  s->WriteValueToStream(m);
  const std::string& out = m.DataString();
  const std::string head = "1 0 obj\r\n<<\r\n/Length ";
  ASSERT_EQ(out.compare(0, head.size(), head), 0);
  // stoul stops at the first character that is not a digit, so it reads just the Length value.
  const auto len = std::stoul(out.substr(head.size()));
  // The first match is the keyword that opens the data; the 8 skips its six letters and the CR LF.
  const auto begin = out.find("stream\r\n") + 8;
  const std::string z = out.substr(begin, len);
  // Cast to unsigned because char may be signed, and 0xDA would then compare as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(z[0]), 0x78);
  EXPECT_EQ(static_cast<unsigned char>(z[1]), 0xDA);
  // The tail starts exactly len bytes on, which proves that Length matches the deflated data.
  EXPECT_EQ(out.substr(begin + len), "\nendstream\r\nendobj\r\n");
  EXPECT_EQ(Inflate(z), data);
}

TEST(PdfStreams, BodyOfADirectValueIsRefused) {
  TPdfNumber n(1);
  TMemoryStream m;
  try {
    n.WriteValueToStream(m);
    ADD_FAILURE();
  } catch (const EPdfInvalidOperation& e) {
    EXPECT_EQ(e.Message(), "internal error wrong object type");
  }
  // The number has no object number, and the call fails before anything is written.
  EXPECT_EQ(m.DataString(), "");
}

// Results have at most two decimals and no trailing zeros: 99.999 becomes "100". A tiny negative
// gives "0" and not "-0". Halves move upwards, so 0.125 gives 0.13 but -0.125 gives -0.12.
TEST(PdfNumbers, TwoDecimalForm) {
  const struct {
    double In;
    const char* Out;
  } cases[] = {
      {12.3456, "12.35"}, {2, "2"},          {0.125, "0.13"},      {99.999, "100"},     {10.254, "10.25"},
      {0.004, "0"},       {-0.004, "0"},     {-0.125, "-0.12"},    {-1.234, "-1.22"},   {-1.236, "-1.23"}, {-1, "-1"}, {-5, "-5"}, {-2.5, "-2.5"},
      // from 1e15 on, written as they are, as reals: a reader takes an
      // integer token only within 64 bits
      {1e30, "1000000000000000000000000000000.0"}, {-1e16, "-10000000000000000.0"}, {1.5e15, "1500000000000000.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(_FloatToStrR(c.In), c.Out) << c.In;
}

TEST(PdfHelpers, Dates) {
  const TDateTime d = EncodeDate(2024, 3, 5) + EncodeTime(7, 8, 9, 0);
  EXPECT_EQ(_DateTimeToPdfDate(d), "D:20240305070809");
  // Compared with a small tolerance, since the date is a floating-point sum of a day and a part of
  // a day.
  EXPECT_DOUBLE_EQ(_PdfDateToDateTime("D:20240305070809"), d);
  try {
    // Thirteen digits instead of fourteen: the wrong length raises an error with an empty message.
    // The next case has the right length but a letter in it, and there the message is not empty.
    _PdfDateToDateTime("D:2024030507080");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "");
  }
  try {
    _PdfDateToDateTime("D:2024030507080x");
    ADD_FAILURE();
  } catch (const EConvertError& e) {
    EXPECT_NE(e.Message(), "");
  }
}

TEST(PdfHelpers, HexAndCodePage) {
  EXPECT_EQ(_StrToHex("AB"), "4142");
  EXPECT_EQ(_StrToHex(""), "");
  EXPECT_EQ(_StrToUnicodeHex("AB"), "00410042");
  EXPECT_EQ(_GetUnicodeHeader(), "FEFF001B656E001B");
  const struct {
    uint16_t W;
    uint8_t B;
  } cp[] = {{8364, 128}, {8482, 153}, {233, 233}, {65, 65}, {376, 159}, {129, 63}, {128, 63}, {0x4E00, 63}};
  for (const auto& c : cp) EXPECT_EQ(CP1252(c.W, '?'), c.B) << c.W;
  EXPECT_EQ(_GetCharCount("abc"), 3);
  // These two bytes are one character in UTF-8, yet the text counts as single-byte.
  EXPECT_FALSE(_HasMultiByteString("\xC3\xA9"));
}

}  // namespace
}  // namespace vantrel
