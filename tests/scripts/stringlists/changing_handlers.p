program changing_handlers;
{ OnChanging handlers that change the list before the change they announce:
  the change is placed and checked against the list as the handler left it,
  so a sorted list stays in order and keeps its duplicates rule, and a list
  the handler made sorted refuses changes of its order. }
uses strings;

var
  L: TStringList;
  mode: Integer;
  busy: Boolean;

procedure Changing(Sender: TObject);
var S: TStringList;
begin
  if busy then Exit;
  busy := True;
  S := TStringList(Sender);
  case mode of
    1: S.Delete(0);                { drop the oldest line }
    2: S.Add('b');                 { add the line that is being added }
    3: S.setSorted(True);          { keep the list sorted from now on }
    4: begin S.Delete(0); S.Delete(0); end;
  end;
  busy := False;
end;

procedure Show;
var i: Integer;
begin
  Write('  lines:');
  for i := 0 to L.getCount - 1 do Write(' ', L.getStrings(i));
  WriteLn('  (sorted ', L.getSorted, ')');
end;

procedure Fresh(Sorted, Dups: Boolean; const Text: String; AMode: Integer);
begin
  L.setOnChanging(nil);
  L.Clear;
  L.setSorted(False);
  L.setText(Text);
  L.setAllowDuplicates(Dups);
  L.setSorted(Sorted);
  mode := AMode;
  L.setOnChanging(@Changing);
end;

procedure Report(const What: String);
begin
  WriteLn(What, ': ', Exception.ClassName, ': ', Exception.Message);
end;

begin
  L.Init;
  WriteLn('sorted list, the handler deletes the first line');
  Fresh(True, False, 'a'#10'b'#10'c'#10'd', 1);
  WriteLn('  Add(c0) = ', L.Add('c0'), ', IndexOf(c0) = ', L.IndexOf('c0'));
  Show;
  WriteLn('  Add(e) = ', L.Add('e'), ', IndexOf(e) = ', L.IndexOf('e'));
  Show;

  WriteLn('sorted list, the handler adds the same line');
  Fresh(True, False, 'a'#10'c', 2);
  WriteLn('  ignored: Add(b) = ', L.Add('b'));
  Show;
  Fresh(True, True, 'a'#10'c', 2);
  WriteLn('  accepted: Add(b) = ', L.Add('b'));
  Show;

  WriteLn('unsorted list, the handler makes it sorted');
  Fresh(False, False, 'b'#10'a', 3);
  try L.Insert(0, 'z') except Report('  Insert') end;
  Show;
  Fresh(False, False, 'b'#10'a', 3);
  try L.setStrings(0, 'z') except Report('  Put') end;
  Show;
  Fresh(False, False, 'b'#10'a'#10'c', 3);
  try L.Exchange(0, 2) except Report('  Exchange') end;
  Show;
  Fresh(False, False, 'b'#10'a'#10'c', 3);
  try L.Move(2, 0) except Report('  Move') end;
  Show;
  Fresh(False, False, 'c'#10'a', 3);
  WriteLn('  Add(b) = ', L.Add('b'));
  Show;

  WriteLn('unsorted list, the handler deletes lines');
  Fresh(False, False, 'a'#10'b'#10'c', 4);
  WriteLn('  Add(d) = ', L.Add('d'));
  Show;
  Fresh(False, False, 'a'#10'b'#10'c', 4);
  try L.Insert(3, 'd') except Report('  Insert at the old end') end;
  Show;
  L.setOnChanging(nil);
  L.Free;
end.
