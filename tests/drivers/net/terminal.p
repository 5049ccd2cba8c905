program terminal;
{ The terminal methods as the peer receives them: fixed sequences, colour
  commands, pipe-coded and 24-bit writers, and a file sent with pipes. }
uses ansisockets, http;
var
  S: TQJSock;
  Q: TQuellinRequest;
begin
  S.Init;
  S.Connect('127.0.0.1', StrToInt(ParamStr(2)));
  S.SetANSIMode;
  S.AnsiInit; S.AnsiHome; S.AnsiClrScr; S.ClrScr;
  S.CursorOn; S.CursorOff; S.AnsiClrEOL; S.ClrEOL;
  S.InsLine; S.DelLine; S.AnsiSaveXY; S.AnsiRestoreXY;
  S.AnsiWhereXY;
  S.AnsiUP(3); S.AnsiDOWN(2); S.AnsiLEFT(4); S.AnsiRIGHT(5);
  S.GotoXY(10, 5); S.AnsiGotoXY(1, 2);
  S.AnsiBlink(True); S.AnsiBlink(False); S.AnsiCursor(False); S.AnsiCursor(True);
  S.AnsiColor(14, 1); S.Color(7, 9); S.AnsiColor(20, 0);
  S.Textcolor(9); S.AnsiTextcolor(0); S.Background(4); S.AnsiBackground(8);
  S.Write('#');
  S.PipeWriteAt(2, 3, '|07x');
  S.AnsiPipeWrite('|1F'); S.PipeWrite('||07x|8F');
  S.ProcessRGB('$FF8000x'); S.ProcessRGB('%000000'); S.ProcessRGB('#0A0B0C'); S.ProcessRGB('!ffffff');
  S.ProcessRGB('a$12');
  S.Write('#');
  S.SetASCIIMode;
  S.ClrScr;
  S.PipeWriteln('a');
  S.PipeWrite('|07Hello|CS');
  S.PipeWriteUTF8(#130);
  S.PipeWritelnUTF8(#196);
  S.SetUTF8Mode;
  S.PipeWrite(#255#7);
  S.SetANSIMode;
  S.Write('#');
  Q.Init;
  Q.SaveToFile('piped.txt', '|07x'#10'y'#10);
  Q.Free;
  S.SendFile('piped.txt', True);
  S.SendFile('piped.txt');
  S.SendFile('missing.txt', True);
  S.Write('#');
  S.PipeWrite('');
  S.Disconnect;
  S.Free;
  WriteLn('done');
end.
