// A chain request from inside routines and try blocks: no finally or except
// part runs, while the strings the frames hold are released (checked by the
// leak detector in sanitizer builds).
var n: Integer; s: string;
procedure Deep(k: Integer);
var t: string;
begin
  t := 'deep' + IntToStr(k);
  try
    if k = 0 then begin
      Chain.Store('c', 'y');
      Chain.Store('s', s + t);
      Chain.Run('chain_release_2');
    end else Deep(k - 1);
    WriteLn('never ', t);
  finally
    WriteLn('never finally ', t);
  end;
end;
begin
  n := 2;
  s := 'abc' + IntToStr(n);
  try
    Deep(n);
  except
    WriteLn('never except');
  end;
end.
