// The field editors with keys from standard input.
uses crt;
var
  S: ShortString; K: KeyType; B: Boolean; Y: Byte; i: Integer; Starts: array of String; Field: String;

function Shown(r, c, n: Integer): String;
var i: Integer;
begin
  Result := '';
  for i := 0 to n - 1 do
    if VxReadChar(r, c + i) = #250 then Result := Result + '.' else Result := Result + VxReadChar(r, c + i);
end;

function Attrs(r, c, n: Integer): String;
var i: Integer;
begin
  Result := '';
  for i := 0 to n - 1 do Result := Result + IntToHex(VxReadAttr(r, c + i), 2);
end;

begin
  Starts := ['abc', '', 'abc', 'abc', 'abc', 'abc', 'abc', 'abc', 'abc', 'abc', 'abcdefgh', 'abcdef', 'abcdef',
    'abc', 'abc'];
  for i := 0 to Length(Starts) - 1 do
  begin
    S := Starts[i];
    K := InputString(S, 5, 10, 6, 6, $70, [Return, Escape]);
    Field := Shown(5, 10, 6);
    GotoXY(1, 20);
    WriteLn;
    WriteLn('[', Starts[i], '] -> [', S, '] ', Ord(K), ' ', Field, ' ', Attrs(5, 10, 6));
  end;
  // Escape ends too; a key outside the set does not
  S := 'q';
  K := InputString(S, 5, 10, 6, 6, $70, [Escape]);
  GotoXY(1, 20); WriteLn; WriteLn(S, ' ', Ord(K));
  // InputBool from False: y, space, +, n, - then Return
  B := False;
  K := InputBool(B, 6, 10, $70, [Return]);
  GotoXY(1, 20); WriteLn; WriteLn(B, ' ', Ord(K), ' ', Shown(6, 10, 3), ' ', Attrs(6, 10, 3));
  B := False;
  K := InputBool(B, 6, 10, $70, [Return]);
  GotoXY(1, 20); WriteLn; WriteLn(B, ' ', Ord(K), ' ', Shown(6, 10, 3));
  // InputYNAsk: + + + from 0, - - - from 0, a
  Y := 0;
  K := InputYNAsk(Y, 7, 10, $70, [Return]);
  GotoXY(1, 20); WriteLn; WriteLn(Y, ' ', Shown(7, 10, 3));
  Y := 0;
  K := InputYNAsk(Y, 7, 10, $70, [Return]);
  GotoXY(1, 20); WriteLn; WriteLn(Y, ' ', Shown(7, 10, 3));
  Y := 0;
  K := InputYNAsk(Y, 7, 10, $70, [Return]);
  GotoXY(1, 20); WriteLn; WriteLn(Y, ' ', Shown(7, 10, 3), ' ', Attrs(7, 10, 3));
  // A first key without a key type: NullKey, in the set here
  Y := 0;
  K := InputYNAsk(Y, 7, 10, $70, [NullKey, Return]);
  GotoXY(1, 20); WriteLn; WriteLn(Ord(K));
  B := True;
  K := InputBool(B, 6, 10, $70, [NullKey, Return]);
  GotoXY(1, 20); WriteLn; WriteLn(Ord(K));
  // InputList: three items shown right-aligned
  Y := 0;
  K := InputList('aaa'#13'bbbbb'#13'cccc'#13, Y, 8, 10, $70, [Return]);
  GotoXY(1, 20); WriteLn; WriteLn(Y, ' [', Shown(8, 10, 5), '] ', Attrs(8, 10, 5));
  Y := 0;
  K := InputList('aaa'#13'bbbbb'#13'cccc'#13, Y, 8, 10, $70, [Return]);
  GotoXY(1, 20); WriteLn; WriteLn(Y, ' [', Shown(8, 10, 5), ']');
  // No carriage return: no items, nothing shown, B runs through 0..255
  Y := 254;
  K := InputList('abc', Y, 9, 10, $70, [Return]);
  GotoXY(1, 20); WriteLn; WriteLn(Y, ' [', Shown(9, 10, 3), ']');
end.
