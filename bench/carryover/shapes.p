program shapes;
{$hints off}
{ A shape hierarchy: circles, rectangles, squares (a kind of rectangle)
  and triangles, each with its own area, perimeter, scaling and name.
  The dialect's script types are records, so each shape is a record on
  the heap whose routine fields play the virtual methods; ROUNDS times a
  batch of COUNT shapes is made with New, measured, scaled, measured
  again and released with Dispose. }
uses math, strings;

const
  ROUNDS = 1200;
  COUNT = 500;
  IM = 139968;
  IA = 3877;
  IC = 29573;

type
  PShape = ^TShape;
  TMeasure = function(s: PShape): Double;
  TScale = procedure(s: PShape; f: Double);
  TNameOf = function(s: PShape): string;
  TShape = record
    a, b, c: Double;
    area, perimeter: TMeasure;
    scale: TScale;
    name: TNameOf;
  end;

var
  seed: Integer;

function Pick(n: Integer): Integer;
begin
  seed := (seed * IA + IC) mod IM;
  Result := seed * n div IM;
end;

{ circle: a is the radius }
function AreaOfCircle(s: PShape): Double;
begin
  Result := Pi * s^.a * s^.a;
end;

function PerimeterOfCircle(s: PShape): Double;
begin
  Result := 2.0 * Pi * s^.a;
end;

procedure ScaleOfCircle(s: PShape; f: Double);
begin
  s^.a := s^.a * f;
end;

function NameOfCircle(s: PShape): string;
begin
  Result := 'circle';
end;

{ rectangle: a by b }
function AreaOfRect(s: PShape): Double;
begin
  Result := s^.a * s^.b;
end;

function PerimeterOfRect(s: PShape): Double;
begin
  Result := 2.0 * (s^.a + s^.b);
end;

procedure ScaleOfRect(s: PShape; f: Double);
begin
  s^.a := s^.a * f;
  s^.b := s^.b * f;
end;

function NameOfRect(s: PShape): string;
begin
  Result := 'rectangle';
end;

{ square: a rectangle with its own name }
function NameOfSquare(s: PShape): string;
begin
  Result := 'square';
end;

{ triangle: sides a, b, c }
function AreaOfTriangle(s: PShape): Double;
var
  h: Double;
begin
  h := (s^.a + s^.b + s^.c) / 2.0;
  Result := Sqrt(h * (h - s^.a) * (h - s^.b) * (h - s^.c));
end;

function PerimeterOfTriangle(s: PShape): Double;
begin
  Result := s^.a + s^.b + s^.c;
end;

procedure ScaleOfTriangle(s: PShape; f: Double);
begin
  s^.a := s^.a * f;
  s^.b := s^.b * f;
  s^.c := s^.c * f;
end;

function NameOfTriangle(s: PShape): string;
begin
  Result := 'triangle';
end;

function NewCircle(r: Double): PShape;
begin
  New(Result);
  Result^.a := r;
  Result^.area := @AreaOfCircle;
  Result^.perimeter := @PerimeterOfCircle;
  Result^.scale := @ScaleOfCircle;
  Result^.name := @NameOfCircle;
end;

function NewRect(w, h: Double): PShape;
begin
  New(Result);
  Result^.a := w;
  Result^.b := h;
  Result^.area := @AreaOfRect;
  Result^.perimeter := @PerimeterOfRect;
  Result^.scale := @ScaleOfRect;
  Result^.name := @NameOfRect;
end;

function NewSquare(side: Double): PShape;
begin
  Result := NewRect(side, side);
  Result^.name := @NameOfSquare;
end;

function NewTriangle(a, b, c: Double): PShape;
begin
  New(Result);
  Result^.a := a;
  Result^.b := b;
  Result^.c := c;
  Result^.area := @AreaOfTriangle;
  Result^.perimeter := @PerimeterOfTriangle;
  Result^.scale := @ScaleOfTriangle;
  Result^.name := @NameOfTriangle;
end;

function Describe(s: PShape): string;
begin
  Result := Format('%s with area %.4f and perimeter %.4f', [s^.name(s), s^.area(s), s^.perimeter(s)]);
end;

function MakeShape: PShape;
var
  x, y, shorter: Double;
begin
  x := 1 + Pick(200) / 10.0;
  y := 1 + Pick(200) / 10.0;
  case Pick(4) of
    0: Result := NewCircle(x);
    1: Result := NewRect(x, y);
    2: Result := NewSquare(x);
  else
    begin
      { two sides and a third that closes the triangle }
      if x < y then
        shorter := x
      else
        shorter := y;
      Result := NewTriangle(x, y, Abs(x - y) + 0.5 + Pick(Trunc(2 * shorter) - 1) / 2.0);
    end;
  end;
end;

var
  batch: array[0..COUNT - 1] of PShape;
  pass, i, k, circles, squares: Integer;
  area, perimeter, scaledArea, best, v: Double;
  bestText: string;
begin
  seed := 3;
  area := 0.0;
  perimeter := 0.0;
  scaledArea := 0.0;
  best := 0.0;
  bestText := '';
  circles := 0;
  squares := 0;
  for pass := 1 to ROUNDS do
  begin
    for i := 0 to COUNT - 1 do
      batch[i] := MakeShape;
    for i := 0 to COUNT - 1 do
    begin
      area := area + batch[i]^.area(batch[i]);
      perimeter := perimeter + batch[i]^.perimeter(batch[i]);
      if batch[i]^.name(batch[i]) = 'circle' then
        circles := circles + 1
      else if batch[i]^.name(batch[i]) = 'square' then
        squares := squares + 1;
    end;
    k := 1 + pass mod 3;
    for i := 0 to COUNT - 1 do
    begin
      batch[i]^.scale(batch[i], k * 0.5);
      v := batch[i]^.area(batch[i]);
      scaledArea := scaledArea + v;
      if v > best then
      begin
        best := v;
        bestText := Describe(batch[i]);
      end;
    end;
    if pass mod 200 = 0 then
      WriteLn(Format('round %d: %s', [pass, Describe(batch[0])]));
    for i := 0 to COUNT - 1 do
      Dispose(batch[i]);
  end;
  WriteLn(Format('%d shapes, %d circles, %d squares', [ROUNDS * COUNT, circles, squares]));
  WriteLn(Format('total area %.4f, total perimeter %.4f, scaled area %.4f', [area, perimeter, scaledArea]));
  WriteLn('largest: ', bestText);
end.
