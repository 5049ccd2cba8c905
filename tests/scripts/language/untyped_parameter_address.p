{ The address of an untyped parameter is the address of the variable the
  caller passed, an untyped pointer: read and written through a typed
  pointer or a typecast, for var, constref and out parameters alike, and
  passed on to another untyped parameter. }
type
  PInteger = ^Integer;
  TPair = record a, b: Integer; end;

var
  i: Integer;
  pair: TPair;
  bytes: array[0..3] of Byte;

procedure Show(var x);
var
  q: Pointer;
  p: ^Integer;
begin
  WriteLn('first byte ', PByte(@x)^, ', second ', PByte(@x)[1]^);
  q := @x;
  p := @x;
  WriteLn('same address ', q = Pointer(@i), ' ', Pointer(p) = Pointer(@i));
  p^ := p^ + 1;
  PInteger(@x)^ := PInteger(@x)^ * 2;
end;

procedure Look(constref x);
begin
  WriteLn('constref ', PInteger(@x)^, ' ', PByte(@x)[1]^, ' ', Pointer(@x) = Pointer(@i));
end;

procedure Fill(out x);
begin
  PInteger(@x)^ := 300;
end;

procedure PassOn(var x);
begin
  Show(x);
end;

procedure Casts(var x);
begin
  WriteLn('cast ', Integer(x), ' ', Byte(x));
  Integer(x) := Integer(x) + 5;
  WriteLn('field ', TPair(x).b);
end;

begin
  i := 263;
  Show(i);
  WriteLn(i);
  Look(i);
  Fill(i);
  WriteLn(i);
  i := 7;
  PassOn(i);
  WriteLn(i);
  bytes[0] := 9;
  bytes[1] := 4;
  Look(bytes);
  pair.a := 40;
  pair.b := 41;
  Casts(pair);
  WriteLn(pair.a);
end.
