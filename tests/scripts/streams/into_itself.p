{ A stream copied into itself doubles whatever its size, the copy read
  chunk by chunk from where the stream's one position is not; and a seek
  that is refused leaves the position where it was, from every origin. }
uses streams;

procedure Fill(S: TStream; n: Integer);
var i: Integer;
begin
  for i := 0 to n - 1 do S.WriteByte(i mod 251);
end;

function Doubled(S: TStream; n: Integer): Boolean;
var i: Integer;
begin
  Result := S.getSize = 2 * n;
  S.setPosition(0);
  for i := 0 to 2 * n - 1 do
    if S.ReadByte <> (i mod n) mod 251 then
      Result := False;
end;

var
  M: TMemoryStream;
  F: TFileStream;
  sizes: array of Integer;
  i, j: Integer;
  s: string;
  ok: Boolean;
begin
  sizes := [1000, 65536, 65537, 100000, 200003];
  for i := 0 to High(sizes) do
  begin
    M.Init;
    Fill(M, sizes[i]);
    WriteLn('memory ', sizes[i], ': copied ', M.CopyFrom(M, 0), ', doubled ', Doubled(M, sizes[i]));
    M.Free;
  end;
  F.Init('into_itself.bin', fmCreate);
  Fill(F, 100000);
  WriteLn('file 100000: copied ', F.CopyFrom(F, 0), ', doubled ', Doubled(F, 100000));
  F.Free;
  { a count from the current position: the bytes after it are written over }
  M.Init;
  Fill(M, 100000);
  M.setPosition(0);
  WriteLn('memory, count 100000: copied ', M.CopyFrom(M, 100000), ', doubled ', Doubled(M, 100000));
  M.setPosition(10);
  WriteLn('memory, count 70000 from 10: copied ', M.CopyFrom(M, 70000), ', at ', M.getPosition, ', size ', M.getSize);
  ok := True;
  M.setPosition(0);
  for i := 0 to M.getSize - 1 do
  begin
    if (i >= 70010) and (i < 140010) then
      j := i - 70000
    else
      j := i;
    if M.ReadByte <> (j mod 100000) mod 251 then
      ok := False;
  end;
  WriteLn('  bytes 70010 to 140009 are bytes 10 to 70009, the rest as they were: ', ok);
  M.Free;

  F.Init('into_itself.bin', fmCreate);
  s := 'ABCDEFGHIJ';
  F.WriteBuffer(s[1], 10);
  F.setPosition(2);
  try F.Seek(-20, soEnd); except WriteLn(Exception.ClassName, ': ', Exception.Message); end;
  WriteLn('after a refused seek from the end: ', F.getPosition);
  try F.Seek(-5, soCurrent); except WriteLn(Exception.ClassName, ': ', Exception.Message); end;
  WriteLn('after a refused seek from here: ', F.getPosition);
  F.WriteByte(Ord('x'));
  F.setPosition(0);
  SetLength(s, F.getSize);
  F.ReadBuffer(s[1], Length(s));
  WriteLn(s);
  F.Free;
end.
