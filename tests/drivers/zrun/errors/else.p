2 else a := 3;
begin end.
