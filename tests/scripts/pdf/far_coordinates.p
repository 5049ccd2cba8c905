{ Coordinates far off the page are written as real numbers that PDF
  readers take, however large (the check runs qpdf). }
uses pdfdoc;
var
  D: TPDFDoc;
  C: TPDFCanvas;
  S: TFileStream;
  F: Single;
begin
  D.Init;
  D.NewDoc('', '', '', '', 0, 0, '', '');
  D.AddPage;
  C := D.getCanvas;
  F := 3.0E38;
  C.MoveTo(F, 1);
  C.LineTo(1, 1);
  C.Stroke;
  C.Rectangle(1.0E30, -1.0E30, 1.0E38, 1.0E38);
  C.Stroke;
  C.MoveTo(1.0E15, 2);
  C.LineTo(-1.0E16, 2);
  C.Stroke;
  S.Init('out.pdf', fmCreate);
  D.SaveToStream(S);
  S.Free;
  D.Free;
  WriteLn('saved');
end.
