{ TBinaryFileClass: reads cut at the end, writes that stay in the buffer
  until the close, one "*" per refill, closed objects, buffer sizes, and
  seeks past the end that never write stale bytes. }
uses environment;
var
  D, S, T: String;
  B: TBinaryFileClass;
  N: Word;
  I: Longint;
  P: Pointer;

function Bytes(Count: Longint; Seed: Longint): String;
var K: Longint;
begin
  SetLength(Result, Count);
  for K := 1 to Count do Result[K] := Chr((K * 7 + Seed) mod 251);
end;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

begin
  D := GetTempDir + 'kq2bin_' + RawUUID + '/';
  CreateDir(D);

  SaveToFile(D + 'f120', Bytes(120, 1));
  B.Init;
  WriteLn('buffer ', B.getBufferSize);
  WriteLn('open ', B.OpenBinaryFile(D + 'f120', 2), ' size ', B.BinaryFileSize);
  WriteLn('seek ', B.SeekBinaryFile(90));
  SetLength(T, 100);
  N := 0;
  WriteLn(' read ', B.BlockRead(T, 100, N), ' ', N, ' pos ', B.getPosition, ' same ', Copy(T, 1, 30) = Copy(Bytes(120, 1), 91, 30));
  WriteLn('close ', B.CloseBinaryFile, ' again ', B.CloseBinaryFile);
  B.Free;

  // A new file: written bytes are read back from the buffer.
  B.Init;
  WriteLn('new ', B.OpenBinaryFile(D + 'new', 2));
  S := Bytes(100, 2);
  WriteLn('write ', B.BlockWrite(S, 100), ' seek ', B.SeekBinaryFile(0));
  SetLength(T, 100);
  WriteLn('read ', B.BlockRead(T, 100, N), ' ', N, ' ', T = S, ' on disk ', FileSize(D + 'new'));
  B.CloseBinaryFile;
  WriteLn('closed: on disk ', FileSize(D + 'new'));
  B.Free;

  // Refills: one "*" each.
  SaveToFile(D + 'f20000', Bytes(20000, 3));
  B.Init;
  B.OpenBinaryFile(D + 'f20000', 0);
  SetLength(T, 20000);
  Write('big: ');
  WriteLn(' ', B.BlockRead(T, 20000, N), ' ', N, ' ', T = Bytes(20000, 3));
  B.Free;
  SaveToFile(D + 'f40', Bytes(40, 4));
  B.Init;
  B.OpenBinaryFile(D + 'f40', 0);
  B.setBufferSize(16);
  SetLength(T, 40);
  Write('small buffer: ');
  WriteLn(' ', B.BlockRead(T, 40, N), ' ', N, ' ', T = Bytes(40, 4), ' ', B.getBufferSize);
  B.Free;

  // Missing names.
  B.Init;
  WriteLn('missing name ', B.OpenBinaryFile(D + 'made', 0), ' ', FileExists(D + 'made'), ' ', FileSize(D + 'made'));
  B.Free;
  B.Init;
  try B.OpenBinaryFile(D + 'nodir/x', 2); WriteLn('no error'); except Report; end;
  // Closed object.
  N := 77;
  SetLength(T, 10);
  WriteLn('closed: ', B.BlockRead(T, 5, N), ' ', N, ' ', B.BlockWrite(T, 5), ' ', B.SeekBinaryFile(5));
  try B.BinaryFileSize; WriteLn('no error'); except Report; end;
  try B.setBufferSize(100); WriteLn('no error'); except Report; end;
  try B.setBufferSize(0); WriteLn('no error'); except Report; end;
  WriteLn('size stays ', B.getBufferSize);
  B.Free;

  // Free without close keeps the written bytes.
  B.Init;
  B.OpenBinaryFile(D + 'ten', 2);
  S := '0123456789';
  B.BlockWrite(S, 10);
  B.Free;
  LoadFromFile(D + 'ten', T);
  WriteLn('freed: [', T, ']');

  // Free without close, where the last flush fails: Free raises as
  // CloseBinaryFile does, and the object is gone all the same.
  B.Init;
  B.OpenBinaryFile('/dev/full', 2);
  S := 'abc';
  B.BlockWrite(S, 3);
  try
    B.Free;
    WriteLn('Free of a failed flush raised nothing');
  except
    WriteLn('Free of a failed flush: ', Exception.Message);
  end;

  // Seeks past the end after a seek that emptied the buffer.
  S := Bytes(10000, 5);
  SaveToFile(D + 'gap', S);
  B.Init;
  B.OpenBinaryFile(D + 'gap', 2);
  B.SeekBinaryFile(9000);
  B.SeekBinaryFile(10500);
  T := 'X';
  B.BlockWrite(T, 1);
  B.CloseBinaryFile;
  B.Free;
  LoadFromFile(D + 'gap', T);
  Write('gap: size ', Length(T), ' kept ', Copy(T, 1, 10000) = S, ' zeros ');
  N := 0;
  for I := 10001 to 10500 do if T[I] <> #0 then N := N + 1;
  WriteLn(N = 0, ' last ', T[10501]);

  SaveToFile(D + 'gap2', S);
  B.Init;
  B.OpenBinaryFile(D + 'gap2', 2);
  T := Bytes(100, 9);
  Write('gap2: ');
  B.BlockWrite(T, 100);
  B.SeekBinaryFile(5000);
  T := 'Y';
  B.BlockWrite(T, 1);
  B.CloseBinaryFile;
  B.Free;
  LoadFromFile(D + 'gap2', T);
  WriteLn(' ', Copy(T, 1, 100) = Bytes(100, 9), ' ', Copy(T, 101, 4900) = Copy(S, 101, 4900), ' ', T[5001], ' ',
    Copy(T, 5002, 4999) = Copy(S, 5002, 4999));

  P := nil;
  B.Init;
  B.OpenBinaryFile(D + 'f120', 2);
  try B.BlockWrite(P, 3); WriteLn('no error'); except Report; end;
  B.Free;
  B := nil;
  try B.CloseBinaryFile; except Report; end;

  ExecuteEx('/bin/rm', ['-rf', D]);
end.
