var
  a, b, i: Int32;

procedure P;
begin
  try
    WriteLn('P body');
    Exit;
  finally
    WriteLn('P finally');
  end;
end;

begin
  try WriteLn('t1'); raise 'x'; WriteLn('no'); except WriteLn('caught 1'); end;
  try WriteLn('t2'); finally WriteLn('finally 2'); end;
  try raise 'y'; except WriteLn('E'); finally WriteLn('F'); end;
  a := 1; b := 0;
  try a := a div b; except WriteLn('div caught'); end;
  try try raise 'in'; finally WriteLn('inner finally'); end; except WriteLn('outer caught'); end;
  for i := 1 to 3 do try if i = 2 then Break; WriteLn('loop ', i); finally WriteLn('loop finally ', i); end;
  P;
end.
