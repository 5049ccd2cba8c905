program csvfolder;
{ A folder named as the file of a delimited data set is refused with a
  catchable error, as the other loaders refuse it. }
uses databases;
var
  c: TCSVDataset;
  s: TSDFDataset;
begin
  c.Init(nil);
  c.setFileName('.');
  c.setFirstlineIsSchema(True);
  try
    c.Open;
    WriteLn('opened');
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message, ' at ', Exception.Line, ':', Exception.Column);
  end;
  c.Free;
  s.Init(nil);
  s.setFileName('.');
  try
    s.Open;
    WriteLn('opened');
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  s.Free;
end.
