{ A goto may not land inside the body of a try statement from outside it:
  the body would run without its block, and the statement's end would close
  the enclosing block instead (its handler lost).  Such a jump stops with
  "Invalid jump", which the enclosing handler catches.  Nor inside its
  except or finally part from outside that part (from the body, from the
  other part): the part would run for nothing, and its end would close
  the statement a second time. }
label intofinally, intoexcept, retry, inside, done, finpart, finpart2, excpart, again;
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
  // Into a finally part, from the except part and from the body.
  try
    try
      raise 'a';
    except
      goto finpart;
    finally
      WriteLn('finally head');
finpart:
      WriteLn('finally tail');
    end;
  except
    WriteLn('4: ', Exception.Message);
  end;
  try
    try
      goto finpart2;
    finally
      WriteLn('finally head');
finpart2:
      WriteLn('finally tail');
    end;
  except
    WriteLn('5: ', Exception.Message);
  end;
  // Into an except part, from the finally part.
  n := 0;
  try
    try
      raise 'b';
    except
excpart:
      WriteLn('except part ', n);
    finally
      Inc(n);
      if n < 3 then goto excpart;
    end;
  except
    WriteLn('6: ', Exception.Message, ' after ', n);
  end;
  // A jump inside a finally part stays as it was.
  try
    try
      raise 'c';
    finally
      n := 0;
again:
      Inc(n);
      if n < 3 then goto again;
    end;
  except
    WriteLn('7: ', Exception.Message, ' after ', n);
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
