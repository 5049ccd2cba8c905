// The UTF-8 pipe writer and the 24-bit colour writer, byte for byte.
uses crt;
var i: Integer; s: String;
begin
  PipeWriteUTF8(#196#201#225#255#13#10#27#127#0#9#1#2#3#4#5#6#7#31'a');
  WriteLn;
  PipeWriteUTF8('|1Ex'#176'|07');
  WriteLn;
  s := '';
  for i := 128 to 254 do s := s + Chr(i);
  PipeWriteUTF8(s);
  WriteLn;
  ProcessRGB('$FF8000word');
  WriteLn;
  ProcessRGB('%000000');
  WriteLn;
  ProcessRGB('#0A0B0C');
  WriteLn;
  ProcessRGB('!FFFFFF');
  WriteLn;
  ProcessRGB('$FF80xy');
  WriteLn;
  ProcessRGB('a|1E');
  WriteLn(' ', TextAttr);
  ProcessRGB('|BS|8F$12345');
  WriteLn;
end.
