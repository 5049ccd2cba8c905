begin WriteLn(nosuch) end.
