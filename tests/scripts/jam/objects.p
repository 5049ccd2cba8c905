program objects;
{ TQJJamObj handles and results as a script sees them: var arguments,
  results on a closed base, Init twice, Free, and calls through variables
  that hold no live object. }
uses bbs;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

var
  J, Old, Never: TQJJamObj;
  N, A, B: Longint;
  W: LongWord;
begin
  W := JAM_DELETED;
  WriteLn('constants: ', W, ' ', JAM_LOCAL, ' ', JAM_HOLD, ' ', JAMSFLD_UNKNOWN, ' ', JAMAPIMSG_NOTEDITINSERT);
  J.Init;
  J.SetPathFilename('base');
  A := 7; B := 7;
  WriteLn('closed GetLastRead: ', J.GetLastRead(1, 2, A, B), ' ', A, ' ', B, ' (', J.getAPIMsg, ')');
  WriteLn('closed SetLastRead: ', J.SetLastRead(1, 2, 3, 4), ' (', J.getAPIMsg, ')');
  N := 99;
  WriteLn('closed NewMessage: ', J.NewMessage('x', N), ' ', N, ' (', J.getAPIMsg, ')');
  WriteLn('closed text: [', J.GetMsgText(True), '] (', J.getAPIMsg, ')');
  WriteLn('open: ', J.OpenMB, ' ', J.IsOpen, ' ', J.IsLocked);
  WriteLn('lock: ', J.LockMB(True), ' ', J.IsLocked);
  WriteLn('new: ', J.NewMessage('Bob', N), ' ', N);
  WriteLn('setter in insert: ', J.setTimesRead(5), ' ', J.getTimesRead);
  WriteLn('text: ', J.AddMsgText('Hi', False));
  J.Post(N);
  WriteLn('setter after post: ', J.setCost(1), ' (', J.getAPIMsg, ')');
  WriteLn('signature: ', Length(J.getSignature), ' ', Ord(J.getSignature[4]), ' ', Length(J.getFileSignature));
  WriteLn('SetLastRead: ', J.SetLastRead(1, 2, 3, 4));
  WriteLn('GetLastRead: ', J.GetLastRead(1, 2, A, B), ' ', A, ' ', B);
  WriteLn('unlock: ', J.UnlockMB(True), ' ', J.IsLocked, ' modcounter ', J.getFileModCounter);
  WriteLn('unlink while open: ', J.UnlinkMB, ' (', J.getAPIMsg, ')');
  WriteLn('close: ', J.CloseMB, ' unlink: ', J.UnlinkMB, ' (', J.getAPIMsg, ')');
  Old := J;
  J.Init;
  WriteLn('Init twice: a new object: ', J <> Old);
  Old.Free;
  J.Free;
  WriteLn('freed objects');
  try J.OpenMB; except Report; end;
  try N := J.getAPIMsg; except Report; end;
  try J.Free; except Report; end;
  WriteLn('nil object');
  try Never.SetPathFilename('x'); except Report; end;
  Never.Free;
  WriteLn('done');
end.
