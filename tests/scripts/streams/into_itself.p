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
  i: Integer;
  s: string;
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
