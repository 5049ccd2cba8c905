{ HTMLGetFields clears the list and adds a name per field; each change runs
  the list's handlers, script code that may assign the string the form data
  came from or free the list.  The names are those of the data as it was
  passed; a list freed on the way stops the call with a list error. }
uses strings, htmltools;
var
  L: TStringList;
  Q: String;
  Mode: Integer;

procedure Changed(Sender: TObject);
begin
  case Mode of
    1: begin Q := ''; Q := StringOfChar('#', 200); end;  { the data is used up }
    2: if TStringList(Sender).getCount = 1 then Sender.Free;
  end;
end;

procedure Changing(Sender: TObject);
begin
  if (Mode = 3) and (TStringList(Sender).getCount > 0) then Sender.Free;  { while it is cleared }
end;

procedure Run(AMode: Integer; const Title: String);
var k: Integer;
begin
  Mode := AMode;
  Q := 'name=joe&age=42&city=paris';
  Q := Q + '&zip=75001';                 { a string of its own, not a constant }
  L.Init;
  L.Add('old');
  L.setOnChange(@Changed);
  L.setOnChanging(@Changing);
  WriteLn(Title);
  try
    HTMLGetFields(Q, L);
    L.setOnChange(nil);
    L.setOnChanging(nil);
    Write('  ', L.getCount, ':');
    for k := 0 to L.getCount - 1 do Write(' ', L.getStrings(k));
    WriteLn;
    L.Free;
  except
    WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
  end;
end;

begin
  Run(0, 'no handler work');
  Run(1, 'handler assigns the data string');
  Run(2, 'handler frees the list after the first name');
  Run(3, 'handler frees the list while it is cleared');
end.
