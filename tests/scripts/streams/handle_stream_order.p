{ A handle stream over standard output comes after what the script wrote
  before it through WriteLn and Write, as FileWrite does (with the output
  piped, the stream's bytes went out first). }
uses streams;
var
  H: THandleStream;
  s: string;
begin
  WriteLn('first line');
  H.Init(1);
  s := 'second line'#10;
  H.Write(s[1], Length(s));
  Write('third');
  H.WriteByte(Ord(' '));
  s := 'line'#10;
  H.WriteBuffer(s[1], Length(s));
  WriteLn('fourth line');
  H.Free;
end.
