/*
 * Checks the PDF font classes from name to measured width. A registry turns a font name into a
 * class, a TPdfDoc builds one font object for each spelling it is asked for, and each font carries
 * a dictionary whose entries are written to the PDF. Widths are read back through the Width
 * helper, one character code at a time. Fonts from a document need NewDoc first, while TPdfScript
 * is built straight on a cross-reference table.
 */
#include "documents/pdf/pdf_fonts.h"

#include <gtest/gtest.h>

#include <memory>

#include "documents/pdf/pdf_document.h"
#include "pdf_test_util.h"

namespace vantrel {
namespace {

using pdftest::Inline;

// The order counts: entry i is compared with what the registry returns for index i.
const char* const kNames[] = {"FixedWidth", "FixedWidth-Bold", "FixedWidth-Italic", "FixedWidth-BoldItalic",
                              "Arial",      "Arial-Bold",      "Arial-Italic",      "Arial-BoldItalic",
                              "Times-Roman", "Times-Bold",     "Times-Italic",      "Times-BoldItalic"};

TEST(PdfFonts, RegistryHoldsTheTwelveNames) {
  ASSERT_EQ(PdfFontRegistryCount(), 12);
  for (int i = 0; i < 12; ++i) EXPECT_STREQ(PdfFontRegistryName(i), kNames[i]);
  // The registry ignores case, so this odd spelling still finds a class.
  EXPECT_NE(FindPdfFontClass("ARIAL-bold"), nullptr);
  // Helvetica is the BaseFont written for Arial, not a name that can be looked up.
  EXPECT_EQ(FindPdfFontClass("Helvetica"), nullptr);
  // TPdfScript exists but is not registered; the test of that face constructs it directly.
  EXPECT_EQ(FindPdfFontClass("Script"), nullptr);
}

TEST(PdfFonts, ClassesAndUnderlines) {
  const struct {
    const char* Name;
    const char* ClassName;
    const char* BaseFont;
    int Pos, Thick;
  } cases[] = {
      {"FixedWidth", "TPdfFixedWidth", "Courier", -150, 50},
      {"FixedWidth-Bold", "TPdfFixedWidthBold", "Courier-Bold", -150, 50},
      {"FixedWidth-Italic", "TPdfFixedWidthItalic", "Courier-Oblique", -150, 50},
      {"FixedWidth-BoldItalic", "TPdfFixedWidthBoldItalic", "Courier-BoldOblique", -150, 50},
      {"Arial", "TPdfArial", "Helvetica", -151, 50},
      {"Arial-Bold", "TPdfArialBold", "Helvetica-Bold", -155, 69},
      {"Arial-Italic", "TPdfArialItalic", "Helvetica-Oblique", -151, 50},
      {"Arial-BoldItalic", "TPdfArialBoldItalic", "Helvetica-BoldOblique", -111, 69},
      {"Times-Roman", "TPdfTimesRoman", "Times-Roman", -150, 50},
      {"Times-Bold", "TPdfTimesBold", "Times-Bold", -150, 50},
      {"Times-Italic", "TPdfTimesItalic", "Times-Italic", -150, 50},
      {"Times-BoldItalic", "TPdfTimesBoldItalic", "Times-BoldItalic", -150, 50},
  };
  TPdfDoc d;
  d.NewDoc();
  for (const auto& c : cases) {
    TPdfFont* f = d.GetFont(c.Name);
    auto* t1 = dynamic_cast<TPdfType1Font*>(f);
    // The pointer is dereferenced just below, so a failed cast has to end the test here.
    ASSERT_NE(t1, nullptr);
    EXPECT_STREQ(t1->FontClass().ClassName, c.ClassName);
    EXPECT_EQ(f->Data()->PdfNameByName("BaseFont")->Value, c.BaseFont);
    EXPECT_EQ(f->UnderlinePosition(), c.Pos) << c.Name;
    EXPECT_EQ(f->UnderlineThickness(), c.Thick) << c.Name;
  }
}

// The registry ignores case but the document compares spellings exactly, so "arial" and "Arial"
// become two font objects of one face.
TEST(PdfFonts, DocumentFontsMatchExactly) {
  TPdfDoc d;
  d.NewDoc();
  TPdfFont* a = d.GetFont("Arial");
  EXPECT_EQ(d.GetFont("Arial"), a);
  EXPECT_EQ(a->Data()->PdfNameByName("Name")->Value, "F0");
  // A new document starts the resource names again at F0. The pointer a belongs to the old
  // document and is not used after this.
  d.NewDoc();
  TPdfFont* lower = d.GetFont("arial");
  TPdfFont* upper = d.GetFont("Arial");
  EXPECT_NE(lower, upper);
  EXPECT_EQ(lower->Data()->PdfNameByName("Name")->Value, "F0");
  EXPECT_EQ(upper->Data()->PdfNameByName("Name")->Value, "F1");
  // Taken before the failing request, to show that an unknown name leaves no half-built font among
  // the objects. It uses up no resource name either: the next font is F2.
  const int32_t before = d.ObjectMgr()->ItemCount();
  try {
    d.GetFont("Helvetica");
    ADD_FAILURE();
  } catch (const EClassNotFound& e) {
    EXPECT_EQ(e.Message(), "Class \"Helvetica\" not found");
  }
  EXPECT_EQ(d.ObjectMgr()->ItemCount(), before);
  EXPECT_EQ(d.GetFont("Times-Roman")->Data()->PdfNameByName("Name")->Value, "F2");
}

// GetCharWidth takes text, so the code is wrapped in a one-byte string. Codes above 127 pass
// through char and must still reach their own table entry, as 255 does.
uint16_t Width(TPdfFont* F, int Code) {
  const std::string s(1, static_cast<char>(Code));
  return F->GetCharWidth(s, 1);
}

TEST(PdfFonts, WidthTables) {
  TPdfDoc d;
  d.NewDoc();
  const struct {
    const char* Font;
    int Code;
    int Width;
  } rows[] = {
      {"FixedWidth", 'A', 600},    {"FixedWidth-Bold", 'A', 600}, {"FixedWidth-Italic", 'A', 600},
      {"FixedWidth-BoldItalic", 'A', 600},
      {"Arial", 'A', 667},         {"Arial-Bold", 'A', 722},      {"Times-Roman", 'A', 722},
      {"Times-Italic", 'A', 611},
      {"Arial", 32, 278},          {"Arial", 34, 355},            {"Arial", 39, 191},          {"Arial", 97, 556},
      {"Arial", 128, 556},         {"Arial", 130, 222},           {"Arial", 255, 500},
      {"Arial-Bold", 33, 333},     {"Arial-Bold", 34, 474},       {"Arial-Bold", 39, 238},     {"Arial-Bold", 255, 556},
      {"Times-Roman", 32, 250},    {"Times-Roman", 34, 408},      {"Times-Roman", 39, 180},    {"Times-Roman", 97, 444},
      {"Times-Italic", 34, 420},   {"Times-Italic", 39, 214},     {"Times-Italic", 43, 675},
      {"Times-Bold", 37, 1000},    {"Times-Bold", 65, 722},
      {"Times-BoldItalic", 33, 389}, {"Times-BoldItalic", 255, 444},
      // The italic Arial faces measure with the upright tables.
      {"Arial-Italic", 'f', 278},  {"Arial-BoldItalic", 'f', 333},
      {"Arial", 31, 0},            {"FixedWidth", 0, 0},          {"FixedWidth", 255, 600},    {"FixedWidth", 127, 600},
  };
  for (const auto& r : rows) EXPECT_EQ(Width(d.GetFont(r.Font), r.Code), r.Width) << r.Font << " " << r.Code;
  // The proportional faces give these codes no width, whereas FixedWidth answers 600 even for 127.
  for (const char* f : {"Arial", "Arial-Bold", "Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"})
    for (int code : {127, 129, 141, 143, 144, 157, 160, 173}) EXPECT_EQ(Width(d.GetFont(f), code), 0) << f << code;
  for (int code = 32; code < 256; ++code) ASSERT_EQ(Width(d.GetFont("FixedWidth"), code), 600) << code;
}

TEST(PdfFonts, ScriptFaceWritesWidthsAndDescriptor) {
  TPdfXref xref;
  TPdfScript s(xref, "Script");
  // Constructing the face registers its objects: the font dictionary takes number 1 and the
  // descriptor 2, hence "2 0 R" in the text below.
  EXPECT_EQ(s.Data()->ObjectNumber(), 1);
  TPdfDictionary* desc = s.Data()->PdfDictionaryByName("FontDescriptor");
  ASSERT_NE(desc, nullptr);
  EXPECT_EQ(desc->ObjectNumber(), 2);
  EXPECT_EQ(desc->PdfNumberByName("MissingWidth")->Value, 202);
  EXPECT_EQ(Inline(*desc->PdfArrayByName("FontBBox")), "[-184 -363 505 758 ]");
  TMemoryStream m;
  s.Data()->WriteValueToStream(m);
  const std::string& f = m.DataString();
  EXPECT_NE(f.find("/BaseFont /Script\r\n/FontDescriptor 2 0 R\r\n/Widths [323 202 323 424 "), std::string::npos);
  EXPECT_NE(f.find(" 384 303 ]"), std::string::npos);
  // One entry for each code from 32 to 255, so 255 reads the last one, 303. Code 10 lies before
  // the table and measures 0, although the descriptor's MissingWidth is 202.
  EXPECT_EQ(s.Data()->PdfArrayByName("Widths")->ItemCount(), 224);
  EXPECT_EQ(Width(&s, 'A'), 404);
  EXPECT_EQ(Width(&s, 10), 0);
  EXPECT_EQ(Width(&s, 255), 303);
}

TEST(PdfFonts, SetDataNeverWritesPastTheTable) {
  TPdfXref xref;
  TPdfDoc d;
  d.NewDoc();
  auto* f = dynamic_cast<TPdfType1Font*>(d.GetFont("Arial"));
  auto* dict = new TPdfDictionary(nullptr);
  dict->AddNumberItem("FirstChar", 250);
  auto* widths = new TPdfArray(nullptr);
  // Forty widths from code 250 would run to code 289. Just the first six, 100 to 105, fall within
  // 250 to 255.
  for (int i = 0; i < 40; ++i) widths->AddItem(new TPdfNumber(100 + i));
  dict->AddItem("Widths", widths);
  dict->AddNumberItem("MissingWidth", 7);
  // Frees the replacement dictionary at the end of the test, before d and its font are destroyed.
  std::unique_ptr<TPdfDictionary> own(dict);
  TPdfDictionary* old = f->Data();
  f->SetData(dict);
  // Code 255 is entry 5 of the array, so 100 + 5. 'A' lies before FirstChar and falls back to
  // MissingWidth.
  EXPECT_EQ(Width(f, 255), 105);
  EXPECT_EQ(Width(f, 'A'), 7);
  // The font must get its own dictionary back, or it would be left pointing at the one that own
  // frees.
  f->SetData(old);
}

}  // namespace
}  // namespace vantrel
