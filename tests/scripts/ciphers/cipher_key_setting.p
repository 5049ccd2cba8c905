{ A key setting that is not three 8-digit hexadecimal words is refused at
  every call, by a message that names the setting and not its value; nothing
  is coded with the built-in key in its place. }
uses ciphers;
var s: String; n: Integer;
begin
  for n := 1 to 2 do
  begin
    s := '(none)';
    try
      s := EncodeStr('secret data');
    except
      WriteLn(Exception.ClassName, ': ', Exception.Message);
    end;
    WriteLn('EncodeStr gave ', s);
  end;
  try
    s := DecodeStr('3qfgEJQ=');
  except
    WriteLn('DecodeStr: ', Exception.ClassName);
  end;
  WriteLn(EncodeB64('still there'));
end.
