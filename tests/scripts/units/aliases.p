uses Crt, display, crt, dos, environment, socket, db, database, hash, hashs, compression;
begin
  WriteLn('ok')
end.
