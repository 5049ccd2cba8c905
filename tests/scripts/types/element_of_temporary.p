program element_of_temporary;
{ A character or element of a value that only a temporary holds (a
  function's result, a native's, a concatenation) handed by its address to
  a native routine: printing it, or passing it among other arguments.  The
  temporary keeps the value until the call is made, even when the call's
  own result, of the same type, is made after the argument; so does a
  string seen through a cast as a PChar, and a with statement's element
  for its body.  The string cast for a routine's PChar parameter is
  released after the call.  The long string is given back to the system
  when it is freed, so that reading it afterwards would fault. }
uses strings;

type
  TChars = array of Char;
  TRows = array of string;
  TPerson = record
    Name: string;
    Age: Integer;
  end;
  TPeople = array of TPerson;

function Big: string;
var
  i: Integer;
begin
  SetLength(Result, 1000000);
  for i := 1 to 1000000 do
    Result[i] := Chr(Ord('a') + i mod 26);
end;

function Up(const x: string): string;
begin
  Result := x + 'Z';
end;

function Letters: TChars;
begin
  SetLength(Result, 3);
  Result[0] := 'x';
  Result[1] := 'y';
  Result[2] := 'z';
end;

function People: TPeople;
begin
  SetLength(Result, 2);
  Result[0].Name := 'Ann';
  Result[0].Age := 31;
  Result[1].Name := 'Bob';
  Result[1].Age := 42;
end;

function LengthOf(p: PChar): Integer;
begin
  Result := 0;
  while p^ <> #0 do
  begin
    Inc(Result);
    Inc(p);
  end;
end;

procedure Show(p: PChar; const Tag: string);
begin
  WriteLn(StrPas(p), ' ', Tag);
end;

function Rows: TRows;
begin
  SetLength(Result, 2);
  Result[0] := 'row0';
  Result[1] := 'row1';
end;

var
  s: string;
  i: Integer;
begin
  s := 'abc';
  i := 2;
  { Printed: the character is turned into text by a native call. }
  WriteLn(Big[999999]);
  WriteLn(Up(s)[4], ' ', UpperCase(s)[i], ' ', IntToStr(12345)[i], ' ', Copy(s, 2, 3)[1], ' ', (s + s)[4]);
  Write(Trim('  q ')[1]);
  WriteLn(Format('%d', [i * 7])[2]);
  WriteLn(Letters()[1], Rows()[1][4], Rows()[0][i]);
  { Among other arguments of a native. }
  WriteLn(StringOfChar(Big[2], 3), ' ', PadLeft(s, 5, Up(s)[4]), ' ', ReplaceChar(s, Up(s)[1], 'x'));
  s := ToStr(IntToStr(77)[1], UpperCase(s)[2], Big[26]);
  WriteLn(s);
  { Through a cast to PChar. }
  WriteLn(StrPas(PChar(Up(s)) + 2), ' ', Length(StrPas(PChar(Big) + 999990)), ' ', StringOfChar(PChar(Big)^, 2));
  for i := 1 to 3 do
    WriteLn(LengthOf(PChar(Big)), ' ', LengthOf(PChar(Up(s)) + 1));
  WriteLn(StrPas(PChar(Big)[999990]), ' ', PChar(Big)[999990]^);
  { A script routine's PChar argument, with a later argument of the same
    type as the string cast. }
  Show(PChar(Up(s)), Up('q'));
  Show(PChar(Up(s)) + 2, Up('q'));
  { A with statement's element, while the body makes results of the
    same type. }
  with People()[1] do
    WriteLn(Name, ' ', Age, ' ', People()[0].Name, ' ', Length(People()), ' ', Name);
end.
