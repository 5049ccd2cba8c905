{ A character inserted into an array of strings is the string of that one
  character, as it is for a string parameter (a literal such as 'q' was
  refused while 'qq' was taken); every string kind, the character from a
  literal, a variable and a call, and the arrays of characters as before. }
type
  TShort = string[10];
var
  sa: array of String;
  ua: array of UnicodeString;
  wa: array of WideString;
  ssa: array of TShort;
  ca: array of AnsiChar;
  c: AnsiChar;
  w: WideChar;
  k: Integer;

function Letter(n: Integer): AnsiChar;
begin
  Result := Chr(Ord('a') + n);
end;

function Digits: String;
var a: array of String; i: Integer;
begin
  for i := 1 to 3 do Insert(Chr(Ord('0') + i), a, 0);
  Result := a[0] + a[1] + a[2];
end;

begin
  sa := ['a', 'b'];
  Insert('q', sa, 1);
  c := 'z';
  Insert(c, sa, 0);
  Insert(Letter(3), sa, 10);
  Insert(#65, sa, 2);
  Insert('qq', sa, 1);
  for k := 0 to High(sa) do Write(sa[k], '/', Length(sa[k]), ' ');
  WriteLn;
  w := WideChar($263A);
  Insert(w, ua, 0);
  Insert('x', ua, 1);
  Insert(w, wa, 0);
  WriteLn(Length(ua), ' ', Length(ua[0]), ' ', Ord(ua[0][1]), ' ', ua[1], ' ', Length(wa), ' ', Ord(wa[0][1]));
  Insert('q', ssa, 0);
  Insert(c, ssa, 1);
  WriteLn(Length(ssa), ' ', ssa[0], ' ', ssa[1]);
  Insert('q', ca, 0);
  Insert(c, ca, 0);
  WriteLn(Length(ca), ' ', ca[0], ca[1]);
  SetLength(sa, 0);
  for k := 1 to 1003 do
  begin
    Insert(Chr(65 + k mod 26), sa, 0);
    if Length(sa) = 10 then SetLength(sa, 0);
  end;
  WriteLn(Length(sa), ' ', sa[0], ' ', Digits);
end.
