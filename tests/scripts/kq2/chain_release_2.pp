begin
  WriteLn('two ', Chain.ReadString('c'), ' ', Chain.ReadString('s'));
end.
