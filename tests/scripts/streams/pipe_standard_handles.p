program pipe_standard_handles;
{ A pipe stream over the standard output or input, freed: the descriptor
  stays open, so what the script writes afterwards still arrives and the
  input can still be read. }
uses streams;

var
  P: TOutputPipeStream;
  Q: TInputPipeStream;
  s: string;
  buf: array[0..1] of Char;
begin
  P.Init(1);
  s := 'through the pipe stream' + #10;
  P.Write(s[1], Length(s));
  P.Free;
  WriteLn('after the output pipe stream is freed');
  Q.Init(0);
  Q.ReadBuffer(buf, 2);
  Q.Free;
  WriteLn(buf[0], buf[1]);
  Q.Init(0);
  Q.ReadBuffer(buf, 2);
  Q.Free;
  WriteLn(buf[0], buf[1]);
end.
