program type_missing_semicolon;
{$L-}
{ Without loose semicolons a type declaration needs its ";": the error is
  at the token that follows the type. }
type
  TSmall = 0..10
begin
end.
