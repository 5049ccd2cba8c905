/*
 * Checks whole PDF documents by saving them to memory and searching the bytes. Many expectations
 * rest on object numbers, which are handed out in creation order and restart with NewDoc, so an
 * extra object early on shifts the ones after it. The usual order is options, NewDoc, AddPage,
 * drawing, then saving; further tests cover what happens when a step is missing. Tests that
 * compare dates or whole files pin the clock, since a save writes the current time.
 */
#include "documents/pdf/pdf_document.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "documents/pdf/pdf_canvas.h"
#include "pdf_test_util.h"
#include "util/environment.h"

namespace vantrel {
namespace {

using pdftest::ClockPin;
using pdftest::ErrorOf;
using pdftest::Inline;

std::string Save(TPdfDoc& D) {
  TMemoryStream m;
  D.SaveToStream(m);
  return m.DataString();
}

// Goes through three states: before NewDoc, after NewDoc without a page, and after FreeDoc, which
// must behave like the first.
TEST(PdfDocument, ErrorsWithoutADocument) {
  TPdfDoc d;
  TMemoryStream m;
  const struct {
    std::function<void()> Call;
    const char* Message;
  } cases[] = {
      {[&] { d.SaveToStream(m); }, "SaveToStream --there is no document to save."},
      {[&] { d.AddPage(); }, "AddPage --current pages null."},
      {[&] { d.Canvas(); }, "GetCanvas --Document is null"},
      {[&] { d.Info(); }, "GetInfo --this method can not use this state.."},
      {[&] { d.Root(); }, "GetRoot --this method can not use this state.."},
      {[&] { d.OutlineRoot(); }, "GetOutlineRoot --document is null.."},
      {[&] { d.CreateAnnotation(asTextNotes, TPdfRect{0, 0, 1, 1}); }, "AddAnotation --document is null."},
      {[&] { d.GetFont("Arial"); }, "GetFont --document is null."},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorOf<EPdfInvalidOperation>(c.Call), c.Message);
  d.NewDoc();
  // A document with no page cannot be saved either.
  EXPECT_EQ(ErrorOf<EPdfInvalidOperation>([&] { d.SaveToStream(m); }), "GetPage --the Page is nil");
  EXPECT_EQ(ErrorOf<EPdfInvalidOperation>([&] { d.OutlineRoot(); }), "GetOutlineRoot --not use outline mode..");
  d.AddPage();
  d.FreeDoc();
  EXPECT_EQ(ErrorOf<EPdfInvalidOperation>([&] { d.AddPage(); }), "AddPage --current pages null.");
  // None of the refused saves may leave partial output in the stream.
  EXPECT_EQ(m.DataString(), "");
}

// The offset of "N 0 obj" in F, or npos.
std::size_t ObjectAt(const std::string& F, int N) {
  const std::string tag = std::to_string(N) + " 0 obj\r\n";
  // The leading line break keeps a search for object 1 from matching inside "11 0 obj". The offset
  // returned skips those two bytes and points at the number itself.
  std::size_t p = F.find("\r\n" + tag);
  return p == std::string::npos ? p : p + 2;
}

TEST(PdfDocument, OnePageFileFrame) {
  ClockPin pin;
  TPdfDoc d;
  d.NewDoc();
  d.AddPage();
  const std::string f = Save(d);
  ASSERT_EQ(f.compare(0, 11, "%PDF-1.2 \r\n"), 0);
  const auto x = f.find("xref\r\n0 7\r\n");
  ASSERT_NE(x, std::string::npos);
  // The table header is 11 bytes long and each entry exactly 20, line break included. The seven
  // entries are the free entry 0 and objects 1 to 6.
  const std::string entries = f.substr(x + 11, 7 * 20);
  EXPECT_EQ(entries.substr(0, 20), "0000000000 65535 f\r\n");
  for (int i = 1; i < 7; ++i) {
    const std::string line = entries.substr(static_cast<std::size_t>(i) * 20, 20);
    EXPECT_EQ(line.substr(10), " 00000 n\r\n");
    const auto off = std::stoul(line.substr(0, 10));
    // Each stored offset has to lead to its own object; readers jump straight to these positions,
    // so one misplaced byte breaks the file.
    EXPECT_EQ(off, ObjectAt(f, i)) << i;
    EXPECT_EQ(f.compare(off, 7, std::to_string(i) + " 0 obj"), 0) << i;
  }
  // Size counts entry 0 as well, and startxref repeats the position where the table was found.
  const std::string tail = "trailer\r\n<<\r\n/Size 7\r\n/Root 1 0 R\r\n/Info 2 0 R\r\n>>\r\nstartxref\r\n" +
                           std::to_string(x) + "\r\n%%EOF\r\n";
  ASSERT_GE(f.size(), tail.size());
  EXPECT_EQ(f.substr(f.size() - tail.size()), tail);
  EXPECT_EQ(f.substr(x + 11 + 140, 9), "trailer\r\n");
  // Catalog, page tree, page, contents, font.
  EXPECT_NE(f.find("1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Pages 3 0 R\r\n>>\r\nendobj\r\n"), std::string::npos);
  EXPECT_NE(f.find("3 0 obj\r\n<<\r\n/Type /Pages\r\n/Kids [4 0 R ]\r\n/Count 1\r\n>>"), std::string::npos);
  EXPECT_NE(f.find("4 0 obj\r\n<<\r\n/Type /Page\r\n/Parent 3 0 R\r\n/MediaBox [0 0 612 792 ]\r\n/Resources "
                   "<<\r\n/Font <<\r\n/F0 6 0 R\r\n>>\r\n/XObject <<\r\n>>\r\n/ProcSet [/PDF /Text /ImageC ]\r\n>>\r\n"
                   "/Contents 5 0 R\r\n>>"),
            std::string::npos);
  // The length of 10 covers "/F0 10 Tf" and its line feed; the extra line feed before endstream is
  // not counted.
  EXPECT_NE(f.find("5 0 obj\r\n<<\r\n/Length 10\r\n/Filter []\r\n>>\r\nstream\r\n/F0 10 Tf\n\nendstream"),
            std::string::npos);
  EXPECT_NE(f.find("6 0 obj\r\n<<\r\n/Type /Font\r\n/Subtype /Type1\r\n/Encoding /WinAnsiEncoding\r\n/FirstChar 32\r\n"
                   "/LastChar 255\r\n/BaseFont /Helvetica\r\n/Name /F0\r\n>>\r\nendobj"),
            std::string::npos);
  EXPECT_EQ(f.find("Widths"), std::string::npos);
  // The canvas keeps its text state on the page under keys such as _Font; these are for internal
  // use and must not reach the file.
  EXPECT_EQ(f.find("_Font"), std::string::npos);
}

TEST(PdfDocument, OutlinesTakeObjectTwo) {
  TPdfDoc d;
  // Set before NewDoc, which then makes the outline root object 2 and moves the information
  // dictionary to 3 and the page tree to 4.
  d.UseOutlines = true;
  d.NewDoc();
  d.AddPage();
  TPdfOutlineRoot* root = d.OutlineRoot();
  TPdfOutlineEntry* a = root->AddChild();
  a->Title = "One";
  TPdfOutlineEntry* b = root->AddChild();
  b->Title = "Two";
  b->Opened = false;
  b->AddChild()->Title = "Inner";
  const std::string f = Save(d);
  EXPECT_NE(f.find("1 0 obj\r\n<<\r\n/Type /Catalog\r\n/Outlines 2 0 R\r\n/Pages 4 0 R\r\n>>"), std::string::npos);
  // The root's count of 3 covers One, Two and Inner.
  EXPECT_NE(f.find("2 0 obj\r\n<<\r\n/Type /Outlines\r\n/Count 3\r\n/First "), std::string::npos);
  EXPECT_NE(f.find("/Info 3 0 R"), std::string::npos);
  // A closed entry has a negative count: Two hides one child and gets -1, while One has no
  // children and gets 0.
  EXPECT_NE(f.find("/Count -1\r\n/Title (Two)"), std::string::npos);
  EXPECT_NE(f.find("/Count 0\r\n/Title (One)"), std::string::npos);
}

TEST(PdfDocument, InformationDictionary) {
  ClockPin pin;
  TPdfDoc d;
  const std::string created = _DateTimeToPdfDate(NOW());
  d.NewDoc("T", "A", "S", "K", 1.0, 2.0, "C", "");
  d.AddPage();
  // Moving the clock on by an hour separates the two dates: CreationDate is taken at NewDoc,
  // ModDate at the save.
  pdftest::gClockOffset = 3600;
  const std::string modified = _DateTimeToPdfDate(NOW());
  const std::string f1 = Save(d);
  const std::string info = "2 0 obj\r\n<<\r\n/Producer (PdfDoc version 0.9)\r\n/Title (T)\r\n/Author (A)\r\n"
                           "/Subject (S)\r\n/Keywords (K)\r\n/CreationDate (" +
                           created + ")\r\n/Creator (C)\r\n/ModDate (" + modified + ")\r\n>>";
  EXPECT_NE(f1.find(info), std::string::npos) << f1.substr(0, 400);
  pdftest::gClockOffset = 7200;
  const std::string f2 = Save(d);
  const std::string later = _DateTimeToPdfDate(NOW());
  ASSERT_EQ(f1.size(), f2.size());
  std::string g = f1;
  // Two saves may differ only in ModDate. The replace hits the right spot because the creation
  // date is an hour earlier and cannot match first, and the equal sizes checked above mean that no
  // offset moves.
  g.replace(g.find(modified), modified.size(), later);
  EXPECT_EQ(g, f2);
  d.Info()->SetTitle("New");
  EXPECT_NE(Save(d).find("/Title (New)"), std::string::npos);

  // An empty last argument gave the default producer before; a given text replaces it. Empty
  // titles are still written, as ().
  d.NewDoc("", "", "", "", 0, 0, "", "abc");
  d.AddPage();
  const std::string f3 = Save(d);
  EXPECT_NE(f3.find("2 0 obj\r\n<<\r\n/Producer (abc)\r\n/Title ()\r\n"), std::string::npos);
  EXPECT_NE(f3.find("xref\r\n0 7\r\n"), std::string::npos);  // numbering starts again
}

TEST(PdfDocument, CompressionIsReadByAddPage) {
  TPdfDoc d;
  d.NewDoc();
  d.AddPage();
  // AddPage fixes the filter when it creates the contents, so changing the method later leaves the
  // first page uncompressed.
  d.CompressionMethod = cmFlateDecode;
  d.AddPage();
  const std::string f = Save(d);
  EXPECT_NE(f.find("5 0 obj\r\n<<\r\n/Length 10\r\n/Filter []\r\n"), std::string::npos);
  // The second page is object 7 and its contents 8, because the default font stays shared as
  // object 6.
  EXPECT_NE(f.find("8 0 obj\r\n<<\r\n/Length "), std::string::npos);
  EXPECT_NE(f.find("/Filter [/FlateDecode ]"), std::string::npos);
  EXPECT_NE(f.find("/Kids [4 0 R 7 0 R ]\r\n/Count 2"), std::string::npos);
}

TEST(PdfDocument, ReusedStreamIsCutToTheDocument) {
  TPdfDoc d;
  d.NewDoc();
  d.AddPage();
  TMemoryStream m;
  // Longer than the one-page file, so old bytes would remain at the end if the save did not cut
  // the stream.
  const std::string junk(5000, 'x');
  m.Write(junk);
  d.SaveToStream(m);
  const std::string& f = m.DataString();
  ASSERT_GE(f.size(), 7u);
  EXPECT_EQ(f.substr(f.size() - 7), "%%EOF\r\n");
  EXPECT_EQ(f.find('x' + std::string(10, 'x')), std::string::npos);
}

TEST(PdfDocument, ExternalObjects) {
  TPdfDoc d;
  d.NewDoc();
  d.AddPage();
  // Returns an image nobody owns yet. The document takes it if AddXObject succeeds; after a
  // refusal the caller still has to free it.
  auto image = [&] {
    auto* x = new TPdfImage(d.ObjectMgr());
    x->Attributes()->AddNameItem("Type", "XObject");
    x->Attributes()->AddNameItem("Subtype", "Image");
    return x;
  };
  TPdfImage* img = image();
  d.AddXObject("Img1", img);
  EXPECT_EQ(d.GetXObject("Img1"), img);
  d.RegisterXObject(img, "Other");  // already named: no-op
  EXPECT_EQ(d.GetXObject("Other"), nullptr);
  std::unique_ptr<TPdfImage> second(image());  // refused: stays with the caller
  EXPECT_EQ(ErrorOf<Exception>([&] { d.AddXObject("Img1", second.get()); }),
            "AddImage --the image named Img1 is already exists..");
  auto* form = new TPdfXObject(d.ObjectMgr());
  form->Attributes()->AddNameItem("Type", "XObject");
  form->Attributes()->AddNameItem("Subtype", "Form");
  // The Form subtype is refused even though the object is an XObject, so the test deletes it
  // itself.
  EXPECT_EQ(ErrorOf<Exception>([&] { d.AddXObject("F", form); }), "AddImage --the image is not valid TPdfImage..");
  delete form;
  EXPECT_EQ(ErrorOf<EPdfInvalidValue>([&] { d.RegisterXObject(nullptr, "X"); }), "RegisterXObject --AObject is null");
  // Has no Type entry and is refused, which is why it can live on the stack.
  TPdfXObject plain(d.ObjectMgr());
  EXPECT_EQ(ErrorOf<EPdfInvalidValue>([&] { d.RegisterXObject(&plain, "X"); }), "RegisterXObject --not XObject");
  auto* dup = new TPdfXObject(d.ObjectMgr());
  dup->Attributes()->AddNameItem("Type", "XObject");
  EXPECT_EQ(ErrorOf<EPdfInvalidValue>([&] { d.RegisterXObject(dup, "Img1"); }),
            "RegisterXObject --dupulicate name: Img1");
}

TEST(PdfDocument, Destinations) {
  TPdfDoc d;
  d.NewDoc();
  d.AddPage();
  TPdfDestination* dest = d.CreateDestination();
  EXPECT_EQ(ErrorOf<EPdfInvalidValue>([&] { dest->SetZoom(-1); }), "Zoom property cannot set to under 0.");
  EXPECT_EQ(ErrorOf<EPdfInvalidValue>([&] { dest->SetZoom(11); }), "Zoom property cannot set to over 10.");
  // A value below zero is stored as -1.
  dest->SetElement(2, -5);
  EXPECT_EQ(dest->ElementAt(2), -1);
  dest->SetElement(0, 10);
  dest->SetElement(1, 20);
  // GetValue builds a new array that the caller must free.
  std::unique_ptr<TPdfArray> a(dest->GetValue());
  // Object 4 is the page that was current when the destination was made. The last number is the
  // zoom, still 1 because both refused values left it alone.
  EXPECT_EQ(Inline(*a), "[4 0 R /XYZ 10 20 1 ]");
  dest->DestinationType = dtFit;
  a.reset(dest->GetValue());
  // The fit type takes no numbers, so the stored position and zoom are left out.
  EXPECT_EQ(Inline(*a), "[4 0 R /Fit ]");
  d.Root()->OpenAction = dest;
  EXPECT_NE(Save(d).find("/OpenAction [4 0 R /Fit ]"), std::string::npos);
  TPdfDoc empty;
  EXPECT_EQ(ErrorOf<EPdfInvalidOperation>([&] { TPdfDestination x(&empty); }),
            "TPdfDestination --cannot destination object.");
}

TEST(PdfDocument, Annotations) {
  TPdfDoc d;
  d.NewDoc();
  d.AddPage();
  TPdfDictionary* a = d.CreateAnnotation(asTextNotes, TPdfRect{10, 20, 30, 40});
  // The one-page document uses numbers 1 to 6, so the annotation is the seventh object. Saving
  // also has to list it in the page's Annots.
  EXPECT_EQ(a->ObjectNumber(), 7);
  const std::string f = Save(d);
  EXPECT_NE(f.find("/Annots [7 0 R ]"), std::string::npos);
  EXPECT_NE(f.find("7 0 obj\r\n<<\r\n/Type /Annot\r\n/Subtype /Text\r\n/Rect [10 20 30 40 ]\r\n>>"), std::string::npos);
}

TEST(PdfDocument, CatalogPreferences) {
  TPdfDoc d;
  d.NewDoc();
  TPdfCatalog* c = d.Root();
  EXPECT_EQ(c->PageLayout(), plSinglePage);
  c->SetPageLayout(plTwoColumnLeft);
  c->SetPageMode(pmUseOutlines);
  c->SetNonFullScreenPageMode(pmUseThumbs);
  // The preferences are a bit set indexed by the enum values, so several can be on together.
  c->SetViewerPreference((1u << vpHideToolbar) | (1u << vpCenterWindow));
  EXPECT_EQ(c->PageLayout(), plTwoColumnLeft);
  EXPECT_EQ(c->PageMode(), pmUseOutlines);
  EXPECT_EQ(c->NonFullScreenPageMode(), pmUseThumbs);
  EXPECT_EQ(c->ViewerPreference(), (1u << vpHideToolbar) | (1u << vpCenterWindow));
  // Full screen makes no sense as the mode for leaving full screen, so it is taken as none, and
  // none is stored by removing the entry.
  c->SetNonFullScreenPageMode(pmFullScreen);
  EXPECT_EQ(c->NonFullScreenPageMode(), pmUseNone);
  EXPECT_EQ(Inline(*c->Data()).find("NonFullScreenPageMode"), std::string::npos);
}

// Four threads each build their own document with fonts and compression. Equal bytes show that
// neither numbering nor font names leak between documents; without the pinned clock the dates
// could differ.
TEST(PdfDocument, ThreadsWriteIdenticalFiles) {
  ClockPin pin;
  std::string out[4];
  std::vector<std::thread> ts;
  for (int t = 0; t < 4; ++t)
    ts.emplace_back([&out, t] {
      TPdfDoc d;
      d.CompressionMethod = cmFlateDecode;
      d.NewDoc("Threads");
      for (int p = 0; p < 3; ++p) {
        d.AddPage();
        TPdfCanvas* c = d.Canvas();
        c->SetFont("Times-Roman", 12);
        c->TextOut(72, 700, "Page " + std::to_string(p));
        c->Ellipse(100, 100, 200, 100);
        c->Stroke();
      }
      out[t] = Save(d);
    });
  for (auto& t : ts) t.join();
  for (int t = 1; t < 4; ++t) EXPECT_EQ(out[t], out[0]);
}

}  // namespace
}  // namespace vantrel
