{ Easter Sunday of every year from 1583 to 4099. }
uses datetime;
var y: Word;
begin
  for y := 1583 to 4099 do WriteLn(TimestampToStr(WhenIsEaster(y)));
end.
