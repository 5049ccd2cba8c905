program element_indexed_by_const_text;
{ An element picked by a character of a constant parameter is written:
  the index is only read, so a const string, a field of a const record
  and a const UnicodeString may pick the element; the text itself stays
  read-only, and a var string used as an index is not copied. }
type
  PNode = ^TNode;
  TNode = record
    kids: array['a'..'z'] of PNode;
  end;
  TRec = record
    name: string;
  end;
var
  cnt: array[Char] of Integer;
  grid: array[Char] of array[Char] of Integer;
  wc: array[WideChar] of Byte;
  root: PNode;
  arr: array of Integer;
  r: TRec;
  s, t: string;

procedure Tally(const w: string; const rec: TRec; const u: UnicodeString);
var
  k: Integer;
begin
  for k := 1 to Length(w) do
  begin
    cnt[w[k]] := cnt[w[k]] + 1;
    cnt[w[k]] += 10;
  end;
  cnt[rec.name[1]] := 5;
  grid[w[1]][w[2]] := 7;
  wc[u[2]] := 9;
  root^.kids[w[1]] := root;
  arr[Ord(w[1]) - 100] := 3;
end;

begin
  New(root);
  SetLength(arr, 10);
  r.name := 'zed';
  Tally('hello', r, 'abc');
  WriteLn(cnt['l'], ' ', cnt['h'], ' ', cnt['o'], ' ', cnt['z']);
  WriteLn(grid['h']['e'], ' ', wc['b'], ' ', root^.kids['h'] = root, ' ', arr[4]);
  s := 'abc';
  t := s;
  cnt[s[1]] := 1;
  s[2] := 'X';
  WriteLn(s, ' ', t, ' ', cnt['a']);
  Dispose(root);
end.
