{ A string[7] whose length byte says more than 7 (a damaged record read
  from a file, FillChar, a union's other member) reads as its 7 characters
  everywhere: conversions, comparisons, concatenation, Length, for-in,
  Delete, arguments and assignments to other capacities; nothing beyond
  the variable is read or written. }
uses strings, variants;
type
  TName = record
    id: Word;
    s: string[7];
  end;
  PName = ^TName;
  TS7 = string[7];
  TU = union s: string[4]; b: array[0..4] of Byte; end;
  PU = ^TU;

function ByValue(x: TS7): Integer; begin Result := Length(x); end;
function ByConst(const x: ShortString): string; begin Result := x; end;

var
  f: File;
  recs: array of TName;
  p, q: PName;
  n, i, k: Integer;
  a: AnsiString;
  u: string;
  t: string[7];
  w: string[20];
  full: ShortString;
  v: Variant;
  c: AnsiChar;
  un: PU;
begin
  AssignFile(f, 'names.dat');
  Reset(f, SizeOf(TName));
  SetLength(recs, 2);
  BlockRead(f, recs[0], 2, n);
  CloseFile(f);
  WriteLn('read ', n, ' records');
  for i := 0 to 1 do
    WriteLn(recs[i].id, ' ', Length(recs[i].s), ' ', High(recs[i].s), ' [', recs[i].s, ']');

  { The same on the heap, where the bytes after the record are not ours. }
  New(p);
  p^ := recs[0];
  a := p^.s; u := p^.s; t := p^.s; w := p^.s; full := p^.s; v := p^.s;
  WriteLn(Length(a), ' ', Length(u), ' ', Length(t), ' ', Length(w), ' ', Length(full), ' ', Length(string(v)));
  WriteLn(p^.s = 'ABCDEFG', ' ', p^.s < 'ABCDEFH', ' ', 'ABCDEFG' = p^.s, ' ', p^.s + '!');
  WriteLn(Pos('G', p^.s), ' ', Copy(p^.s, 5, 100), ' ', UpperCase(p^.s), ' ', Format('<%s>', [p^.s]));
  WriteLn(ByValue(p^.s), ' ', ByConst(p^.s));
  k := 0;
  for i := 1 to Length(p^.s) do k := k + Ord(p^.s[i]);
  WriteLn('sum ', k);
  for c in p^.s do Write(c, '.');
  WriteLn;
  New(q);
  q^ := p^;
  WriteLn('records equal: ', p^ = q^);
  Delete(p^.s, 1, 2);
  WriteLn('after Delete: ', Length(p^.s), ' [', p^.s, ']');
  Delete(q^.s, 20, 1);
  WriteLn('Delete past the end: ', Length(q^.s), ' [', q^.s, ']');
  Dispose(p);
  Dispose(q);

  FillChar(recs[1], SizeOf(TName), Chr(255));
  WriteLn('filled: ', Length(recs[1].s), ' ', Ord(recs[1].s[7]));

  New(un);
  un^.b[0] := 250;
  un^.b[1] := 65; un^.b[2] := 66; un^.b[3] := 67; un^.b[4] := 68;
  WriteLn('union: ', Length(un^.s), ' [', un^.s, ']');
  Dispose(un);
end.
