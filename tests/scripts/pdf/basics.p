program basics;
{ Page size, measuring, dashes and the deflated contents of a document made
  by Init; the check step inflates the file with qpdf. }
uses pdfdoc, strings;

var
  D: TPDFDoc;
  C: TPDFCanvas;
  S: TFileStream;
  Dash: TByteArray;
  W: Single;
begin
  D.Init;
  D.NewDoc('', '', '', '', 0, 0, '', '');
  D.AddPage;
  C := D.getCanvas;
  WriteLn('page: ', C.getPageWidth, ' x ', C.getPageHeight);
  C.setPageWidth(595);
  WriteLn('width now ', C.getPageWidth);
  W := C.TextWidth('');
  WriteLn('empty text: ', FormatFloat('0.00', W));
  C.SetFont('Arial', 10);
  W := C.TextWidth('Hello');
  WriteLn('Hello in Arial 10: ', FormatFloat('0.00', W));
  C.SetFont('FixedWidth', 10);
  C.SetCharSpace(1);
  W := C.TextWidth('abcd');
  WriteLn('abcd in FixedWidth 10 with char space 1: ', FormatFloat('0.00', W));
  C.SetCharSpace(0);
  SetLength(Dash, 2);
  Dash[0] := 3;
  Dash[1] := 2;
  C.SetDash(Dash, 0);
  SetLength(Dash, 0);
  C.SetDash(Dash, 0);
  SetLength(Dash, 2);
  Dash[0] := 0;
  C.SetDash(Dash, 4);
  C.SetLineCap(lcProjectingSquareEnd);
  C.SetLineJoin(ljRoundJoin);
  C.SetTextRenderingMode(trClipping);
  C.SetHorizontalScaling(120);
  C.ShowText('caf' + Chr(233) + ' (x)');
  C.SetRGBFillColor($008000);
  C.TextOutRotatedUp(100, 200, 'Up');
  S.Init('basics.pdf', fmCreate);
  D.SaveToStream(S);
  S.Free;
  D.Free;
  WriteLn('saved');
end.
