program dijkstra;
{ Shortest paths on a generated grid: every cell has an entry cost drawn
  with a linear congruential generator; Dijkstra with a binary heap of
  (distance, node) records runs from several sources and prints some
  distances, their sum and the farthest cell. }
uses strings;

const
  W = 200;
  H = 200;
  SOURCES = 8;
  INF = 1000000000;
  IM = 139968;
  IA = 3877;
  IC = 29573;

type
  TItem = record
    dist: Integer;
    node: Integer;
  end;

var
  seed: Integer;
  cost: array of Integer;
  dist: array of Integer;
  heap: array of TItem;
  heapSize: Integer;

function NextRand(n: Integer): Integer;
begin
  seed := (seed * IA + IC) mod IM;
  Result := seed mod n;
end;

procedure Push(d, v: Integer);
var
  i, p: Integer;
  t: TItem;
begin
  if heapSize = Length(heap) then
    SetLength(heap, 2 * heapSize + 16);
  i := heapSize;
  heapSize := heapSize + 1;
  heap[i].dist := d;
  heap[i].node := v;
  while i > 0 do
  begin
    p := (i - 1) div 2;
    if heap[p].dist <= heap[i].dist then
      Break;
    t := heap[p];
    heap[p] := heap[i];
    heap[i] := t;
    i := p;
  end;
end;

procedure Pop(var item: TItem);
var
  i, c: Integer;
  t: TItem;
begin
  item := heap[0];
  heapSize := heapSize - 1;
  heap[0] := heap[heapSize];
  i := 0;
  while True do
  begin
    c := 2 * i + 1;
    if c >= heapSize then
      Break;
    if (c + 1 < heapSize) and (heap[c + 1].dist < heap[c].dist) then
      c := c + 1;
    if heap[i].dist <= heap[c].dist then
      Break;
    t := heap[i];
    heap[i] := heap[c];
    heap[c] := t;
    i := c;
  end;
end;

procedure Relax(x, y, d: Integer);
var
  v, nd: Integer;
begin
  if (x < 0) or (x >= W) or (y < 0) or (y >= H) then
    Exit;
  v := y * W + x;
  nd := d + cost[v];
  if nd < dist[v] then
  begin
    dist[v] := nd;
    Push(nd, v);
  end;
end;

procedure ShortestPaths(source: Integer);
var
  i, u, x, y: Integer;
  item: TItem;
begin
  for i := 0 to W * H - 1 do
    dist[i] := INF;
  heapSize := 0;
  dist[source] := 0;
  Push(0, source);
  while heapSize > 0 do
  begin
    Pop(item);
    u := item.node;
    if item.dist > dist[u] then
      Continue;
    x := u mod W;
    y := u div W;
    Relax(x + 1, y, item.dist);
    Relax(x - 1, y, item.dist);
    Relax(x, y + 1, item.dist);
    Relax(x, y - 1, item.dist);
  end;
end;

var
  s, i, source, far: Integer;
  total: Int64;
begin
  seed := 42;
  SetLength(cost, W * H);
  SetLength(dist, W * H);
  for i := 0 to W * H - 1 do
  begin
    cost[i] := 1 + NextRand(9);
    if NextRand(10) = 0 then
      cost[i] := cost[i] + 40;
  end;
  for s := 1 to SOURCES do
  begin
    source := NextRand(W * H);
    ShortestPaths(source);
    total := 0;
    far := source;
    for i := 0 to W * H - 1 do
    begin
      total := total + dist[i];
      if dist[i] > dist[far] then
        far := i;
    end;
    WriteLn(Format('source %d,%d: corners %d %d %d %d, sum %d, farthest %d,%d at %d',
      [source mod W, source div W, dist[0], dist[W - 1], dist[(H - 1) * W], dist[W * H - 1],
       total, far mod W, far div W, dist[far]]));
  end;
end.
