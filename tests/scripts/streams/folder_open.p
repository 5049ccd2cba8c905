program folder_open;
{ A folder is no file: opening one for reading raises as a missing file
  does, and a list loading from it keeps what it held. }
uses streams, strings;
var
  L: TStringList;
  M: TMemoryStream;
  F: TFileStream;
begin
  L.Init;
  L.Add('keep me');
  try
    L.LoadFromFile('.');
    WriteLn('loaded');
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  WriteLn(L.getCount, ' ', L.getStrings(0));
  L.Free;
  M.Init;
  try
    M.LoadFromFile('.');
    WriteLn('loaded');
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  M.Free;
  try
    F.Init('.', fmOpenRead);
    WriteLn('opened');
    F.Free;
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
end.
