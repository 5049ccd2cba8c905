{ A goto may not land inside the body of a try statement from outside it:
  the body would run without its block, and the statement's end would close
  the enclosing block instead (its handler lost).  Such a jump stops with
  "Invalid jump", which the enclosing handler catches. }
label intofinally, intoexcept, retry, inside, done;
var
  n: Integer;
begin
  try
    goto intofinally;
    try
      WriteLn('not run');
intofinally:
      WriteLn('not run either');
    finally
      WriteLn('inner finally');
    end;
  except
    WriteLn('1: ', Exception.Message);
  end;
  try
    goto intoexcept;
    try
intoexcept:
      raise 'inner';
    except
      WriteLn('inner handler');
    end;
  except
    WriteLn('2: ', Exception.Message);
  end;
  // Retrying a body from its own except part re-enters it without its block.
  n := 0;
  try
    try
retry:
      Inc(n);
      if n < 3 then raise 'again';
      WriteLn('retried ', n);
    except
      goto retry;
    end;
  except
    WriteLn('3: ', Exception.Message, ' after ', n);
  end;
  // Jumps inside one body, and out of it, stay as they were.
  try
    n := 0;
inside:
    Inc(n);
    if n < 3 then goto inside;
    goto done;
    WriteLn('skipped');
  finally
    WriteLn('finally after ', n);
  end;
done:
  WriteLn('done');
end.
