var s: String;
begin
  WriteLn(Paramcount);
  WriteLn(Paramstr(1), ' ', Paramstr(2), ' ', Paramstr(3));
  s := Paramstr(0);
  WriteLn(Right(s, 4) = '/kq2');
  WriteLn('[', Paramstr(9), '][', Paramstr(-1), ']');
  WriteLn(ApplicationName);
  WriteLn(GetThreadID <> 0, ' ', GetProcessID <> 0);
  WriteLn(SetCurrentDir('/'), ' ', GetCurrentDir);
  WriteLn(SetCurrentDir('/tmp'), ' ', GetCurrentDir, ' ', GetCurrentPath);
  WriteLn(SetCurrentPath('/'), ' ', GetCurrentPath);
  WriteLn(SetCurrentDir('/nonexistent'), ' ', LastOSError, ' ', GetCurrentDir);
end.
