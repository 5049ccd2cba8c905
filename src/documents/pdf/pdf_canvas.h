// The drawing surface of a document: every call appends one line of
// content-stream operators to the attached page; the text state used for
// measuring is kept in TPdfCanvasAttribute.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "documents/pdf/pdf_document.h"

namespace vantrel {

using TPdfColor = int32_t;  // $00BBGGRR

// The values are bit positions in TPdfCorners: top left and bottom right together are 1 + 4 = 5,
// and 0 rounds all four corners in RoundRect.
enum TPdfCorner : uint8_t { pcTopLeft = 0, pcBottomLeft = 1, pcBottomRight = 2, pcTopRight = 3 };
using TPdfCorners = uint8_t;  // bit per TPdfCorner
// The value itself is written as the operand of J, so the order must stay as PDF numbers the caps.
enum TLineCapStyle : uint8_t { lcButt_End, lcRound_End, lcProjectingSquareEnd };
// Written as the operand of j, so here too the order is part of the output.
enum TLineJoinStyle : uint8_t { ljMiterJoin, ljRoundJoin, ljBevelJoin };
// Written as the operand of Tr, 0 for trFill up to 7 for trClipping; a new order would change the
// rendering.
enum TTextRenderingMode : uint8_t {
  trFill, trStroke, trFillThenStroke, trInvisible, trFillClipping, trStrokeClipping, trFillStrokeClipping, trClipping
};

// The text state that measuring relies on. The setters check ranges but write nothing to the page,
// so a change made here directly is seen by measuring while the stream keeps its old setting; the
// canvas methods of the same names do both.
class TPdfCanvasAttribute {
 public:
  void SetWordSpace(float Value);
  void SetCharSpace(float Value);
  void SetFontSize(float Value);
  void SetHorizontalScaling(uint16_t Value);
  void SetLeading(float Value);
  // All in 32-bit floats.  A non-empty text without a font raises
  // EPdfInvalidOperation "TextWidth --no font selected".
  float TextWidth(std::string_view Text) const;
  // Counts characters from the start of Text, so the result can serve directly as the length of a
  // prefix.
  int32_t MeasureText(std::string_view Text, float Width) const;

  float WordSpace() const { return FWordSpace; }
  float CharSpace() const { return FCharSpace; }
  float FontSize() const { return FFontSize; }
  TPdfFont* Font() const { return FFont; }
  // The pointer is stored unchecked and may be null, which means that no font is selected.
  void SetFont(TPdfFont* F) { FFont = F; }
  float Leading() const { return FLeading; }
  uint16_t HorizontalScaling() const { return FHorizontalScaling; }
  // Read by TextOut, TextRect and MultilineTextRect, which draw the line themselves; it produces
  // no operator of its own.
  bool FontUnderline = false;

 private:
  float CharWidth(std::string_view Text, std::size_t I) const;
  float FWordSpace = 0;
  float FCharSpace = 0;
  float FFontSize = 0;
  // Borrowed: the document's font list owns the font, and Detach clears this pointer before that
  // list is emptied.
  TPdfFont* FFont = nullptr;
  float FLeading = 0;
  // Starts at 0, outside the 10 to 300 the setter accepts; SetPage sets it to 100 for a new page.
  uint16_t FHorizontalScaling = 0;
};

// The document creates one canvas in its constructor and keeps it across NewDoc and FreeDoc, so
// the canvas is attached to and detached from pages rather than rebuilt.
class TPdfCanvas : public TObject {
  VANTREL_RTL_CLASS(TPdfCanvas, TObject)
 public:
  explicit TPdfCanvas(TPdfDoc* APdfDoc) : FPdfDoc(APdfDoc) {}

  // Gives direct access to the measuring state, for instance to switch FontUnderline.
  TPdfCanvasAttribute& Attribute() { return FAttr; }
  // Null before the first SetPage and after Detach.
  TPdfStream* Contents() const { return FContents; }
  TPdfDictionary* GetPage() const;
  void SetPage(TPdfDictionary* APage);
  // Drops page and contents without storing anything (the document's
  // objects are gone).
  void Detach();
  TPdfDoc* GetDoc() const;
  int32_t GetPageWidth() const;
  int32_t GetPageHeight() const;
  void SetPageWidth(int32_t AValue);
  void SetPageHeight(int32_t AValue);
  // Affects only what is written from now on; text already in the stream stays.
  void SetVirtual(bool V) { FIsVirtual = V; }
  bool IsVirtual() const { return FIsVirtual; }
  // Adds the bytes as they are, so the caller supplies the closing line feed.
  void WriteString(std::string_view S);

  // Primitive operators: one line each.
  void GSave();
  void GRestore();
  void Concat(float A, float B, float C, float D, float E, float F);
  void SetFlat(uint8_t Flatness);
  void SetLineCap(TLineCapStyle LineCap);
  void SetDash(const std::vector<uint8_t>& AArray, uint8_t Phase);
  void SetLineJoin(TLineJoinStyle LineJoin);
  void SetLineWidth(float LineWidth);
  void SetMiterLimit(uint8_t MiterLimit);
  void MoveTo(float X, float Y);
  void LineTo(float X, float Y);
  void CurveToC(float X1, float Y1, float X2, float Y2, float X3, float Y3);
  void CurveToV(float X2, float Y2, float X3, float Y3);
  void CurveToY(float X1, float Y1, float X3, float Y3);
  void Rectangle(float X, float Y, float Width, float Height);
  void ClosePath();
  void NewPath();
  void Stroke();
  void ClosePathStroke();
  void Fill();
  void EoFill();
  void FillStroke();
  void ClosePathFillStroke();
  void EoFillStroke();
  void ClosePathEoFillStroke();
  void Clip();
  void EoClip();
  void SetCharSpace(float CharSpace);
  void SetWordSpace(float WordSpace);
  void SetHorizontalScaling(uint16_t HScaling);
  void SetLeading(float Leading);
  void SetFontAndSize(std::string_view FontName, float Size);
  void SetTextRenderingMode(TTextRenderingMode Mode);
  void SetTextRise(uint16_t Rise);
  void BeginText();
  void EndText();
  void MoveTextPoint(float TX, float TY);
  void SetTextMatrix(float A, float B, float C, float D, float X, float Y);
  void MoveToNextLine();
  void ShowText(std::string_view S);
  void ShowTextNextLine(std::string_view S);
  void ExecuteXObject(std::string_view XObject);
  void SetRGBFillColor(TPdfColor Value);
  void SetRGBStrokeColor(TPdfColor Value);

  // Composite operations.
  void SetFont(std::string_view AName, float ASize);
  // X, Y is the start of the baseline, whereas the two rectangle methods take the top of a box.
  void TextOut(float X, float Y, std::string_view Text);
  void TextOutRotatedUp(float X, float Y, std::string_view Text);
  void TextRect(const TPdfRect& ARect, std::string_view Text, TPdfAlignment Alignment, bool Clipping);
  void MultilineTextRect(const TPdfRect& ARect, std::string_view Text, bool WordWrap);
  void DrawXObject(float X, float Y, float AWidth, float AHeight, std::string_view AXObjectName);
  void DrawXObjectEx(float X, float Y, float AWidth, float AHeight, float ClipX, float ClipY, float ClipWidth,
                     float ClipHeight, std::string_view AXObjectName);
  void Ellipse(float X, float Y, float Width, float Height);
  void RoundRect(float X, float Y, float Width, float Height, float RX, float RY, TPdfCorners SqrCorners);
  void SetGradientFill(uint8_t ShadingType, TPdfColor StartColor, TPdfColor EndColor, const std::vector<double>& Coords,
                       bool Extends);
  float TextWidth(std::string_view Text) const { return FAttr.TextWidth(Text); }
  int32_t MeasureText(std::string_view Text, float AWidth) const { return FAttr.MeasureText(Text, AWidth); }
  // Index counts from 1 and is moved forward by the call; a loop runs until it passes the text's
  // length.
  static std::string GetNextWord(std::string_view S, int32_t& Index);

 private:
  void DrawX(const char* Op, float X, float Y, float AWidth, float AHeight, const float* Clip,
             std::string_view AXObjectName);
  // Belongs to the current page and has to change together with FPage; SetPage and Detach set
  // both.
  TPdfStream* FContents = nullptr;
  TPdfDictionary* FPage = nullptr;
  TPdfDoc* FPdfDoc;
  TPdfCanvasAttribute FAttr;
  // When set, WriteString drops its text, but resources, patterns and FAttr are still updated.
  bool FIsVirtual = false;
};

// " r g b" of a colour: each channel / 255 in the two-decimal form.
std::string GetColorStr(TPdfColor Color);

}  // namespace vantrel
