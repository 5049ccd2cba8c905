{ The canvas belongs to its document: the script's Free of it is refused,
  and the document's Free frees it once. }
uses pdfdoc, datetime;
var
  d: TPDFDoc;
  c: TPDFCanvas;
begin
  d.Init;
  d.NewDoc('t', 'a', 's', 'k', Now, Now, 'c', 'p');
  d.AddPage;
  c := d.getCanvas;
  c.TextOut(10, 10, 'x');
  try
    c.Free;
  except
    WriteLn('refused: ', Exception.Message);
  end;
  c.TextOut(10, 30, 'still drawn');
  d.Free;
  WriteLn('done');
end.
