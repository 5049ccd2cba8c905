{ A list that owns its objects frees only what a script may free: an
  object that is part of another (a query's SQL list) stays with its
  holder, which goes on using it; the list's own objects go. }
uses databases;
var
  q: TSQL3Query;
  L, mine: TStringList;
  sl: TStringList;
begin
  q.Init;
  sl := q.getSQL;
  mine.Init;
  mine.Add('made by the script');
  L.Init;
  L.setOwnsObjects(True);
  L.AddObject('sql of the query', sl);
  L.AddObject('a list of our own', mine);
  L.Free;
  WriteLn('list freed');
  sl.Add('SELECT 1');
  WriteLn('the query''s list: ', sl.getCount, ' ', sl.getStrings(0));
  q.Free;
  WriteLn('query freed');
end.
