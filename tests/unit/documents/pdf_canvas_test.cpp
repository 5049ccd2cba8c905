/*
 * Checks the PDF canvas by the operator text that each call appends to the page's content stream.
 * The Page fixture owns a document with one page and returns what was added since the last look,
 * so the tests compare small pieces in call order. Drawing state carries over within a test, which
 * matters because setting the character spacing, scaling or font to its current value writes
 * nothing. Other tests inspect the page's resource dictionaries, text measurement and the
 * behaviour without a page.
 */
#include "documents/pdf/pdf_canvas.h"

#include <gtest/gtest.h>

#include <functional>

#include "pdf_test_util.h"

namespace vantrel {
namespace {

using pdftest::Inline;
using pdftest::ErrorOf;
using pdftest::Lines;

// A document with one uncompressed page; Written() is what was drawn after
// the page's opening font line.
struct Page {
  TPdfDoc Doc;
  // Borrowed from Doc. The tests go on using it after FreeDoc, when it has no page and Contents()
  // is null.
  TPdfCanvas* C;
  std::size_t Mark = 0;
  Page() {
    Doc.NewDoc();
    Doc.AddPage();
    C = Doc.Canvas();
    // Skips the opening font line, so the first Written() starts with the test's own output.
    Mark = C->Contents()->Stream().size();
  }
  // Each call consumes what it returns. Mark is an offset into the current page's stream, so don't
  // call this after FreeDoc, and don't carry a mark over to a newly added page.
  std::string Written() {
    std::string s = C->Contents()->Stream().substr(Mark);
    Mark = C->Contents()->Stream().size();
    return s;
  }
  std::vector<std::string> WrittenLines() { return Lines(Written()); }
};

TEST(PdfCanvas, NewPageBeginsWithTheDefaultFont) {
  Page p;
  EXPECT_EQ(p.C->Contents()->Stream(), "/F0 10 Tf\n");
  // Character space 0 and scaling 100 are the starting values, so neither call has anything to
  // write.
  p.C->SetCharSpace(0);
  p.C->SetHorizontalScaling(100);
  EXPECT_EQ(p.Written(), "");
  EXPECT_EQ(p.C->GetPageWidth(), 612);
  EXPECT_EQ(p.C->GetPageHeight(), 792);
}

// Runs one call at a time against the expected operator line. The calls share a canvas, so a row
// that repeated a text setting already in force could come out empty; keep the values distinct
// when adding rows.
TEST(PdfCanvas, PrimitiveOperators) {
  Page p;
  TPdfCanvas& c = *p.C;
  // Numbers are rounded to two decimals with halves going up, so 0.125 gives 0.13 and -0.125 gives
  // -0.12. Colours hold red in the low byte: 255 is pure red, and 0x008000 gives green 128/255,
  // written as 0.5. A negative colour is written as black. A dash that starts with 0 is written as
  // an empty array, but its phase is kept.
  const struct {
    std::function<void()> Call;
    const char* Line;
  } cases[] = {
      {[&] { c.GSave(); }, "q"},
      {[&] { c.GRestore(); }, "Q"},
      {[&] { c.ClosePath(); }, "h"},
      {[&] { c.NewPath(); }, "n"},
      {[&] { c.Stroke(); }, "S"},
      {[&] { c.ClosePathStroke(); }, "s"},
      {[&] { c.Fill(); }, "f"},
      {[&] { c.EoFill(); }, "f*"},
      {[&] { c.FillStroke(); }, "B"},
      {[&] { c.ClosePathFillStroke(); }, "b"},
      {[&] { c.EoFillStroke(); }, "B*"},
      {[&] { c.ClosePathEoFillStroke(); }, "b*"},
      {[&] { c.Clip(); }, "W"},
      {[&] { c.EoClip(); }, "W*"},
      {[&] { c.Concat(1, 0, 0, 1, 10.5f, 20); }, "1 0 0 1 10.5 20 cm"},
      {[&] { c.SetFlat(5); }, "5 i"},
      {[&] { c.SetLineCap(lcRound_End); }, "1 J"},
      {[&] { c.SetLineJoin(ljBevelJoin); }, "2 j"},
      {[&] { c.SetDash({3, 2}, 0); }, "[3 2 ] 0 d"},
      {[&] { c.SetDash({0, 2}, 1); }, "[] 1 d"},
      {[&] { c.SetDash({}, 0); }, "[] 0 d"},
      {[&] { c.SetLineWidth(0.5f); }, "0.5 w"},
      {[&] { c.SetMiterLimit(10); }, "10 M"},
      {[&] { c.MoveTo(0.125f, -0.125f); }, "0.13 -0.12 m"},
      {[&] { c.MoveTo(0.004f, 1); }, "0 1 m"},
      {[&] { c.LineTo(100, 200); }, "100 200 l"},
      {[&] { c.CurveToC(1, 2, 3, 4, 5, 6); }, "1 2 3 4 5 6 c"},
      {[&] { c.CurveToV(1, 2, 3, 4); }, "1 2 3 4 v"},
      {[&] { c.CurveToY(1, 2, 3, 4); }, "1 2 3 4 y"},
      {[&] { c.Rectangle(10, 20, 30, 40); }, "10 20 30 40 re"},
      {[&] { c.SetCharSpace(1.5f); }, "1.5 Tc"},
      {[&] { c.SetWordSpace(2); }, "2 Tw"},
      {[&] { c.SetHorizontalScaling(50); }, "50 Tz"},
      {[&] { c.SetLeading(12); }, "12 TL"},
      {[&] { c.SetFontAndSize("/F0", 12); }, "/F0 12 Tf"},
      {[&] { c.SetTextRenderingMode(trStroke); }, "1 Tr"},
      {[&] { c.SetTextRise(3); }, "3 Ts"},
      {[&] { c.BeginText(); }, "BT"},
      {[&] { c.EndText(); }, "ET"},
      {[&] { c.MoveTextPoint(72, 700); }, "72 700 Td"},
      {[&] { c.SetTextMatrix(0, 1, -1, 0, 100, 200); }, "0 1 -1 0 100 200 Tm"},
      {[&] { c.MoveToNextLine(); }, "T*"},
      {[&] { c.ShowText("a(b)"); }, "(a\\(b\\)) Tj"},
      {[&] { c.ShowTextNextLine("x"); }, "(x) '"},
      {[&] { c.ExecuteXObject("Img1"); }, "/Img1 Do"},
      {[&] { c.SetRGBFillColor(255); }, "1 0 0 rg"},
      {[&] { c.SetRGBFillColor(-1); }, "0 0 0 rg"},
      {[&] { c.SetRGBFillColor(0x008000); }, "0 0.5 0 rg"},
      {[&] { c.SetRGBStrokeColor(0xFF0000); }, "0 0 1 RG"},
  };
  for (const auto& k : cases) {
    k.Call();
    EXPECT_EQ(p.Written(), std::string(k.Line) + "\n");
  }
}

// The bounds belong to the accepted range: scaling takes 10 and 300 but not 9 or 301, and
// character space takes -30 but not -30.5. A refused value has to throw before anything reaches
// the stream.
TEST(PdfCanvas, RangeChecksWriteNothing) {
  Page p;
  TPdfCanvas& c = *p.C;
  const struct {
    std::function<void()> Call;
    const char* Message;  // nullptr: accepted
  } cases[] = {
      {[&] { c.SetHorizontalScaling(9); }, "SetHorizontalScaling --invalid font size"},
      {[&] { c.SetHorizontalScaling(301); }, "SetHorizontalScaling --invalid font size"},
      {[&] { c.SetHorizontalScaling(10); }, nullptr},
      {[&] { c.SetHorizontalScaling(300); }, nullptr},
      {[&] { c.SetCharSpace(-30.5f); }, "SetCharSpace --invalid char space"},
      {[&] { c.SetCharSpace(300.5f); }, "SetCharSpace --invalid char space"},
      {[&] { c.SetCharSpace(-30); }, nullptr},
      {[&] { c.SetWordSpace(-1); }, "SetWordSpace --invalid word space"},
      {[&] { c.SetLeading(301); }, "SetLeading --invalid font size"},
      {[&] { c.Attribute().SetFontSize(301); }, "SetCharSpace --invalid font size"},
      {[&] { c.SetFont("Arial", 301); }, "SetCharSpace --invalid font size"},
      {[&] { c.SetFont("Arial", -1); }, "SetCharSpace --invalid font size"},
  };
  for (const auto& k : cases) {
    const std::string err = ErrorOf<EPdfInvalidValue>(k.Call);
    // Read in both branches, so that output from an accepted row cannot show up in the next one.
    const std::string out = p.Written();
    if (k.Message) {
      EXPECT_EQ(err, k.Message);
      EXPECT_EQ(out, "") << k.Message;
    } else {
      EXPECT_EQ(err, "no error");
      // Output is certain here because each accepted value differs from the one in force: scaling
      // goes from 100 to 10 to 300, and character space from 0 to -30.
      EXPECT_NE(out, "");
    }
  }
  EXPECT_EQ(c.Attribute().FontSize(), 10);  // the rejected size left the state alone
}

TEST(PdfCanvas, FontSelection) {
  Page p;
  TPdfCanvas& c = *p.C;
  // Arial at size 10 is what the page opened with as /F0.
  c.SetFont("Arial", 10);
  EXPECT_EQ(p.Written(), "");  // the same font and size
  c.SetFont("FixedWidth", 12);
  EXPECT_EQ(p.Written(), "/F1 12 Tf\n");
  TPdfDictionary* fonts = _Page_GetResources(c.GetPage(), "Font");
  // A font gets the next free name and object number on first use. Objects 1 to 6 are already
  // taken by the one-page document and its default font, so the second font is 7.
  EXPECT_EQ(Inline(*fonts), "<<\r\n/F0 6 0 R\r\n/F1 7 0 R\r\n>>");
  // Fonts are looked up by registered class name, so the PDF base font name Helvetica is unknown
  // here although Arial is written with it.
  EXPECT_EQ(ErrorOf<EClassNotFound>([&] { c.SetFont("Helvetica", 10); }), "Class \"Helvetica\" not found");
  p.Doc.FreeDoc();
  EXPECT_EQ(ErrorOf<EPdfInvalidOperation>([&] { c.SetFont("Arial", 10); }), "GetPage --the Page is nil");
}

// When a new page is added, the canvas stores its text state on the page it leaves, under keys
// that start with an underscore, and then starts again from the defaults. A font or leading set on
// one page must therefore be set again on the next.
TEST(PdfCanvas, PageAttachStoresTheTextState) {
  Page p;
  TPdfDictionary* first = p.C->GetPage();
  p.C->SetFont("Times-Roman", 14);
  p.C->SetLeading(16);
  p.Doc.AddPage();
  EXPECT_EQ(first->PdfNameByName("_Font")->Value, "Times-Roman");
  EXPECT_EQ(first->PdfRealByName("_Font_Size")->Value, 14);
  EXPECT_EQ(first->PdfRealByName("_Leading")->Value, 16);
  EXPECT_EQ(first->PdfNumberByName("_HScalling")->Value, 100);
  EXPECT_NE(first->PdfRealByName("_Word_Space"), nullptr);
  EXPECT_NE(first->PdfRealByName("_Char_Space"), nullptr);
  // The default font returns under its existing name /F0, even though the previous page ended with
  // another font.
  EXPECT_EQ(p.C->Contents()->Stream(), "/F0 10 Tf\n");
  EXPECT_EQ(p.C->Attribute().Leading(), 0);
}

TEST(PdfCanvas, Measuring) {
  Page p;
  TPdfCanvas& c = *p.C;
  c.SetFont("FixedWidth", 10);
  // At size 10 each FixedWidth character is 6 wide, so four take 24.
  EXPECT_FLOAT_EQ(c.TextWidth("abcd"), 24);
  EXPECT_EQ(c.MeasureText("abcd", 24), 4);
  // Counts whole characters that fit: 23.99 is just short of the fourth.
  EXPECT_EQ(c.MeasureText("abcd", 23.99f), 3);
  EXPECT_FLOAT_EQ(c.TextWidth("a b "), 24);  // no word space, none set
  c.SetWordSpace(5);
  EXPECT_FLOAT_EQ(c.TextWidth("a b "), 29);  // the trailing blank gets none
  c.SetWordSpace(0);
  c.SetCharSpace(1);
  // Character space falls between characters, not after the last one: 24 + 3 = 27.
  EXPECT_FLOAT_EQ(c.TextWidth("abcd"), 27);
  EXPECT_FLOAT_EQ(c.TextWidth(""), -1);
  c.SetCharSpace(0);
  c.SetHorizontalScaling(50);
  // Scaling applies to the finished width: 24 at 50 percent is 12.
  EXPECT_FLOAT_EQ(c.TextWidth("abcd"), 12);
  c.SetHorizontalScaling(100);
  c.SetFont("Arial", 10);
  // The Arial widths add up to 2278 thousandths of the font size, which is 22.78 at size 10.
  EXPECT_NEAR(c.TextWidth("Hello"), 22.78f, 1e-4);
  p.Doc.FreeDoc();
  p.Doc.NewDoc();
  // The canvas has no font until a page is attached.
  TPdfCanvas& fresh = *p.Doc.Canvas();
  // Clears the font explicitly, so the checks below do not depend on what the canvas kept from the
  // earlier document.
  fresh.Attribute().SetFont(nullptr);
  EXPECT_EQ(ErrorOf<EPdfInvalidOperation>([&] { fresh.TextWidth("x"); }), "TextWidth --no font selected");
  EXPECT_EQ(ErrorOf<EPdfInvalidOperation>([&] { fresh.MeasureText("x", 10); }), "TextWidth --no font selected");
  // Empty text returns without needing a font, unlike the calls above.
  EXPECT_FLOAT_EQ(fresh.TextWidth(""), 0);
}

TEST(PdfCanvas, TextFigures) {
  Page p;
  TPdfCanvas& c = *p.C;
  c.TextOut(72, 700, "Hi");
  EXPECT_EQ(p.WrittenLines(), (std::vector<std::string>{"BT", "72 700 Td", "(Hi) Tj", "ET"}));
  c.TextOutRotatedUp(100, 200, "Up");
  // The matrix 0 1 -1 0 turns the text a quarter turn counterclockwise, so it runs upwards from
  // the point given.
  EXPECT_EQ(p.WrittenLines(), (std::vector<std::string>{"BT", "0 1 -1 0 100 200 Tm", "(Up) Tj", "ET"}));
  c.SetFont("FixedWidth", 10);
  // Discards the font line, which would otherwise appear in the first comparison.
  p.Written();
  // "ab" is 12 wide. Centring rounds to a whole number with halves going to the even one: (61 -
  // 12) / 2 = 24.5 gives 24, and (63 - 12) / 2 = 25.5 gives 26. Right alignment gives 100 - 12 =
  // 88. The baseline lies 8.5 below the top at size 10.
  const struct {
    float Right;
    TPdfAlignment A;
    const char* Td;
  } rects[] = {{61, paCenter, "24 691.5 Td"}, {63, paCenter, "26 691.5 Td"}, {100, paRightJustify, "88 691.5 Td"},
               {100, paLeftJustify, "0 691.5 Td"}};
  for (const auto& r : rects) {
    // The rectangle is left, top, right, bottom in PDF coordinates, where y grows upwards, so top
    // is the larger value.
    c.TextRect(TPdfRect{0, 700, r.Right, 600}, "ab", r.A, false);
    EXPECT_EQ(p.WrittenLines(), (std::vector<std::string>{"BT", r.Td, "(ab) Tj", "ET"}));
  }
  // With clipping, the box becomes the clip path inside a q and Q pair. Without the closing Q the
  // clip would stay in force for whatever is drawn next.
  c.TextRect(TPdfRect{0, 700, 61, 600}, "ab", paCenter, true);
  EXPECT_EQ(p.WrittenLines(), (std::vector<std::string>{"q", "0 700 m", "0 600 l", "61 600 l", "61 700 l", "h", "W", "n",
                                                        "BT", "24 691.5 Td", "(ab) Tj", "ET", "Q"}));
}

TEST(PdfCanvas, MultilineText) {
  Page p;
  TPdfCanvas& c = *p.C;
  c.SetFont("FixedWidth", 10);
  c.SetLeading(12);
  p.Written();
  // The box holds ten characters of width 6. "aaaa bbbb " with its trailing blank fills exactly
  // 60, so cccc moves to the next line.
  c.MultilineTextRect(TPdfRect{0, 100, 60, 0}, "aaaa bbbb cccc", true);
  EXPECT_EQ(p.WrittenLines(),
            (std::vector<std::string>{"BT", "0 91.5 Td", "(aaaa bbbb ) Tj", "T*", "(cccc) Tj", "ET"}));
  // A CR LF pair forces a new line and is itself not shown.
  c.MultilineTextRect(TPdfRect{0, 100, 60, 0}, "a\r\nb", true);
  EXPECT_EQ(p.WrittenLines(), (std::vector<std::string>{"BT", "0 91.5 Td", "(a) Tj", "T*", "(b) Tj", "ET"}));
  // A box too low for a second line stops after the first.
  c.MultilineTextRect(TPdfRect{0, 100, 60, 85}, "aaaa bbbb cccc", true);
  EXPECT_EQ(p.WrittenLines(), (std::vector<std::string>{"BT", "0 91.5 Td", "(aaaa bbbb ) Tj", "T*", "ET"}));
  // A word wider than the box is cut to what fits.
  c.MultilineTextRect(TPdfRect{0, 100, 30, 0}, "abcdefghij", true);
  EXPECT_EQ(p.WrittenLines(), (std::vector<std::string>{"BT", "0 91.5 Td", "(abcde) Tj", "ET"}));
}

// Index counts from 1 and is moved to the start of the following word. The separator stays with
// the word before it, so joining the words gives the text back. CR LF ends a word but a lone LF
// does not, and at the end the word is empty and the index stays put, which is how a caller knows
// to stop.
TEST(PdfCanvas, NextWord) {
  const struct {
    const char* S;
    int32_t Index;
    const char* Word;
    int32_t Next;
  } cases[] = {{"ab cd", 1, "ab ", 4}, {"ab cd", 4, "cd", 6}, {"ab cd", 6, "", 6},
               {"a\r\nb", 1, "a\r\n", 4}, {"a\nb", 1, "a\nb", 4}, {"x", 1, "x", 2}};
  for (const auto& k : cases) {
    int32_t i = k.Index;
    EXPECT_EQ(TPdfCanvas::GetNextWord(k.S, i), k.Word) << k.S << " " << k.Index;
    EXPECT_EQ(i, k.Next);
  }
}

TEST(PdfCanvas, PathFigures) {
  Page p;
  TPdfCanvas& c = *p.C;
  // Four curves approximate the ellipse, starting at the middle of the left side. Control points
  // lie 0.55 of the radius from the axis: 50 - 0.55 * 50 = 22.5 and 25 - 0.55 * 25 = 11.25.
  c.Ellipse(0, 0, 100, 50);
  EXPECT_EQ(p.WrittenLines(), (std::vector<std::string>{"0 25 m", "0 11.25 22.5 0 50 0 c", "77.5 0 100 11.25 100 25 c",
                                                        "100 38.75 77.5 50 50 50 c", "22.5 50 0 38.75 0 25 c"}));
  // A bit set in the last argument makes that corner square, so the bottom left gets two straight
  // lines while the other three get curves.
  c.RoundRect(0, 0, 100, 50, 10, 10, 1u << pcBottomLeft);
  EXPECT_EQ(p.WrittenLines(),
            (std::vector<std::string>{"0 10 m", "0 0 l", "90 0 l", "95.5 0 100 4.5 100 10 c", "100 40 l",
                                      "100 45.5 95.5 50 90 50 c", "10 50 l", "4.5 50 0 45.5 0 40 c", "0 10 l"}));
  c.RoundRect(0, 0, 100, 50, 80, 10, 0xF);
  // With RX held to 50 the bottom edge ends at 100 - 50; an uncut 80 would end it at 20.
  EXPECT_EQ(p.WrittenLines()[2], "50 0 l");  // RX cut to half the width
}

TEST(PdfCanvas, ExternalObjects) {
  Page p;
  // Allocated with new because the document takes it over once AddXObject accepts it.
  auto* img = new TPdfImage(p.Doc.ObjectMgr());
  img->Attributes()->AddNameItem("Type", "XObject");
  img->Attributes()->AddNameItem("Subtype", "Image");
  p.Doc.AddXObject("Img1", img);
  // Position and size go into the matrix: an image fills a unit square, so 100 and 50 scale it and
  // 10 and 20 move it. Drawing also enters the image in the page's resources.
  p.C->DrawXObject(10, 20, 100, 50, "Img1");
  EXPECT_EQ(p.WrittenLines(), (std::vector<std::string>{"q", "100 0 0 50 10 20 cm", "/Img1 Do", "Q"}));
  EXPECT_NE(_Page_GetResources(p.C->GetPage(), "XObject")->ValueByName("Img1"), nullptr);
  // The second group of four numbers is the clip rectangle, set inside the q and Q pair before the
  // image is placed.
  p.C->DrawXObjectEx(10, 20, 100, 50, 0, 0, 5, 5, "Img1");
  EXPECT_EQ(p.WrittenLines(),
            (std::vector<std::string>{"q", "0 0 5 5 re", "W", "n", "100 0 0 50 10 20 cm", "/Img1 Do", "Q"}));
  EXPECT_EQ(ErrorOf<EPdfInvalidValue>([&] { p.C->DrawXObject(0, 0, 1, 1, "Nope"); }),
            "DrawXObject --XObject not found: Nope");
  EXPECT_EQ(ErrorOf<EPdfInvalidValue>([&] { p.C->DrawXObjectEx(0, 0, 1, 1, 0, 0, 1, 1, "Nope"); }),
            "DrawXObjectEx --XObject not found: Nope");
  // An unknown name is refused before the opening q, so no unbalanced operator is left in the
  // stream.
  EXPECT_EQ(p.Written(), "");
}

TEST(PdfCanvas, GradientFill) {
  Page p;
  p.C->SetGradientFill(2, 0x0000FF, 0xFF0000, {0, 0, 100, 0}, true);
  // The pattern colour space has to be selected before scn can name a pattern.
  EXPECT_EQ(p.WrittenLines(), (std::vector<std::string>{"/Pattern cs", "/Grad1 scn"}));
  p.C->SetGradientFill(2, 0, 0, {0, 0, 1, 1}, false);
  EXPECT_EQ(p.WrittenLines(), (std::vector<std::string>{"/Pattern cs", "/Grad2 scn"}));
  TPdfDictionary* pat = _Page_GetResources(p.C->GetPage(), "Pattern");
  auto* g1 = pat->PdfDictionaryByName("Grad1");
  ASSERT_NE(g1, nullptr);
  EXPECT_EQ(g1->PdfNumberByName("PatternType")->Value, 2);
  TPdfDictionary* sh = g1->PdfDictionaryByName("Shading");
  ASSERT_NE(sh, nullptr);
  // A number above 0 shows the shading is registered as an indirect object, not written inline in
  // the pattern.
  EXPECT_GT(sh->ObjectNumber(), 0);
  EXPECT_EQ(sh->PdfNumberByName("ShadingType")->Value, 2);
  EXPECT_EQ(sh->PdfNameByName("ColorSpace")->Value, "DeviceRGB");
  EXPECT_EQ(Inline(*sh->PdfArrayByName("Coords")), "[0 0 100 0 ]");
  EXPECT_EQ(Inline(*sh->PdfArrayByName("Extends")), "[true true ]");
  TPdfDictionary* fn = sh->PdfDictionaryByName("Function");
  // The low byte is red, so the start colour 0x0000FF becomes 1 0 0 and the end colour 0xFF0000
  // becomes blue.
  EXPECT_EQ(Inline(*fn->PdfArrayByName("C0")), "[1 0 0 ]");
  EXPECT_EQ(Inline(*fn->PdfArrayByName("C1")), "[0 0 1 ]");
  // With the last argument false the entry is left out altogether.
  EXPECT_EQ(pat->PdfDictionaryByName("Grad2")->PdfDictionaryByName("Shading")->ValueByName("Extends"), nullptr);
}

// Without a page, the drawing and colour calls and character spacing are ignored silently, while
// reading or changing the page size throws.
TEST(PdfCanvas, NoPageAndVirtualMode) {
  Page p;
  TPdfCanvas& c = *p.C;
  p.Doc.FreeDoc();
  EXPECT_EQ(c.Contents(), nullptr);
  c.GSave();
  c.MoveTo(1, 2);
  c.SetDash({3}, 0);
  c.ShowText("x");
  c.SetCharSpace(2);
  c.SetRGBFillColor(5);
  EXPECT_EQ(ErrorOf<EPdfInvalidOperation>([&] { c.GetPageWidth(); }), "GetPage --the Page is nil");
  EXPECT_EQ(ErrorOf<EPdfInvalidOperation>([&] { c.SetPageHeight(5); }), "GetPage --the Page is nil");

  TPdfDoc v;
  // Virtual mode gives a usable canvas without NewDoc or AddPage. It discards drawing but still
  // measures, and the width of Hello matches Arial at size 10.
  v.SetVirtualMode();
  TPdfCanvas* vc = v.Canvas();
  vc->TextOut(1, 1, "abc");
  vc->Rectangle(0, 0, 1, 1);
  EXPECT_EQ(vc->Contents()->Stream(), "");
  EXPECT_NEAR(vc->TextWidth("Hello"), 22.78f, 1e-4);
}

TEST(PdfCanvas, PageSize) {
  Page p;
  p.C->SetPageWidth(595);
  p.C->SetPageHeight(842);
  EXPECT_EQ(Inline(*p.C->GetPage()->PdfArrayByName("MediaBox")), "[0 0 595 842 ]");
  p.C->GetPage()->RemoveItem("MediaBox");
  // Without a MediaBox of its own the page reports the default width, but setting a width needs
  // the entry to exist.
  EXPECT_EQ(p.C->GetPageWidth(), 612);
  EXPECT_EQ(ErrorOf<EPdfInvalidOperation>([&] { p.C->SetPageWidth(1); }), "Can not chenge width of this page..");
}

}  // namespace
}  // namespace vantrel
