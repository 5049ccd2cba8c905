program number_limits;
{ Message numbers at the ends of the LongInt range (a base number read
  from a damaged header, or set by the script): stepping past them finds
  no message, and a new message's number wraps as LongInt arithmetic does;
  the base is refused through its result codes, never by overflowing. }
uses bbs;
var
  J: TQJJamObj;
  N: Longint;
begin
  J.Init;
  J.SetPathFilename('limits');
  J.CreateMB;
  J.LockMB(True);
  J.NewMessage('Bob', N); J.AddMsgText('hi', False); J.Post(N);
  J.setFileBaseMsgNum(-2147483647 - 1);
  WriteLn('first ', J.First);
  WriteLn('prior ', J.Prior, ' ', J.getAPIMsg);
  J.setFileBaseMsgNum(2147483647);
  WriteLn('first ', J.First);
  WriteLn('next ', J.Next, ' ', J.getAPIMsg);
  WriteLn('new ', J.NewMessage('Bob', N), ' ', N, ' ', J.getAPIMsg);
  J.UnlockMB(False);
  J.CloseMB;
  J.Free;
end.
