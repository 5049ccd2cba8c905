{ Insert into a string through a nil pointer fails at the call and keeps
  nothing it made: the text to insert is released each time. }
type
  PS = ^string;
var
  q: PS;
  i, caught: Integer;
begin
  q := nil;
  caught := 0;
  for i := 1 to 100 do
    try
      Insert('xy', q^, 1);
    except
      caught := caught + 1;
    end;
  WriteLn(caught, ' ', Exception.ClassName);
end.
