/*
 * Turns drawing calls into PDF content-stream text and appends it to the stream of the attached
 * page. The one-operator methods format their operands and hand a line to WriteString; the larger
 * ones, such as text boxes, ellipses and gradients, are built from them. TPdfCanvasAttribute
 * mirrors the page's text state, so that widths can be measured and repeated settings skipped.
 * SetPage has to run before drawing: it stores that state on the page being left and restores or
 * resets it for the new one. Fonts, XObjects and patterns are also entered in the page's
 * resources, because the operators refer to them by name.
 */
#include "documents/pdf/pdf_canvas.h"

#include <cmath>
#include <initializer_list>

namespace vantrel {

namespace {

// "a b c OP\n" with the operands in the two-decimal form.
std::string Line(std::initializer_list<float> Operands, const char* Op) {
  // PDF operators are postfix, so the operands come first, each followed by a blank, and the
  // operator closes the line.
  std::string s;
  for (float v : Operands) {
    s += _FloatToStrR(v);
    s += ' ';
  }
  s += Op;
  s += '\n';
  return s;
}

// Parentheses delimit a string operand in PDF, so the text goes through _EscapeText before it is
// put between them.
std::string Literal(std::string_view S) { return "(" + _EscapeText(S) + ")"; }

}  // namespace

// Red sits in the lowest byte, then green, then blue: 0x0080FF gives red 255/255 = 1, green
// 128/255, about 0.5, and blue 0. A negative colour is treated as 0, which is black.
std::string GetColorStr(TPdfColor Color) {
  const uint32_t c = Color > 0 ? static_cast<uint32_t>(Color) : 0;
  return _FloatToStrR((c & 0xFF) / 255.0) + " " + _FloatToStrR(((c >> 8) & 0xFF) / 255.0) + " " +
         _FloatToStrR(((c >> 16) & 0xFF) / 255.0);
}

// ---------------------------------------------------------------------------
// Attribute

void TPdfCanvasAttribute::SetWordSpace(float Value) {
  // As in the other setters of this class, the range is checked before the field is assigned, so a
  // rejected value leaves the old one in force.
  if (Value < 0) throw EPdfInvalidValue("SetWordSpace --invalid word space");
  FWordSpace = Value;
}
void TPdfCanvasAttribute::SetCharSpace(float Value) {
  // Negative spacing is allowed here, down to -30, to pull characters together; both bounds are
  // themselves accepted.
  if (Value < -30 || Value > 300) throw EPdfInvalidValue("SetCharSpace --invalid char space");
  FCharSpace = Value;
}
void TPdfCanvasAttribute::SetFontSize(float Value) {
  if (Value < 0 || Value > 300) throw EPdfInvalidValue("SetCharSpace --invalid font size");
  FFontSize = Value;
}
void TPdfCanvasAttribute::SetHorizontalScaling(uint16_t Value) {
  // The value is a percentage, with 100 as the normal width; 10 and 300 are still accepted.
  if (Value < 10 || Value > 300) throw EPdfInvalidValue("SetHorizontalScaling --invalid font size");
  FHorizontalScaling = Value;
}
void TPdfCanvasAttribute::SetLeading(float Value) {
  if (Value < 0 || Value > 300) throw EPdfInvalidValue("SetLeading --invalid font size");
  FLeading = Value;
}

// Steps 2.1 to 2.4 of the width of character I (0-based).
float TPdfCanvasAttribute::CharWidth(std::string_view Text, std::size_t I) const {
  // Font widths are in thousandths of the font size: a width of 500 at size 12 gives 6, and a
  // horizontal scaling of 50 then makes it 3. GetCharWidth is given the position counted from 1,
  // hence I + 1.
  float w = static_cast<float>(FFont->GetCharWidth(Text, static_cast<int32_t>(I + 1))) * FFontSize / 1000.0f;
  if (FHorizontalScaling != 100) w = static_cast<float>(FHorizontalScaling) * w / 100.0f;
  // Char space is added only to a character that has a positive width; any other counts as 0 and
  // gets no spacing.
  if (w > 0)
    w = w + FCharSpace;
  else
    w = 0;
  // Word space counts for a blank only when another character follows it. MultilineTextRect
  // therefore adds it itself for words that end in a blank.
  if (Text[I] == ' ' && FWordSpace > 0 && I + 1 != Text.size()) w = w + FWordSpace;
  return w;
}

// CharWidth adds char space after the last character too, so one is taken off at the end: three
// characters of width 6 with char space 1 sum to 21 and give 20.
float TPdfCanvasAttribute::TextWidth(std::string_view Text) const {
  if (!Text.empty() && FFont == nullptr) throw EPdfInvalidOperation("TextWidth --no font selected");
  float result = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) result = result + CharWidth(Text, i);
  return result - FCharSpace;
}

// Returns how many leading characters fit into Width, stopping at the first that would pass it.
// With characters of width 6 and no spacing, a Width of 13 gives 2, since 12 fits and 18 does not;
// a sum exactly equal to Width still fits.
int32_t TPdfCanvasAttribute::MeasureText(std::string_view Text, float Width) const {
  if (!Text.empty() && FFont == nullptr) throw EPdfInvalidOperation("TextWidth --no font selected");
  float total = 0;
  int32_t n = 0;
  for (std::size_t i = 0; i < Text.size(); ++i) {
    // This sum includes the char space behind the character, which TextWidth would take off again,
    // so with positive char space the test is slightly stricter than a comparison with TextWidth.
    const float next = total + CharWidth(Text, i);
    if (next > Width) break;
    total = next;
    ++n;
  }
  return n;
}

// ---------------------------------------------------------------------------
// Page

TPdfDictionary* TPdfCanvas::GetPage() const {
  // Throwing here lets the callers use the result without a null test of their own.
  if (FPage == nullptr) throw EPdfInvalidOperation("GetPage --the Page is nil");
  return FPage;
}

TPdfDoc* TPdfCanvas::GetDoc() const {
  if (FPdfDoc == nullptr) throw EPdfInvalidOperation("ERROR: GetDoc documant is nil.");
  return FPdfDoc;
}

// TPdfDoc::FreeDoc calls this before it frees anything. If FPage kept its old value, the next
// SetPage would try to store the text state in a page that no longer exists.
void TPdfCanvas::Detach() {
  FPage = nullptr;
  FContents = nullptr;
  // The document's fonts go with it: a width asked for before the next
  // page sets a font finds none instead of a freed one.
  FAttr.SetFont(nullptr);
}

// Switches the canvas to APage, which must not be null. A page visited before gets its text state
// back from the underscore items; a new one is given the defaults.
void TPdfCanvas::SetPage(TPdfDictionary* APage) {
  // The state of the page being left is kept on that page, so returning to it later continues with
  // the font and spacing its stream already ends with.
  if (FPage != nullptr) {
    FPage->AddInternalItem("_Font", new TPdfName(FAttr.Font() ? FAttr.Font()->Name() : std::string()));
    FPage->AddInternalItem("_Font_Size", new TPdfReal(FAttr.FontSize()));
    FPage->AddInternalItem("_Word_Space", new TPdfReal(FAttr.WordSpace()));
    FPage->AddInternalItem("_Char_Space", new TPdfReal(FAttr.CharSpace()));
    FPage->AddInternalItem("_HScalling", new TPdfNumber(FAttr.HorizontalScaling()));
    FPage->AddInternalItem("_Leading", new TPdfReal(FAttr.Leading()));
  }
  FPage = APage;
  // FPage and FContents have to be set before the font is chosen below, because SetFont asks for
  // the page and writes its line into these contents. Contents that are not a TPdfStream leave the
  // pointer null, and WriteString then drops the output.
  FContents = dynamic_cast<TPdfStream*>(APage->ValueByName("Contents"));
  if (TPdfName* font = APage->PdfNameByName("_Font")) {
    // Restoring goes straight to FAttr and writes no operators: the stream of this page already
    // holds them from the earlier visit.
    FAttr.SetFont(GetDoc()->GetFont(font->Value));
    if (auto* v = APage->PdfRealByName("_Font_Size")) FAttr.SetFontSize(static_cast<float>(v->Value));
    if (auto* v = APage->PdfRealByName("_Word_Space")) FAttr.SetWordSpace(static_cast<float>(v->Value));
    if (auto* v = APage->PdfRealByName("_Char_Space")) FAttr.SetCharSpace(static_cast<float>(v->Value));
    if (auto* v = APage->PdfNumberByName("_HScalling")) FAttr.SetHorizontalScaling(static_cast<uint16_t>(v->Value));
    if (auto* v = APage->PdfRealByName("_Leading")) FAttr.SetLeading(static_cast<float>(v->Value));
  } else {
    // Clearing the font first defeats the early return in SetFont. Otherwise a previous page that
    // also used Arial 10 would leave this one without its font line and resource entry.
    FAttr.SetFont(nullptr);
    SetFont("Arial", 10);
    // These values are the ones a PDF page starts with, so recording them in FAttr is enough and
    // no operator is needed.
    FAttr.SetCharSpace(0);
    FAttr.SetWordSpace(0);
    FAttr.SetHorizontalScaling(100);
    FAttr.SetLeading(0);
  }
}

namespace {
// Gives null for a missing or short MediaBox and for an item that is not a TPdfNumber. The getters
// then fall back to the document defaults, while the setters throw.
TPdfNumber* MediaBoxItem(TPdfDictionary* Page, int32_t Index) {
  TPdfArray* box = Page->PdfArrayByName("MediaBox");
  if (box == nullptr || box->ItemCount() <= Index) return nullptr;
  return dynamic_cast<TPdfNumber*>(box->Items(Index));
}
}  // namespace

int32_t TPdfCanvas::GetPageWidth() const {
  // MediaBox holds left, bottom, right, top. Items 2 and 3 serve as width and height because
  // AddPage puts the lower left corner at 0, 0.
  TPdfNumber* n = MediaBoxItem(GetPage(), 2);
  return n ? n->Value : GetDoc()->DefaultPageWidth;
}
int32_t TPdfCanvas::GetPageHeight() const {
  TPdfNumber* n = MediaBoxItem(GetPage(), 3);
  return n ? n->Value : GetDoc()->DefaultPageHeight;
}
void TPdfCanvas::SetPageWidth(int32_t AValue) {
  TPdfNumber* n = MediaBoxItem(GetPage(), 2);
  if (n == nullptr) throw EPdfInvalidOperation("Can not chenge width of this page..");
  n->Value = AValue;
}
void TPdfCanvas::SetPageHeight(int32_t AValue) {
  TPdfNumber* n = MediaBoxItem(GetPage(), 3);
  if (n == nullptr) throw EPdfInvalidOperation("Can not chenge width of this page..");
  n->Value = AValue;
}

// The operators of this class all pass through here, so this one test silences a virtual canvas
// while measuring and state tracking go on as usual.
void TPdfCanvas::WriteString(std::string_view S) {
  if (!FIsVirtual && FContents != nullptr) FContents->Stream().append(S);
}

// ---------------------------------------------------------------------------
// Primitive operators

void TPdfCanvas::GSave() { WriteString("q\n"); }
// The pair acts only in the stream: FAttr is neither saved nor restored. The composite methods
// here change no text state between q and Q, so the mirror stays right for them.
void TPdfCanvas::GRestore() { WriteString("Q\n"); }
void TPdfCanvas::Concat(float A, float B, float C, float D, float E, float F) { WriteString(Line({A, B, C, D, E, F}, "cm")); }
void TPdfCanvas::SetFlat(uint8_t Flatness) { WriteString(_IntToStr(Flatness) + " i\n"); }
void TPdfCanvas::SetLineCap(TLineCapStyle LineCap) { WriteString(_IntToStr(LineCap) + " J\n"); }
void TPdfCanvas::SetDash(const std::vector<uint8_t>& AArray, uint8_t Phase) {
  std::string s = "[";
  // An empty array, or one that starts with 0, is written as "[] ", which means a solid line. The
  // values 3 and 2 with phase 0 give "[3 2 ] 0 d".
  if (!AArray.empty() && AArray[0] != 0)
    for (uint8_t v : AArray) s += _IntToStr(v) + " ";
  s += "] " + _IntToStr(Phase) + " d\n";
  WriteString(s);
}
void TPdfCanvas::SetLineJoin(TLineJoinStyle LineJoin) { WriteString(_IntToStr(LineJoin) + " j\n"); }
void TPdfCanvas::SetLineWidth(float LineWidth) { WriteString(Line({LineWidth}, "w")); }
void TPdfCanvas::SetMiterLimit(uint8_t MiterLimit) { WriteString(_IntToStr(MiterLimit) + " M\n"); }
void TPdfCanvas::MoveTo(float X, float Y) { WriteString(Line({X, Y}, "m")); }
void TPdfCanvas::LineTo(float X, float Y) { WriteString(Line({X, Y}, "l")); }
void TPdfCanvas::CurveToC(float X1, float Y1, float X2, float Y2, float X3, float Y3) {
  WriteString(Line({X1, Y1, X2, Y2, X3, Y3}, "c"));
}
void TPdfCanvas::CurveToV(float X2, float Y2, float X3, float Y3) { WriteString(Line({X2, Y2, X3, Y3}, "v")); }
void TPdfCanvas::CurveToY(float X1, float Y1, float X3, float Y3) { WriteString(Line({X1, Y1, X3, Y3}, "y")); }
void TPdfCanvas::Rectangle(float X, float Y, float Width, float Height) {
  WriteString(Line({X, Y, Width, Height}, "re"));
}
void TPdfCanvas::ClosePath() { WriteString("h\n"); }
void TPdfCanvas::NewPath() { WriteString("n\n"); }
void TPdfCanvas::Stroke() { WriteString("S\n"); }
void TPdfCanvas::ClosePathStroke() { WriteString("s\n"); }
void TPdfCanvas::Fill() { WriteString("f\n"); }
void TPdfCanvas::EoFill() { WriteString("f*\n"); }
void TPdfCanvas::FillStroke() { WriteString("B\n"); }
void TPdfCanvas::ClosePathFillStroke() { WriteString("b\n"); }
void TPdfCanvas::EoFillStroke() { WriteString("B*\n"); }
void TPdfCanvas::ClosePathEoFillStroke() { WriteString("b*\n"); }
// W only marks the current path as a clip; a path-painting operator has to follow to finish it.
// TextRect and DrawX use NewPath for that, which paints nothing.
void TPdfCanvas::Clip() { WriteString("W\n"); }
void TPdfCanvas::EoClip() { WriteString("W*\n"); }

void TPdfCanvas::SetCharSpace(float CharSpace) {
  // A value equal to the recorded one writes nothing. Otherwise FAttr is set first, since its
  // range check may throw, and a rejected value must not reach the stream. The next three setters
  // work the same way.
  if (CharSpace == FAttr.CharSpace()) return;
  FAttr.SetCharSpace(CharSpace);
  if (FContents != nullptr) WriteString(Line({CharSpace}, "Tc"));
}
void TPdfCanvas::SetWordSpace(float WordSpace) {
  if (WordSpace == FAttr.WordSpace()) return;
  FAttr.SetWordSpace(WordSpace);
  if (FContents != nullptr) WriteString(Line({WordSpace}, "Tw"));
}
void TPdfCanvas::SetHorizontalScaling(uint16_t HScaling) {
  if (HScaling == FAttr.HorizontalScaling()) return;
  FAttr.SetHorizontalScaling(HScaling);
  if (FContents != nullptr) WriteString(_IntToStr(HScaling) + " Tz\n");
}
void TPdfCanvas::SetLeading(float Leading) {
  if (Leading == FAttr.Leading()) return;
  FAttr.SetLeading(Leading);
  if (FContents != nullptr) WriteString(Line({Leading}, "TL"));
}
// Writes the operator only, without touching FAttr, so measuring keeps the old font. FontName has
// to bring its leading slash. SetFont is the call that keeps stream, resources and FAttr together.
void TPdfCanvas::SetFontAndSize(std::string_view FontName, float Size) {
  WriteString(std::string(FontName) + " " + _FloatToStrR(Size) + " Tf\n");
}
void TPdfCanvas::SetTextRenderingMode(TTextRenderingMode Mode) { WriteString(_IntToStr(Mode) + " Tr\n"); }
void TPdfCanvas::SetTextRise(uint16_t Rise) { WriteString(_IntToStr(Rise) + " Ts\n"); }
void TPdfCanvas::BeginText() { WriteString("BT\n"); }
void TPdfCanvas::EndText() { WriteString("ET\n"); }
// Td moves relative to the start of the current text line. Directly after BeginText that start is
// the origin, so the composite methods can pass page coordinates.
void TPdfCanvas::MoveTextPoint(float TX, float TY) { WriteString(Line({TX, TY}, "Td")); }
void TPdfCanvas::SetTextMatrix(float A, float B, float C, float D, float X, float Y) {
  WriteString(Line({A, B, C, D, X, Y}, "Tm"));
}
void TPdfCanvas::MoveToNextLine() { WriteString("T*\n"); }
void TPdfCanvas::ShowText(std::string_view S) { WriteString(Literal(S) + " Tj\n"); }
// The quote operator moves down by the leading in force and then shows the text, like
// MoveToNextLine followed by ShowText.
void TPdfCanvas::ShowTextNextLine(std::string_view S) { WriteString(Literal(S) + " '\n"); }
void TPdfCanvas::ExecuteXObject(std::string_view XObject) { WriteString("/" + std::string(XObject) + " Do\n"); }
void TPdfCanvas::SetRGBFillColor(TPdfColor Value) { WriteString(GetColorStr(Value) + " rg\n"); }
void TPdfCanvas::SetRGBStrokeColor(TPdfColor Value) { WriteString(GetColorStr(Value) + " RG\n"); }

// ---------------------------------------------------------------------------
// Composite operations

void TPdfCanvas::SetFont(std::string_view AName, float ASize) {
  // The size is checked before anything is written or changed, and a
  // missing page is an orderly error.
  if (ASize < 0 || ASize > 300) throw EPdfInvalidValue("SetCharSpace --invalid font size");
  // Page and font are fetched before the early return, so a missing page or an unknown font raises
  // an error even when nothing would change. GetFont creates the font on its first use in the
  // document.
  TPdfDictionary* page = GetPage();
  TPdfFont* f = GetDoc()->GetFont(AName);
  if (f == FAttr.Font() && ASize == FAttr.FontSize()) return;
  TPdfName* n = f->Data()->PdfNameByName("Name");
  const std::string name = n ? n->Value : std::string();
  TPdfDictionary* fonts = _Page_GetResources(page, "Font");
  // The resource entry is made once per page, under the short name such as F0 that CreateFont gave
  // the font; the Tf line below refers to the same name.
  if (fonts != nullptr && fonts->ValueByName(name) == nullptr) fonts->AddItem(name, f->Data());
  if (FContents != nullptr) SetFontAndSize("/" + name, ASize);
  FAttr.SetFont(f);
  FAttr.SetFontSize(ASize);
}

void TPdfCanvas::TextOut(float X, float Y, std::string_view Text) {
  BeginText();
  MoveTextPoint(X, Y);
  ShowText(Text);
  EndText();
  // The underline is a filled rectangle drawn after EndText, because path operators are not
  // allowed inside a text object. Position and thickness are in thousandths of the font size: 50
  // at size 12 is 0.6.
  if (FAttr.FontUnderline && FAttr.Font() != nullptr) {
    const double size = FAttr.FontSize();
    Rectangle(X, static_cast<float>(Y + size * (FAttr.Font()->UnderlinePosition() / 1000.0)), TextWidth(Text),
              static_cast<float>(size * (FAttr.Font()->UnderlineThickness() / 1000.0)));
    Fill();
  }
}

// The matrix turns the writing direction to point up the page, a quarter turn counter-clockwise,
// with X, Y as the start of the baseline. FontUnderline has no effect here.
void TPdfCanvas::TextOutRotatedUp(float X, float Y, std::string_view Text) {
  BeginText();
  SetTextMatrix(0, 1, -1, 0, X, Y);
  ShowText(Text);
  EndText();
}

void TPdfCanvas::TextRect(const TPdfRect& ARect, std::string_view Text, TPdfAlignment Alignment, bool Clipping) {
  const float tw = TextWidth(Text);
  float offset = 0;
  // Offsets are rounded to whole units: a text of width 41 in a box of width 100 is centred at
  // 29.5, which becomes 30. A text wider than the box gives a negative offset and starts left of
  // it.
  if (Alignment == paRightJustify)
    offset = std::nearbyint(ARect.Right - ARect.Left - tw);
  else if (Alignment == paCenter)
    offset = std::nearbyint((ARect.Right - ARect.Left - tw) * 0.5f);
  // The clip path is set inside q and Q because a clip can only be narrowed, not lifted; the
  // GRestore at the end is what removes it for later drawing.
  if (Clipping) {
    GSave();
    MoveTo(ARect.Left, ARect.Top);
    LineTo(ARect.Left, ARect.Bottom);
    LineTo(ARect.Right, ARect.Bottom);
    LineTo(ARect.Right, ARect.Top);
    ClosePath();
    Clip();
    NewPath();
  }
  // The baseline lies 0.85 of the font size below the top edge: with Top 100 and size 12 it is
  // 89.8.
  const float y = static_cast<float>(ARect.Top - FAttr.FontSize() * 0.85);
  BeginText();
  MoveTextPoint(ARect.Left + offset, y);
  ShowText(Text);
  EndText();
  if (FAttr.FontUnderline && FAttr.Font() != nullptr) {
    const double size = FAttr.FontSize();
    Rectangle(ARect.Left + offset, static_cast<float>(y + size * (FAttr.Font()->UnderlinePosition() / 1000.0)),
              TextWidth(Text), static_cast<float>(size * (FAttr.Font()->UnderlineThickness() / 1000.0)));
    Fill();
  }
  if (Clipping) GRestore();
}

// Returns the word that starts at Index, counted from 1, together with the blank or CR LF that
// ends it, and moves Index behind it. For "ab cd", Index 1 gives "ab " and moves to 4, then "cd"
// moves it to 6. An Index outside the text gives an empty string and stays as it is.
std::string TPdfCanvas::GetNextWord(std::string_view S, int32_t& Index) {
  const auto len = static_cast<int32_t>(S.size());
  if (Index < 1 || Index > len) return std::string();
  int32_t i = Index;
  for (; i < len; ++i) {
    const char c = S[static_cast<std::size_t>(i - 1)];
    if (c == ' ') break;
    // A line feed ends a word only when a carriage return stands before it; a lone one remains
    // inside the word.
    if (c == '\n' && i > 1 && S[static_cast<std::size_t>(i - 2)] == '\r') break;
  }
  std::string r(S.substr(static_cast<std::size_t>(Index - 1), static_cast<std::size_t>(i - Index + 1)));
  Index = i + 1;
  return r;
}

// Collects words in line while x tracks where that line ends, and writes the line out once the
// next word would pass the right edge or a CR LF was read. Without WordWrap only CR LF starts a
// new line. A line is cut to the characters that fit the box.
void TPdfCanvas::MultilineTextRect(const TPdfRect& ARect, std::string_view Text, bool WordWrap) {
  const float size = FAttr.FontSize();
  float x = ARect.Left;
  float top = ARect.Top;
  const bool underline = FAttr.FontUnderline && FAttr.Font() != nullptr;
  double u = 0, t = 0;
  if (underline) {
    u = size * (FAttr.Font()->UnderlinePosition() / 1000.0);
    t = size * (FAttr.Font()->UnderlineThickness() / 1000.0);
  } else {
    // Without underline the whole block is one text object, and T* steps from line to line by the
    // leading in the stream. With underline, each line needs its own text object so that its
    // rectangle can be drawn between them.
    BeginText();
    MoveTextPoint(ARect.Left, static_cast<float>(ARect.Top - size * 0.85));
  }
  // Reads top and x by reference, so it must run while both still describe the finished line: x -
  // ARect.Left is the underline's length. That is why top is lowered and x reset only after the
  // call.
  auto writeLine = [&](const std::string& L) {
    const std::string cut = L.substr(0, static_cast<std::size_t>(MeasureText(L, ARect.Right - ARect.Left)));
    if (underline) {
      const float base = static_cast<float>(top - size * 0.85);
      BeginText();
      MoveTextPoint(ARect.Left, base);
      ShowText(cut);
      EndText();
      Rectangle(ARect.Left, static_cast<float>(base + u), x - ARect.Left, static_cast<float>(t));
      Fill();
    } else {
      ShowText(cut);
    }
  };
  auto endsWithBlank = [](const std::string& W) { return !W.empty() && W.back() == ' '; };

  int32_t index = 1;
  std::string line = GetNextWord(Text, index);
  x = x + TextWidth(line);
  // TextWidth leaves out the word space of a trailing blank, but another word will follow on this
  // line, so it is added here.
  if (endsWithBlank(line)) x = x + FAttr.WordSpace();
  const auto len = static_cast<int32_t>(Text.size());
  bool stopped = false;
  while (index <= len) {
    bool lineBreak = false;
    // The CR LF is still attached to the last word collected. It is removed so that it is not
    // shown, and the word fetched next opens a new line. A line that held nothing else becomes
    // empty and still moves the position down.
    if (line.size() >= 2 && line.compare(line.size() - 2, 2, "\r\n") == 0) {
      line.resize(line.size() - 2);
      lineBreak = true;
    }
    const std::string word = GetNextWord(Text, index);
    const float w = TextWidth(word);
    if ((WordWrap && x + w > ARect.Right) || lineBreak) {
      if (!line.empty()) writeLine(line);
      line.clear();
      if (!underline) MoveToNextLine();
      top = top - FAttr.Leading();
      // Stops when the next line would not fit. With Top 100, Bottom 70, size 10 and leading 12,
      // top becomes 88 and passes, then 76, which is below 80, so two lines are shown and the rest
      // of the text is dropped.
      if (ARect.Bottom + size > top) {
        stopped = true;
        break;
      }
      x = ARect.Left;
    }
    x = x + w;
    if (endsWithBlank(word)) x = x + FAttr.WordSpace();
    line += word;
  }
  if (!stopped && !line.empty()) writeLine(line);
  if (!underline) EndText();
}

// Shared by both public draw calls; Op only names the caller in the error text, and a null ClipBox
// means no clipping.
void TPdfCanvas::DrawX(const char* Op, float X, float Y, float AWidth, float AHeight, const float* ClipBox,
                       std::string_view AXObjectName) {
  TPdfXObject* x = GetDoc()->GetXObject(AXObjectName);
  if (x == nullptr) throw EPdfInvalidValue(std::string(Op) + " --XObject not found: " + std::string(AXObjectName));
  TPdfDictionary* res = _Page_GetResources(GetPage(), "XObject");
  // The entry is added once per page, as the Do operator can only name XObjects listed in the
  // page's resources.
  if (res != nullptr && res->ValueByName(AXObjectName) == nullptr) res->AddItem(AXObjectName, x);
  GSave();
  // The clip has to precede Concat: its box is in page coordinates, which the matrix would
  // otherwise scale.
  if (ClipBox != nullptr) {
    Rectangle(ClipBox[0], ClipBox[1], ClipBox[2], ClipBox[3]);
    Clip();
    NewPath();
  }
  // An image fills the unit square, so the matrix carries both size and place: 200 by 100 at 50,
  // 60 maps the corner 1, 1 to 250, 160.
  Concat(AWidth, 0, 0, AHeight, X, Y);
  TPdfName* n = x->Attributes()->PdfNameByName("Name");
  ExecuteXObject(n ? n->Value : std::string(AXObjectName));
  GRestore();
}

void TPdfCanvas::DrawXObject(float X, float Y, float AWidth, float AHeight, std::string_view AXObjectName) {
  DrawX("DrawXObject", X, Y, AWidth, AHeight, nullptr, AXObjectName);
}

void TPdfCanvas::DrawXObjectEx(float X, float Y, float AWidth, float AHeight, float ClipX, float ClipY,
                               float ClipWidth, float ClipHeight, std::string_view AXObjectName) {
  const float clip[4] = {ClipX, ClipY, ClipWidth, ClipHeight};
  DrawX("DrawXObjectEx", X, Y, AWidth, AHeight, clip, AXObjectName);
}

// Adds four Bezier quarters, from the leftmost point through bottom, right and top back to the
// start. It only builds the path; the caller strokes or fills it.
void TPdfCanvas::Ellipse(float X, float Y, float Width, float Height) {
  const float rx = Width * 0.5f, ry = Height * 0.5f;
  // 11/20 = 0.55 is the usual control-point distance for a quarter circle: a radius of 100 gives
  // 55.
  const float kx = rx * 11 / 20, ky = ry * 11 / 20;
  const float cx = X + rx, cy = Y + ry;
  MoveTo(X, cy);
  CurveToC(X, cy - ky, cx - kx, Y, cx, Y);
  CurveToC(cx + kx, Y, X + Width, cy - ky, X + Width, cy);
  CurveToC(X + Width, cy + ky, cx + kx, Y + Height, cx, Y + Height);
  CurveToC(cx - kx, Y + Height, X, cy + ky, X, cy);
}

// Walks from the left edge round by bottom, right and top, and leaves painting to the caller. A
// corner whose bit is set in SqrCorners gets straight lines to its tip instead of a curve.
void TPdfCanvas::RoundRect(float X, float Y, float Width, float Height, float RX, float RY, TPdfCorners SqrCorners) {
  // Radii are limited to half the side so that opposite corners cannot overlap: RX 8 on a width of
  // 10 becomes 5.
  if (2 * RX > Width) RX = Width * 0.5f;
  if (2 * RY > Height) RY = Height * 0.5f;
  const float kx = RX * 11 / 20, ky = RY * 11 / 20;
  const float R = X + Width, T = Y + Height;
  auto square = [&](TPdfCorner c) { return (SqrCorners & (1u << c)) != 0; };
  MoveTo(X, Y + RY);
  if (square(pcBottomLeft))
    LineTo(X, Y);
  else
    CurveToC(X, Y + RY - ky, X + RX - kx, Y, X + RX, Y);
  LineTo(R - RX, Y);
  if (square(pcBottomRight))
    LineTo(R, Y);
  else
    CurveToC(R - RX + kx, Y, R, Y + RY - ky, R, Y + RY);
  LineTo(R, T - RY);
  if (square(pcTopRight))
    LineTo(R, T);
  else
    CurveToC(R, T - RY + ky, R - RX + kx, T, R - RX, T);
  LineTo(X + RX, T);
  if (square(pcTopLeft))
    LineTo(X, T);
  else
    CurveToC(X + RX - kx, T, X, T - RY + ky, X, T - RY);
  LineTo(X, Y + RY);
}

// Builds a shading pattern in the page's resources and selects it as the fill colour, so it
// applies to later fills until another fill colour is set. Coords are passed on unchecked by count
// and must suit ShadingType: four numbers for an axial shading (2), six for a radial one (3).
void TPdfCanvas::SetGradientFill(uint8_t ShadingType, TPdfColor StartColor, TPdfColor EndColor,
                                 const std::vector<double>& Coords, bool Extends) {
  TPdfDictionary* page = GetPage();
  TPdfObjectMgr* mgr = page->ObjectMgr();
  TPdfDictionary* res = page->PdfDictionaryByName("Resources");
  if (res == nullptr) {
    res = new TPdfDictionary(mgr);
    page->AddItem("Resources", res);
  }
  // AddPage creates no Pattern dictionary, so the first gradient of a page adds it.
  TPdfDictionary* patterns = res->PdfDictionaryByName("Pattern");
  if (patterns == nullptr) {
    patterns = new TPdfDictionary(mgr);
    res->AddItem("Pattern", patterns);
  }
  auto colour = [&](TPdfColor c) {
    auto* a = new TPdfArray(mgr);
    a->AddItem(new TPdfReal((c & 0xFF) / 255.0));
    a->AddItem(new TPdfReal(((c >> 8) & 0xFF) / 255.0));
    a->AddItem(new TPdfReal(((c >> 16) & 0xFF) / 255.0));
    return a;
  };
  auto* shading = new TPdfDictionary(mgr);
  shading->AddNumberItem("ShadingType", ShadingType);
  shading->AddNameItem("ColorSpace", "DeviceRGB");
  auto* coords = new TPdfArray(mgr);
  for (double c : Coords) coords->AddItem(new TPdfReal(c));
  shading->AddItem("Coords", coords);
  if (Extends) {
    auto* e = new TPdfArray(mgr);
    e->AddItem(new TPdfBoolean(true));
    e->AddItem(new TPdfBoolean(true));
    shading->AddItem("Extends", e);
  }
  // Function type 2 with exponent 1 blends linearly from C0 at 0 to C1 at 1.
  auto* fn = new TPdfDictionary(mgr);
  fn->AddNumberItem("FunctionType", 2);
  fn->AddNumberItem("N", 1);
  auto* domain = new TPdfArray(mgr);
  domain->AddItem(new TPdfReal(0));
  domain->AddItem(new TPdfReal(1));
  fn->AddItem("Domain", domain);
  fn->AddItem("C0", colour(StartColor));
  fn->AddItem("C1", colour(EndColor));
  shading->AddItem("Function", fn);
  mgr->AddObject(shading);
  auto* pattern = new TPdfDictionary(mgr);
  pattern->AddNameItem("Type", "Pattern");
  pattern->AddNumberItem("PatternType", 2);
  pattern->AddItem("Shading", shading);
  // The number follows from the patterns already on this page: the first is Grad1, the next Grad2.
  // Each call adds a new one, even for equal colours.
  const std::string name = "Grad" + _IntToStr(patterns->ItemCount() + 1);
  patterns->AddItem(name, pattern);
  WriteString("/Pattern cs\n");
  WriteString("/" + name + " scn\n");
}

}  // namespace vantrel
