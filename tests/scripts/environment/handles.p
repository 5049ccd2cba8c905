{ Descriptors: create, write, seek, read, size, end of file, truncate,
  locks and flush. }
uses environment;
var
  D, S, T: String;
  H, H2: Longint;
  P: Pointer;
begin
  D := GetTempDir + 'kq2envh_' + RawUUID + '/';
  CreateDir(D);
  SaveToFile(D + 'new.txt', '');
  H := FileOpen(D + 'new.txt', fmOpenReadWrite);
  WriteLn('opened ', H >= 0);
  S := 'hello';
  WriteLn('write ', FileWrite(H, @S[1], 5));
  WriteLn('seek ', FileSeek(H, 0, fsFromBeginning));
  WriteLn('size ', FileSize(H), ' eof ', EndOfFile(H), ' pos ', FileSeek(H, 0, fsFromCurrent));
  T := '.....';
  P := @T[1];
  WriteLn('read ', FileRead(H, P, 5), ' ', T);
  WriteLn('eof ', EndOfFile(H), ' end ', FileSeek(H, 0, fsFromEnd), ' bad origin ', FileSeek(H, 0, 3));
  WriteLn('lock ', FileLock(H, 100, 10), ' unlock ', FileUnlock(H, 100, 10), ' flush ', FileFlush(H));
  WriteLn('truncate ', FileTruncate(H, 2), ' size ', FileSize(H));
  FileClose(H);
  WriteLn('unlock closed ', FileUnlock(H, 100, 10));
  WriteLn('open missing ', FileOpen(D + 'missing', fmOpenRead));
  H2 := FileOpen(D + 'new.txt', fmOpenRead or fmShareDenyNone);
  WriteLn('open ', H2 >= 0, ' size ', FileSize(H2));
  FileClose(H2);
  H := FileCreate('/nonexistent/x', 0, 420);
  WriteLn('create in missing folder ', H);
  WriteLn('dup bad ', DuplicateSocket(999));
  H := DuplicateSocket(1);
  S := 'through the copy' + #10;
  WriteLn('dup ', H >= 3);
  FileWrite(H, @S[1], Length(S));
  FileClose(H);
  try
    FileWrite(1, nil, 3);
    WriteLn('no error');
  except
    WriteLn('nil buffer raises');
  end;
  DeleteFile(D + 'new.txt');
  RemoveDir(D);
  WriteLn('removed ', not DirExists(D));
end.
