program forward_overload_unresolved;
{ An overload declared forward and never given a body is named in the
  message, at its own declaration. }
procedure Show(const s: string); overload;
begin
  WriteLn(s);
end;

procedure Show(n: Integer); overload; forward;

begin
  Show('a');
end.
