begin
  Session.Writeln('hello ' + Session.Readln(60000));
end.
