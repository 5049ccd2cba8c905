{ An omitted argument of ToStr is refused where it stands, not handed on
  to the addition of the texts. }
var s: string;
begin
  s := ToStr(1, 'a');
  s := ToStr(1, , 2);
  WriteLn(s);
end.
