program errors;
{ Errors of the PDF unit reach the script as exceptions with their class
  names; calls through a variable that holds no live object are refused. }
uses pdfdoc;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

var
  D, Never, Freed: TPDFDoc;
  C, Orphan: TPDFCanvas;
  M: TMemoryStream;
  NoStream: TStream;
  W: Single;
begin
  M.Init;
  D.Init;
  WriteLn('canvas before NewDoc');
  try C := D.getCanvas; except Report; end;
  WriteLn('save before NewDoc');
  try D.SaveToStream(M); except Report; end;
  WriteLn('page before NewDoc');
  try D.AddPage; except Report; end;
  D.NewDoc('', '', '', '', 0, 0, '', '');
  C := D.getCanvas;
  WriteLn('save without a page');
  try D.SaveToStream(M); except Report; end;
  WriteLn('drawing without a page writes nothing');
  C.MoveTo(1, 2); C.Stroke;
  WriteLn('page size without a page');
  try WriteLn(C.getPageWidth); except Report; end;
  WriteLn('font without a page');
  try C.SetFont('Arial', 12); except Report; end;
  WriteLn('measuring without a font');
  W := C.TextWidth('');
  WriteLn('  empty: ', W = 0);
  try W := C.TextWidth('x'); except Report; end;
  D.AddPage;
  WriteLn('range checks');
  try C.SetLeading(301); except Report; end;
  try C.SetHorizontalScaling(9); except Report; end;
  try C.SetCharSpace(-30.5); except Report; end;
  try C.SetWordSpace(-1); except Report; end;
  try C.SetFont('Arial', 400); except Report; end;
  try C.SetFont('Helvetica', 10); except Report; end;
  WriteLn('save into a nil stream');
  try D.SaveToStream(NoStream); except Report; end;
  D.SaveToStream(M);
  WriteLn('saved ', M.getSize > 0);
  D.FreeDoc;
  WriteLn('after FreeDoc');
  { the canvas's font went with the document }
  try W := C.TextWidth('abc'); except Report; end;
  try D.AddPage; except Report; end;
  C.Rectangle(0, 0, 1, 1);
  try C := D.getCanvas; except Report; end;
  WriteLn('nil variables');
  try Never.AddPage; except Report; end;
  try Orphan.GSave; except Report; end;
  try W := Orphan.TextWidth('a'); except Report; end;
  Never.Free;
  WriteLn('freed objects');
  Freed.Init;
  Freed.NewDoc('', '', '', '', 0, 0, '', '');
  Freed.AddPage;
  Orphan := Freed.getCanvas;
  Freed.Free;
  try Freed.AddPage; except Report; end;
  try Orphan.Fill; except Report; end;
  try Orphan.setPageWidth(5); except Report; end;
  try Freed.Free; except Report; end;
  D.Free;
  M.Free;
  WriteLn('done');
end.
