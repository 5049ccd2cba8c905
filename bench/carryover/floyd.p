program floyd;
{ all-pairs shortest paths (Floyd-Warshall) on a generated weighted graph }
const
  N = 220;
  INF = 1000000000;
var
  dist: array of array of Integer;
  seed, i, j, k, total, reach: Integer;

function NextRand: Integer;
begin
  seed := (seed * 1103515245 + 12345) and $7FFFFFFF;
  Result := seed shr 8;
end;

begin
  seed := 7;
  SetLength(dist, N, N);
  for i := 0 to N - 1 do
    for j := 0 to N - 1 do
      if i = j then
        dist[i][j] := 0
      else if NextRand mod 100 < 8 then
        dist[i][j] := 1 + NextRand mod 100
      else
        dist[i][j] := INF;
  for k := 0 to N - 1 do
    for i := 0 to N - 1 do
      if dist[i][k] < INF then
        for j := 0 to N - 1 do
          if dist[i][k] + dist[k][j] < dist[i][j] then
            dist[i][j] := dist[i][k] + dist[k][j];
  total := 0;
  reach := 0;
  for i := 0 to N - 1 do
    for j := 0 to N - 1 do
      if dist[i][j] < INF then
      begin
        total := total + dist[i][j];
        reach := reach + 1;
      end;
  WriteLn('reachable pairs ', reach);
  WriteLn('total distance ', total);
end.
