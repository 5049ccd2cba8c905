// ReadKey, KeyPressed and ReadLn share one reader: what one reads ahead
// the next one gets.
uses crt;
var s: String;
begin
  WriteLn(Ord(ReadKey));
  s := ReadLn;
  WriteLn('[', s, ']');
  WriteLn(KeyPressed, ' ', Ord(ReadKey), ' ', Ord(ReadKey));
  s := ReadLn;
  WriteLn('[', s, ']');
  WriteLn(display.Yellow, ' ', KeyPressed);
end.
