program echo_session;
{ A brelvox2 session: runs once per connection with the connection as
  Session.  Greets the client, echoes each line in upper case, and ends
  at "quit" or when the client has been silent for 30 seconds. }
var
  line: string;
  count: Integer;
begin
  count := 0;
  Session.Writeln('hello from ' + __Engine__);
  while Session.IsConnected do
  begin
    line := Session.Readln(30000);
    if (line = 'quit') or not Session.IsConnected then Break;
    Inc(count);
    Session.Writeln(UpperCase(line));
  end;
  AppendToLog('echo session ended after ' + IntToStr(count) + ' lines');
end.
