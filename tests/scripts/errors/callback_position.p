{ An error inside a script routine that a native routine called (here a
  string list's change handler) is reported where it happened, not at the
  call of the native routine. }
uses strings;
var
  L: TStringList;

procedure Changed(Sender: TObject);
var
  zero: Integer;
begin
  zero := TStringList(Sender).getCount - 1;
  WriteLn(10 div zero);
end;

begin
  L.Init;
  L.setOnChange(@Changed);
  L.Add('one');
end.
