{ A file that states no size (those of /proc state 0 bytes) is read to its
  end: a memory stream's LoadFromFile, a whole-stream CopyFrom, the
  environment's LoadFromFile and CopyFile gave 0 bytes and success.  What
  each read goes to a file of its own, which the check compares with the
  source. }
uses streams, environment;
var
  M: TMemoryStream;
  F, G: TFileStream;
  s: string;
begin
  M.Init;
  M.LoadFromFile('/proc/version');
  WriteLn('memory stream: ', M.getSize > 0);
  M.SaveToFile('mem.txt');
  M.Free;

  F.Init('/proc/version', fmOpenRead);
  G.Init('copied.txt', fmCreate);
  WriteLn('copy from: ', G.CopyFrom(F, 0) = G.getSize, ' ', G.getSize > 0);
  G.Free;
  F.Free;

  WriteLn('load: ', LoadFromFile('/proc/version', s), ' ', Length(s) > 0);
  WriteLn('save: ', SaveToFile('env.txt', s));

  WriteLn('copy file: ', CopyFile('/proc/version', 'copy.txt'));
end.
