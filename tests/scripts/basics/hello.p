begin WriteLn('Hello'); end.
