program freed_handles;
{ A handle used after Free finds no object, also when a new object has been
  made since: the memory of a freed object is not given straight to the
  next one, which the old handle would otherwise reach. }
uses strings;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

var
  L, M, Kept: TStringList;
  i, caught: Integer;
begin
  L.Init;
  L.Free;
  M.Init;
  M.Add('password=secret');
  try L.Add('x'); except Report; end;
  try WriteLn(L.getText); except Report; end;
  try L.Clear; except Report; end;
  WriteLn('M keeps ', M.getCount, ' line: ', M.getStrings(0));
  M.Free;

  { Objects made and freed in turns, each old handle tried after the next
    object is made. }
  caught := 0;
  for i := 1 to 500 do
  begin
    L.Init;
    L.Add(IntToStr(i));
    Kept := L;
    L.Free;
    M.Init;
    try
      Kept.Add('through a freed handle');
    except
      caught := caught + 1;
    end;
    if M.getCount <> 0 then WriteLn('reached the new object at ', i);
    M.Free;
  end;
  WriteLn(caught, ' of 500 uses after Free refused');
end.
