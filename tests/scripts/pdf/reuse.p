program reuse;
{ A memory stream that already holds more bytes than the document is cut
  to the document, so readers still find its end; saved twice, the second
  save replaces the first. }
uses pdfdoc;

var
  D: TPDFDoc;
  C: TPDFCanvas;
  M: TMemoryStream;
  F: TFileStream;
  Junk: string;
  Before: Longint;
begin
  Junk := StringOfChar('x', 5000);
  M.Init;
  M.Write(Junk[1], Length(Junk));
  D.Init;
  D.NewDoc('Reuse', '', '', '', 0, 0, '', '');
  D.AddPage;
  C := D.getCanvas;
  C.TextOut(72, 700, 'Reused stream');
  D.SaveToStream(M);
  Before := M.getSize;
  WriteLn('shorter than the junk: ', Before < 5000);
  D.SaveToStream(M);
  WriteLn('same size again: ', M.getSize = Before);
  F.Init('reuse.pdf', fmCreate);
  M.SaveToStream(F);
  F.Free;
  M.Free;
  D.Free;
end.
