program element_place_across_call;
{ The place of an element (of a dynamic array, a string's character, a
  field inside one) found before a call that resizes, empties or replaces
  the array or string it lies in: an index whose array is itself an element
  (m[1][Call]), a by-reference argument, a with statement's target, a
  record method's Self or a for loop's counter whose array is named through
  a call (m[Pick][2]), an argument of a library routine or the element a
  library method is called on followed by such a call.  A value read
  before the call is the old value; a write lands in the array or string
  when the call left it alone, else in its old block, which is let go
  afterwards, never in freed memory. }
uses strings;
type
  TRow = array of Integer;
  TPupil = record name: string; marks: TRow; end;
  TPt = record x, y: Integer; end;
  TPtRow = array of TPt;
var
  m: array of TRow;
  other: TRow;
  pts: array of TPtRow;
  pupils: array of TPupil;
  sa, lines: array of string;
  a: array of Integer;
  s: string;
  rows: array of array of string;
  lists, spare: array of TStringList;
  kept, L: TStringList;
  n, k: Integer;
  c: Char;

procedure TPt.Clear;
begin
  SetLength(pts[1], 0);
  x := 7;
end;

{ Each replaces the blocks the rows below name, and fills others. }
function Drop: Integer;
begin
  SetLength(m, 0);
  SetLength(m, 10);
  other := [7, 8, 9, 10];
  Result := 1;
end;

function DropS: Integer;
begin
  SetLength(sa, 0);
  SetLength(sa, 10);
  Result := 1;
end;

function DropSText: string;
begin
  Result := IntToStr(DropS);
end;

function Same: Integer;
begin
  Result := 1;
end;

function Touch: Integer;
begin
  sa[1][5] := 'z';
  Result := 2;
end;

function AddPupil: Integer;
begin
  SetLength(pupils, Length(pupils) + 1);
  Result := 0;
end;

function NextLine: Integer;
begin
  SetLength(lines, Length(lines) + 1);
  lines[High(lines)] := 'line ' + IntToStr(Length(lines));
  Result := 1;
end;

function Grow: Integer;
begin
  SetLength(a, 0);
  SetLength(a, 100);
  Result := 3;
end;

function ChangeS: Integer;
begin
  s := 'other text' + IntToStr(3);
  Result := 3;
end;

function NextName: string;
begin
  SetLength(lists, 0);
  SetLength(spare, 2);
  spare[1].Init;
  Result := 'x';
end;

function Cut: Integer;
begin
  SetLength(rows[1], 0);
  Result := 2;
end;

procedure ClearRow(var x: Integer);
begin
  SetLength(m[1], 0);
  other := [10, 20, 30, 40];
  x := 99;
end;

procedure Replace(var ch: Char);
begin
  sa[1] := 'other';
  ch := 'X';
end;

procedure Put(var ch: Char);
begin
  ch := 'X';
end;

procedure Fill;
begin
  SetLength(m, 3);
  m[1] := [1, 2, 3, 4];
  SetLength(sa, 3);
  sa[1] := 'hello' + IntToStr(5);
  SetLength(other, 0);
end;

procedure Show(const What: string);
begin
  Write(What, ': m[1] =');
  for k := 0 to High(m[1]) do Write(' ', m[1][k]);
  Write(', other =');
  for k := 0 to High(other) do Write(' ', other[k]);
  WriteLn;
end;

begin
  { An index whose array is an element of an array the index's call frees. }
  SetLength(pupils, 1);
  pupils[0].marks := [5, 6, 7];
  WriteLn('read field row: ', pupils[0].marks[AddPupil], ', pupils ', Length(pupils));
  Fill;
  WriteLn('read row: ', m[1][Drop], ', rows ', Length(m));
  Fill;
  c := sa[1][DropS];
  WriteLn('read char: ', c);
  Fill;
  m[1][Drop] := 99;
  Show('write row');
  Fill;
  m[1][Same] := 99;
  Show('write row kept');
  Fill;
  sa[1][DropS] := 'Q';
  WriteLn('write char: [', sa[1], ']');
  Fill;
  sa[1][Same] := 'Q';
  WriteLn('write char kept: ', sa[1]);
  Fill;
  sa[1][Touch] := 'Q';
  WriteLn('write char touched: ', sa[1]);

  { Places whose array is named through a call, used after more code ran. }
  Fill;
  ClearRow(m[Same][2]);
  Show('var argument');
  Fill;
  Replace(sa[Same][2]);
  WriteLn('var char replaced: ', sa[1]);
  Fill;
  Put(sa[Same][2]);
  WriteLn('var char: ', sa[1]);
  L.Init;
  L.Add('a');
  L.Add('b');
  SetLength(pts, 3);
  SetLength(pts[1], 4);
  with pts[L.IndexOf('b')][2] do
  begin
    SetLength(pts[1], 0);
    x := 5;
  end;
  WriteLn('with: ', Length(pts[1]));
  SetLength(pts[1], 4);
  pts[L.IndexOf('b')][2].Clear;
  WriteLn('method: ', Length(pts[1]));
  Fill;
  n := 0;
  for m[Same][2] := 1 to 3 do
  begin
    if n = 0 then SetLength(m[1], 0);
    n := n + 1;
  end;
  WriteLn('for: ', n, ' passes, ', Length(m[1]));
  SetLength(rows, 2);
  rows[1] := ['abc' + IntToStr(1), 'x'];
  Delete(rows[Same][0], 1, Cut);
  WriteLn('Delete: ', Length(rows[1]));
  L.Free;

  { Library routines and methods given an element before a later
    argument's call. }
  SetLength(lines, 1);
  lines[0] := 'first line of text';
  WriteLn('Copy: ', Copy(lines[0], NextLine, 5), ', lines ', Length(lines));
  Fill;
  WriteLn('Copy row: ', Length(Copy(m[1], Drop, 2)));
  Fill;
  WriteLn('Pos: ', Pos(sa[1], 'say hello5 ' + DropSText));
  Fill;
  WriteLn('SameText: ', SameText(sa[1], DropSText));
  Fill;
  WriteLn('CompareStr: ', CompareStr(sa[1], DropSText));
  Fill;
  WriteLn('StringReplace: ', StringReplace(sa[1], 'l', DropSText, [rfReplaceAll]));
  Fill;
  WriteLn('StringOfChar: ', StringOfChar(sa[1][1], DropS));
  s := 'hello' + IntToStr(1);
  WriteLn('StringOfChar plain: ', StringOfChar(s[1], ChangeS));
  SetLength(a, 2);
  a[1] := 2;
  WriteLn('Copy start: ', Copy('abcdefgh', a[1], Grow));
  L.Init;
  Fill;
  L.setValues(sa[1], DropSText);
  Write('setValues: ', L.getText);
  L.Free;
  SetLength(lists, 2);
  lists[1].Init;
  kept := lists[1];
  lists[1].Add(NextName);
  WriteLn('Add: ', kept.getCount, ' in the old list, ', spare[1].getCount, ' in the new one');
  kept.Free;
  spare[1].Free;
end.
