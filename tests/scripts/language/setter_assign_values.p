program setter_assign_values;
{ "setter := value" is the call setter(value); a routine without
  parameters named in the value is called for it, as on any assignment's
  right side, while an event setter is handed the routine itself. }
uses strings;

var
  L, M: TStringList;
  changes: Integer;

function GetS: string;
begin
  Result := 'from func';
end;

procedure Show(const s: string);
begin
  WriteLn('show ', s);
end;

procedure Changed(Sender: TObject);
begin
  if Sender <> nil then changes := changes + 1;
end;

begin
  L.Init;
  M.Init;
  M.Add('m');
  M.setSorted := True;
  L.setText := GetS;
  WriteLn(L.getStrings(0));
  L.setText := 'x' + L.getText;
  WriteLn(L.getStrings(0));
  L.setSorted := M.getSorted;
  WriteLn(L.getSorted);
  Show := GetS;
  Show := GetS + '!';
  Show := M.getStrings(0);
  L.setOnChange := Changed;
  L.Add('a');
  L.Add('b');
  WriteLn('changes ', changes);
  L.Free;
  M.Free;
end.
