program stdin_pipe;
{ Standard input through TInputPipeStream: reads, forward seeks that read
  and drop, and the seeks a pipe cannot do. }
uses streams;

var
  P: TInputPipeStream;
  buf: array[0..1] of Char;
begin
  P.Init(0);
  P.ReadBuffer(buf, 2);
  WriteLn(buf[0], buf[1]);
  WriteLn(P.Seek(2, soCurrent));
  P.ReadBuffer(buf, 2);
  WriteLn(buf[0], buf[1], ' ', P.getPosition);
  try
    P.Seek(0, soBeginning);
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  try
    P.Seek(0, soEnd);
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  try
    P.Write(buf, 2);
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  WriteLn(P.Read(buf, 2));
  try
    P.ReadByte;
  except
    WriteLn(Exception.ClassName, ': ', Exception.Message);
  end;
  P.Free;
end.
