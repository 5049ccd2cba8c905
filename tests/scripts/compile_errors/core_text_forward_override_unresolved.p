program core_text_forward_override_unresolved;
{ An override of a routine of the same scope declared forward and never
  given a body: the message stands at the forward, not at the routine it
  overrides. }
procedure Say(const x: string);
begin
  WriteLn(x);
end;

procedure Say(const x: string); override; forward;

begin
  Say('a');
end.
