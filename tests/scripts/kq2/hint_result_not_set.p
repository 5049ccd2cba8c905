{$H+}
// A function that never sets its result is hinted at its own header (the
// result has no declaration of its own).
function OnlyRaises: string;
begin
  raise 'never';
end;

function Sets: Integer;
begin
  Result := 1;
end;

begin
  WriteLn(Sets);
end.
