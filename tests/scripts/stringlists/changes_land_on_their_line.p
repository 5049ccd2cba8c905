program changes_land_on_their_line;
{ An OnChanging handler that moves lines before the change it announces:
  setting Values changes the line that has the name when the change is
  made, ValueFromIndex the line at the index then, and AddObject puts the
  line in with its object, one change with one pair of notifications, so
  an OnChange that drops old lines never parts a line from its object. }
uses strings;

var
  L, O: TStringList;
  Mode, Op, changings, changes: Integer;
  busy: Boolean;

procedure Changing(Sender: TObject);
var S: TStringList;
begin
  changings := changings + 1;
  if busy then Exit;
  busy := True;
  S := TStringList(Sender);
  case Mode of
    1: S.Delete(0);                     { drop the oldest line }
    2: S.Insert(0, 'new=0');            { a line in front }
    3: S.Delete(S.IndexOfName('b'));    { the line that is changed }
  end;
  busy := False;
end;

procedure Counted(Sender: TObject);
begin
  if Sender <> nil then changes := changes + 1;
end;

procedure KeepThree(Sender: TObject);
var S: TStringList;
begin
  S := TStringList(Sender);
  while S.getCount > 3 do S.Delete(0);  { keep the newest three lines }
end;

procedure Show(const Title: String);
var i: Integer;
begin
  Write(Title, ':');
  for i := 0 to L.getCount - 1 do
  begin
    Write(' ', L.getStrings(i));
    if L.getObjects(i) <> nil then Write('+obj');
  end;
  WriteLn;
end;

begin
  L.Init;
  O.Init;
  for Mode := 1 to 3 do
    for Op := 1 to 4 do
    begin
      L.setOnChanging(nil);
      L.setText('a=1'#10'b=2'#10'c=3');
      L.setOnChanging(@Changing);
      case Op of
        1: begin L.setValues('b', '9'); Show('  Values[b] := 9      '); end;
        2: begin L.setValues('b', ''); Show('  Values[b] := ''''     '); end;
        3: begin L.setValues('d', '4'); Show('  Values[d] := 4      '); end;
        4: begin L.setValueFromIndex(1, '9'); Show('  ValueFromIndex[1] := 9'); end;
      end;
      if Op = 4 then WriteLn;
    end;
  L.setOnChanging(nil);

  WriteLn('AddObject, OnChange keeps three lines');
  L.setText('a'#10'b'#10'c');
  L.setOnChange(@KeepThree);
  try
    WriteLn('  AddObject(d) = ', L.AddObject('d', O));
  except
    WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
  end;
  Show('  unsorted');
  L.setOnChange(nil);
  L.setText('a'#10'c'#10'e');
  L.setSorted(True);
  L.setOnChange(@KeepThree);
  WriteLn('  AddObject(b) = ', L.AddObject('b', O));
  Show('  sorted  ');
  WriteLn('  IndexOfObject = ', L.IndexOfObject(O), ', IndexOf(b) = ', L.IndexOf('b'));

  WriteLn('notifications of one AddObject');
  L.setOnChange(@Counted);
  L.setOnChanging(@Changing);
  Mode := 0;
  changings := 0; changes := 0;
  L.AddObject('d', O);
  WriteLn('  added: OnChanging ', changings, ', OnChange ', changes);
  changings := 0; changes := 0;
  L.AddObject('c', nil);
  WriteLn('  ignored duplicate: OnChanging ', changings, ', OnChange ', changes);
  Show('  sorted  ');
  L.setOnChanging(nil);
  L.setOnChange(nil);
  L.Free;
  O.Free;
end.
