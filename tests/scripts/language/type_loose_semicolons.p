program type_loose_semicolons;
{ With loose semicolons (the default) the last type declaration of a
  section may end without its ";" before the next section or block,
  whatever its kind: a subrange (its bounds are read as far as the next
  token), a pointer, an enumeration, a record, a routine type, a set. }
type TSmall = 0..10
var s: TSmall;
type PInt = ^Integer
var p: PInt;
type TColour = (red, green, blue)
var c: TColour;
type TPoint = record x, y: Integer; end
var pt: TPoint;
type TFunc = function(a: Integer): Integer
var f: TFunc;
type TBits = set of Byte
var bits: TBits;
type TLetter = 'a'..'z'
var l: TLetter;
type TLast = -5..5

function Twice(a: Integer): Integer;
begin
  Result := 2 * a;
end;

begin
  s := 10; New(p); p^ := 7; c := blue; pt.x := 3; pt.y := 4; f := @Twice; bits := [1, 200]; l := 'q';
  WriteLn(s, ' ', p^, ' ', Ord(c), ' ', pt.x + pt.y, ' ', f(4), ' ', 200 in bits, ' ', l, ' ', Low(TLast));
  Dispose(p);
end.
