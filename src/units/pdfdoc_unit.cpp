// The unit pdfdoc.  A TPDFDoc variable holds a native TPdfDoc, a TPDFCanvas
// variable the document's one canvas; both are run-time objects, so every
// wrapper reaches them through the live-object check (nil or freed raises
// EAccessViolation, another class EInvalidCast).  See classes_unit.cpp for
// how a class binding is written.
#include "units/pdfdoc_unit.h"

#include <cstddef>
#include <type_traits>
#include <vector>

#include "documents/pdf/pdf_canvas.h"
#include "rtl/dynarray.h"
#include "rtl/streams.h"

namespace vantrel {

namespace {

// Enumerations arrive at the 4-byte width of the script's enumeration type.
void CanvasSetLineCap(TPdfCanvas& C, uint32_t V) { C.SetLineCap(static_cast<TLineCapStyle>(V)); }
void CanvasSetLineJoin(TPdfCanvas& C, uint32_t V) { C.SetLineJoin(static_cast<TLineJoinStyle>(V)); }
// The script's ordinal passes unchanged into the native enumeration, so both must list their names
// in the same order: trFill arrives as 0 and trClipping, last of the eight declared below, as 7.
void CanvasSetTextRenderingMode(TPdfCanvas& C, uint32_t V) {
  C.SetTextRenderingMode(static_cast<TTextRenderingMode>(V));
}

// SetDash(A:TByteArray;Phase:Byte): the pattern is the array's own bytes.
void CanvasSetDash(PParamArray P) {
  // Unpacks its arguments by hand from the raw parameters, because the dynamic array has to be
  // turned into a byte vector first. P[0] is Self, P[1] the slot of the array, P[2] the phase.
  TPdfCanvas* c = SelfOf<TPdfCanvas>(P);
  const void* block = DynArraySlotGet(P[1]);
  const int64_t n = DynArrayLength(block);
  std::vector<uint8_t> dash;
  // With a length of 0 the block is not read and dash stays empty; SetDash is still called, with
  // an empty pattern. The block pointer addresses the first element itself, so an array of 4, 2, 1
  // is copied from b[0] to b[2].
  if (n > 0) {
    const auto* b = static_cast<const uint8_t*>(block);
    dash.assign(b, b + n);
  }
  c->SetDash(dash, native::Arg<uint8_t>(P, 2));
}

// Constructor behind TPDFDoc.Init. The compression method is set before InitHandle hands the
// object to the script, and no row below exposes it, so a script gets its document with Flate
// already chosen.
void DocInit(PParamArray P) {
  auto* d = new TPdfDoc;
  d->CompressionMethod = cmFlateDecode;
  InitHandle(P, d);
}
// A free function with the object as its first parameter; the Proc wrapper takes this form as well
// as pointers to member functions.
void DocSaveToStream(TPdfDoc& D, TStream& S) { D.SaveToStream(S); }
// The canvas is a part of its document: the document frees it, and the
// script's Free of it is refused as for every part.
TPdfCanvas* DocCanvas(TPdfDoc& D) {
  // Runs on each read of the Canvas property, so the same canvas may be marked again. The mark is
  // set before the pointer is returned, so a script does not get hold of a canvas from here that
  // its Free could still destroy.
  TPdfCanvas* c = D.Canvas();
  MarkPart(c, &D);
  return c;
}
// Takes the raw parameters, as DocInit does, because it works on the handle itself and not on a
// TPdfDoc reference a wrapper has already resolved.
void DocFree(PParamArray P) { FreeHandle(P); }

// The canvas procedures in the unit's order: (header, native).
#define VANTREL_PDF_CANVAS_PROCS(X)                                                          \
  X("TPDFCanvas.GSave", &TPdfCanvas::GSave)                                                  \
  X("TPDFCanvas.GRestore", &TPdfCanvas::GRestore)                                            \
  X("TPDFCanvas.Concat(a,b,c,d,e,f:single)", &TPdfCanvas::Concat)                            \
  X("TPDFCanvas.SetFlat(Flatness:Byte)", &TPdfCanvas::SetFlat)                               \
  X("TPDFCanvas.SetLineCap(linecap:TLineCapStyle)", &CanvasSetLineCap)                       \
  X("TPDFCanvas.SetDash(A:TByteArray;Phase:Byte)", nullptr)                                  \
  X("TPDFCanvas.SetLineJoin(linejoin:TLineJoinStyle)", &CanvasSetLineJoin)                   \
  X("TPDFCanvas.SetLineWidth(linewidth:Single)", &TPdfCanvas::SetLineWidth)                  \
  X("TPDFCanvas.SetMiterLimit(miterlimit:byte)", &TPdfCanvas::SetMiterLimit)                 \
  X("TPDFCanvas.MoveTo(X,Y:Single)", &TPdfCanvas::MoveTo)                                    \
  X("TPDFCanvas.LineTo(X,Y:Single)", &TPdfCanvas::LineTo)                                    \
  X("TPDFCanvas.CurveToC(x1,y1,x2,y2,x3,y3:single)", &TPdfCanvas::CurveToC)                  \
  X("TPDFCanvas.CurveToV(x2,y2,x3,y3:single)", &TPdfCanvas::CurveToV)                        \
  X("TPDFCanvas.CurveToY(x1,y1,x3,y3:single)", &TPdfCanvas::CurveToY)                        \
  X("TPDFCanvas.Rectangle(x,y,w,h:single)", &TPdfCanvas::Rectangle)                          \
  X("TPDFCanvas.Closepath", &TPdfCanvas::ClosePath)                                          \
  X("TPDFCanvas.Newpath", &TPdfCanvas::NewPath)                                              \
  X("TPDFCanvas.Stroke", &TPdfCanvas::Stroke)                                                \
  X("TPDFCanvas.ClosePathStroke", &TPdfCanvas::ClosePathStroke)                              \
  X("TPDFCanvas.Fill", &TPdfCanvas::Fill)                                                    \
  X("TPDFCanvas.Eofill", &TPdfCanvas::EoFill)                                                \
  X("TPDFCanvas.FillStroke", &TPdfCanvas::FillStroke)                                        \
  X("TPDFCanvas.ClosepathFillStroke", &TPdfCanvas::ClosePathFillStroke)                      \
  X("TPDFCanvas.EofillStroke", &TPdfCanvas::EoFillStroke)                                    \
  X("TPDFCanvas.ClosepathEofillStroke", &TPdfCanvas::ClosePathEoFillStroke)                  \
  X("TPDFCanvas.Clip", &TPdfCanvas::Clip)                                                    \
  X("TPDFCanvas.Eoclip", &TPdfCanvas::EoClip)                                                \
  X("TPDFCanvas.SetCharSpace(charSpace:Single)", &TPdfCanvas::SetCharSpace)                  \
  X("TPDFCanvas.SetWordSpace(wordSpace:Single)", &TPdfCanvas::SetWordSpace)                  \
  X("TPDFCanvas.SetHorizontalScaling(hScaling:word)", &TPdfCanvas::SetHorizontalScaling)     \
  X("TPDFCanvas.SetLeading(leading:Single)", &TPdfCanvas::SetLeading)                        \
  X("TPDFCanvas.SetFontAndSize(const fontname:string;size:Single)", &TPdfCanvas::SetFontAndSize) \
  X("TPDFCanvas.SetTextRenderingMode(mode: TTextRenderingMode)", &CanvasSetTextRenderingMode) \
  X("TPDFCanvas.SetTextRise(rise: Word)", &TPdfCanvas::SetTextRise)                          \
  X("TPDFCanvas.BeginText", &TPdfCanvas::BeginText)                                          \
  X("TPDFCanvas.EndText", &TPdfCanvas::EndText)                                              \
  X("TPDFCanvas.MoveTextPoint(tx,ty:Single)", &TPdfCanvas::MoveTextPoint)                    \
  X("TPDFCanvas.SetTextMatrix(a,b,c,d,x,y:Single)", &TPdfCanvas::SetTextMatrix)              \
  X("TPDFCanvas.MoveToNextLine", &TPdfCanvas::MoveToNextLine)                                \
  X("TPDFCanvas.ShowText(const s:string)", &TPdfCanvas::ShowText)                            \
  X("TPDFCanvas.ShowTextNextLine(const s:string)", &TPdfCanvas::ShowTextNextLine)            \
  X("TPDFCanvas.ExecuteXObject(const xObject:string)", &TPdfCanvas::ExecuteXObject)          \
  X("TPDFCanvas.SetRGBFillColor(Value:TPdfColor)", &TPdfCanvas::SetRGBFillColor)             \
  X("TPDFCanvas.SetRGBStrokeColor(Value:TPdfColor)", &TPdfCanvas::SetRGBStrokeColor)         \
  X("TPDFCanvas.SetFont(const AName:string;ASize:Single)", &TPdfCanvas::SetFont)             \
  X("TPDFCanvas.TextOut(X,Y:Single;const Text:string)", &TPdfCanvas::TextOut)

// The native of a row: the wrapper of F, or the hand-written SetDash.
template <auto F>
constexpr TZaroImportedProc CanvasNative() {
  // The choice falls at compile time, and the discarded branch is not instantiated, so Proc is not
  // asked to wrap a nullptr. In the table above nullptr stands in the SetDash row alone; a second
  // row with nullptr would also be bound to CanvasSetDash, so another hand-written native needs
  // its own way to be told apart.
  if constexpr (std::is_same_v<decltype(F), std::nullptr_t>)
    return &CanvasSetDash;
  else
    return &Proc<F>;
}

}  // namespace

// Builds the rows for both classes in the order they are to be declared. The types come first
// because the method headers name them, and the canvas class comes before the document class
// because the document's Canvas property is of that type.
TUnitRows PdfDocDeclarations() {
  TDeclarationList canvas("TPDFCanvas");
  // The enumeration texts fix the ordinals that the setters above cast to native values, so
  // reordering names here changes what a script draws. TPDFColor is spelled TPdfColor in the
  // method headers, which relies on names matching without regard to case, as in Pascal.
  canvas.Type("TLineCapStyle", "(lcButt_End,lcRound_End,lcProjectingSquareEnd)")
      .Type("TLineJoinStyle", "(ljMiterJoin,ljRoundJoin,ljBevelJoin)")
      .Type("TTextRenderingMode",
            "(trFill,trStroke,trFillThenStroke,trInvisible, "
            "trFillClipping,trStrokeClipping,trFillStrokeClipping,trClipping)")
      .Type("TPDFColor", "longint")
      .Type("TPdfRect", "record Left,Top,Right,Bottom:Single;end;")
      .Type("TPdfCorners", "set of (pcTopLeft, pcBottomLeft, pcBottomRight, pcTopRight)")
      .Class("TObject");
#define VANTREL_PDF_ROW(HEADER, FN) canvas.Proc(HEADER, CanvasNative<FN>());
  // Expands to one canvas.Proc statement per table row. The table holds procedures alone;
  // TextWidth returns a value and so needs Func, which is why it is added separately below.
  VANTREL_PDF_CANVAS_PROCS(VANTREL_PDF_ROW)
#undef VANTREL_PDF_ROW
  canvas.Func("TPDFCanvas.TextWidth(Text:string):Single", &Func<&TPdfCanvas::TextWidth>)
      .Property("PageWidth", "Longint", &Func<&TPdfCanvas::GetPageWidth>, &Proc<&TPdfCanvas::SetPageWidth>)
      .Property("PageHeight", "Longint", &Func<&TPdfCanvas::GetPageHeight>, &Proc<&TPdfCanvas::SetPageHeight>)
      .Proc("TPDFCanvas.TextOutRotatedUp(X, Y: Single; const Text: string)", &Proc<&TPdfCanvas::TextOutRotatedUp>);

  TDeclarationList doc("TPDFDoc");
  // Canvas has no setter, so a script can read the canvas but not replace it. FreeDoc and Free are
  // different operations: the first is a method of the native document, the second releases the
  // object behind the handle.
  doc.Class("TObject")
      .Proc("TPDFDoc.Init", &DocInit)
      .Proc("TPDFDoc.NewDoc(Title,Author,Subject,Keywords:String;Created,Modified:TDateTime;Creator,Producer:String)",
            &Proc<&TPdfDoc::NewDoc>)
      .Proc("TPDFDoc.FreeDoc", &Proc<&TPdfDoc::FreeDoc>)
      .Proc("TPDFDoc.AddPage", &Proc<&TPdfDoc::AddPage>)
      .Proc("TPDFDoc.SaveToStream(AStream:TStream)", &Proc<&DocSaveToStream>)
      .Property("Canvas", "TPdfCanvas", &Func<&DocCanvas>, nullptr)
      .Proc("TPDFDoc.Free()", &DocFree);

  // The canvas rows go first and the document rows are appended, which keeps the order the
  // declarations depend on. The list returned by doc.Take() lives until the loop ends, so its rows
  // can be moved out instead of copied.
  TUnitRows rows = canvas.Take();
  for (TUnitRow& r : doc.Take()) rows.push_back(std::move(r));
  return rows;
}

void REGISTER_PDF(TZaroCompiler& C) { RegisterUnitRows(C, PdfDocDeclarations()); }

}  // namespace vantrel
