program call_empty_routines;
uses strings;
{$h-}
{ Routines whose body does nothing: called directly, through routine
  values and fields, in the middle of expressions and loops, with every
  kind of plain parameter; each call takes its arguments and leaves the
  caller as it was.  The finalisers of element types that need none run
  for every element of an array that shrinks or is freed, and the kept
  elements and the zeros of a regrown tail stay as they were.  A call one
  too deep is still refused at that call, and an exception after such
  calls is taken by the try block around them. }
type
  TPoint = record
    x, y: Integer;
    w: Double;
  end;
  TProc = procedure(a: Integer; b: Double);
  PHolder = ^THolder;
  THolder = record
    fn: TProc;
  end;

var
  depth, i, total: Integer;
  d: Double;
  p: TPoint;
  ints: array of Integer;
  points: array of TPoint;
  f: TProc;
  h: PHolder;

procedure Nothing;
begin
end;

procedure Takes(a: Integer; b: Double);
begin
end;

procedure TakesMore(var a: Integer; const p: TPoint; c: Char; b: Boolean; q: Int64);
var
  k, m: Integer;
begin
end;

function Twice(n: Integer): Integer;
begin
  Nothing;
  Result := 2 * n;
  Takes(n, n / 2);
end;

procedure Down(n: Integer);
begin
  depth := n;
  Takes(n, 0.5);
  Down(n + 1);
end;

procedure ShowInts(const Title: string);
var
  k: Integer;
  s: string;
begin
  s := '';
  for k := 0 to High(ints) do
    s := s + ' ' + IntToStr(ints[k]);
  WriteLn(Title, ':', s, ' (', Length(ints), ')');
end;

begin
  { direct calls, alone and among the operands of an expression }
  total := 0;
  for i := 1 to 1000 do
  begin
    Nothing;
    Takes(i, i * 0.25);
    total := total + Twice(i) - i;
  end;
  WriteLn('total ', total);
  i := 7;
  p.x := 1; p.y := 2; p.w := 3.5;
  TakesMore(i, p, 'z', True, 1 shl 40);
  WriteLn('after ', i, ' ', p.x, ' ', p.y, ' ', Format('%.1f', [p.w]));
  WriteLn('nested ', Twice(Twice(3)) + Twice(1));

  { through a routine value and a record field }
  f := @Takes;
  New(h);
  h^.fn := @Takes;
  d := 0;
  for i := 1 to 100 do
  begin
    f(i, d);
    h^.fn(i, d + 1);
    d := d + 0.5;
  end;
  Dispose(h);
  WriteLn('through values ', Format('%.1f', [d]));

  { arrays of plain elements shrink, grow and go }
  SetLength(ints, 6);
  for i := 0 to 5 do
    ints[i] := (i + 1) * 11;
  SetLength(ints, 3);
  ShowInts('shrunk');
  SetLength(ints, 5);
  ShowInts('regrown');
  SetLength(points, 100000);
  points[99999].x := 9;
  SetLength(points, 2);
  SetLength(points, 3);
  WriteLn('points ', Length(points), ' ', points[2].x, ' ', Format('%.1f', [points[1].w]));
  SetLength(points, 0);
  for i := 1 to 20 do
  begin
    SetLength(ints, 50000);
    ints[i] := i;
    SetLength(ints, 0);
  end;
  WriteLn('freed ', Length(ints));

  { an exception after empty calls, inside a try block }
  try
    for i := 1 to 3 do
      Takes(i, 0);
    raise 'after the calls';
  except
    WriteLn('caught: ', Exception.Message);
  end;

  { run-away recursion stops at the call one too deep }
  try
    Down(1);
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message, ' at depth ', depth, ', line ', Exception.Line);
  end;
  WriteLn('goes on');
end.
