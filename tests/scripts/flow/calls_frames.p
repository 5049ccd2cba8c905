program calls_frames;
{ Script calls and returns: frames across variable-stack blocks, locals
  cleared in every new frame, parameter blocks of every size, and calls made
  while an exception or an exit is pending. }
type
  TBig = record
    a, b, c, d, e: Integer;
  end;

var
  log: string;

function Depth(n: Integer; var total: Integer): Integer;
var
  pad: array[0..99] of Integer;
  i: Integer;
begin
  for i := 0 to 99 do
    pad[i] := n;
  total := total + 1;
  if n > 0 then
    Result := Depth(n - 1, total) + 1
  else
    Result := 0;
  { This frame's locals are untouched by the calls made above it. }
  for i := 0 to 99 do
    if pad[i] <> n then
      Result := -1000;
end;

function Huge(n: Integer): Integer;
var
  big: array[0..1999] of Integer;
begin
  big[0] := n;
  big[1999] := n * 2;
  if n > 0 then
    Result := Huge(n - 1) + big[1999] - big[0]
  else
    Result := big[1999];
end;

procedure Dirty;
var
  s: string;
  k: Integer;
begin
  s := 'left over';
  k := 12345;
  if k = 0 then
    WriteLn(s);
end;

function FreshLength: Integer;
var
  t: string;
begin
  Result := Length(t);
end;

function Bytes(c: Char; b: Boolean; w: Word; i: Integer; x: Int64; r: TBig; s: string): string;
begin
  Result := c + BoolToStr(b) + ' ' + IntToStr(w) + ' ' + IntToStr(i) + ' ' + IntToStr(x) + ' ' +
    IntToStr(r.a + r.b + r.c + r.d + r.e) + ' ' + s;
end;

function Note(const s: string): Integer;
begin
  log := log + s + ';';
  Result := Length(s);
end;

function Fails(n: Integer): Integer;
var
  s: string;
begin
  s := 'frame ' + IntToStr(n);
  try
    if n = 0 then
      raise 'deep failure';
    Result := Fails(n - 1) + 1;
  finally
    Note(s);
  end;
end;

function ExitThroughFinally(n: Integer): Integer;
begin
  Result := n;
  try
    if n > 0 then
      Exit;
    Result := -1;
  finally
    Result := Result + Note('exit ' + IntToStr(n));
  end;
end;

var
  total, n: Integer;
  big: TBig;
begin
  total := 0;
  WriteLn('depth ', Depth(300, total), ' calls ', total);
  total := 0;
  WriteLn('depth again ', Depth(300, total), ' calls ', total);
  WriteLn('huge ', Huge(5));
  Dirty;
  WriteLn('fresh local length ', FreshLength);
  big.a := 1; big.b := 2; big.c := 3; big.d := 4; big.e := 5;
  WriteLn(Bytes('z', True, 65535, -7, 1234567890123, big, 'tail'));
  log := '';
  try
    n := Fails(3);
    WriteLn('not reached ', n);
  except
    WriteLn('caught ', Exception.Message, ' line ', Exception.Line, ' after ', log, ' handler call ',
      Note('in handler'));
  end;
  log := '';
  WriteLn('exit ', ExitThroughFinally(4), ' ', ExitThroughFinally(0), ' ', log);
  total := 0;
  WriteLn('after all ', Depth(10, total), ' calls ', total);
end.
