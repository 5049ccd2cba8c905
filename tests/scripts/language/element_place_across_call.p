program element_place_across_call;
{ The place of an element (of a dynamic array, a string's character, a
  field inside one) found before a call that resizes, empties or replaces
  the array or string it lies in: an index whose array is itself an element
  (m[1][Call]).  A value read before the call is the old value; a write
  lands in the array or string when the call left it alone, else in its old
  block, which is let go afterwards, never in freed memory. }
type
  TRow = array of Integer;
  TPupil = record name: string; marks: TRow; end;
var
  m: array of TRow;
  other: TRow;
  pupils: array of TPupil;
  sa: array of string;
  k: Integer;
  c: Char;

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
end.
