{ A stream's buffer is raw memory: reading into the string variable itself
  would overwrite its reference (and the bytes after it); its characters
  (t[1], after SetLength) are the place for them. }
uses streams;
var
  S: TStringStream;
  t: string;
begin
  S.Init('hello world, some text');
  t := '';
  S.Read(t, 12);
  WriteLn('[', t, ']');
end.
