program draw;
{ Two pages drawn as a user would and saved through a file stream; the
  check step hands the file to qpdf and poppler. }
uses pdfdoc;

{ The unit has no Ellipse: four Bezier arcs with handles 0.55 of the radius. }
procedure Ellipse(C: TPDFCanvas; X, Y, W, H: Single);
var
  rx, ry, kx, ky, cx, cy: Single;
begin
  rx := W / 2; ry := H / 2; kx := rx * 0.55; ky := ry * 0.55;
  cx := X + rx; cy := Y + ry;
  C.MoveTo(X, cy);
  C.CurveToC(X, cy - ky, cx - kx, Y, cx, Y);
  C.CurveToC(cx + kx, Y, X + W, cy - ky, X + W, cy);
  C.CurveToC(X + W, cy + ky, cx + kx, Y + H, cx, Y + H);
  C.CurveToC(cx - kx, Y + H, X, cy + ky, X, cy);
end;

var
  D: TPDFDoc;
  C: TPDFCanvas;
  S: TFileStream;
begin
  D.Init;
  D.NewDoc('Drawing', 'Tests', 'Shapes and text', 'pdf', 0, 0, 'kq2', '');
  D.AddPage;
  C := D.getCanvas;
  C.SetRGBFillColor($0000FF);
  C.Rectangle(100, 100, 100, 50);
  C.Fill;
  C.SetRGBFillColor($FF0000);
  Ellipse(C, 300, 75, 100, 50);
  C.Fill;
  C.SetRGBStrokeColor(0);
  C.SetLineWidth(2);
  C.MoveTo(50, 600);
  C.LineTo(550, 600);
  C.Stroke;
  C.SetRGBFillColor(0);
  C.SetFont('Arial', 12);
  C.TextOut(72, 700, 'Hello PDF World');
  C.SetFont('FixedWidth', 12);
  C.TextOut(72, 650, 'Fixed width line');
  D.AddPage;
  C.SetFont('Times-Roman', 14);
  C.TextOut(72, 700, 'Second page');
  S.Init('out.pdf', fmCreate);
  D.SaveToStream(S);
  WriteLn('written: ', S.getSize > 0);
  S.Free;
  D.Free;
end.
