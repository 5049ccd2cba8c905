{ The string tree: inserts, searches and the three kinds of delete. }
uses balancedtrees;
var
  T: TBalancedStringTree; i: Integer;

procedure Show(const What: String);
var k: Char; s: String;
begin
  s := '';
  for k := 'a' to 'h' do if T.Exists(k) then s := s + k;
  WriteLn(What, ': ', s, ' empty=', T.IsEmpty);
end;

begin
  T.Init;
  WriteLn('insert b a c: ', T.Insert('b'), ' ', T.Insert('a'), ' ', T.Insert('c'), ' again a: ', T.Insert('a'));
  Show('b a c');
  T.Delete('b'); Show('delete root b');
  T.Delete('x'); Show('delete missing x');
  T.Free;
  T.Init;
  for i := 0 to 7 do T.Insert(Chr(Ord('a') + (i * 5) mod 8));
  Show('a..h');
  T.Delete('h'); Show('delete leaf h');
  T.Delete('f'); Show('delete f (two children)');
  T.Delete('a'); Show('delete root a');
  T.Free;
  T.Init;
  T.Insert('only'); T.Delete('only'); WriteLn('only key deleted: empty=', T.IsEmpty, ' exists=', T.Exists('only'));
  T.Delete('only'); WriteLn('delete from empty: empty=', T.IsEmpty);
  WriteLn('insert '''' into empty: ', T.Insert(''), ' empty=', T.IsEmpty);
  T.Free;
  T.Init;
  for i := 1 to 10000 do T.Insert(IntToHex(i, 8));
  WriteLn('10000 sorted: ', T.Exists(IntToHex(1, 8)), ' ', T.Exists(IntToHex(10000, 8)), ' ', T.Exists('x'));
  T.Free;
  try T.Insert('a') except WriteLn('after Free: ', Exception.ClassName) end;
  try T.Free except WriteLn('second Free: ', Exception.ClassName) end;
end.
