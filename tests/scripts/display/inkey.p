// Key classification with keys from standard input.
uses crt;
var Names: array of String;
var Ch: Char; Fk: Boolean; Key: KeyType; i: Integer;
begin
  Names := ['NullKey', 'F1', 'F2', 'F3', 'F4', 'F5', 'F6', 'F7', 'F8', 'F9', 'F10',
  'Return', 'TabKey', 'ShiftTabKey', 'BackSpaceKey', 'UpArrow', 'DownArrow', 'RightArrow', 'LeftArrow', 'DelKey',
  'InsertKey', 'HomeKey', 'EndKey', 'TextKey', 'NumberKey', 'SpaceKey', 'PgUp', 'PgDn', 'Escape'];
  Key := NullKey;
  for i := 1 to 29 do
  begin
    InKey(Ch, Fk, Key);
    WriteLn(Ord(Ch), ' ', Fk, ' ', Names[Ord(Key)]);
  end;
  // VxReadKey: the second code and Fk for an extended key
  Ch := VxReadKey(Fk);
  WriteLn(Ord(Ch), ' ', Fk);
  Ch := VxReadKey(Fk);
  WriteLn(Ord(Ch), ' ', Fk);
  // ReadKey and KeyPressed
  WriteLn(KeyPressed, ' ', Ord(ReadKey), ' ', KeyPressed, ' ', Ord(ReadKey));
  WriteLn(KeyPressed);
  try
    ReadKey;
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
end.
