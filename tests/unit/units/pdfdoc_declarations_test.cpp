// The declaration list of the unit pdfdoc, compared with the list typed
// from the unit's description: the six types, the canvas class with its
// procedures in order, TextWidth, the page-size properties,
// TextOutRotatedUp, and the document class.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "units/pdfdoc_unit.h"
#include "declaration_rows.h"

namespace vantrel {
namespace {

// The expected list is put together from three pieces in declaration order, 7 + 46 + 14 = 67 rows,
// and compared as a whole. A row added to the unit must go into the piece that covers its
// position.
TEST(PdfDocDeclarations, RowsInOrder) {
  // Eight literals make seven rows: the two TTextRenderingMode lines have no comma between them,
  // so the compiler joins them into one text. A comma added there would shift every later row.
  std::vector<std::string> want = {
      "type TLineCapStyle=(lcButt_End,lcRound_End,lcProjectingSquareEnd)",
      "type TLineJoinStyle=(ljMiterJoin,ljRoundJoin,ljBevelJoin)",
      "type TTextRenderingMode=(trFill,trStroke,trFillThenStroke,trInvisible, "
      "trFillClipping,trStrokeClipping,trFillStrokeClipping,trClipping)",
      "type TPDFColor=longint",
      "type TPdfRect=record Left,Top,Right,Bottom:Single;end;",
      "type TPdfCorners=set of (pcTopLeft, pcBottomLeft, pcBottomRight, pcTopRight)",
      "class TPDFCanvas(TObject)",
  };
  // These are the canvas procedures without their common prefix, which the loop body adds.
  // Functions and accessors do not fit that prefix and follow in the next piece.
  for (const char* h :
       {"GSave", "GRestore", "Concat(a,b,c,d,e,f:single)", "SetFlat(Flatness:Byte)", "SetLineCap(linecap:TLineCapStyle)",
        "SetDash(A:TByteArray;Phase:Byte)", "SetLineJoin(linejoin:TLineJoinStyle)", "SetLineWidth(linewidth:Single)",
        "SetMiterLimit(miterlimit:byte)", "MoveTo(X,Y:Single)", "LineTo(X,Y:Single)",
        "CurveToC(x1,y1,x2,y2,x3,y3:single)", "CurveToV(x2,y2,x3,y3:single)", "CurveToY(x1,y1,x3,y3:single)",
        "Rectangle(x,y,w,h:single)", "Closepath", "Newpath", "Stroke", "ClosePathStroke", "Fill", "Eofill",
        "FillStroke", "ClosepathFillStroke", "EofillStroke", "ClosepathEofillStroke", "Clip", "Eoclip",
        "SetCharSpace(charSpace:Single)", "SetWordSpace(wordSpace:Single)", "SetHorizontalScaling(hScaling:word)",
        "SetLeading(leading:Single)", "SetFontAndSize(const fontname:string;size:Single)",
        "SetTextRenderingMode(mode: TTextRenderingMode)", "SetTextRise(rise: Word)", "BeginText", "EndText",
        "MoveTextPoint(tx,ty:Single)", "SetTextMatrix(a,b,c,d,x,y:Single)", "MoveToNextLine",
        "ShowText(const s:string)", "ShowTextNextLine(const s:string)", "ExecuteXObject(const xObject:string)",
        "SetRGBFillColor(Value:TPdfColor)", "SetRGBStrokeColor(Value:TPdfColor)",
        "SetFont(const AName:string;ASize:Single)", "TextOut(X,Y:Single;const Text:string)"})
    want.push_back(std::string("procedure TPDFCanvas.") + h);
  // TextOutRotatedUp is also a canvas procedure but comes after the page-size accessors, so it
  // cannot join the loop above without breaking the order.
  const std::vector<std::string> rest = {
      "function TPDFCanvas.TextWidth(Text:string):Single",
      "function TPDFCanvas.getPageWidth():Longint",
      "procedure TPDFCanvas.setPageWidth(const Value:Longint)",
      "function TPDFCanvas.getPageHeight():Longint",
      "procedure TPDFCanvas.setPageHeight(const Value:Longint)",
      "procedure TPDFCanvas.TextOutRotatedUp(X, Y: Single; const Text: string)",
      "class TPDFDoc(TObject)",
      "procedure TPDFDoc.Init",
      "procedure TPDFDoc.NewDoc(Title,Author,Subject,Keywords:String;Created,Modified:TDateTime;Creator,Producer:String)",
      "procedure TPDFDoc.FreeDoc",
      "procedure TPDFDoc.AddPage",
      "procedure TPDFDoc.SaveToStream(AStream:TStream)",
      "function TPDFDoc.getCanvas():TPdfCanvas",
      "procedure TPDFDoc.Free()",
  };
  want.insert(want.end(), rest.begin(), rest.end());
  const TUnitRows decls = PdfDocDeclarations();
  const std::vector<std::string> got = test::Texts(decls, false);
  int procs = 0;
  for (const TUnitRow& d : decls) {
    // Counts the canvas procedures apart from the property setters. The search for ".set" is
    // case-sensitive: setPageWidth is left out, while SetFlat and the other methods with a capital
    // S are counted.
    if (d.Kind == EUnitRowKind::Procedure && d.Text.rfind("TPDFCanvas.", 0) == 0 &&
        d.Text.find(".set") == std::string::npos)
      ++procs;
  }
  EXPECT_EQ(got, want);
  // The 46 names from the loop plus TextOutRotatedUp. The number comes from the unit's own rows,
  // so it does not depend on the typed list.
  EXPECT_EQ(procs, 47);
}

}  // namespace
}  // namespace vantrel
