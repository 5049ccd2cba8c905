program raise_mid_expression_loop;
{ Exceptions raised while an expression has partial results pending (an
  Int64 temporary, arguments of a call not yet made, a call under way) and
  taken by a try block, thousands of times in a loop: each handler starts
  from the operand stack the block opened with, so the stack does not creep
  and the run goes on sound. }
var
  i, n, a, b, c, d, e: Integer;
  x, z: Int64;
  s: String;

function Two(p, q: Integer): Integer;
begin
  Result := p + q;
end;

function Fails(p: Integer): Int64;
begin
  if p > 0 then raise 'fails ' + IntToStr(p);
  Result := p;
end;

begin
  z := 0; n := 0;
  a := 0; b := 0; c := 0; d := 0; e := 0;
  for i := 1 to 5000 do
  begin
    try
      x := 1 mod (z shl 1);
    except
      a := a + 1;
    end;
    try
      x := x + Two(i, 7 div n);
    except
      b := b + 1;
    end;
    try
      x := (z + i) * (z - i) + Fails(i);
    except
      c := c + 1;
    end;
    try
      try
        s := IntToStr(i) + IntToStr((z + z) div z);
      finally
        d := d + 1;
      end;
    except
      e := e + 1;
    end;
  end;
  WriteLn(a, ' ', b, ' ', c, ' ', d, ' ', e);
  try
    x := 1 mod (z shl 1);
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message, ' at line ', Exception.Line);
  end;
  x := 0;
  for i := 1 to 3000 do x := x + Two(i, i);
  WriteLn(x);
end.
