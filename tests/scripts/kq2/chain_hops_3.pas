begin
  WriteLn('three ', ExecFilename, ' ', Chain.ReadLongint('first'), ' ', Chain.VarExists('gone'), ' ',
          Chain.ReadString('second'));
end.
