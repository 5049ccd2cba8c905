{ Writing SetCookie copies the given list into the response's own cookie
  list: cleared, then filled.  The own list's handlers are script code, and
  they or an object the list owns may free that list, the given list or the
  response itself: the entries still arrive, in a new list if need be, and
  nothing touches what was freed. }
uses strings, http;
var
  R: TQuellinResponse;
  C, Mine: TStringList;
  Mode: Integer;

procedure Changed(Sender: TObject);
begin
  if TStringList(Sender).getCount <> 0 then Exit;
  case Mode of
    1: Sender.Free;          { an emptied list is not needed }
    2: Mine.Free;            { nor the one it was copied from }
  end;
end;

procedure Show(const Title: String);
var k: Integer;
begin
  C := R.getSetCookie;
  Write(Title, ': ', C.getCount, ':');
  for k := 0 to C.getCount - 1 do Write(' ', C.getStrings(k));
  WriteLn;
end;

begin
  for Mode := 1 to 2 do
  begin
    R.Init;
    C := R.getSetCookie;
    C.Add('a=1');
    C.setOnChange(@Changed);
    Mine.Init; Mine.Add('b=2'); Mine.Add('c=3');
    R.setSetCookie(Mine);
    if Mode = 1 then Mine.Free;
    Show('handler mode ' + IntToStr(Mode));
    R.Free;
  end;

  { The cookie list owns the response: emptying it frees the response,
    which frees the list. }
  R.Init;
  C := R.getSetCookie;
  C.setOwnsObjects(True);
  C.AddObject('response', R);
  Mine.Init; Mine.Add('b=2');
  R.setSetCookie(Mine);
  try
    Mode := R.getStatus;
    WriteLn('status ', Mode);
  except
    WriteLn('response freed by its own list: ', Exception.ClassName);
  end;

  { The same list deletes its line with the response. }
  R.Init;
  C := R.getSetCookie;
  C.setOwnsObjects(True);
  C.AddObject('response', R);
  C.Delete(0);
  try
    Mode := R.getStatus;
    WriteLn('status ', Mode);
  except
    WriteLn('response freed by deleting its line: ', Exception.ClassName);
  end;
  Mine.Free;
end.
