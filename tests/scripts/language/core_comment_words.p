// The words override and $I in comments and strings, and directives that
// bring in no text, leave a script as it is: { override } (* $I x.inc *)
{$IFDEF OVERRIDE}{$INFO 'override'}{$ENDIF}
{$I+}
var
  Overrides: array of string;
begin
  SetLength(Overrides, 2);
  Overrides[1] := 'override {$I x.inc} $include';
  WriteLn(Length(Overrides), ' ', Overrides[1]);
end.
