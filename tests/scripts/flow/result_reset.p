{ A function's result starts at its type's default on every call: a part the
  body leaves unset is zero or empty, whatever an earlier call of this or
  another function left in the temporary the result is made in. }
type
  TR = record n: Integer; d: Double; s: string; end;

function Secret: TR; begin Result.n := 4242; Result.d := 1.5; Result.s := 'secret'; end;
function Fresh: TR; begin Result.s := 'fresh'; end;
function Num(k: Integer): Integer; begin if k > 0 then Result := k; end;
function Acc(k: Integer): Integer; begin Result := Result + k; end;
function Flag(k: Integer): Boolean; begin if k > 0 then Result := True; end;
function Half(k: Integer): Double; begin if k > 0 then Result := k / 2; end;
function Txt(k: Integer): string; begin if k > 0 then Result := 'k' + IntToStr(k); end;
function ViaExit(k: Integer): TR;
var r: TR;
begin
  if k > 1 then begin r.n := k; Exit(r); end;
  Result.s := 'one';
end;
function Twice(n: Integer): Integer; begin Result := 2 * n; end;
{ Bodies that set the result first on some paths only, or read it first. }
function Either(c: Boolean): Integer; begin if c then Result := 41 else Result := Result + 1; end;
function OnlyIf(c: Boolean): Integer; begin if c then Result := 41; end;
function Again(k: Integer): Integer; begin Result := Twice(Result) + k; end;
function Outer(k: Integer): Integer;
  procedure Bump; begin Result := Result + 100; end;
begin
  Result := k;
  Bump;
end;

procedure Inside;
var t: TR; i: Integer;
begin
  t := Secret;
  t := Fresh;
  WriteLn('inside: ', t.n, ' ', FloatToStr(t.d), ' ', t.s);
  for i := 1 to 3 do Write(Num(2 - i), ' ');
  WriteLn;
end;

var
  t: TR;
  i: Integer;
begin
  t := Secret;
  t := Fresh;
  WriteLn(t.n, ' ', FloatToStr(t.d), ' [', t.s, ']');
  WriteLn(Num(7), ' ', Num(0));
  for i := 1 to 3 do Write(Acc(i), ' ');
  WriteLn;
  WriteLn(Flag(1), ' ', Flag(0), ' ', FloatToStr(Half(3)), ' ', FloatToStr(Half(0)), ' [', Txt(2), '] [', Txt(0), ']');
  t := ViaExit(5);
  t := ViaExit(1);
  WriteLn(t.n, ' ', t.s);
  for i := 1 to 3 do Write(Secret.n + Fresh.n, ' ');
  WriteLn;
  WriteLn('nested ', Twice(Twice(3)) + Twice(1), ' ', Num(Num(4)) + Num(0));
  WriteLn('paths ', Either(True), ' ', Either(False), ' ', OnlyIf(True), ' ', OnlyIf(False), ' ', Again(5), ' ', Again(6));
  WriteLn('outer ', Outer(1), ' ', Outer(2));
  Inside;
end.
