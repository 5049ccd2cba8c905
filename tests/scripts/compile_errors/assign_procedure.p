// A procedure gives no value to assign.
var s: string;
begin
  s := 'kept';
  s := WriteLn;
end.
