{ The locale-aware case routines in a UTF-8 locale (this test runs under
  LC_ALL=C.UTF-8): each character is mapped whole, letters beyond ASCII
  included, and bytes that form no UTF-8 character pass unchanged. }
uses strings;
begin
  WriteLn(AnsiUpperCase('éclair ärger straße ǆ 😀 x'));
  WriteLn(AnsiLowerCase('ÉCLAIR ÄRGER İ ABC'));
  WriteLn(AnsiSameText('éclair', 'ÉCLAIR'), ' ', AnsiSameText('été', 'ETE'));
  WriteLn(AnsiCompareText('ärger', 'ÄRGER'));
  WriteLn(AnsiUpperCase('a'#$C3'b'#$E9) = 'A'#$C3'B'#$E9);
  WriteLn(UpperCase('éclair'));
end.
