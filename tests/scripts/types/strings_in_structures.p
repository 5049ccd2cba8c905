type TName = string;
  TR = record Name: string; Qty: Integer; end;
  TN = record Tag: TName; Vals: array[0..1] of Integer; Words: array of string; end;
  TW = record w: WideString; u: UnicodeString; end;
var r: TR; s: string; a: array[0..1] of string; d: array of string; n: TN; m: array[0..1] of array[0..1] of string;
  nm: TName; w: TW; rs: array[0..1] of TR;
begin
  r.Name := 'bolt'; r.Qty := 12;
  WriteLn(r);
  s := 'hello';
  WriteLn(s);
  a[0] := 'x'; a[1] := 'yz';
  WriteLn(a);
  SetLength(d, 3); d[0] := 'p'; d[2] := 'q';
  WriteLn(d);
  n.Tag := 'nut'; n.Vals[0] := 1; n.Vals[1] := 2; SetLength(n.Words, 2); n.Words[0] := 'a'; n.Words[1] := 'bc';
  WriteLn(n);
  m[0][0] := 'a'; m[1][1] := 'd';
  WriteLn(m);
  nm := 'alias';
  WriteLn(nm, ' ', s, ' ', ToString(s), ' ', ToString(r));
  w.w := 'wide'; w.u := 'uni';
  WriteLn(w);
  rs[1].Name := 'n'; 
  WriteLn(rs);
  WriteLn(s);
end.
