{ LoadFromFile takes the name as it is, as FileExists does: a '?' in it is
  a character of the name, not a pattern that sizes the read by another
  file (a longer neighbour gave a short-read code and the text re-read as
  lines; a shorter one gave success and the file cut short). }
uses environment;

procedure Load(const Dir: string);
var
  s: string;
  r: Integer;
begin
  s := 'old';
  r := LoadFromFile(Dir + '/v?.txt', s);
  WriteLn(Dir, ': code ', r, ' exists ', FileExists(Dir + '/v?.txt'), ' ', StrToHex(s));
end;

begin
  Load('short');
  Load('long');
end.
