program sorted_by_a_handler;
{ A change handler that adds a line while Sorted is being set: the list is
  sorted from the sort on, so the line goes to its place and the list stays
  sorted (found, and no duplicate added); a handler that sets Sorted back
  has the last word.  An OnChanging handler that refuses the change (it
  raises) leaves the list as it was: not sorted, or sorted by its old rule
  of comparison. }
uses strings, classes;
var
  L: TStringList;
  added, unsort: Boolean;
  i: Integer;

procedure Changed(Sender: TObject);
begin
  if not added then
  begin
    added := True;
    TStringList(Sender).Add('apple');
  end;
  if unsort then
    TStringList(Sender).setSorted(False);
end;

procedure Refuse(Sender: TObject);
begin
  if Sender <> nil then
    raise 'the list is locked';
end;

procedure Show;
begin
  for i := 0 to L.getCount - 1 do
    Write(L.getStrings(i), ' ');
  WriteLn('| sorted ', L.getSorted);
end;

begin
  L.Init;
  L.Add('pear');
  L.Add('fig');
  L.setOnChange(@Changed);
  L.setSorted(True);
  L.setOnChange(nil);
  Show;
  WriteLn('IndexOf ', L.IndexOf('apple'), ', Find ', L.Find('apple', i), ' at ', i);
  WriteLn('Add of a duplicate ', L.Add('apple'), ', Count ', L.getCount);
  L.Free;

  L.Init;
  L.Add('pear');
  L.Add('fig');
  added := True;
  unsort := True;
  L.setOnChange(@Changed);
  L.setSorted(True);
  L.setOnChange(nil);
  Show;
  L.Free;

  L.Init;
  L.Add('pear');
  L.Add('fig');
  L.Add('apple');
  L.setOnChanging(@Refuse);
  try L.setSorted(True); except WriteLn('refused: ', Exception.Message); end;
  L.setOnChanging(nil);
  Show;
  WriteLn('IndexOf ', L.IndexOf('apple'));
  L.setSorted(True);
  L.Add('B');
  L.Add('b');
  L.setOnChanging(@Refuse);
  try L.setCaseSensitive(True); except WriteLn('refused: ', Exception.Message); end;
  L.setOnChanging(nil);
  Show;
  WriteLn('case-sensitive ', L.getCaseSensitive, ', IndexOf B ', L.IndexOf('B'), ', IndexOf apple ', L.IndexOf('apple'));
  L.Free;
end.
