// A connection's events: the order they run in and their Sender, what runs
// when the state does not change, and what an exception from a Before event
// stops.
uses databases;

var
  D: TDatabase; C: TCustomConnection;
  failConnect, failDisconnect, reopen: Boolean;

procedure Report;
begin
  WriteLn('  ', Exception.ClassName, ': ', Exception.Message);
end;

procedure Show(const What: string; Sender: TObject);
begin
  WriteLn('  ', What, ' ', Sender.ClassName, ' connected=', TCustomConnection(Sender).getConnected,
    ' D=', Sender = D, ' C=', Sender = C);
end;

procedure BeforeConnect(Sender: TObject);
begin
  Show('BeforeConnect', Sender);
  if failConnect then raise 'no connect';
  if reopen then begin
    reopen := False;
    TCustomConnection(Sender).Open;
  end;
end;

procedure AfterConnect(Sender: TObject);
begin
  Show('AfterConnect', Sender);
end;

procedure BeforeDisconnect(Sender: TObject);
begin
  Show('BeforeDisconnect', Sender);
  if failDisconnect then raise 'no disconnect';
end;

procedure AfterDisconnect(Sender: TObject);
begin
  Show('AfterDisconnect', Sender);
end;

procedure Freeing(Sender: TObject);
begin
  WriteLn('  freeing ', Sender.ClassName);
  Sender.Free;
end;

procedure OpenAgain(Sender: TObject);
begin
  TCustomConnection(Sender).Open;
end;

begin
  D.Init(nil);
  D.setBeforeConnect(@BeforeConnect);
  D.setAfterConnect(@AfterConnect);
  D.setBeforeDisconnect(@BeforeDisconnect);
  D.setAfterDisconnect(@AfterDisconnect);
  WriteLn('events kept ', D.getBeforeConnect = @BeforeConnect, ' ', D.getAfterDisconnect = @AfterDisconnect);

  WriteLn('setConnected(True)'); D.setConnected(True);
  WriteLn('setConnected(True) again'); D.setConnected(True);
  WriteLn('Open while connected'); D.Open;
  WriteLn('setConnected(False)'); D.setConnected(False);
  WriteLn('setConnected(False) again'); D.setConnected(False);
  WriteLn('Open'); D.Open;

  WriteLn('BeforeConnect raises');
  D.setConnected(False);
  failConnect := True;
  try D.Open; except Report; end;
  try D.setConnected(True); except Report; end;
  WriteLn('  connected ', D.getConnected);
  failConnect := False;

  WriteLn('BeforeDisconnect raises');
  D.Open;
  failDisconnect := True;
  try D.setConnected(False); except Report; end;
  WriteLn('  connected ', D.getConnected);
  WriteLn('Free while connected, BeforeDisconnect raises');
  try D.Free; except Report; end;
  WriteLn('  still there, connected ', D.getConnected);
  failDisconnect := False;
  WriteLn('Free while connected');
  D.Free;

  WriteLn('BeforeConnect opens the connection itself');
  C.Init(nil);
  C.setBeforeConnect(@BeforeConnect);
  C.setAfterConnect(@AfterConnect);
  reopen := True;
  C.Open;
  WriteLn('  connected ', C.getConnected);
  C.setBeforeDisconnect(@BeforeDisconnect);
  C.setAfterDisconnect(@AfterDisconnect);
  WriteLn('Close'); C.setConnected(False);
  WriteLn('Free while not connected'); C.Free;

  WriteLn('an event that opens its connection without end');
  C.Init(nil);
  C.setBeforeConnect(@OpenAgain);
  try C.Open; except Report; end;
  WriteLn('  connected ', C.getConnected);
  C.setBeforeConnect(nil);
  C.Open;
  WriteLn('  connected ', C.getConnected);
  C.Free;

  WriteLn('events that free their connection');
  C.Init(nil);
  C.setBeforeConnect(@Freeing);
  C.setAfterConnect(@AfterConnect);
  C.Open;
  D.Init(nil);
  D.setAfterDisconnect(@Freeing);
  D.Open;
  D.Free;
  WriteLn('done');
end.
