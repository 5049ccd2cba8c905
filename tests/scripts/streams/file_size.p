program file_size;
{ A file stream cut shorter brings a position past the new end back to it,
  as a memory stream does: "empty the file, then write it anew" leaves the
  new bytes alone, with no gap of zeros before them.  Made longer, the
  position stays.  A seek origin past the three is refused naming it. }
uses streams;
var
  F: TFileStream;
  M: TMemoryStream;
  s: string;
  i: Integer;
begin
  F.Init('data.bin', fmCreate);
  s := 'old contents';
  F.WriteBuffer(s[1], Length(s));
  F.setSize(0);
  WriteLn('emptied: size ', F.getSize, ' position ', F.getPosition);
  s := 'ABCDEFGHIJ';
  F.WriteBuffer(s[1], Length(s));
  F.setPosition(8);
  F.setSize(5);
  WriteLn('cut to 5 at 8: position ', F.getPosition);
  F.WriteByte(Ord('x'));
  F.setPosition(2);
  F.setSize(4);
  WriteLn('cut to 4 at 2: position ', F.getPosition);
  F.setSize(9);
  WriteLn('grown to 9 at 2: position ', F.getPosition, ' size ', F.getSize);
  F.setSize(4);
  F.Free;
  M.Init;
  for i := 3 to 5 do
    try
      M.Seek(0, TSeekOrigin(i));
    except
      WriteLn(Exception.ClassName, ': ', Exception.Message);
    end;
  M.Free;
end.
